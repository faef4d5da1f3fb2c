// Fuzz target for the decoding of Content-Disposition file names: whatever a
// server sends, the chosen name must be one path component that keeps a
// received file inside the working directory.

#include <QtCore/qbytearrayview.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qstring.h>

#include "veldispositionfilename_p.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Decodes the same bytes as a plain value, as an extended value and as a whole header value, each
// twice, and aborts if the two results differ or the name breaks a rule. The rules run from the
// text of the name to its file-system encoding and then to the path it forms, and the first one
// broken supplies the message. An empty name passes, as there is nothing to place in a folder.
const char *violation(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    if (name == "."_L1 || name == ".."_L1 || name.endsWith(u'.'))
        return "name is a dot name or ends in a dot";
    for (const QChar c : name) {
        if (c == u'/' || Velmora::isReservedInFileName(c.unicode()))
            return "name holds a separator, control or reserved character";
    }
    // The encoded bytes are what reaches the file system, so they are searched again after the
    // characters have passed.
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.contains('/') || encoded.contains('\0'))
        return "file-system encoding of the name holds a separator or NUL";
    const QString base = u"/srv/downloads"_s;
    // cleanPath() works on the text alone, so the folder need not exist. A name such as "../x"
    // would turn into "/srv/x" and no longer equal the joined path.
    if (QDir::cleanPath(base + u'/' + name) != base + u'/' + name)
        return "path of the name leaves the working directory";
    return nullptr;
}

void check(const char *what, const QString &name, const QString &again, QByteArrayView input)
{
    const char *problem = name == again ? violation(name) : "decoding is not deterministic";
    if (!problem)
        return;
    std::fprintf(stderr, "%s: %s\ninput (hex): %s\nname (UTF-8): %s\n", what, problem,
                 input.toByteArray().toHex().constData(), name.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    using Velmora::decodeDispositionFileName;
    using Velmora::parseContentDisposition;

    check("plain value", decodeDispositionFileName(input, false),
          decodeDispositionFileName(input, false), input);
    check("extended value", decodeDispositionFileName(input, true),
          decodeDispositionFileName(input, true), input);
    check("Content-Disposition value", parseContentDisposition(input).fileName,
          parseContentDisposition(input).fileName, input);
    return 0;
}
