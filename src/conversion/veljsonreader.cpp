#include <Velmora/veljsonreader.h>

#include "velhexdigit_p.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

#include <QtCore/qalgorithms.h>

#include <cstring>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace Velmora {

namespace {

constexpr quint64 ones = 0x0101010101010101ULL;
constexpr quint64 highBits = 0x8080808080808080ULL;

// Non-zero when a byte of x is zero.
constexpr quint64 zeroBytes(quint64 x)
{
    return (x - ones) & ~x & highBits;
}

// The high bit of each of the eight bytes at p that ends a run of plain
// ASCII in a string: a quote, a backslash or a byte of a multi-byte
// character. The lowest one marks the first such byte exactly: a borrow in
// zeroBytes() only runs upwards from a zero byte.
quint64 specialBytes(const char *p)
{
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return zeroBytes(v ^ (ones * '"')) | zeroBytes(v ^ (ones * '\\')) | (v & highBits);
}

bool isSpecial(char c)
{
    return c == '"' || c == '\\' || uchar(c) >= 0x80;
}

// The first quote, backslash or non-ASCII byte from p on, or end.
const char *nextSpecial(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), v);
        if (const uint mask = uint(_mm_movemask_epi8(found)))
            return p + qCountTrailingZeroBits(mask);
        p += 16;
    }
#endif
    while (end - p >= 8) {
        if (const quint64 mask = specialBytes(p)) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            return p + qCountTrailingZeroBits(mask) / 8;
#else
            return p + qCountLeadingZeroBits(mask) / 8;
#endif
        }
        p += 8;
    }
    while (p < end && !isSpecial(*p))
        ++p;
    return p;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the UTF-8 sequence at p, whose first byte is not ASCII, and
// its code point; 0 when it is not one that Qt's JSON parser accepts
// (overlong forms, surrogates, code points above U+10FFFF and cut-off
// sequences are refused; noncharacters are accepted).
int utf8Sequence(const uchar *p, const uchar *end, char32_t &codePoint)
{
    const uchar lead = p[0];
    int length;
    char32_t minimum;
    if (lead < 0xc2)
        return 0;
    if (lead < 0xe0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1f;
    } else if (lead < 0xf0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0f;
    } else if (lead < 0xf5) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (p[i] & 0x3f);
    }
    if (codePoint < minimum || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
        return 0;
    return length;
}

// Whether every character of a key, valid UTF-8, lies below U+E000. Qt
// orders keys of an object by UTF-8 bytes or by UTF-16 code units depending
// on how it stored them, and the two orders differ only between characters
// from U+E000 to U+FFFF and those above; such keys are left to Qt.
bool keyOrdersAlike(const char *p, const char *end)
{
    for (; p < end; ++p) {
        if (uchar(*p) >= 0xee)
            return false;
    }
    return true;
}

bool isAscii(QByteArrayView text)
{
    for (char c : text) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Qt's parser keeps a double that is a whole number within the range of
// qint64 as an integer.
bool integralDouble(double value, qint64 &integer)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    integer = qint64(value);
    return double(integer) == value;
}

// Writes the character of the UTF-8 sequence at p, which utf8Sequence()
// accepted, as one or two UTF-16 code units, and moves p past it.
char16_t *writeCodePoint(char16_t *out, const uchar *&p, const uchar *end)
{
    char32_t codePoint = 0;
    p += utf8Sequence(p, end, codePoint);
    if (codePoint >= 0x10000) {
        *out++ = QChar::highSurrogate(codePoint);
        *out++ = QChar::lowSurrogate(codePoint);
    } else {
        *out++ = char16_t(codePoint);
    }
    return out;
}

// Writes the ASCII text from p to end as UTF-16 and returns the end of
// what it wrote.
char16_t *widenAscii(char16_t *out, const char *p, const char *end)
{
    for (; p < end; ++p)
        *out++ = uchar(*p);
    return out;
}

// Writes the UTF-8 text from p to end, which utf8Sequence() accepted, as
// UTF-16, the way QString::fromUtf8() reads it: a byte order mark at the
// start is dropped. Returns the end of what it wrote.
char16_t *widenUtf8(char16_t *out, const char *from, const char *to)
{
    const uchar *p = reinterpret_cast<const uchar *>(from);
    const uchar *end = reinterpret_cast<const uchar *>(to);
    if (end - p >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
        p += 3;
    while (p < end) {
        if (*p < 0x80)
            *out++ = *p++;
        else
            out = writeCodePoint(out, p, end);
    }
    return out;
}

} // namespace

