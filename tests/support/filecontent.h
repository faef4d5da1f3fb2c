#ifndef FILECONTENT_H
#define FILECONTENT_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

namespace VelmoraTest {

// The whole content of a file; "<unreadable>" when it cannot be opened, so
// that a comparison with the expected content shows the failure.
QByteArray readFile(const QString &path);

// Writes content as the whole file, creating or truncating it; false when
// the file cannot be opened or not all of the content is written.
bool writeFile(const QString &path, const QByteArray &content);

// Whether name is the expected name of a received file or, when expected is
// empty, a fresh UUID: the name a file gets without a usable one.
bool isReceivedName(const QString &name, const QString &expected);

} // namespace VelmoraTest

#endif // FILECONTENT_H
