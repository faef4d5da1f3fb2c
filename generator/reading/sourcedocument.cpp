/*
 * Turns the bytes of a YAML or JSON file into a tree of SourceNodes with positions, or reports a
 * fault to Diagnostics and gives null. Text is checked for UTF-8 first, then libfyaml parses it
 * into a stream of events, which TreeBuilder takes in order. The builder keeps a stack of the
 * mappings and sequences still open and hangs a finished node on the one above it; the node left
 * when the stack is empty is the root. Nodes live in the SourceDocument, so the pointers in the
 * tree last as long as the document does.
 */
#include "sourcedocument.h"

#include "diagnostics.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>

#include <libfyaml.h>

#include <optional>

namespace Velmora::Generator {

namespace {

// Event marks count lines and columns from 0, SourcePosition from 1, so the first character of a
// file is 1:1. An event without a mark gets 1:1 too.
SourcePosition positionOf(fy_event *event)
{
    const fy_mark *mark = fy_event_start_mark(event);
    if (!mark)
        return {};
    return { mark->line + 1, mark->column + 1 };
}

// The text is read in chunks through a token iterator rather than with
// fy_token_get_text(), whose cached copy of an unescaped scalar libfyaml
// 0.7.12 does not always release.
QString tokenText(fy_token *token)
{
    if (!token)
        return QString();
    fy_token_iter *iterator = fy_token_iter_create(token);
    if (!iterator)
        return QString();
    QByteArray text;
    int error = 0;
    const fy_iter_chunk *chunk = nullptr;
    while ((chunk = fy_token_iter_chunk_next(iterator, chunk, &error)))
        text.append(chunk->str, qsizetype(chunk->len));
    fy_token_iter_destroy(iterator);
    return QString::fromUtf8(text);
}

// The YAML 1.2 core schema's reading of a plain scalar.
SourceNode::Kind plainScalarKind(const QString &text)
{
    // The empty alternative makes a key with nothing after its colon Null. The longest word in
    // either list has five letters (false), so the size tests below keep longer text away from
    // both expressions.
    static const QRegularExpression nullWords(QStringLiteral("^(|~|null|Null|NULL)$"));
    static const QRegularExpression boolWords(
            QStringLiteral("^(true|True|TRUE|false|False|FALSE)$"));
    // Tried when the text starts with a digit, sign or dot, which holds for what the expression
    // can match. The whole text has to fit: 1.2 is a Number, 1.2.3 stays a String.
    static const QRegularExpression numbers(QStringLiteral(
            "^([-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+|[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)"
            "([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN))$"));
    if (text.size() <= 5 && nullWords.match(text).hasMatch())
        return SourceNode::Kind::Null;
    if (text.size() <= 5 && boolWords.match(text).hasMatch())
        return SourceNode::Kind::Boolean;
    if (!text.isEmpty()
        && (text.front().isDigit() || text.front() == u'-' || text.front() == u'+'
            || text.front() == u'.')
        && numbers.match(text).hasMatch())
        return SourceNode::Kind::Number;
    return SourceNode::Kind::String;
}

// Builds the node tree from libfyaml's events.
class TreeBuilder
{
public:
    TreeBuilder(SourceDocument &document, Diagnostics &diagnostics)
        : document(document), diagnostics(diagnostics)
    {
    }

    // False once an error has been reported.
    bool handle(fy_event *event);
    const SourceNode *root() const { return rootNode; }

private:
    // A mapping or sequence whose end event has not come yet. Its node joins the parent at the end
    // event, when its height is known.
    struct Frame
    {
        SourceNode *node;
        QString anchor;
        // Set between a key and its value. It is what tells whether the next node in a mapping is
        // a key or a value.
        bool haveKey = false;
        QString key;
        // The height of the tallest child so far: 0 for scalars, 1 for a
        // mapping or sequence of scalars, and so on.
        int childHeight = 0;
        // The keys of a large mapping, so that finding a duplicate takes
        // constant time.
        QSet<QString> keys;
    };
    // A finished node that aliases can name. The default, with a null node, is what a lookup of an
    // unknown name gives.
    struct Anchor
    {
        SourceNode *node = nullptr;
        int height = 0;
    };

