#ifndef VELDISPOSITIONFILENAME_P_H
#define VELDISPOSITIONFILENAME_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience of
// the response parser, its autotests and its fuzz target, and may change
// from version to version without notice.
//

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearrayview.h>
#include <QtCore/qstring.h>

namespace Velmora {

// What a Content-Disposition header value says about a received file.
struct VelContentDisposition
{
    QString fileName; // one safe path component; empty when no parameter gives one
    bool isAttachment = false;
};

// Whether a character may not stand in a decoded file name: a control
// character, U+007F or one of " * : < > ? | ~. Path separators are not
// among them; the decoding removes directories before it looks at single
// characters.
VELMORA_AUTOTEST_EXPORT bool isReservedInFileName(char16_t c);

// Decodes the value of one file-name parameter: the bytes after "filename="
// (plain) or "filename*=" (extended, charset'language'value). The result is
// either empty or a single path component: it holds no "/", no control
// character and none of the characters " * : < > ? | ~ and U+007F, never ends
// in "." and so is never "." or "..". Joined to a directory with "/", it names
// a file inside that directory.
VELMORA_AUTOTEST_EXPORT QString decodeDispositionFileName(QByteArrayView value, bool extended);

// Splits a Content-Disposition value at the semicolons outside double-quoted
// strings, tells whether the disposition is "attachment" and picks the file
// name: the first extended parameter that decodes to a name wins, otherwise
// the last plain one that does.
VELMORA_AUTOTEST_EXPORT VelContentDisposition parseContentDisposition(QByteArrayView value);

} // namespace Velmora

#endif // VELDISPOSITIONFILENAME_P_H