VelJsonReader::VelJsonReader(QByteArrayView json) noexcept
    : begin(json.data()), cursor(json.data()), end(json.data() + json.size())
{
}

VelJsonReader::~VelJsonReader()
{
    releaseSlab();
}

// Gives up the reader's hold on the current slab; the slab goes with its
// last string, or now when it holds none.
void VelJsonReader::releaseSlab() noexcept
{
    if (slab && !slab->deref())
        QTypedArrayData<char16_t>::deallocate(slab);
    slab = nullptr;
    slabNext = nullptr;
    slabLeft = 0;
}

// Room for units code units in the current slab, in a new one when they do
// not fit.
char16_t *VelJsonReader::slabSpace(qsizetype units)
{
    if (units > slabLeft) {
        releaseSlab();
        auto [header, data] = QTypedArrayData<char16_t>::allocate(slabUnits);
        Q_CHECK_PTR(header);
        slab = header;
        slabNext = data;
        slabLeft = slabUnits;
    }
    return slabNext;
}

// The string of size code units written at slabNext, terminated there and
// holding one reference on the slab.
QString VelJsonReader::slabString(qsizetype size) noexcept
{
    slabNext[size] = u'\0';
    slab->ref();
    QString text(QStringPrivate(static_cast<QTypedArrayData<char16_t> *>(slab), slabNext, size));
    slabNext += size + 1;
    slabLeft -= size + 1;
    return text;
}

// The string from the cursor up to close, as stringText() reads it, carved
// from the current slab unless it is empty or long.
QString VelJsonReader::keptStringText(const char *close, bool plain, bool ascii)
{
    const qsizetype bytes = close - cursor;
    // One UTF-16 code unit per byte at most, and the terminating null.
    if (bytes == 0 || bytes > maxSlabString())
        return stringText(close, plain, ascii);
    char16_t *start = slabSpace(bytes + 1);
    const char16_t *stop = !plain  ? decodeEscapes(start, close)
                           : ascii ? widenAscii(start, cursor, close)
                                   : widenUtf8(start, cursor, close);
    if (!stop)
        return QString();
    return slabString(stop - start);
}

void VelJsonReader::skipSpace() noexcept
{
    // Compact text has no white space: one test.
    if (cursor < end && uchar(*cursor) > ' ')
        return;
    while (cursor < end
           && (*cursor == ' ' || *cursor == '\n' || *cursor == '\r' || *cursor == '\t'))
        ++cursor;
}

VelJsonReader::Type VelJsonReader::type() noexcept
{
    return typeHere();
}

VelJsonReader::Type VelJsonReader::typeHere() noexcept
{
    if (failed)
        return Type::Invalid;
    skipSpace();
    if (cursor < end) {
        switch (*cursor) {
        case '{':
            return Type::Object;
        case '[':
            return Type::Array;
        case '"':
            return Type::String;
        case 't':
        case 'f':
            return Type::Bool;
        case 'n':
            return Type::Null;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return Type::Number;
        default:
            break;
        }
    }
    failHere();
    return Type::Invalid;
}

void VelJsonReader::fail() noexcept
{
    failHere();
}

void VelJsonReader::failHere() noexcept
{
    failed = true;
    cursor = end;
}

VelJsonReader::Bookmark VelJsonReader::bookmark() const noexcept
{
    return { cursor - begin, depth };
}

void VelJsonReader::rewind(const Bookmark &place) noexcept
{
    if (failed)
        return;
    cursor = begin + place.offset;
    depth = place.depth;
    first = false;
}

bool VelJsonReader::atEnd() noexcept
{
    if (failed)
        return false;
    skipSpace();
    return cursor == end && depth == 0;
}

bool VelJsonReader::enter() noexcept
{
    ++cursor;
    if (++depth > maxDepth()) {
        failHere();
        return false;
    }
    first = true;
    return true;
}

bool VelJsonReader::enterObject() noexcept
{
    return typeHere() == Type::Object && enter();
}