    bool fail(SourcePosition position, const QString &text);
    bool tooDeep(SourcePosition position);
    bool attach(SourceNode *node, SourcePosition position, int height);
    bool attachKey(const QString &key, SourcePosition position);
    bool expectsKey() const
    {
        return !stack.empty() && stack.back().node->isMapping() && !stack.back().haveKey;
    }

    SourceDocument &document;
    Diagnostics &diagnostics;
    // The open collections, outermost first; its size is the current nesting depth.
    std::vector<Frame> stack;
    // An anchor name used again replaces the earlier entry; aliases met before that keep the node
    // they were given.
    QHash<QString, Anchor> anchors;
    const SourceNode *rootNode = nullptr;
    int documents = 0;
};

// Returns false so that a caller can report and stop in one statement.
bool TreeBuilder::fail(SourcePosition position, const QString &text)
{
    diagnostics.error(document.path(), position, QString(), text);
    return false;
}

bool TreeBuilder::tooDeep(SourcePosition position)
{
    return fail(position, QStringLiteral("nesting deeper than %1 levels of mappings and sequences")
                                  .arg(SourceDocument::maxNesting));
}

// Keys are compared by their text, so 1 and "1" in one mapping are duplicates.
bool TreeBuilder::attachKey(const QString &key, SourcePosition position)
{
    constexpr size_t linearSearchLimit = 16;
    Frame &frame = stack.back();
    const auto &members = frame.node->members;
    bool duplicate = false;
    if (members.size() < linearSearchLimit) {
        for (const auto &member : members)
            duplicate = duplicate || member.first == key;
    } else {
        // The set is first filled at the 17th key, from the 16 members already stored. No earlier
        // key can be missing, since a key's value is attached before the next key arrives.
        if (frame.keys.isEmpty()) {
            for (const auto &member : members)
                frame.keys.insert(member.first);
        }
        duplicate = frame.keys.contains(key);
        frame.keys.insert(key);
    }
    if (duplicate)
        return fail(position, QStringLiteral("duplicate key '%1'").arg(key));
    frame.key = key;
    frame.haveKey = true;
    return true;
}

bool TreeBuilder::attach(SourceNode *node, SourcePosition position, int height)
{
    // With nothing open, the node is the top of the document. A second document is refused at its
    // start, so it cannot replace this root.
    if (stack.empty()) {
        rootNode = node;
        return true;
    }
    Frame &parent = stack.back();
    parent.childHeight = qMax(parent.childHeight, height);
    if (parent.node->isSequence()) {
        parent.node->items.push_back(node);
        return true;
    }
    if (!parent.haveKey)
        return fail(position, QStringLiteral("a mapping key must be a scalar"));
    parent.node->members.emplace_back(parent.key, node);
    parent.haveKey = false;
    return true;
}

bool TreeBuilder::handle(fy_event *event)
{
    const SourcePosition position = positionOf(event);
    switch (event->type) {
    case FYET_DOCUMENT_START:
        if (++documents > 1)
            return fail(position, QStringLiteral("the file holds more than one YAML document"));
        return true;
    case FYET_SCALAR: {
        const QString text = tokenText(event->scalar.value);
        // A key is kept as text and gets no node of its own, whatever its style.
        if (expectsKey())
            return attachKey(text, position);
        SourceNode *node = document.newNode();
        node->position = position;
        node->text = text;
        const fy_scalar_style style = fy_token_scalar_style(event->scalar.value);
        // A quoted scalar's token starts inside the quotes; the node at them.
        if ((style == FYSS_SINGLE_QUOTED || style == FYSS_DOUBLE_QUOTED) && position.column > 1)
            --node->position.column;
        // The look of a scalar counts when it is plain and untagged: 12 becomes a Number, while
        // '12' in quotes stays a String.
        const bool plain = style == FYSS_PLAIN;
        const bool tagged = event->scalar.tag != nullptr;
        node->kind = plain && !tagged ? plainScalarKind(text) : SourceNode::Kind::String;
        if (event->scalar.anchor)
            anchors.insert(tokenText(event->scalar.anchor), { node, 0 });
        return attach(node, position, 0);
    }
    // Depth is checked with the height of the target: inside 250 open collections, a node of
    // height 6 just fits the limit of 256 and one of height 7 is refused.
    case FYET_ALIAS: {
        const Anchor target = anchors.value(tokenText(event->alias.anchor));
        if (!target.node)
            return fail(position, QStringLiteral("alias *%1 refers to no complete node")
                                          .arg(tokenText(event->alias.anchor)));
        if (expectsKey()) {
            if (!target.node->isScalar())
                return fail(position, QStringLiteral("a mapping key must be a scalar"));
            return attachKey(target.node->text, position);
        }
        // The alias puts the whole node here: its levels count from here on.
        if (int(stack.size()) + target.height > SourceDocument::maxNesting)
            return tooDeep(position);
        // The node is shared, not copied, so it can have several parents and keeps the position of
        // the place it was written.
        return attach(target.node, position, target.height);
    }
    case FYET_MAPPING_START:
    case FYET_SEQUENCE_START: {
        if (expectsKey())
            return fail(position, QStringLiteral("a mapping key must be a scalar"));
        // The new collection adds a level itself: with 256 open, a 257th is refused.
        if (int(stack.size()) >= SourceDocument::maxNesting)
            return tooDeep(position);
        SourceNode *node = document.newNode();
        node->position = position;
        const bool mapping = event->type == FYET_MAPPING_START;
        node->kind = mapping ? SourceNode::Kind::Mapping : SourceNode::Kind::Sequence;
        fy_token *anchor = mapping ? event->mapping_start.anchor : event->sequence_start.anchor;
        stack.push_back({ node, anchor ? tokenText(anchor) : QString(), false, QString(), 0, {} });
        return true;
    }
    case FYET_MAPPING_END:
    case FYET_SEQUENCE_END: {
        // The frame leaves the stack before attach() runs, because attach() takes the top frame as
        // the parent.
        Frame frame = std::move(stack.back());
        stack.pop_back();
        frame.node->indexMembers();
        // A sequence of scalars has height 1, and one that holds such a sequence has height 2.
        const int height = frame.childHeight + 1;
        // Registered only now, so an alias inside its own node finds nothing.
        if (!frame.anchor.isEmpty())
            anchors.insert(frame.anchor, { frame.node, height });
        return attach(frame.node, frame.node->position, height);
    }
    default:
        return true;
    }
}

// The position of the first byte that is not part of well-formed UTF-8, or
// nothing. YAML and JSON documents are Unicode text, and libfyaml 0.7.12
// can loop forever on malformed UTF-8 inside a directive, so text is checked
// before it is parsed.
std::optional<SourcePosition> malformedUtf8(const QByteArray &text)
{
    // Columns advance by one for each code point, not each byte, so a two-byte letter moves the
    // column by one.
    SourcePosition position;
    const auto *bytes = reinterpret_cast<const uchar *>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = bytes[i];
        int length = 1;
        char32_t minimum = 0;
        char32_t value = lead;
        // Lead bytes 0xc0, 0xc1 and those above 0xf4 cannot start a well-formed sequence. They
        // fall through to the last branch, as do continuation bytes without a lead.
        if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            minimum = 0x10000;
            value = lead & 0x07;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            minimum = 0x800;
            value = lead & 0x0f;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            minimum = 0x80;
            value = lead & 0x1f;
        } else if (lead >= 0x80) {
            return position;
        }
        // A sequence cut off by the end of the text is refused before the loop below could read
        // past it.
        if (i + length > size)
            return position;
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return position;
            // The bytes c3 a9 give 3, then 3 * 64 + 0x29 = 0xe9.
            value = (value << 6) | (bytes[i + k] & 0x3f);
        }
        // Refuses overlong forms (e0 80 80 decodes to 0, below 0x800), surrogates (ed a0 80 gives
        // 0xd800) and values past Unicode's end (f4 90 80 80 gives 0x110000).
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return position;
        if (lead == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
        i += length;
    }
    return std::nullopt;
}

