#include "multipartbody.h"

namespace VelmoraTest {

namespace {

bool namesEqual(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads a parameter value at pos (after the "="): a quoted string with
// backslash escapes, or a token up to the next ";".
QByteArray parameterValue(const QByteArray &text, qsizetype pos)
{
    QByteArray value;
    if (pos < text.size() && text.at(pos) == '"') {
        for (++pos; pos < text.size() && text.at(pos) != '"'; ++pos) {
            if (text.at(pos) == '\\' && pos + 1 < text.size())
                ++pos;
            value += text.at(pos);
        }
        return value.isNull() ? QByteArray("", 0) : value;
    }
    const qsizetype end = text.indexOf(';', pos);
    value = text.mid(pos, end < 0 ? -1 : end - pos).trimmed();
    return value.isNull() ? QByteArray("", 0) : value;
}

// The value of parameter key in a header value such as
// form-data; name="a"; filename="b", or null when absent. Quoted strings
// are skipped while searching, so a name containing "filename=" is no match.
QByteArray headerParameter(const QByteArray &text, QByteArrayView key)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
            continue;
        }
        if (c != ';')
            continue;
        qsizetype start = i + 1;
        while (start < text.size() && text.at(start) == ' ')
            ++start;
        const qsizetype equals = text.indexOf('=', start);
        if (equals < 0)
            return {};
        if (namesEqual(QByteArrayView(text).sliced(start, equals - start).trimmed(), key))
            return parameterValue(text, equals + 1);
    }
    return {};
}

// Parses the text between two delimiter lines: header lines, a blank line,
// the body. A part without headers starts directly with the blank line.
std::optional<MultipartPart> parsePart(const QByteArray &text)
{
    const QByteArray raw = "\r\n" + text;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    MultipartPart part;
    for (const QByteArray &line : raw.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            part.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    part.body = raw.mid(headEnd + 4);
    const QByteArray disposition = part.header("Content-Disposition");
    part.name = headerParameter(disposition, "name");
    part.filename = headerParameter(disposition, "filename");
    for (const auto &[key, value] : std::as_const(part.headers)) {
        if (namesEqual(key, "Content-Type")) {
            part.contentType = value;
            break;
        }
    }
    return part;
}

} // namespace

QByteArray MultipartPart::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (namesEqual(key, name))
            return value;
    }
    return {};
}

QByteArray multipartBoundary(const QByteArray &contentType)
{
    return headerParameter(contentType, "boundary");
}

std::optional<QList<MultipartPart>> parseMultipartBody(const QByteArray &body,
                                                       const QByteArray &boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "\r\n--" + boundary;
    // The opening delimiter may stand at the very start, without the CRLF.
    const QByteArray text = "\r\n" + body;
    qsizetype pos = text.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<MultipartPart> parts;
    while (true) {
        pos += delimiter.size();
        if (text.mid(pos, 2) == "--")
            return parts;
        const qsizetype lineEnd = text.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        const qsizetype start = lineEnd + 2;
        const qsizetype next = text.indexOf(delimiter, start);
        if (next < 0)
            return std::nullopt;
        std::optional<MultipartPart> part = parsePart(text.mid(start, next - start));
        if (!part)
            return std::nullopt;
        parts.append(*part);
        pos = next;
    }
}

std::optional<QList<MultipartPart>> parseMultipartRequest(const HttpRequest &request)
{
    return parseMultipartBody(request.body, multipartBoundary(request.header("Content-Type")));
}

} // namespace VelmoraTest
