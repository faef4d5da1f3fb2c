/*
 * Reads and writes whole files for tests and checks the names given to received files; a failed
 * open comes back as a marker text or false.
 */
#include "filecontent.h"

#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>

namespace VelmoraTest {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool isReceivedName(const QString &name, const QString &expected)
{
    // Matches lowercase hex digits without braces; being static, the pattern is built once.
    static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return expected.isEmpty() ? uuid.match(name).hasMatch() : name == expected;
}

} // namespace VelmoraTest