// libfyaml keeps its own messages; the first error is ours to report.
void reportParserErrors(fy_diag *diag, const QString &path, Diagnostics &diagnostics)
{
    void *iterator = nullptr;
    while (fy_diag_error *error = fy_diag_errors_iterate(diag, &iterator)) {
        if (error->type < FYET_ERROR)
            continue;
        QString text = QString::fromUtf8(error->msg).trimmed();
        // Unlike the marks of events, collected errors count from 1.
        diagnostics.error(path, { qMax(1, error->line), qMax(1, error->column) }, QString(),
                          QStringLiteral("syntax error: %1").arg(text));
        return;
    }
    // Reached when no error was collected, for example because the parser could not be created.
    diagnostics.error(path, {}, QString(), QStringLiteral("syntax error"));
}

} // namespace

std::unique_ptr<SourceDocument> SourceDocument::readFile(const QString &path,
                                                         Diagnostics &diagnostics,
                                                         const DescriptionFileLimits &limits)
{
    QString why;
    const std::optional<QByteArray> text = readDescriptionFile(path, limits, &why);
    if (!text) {
        diagnostics.error(path, {}, QString(), QStringLiteral("cannot read the file: %1").arg(why));
        return nullptr;
    }
    return readText(*text, path, diagnostics);
}