// Moves past the comma before the next item or member, or out of the array
// or object at its closing bracket; true when an item or member follows.
bool VelJsonReader::nextElement(char close) noexcept
{
    if (failed)
        return false;
    skipSpace();
    if (cursor == end) {
        failHere();
        return false;
    }
    if (*cursor == close) {
        ++cursor;
        --depth;
        first = false;
        return false;
    }
    if (!first) {
        if (*cursor != ',') {
            failHere();
            return false;
        }
        ++cursor;
    }
    first = false;
    return true;
}

// Moves to the opening quote of the next key; true when a key follows.
bool VelJsonReader::atKey() noexcept
{
    if (!nextElement('}'))
        return false;
    skipSpace();
    if (cursor == end || *cursor != '"') {
        failHere();
        return false;
    }
    return true;
}

bool VelJsonReader::nextMember(QByteArrayView &key) noexcept
{
    if (!atKey())
        return false;
    bool plain;
    bool ascii;
    const char *close = stringClose(plain, ascii);
    if (!close)
        return false;
    if (!plain || (!ascii && !keyOrdersAlike(cursor, close))) {
        failHere();
        return false;
    }
    key = QByteArrayView(cursor, close - cursor);
    cursor = close + 1;
    skipSpace();
    if (cursor == end || *cursor != ':') {
        failHere();
        return false;
    }
    ++cursor;
    return true;
}

bool VelJsonReader::enterArray() noexcept
{
    return typeHere() == Type::Array && enter();
}

bool VelJsonReader::nextItem() noexcept
{
    return nextElement(']');
}

// Reads the word at the cursor, whose first letter matched, or fails.
bool VelJsonReader::readLiteral(const char *word, qsizetype size) noexcept
{
    if (end - cursor < size || std::memcmp(cursor, word, size_t(size)) != 0) {
        failHere();
        return false;
    }
    cursor += size;
    first = false;
    return true;
}

bool VelJsonReader::readNull() noexcept
{
    return typeHere() == Type::Null && readLiteral("null", 4);
}

bool VelJsonReader::readBool(bool &value) noexcept
{
    if (typeHere() != Type::Bool)
        return false;
    const bool isTrue = *cursor == 't';
    if (!(isTrue ? readLiteral("true", 4) : readLiteral("false", 5)))
        return false;
    value = isTrue;
    return true;
}

// The grammar of RFC 8259 only; Qt's parser also takes forms such as "1."
// and ".5", which are left to it. Whole numbers of up to 18 digits are read
// here; every other number goes through the conversions Qt's parser uses, so
// that it becomes the same integer or double.
bool VelJsonReader::readNumber(QJsonValue &value)
{
    return typeHere() == Type::Number && readNumberHere(value);
}

bool VelJsonReader::readNumberHere(QJsonValue &value)
{
    const char *p = cursor;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char *digits = p;
    if (p < end && *p == '0') {
        ++p;
    } else if (p < end && *p >= '1' && *p <= '9') {
        while (p < end && isDigit(*p))
            ++p;
    } else {
        failHere();
        return false;
    }
    const qsizetype integerDigits = p - digits;
    bool fraction = false;
    bool wholeFraction = true;
    if (p < end && *p == '.') {
        fraction = true;
        if (++p == end || !isDigit(*p)) {
            failHere();
            return false;
        }
        for (; p < end && isDigit(*p); ++p)
            wholeFraction = wholeFraction && *p == '0';
    }
    bool exponent = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        exponent = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p)) {
            failHere();
            return false;
        }
        while (p < end && isDigit(*p))
            ++p;
    }
    const QByteArrayView text(cursor, p - cursor);
    cursor = p;
    first = false;
    if (!fraction && !exponent && integerDigits <= 18) {
        qint64 integer = 0;
        for (const char *d = digits; d < digits + integerDigits; ++d)
            integer = integer * 10 + (*d - '0');
        value = QJsonValue(negative ? -integer : integer);
        return true;
    }
    bool ok = false;
    if (!exponent && wholeFraction) {
        const qint64 integer = text.toLongLong(&ok);
        if (ok) {
            value = QJsonValue(integer);
            return true;
        }
    }
    const double number = text.toDouble(&ok);
    if (!ok) {
        failHere();
        return false;
    }
    qint64 integer = 0;
    value = integralDouble(number, integer) ? QJsonValue(integer) : QJsonValue(number);
    return true;
}

