#include <Velmora/veljsonwriter.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlocale.h>
#include <QtCore/qvariant.h>

#include <QtCore/qalgorithms.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace Velmora {

namespace {

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

// The escape of an ASCII character that JSON text cannot hold as it is, as
// Qt writes it; 0 for a character written as it is.
char shortEscape(char16_t c)
{
    switch (c) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case 0x08:
        return 'b';
    case 0x0c:
        return 'f';
    case 0x0a:
        return 'n';
    case 0x0d:
        return 'r';
    case 0x09:
        return 't';
    default:
        return 0;
    }
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

// Writes the escape of the ASCII or lone surrogate code unit c at out and
// returns the end.
char *writeEscape(char *out, char16_t c)
{
    *out++ = '\\';
    if (const char escape = shortEscape(c)) {
        *out++ = escape;
        return out;
    }
    *out++ = 'u';
    *out++ = hexDigit(c >> 12 & 0xf);
    *out++ = hexDigit(c >> 8 & 0xf);
    *out++ = hexDigit(c >> 4 & 0xf);
    *out++ = hexDigit(c & 0xf);
    return out;
}

// The number of code units from p on that are ASCII and need no escape,
// counted eight at a time where the processor allows.
qsizetype plainAsciiRun(const char16_t *p, const char16_t *stop)
{
    const char16_t *const start = p;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i pastAscii = _mm_set1_epi16(0x80);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    while (stop - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Units from 0x8000 on compare as negative, and so below 0x20.
        const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmplt_epi16(units, space), _mm_cmpgt_epi16(units, pastAscii)),
                _mm_or_si128(_mm_cmpeq_epi16(units, pastAscii),
                             _mm_or_si128(_mm_cmpeq_epi16(units, quote),
                                          _mm_cmpeq_epi16(units, backslash))));
        if (const uint mask = uint(_mm_movemask_epi8(special)))
            return p - start + qCountTrailingZeroBits(mask) / 2;
        p += 8;
    }
#endif
    while (p < stop && *p < 0x80 && !needsEscape(*p))
        ++p;
    return p - start;
}

} // namespace

QByteArray VelJsonWriter::takeBytes()
{
    buffer.truncate(size);
    size = 0;
    comma = false;
    return std::exchange(buffer, QByteArray());
}

char *VelJsonWriter::grow(qsizetype count)
{
    if (buffer.size() - size < count)
        buffer.resize(std::max({ buffer.size() * 2, size + count, qsizetype(256) }));
    return buffer.data() + size;
}

void VelJsonWriter::append(const char *text, qsizetype count)
{
    std::memcpy(grow(count), text, size_t(count));
    size += count;
}

void VelJsonWriter::separate()
{
    if (comma)
        append(",", 1);
    comma = true;
}

void VelJsonWriter::beginObject()
{
    separate();
    append("{", 1);
    comma = false;
}

void VelJsonWriter::endObject()
{
    append("}", 1);
    comma = true;
}

void VelJsonWriter::beginArray()
{
    separate();
    append("[", 1);
    comma = false;
}

void VelJsonWriter::endArray()
{
    append("]", 1);
    comma = true;
}

void VelJsonWriter::key(QByteArrayView utf8)
{
    separate();
    append("\"", 1);
    appendEscaped(utf8);
    append("\":", 2);
    comma = false;
}

void VelJsonWriter::key(QStringView name)
{
    separate();
    append("\"", 1);
    appendEscaped(name);
    append("\":", 2);
    comma = false;
}

void VelJsonWriter::writeNull()
{
    separate();
    append("null", 4);
}

void VelJsonWriter::writeBool(bool value)
{
    separate();
    if (value)
        append("true", 4);
    else
        append("false", 5);
}

void VelJsonWriter::writeInteger(qint64 value)
{
    separate();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    append(digits, result.ptr - digits);
}

// The digits are those of QByteArray::number() with QLocale's shortest
// precision, which QJsonDocument writes.
void VelJsonWriter::writeDouble(double value)
{
    if (!std::isfinite(value)) {
        writeNull();
        return;
    }
    separate();
    const QByteArray digits = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    append(digits.constData(), digits.size());
}

void VelJsonWriter::writeString(QStringView value)
{
    separate();
    append("\"", 1);
    appendEscaped(value);
    append("\"", 1);
}

void VelJsonWriter::writeLatin1String(QByteArrayView value)
{
    separate();
    append("\"", 1);
    appendEscaped(value);
    append("\"", 1);
}

// Numbers keep the kind Qt stored them as: an integer is written in
// decimal, a double in its shortest form, even when it is whole.
void VelJsonWriter::writeValue(const QJsonValue &value)
{
    writeValueHere(value);
}

void VelJsonWriter::writeValueHere(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        writeBool(value.toBool());
        break;
    case QJsonValue::Double:
        if (value.toVariant().typeId() == QMetaType::LongLong)
            writeInteger(value.toInteger());
        else
            writeDouble(value.toDouble());
        break;
    case QJsonValue::String:
        writeString(value.toString());
        break;
    case QJsonValue::Array:
        writeArrayHere(value.toArray());
        break;
    case QJsonValue::Object:
        writeObjectHere(value.toObject());
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        writeNull();
        break;
    }
}

void VelJsonWriter::writeObject(const QJsonObject &object)
{
    writeObjectHere(object);
}

void VelJsonWriter::writeObjectHere(const QJsonObject &object)
{
    beginObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        key(it.key());
        writeValueHere(it.value());
    }
    endObject();
}

void VelJsonWriter::writeArray(const QJsonArray &array)
{
    writeArrayHere(array);
}

void VelJsonWriter::writeArrayHere(const QJsonArray &array)
{
    beginArray();
    for (const QJsonValue &item : array)
        writeValueHere(item);
    endArray();
}

// As QJsonDocument escapes a string: ASCII control characters, the quote
// and the backslash; every other character as UTF-8, a surrogate without
// its partner as \uXXXX.
void VelJsonWriter::appendEscaped(QStringView text)
{
    // At most six bytes per code unit, for an escape.
    char *const start = grow(text.size() * 6);
    char *out = start;
    const char16_t *p = text.utf16();
    const char16_t *const stop = p + text.size();
    while (p < stop) {
        const qsizetype plain = plainAsciiRun(p, stop);
        for (qsizetype i = 0; i < plain; ++i)
            out[i] = char(p[i]);
        out += plain;
        p += plain;
        if (p == stop)
            break;
        const char16_t c = *p++;
        if (c < 0x80) {
            if (needsEscape(c))
                out = writeEscape(out, c);
            else
                *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xc0 | c >> 6);
            *out++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xe0 | c >> 12);
            *out++ = char(0x80 | (c >> 6 & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && p < stop && QChar::isLowSurrogate(*p)) {
            const char32_t codePoint = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xf0 | codePoint >> 18);
            *out++ = char(0x80 | (codePoint >> 12 & 0x3f));
            *out++ = char(0x80 | (codePoint >> 6 & 0x3f));
            *out++ = char(0x80 | (codePoint & 0x3f));
        } else {
            out = writeEscape(out, c);
        }
    }
    size += out - start;
}

// UTF-8 text is copied as it is, ASCII characters escaped as in
// appendEscaped(QStringView).
void VelJsonWriter::appendEscaped(QByteArrayView utf8)
{
    char *const start = grow(utf8.size() * 6);
    char *out = start;
    for (const char c : utf8) {
        if (needsEscape(uchar(c)))
            out = writeEscape(out, uchar(c));
        else
            *out++ = c;
    }
    size += out - start;
}

} // namespace Velmora
