#include "veldispositionfilename_p.h"

#include "velhexdigit_p.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>

#include <cstring>

namespace Velmora {

namespace {

// "%" and two hexadecimal digits stand for one byte. A "%" that does not
// start such an escape is kept as it is, so every input decodes to one
// well-defined result.
QByteArray percentDecoded(QByteArrayView value)
{
    QByteArray decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const int high = hexDigitValue(value[i + 1]);
            const int low = hexDigitValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.append(char((high << 4) | low));
                i += 2;
                continue;
            }
        }
        decoded.append(value[i]);
    }
    return decoded;
}

// Code units in the machine's byte order; a byte-order mark is an ordinary
// character here.
QString fromNativeUtf16(const QByteArray &bytes)
{
    if (bytes.size() % 2 != 0)
        return QString();
    QString text(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(bytes.size()));
    return text;
}

// Code points in the machine's byte order; one that Unicode does not allow
// becomes U+FFFD.
QString fromNativeUtf32(const QByteArray &bytes)
{
    if (bytes.size() % 4 != 0)
        return QString();
    QString text;
    text.reserve(bytes.size() / 4);
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        char32_t codePoint;
        std::memcpy(&codePoint, bytes.constData() + i, sizeof codePoint);
        const bool valid = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
        text.append(QChar::fromUcs4(valid ? codePoint : char32_t(QChar::ReplacementCharacter)));
    }
    return text;
}

// The charset'language'value form; an unknown character set gives nothing.
QString decodeExtended(QByteArrayView value)
{
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0)
        return QString();
    const QByteArrayView charset = value.first(first);
    const QByteArray bytes = percentDecoded(value.sliced(second + 1));
    if (charset.compare("iso-8859-1", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(bytes);
    if (charset.compare("utf-8", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(bytes);
    if (charset.compare("utf-16", Qt::CaseInsensitive) == 0)
        return fromNativeUtf16(bytes);
    if (charset.compare("utf-32", Qt::CaseInsensitive) == 0)
        return fromNativeUtf32(bytes);
    return QString();
}

// Whatever precedes the last "/" goes; without a "/", whatever precedes the
// last backslash.
QString withoutDirectories(const QString &name)
{
    qsizetype separator = name.lastIndexOf(u'/');
    if (separator < 0)
        separator = name.lastIndexOf(u'\\');
    return separator < 0 ? name : name.sliced(separator + 1);
}

// A "." at the end and every ".." pair become underscores, so that the name
// can be neither "." nor ".." nor end in a dot; control and reserved
// characters become underscores too.
QString withSafeCharacters(QString name)
{
    const qsizetype size = name.size();
    QChar *chars = name.data();
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i] == u'.') {
            if (i + 1 == size) {
                chars[i] = u'_';
            } else if (chars[i + 1] == u'.') {
                chars[i] = u'_';
                chars[++i] = u'_';
            }
        } else if (isReservedInFileName(chars[i].unicode())) {
            chars[i] = u'_';
        }
    }
    return name;
}

// Semicolons inside a double-quoted string belong to the string. A quote
// that is never closed runs to the end of the value.
QList<QByteArrayView> splitParameters(QByteArrayView value)
{
    QList<QByteArrayView> pieces;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '"') {
            quoted = !quoted;
        } else if (value[i] == ';' && !quoted) {
            pieces.append(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(value.sliced(start));
    return pieces;
}

} // namespace

bool isReservedInFileName(char16_t c)
{
    switch (c) {
    case u'"':
    case u'*':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'|':
    case u'~':
    case 0x7F:
        return true;
    default:
        return c < 0x20;
    }
}

QString decodeDispositionFileName(QByteArrayView value, bool extended)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.sliced(1, value.size() - 2);
    const QString name
            = extended ? decodeExtended(value) : QString::fromLatin1(percentDecoded(value));
    return withSafeCharacters(withoutDirectories(name));
}

VelContentDisposition parseContentDisposition(QByteArrayView value)
{
    static constexpr QByteArrayView extendedName("filename*=");
    static constexpr QByteArrayView plainName("filename=");

    const QList<QByteArrayView> pieces = splitParameters(value);
    VelContentDisposition result;
    result.isAttachment
            = pieces.constFirst().trimmed().compare("attachment", Qt::CaseInsensitive) == 0;
    for (const QByteArrayView piece : pieces) {
        // Lower-casing is ASCII-only, so positions agree with the piece itself.
        const QByteArray lowerPiece = piece.toByteArray().toLower();
        qsizetype at = lowerPiece.indexOf(extendedName);
        if (at >= 0) {
            QString name = decodeDispositionFileName(piece.sliced(at + extendedName.size()), true);
            if (!name.isEmpty()) {
                result.fileName = std::move(name);
                break;
            }
            continue;
        }
        at = lowerPiece.indexOf(plainName);
        if (at >= 0) {
            QString name = decodeDispositionFileName(piece.sliced(at + plainName.size()), false);
            if (!name.isEmpty())
                result.fileName = std::move(name);
        }
    }
    return result;
}

} // namespace Velmora