// Scans from the cursor, just after an opening quote, to the closing quote
// and returns it; null when the string does not end or holds a byte
// sequence that is not UTF-8. plain becomes false at an escape sequence,
// ascii at a character beyond ASCII. The byte after a backslash is skipped
// here; readEscapedString() reads the sequence.
const char *VelJsonReader::stringEnd(bool &plain, bool &ascii) noexcept
{
    const char *p = cursor;
    for (;;) {
        p = nextSpecial(p, end);
        if (p == end)
            return nullptr;
        const uchar c = uchar(*p);
        if (c == '"')
            return p;
        if (c == '\\') {
            plain = false;
            if (end - p < 2)
                return nullptr;
            p += 2;
        } else {
            ascii = false;
            char32_t codePoint;
            const int length = utf8Sequence(reinterpret_cast<const uchar *>(p),
                                            reinterpret_cast<const uchar *>(end), codePoint);
            if (length == 0)
                return nullptr;
            p += length;
        }
    }
}

bool VelJsonReader::readString(QString &value)
{
    return typeHere() == Type::String && readStringHere(value, true);
}

// Moves past the opening quote and finds the closing one; null, after
// failing, when the string does not end or is not UTF-8.
const char *VelJsonReader::stringClose(bool &plain, bool &ascii) noexcept
{
    ++cursor;
    plain = true;
    ascii = true;
    const char *close = stringEnd(plain, ascii);
    if (!close)
        failHere();
    return close;
}

// The characters from the cursor up to close, as Qt's parser reads them.
QString VelJsonReader::stringText(const char *close, bool plain, bool ascii)
{
    if (!plain)
        return readEscapedString(close);
    return ascii ? QString::fromLatin1(cursor, close - cursor)
                 : QString::fromUtf8(cursor, close - cursor);
}

bool VelJsonReader::readStringHere(QString &value, bool kept)
{
    bool plain;
    bool ascii;
    const char *close = stringClose(plain, ascii);
    if (!close)
        return false;
    value = kept ? keptStringText(close, plain, ascii) : stringText(close, plain, ascii);
    if (failed)
        return false;
    cursor = close + 1;
    first = false;
    return true;
}

bool VelJsonReader::readSharedString(QJsonValue &value)
{
    if (typeHere() != Type::String)
        return false;
    bool plain;
    bool ascii;
    const char *close = stringClose(plain, ascii);
    if (!close)
        return false;
    const QByteArrayView text(cursor, close - cursor);
    const SharedString *known = nullptr;
    if (plain) {
        for (const SharedString &entry : shared) {
            if (entry.text.size() == text.size() && !entry.value.isUndefined()
                && std::memcmp(entry.text.data(), text.data(), size_t(text.size())) == 0)
                known = &entry;
        }
    }
    if (known) {
        value = known->value;
    } else {
        const QString string = stringText(close, plain, ascii);
        if (failed)
            return false;
        value = QJsonValue(string);
        if (plain) {
            shared[nextShared] = { text, value };
            nextShared = (nextShared + 1) % sharedCount;
        }
    }
    cursor = close + 1;
    first = false;
    return true;
}

// Decodes the string from the cursor up to close, whose bytes stringEnd()
// found to be UTF-8, into UTF-16 as Qt's parser does: \uXXXX gives that
// code unit (a lone surrogate included), a backslash before any other ASCII
// character gives the character. A backslash before a non-ASCII byte makes
// the reader fail.
QString VelJsonReader::readEscapedString(const char *close)
{
    QString text(close - cursor, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const char16_t *stop = decodeEscapes(out, close);
    if (!stop)
        return QString();
    text.truncate(stop - out);
    return text;
}

// Writes the string from the cursor up to close into out, as
// readEscapedString() reads it, and returns the end of what it wrote; null,
// after failing, at an escape sequence that Qt reads by rules of its own.
// out has room for one code unit per byte.
char16_t *VelJsonReader::decodeEscapes(char16_t *out, const char *close) noexcept
{
    const uchar *p = reinterpret_cast<const uchar *>(cursor);
    const uchar *stop = reinterpret_cast<const uchar *>(close);
    while (p < stop) {
        if (*p == '\\') {
            const uchar escaped = p[1];
            p += 2;
            switch (escaped) {
            case 'b':
                *out++ = 0x08;
                break;
            case 'f':
                *out++ = 0x0c;
                break;
            case 'n':
                *out++ = 0x0a;
                break;
            case 'r':
                *out++ = 0x0d;
                break;
            case 't':
                *out++ = 0x09;
                break;
            case 'u': {
                if (stop - p < 4) {
                    failHere();
                    return nullptr;
                }
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigitValue(char(p[i]));
                    if (digit < 0) {
                        failHere();
                        return nullptr;
                    }
                    unit = char16_t(unit << 4 | digit);
                }
                p += 4;
                *out++ = unit;
                break;
            }
            default:
                if (escaped >= 0x80) {
                    failHere();
                    return nullptr;
                }
                *out++ = escaped;
            }
        } else if (*p < 0x80) {
            *out++ = *p++;
        } else {
            out = writeCodePoint(out, p, stop);
        }
    }
    return out;
}