std::unique_ptr<SourceDocument> SourceDocument::readText(const QByteArray &text,
                                                         const QString &path,
                                                         Diagnostics &diagnostics)
{
    auto document = std::make_unique<SourceDocument>();
    document->filePath = path;
    if (const std::optional<SourcePosition> bad = malformedUtf8(text)) {
        diagnostics.error(path, *bad, QString(), QStringLiteral("the file is not UTF-8 text"));
        return nullptr;
    }

    fy_diag_cfg diagConfig;
    fy_diag_cfg_default(&diagConfig);
    // Messages are collected rather than printed, so that reportParserErrors() can pass the first
    // error on to Diagnostics.
    diagConfig.fp = nullptr;
    diagConfig.level = FYET_ERROR;
    fy_diag *diag = fy_diag_create(&diagConfig);
    fy_diag_set_collect_errors(diag, true);

    fy_parse_cfg config{};
    // JSON files are read in libfyaml's JSON mode, which accepts what JSON
    // allows beyond YAML's flow style (long keys, tabs).
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    config.flags = fy_parse_cfg_flags(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2
                                      | (json ? FYPCF_JSON_FORCE : FYPCF_JSON_NONE));
    config.diag = diag;
    fy_parser *parser = fy_parser_create(&config);
    bool ok = parser && fy_parser_set_string(parser, text.constData(), size_t(text.size())) == 0;

    TreeBuilder builder(*document, diagnostics);
    bool reported = false;
    while (ok) {
        // Null means either the end of the input or a parse error; the stream error checked after
        // the loop tells which.
        fy_event *event = fy_parser_parse(parser);
        if (!event)
            break;
        if (!builder.handle(event)) {
            ok = false;
            // The builder has already given its reason, so no syntax error is added on top.
            reported = true;
        }
        // The event is freed after a failure as well; what the tree needs from it was copied into
        // QStrings.
        fy_parser_event_free(parser, event);
    }
    if (ok && fy_parser_get_stream_error(parser))
        ok = false;
    if (!ok && !reported)
        reportParserErrors(diag, path, diagnostics);
    // The parser was configured with diag, so it goes first.
    if (parser)
        fy_parser_destroy(parser);
    fy_diag_destroy(diag);

    // The partly built tree goes with the document, which owns its nodes.
    if (!ok)
        return nullptr;
    // Parsing succeeded without producing a single node.
    if (!builder.root()) {
        diagnostics.error(path, {}, QString(), QStringLiteral("the file is empty"));
        return nullptr;
    }
    document->rootNode = builder.root();
    return document;
}

SourceNode *SourceDocument::newNode()
{
    // A deque does not move its elements when it grows at the end, so pointers to earlier nodes
    // stay valid. A vector would break the tree here.
    return &nodes.emplace_back();
}

} // namespace Velmora::Generator
