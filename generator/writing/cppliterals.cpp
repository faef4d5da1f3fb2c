#include "cppliterals.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qstringlist.h>

#include <algorithm>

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

QString wrappedList(const QString &indent, const QString &head, const QString &open,
                    const QString &close, const QStringList &items, const QString &tail)
{
    const QString opening = indent + head + open;
    const QString oneLine = opening + items.join(QStringLiteral(", ")) + close + tail;
    if (oneLine.size() <= columnLimit || items.isEmpty())
        return oneLine;
    qsizetype longest = 0;
    for (const QString &item : items)
        longest = qMax(longest, item.size());
    // Aligned after the opening, or on the next line eight further in.
    const bool aligned = opening.size() + longest + close.size() + tail.size() + 1 <= columnLimit;
    const QString continuation
            = aligned ? QString(opening.size(), u' ') : indent + QString(8, u' ');
    QString out = opening;
    if (!aligned) {
        // "{ " opening a list that moves to the next line keeps no space.
        while (out.endsWith(u' '))
            out.chop(1);
        out += u'\n' + continuation;
    }
    qsizetype column = continuation.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        const QString piece = items.at(i) + (last ? close + tail : QStringLiteral(","));
        if (i > 0) {
            if (column + 1 + piece.size() > columnLimit) {
                out += u'\n' + continuation;
                column = continuation.size();
            } else {
                out += u' ';
                ++column;
            }
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

QString wrappedCall(const QString &indent, const QString &head, const QStringList &arguments,
                    const QString &tail)
{
    return wrappedList(indent, head, QStringLiteral("("), QStringLiteral(")"), arguments, tail);
}

namespace {

// Characters that never reach a comment: controls other than line breaks,
// invisible format characters (bidirectional overrides among them) and the
// Unicode line and paragraph separators, which some tools take for breaks.
bool isDropped(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
           || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A `code span` of CommonMark (which OpenAPI descriptions may use) is kept
// as written when nothing in it needs escaping: Doxygen shows a span
// verbatim, so escapes in it would show too.
bool isVerbatimSpan(QStringView content)
{
    if (content.isEmpty() || content.contains(u"*/") || content.contains(u"/*")
        || content.contains(u"??") || content.endsWith(u'\\'))
        return false;
    return std::none_of(content.begin(), content.end(), isDropped);
}

// The escaped text; spaces inside a kept code span become spanSpace, so
// that a wrapper can keep the span on one line. inQuotes says whether the
// text starts inside a quoted string, which in Doxygen runs on over the
// lines of a paragraph, and is left saying whether it ends inside one.
QString escaped(const QString &text, QChar spanSpace, bool &inQuotes)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u'`') {
            const qsizetype end = text.indexOf(u'`', i + 1);
            const QStringView content = QStringView(text).mid(i + 1, end - i - 1);
            if (end > i + 1 && isVerbatimSpan(content)) {
                out += u'`';
                for (QChar k : content)
                    out += k == u' ' ? spanSpace : k;
                out += u'`';
                i = end;
            } else {
                out += QStringLiteral("\\`");
            }
        } else if (c == u'?' && next == u'?') {
            // ??/ at a line end would splice lines where trigraphs are read.
            out += QStringLiteral("? ");
        } else if (c == u'*' && (next == u'/' || (i > 0 && text.at(i - 1) == u'/'))) {
            // Where Markdown could take the star for emphasis it is escaped;
            // inside quotes Doxygen reads no Markdown and would show the
            // escape. A joiner keeps */ from ending the comment.
            const bool opensEmphasis
                    = !inQuotes && (i == 0 || QStringView(u" ([{<,:;'/").contains(text.at(i - 1)));
            out += opensEmphasis ? QStringLiteral("\\*") : QStringLiteral("*");
            if (next == u'/')
                out += QStringLiteral("&zwj;");
        } else if (c == u'/' && next == u'*') {
            out += QStringLiteral("/&zwj;");
        } else if (c == u'\\' || c == u'@' || c == u'<' || c == u'>' || c == u'&' || c == u'%'
                   || c == u'#' || c == u'$' || c == u'"') {
            // Doxygen commands, HTML, links and quoted text (in which Doxygen
            // would show escapes as they stand).
            out += u'\\';
            out += c;
            if (c == u'"')
                inQuotes = !inQuotes;
        } else if (c == u'\t') {
            out += u' ';
        } else if (!isDropped(c)) {
            out += c;
        }
    }
    return out;
}

} // namespace

QString escapedCommentText(const QString &text)
{
    bool inQuotes = false;
    return escaped(text, u' ', inQuotes);
}

namespace {

// True for a word that Markdown would read as a list item, a heading
// underline or a rule at the start of a line.
bool startsMarkdownBlock(const QString &word)
{
    static const QRegularExpression marker(QStringLiteral("^([-+*]|[-=_*]{2,}|[0-9]{1,9}[.)])$"));
    return marker.match(word).hasMatch();
}

// Wraps one paragraph line at spaces; a word longer than the width stands
// on a line of its own. No line starts with a word that would make it a
// list item or a heading where the text had none.
QStringList wrapped(const QString &line, qsizetype width)
{
    QStringList lines;
    QString current;
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width
            && !startsMarkdownBlock(word)) {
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

QString docComment(const QString &text, const QString &indent, const QStringList &extraParagraphs,
                   const QStringList &commands)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(u'\r', u'\n');
    QStringList paragraphs;
    if (!normalized.trimmed().isEmpty())
        paragraphs.append(normalized.trimmed());
    paragraphs.append(extraParagraphs);
    if (paragraphs.isEmpty() && commands.isEmpty())
        return QString();

    // Stands for a space inside a code span while lines are wrapped; a
    // control character, so escaped text never holds one of its own.
    constexpr QChar spanSpace = u'\x1f';
    const qsizetype width = qMax<qsizetype>(40, commentWidth - indent.size() - 4);
    QStringList blocks;
    for (const QString &paragraph : std::as_const(paragraphs)) {
        QString block;
        bool inQuotes = false;
        for (const QString &sourceLine : paragraph.split(u'\n')) {
            const QString line = escaped(sourceLine, spanSpace, inQuotes).trimmed();
            if (line.isEmpty()) {
                // A blank line ends the paragraph and any quoted string in it.
                inQuotes = false;
                block += u'\n';
                continue;
            }
            for (QString part : wrapped(line, width)) {
                part.replace(spanSpace, u' ');
                // A backslash that ends a line would join the next one to it.
                if (part.endsWith(u'\\'))
                    part += QStringLiteral("&zwj;");
                block += indent + QStringLiteral("    ") + part + u'\n';
            }
        }
        blocks.append(block);
    }
    for (const QString &command : commands) {
        QString block;
        for (const QString &part : wrapped(command, width))
            block += indent + QStringLiteral("    ") + part + u'\n';
        blocks.append(block);
    }
    return indent + QStringLiteral("/*!\n") + blocks.join(u'\n') + indent + QStringLiteral("*/\n");
}

QStringList deprecationNote(bool deprecated, const QString &what)
{
    if (!deprecated)
        return {};
    return { QStringLiteral("\\deprecated The description marks this %1 deprecated.").arg(what) };
}

QString namespaceGuard(const QString &cppNamespace)
{
    QString guard = cppNamespace.toUpper();
    guard.replace(QLatin1String("::"), QLatin1String("_"));
    return guard;
}

QString includeGuard(const QString &cppNamespace, const QString &fileName)
{
    QString name = fileName.toUpper();
    name.replace(u'.', u'_');
    return namespaceGuard(cppNamespace) + u'_' + name;
}

} // namespace Velmora::Generator