QJsonValue VelJsonReader::readValue()
{
    return valueHere();
}

QJsonValue VelJsonReader::valueHere()
{
    switch (typeHere()) {
    case Type::Null:
        if (readLiteral("null", 4))
            return QJsonValue(QJsonValue::Null);
        break;
    case Type::Bool: {
        bool value = false;
        if (readBool(value))
            return QJsonValue(value);
        break;
    }
    case Type::Number: {
        QJsonValue value;
        if (readNumberHere(value))
            return value;
        break;
    }
    case Type::String: {
        // QJsonValue copies the characters: the string is not kept.
        QString value;
        if (readStringHere(value, false))
            return QJsonValue(value);
        break;
    }
    case Type::Array:
        return readArrayValue();
    case Type::Object:
        return readObjectValue();
    case Type::Invalid:
        break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Checks the escape sequences of the string from the cursor up to close as
// readEscapedString() reads them.
bool VelJsonReader::escapesAreValid(const char *close) noexcept
{
    for (const char *p = cursor; p < close; ++p) {
        if (*p != '\\')
            continue;
        const uchar escaped = uchar(*++p);
        if (escaped >= 0x80)
            return false;
        if (escaped == 'u') {
            if (close - p <= 4)
                return false;
            for (int i = 1; i <= 4; ++i) {
                if (hexDigitValue(p[i]) < 0)
                    return false;
            }
            p += 4;
        }
    }
    return true;
}

bool VelJsonReader::skipString() noexcept
{
    bool plain;
    bool ascii;
    const char *close = stringClose(plain, ascii);
    if (!close)
        return false;
    if (!plain && !escapesAreValid(close)) {
        failHere();
        return false;
    }
    cursor = close + 1;
    first = false;
    return true;
}

QByteArrayView VelJsonReader::skipValue()
{
    return skipHere();
}

QByteArrayView VelJsonReader::skipHere()
{
    const Type next = typeHere();
    const char *start = cursor;
    switch (next) {
    case Type::Null:
        readLiteral("null", 4);
        break;
    case Type::Bool:
        if (*cursor == 't')
            readLiteral("true", 4);
        else
            readLiteral("false", 5);
        break;
    case Type::Number: {
        // Read in full: a number Qt's conversion refuses fails here, too.
        QJsonValue value;
        readNumberHere(value);
        break;
    }
    case Type::String:
        skipString();
        break;
    case Type::Array:
        if (enter()) {
            while (nextItem())
                skipHere();
        }
        break;
    case Type::Object:
        if (enter()) {
            while (atKey() && skipString()) {
                skipSpace();
                if (cursor == end || *cursor != ':') {
                    failHere();
                    break;
                }
                ++cursor;
                skipHere();
            }
        }
        break;
    case Type::Invalid:
        break;
    }
    return failed ? QByteArrayView() : QByteArrayView(start, cursor - start);
}

QJsonValue VelJsonReader::readArrayValue()
{
    QJsonArray array;
    enter();
    while (nextItem()) {
        const QJsonValue item = valueHere();
        if (failed)
            break;
        array.append(item);
    }
    return failed ? QJsonValue(QJsonValue::Undefined) : QJsonValue(array);
}

// Members go into the object in the order of the text, so that a repeated
// key keeps its last value, as in Qt's parser.
QJsonValue VelJsonReader::readObjectValue()
{
    QJsonObject object;
    enter();
    QByteArrayView key;
    while (nextMember(key)) {
        const QJsonValue value = valueHere();
        if (failed)
            break;
        if (isAscii(key))
            object.insert(QLatin1StringView(key), value);
        else
            object.insert(QString::fromUtf8(key), value);
    }
    return failed ? QJsonValue(QJsonValue::Undefined) : QJsonValue(object);
}

} // namespace Velmora
