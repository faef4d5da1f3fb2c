#include "cppliterals.h"

#include <QtCore/qstringlist.h>

namespace Velmora::Generator {

namespace {
constexpr qsizetype commentWidth = 96;
} // namespace

QString stringLiteral(const QString &text)
{
    QString out = QStringLiteral("QStringLiteral(\"");
    const QList<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        if (c == '"' || c == '\\' || c == '?') {
            out += u'\\';
            out += QChar(char16_t(c));
        } else if (c >= 0x20 && c < 0x7f) {
            out += QChar(char16_t(c));
        } else if (c <= 0xffff) {
            out += QStringLiteral("\\u%1").arg(qint64(c), 4, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\U%1").arg(qint64(c), 8, 16, QLatin1Char('0'));
        }
    }
    out += QStringLiteral("\")");
    return out;
}

QString byteLiteral(const QByteArray &bytes)
{
    QString out = QStringLiteral("\"");
    for (char byte : bytes) {
        const uchar c = uchar(byte);
        if (c == '"' || c == '\\' || c == '?') {
            out += u'\\';
            out += QLatin1Char(char(c));
        } else if (c >= 0x20 && c < 0x7f) {
            out += QLatin1Char(char(c));
        } else {
            // Three octal digits always end the escape, whatever follows.
            out += QStringLiteral("\\%1").arg(qint64(c), 3, 8, QLatin1Char('0'));
        }
    }
    out += u'"';
    return out;
}

QString escapedCommentText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u'?' && next == u'?') {
            // ??/ at a line end would splice lines where trigraphs are read.
            out += QStringLiteral("? ");
        } else if (c == u'*' && next == u'/') {
            out += QStringLiteral("*&zwj;");
        } else if (c == u'/' && next == u'*') {
            out += QStringLiteral("/&zwj;");
        } else if (c == u'\\' || c == u'@' || c == u'<' || c == u'>' || c == u'&' || c == u'%'
                   || c == u'#' || c == u'$') {
            out += u'\\';
            out += c;
        } else if (c == u'\t') {
            out += u' ';
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                   || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Wraps one paragraph line at spaces; a word longer than the width stands
// on a line of its own.
QStringList wrapped(const QString &line, qsizetype width)
{
    QStringList lines;
    QString current;
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            lines.append(current);
            current.clear();
        }
        if (!current.isEmpty())
            current += u' ';
        current += word;
    }
    if (!current.isEmpty() || lines.isEmpty())
        lines.append(current);
    return lines;
}

} // namespace

QString docComment(const QString &text, const QString &indent, const QStringList &extraParagraphs)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(u'\r', u'\n');
    QStringList paragraphs;
    if (!normalized.trimmed().isEmpty())
        paragraphs.append(normalized.trimmed());
    paragraphs.append(extraParagraphs);
    if (paragraphs.isEmpty())
        return QString();

    const qsizetype width = qMax<qsizetype>(40, commentWidth - indent.size() - 4);
    QString out = indent + QStringLiteral("/*!\n");
    bool first = true;
    for (const QString &paragraph : std::as_const(paragraphs)) {
        if (!first)
            out += u'\n';
        first = false;
        const QStringList sourceLines = paragraph.split(u'\n');
        for (const QString &sourceLine : sourceLines) {
            const QString escaped = escapedCommentText(sourceLine).trimmed();
            if (escaped.isEmpty()) {
                out += u'\n';
                continue;
            }
            for (const QString &line : wrapped(escaped, width))
                out += indent + QStringLiteral("    ") + line + u'\n';
        }
    }
    out += indent + QStringLiteral("*/\n");
    return out;
}

} // namespace Velmora::Generator
