/*
 * Builds an OpenAPI 3.0 tree beside the written tree of a Swagger 2.0 description. convert() first
 * reads what the rest depends on (default media types, address, discriminator values), then
 * converts components and paths, and last drains a queue of the nodes that references reach.
 * Written nodes are not changed: parts that read the same in both versions are shared by the new
 * tree, the others are made anew and recorded against the node they come from. Only at the end are
 * these pairs and the new root handed to the documents, so that lookups during the conversion
 * still find Swagger 2.0 nodes.
 */
#include "swagger2converter.h"

#include "documentset.h"

#include "../reading/sourcedocument.h"

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qurl.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace Velmora::Generator {

namespace {

using Kind = SourceNode::Kind;

const QString keyRef = QStringLiteral("$ref");

QString childPointer(const QString &pointer, const QString &key)
{
    // The key is escaped, so that #/paths and /pets give #/paths/~1pets rather than two levels.
    return pointer + u'/' + escapePointerToken(key);
}

bool isExtension(const QString &key)
{
    return key.startsWith(QLatin1String("x-"));
}

bool isNullableFlag(const QString &key)
{
    // Tells only that the key is one of the two spellings. Whether it is set is for the caller to
    // test, since a flag that reads false must not add nullable.
    return key == QLatin1String("x-nullable") || key == QLatin1String("x-isnullable");
}

bool isMarkedNullable(const SourceNode *node)
{
    // isTrue() wants a real boolean, so the quoted text "true" does not mark a node.
    return node->isTrue(QStringLiteral("x-nullable"))
           || node->isTrue(QStringLiteral("x-isnullable"));
}

// The keywords of a Swagger 2.0 parameter, header or Items Object that
// describe its value, and that OpenAPI 3.0 moves into a Schema Object.
bool isValueKeyword(const QString &key)
{
    // parameter() drops these keys from the parameter itself and valueSchema() puts them into the
    // schema, so both have to go by this one list. collectionFormat and description are not in it,
    // as each caller treats them in its own way.
    static const QSet<QString> keywords = {
        QStringLiteral("type"),
        QStringLiteral("format"),
        QStringLiteral("items"),
        QStringLiteral("default"),
        QStringLiteral("maximum"),
        QStringLiteral("minimum"),
        QStringLiteral("maxLength"),
        QStringLiteral("exclusiveMaximum"),
        QStringLiteral("minLength"),
        QStringLiteral("pattern"),
        QStringLiteral("exclusiveMinimum"),
        QStringLiteral("maxItems"),
        QStringLiteral("minItems"),
        QStringLiteral("uniqueItems"),
        QStringLiteral("enum"),
        QStringLiteral("multipleOf"),
    };
    return keywords.contains(key);
}

bool isMethod(const QString &key)
{
    // The operations a Swagger 2.0 path can have. pathItem() copies a key outside this set, such
    // as trace, as it stands, without converting what is below it.
    static const QSet<QString> methods = {
        QStringLiteral("get"),    QStringLiteral("put"),     QStringLiteral("post"),
        QStringLiteral("delete"), QStringLiteral("options"), QStringLiteral("head"),
        QStringLiteral("patch"),
    };
    return methods.contains(key);
}

// A media type without its parameters, in lower case.
QString bareMediaType(const QString &mediaType)
{
    // Application/JSON; charset=utf-8 becomes application/json. The result is for comparing only;
    // the media types put into the tree keep their written form.
    return mediaType.section(u';', 0, 0).trimmed().toLower();
}

// Whether a response of this media type is received as a file: every type
// but JSON, text and form data, which the client reads as values.
bool carriesFiles(const QString &mediaType)
{
    // True for application/pdf and image/png, false for application/problem+json and text/csv.
    const QString type = bareMediaType(mediaType);
    return type != QLatin1String("application/json") && !type.endsWith(QLatin1String("+json"))
           && type != QLatin1String("text/json") && !type.startsWith(QLatin1String("text/"))
           && type != QLatin1String("application/x-www-form-urlencoded");
}

// A `$ref` text that names target from a node of document from: the path
// relative to from's folder (for another file) and the JSON pointer, both
// percent-encoded where the resolver decodes them.
QString referenceText(const NodeRef &target, const SourceDocument *from)
{
    QString file;
    if (target.document != from) {
        // For a target in /api/common/types.yaml and a reference written in /api/v1/a.yaml this
        // gives ../common/types.yaml, which DocumentSet resolves from the folder of the second
        // file. Within one file the file part stays empty and the text begins with #.
        const QString relative
                = QDir(QFileInfo(from->path()).path()).relativeFilePath(target.document->path());
        file = QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
    }
    // The leading # of the pointer is cut off before the encoding, which would make it %23, and
    // put back by hand. Slashes stay literal because they separate the tokens: #/definitions/My
    // Type becomes #/definitions/My%20Type.
    return file + u'#' + QString::fromLatin1(QUrl::toPercentEncoding(target.pointer.mid(1), "/~"));
}

// Where a collectionFormat is read: it becomes a different style in each
// place of a request ("Style Values", "Encoding Object"); a response header
// has only its format checked.
enum class Location { Query, Header, Path, FormUrlEncoded, Multipart, ResponseHeader };

// What a collectionFormat becomes.
struct Collection
{
    // csv is what Swagger 2.0 takes when no collectionFormat is written.
    QString format = QStringLiteral("csv");
    QString style; // empty: the default of the place
    // When true, each item is sent under the name again, as in ids=1&ids=2; when false, the items
    // share one value, as in ids=1,2.
    bool explode = false;
    // No OpenAPI 3 style says it: the format stays for the planner.
    bool keepFormat = false;
};

// Both ends of an entry are kept because they answer different questions: site tells whether the
// list holds a reference and where an error belongs, written holds the keywords to convert. For a
// parameter written in place the two are the same.
struct Parameter
{
    NodeRef site; // the entry of the list, perhaps a reference
    NodeRef written; // the parameter it stands for
    // This and name are empty when the parameter is not a mapping or does not give them as
    // strings.
    QString in;
    QString name;
};

// Where the API is served: host and base path, and a scheme the host was
// written with.
struct Address
{
    QString host;
    // Begins with a slash, or is empty when the host was written with a bare trailing slash and
    // there is no base path to add to it.
    QString basePath;
    // In lower case, and empty unless the host was written with one. httpSchemes() falls back on
    // it.
    QString scheme;
};

// The parameters of an operation that describe its body: one body
// parameter, or formData parameters.
struct BodyParameters
{
    // Points into the list that was given to bodyParameters(), so that list has to outlive this
    // struct. The fields are copies and have no such tie.
    const Parameter *body = nullptr;
    std::vector<Parameter> fields;
};

bool describesBody(const Parameter &parameter)
{
    // A parameter without a readable `in` does not count, so it stays in the converted list.
    return parameter.in == QLatin1String("body") || parameter.in == QLatin1String("formData");
}

// The parameters of a path and of one of its operations, which replace the
// path's of the same name and location.
std::vector<Parameter> mergedParameters(const std::vector<Parameter> &inherited,
                                        const std::vector<Parameter> &own)
{
    std::vector<Parameter> all;
    for (const Parameter &p : inherited) {
        // Compared by the name and location of the resolved parameters, so a reference can be
        // replaced by a parameter written in place and the other way round. With id and page on
        // the path and another page in the same location on the operation, the result is the
        // path's id and then the operation's page.
        const bool replaced = std::any_of(own.cbegin(), own.cend(), [&](const Parameter &o) {
            return o.name == p.name && o.in == p.in;
        });
        if (!replaced)
            all.push_back(p);
    }
    all.insert(all.end(), own.cbegin(), own.cend());
    return all;
}

// Serves one conversion. Work on a node starts with a look into `converted`, which is what makes a
// second visit cheap and lets cycles of references end.
class Converter
{
public:
    explicit Converter(DocumentSet &documents) : documents(documents) { }

    void convert();

private:
    // What a queued node is converted as; Reference stands for the target
    // of the schema reference at the node.
    enum class Target {
        // Queued with the site rather than the target, so that the target is looked up only when
        // its turn comes.
        Reference,
        Schema,
        Parameter,
        FormField,
        RequestBody,
        Response,
        Header,
        PathItem
    };
    struct Pending
    {
        NodeRef node;
        Target target;
    };
    // One pair to publish when the conversion is done. The document is kept with it because each
    // file answers for its own nodes.
    struct Adopted
    {
        SourceDocument *document;
        const SourceNode *written;
        const SourceNode *converted;
    };

    // Nodes. A node made from a written node has its position and answers
    // to its JSON pointer; its children are named from there.
    SourceDocument *editable(const SourceDocument *document);
    SourceNode *make(const NodeRef &from, Kind kind, const QString &place);
    const SourceNode *scalar(const NodeRef &from, Kind kind, const QString &text,
                             const QString &place);
    const SourceNode *string(const NodeRef &from, const QString &text, const QString &place)
    {
        return scalar(from, Kind::String, text, place);
    }
    const SourceNode *boolean(const NodeRef &from, bool value, const QString &place)
    {
        return scalar(from, Kind::Boolean, value ? QStringLiteral("true") : QStringLiteral("false"),
                      place);
    }
    void adopt(const NodeRef &written, const SourceNode *converted);
    // Searched by the identity of the written node, not by its pointer; null for a node that has
    // not been converted yet.
    const SourceNode *counterpart(const NodeRef &written) const
    {
        return converted.value(written.node, nullptr);
    }
    SourceNode *makeCounterpart(const NodeRef &written, const QString &place);
    SourceNode *content(const NodeRef &from, const QStringList &types, const SourceNode *schema,
                        const std::function<const SourceNode *(const QString &)> &encoding = {});
    const SourceNode *reference(const NodeRef &site, const QString &place);
    const SourceNode *referenceTo(const NodeRef &target, const NodeRef &site, const QString &place);
    bool isShared(const NodeRef &target, const QString &section) const;

    // Parts of the description.
    QStringList mediaTypes(const NodeRef &list, const QStringList &fallback);
    void collectDiscriminatorValues(const NodeRef &definitions);
    const SourceNode *schema(const NodeRef &written, const QString &place);
    const SourceNode *nullableReference(const NodeRef &written, const QString &place);
    const SourceNode *discriminator(const NodeRef &written, const NodeRef &owner);
    const SourceNode *valueSchema(const NodeRef &written, const QString &place, bool described,
                                  bool files);
    std::optional<Collection> collection(const NodeRef &written, Location location);
    Parameter parameterAt(const NodeRef &site);
    std::vector<Parameter> parametersOf(const NodeRef &owner);
    const SourceNode *parameter(const NodeRef &written, const QString &place);
    const SourceNode *parameterEntry(const Parameter &entry, const QString &place);
    const SourceNode *convertedParameters(const NodeRef &written,
                                          const std::vector<Parameter> &list);
    std::optional<BodyParameters> bodyParameters(const std::vector<Parameter> &all);
    const SourceNode *operationBody(const BodyParameters &parameters, const QStringList &consumes,
                                    const QString &place);
    const SourceNode *requestBody(const Parameter &body, const QStringList &consumes,
                                  const QString &place);
    const SourceNode *sharedRequestBody(const NodeRef &written);
    const SourceNode *formField(const NodeRef &written, const QString &place);
    QStringList formMediaTypes(const std::vector<Parameter> &fields, const QStringList &consumes);
    SourceNode *formSchema(const std::vector<Parameter> &fields, const NodeRef &from);
    const SourceNode *formBody(const std::vector<Parameter> &fields, const QStringList &consumes,
                               const QString &place);
    const SourceNode *formEncoding(const std::vector<Parameter> &fields, Location location,
                                   const NodeRef &from, const QString &place);
    const SourceNode *responses(const NodeRef &written, const QStringList &produces,
                                const QString &place);
    const SourceNode *response(const NodeRef &site, const QStringList &produces,
                               const QString &place);
    const SourceNode *responseBody(const NodeRef &written, const NodeRef &site,
                                   const QStringList &produces, const QString &place, bool shared);
    const SourceNode *header(const NodeRef &written, const QString &place);
    const SourceNode *pathItem(const NodeRef &written, const QString &place);
    const SourceNode *operation(const NodeRef &written, const std::vector<Parameter> &inherited,
                                const QString &place);
    const SourceNode *securityScheme(const NodeRef &written, const QString &place);
    Address readAddress();
    QStringList httpSchemes(const NodeRef &schemes);
    const SourceNode *schemeVariable(const NodeRef &at);
    const SourceNode *servers(const NodeRef &schemes, const NodeRef &from, const QString &place);
    const SourceNode *components();
    void drain();

    DocumentSet &documents;
    NodeRef root;
    SourceDocument *rootDocument = nullptr;
    // Neither this nor rootProduces is empty once convert() has read them, since application/json
    // stands in for a missing list. Other methods compare their own lists with these to decide
    // whether a shared component fits.
    QStringList rootConsumes;
    QStringList rootProduces;
    Address address;
    // Saves the search through the whole set for every node that is made.
    QHash<const SourceDocument *, SourceDocument *> editables;
    // Written node to converted node. The first entry for a node stays.
    QHash<const SourceNode *, const SourceNode *> converted;
    std::vector<Adopted> adopted;
    // Filled before the first schema is converted and only read afterwards.
    std::deque<Pending> pending;
    // Base schema node: (discriminator value, `$ref` of the subtype).
    QHash<const SourceNode *, QList<std::pair<QString, QString>>> discriminatorValues;
};

SourceDocument *Converter::editable(const SourceDocument *document)
{
    auto found = editables.constFind(document);
    if (found != editables.constEnd())
        return found.value();
    // This is the same document with write access, in which the converted nodes are created beside
    // the written ones.
    SourceDocument *owned = documents.editableDocument(document);
    editables.insert(document, owned);
    return owned;
}

SourceNode *Converter::make(const NodeRef &from, Kind kind, const QString &place)
{
    SourceDocument *document = editable(from.document);
    // The node is created in the document of from and belongs to it, so from must have a document.
    // Its node may be null; the new node then has no position.
    SourceNode *node = document->newNode();
    node->kind = kind;
    if (from.node)
        node->position = from.node->position;
    // place is the pointer that NodeRef would build by adding the key to the parent's pointer.
    // Where it equals the written pointer nothing is stored. Where it differs, as for a style made
    // from a collectionFormat, the written pointer is recorded, so that messages about the new
    // node name a place that exists in the user's file.
    if (place != from.pointer)
        document->setWrittenPointer(node, from.pointer);
    return node;
}

const SourceNode *Converter::scalar(const NodeRef &from, Kind kind, const QString &text,
                                    const QString &place)
{
    SourceNode *node = make(from, kind, place);
    node->text = text;
    return node;
}

void Converter::adopt(const NodeRef &written, const SourceNode *node)
{
    // A later node for the same written one is ignored, because parts of the new tree may already
    // point to the first.
    if (converted.contains(written.node))
        return;
    converted.insert(written.node, node);
    // Only noted here, not set on the document. Once a document knows a counterpart, lookup()
    // answers with it, and the conversion still needs to find the Swagger 2.0 keywords behind a
    // reference.
    adopted.push_back({ editable(written.document), written.node, node });
}

// A node made from written that stands for it in the converted tree.
SourceNode *Converter::makeCounterpart(const NodeRef &written, const QString &place)
{
    // The node is recorded while it is still empty. The caller fills it afterwards, and a path
    // that leads back to written in the meantime gets this node instead of a second conversion.
    SourceNode *node = make(written, Kind::Mapping, place);
    adopt(written, node);
    return node;
}

// A Content Map: a Media Type Object with schema for each of types, with
// the encoding that encoding gives for it, if any.
SourceNode *Converter::content(const NodeRef &from, const QStringList &types,
                               const SourceNode *schema,
                               const std::function<const SourceNode *(const QString &)> &encoding)
{
    // The content node and its media types all answer to the pointer of from, since none of them
    // exists in the written description.
    SourceNode *node
            = make(from, Kind::Mapping, childPointer(from.pointer, QStringLiteral("content")));
    for (const QString &type : types) {
        SourceNode *media = make(from, Kind::Mapping, childPointer(from.pointer, type));
        // The same schema node is shared by all the types. It may be null, for a body parameter
        // without a schema; the Media Type Object then says nothing about the value.
        if (schema)
            media->members.emplace_back(QStringLiteral("schema"), schema);
        // Asked once per type, because the same form fields need other entries for
        // multipart/form-data than for a urlencoded body.
        if (const SourceNode *entries = encoding ? encoding(type) : nullptr)
            media->members.emplace_back(QStringLiteral("encoding"), entries);
        media->indexMembers();
        node->members.emplace_back(type, media);
    }
    node->indexMembers();
    return node;
}

// A copy of the reference at site, whose text still resolves in the
// written tree.
const SourceNode *Converter::reference(const NodeRef &site, const QString &place)
{
    // A site that is reached a second time gives the node made the first time.
    if (const SourceNode *known = counterpart(site))
        return known;
    SourceNode *node = make(site, Kind::Mapping, place);
    // The text node is taken over as it is. It is relative to the file of site, where the new node
    // also lives, so it leads to the same target, and after the conversion to the counterpart of
    // that target.
    node->members.emplace_back(keyRef, site.node->member(keyRef));
    adopt(site, node);
    return node;
}

// A reference made at site to a node of another file.
const SourceNode *Converter::referenceTo(const NodeRef &target, const NodeRef &site,
                                         const QString &place)
{
    // Not adopted: site is only where the reference is made, not something this node is the
    // converted form of, and one site can hold several such references. The text has to be built
    // anew because it starts from another file than the one the target was named in.
    SourceNode *node = make(site, Kind::Mapping, place);
    node->members.emplace_back(keyRef, string(site, referenceText(target, site.document),
                                              childPointer(site.pointer, keyRef)));
    return node;
}

// Whether a reference to target can stay one: a component of the
// description's own sections, or a part of another file, converted once
// with the description's consumes and produces.
bool Converter::isShared(const NodeRef &target, const QString &section) const
{
    if (target.document != root.document)
        return true;
    const QString prefix = QStringLiteral("#/") + section + u'/';
    // #/parameters/Limit is shared, #/parameters/Limit/schema and a parameter inside a path are
    // not. A slash in a component's own name does not disturb the test, since in a pointer it is
    // written ~1.
    return target.pointer.startsWith(prefix) && !target.pointer.mid(prefix.size()).contains(u'/');
}

QStringList Converter::mediaTypes(const NodeRef &list, const QStringList &fallback)
{
    // An absent list means the fallback, as does a list that turns out to hold nothing usable. For
    // an operation the fallback is the root's list, for the root it is application/json.
    if (list.isNull())
        return fallback;
    QStringList types;
    // A single text is read as a list of one.
    if (list.node->isString() && !list.node->text.trimmed().isEmpty())
        types.append(list.node->text.trimmed());
    else if (list.node->isSequence()) {
        // Items are trimmed before they are compared, so "application/json" with and without a
        // trailing space counts once. Blank items and items that are not strings are passed over,
        // and the written order is kept. Types that differ in case or parameters remain separate
        // entries.
        for (const SourceNode *item : list.node->items) {
            if (item->isString() && !item->text.trimmed().isEmpty()
                && !types.contains(item->text.trimmed()))
                types.append(item->text.trimmed());
        }
    } else {
        documents.warning(list, QStringLiteral("a list of media types is expected here; it is "
                                               "left out"));
    }
    return types.isEmpty() ? fallback : types;
}

// A subtype that names its discriminator value (x-ms-discriminator-value,
// x-discriminator-value) is mapped to it in its base's discriminator.
void Converter::collectDiscriminatorValues(const NodeRef &definitions)
{
    // Runs before any schema is converted: discriminator() reads the collected values when it
    // meets the base, which may come before its subtypes in the file.
    if (definitions.isNull() || !definitions.node->isMapping())
        return;
    for (const auto &member : definitions.node->members) {
        const NodeRef subtype = definitions.member(member.first);
        if (!subtype.node->isMapping())
            continue;
        QString value = subtype.node->stringMember(QStringLiteral("x-ms-discriminator-value"));
        // The first spelling wins when a schema has both.
        if (value.isEmpty())
            value = subtype.node->stringMember(QStringLiteral("x-discriminator-value"));
        const NodeRef allOf = subtype.member(QStringLiteral("allOf"));
        if (value.isEmpty() || allOf.isNull() || !allOf.node->isSequence())
            continue;
        for (size_t i = 0; i < allOf.node->items.size(); ++i) {
            // Only a part of allOf that is a reference names a base; parts written in place are
            // the subtype's own additions.
            if (!isPureReference(allOf.node->items[i]))
                continue;
            // resolve() goes to the end of a chain, so a base named through an intermediate
            // reference is found as the schema itself, the node that discriminator() later asks
            // with.
            const NodeRef base = documents.resolve(allOf.item(i));
            if (base.isNull() || base.document != definitions.document || !base.node->isMapping())
                continue;
            const SourceNode *property = base.node->member(QStringLiteral("discriminator"));
            // For a Cat with the value cat and an allOf reference to Pet, this adds cat and
            // #/definitions/Cat to the list of Pet. Only bases named in the subtype's own allOf
            // are reached, not the bases of those bases.
            if (property && property->isString())
                discriminatorValues[base.node].append(
                        { value, referenceText(subtype, definitions.document) });
        }
    }
}

// A Schema Object (OpenAPI 3.0 reads Swagger 2.0's as they are, but for the
// extensions and keywords converted here). Each schema is converted once;
// a schema reached again is the same node.
const SourceNode *Converter::schema(const NodeRef &written, const QString &place)
{
    // Null and anything that is not a mapping are given back as they are, so callers can pass a
    // member on without testing it.
    if (written.isNull() || !written.node->isMapping())
        return written.node;
    if (const SourceNode *known = counterpart(written))
        return known;
    const SourceNode *source = written.node;
    // Decided before a node is made, because the marked reference gets another shape. An unmarked
    // reference goes through the loop below.
    if (source->member(keyRef) && isMarkedNullable(source))
        return nullableReference(written, place);
    // Recorded before the children are visited, so that a child leading back here ends at this
    // node.
    SourceNode *node = makeCounterpart(written, place);
    const bool file = source->stringMember(QStringLiteral("type")) == QLatin1String("file");
    // A nullable that is already written, whatever its value, is copied by the last branch. Noting
    // it here keeps the flag from adding the key again, and the same variable lets x-nullable and
    // x-isnullable together add it once.
    bool nullable = source->member(QStringLiteral("nullable")) != nullptr;
    auto &members = node->members;
    for (const auto &[key, value] : source->members) {
        const NodeRef child = written.member(key);
        if (key == keyRef) {
            members.emplace_back(key, value);
            // The target is queued, not converted here. The depth of the recursion thus follows
            // the nesting of the written schema and not the length of its chains of references.
            pending.push_back({ written, Target::Reference });
        } else if (key == QLatin1String("type") && file) {
            // Swagger's type file becomes a string with format binary. The written format is
            // dropped further down, or the schema would have two.
            members.emplace_back(key, string(child, QStringLiteral("string"), child.pointer));
            members.emplace_back(QStringLiteral("format"),
                                 string(child, QStringLiteral("binary"),
                                        childPointer(written.pointer, QStringLiteral("format"))));
        } else if (key == QLatin1String("format") && file) {
            continue;
        } else if (isNullableFlag(key)) {
            // The extension itself is kept beside the nullable made from it.
            members.emplace_back(key, value);
            if (!nullable && value->kind == Kind::Boolean && value->boolean()) {
                members.emplace_back(
                        QStringLiteral("nullable"),
                        boolean(child, true,
                                childPointer(written.pointer, QStringLiteral("nullable"))));
                nullable = true;
            }
        } else if (key == QLatin1String("discriminator") && value->isString()) {
            // Only the string form of Swagger 2.0 is converted; anything else under this key is
            // copied by the last branch.
            members.emplace_back(key, discriminator(child, written));
        } else if (key == QLatin1String("properties") && value->isMapping()) {
            SourceNode *properties = make(child, Kind::Mapping, child.pointer);
            for (const auto &property : value->members) {
                const NodeRef at = child.member(property.first);
                // Each property keeps its name and its written pointer, so nothing has to be
                // recorded for it unless it is rebuilt.
                properties->members.emplace_back(property.first, schema(at, at.pointer));
            }
            properties->indexMembers();
            members.emplace_back(key, properties);
        } else if ((key == QLatin1String("items") || key == QLatin1String("additionalProperties")
                    || key == QLatin1String("not"))
                   && value->isMapping()) {
            // The boolean form, such as additionalProperties: false, does not come here and is
            // copied unchanged.
            members.emplace_back(key, schema(child, child.pointer));
        } else if ((key == QLatin1String("allOf") || key == QLatin1String("anyOf")
                    || key == QLatin1String("oneOf") || key == QLatin1String("items"))
                   && value->isSequence()) {
            SourceNode *list = make(child, Kind::Sequence, child.pointer);
            for (size_t i = 0; i < value->items.size(); ++i) {
                const NodeRef item = child.item(i);
                // One output item per input item, in order, so that the indexes in written
                // pointers still fit the converted list.
                list->items.push_back(schema(item, item.pointer));
            }
            members.emplace_back(key, list);
        } else {
            // Everything else, such as enum, default or example, is the written node itself and
            // not a copy. Changing it through the new tree would change the written one too.
            members.emplace_back(key, value);
        }
    }
    node->indexMembers();
    return node;
}

// A reference marked x-nullable: OpenAPI 3.0 ignores the siblings of a
// `$ref`, so the reference goes into an allOf beside nullable.
const SourceNode *Converter::nullableReference(const NodeRef &written, const QString &place)
{
    // A `$ref` to Pet with x-nullable: true becomes an allOf holding just that `$ref`, then
    // nullable: true, then x-nullable: true.
    SourceNode *node = makeCounterpart(written, place);
    SourceNode *allOf
            = make(written, Kind::Sequence, childPointer(written.pointer, QStringLiteral("allOf")));
    // The allOf made above answers to the pointer of written, so its first item is placed at /0
    // below that pointer and not below an allOf.
    SourceNode *target
            = make(written, Kind::Mapping, childPointer(written.pointer, QStringLiteral("0")));
    target->members.emplace_back(keyRef, written.node->member(keyRef));
    allOf->items.push_back(target);
    node->members.emplace_back(QStringLiteral("allOf"), allOf);
    node->members.emplace_back(
            QStringLiteral("nullable"),
            boolean(written, true, childPointer(written.pointer, QStringLiteral("nullable"))));
    for (const auto &[key, value] : written.node->members) {
        // A written nullable is left out because the mark has just added one. Other siblings are
        // kept as they are.
        if (key != keyRef && key != QLatin1String("nullable"))
            node->members.emplace_back(key, value);
    }
    node->indexMembers();
    // The site is queued as for a plain reference: the `$ref` is read from the written node, whose
    // shape has not changed.
    pending.push_back({ written, Target::Reference });
    return node;
}

// Swagger 2.0's discriminator names the property; its values are the names
// of the schemas, which OpenAPI 3.0 takes by default, or the values the
// subtypes give themselves.
const SourceNode *Converter::discriminator(const NodeRef &written, const NodeRef &owner)
{
    // The text petType becomes a mapping with propertyName: petType. With values collected for
    // this schema it also gets a mapping such as cat: #/definitions/Cat; without them the key is
    // left out and the schema names apply.
    SourceNode *node = make(written, Kind::Mapping, written.pointer);
    node->members.emplace_back(
            QStringLiteral("propertyName"),
            string(written, written.node->text,
                   childPointer(written.pointer, QStringLiteral("propertyName"))));
    // Looked up by the schema that holds the discriminator, which is the node
    // collectDiscriminatorValues() stored the values under.
    const QList<std::pair<QString, QString>> values = discriminatorValues.value(owner.node);
    if (!values.isEmpty()) {
        const QString mappingPlace = childPointer(written.pointer, QStringLiteral("mapping"));
        SourceNode *mapping = make(written, Kind::Mapping, mappingPlace);
        for (const auto &[value, subtype] : values)
            mapping->members.emplace_back(
                    value, string(written, subtype, childPointer(mappingPlace, value)));
        mapping->indexMembers();
        node->members.emplace_back(QStringLiteral("mapping"), mapping);
    }
    node->indexMembers();
    return node;
}

// The Schema Object of a parameter, header or Items Object, from the
// keywords that describe its value. With files, type file is a binary
// string; otherwise it is a string.
const SourceNode *Converter::valueSchema(const NodeRef &written, const QString &place,
                                         bool described, bool files)
{
    // No counterpart is recorded here, as written usually stands for more than its value.
    // formField(), for which the schema is the whole result, records it itself.
    SourceNode *node = make(written, Kind::Mapping, place);
    const SourceNode *source = written.node;
    const bool file = source->stringMember(QStringLiteral("type")) == QLatin1String("file");
    for (const auto &[key, value] : source->members) {
        const NodeRef child = written.member(key);
        if (key == QLatin1String("type") && file) {
            node->members.emplace_back(key, string(child, QStringLiteral("string"), child.pointer));
            // Without files the type is a plain string and the written format is still dropped
            // below, so nothing hints at binary data where none can be sent.
            if (files)
                node->members.emplace_back(
                        QStringLiteral("format"),
                        string(child, QStringLiteral("binary"),
                               childPointer(written.pointer, QStringLiteral("format"))));
        } else if (key == QLatin1String("format") && file) {
            continue;
        } else if (key == QLatin1String("items") && value->isMapping()) {
            // A reference or a schema where an Items Object belongs is read
            // as the schema it is.
            node->members.emplace_back(
                    key, value->member(keyRef) || value->member(QStringLiteral("properties"))
                                 ? schema(child, child.pointer)
                                 : valueSchema(child, child.pointer, false, false));
        } else if (isValueKeyword(key) || (described && key == QLatin1String("description"))) {
            // The description goes along only for form fields, which have no other place for it
            // once they are properties. A parameter or header keeps its own beside the schema.
            node->members.emplace_back(key, value);
        } else if (isNullableFlag(key) && value->kind == Kind::Boolean && value->boolean()) {
            // The node of the flag serves as the value of nullable, since it is already a boolean
            // that reads true. A flag that reads false adds nothing.
            node->members.emplace_back(QStringLiteral("nullable"), value);
        }
    }
    node->indexMembers();
    return node;
}

// The collectionFormat of an array parameter, header, form field or Items
// Object in its place, with the style that replaces it ("Style Values":
// form for csv and multi, spaceDelimited for ssv, pipeDelimited for pipes).
// An unknown format is an error, and gives nothing.
std::optional<Collection> Converter::collection(const NodeRef &written, Location location)
{
    static const QStringList formats = {
        QStringLiteral("csv"),   QStringLiteral("ssv"),   QStringLiteral("tsv"),
        QStringLiteral("pipes"), QStringLiteral("multi"),
    };
    // Starts as csv without a style, which is what a missing collectionFormat means until the
    // place is taken into account.
    Collection c;
    const NodeRef format = written.member(QStringLiteral("collectionFormat"));
    if (!format.isNull()) {
        // Tested before the type, so an unknown format is reported even on something that is no
        // array.
        if (!format.node->isString() || !formats.contains(format.node->text)) {
            documents.error(format, QStringLiteral("unknown collectionFormat '%1'; Swagger 2.0 "
                                                   "has csv, ssv, tsv, pipes and multi")
                                            .arg(format.node->text));
            return std::nullopt;
        }
        c.format = format.node->text;
    }
    // An empty style and no kept format tell the callers to add nothing. A response header stops
    // here because a request style does not concern it; header() looks at the format itself.
    if (location == Location::ResponseHeader
        || written.node->stringMember(QStringLiteral("type")) != QLatin1String("array"))
        return c;
    const QString name = written.node->stringMember(QStringLiteral("name"));
    const QString in = written.node->stringMember(QStringLiteral("in"));
    // Messages point at the collectionFormat where there is one.
    const NodeRef at = format.isNull() ? written : format;
    const auto noStyle = [&](QString separator) {
        // A path segment is written in its style alone: simple, commas.
        c.keepFormat = location != Location::Path;
        if (!c.keepFormat) {
            c.style = QStringLiteral("simple");
            separator = QStringLiteral("commas");
        }
        documents.warning(at, QStringLiteral("collectionFormat '%1' of %2 parameter '%3' has no "
                                             "OpenAPI 3 style; its items are sent separated by %4")
                                      .arg(c.format, in, name, separator));
    };
    // The two places that send name=value pairs, where the styles form, spaceDelimited and
    // pipeDelimited apply.
    const bool form = location == Location::Query || location == Location::FormUrlEncoded;
    if (location == Location::Multipart) {
        // A multipart body sends one part per item for multi and every
        // other format as one part: the items joined.
        c.keepFormat = c.format != QLatin1String("multi");
    } else if (c.format == QLatin1String("csv")) {
        // csv needs no warning anywhere: ids=1,2 in a query is form without explode, and 1,2 in a
        // header or path is simple.
        c.style = form ? QStringLiteral("form") : QStringLiteral("simple");
    } else if (c.format == QLatin1String("multi")) {
        c.style = form ? QStringLiteral("form") : QStringLiteral("simple");
        // In a query or urlencoded body multi is form with explode, ids=1&ids=2. Elsewhere a name
        // cannot be repeated, so it is sent like csv and a warning says so.
        c.explode = form;
        if (!form)
            documents.warning(at, QStringLiteral("collectionFormat 'multi' is only for query and "
                                                 "formData parameters; the items of '%1' are sent "
                                                 "separated by commas")
                                          .arg(name));
    } else if (c.format == QLatin1String("ssv") && form) {
        c.style = QStringLiteral("spaceDelimited");
    } else if (c.format == QLatin1String("pipes") && form) {
        c.style = QStringLiteral("pipeDelimited");
    } else if (c.format == QLatin1String("ssv")) {
        noStyle(QStringLiteral("spaces"));
    } else if (c.format == QLatin1String("pipes")) {
        noStyle(QStringLiteral("pipes"));
    } else {
        // What is left is tsv, which has no style in any of these places.
        noStyle(QStringLiteral("tabs"));
    }
    return c;
}

Parameter Converter::parameterAt(const NodeRef &site)
{
    // resolve() follows the whole chain and reports what it cannot follow, so a null `written` has
    // already been reported. The values are given in the order of the fields of the struct.
    Parameter parameter{ site, documents.resolve(site), QString(), QString() };
    if (!parameter.written.isNull() && parameter.written.node->isMapping()) {
        parameter.in = parameter.written.node->stringMember(QStringLiteral("in"));
        parameter.name = parameter.written.node->stringMember(QStringLiteral("name"));
    }
    return parameter;
}

std::vector<Parameter> Converter::parametersOf(const NodeRef &owner)
{
    std::vector<Parameter> list;
    const NodeRef parameters = owner.member(QStringLiteral("parameters"));
    // A missing list and one that is no sequence both count as having no parameters.
    if (parameters.isNull() || !parameters.node->isSequence())
        return list;
    for (size_t i = 0; i < parameters.node->items.size(); ++i) {
        Parameter parameter = parameterAt(parameters.item(i));
        // Entries that lead nowhere are dropped here, so users of the list need no test for null.
        if (!parameter.written.isNull())
            list.push_back(std::move(parameter));
    }
    return list;
}

// A query, header or path parameter ("Parameter Object"): its value
// keywords become its schema, its collectionFormat a style.
const SourceNode *Converter::parameter(const NodeRef &written, const QString &place)
{
    // Gives back what is no mapping unchanged. A parameter reached through several references is
    // converted at the first and found at the others.
    if (!written.node->isMapping())
        return written.node;
    if (const SourceNode *known = counterpart(written))
        return known;
    SourceNode *node = makeCounterpart(written, place);
    const SourceNode *source = written.node;
    const QString in = source->stringMember(QStringLiteral("in"));
    // Whatever is neither header nor path is read as query. body and formData are sorted out by
    // the callers before they get here.
    const Location location = in == QLatin1String("header") ? Location::Header
                              : in == QLatin1String("path") ? Location::Path
                                                            : Location::Query;
    // Decides where the schema comes from. With a type, the value keywords make it and a `schema`
    // written beside them is skipped, so that the result has one; without a type, a written
    // `schema` is converted as it is.
    const bool typed = source->member(QStringLiteral("type")) != nullptr;
    if (source->stringMember(QStringLiteral("type")) == QLatin1String("file"))
        documents.warning(written.member(QStringLiteral("type")),
                          QStringLiteral("type 'file' is only for formData parameters; '%1' is "
                                         "sent as a string")
                                  .arg(source->stringMember(QStringLiteral("name"))));
    for (const auto &[key, value] : source->members) {
        if (typed && key == QLatin1String("schema"))
            continue;
        if (key == QLatin1String("schema")) {
            const NodeRef child = written.member(key);
            node->members.emplace_back(key, schema(child, child.pointer));
        } else if (!isValueKeyword(key) && key != QLatin1String("collectionFormat")) {
            node->members.emplace_back(key, value);
        }
    }
    if (typed)
        node->members.emplace_back(
                QStringLiteral("schema"),
                valueSchema(written, childPointer(written.pointer, QStringLiteral("schema")), false,
                            false));
    // Asked for untyped parameters too, so that an unknown format is reported there as well. An
    // unknown format gives nothing, and the parameter is then left without a style.
    const std::optional<Collection> c = collection(written, location);
    if (c && !c->style.isEmpty()) {
        const NodeRef at = written.member(QStringLiteral("collectionFormat")).isNull()
                                   ? written
                                   : written.member(QStringLiteral("collectionFormat"));
        node->members.emplace_back(
                QStringLiteral("style"),
                string(at, c->style, childPointer(written.pointer, QStringLiteral("style"))));
        // Written even when false: OpenAPI 3.0 explodes the style form by default, so a csv list
        // without this key would be sent as ids=1&ids=2 instead of ids=1,2.
        node->members.emplace_back(
                QStringLiteral("explode"),
                boolean(at, c->explode, childPointer(written.pointer, QStringLiteral("explode"))));
    }
    // In these places a format is kept only when it is ssv, tsv or pipes, which have to be written
    // out, so the member is there to copy.
    if (c && c->keepFormat)
        node->members.emplace_back(QStringLiteral("collectionFormat"),
                                   source->member(QStringLiteral("collectionFormat")));
    node->indexMembers();
    return node;
}

// A parameter in a list: a reference stays one, resolving to the
// parameter's counterpart.
const SourceNode *Converter::parameterEntry(const Parameter &entry, const QString &place)
{
    if (entry.site.node->member(keyRef)) {
        // The reference alone converts nothing, so its target is queued. Queuing it again from
        // another operation does no harm, as parameter() finds it done.
        pending.push_back({ entry.written, Target::Parameter });
        return reference(entry.site, place);
    }
    return parameter(entry.written, place);
}

// The query, header and path parameters of a list as written, or null
// when there are none.
const SourceNode *Converter::convertedParameters(const NodeRef &written,
                                                 const std::vector<Parameter> &list)
{
    // The list given may be shorter than the written one, since entries that resolve to nothing
    // are missing from it.
    SourceNode *node = make(written, Kind::Sequence, written.pointer);
    for (const Parameter &p : list) {
        if (!describesBody(p))
            node->items.push_back(parameterEntry(
                    p, childPointer(written.pointer, QString::number(node->items.size()))));
    }
    // Null lets the callers leave the key out when all the parameters describe the body.
    return node->items.empty() ? nullptr : node;
}

// The body parameter or the formData parameters of an operation; nothing,
// with the error reported, when it has two body parameters or both kinds.
std::optional<BodyParameters> Converter::bodyParameters(const std::vector<Parameter> &all)
{
    BodyParameters parameters;
    bool valid = true;
    bool fieldsFirst = false;
    for (const Parameter &p : all) {
        if (p.in == QLatin1String("body")) {
            // The message names the earlier one and points at the later. The loop goes on with the
            // later one, so a third body parameter is compared with the second.
            if (parameters.body) {
                documents.error(p.site, QStringLiteral("operation has two body parameters, '%1' "
                                                       "and '%2'; a request has one body")
                                                .arg(parameters.body->name, p.name));
                valid = false;
            }
            parameters.body = &p;
        } else if (p.in == QLatin1String("formData")) {
            // Set when a form field is met while no body parameter has been seen. For formData
            // then body it is true and the error goes to the body parameter; for body then
            // formData it stays false and the error goes to the first field.
            fieldsFirst = fieldsFirst || !parameters.body;
            parameters.fields.push_back(p);
        }
    }
    if (parameters.body && !parameters.fields.empty()) {
        // Reported where the second of the two kinds appears.
        const Parameter &later = fieldsFirst ? *parameters.body : parameters.fields.front();
        documents.error(later.site,
                        QStringLiteral("body parameter '%1' and formData parameter "
                                       "'%2' both describe the request body; an "
                                       "operation has one or the other")
                                .arg(parameters.body->name, parameters.fields.front().name));
        valid = false;
    }
    // Nothing at all is returned after an error, and operation() then makes no request body, while
    // the rest of the operation is still converted.
    return valid ? std::optional<BodyParameters>(parameters) : std::nullopt;
}

// The request body of an operation: a reference where the body parameter
// is shared and read in the description's consumes, else a body of its own.
const SourceNode *Converter::operationBody(const BodyParameters &parameters,
                                           const QStringList &consumes, const QString &place)
{
    if (const Parameter *body = parameters.body) {
        // All three conditions are needed. The shared body is converted once with the root's
        // consumes, so an operation with another list, even the same types in another order, gets
        // its own. A parameter inside another path has no shared converted form to refer to.
        if (body->site.node->member(keyRef) && consumes == rootConsumes
            && isShared(body->written, QStringLiteral("parameters"))) {
            // Queued as a request body: the target may lie in another file, which components()
            // does not go through.
            pending.push_back({ body->written, Target::RequestBody });
            return reference(body->site, place);
        }
        return requestBody(*body, consumes, place);
    }
    // Without body parameters there is no body, and formBody() is spared the empty list it could
    // not handle.
    return parameters.fields.empty() ? nullptr : formBody(parameters.fields, consumes, place);
}

// A body parameter as a Request Body Object, in the media types of
// consumes. A body parameter of another file has its schema referenced.
const SourceNode *Converter::requestBody(const Parameter &body, const QStringList &consumes,
                                         const QString &place)
{
    // A parameter of another file is converted at the site that names it. Its schema cannot be
    // taken over, because relative references inside it start from the folder of its own file.
    const bool local = body.written.document == body.site.document;
    const NodeRef from = local ? body.written : body.site;
    SourceNode *node = make(from, Kind::Mapping, place);
    for (const auto &[key, value] : body.written.node->members) {
        // name and in have no place in a Request Body Object and are left out. Extensions are
        // carried over only within one file, since their content is not known here.
        if (key == QLatin1String("description") || key == QLatin1String("required")
            || (local && isExtension(key)))
            node->members.emplace_back(key, value);
    }
    const NodeRef written = body.written.member(QStringLiteral("schema"));
    const QString schemaPlace = childPointer(from.pointer, QStringLiteral("schema"));
    const SourceNode *schemaNode = nullptr;
    if (written.isNull())
        documents.warning(body.written, QStringLiteral("body parameter '%1' has no schema; the "
                                                       "body is a free-form value")
                                                .arg(body.name));
    else if (local)
        schemaNode = schema(written, schemaPlace);
    else {
        // The reference made below needs a converted schema at its end, and nothing else may lead
        // there.
        pending.push_back({ written, Target::Schema });
        schemaNode = referenceTo(written, from, schemaPlace);
    }
    // schemaNode is null when the parameter has no schema; the media types are then listed without
    // one.
    node->members.emplace_back(QStringLiteral("content"), content(from, consumes, schemaNode));
    node->indexMembers();
    return node;
}

// A body parameter that stays a reference: converted once, with the
// description's consumes.
const SourceNode *Converter::sharedRequestBody(const NodeRef &written)
{
    if (const SourceNode *known = counterpart(written))
        return known;
    // Site and parameter are the same node here, which makes the body local and lets its schema be
    // converted in place. The name serves only the warning about a missing schema.
    const SourceNode *node = requestBody(
            { written, written, QString(), written.node->stringMember(QStringLiteral("name")) },
            rootConsumes, written.pointer);
    // After this a reference to the parameter finds the request body. The same table serves both
    // kinds, as a parameter with `in: body` is converted only as a body.
    adopt(written, node);
    return node;
}

// A formData parameter as the schema of its property in the body.
const SourceNode *Converter::formField(const NodeRef &written, const QString &place)
{
    if (const SourceNode *known = counterpart(written))
        return known;
    // The description goes into the schema and type file becomes binary, unlike for other
    // parameters. The result is recorded, so operations that share a field share the property's
    // schema.
    const SourceNode *node = valueSchema(written, place, true, true);
    adopt(written, node);
    return node;
}

// The media types of a form body: those of consumes that are forms,
// multipart/form-data alone when a field is a file, else
// application/x-www-form-urlencoded.
QStringList Converter::formMediaTypes(const std::vector<Parameter> &fields,
                                      const QStringList &consumes)
{
    const QString urlEncoded = QStringLiteral("application/x-www-form-urlencoded");
    const QString multipart = QStringLiteral("multipart/form-data");
    // Remembered as an iterator and not only as a flag, because the warning below names the field.
    const auto file = std::find_if(fields.cbegin(), fields.cend(), [](const Parameter &field) {
        return field.written.node->stringMember(QStringLiteral("type")) == QLatin1String("file");
    });
    const bool files = file != fields.cend();
    QStringList types;
    bool urlEncodedAsked = false;
    for (const QString &type : consumes) {
        const QString bare = bareMediaType(type);
        urlEncodedAsked = urlEncodedAsked || bare == urlEncoded;
        // A file rules out the urlencoded type, so both types in consumes with a file leave
        // multipart/form-data alone. A type that is no form, such as application/json, is passed
        // over. What is added is the type as written, with its parameters.
        if ((bare == urlEncoded && !files) || bare == multipart)
            types.append(type);
    }
    if (files && types.isEmpty()) {
        // Warns only when the description asked for the type that cannot carry a file. With
        // consumes of application/json alone, multipart/form-data is chosen without a word.
        if (urlEncodedAsked)
            documents.warning(file->written,
                              QStringLiteral("formData parameter '%1' is a file, which "
                                             "application/x-www-form-urlencoded cannot carry; the "
                                             "body is sent as multipart/form-data")
                                      .arg(file->name));
        types.append(multipart);
    }
    // Reached without a file when consumes names no form type, for instance when it is just the
    // default application/json.
    if (types.isEmpty())
        types.append(urlEncoded);
    return types;
}

// The object schema of a form body made at from: a property per field, the
// required fields required.
SourceNode *Converter::formSchema(const std::vector<Parameter> &fields, const NodeRef &from)
{
    // from is the site of the first field, so type, properties and required, which are written
    // nowhere, answer to that field in messages.
    SourceNode *node
            = make(from, Kind::Mapping, childPointer(from.pointer, QStringLiteral("schema")));
    node->members.emplace_back(QStringLiteral("type"),
                               string(from, QStringLiteral("object"),
                                      childPointer(from.pointer, QStringLiteral("type"))));
    SourceNode *properties
            = make(from, Kind::Mapping, childPointer(from.pointer, QStringLiteral("properties")));
    SourceNode *required
            = make(from, Kind::Sequence, childPointer(from.pointer, QStringLiteral("required")));
    for (const Parameter &field : fields) {
        const QString fieldPlace = childPointer(from.pointer, field.name);
        // A field of the same file is converted in place. One from another file is referenced
        // there, so that references inside it keep their starting folder, and is queued because
        // that reference needs a converted end.
        if (field.written.document == from.document) {
            properties->members.emplace_back(field.name, formField(field.written, fieldPlace));
        } else {
            pending.push_back({ field.written, Target::FormField });
            properties->members.emplace_back(field.name,
                                             referenceTo(field.written, from, fieldPlace));
        }
        // Swagger puts `required` on each field, a schema has one list of names. The text is made
        // at the field's own name, so a message about the entry points there.
        if (field.written.node->isTrue(QStringLiteral("required")))
            required->items.push_back(
                    string(field.written.member(QStringLiteral("name")), field.name,
                           childPointer(from.pointer, QString::number(required->items.size()))));
    }
    properties->indexMembers();
    node->members.emplace_back(QStringLiteral("properties"), properties);
    // An empty list is left out: a schema's `required` needs at least one entry, and formBody()
    // takes the presence of the key as the sign that some field is required.
    if (!required->items.empty())
        node->members.emplace_back(QStringLiteral("required"), required);
    node->indexMembers();
    return node;
}

// formData parameters as an object body in its form media types, each with
// the encoding of the fields' collectionFormat; required when a field is.
const SourceNode *Converter::formBody(const std::vector<Parameter> &fields,
                                      const QStringList &consumes, const QString &place)
{
    // The list must not be empty. The body has no node of its own in the description, so it stands
    // at its first field.
    const NodeRef from = fields.front().site;
    SourceNode *node = make(from, Kind::Mapping, place);
    const SourceNode *schemaNode = formSchema(fields, from);
    // With no required field the key is left out, which makes the body optional.
    if (schemaNode->member(QStringLiteral("required")))
        node->members.emplace_back(
                QStringLiteral("required"),
                boolean(from, true, childPointer(from.pointer, QStringLiteral("required"))));
    // Called by content() once for each media type, while this method is still running, which is
    // why it may hold its arguments by reference.
    const auto encoding = [&](const QString &type) {
        const bool multipart = bareMediaType(type) == QLatin1String("multipart/form-data");
        return formEncoding(fields, multipart ? Location::Multipart : Location::FormUrlEncoded,
                            from, childPointer(from.pointer, QStringLiteral("encoding")));
    };
    node->members.emplace_back(
            QStringLiteral("content"),
            content(from, formMediaTypes(fields, consumes), schemaNode, encoding));
    node->indexMembers();
    return node;
}

// The Encoding Object of a form body: each array field's collectionFormat
// as a style, or kept where the media type has none for it.
const SourceNode *Converter::formEncoding(const std::vector<Parameter> &fields, Location location,
                                          const NodeRef &from, const QString &place)
{
    // Made at the first field that needs an entry and otherwise left null, in which case content()
    // adds no encoding.
    SourceNode *encoding = nullptr;
    for (const Parameter &field : fields) {
        const std::optional<Collection> c = collection(field.written, location);
        // Skips fields with an unknown format, fields that are no arrays, and multi in a multipart
        // body, where one part per item needs no entry.
        if (!c || (c->style.isEmpty() && !c->keepFormat))
            continue;
        if (field.written.node->stringMember(QStringLiteral("type")) != QLatin1String("array"))
            continue;
        if (!encoding)
            encoding = make(from, Kind::Mapping, place);
        const NodeRef at = field.written;
        // An ids field with multi gets style form and explode true in a urlencoded body; with csv
        // it gets form and explode false.
        SourceNode *entry = make(at, Kind::Mapping, childPointer(from.pointer, field.name));
        if (!c->style.isEmpty()) {
            entry->members.emplace_back(
                    QStringLiteral("style"),
                    string(at, c->style, childPointer(at.pointer, QStringLiteral("style"))));
            entry->members.emplace_back(
                    QStringLiteral("explode"),
                    boolean(at, c->explode, childPointer(at.pointer, QStringLiteral("explode"))));
        }
        // The text is made from the format found and not copied as parameter() does: in a
        // multipart body the default csv is kept too, and then no collectionFormat is written that
        // could be copied.
        if (c->keepFormat)
            entry->members.emplace_back(
                    QStringLiteral("collectionFormat"),
                    string(at, c->format,
                           childPointer(at.pointer, QStringLiteral("collectionFormat"))));
        entry->indexMembers();
        encoding->members.emplace_back(field.name, entry);
    }
    if (encoding)
        encoding->indexMembers();
    return encoding;
}

const SourceNode *Converter::responses(const NodeRef &written, const QStringList &produces,
                                       const QString &place)
{
    if (!written.node->isMapping())
        return written.node;
    SourceNode *node = make(written, Kind::Mapping, place);
    for (const auto &[key, value] : written.node->members) {
        const NodeRef child = written.member(key);
        // The keys are status codes or default, each holding a response or a reference to one.
        // Extensions among them are not responses and are copied.
        node->members.emplace_back(
                key, isExtension(key) ? value : response(child, produces, child.pointer));
    }
    node->indexMembers();
    return node;
}

// A Response Object of an operation. A reference stays one where the
// response is converted the same way everywhere, with the description's
// produces; otherwise the operation gets a response of its own.
const SourceNode *Converter::response(const NodeRef &site, const QStringList &produces,
                                      const QString &place)
{
    if (!site.node->isMapping())
        return site.node;
    // A response written in place belongs to this operation, so it can use the operation's
    // produces and still be recorded as the converted form of the written node.
    if (!site.node->member(keyRef))
        return responseBody(site, site, produces, place, true);
    const NodeRef target = documents.resolve(site);
    // A reference that leads to no mapping stays a reference. Where it leads nowhere, resolve()
    // has reported it.
    if (target.isNull() || !target.node->isMapping())
        return reference(site, place);
    // The component is converted with the root's produces. An operation that produces
    // application/xml under a root that says application/json therefore gets its own copy, or its
    // response would be listed as JSON.
    if (produces == rootProduces && isShared(target, QStringLiteral("responses"))) {
        pending.push_back({ target, Target::Response });
        return reference(site, place);
    }
    // Passed as not shared: this copy fits one operation only and must not become what other
    // references to the target find.
    return responseBody(target, site, produces, place, false);
}

// The response written at written, made at site: its schema in the media
// types of produces (received as a file for type file), its headers.
// Shared, it is the counterpart of written.
const SourceNode *Converter::responseBody(const NodeRef &written, const NodeRef &site,
                                          const QStringList &produces, const QString &place,
                                          bool shared)
{
    // A copy made for one operation skips this test, because the recorded node has the root's
    // media types.
    if (shared) {
        if (const SourceNode *known = counterpart(written))
            return known;
    }
    const bool local = written.document == site.document;
    // All that is made answers to the written response when it is in the same file, else to the
    // reference, so that no node of one file is placed at a pointer of another.
    const NodeRef from = local ? written : site;
    SourceNode *node = make(from, Kind::Mapping, place);
    // Recorded before headers and schema are converted, and only for the shared form.
    if (shared)
        adopt(written, node);
    for (const auto &[key, value] : written.node->members) {
        const NodeRef child = written.member(key);
        // The schema is left for after the loop, since the media types depend on it. Other keys,
        // such as examples, are not carried over.
        if (key == QLatin1String("description") || (local && isExtension(key))) {
            node->members.emplace_back(key, value);
        } else if (key == QLatin1String("headers") && value->isMapping()) {
            // Headers of another file are made at the reference itself; their written mapping has
            // no place in this file.
            const NodeRef headersFrom = local ? child : site;
            SourceNode *headers = make(headersFrom, Kind::Mapping, childPointer(from.pointer, key));
            for (const auto &entry : value->members) {
                const NodeRef h = child.member(entry.first);
                const QString headerPlace = childPointer(headersFrom.pointer, entry.first);
                if (local) {
                    headers->members.emplace_back(entry.first, header(h, headerPlace));
                } else {
                    // As with schemas, a header of another file is referenced and its conversion
                    // queued, so that what it refers to is still read from its own folder.
                    pending.push_back({ h, Target::Header });
                    headers->members.emplace_back(entry.first, referenceTo(h, site, headerPlace));
                }
            }
            headers->indexMembers();
            node->members.emplace_back(key, headers);
        }
    }
    const NodeRef written_ = written.member(QStringLiteral("schema"));
    // Without a schema there is no content, which says that the response has no body.
    if (!written_.isNull()) {
        const QString schemaPlace = childPointer(from.pointer, QStringLiteral("schema"));
        const SourceNode *schemaNode
                = local ? schema(written_, schemaPlace) : referenceTo(written_, site, schemaPlace);
        if (!local)
            pending.push_back({ written_, Target::Schema });
        // The written schema is asked, through its references, because in the converted one the
        // type file has already become a string.
        const NodeRef resolved = documents.resolve(written_);
        QStringList types = produces;
        if (!resolved.isNull() && resolved.node->isMapping()
            && resolved.node->stringMember(QStringLiteral("type")) == QLatin1String("file")) {
            // A file: received as one, whatever its media type.
            types.clear();
            for (const QString &type : produces) {
                if (carriesFiles(type))
                    types.append(type);
            }
            if (types.isEmpty())
                types.append(QStringLiteral("*/*"));
        }
        node->members.emplace_back(QStringLiteral("content"), content(from, types, schemaNode));
    }
    node->indexMembers();
    return node;
}

// A response header ("Header Object"): its value keywords become its
// schema. A collectionFormat other than csv has no form in a header the
// client reads (items separated by commas), so its text is read instead.
const SourceNode *Converter::header(const NodeRef &written, const QString &place)
{
    if (!written.node->isMapping())
        return written.node;
    if (const SourceNode *known = counterpart(written))
        return known;
    // Unlike a parameter, a header has no name or location among its keys, so only the description
    // and extensions are copied and the rest is read into the schema.
    SourceNode *node = makeCounterpart(written, place);
    for (const auto &[key, value] : written.node->members) {
        if (key == QLatin1String("description") || isExtension(key))
            node->members.emplace_back(key, value);
    }
    const QString schemaPlace = childPointer(written.pointer, QStringLiteral("schema"));
    const std::optional<Collection> c = collection(written, Location::ResponseHeader);
    const bool array = written.node->stringMember(QStringLiteral("type")) == QLatin1String("array");
    // A format other than csv was written out, so the collectionFormat exists for the warning. An
    // unknown format has been reported by collection() and goes to the other branch, where the
    // array is read in the ordinary way.
    if (c && array && c->format != QLatin1String("csv")) {
        const NodeRef format = written.member(QStringLiteral("collectionFormat"));
        documents.warning(format, QStringLiteral("collectionFormat '%1' of a response header has "
                                                 "no OpenAPI 3 form; the header is read as its "
                                                 "text")
                                          .arg(c->format));
        // A plain string replaces the whole array schema, items included.
        SourceNode *text = make(written, Kind::Mapping, schemaPlace);
        text->members.emplace_back(QStringLiteral("type"),
                                   string(format, QStringLiteral("string"),
                                          childPointer(written.pointer, QStringLiteral("type"))));
        node->members.emplace_back(QStringLiteral("schema"), text);
    } else {
        node->members.emplace_back(QStringLiteral("schema"),
                                   valueSchema(written, schemaPlace, false, false));
    }
    node->indexMembers();
    return node;
}

// A Path Item Object: its parameters apply to every operation, those that
// describe the body (body, formData) through each operation's body.
const SourceNode *Converter::pathItem(const NodeRef &written, const QString &place)
{
    if (!written.node->isMapping())
        return written.node;
    if (written.node->member(keyRef)) {
        const NodeRef target = documents.resolve(written);
        // The target is the end of the chain and is queued as a path of its own. One that leads
        // nowhere is left out, as resolve() has reported it.
        if (!target.isNull() && target.node->isMapping())
            pending.push_back({ target, Target::PathItem });
        // Only the `$ref` is kept; what stands beside it is not copied.
        return reference(written, place);
    }
    if (const SourceNode *known = counterpart(written))
        return known;
    SourceNode *node = makeCounterpart(written, place);
    // Resolved once here and passed to each operation, since every operation may take its body
    // from the path's parameters.
    const std::vector<Parameter> inherited = parametersOf(written);
    for (const auto &[key, value] : written.node->members) {
        const NodeRef child = written.member(key);
        if (key == QLatin1String("parameters") && value->isSequence()) {
            // Holds the parameters that do not describe a body. The others disappear from the path
            // and come back as the request body of each operation that does not replace them.
            if (const SourceNode *list = convertedParameters(child, inherited))
                node->members.emplace_back(key, list);
        } else if (isMethod(key) && value->isMapping()) {
            // The operation gets all the inherited parameters but lists only its own, as OpenAPI
            // 3.0 applies the path's list to it as well.
            node->members.emplace_back(key, operation(child, inherited, child.pointer));
        } else {
            // Other members are shared with the written tree, including a `parameters` or an
            // operation of the wrong kind.
            node->members.emplace_back(key, value);
        }
    }
    node->indexMembers();
    return node;
}

// An Operation Object: its parameters that describe the body (with those of
// its path) become the request body, consumes and produces the media types
// of the body and the responses, schemes the servers.
const SourceNode *Converter::operation(const NodeRef &written,
                                       const std::vector<Parameter> &inherited,
                                       const QString &place)
{
    SourceNode *node = make(written, Kind::Mapping, place);
    const std::vector<Parameter> own = parametersOf(written);
    // Must stay alive until the body has been built below, because `body` holds a pointer into
    // this list.
    const std::vector<Parameter> all = mergedParameters(inherited, own);
    const std::optional<BodyParameters> body = bodyParameters(all);
    // The operation's own list replaces the root's and is not added to it: consumes of
    // application/xml under a root with application/json means XML only.
    const QStringList consumes
            = mediaTypes(written.member(QStringLiteral("consumes")), rootConsumes);
    const QStringList produces
            = mediaTypes(written.member(QStringLiteral("produces")), rootProduces);
    for (const auto &[key, value] : written.node->members) {
        const NodeRef child = written.member(key);
        if (key == QLatin1String("parameters") && value->isSequence()) {
            // Built from the operation's own parameters. The merged list would repeat those that
            // the path item already states.
            if (const SourceNode *list = convertedParameters(child, own))
                node->members.emplace_back(key, list);
        } else if (key == QLatin1String("responses")) {
            node->members.emplace_back(key, responses(child, produces, child.pointer));
        } else if (key != QLatin1String("consumes") && key != QLatin1String("produces")
                   && key != QLatin1String("schemes")) {
            node->members.emplace_back(key, value);
        }
    }
    const QString bodyPlace = childPointer(written.pointer, QStringLiteral("requestBody"));
    // No body is made when its parameters contradict each other, which has been reported, or when
    // there are none.
    if (const SourceNode *requestBody = body ? operationBody(*body, consumes, bodyPlace) : nullptr)
        node->members.emplace_back(QStringLiteral("requestBody"), requestBody);
    const NodeRef schemes = written.member(QStringLiteral("schemes"));
    // Schemes alone say nothing without a host to put them before. The operation then has no
    // servers of its own and those of the root apply.
    if (!schemes.isNull() && !address.host.isEmpty())
        node->members.emplace_back(
                QStringLiteral("servers"),
                servers(schemes, schemes,
                        childPointer(written.pointer, QStringLiteral("servers"))));
    node->indexMembers();
    return node;
}

// A Security Scheme Object: basic becomes http with the scheme basic,
// oauth2 its one flow under flows (application as clientCredentials,
// accessCode as authorizationCode); apiKey reads the same in both.
const SourceNode *Converter::securityScheme(const NodeRef &written, const QString &place)
{
    if (!written.node->isMapping())
        return written.node;
    const QString type = written.node->stringMember(QStringLiteral("type"));
    // An apiKey scheme, and a type this method does not know, is the written node itself.
    if (type != QLatin1String("basic") && type != QLatin1String("oauth2"))
        return written.node;
    SourceNode *node = make(written, Kind::Mapping, place);
    const NodeRef typeNode = written.member(QStringLiteral("type"));
    if (type == QLatin1String("basic")) {
        node->members.emplace_back(QStringLiteral("type"),
                                   string(typeNode, QStringLiteral("http"), typeNode.pointer));
        node->members.emplace_back(QStringLiteral("scheme"),
                                   string(typeNode, QStringLiteral("basic"),
                                          childPointer(written.pointer, QStringLiteral("scheme"))));
    } else {
        // The word oauth2 is the same in both versions, so the written node serves. What changes
        // is where the flow is described.
        node->members.emplace_back(QStringLiteral("type"), typeNode.node);
    }
    for (const auto &[key, value] : written.node->members) {
        if (key == QLatin1String("description") || isExtension(key))
            node->members.emplace_back(key, value);
    }
    if (type == QLatin1String("oauth2")) {
        static const QHash<QString, QString> flowNames = {
            { QStringLiteral("implicit"), QStringLiteral("implicit") },
            { QStringLiteral("password"), QStringLiteral("password") },
            { QStringLiteral("application"), QStringLiteral("clientCredentials") },
            { QStringLiteral("accessCode"), QStringLiteral("authorizationCode") },
        };
        const NodeRef flow = written.member(QStringLiteral("flow"));
        // An absent flow and an unknown one both give an empty name and end in the warning. The
        // scheme is still returned then, so that security requirements naming it find it.
        const QString name = flow.isNull() ? QString() : flowNames.value(flow.node->text);
        if (name.isEmpty()) {
            documents.warning(flow.isNull() ? written : flow,
                              QStringLiteral("oauth2 flow '%1' is none of implicit, password, "
                                             "application and accessCode; the scheme is read "
                                             "without its flow")
                                      .arg(flow.isNull() ? QString() : flow.node->text));
        } else {
            const QString flowsPlace = childPointer(written.pointer, QStringLiteral("flows"));
            SourceNode *flows = make(written, Kind::Mapping, flowsPlace);
            // flow: accessCode with its two URLs and scopes becomes flows holding
            // authorizationCode with the same three members.
            SourceNode *entry = make(written, Kind::Mapping, childPointer(flowsPlace, name));
            for (const auto &[key, value] : written.node->members) {
                // These move below the flow. They are not among the keys copied above, so they do
                // not appear twice.
                if (key == QLatin1String("authorizationUrl") || key == QLatin1String("tokenUrl")
                    || key == QLatin1String("scopes"))
                    entry->members.emplace_back(key, value);
            }
            entry->indexMembers();
            flows->members.emplace_back(name, entry);
            node->members.emplace_back(QStringLiteral("flows"), flows);
        }
    }
    node->indexMembers();
    return node;
}

// host and basePath. A host written with a scheme or a path is read as
// the parts it holds, with a warning.
Address Converter::readAddress()
{
    Address result;
    result.host = root.node->stringMember(QStringLiteral("host"));
    result.basePath = root.node->stringMember(QStringLiteral("basePath"));
    // A missing base path becomes a single slash, and v2 becomes /v2, so that it can be put
    // straight after a host.
    if (!result.basePath.startsWith(u'/'))
        result.basePath.prepend(u'/');
    // The usual case, a bare host with or without a port, ends here. So does a missing host, which
    // stays empty.
    if (!result.host.contains(QLatin1String("://")) && !result.host.contains(u'/'))
        return result;
    const QString written = result.host;
    if (result.host.contains(QLatin1String("://"))) {
        result.scheme = result.host.section(QLatin1String("://"), 0, 0).toLower();
        // Takes everything after the first separator, so a path behind the host is still there for
        // the next step.
        result.host = result.host.section(QLatin1String("://"), 1);
    }
    if (const qsizetype slash = result.host.indexOf(u'/'); slash >= 0) {
        QString path = result.host.mid(slash);
        // Trailing slashes are cut so that the join has just one. The host h:8080/v2/ with the
        // base path /pets gives the host h:8080 and the base path /v2/pets.
        while (path.endsWith(u'/'))
            path.chop(1);
        result.basePath
                = path + (result.basePath == QLatin1String("/") ? QString() : result.basePath);
        result.host.truncate(slash);
    }
    documents.warning(
            root.member(QStringLiteral("host")),
            QStringLiteral("host '%1' should be a host name and an optional port; it "
                           "is read as the host '%2'%3")
                    .arg(written, result.host,
                         result.scheme.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" with the scheme '%1'").arg(result.scheme)));
    return result;
}

// The HTTP schemes of a schemes list, https first, else the scheme the
// host was written with; others are left out with a warning.
QStringList Converter::httpSchemes(const NodeRef &schemes)
{
    QStringList http;
    if (!schemes.isNull() && schemes.node->isSequence()) {
        for (size_t i = 0; i < schemes.node->items.size(); ++i) {
            // Compared in lower case, so HTTPS and https count as one. ws and wss get the warning,
            // and an operation that names only these is left with an empty list.
            const QString scheme = schemes.node->items[i]->text.toLower();
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                documents.warning(schemes.item(i), QStringLiteral("scheme '%1' is not HTTP; no "
                                                                  "server is made for it")
                                                           .arg(scheme));
            else if (!http.contains(scheme))
                http.append(scheme);
        }
    }
    // The scheme in the host is used only when the list gives none; a written list goes before it.
    // A scheme in the host that is not HTTP is not used.
    if (http.isEmpty()
        && (address.scheme == QLatin1String("http") || address.scheme == QLatin1String("https")))
        http.append(address.scheme);
    // The comparison only says that https goes before anything else: http, https becomes https,
    // http. The result has at most these two entries.
    std::stable_sort(http.begin(), http.end(), [](const QString &a, const QString &b) {
        return a == QLatin1String("https") && b != QLatin1String("https");
    });
    // An empty result is allowed and makes servers() use a variable.
    return http;
}

// The variables of a server whose scheme is that of the place the
// description is served from: scheme, https or http.
const SourceNode *Converter::schemeVariable(const NodeRef &at)
{
    // None of these nodes is written anywhere. They share one place that differs from the pointer
    // of `at`, so each of them answers to that pointer in messages.
    const QString place = childPointer(at.pointer, QStringLiteral("variables"));
    SourceNode *variables = make(at, Kind::Mapping, place);
    SourceNode *scheme = make(at, Kind::Mapping, place);
    // The default is also the first of the values below, as a server variable's default has to be
    // one of its enum.
    scheme->members.emplace_back(QStringLiteral("default"),
                                 string(at, QStringLiteral("https"), place));
    SourceNode *values = make(at, Kind::Sequence, place);
    values->items.push_back(string(at, QStringLiteral("https"), place));
    values->items.push_back(string(at, QStringLiteral("http"), place));
    scheme->members.emplace_back(QStringLiteral("enum"), values);
    scheme->members.emplace_back(
            QStringLiteral("description"),
            string(at, QStringLiteral("The scheme of the place the description is served from"),
                   place));
    variables->members.emplace_back(QStringLiteral("scheme"), scheme);
    return variables;
}

// The servers of host, basePath and schemes: one per HTTP scheme, https
// first. Without host, the base path alone, which the generator reads
// relative to where the description is served; without an HTTP scheme,
// the scheme is a variable.
const SourceNode *Converter::servers(const NodeRef &schemes, const NodeRef &from,
                                     const QString &place)
{
    SourceNode *list = make(from, Kind::Sequence, place);
    const auto add = [&](const NodeRef &at, const QString &url) {
        // A server is numbered by its position in the list and answers to the host or base path it
        // was made from.
        SourceNode *server = make(at, Kind::Mapping,
                                  childPointer(from.pointer, QString::number(list->items.size())));
        server->members.emplace_back(
                QStringLiteral("url"),
                string(at, url, childPointer(at.pointer, QStringLiteral("url"))));
        list->items.push_back(server);
        // Returned so that the caller can still add variables to it.
        return server;
    };
    // The schemes are not looked at in this case, since a relative URL takes its scheme from the
    // place it is read against.
    if (address.host.isEmpty()) {
        const NodeRef basePath = root.member(QStringLiteral("basePath"));
        add(basePath.isNull() ? from : basePath, address.basePath);
        return list;
    }
    const NodeRef host = root.member(QStringLiteral("host"));
    const QStringList http = httpSchemes(schemes);
    // The host h with the base path /v2 and the schemes http and https gives two servers, the
    // https one first and both ending in h/v2.
    for (const QString &scheme : http)
        add(host, scheme + QLatin1String("://") + address.host + address.basePath);
    // {scheme} in the URL is the name of the variable that schemeVariable() defines, so the two
    // have to change together.
    if (http.isEmpty())
        add(host, QStringLiteral("{scheme}://") + address.host + address.basePath)
                ->members.emplace_back(QStringLiteral("variables"), schemeVariable(host));
    return list;
}

// definitions, the root's parameters and responses and securityDefinitions
// as components.
const SourceNode *Converter::components()
{
    // Each section made below answers to its written section, for instance #/definitions. Its
    // members keep their written pointers, and references in the old spelling still lead to them.
    SourceNode *node = make(root, Kind::Mapping, QStringLiteral("#/components"));
    const auto section = [&](const QString &name) -> NodeRef {
        const NodeRef at = root.member(name);
        // A null ref stands for a section that is missing, empty or no mapping, so no empty
        // section is made.
        return !at.isNull() && at.node->isMapping() && !at.node->members.empty() ? at : NodeRef();
    };
    if (const NodeRef definitions = section(QStringLiteral("definitions")); !definitions.isNull()) {
        SourceNode *schemas
                = make(definitions, Kind::Mapping, QStringLiteral("#/components/schemas"));
        for (const auto &member : definitions.node->members) {
            const NodeRef at = definitions.member(member.first);
            // Schemas already reached by another definition are found as they are. Those that
            // references name are queued and found converted when their turn comes.
            schemas->members.emplace_back(member.first, schema(at, at.pointer));
        }
        schemas->indexMembers();
        node->members.emplace_back(QStringLiteral("schemas"), schemas);
    }
    if (const NodeRef parameters = section(QStringLiteral("parameters")); !parameters.isNull()) {
        // One Swagger section is split in two, as OpenAPI 3.0 keeps request bodies apart from
        // parameters. Both lists are started and only those with members are added at the end.
        SourceNode *plain
                = make(parameters, Kind::Mapping, QStringLiteral("#/components/parameters"));
        SourceNode *bodies
                = make(parameters, Kind::Mapping, QStringLiteral("#/components/requestBodies"));
        for (const auto &member : parameters.node->members) {
            const Parameter p = parameterAt(parameters.member(member.first));
            if (p.written.isNull() || p.in == QLatin1String("formData"))
                continue; // formData parameters become properties where they are used
            const QString place = p.site.pointer;
            if (p.in != QLatin1String("body")) {
                plain->members.emplace_back(member.first, parameterEntry(p, place));
            } else if (p.site.node->member(keyRef)) {
                // An entry that is itself a reference stays one, and its target, perhaps in
                // another file, is queued as a request body.
                pending.push_back({ p.written, Target::RequestBody });
                bodies->members.emplace_back(member.first, reference(p.site, place));
            } else {
                // Converted with the root's consumes, the form that operationBody() refers to when
                // an operation's list is the same.
                bodies->members.emplace_back(member.first, sharedRequestBody(p.site));
            }
        }
        plain->indexMembers();
        bodies->indexMembers();
        if (!plain->members.empty())
            node->members.emplace_back(QStringLiteral("parameters"), plain);
        if (!bodies->members.empty())
            node->members.emplace_back(QStringLiteral("requestBodies"), bodies);
    }
    if (const NodeRef responses = section(QStringLiteral("responses")); !responses.isNull()) {
        SourceNode *converted
                = make(responses, Kind::Mapping, QStringLiteral("#/components/responses"));
        for (const auto &member : responses.node->members) {
            const NodeRef at = responses.member(member.first);
            // Passing the root's produces makes response() keep a reference as a reference, where
            // the target is shared, and convert the others in the form that operations refer to.
            converted->members.emplace_back(member.first, response(at, rootProduces, at.pointer));
        }
        converted->indexMembers();
        node->members.emplace_back(QStringLiteral("responses"), converted);
    }
    if (const NodeRef schemes = section(QStringLiteral("securityDefinitions")); !schemes.isNull()) {
        SourceNode *converted
                = make(schemes, Kind::Mapping, QStringLiteral("#/components/securitySchemes"));
        for (const auto &member : schemes.node->members) {
            const NodeRef at = schemes.member(member.first);
            converted->members.emplace_back(member.first, securityScheme(at, at.pointer));
        }
        converted->indexMembers();
        node->members.emplace_back(QStringLiteral("securitySchemes"), converted);
    }
    node->indexMembers();
    return node;
}

// Converts what references reach, each once, until nothing is left: a
// queue rather than recursion, so that long chains of references cannot
// exhaust the stack.
void Converter::drain()
{
    while (!pending.empty()) {
        // A copy, because the element is gone after pop_front() and the handlers below add to the
        // same queue.
        const Pending next = pending.front();
        pending.pop_front();
        const NodeRef &at = next.node;
        switch (next.target) {
        case Target::Reference:
            // A `$ref` that is no string leads nowhere and is passed over here.
            if (const SourceNode *ref = at.node->member(keyRef); ref && ref->isString()) {
                const NodeRef target = documents.lookup(at, ref->text);
                // lookup() goes one link only. If the target is a reference too, schema() queues
                // that one in turn, so a chain a, b, c takes one round per link. A cycle ends at
                // the first schema that is already converted, because a known schema queues
                // nothing.
                if (!target.isNull())
                    schema(target, target.pointer);
            }
            break;
        case Target::Schema:
            schema(at, at.pointer);
            break;
        case Target::Parameter:
            parameter(at, at.pointer);
            break;
        case Target::FormField:
            formField(at, at.pointer);
            break;
        case Target::RequestBody:
            sharedRequestBody(at);
            break;
        case Target::Response:
            // Site and response are the same node here, so the result is local, shared and in the
            // root's media types, which is what the references kept by response() expect.
            responseBody(at, at, rootProduces, at.pointer, true);
            break;
        case Target::Header:
            header(at, at.pointer);
            break;
        case Target::PathItem:
            pathItem(at, at.pointer);
            break;
        }
    }
}

void Converter::convert()
{
    // The root must be loaded and be a mapping; its members are read without a further test.
    root = documents.root();
    rootDocument = editable(root.document);
    const QStringList json{ QStringLiteral("application/json") };
    rootConsumes = mediaTypes(root.member(QStringLiteral("consumes")), json);
    rootProduces = mediaTypes(root.member(QStringLiteral("produces")), json);
    // Needed before any servers are made, for the root as well as for single operations.
    address = readAddress();
    // Has to come before components(), where the base schemas are converted and their
    // discriminators built.
    collectDiscriminatorValues(root.member(QStringLiteral("definitions")));

    SourceNode *node = make(root, Kind::Mapping, QStringLiteral("#"));
    const NodeRef swagger = root.member(QStringLiteral("swagger"));
    // Stands at the written `swagger` field, so that a message about the version points to
    // something the user can find.
    node->members.emplace_back(QStringLiteral("openapi"), string(swagger, QStringLiteral("3.0.3"),
                                                                 QStringLiteral("#/openapi")));
    // Taken over as it is: the object reads the same in both versions.
    if (const SourceNode *info = root.node->member(QStringLiteral("info")))
        node->members.emplace_back(QStringLiteral("info"), info);
    const NodeRef host = root.member(QStringLiteral("host"));
    node->members.emplace_back(QStringLiteral("servers"),
                               servers(root.member(QStringLiteral("schemes")),
                                       host.isNull() ? root : host, QStringLiteral("#/servers")));
    // Components first: an operation's reference to one finds it converted
    // with the description's consumes and produces.
    const SourceNode *shared = components();
    if (const NodeRef paths = root.member(QStringLiteral("paths")); !paths.isNull()) {
        if (!paths.node->isMapping()) {
            // Passed on unchanged, since there are no paths in it to convert.
            node->members.emplace_back(QStringLiteral("paths"), paths.node);
        } else {
            SourceNode *items = make(paths, Kind::Mapping, paths.pointer);
            for (const auto &member : paths.node->members) {
                const NodeRef item = paths.member(member.first);
                items->members.emplace_back(member.first, isExtension(member.first)
                                                                  ? item.node
                                                                  : pathItem(item, item.pointer));
            }
            items->indexMembers();
            node->members.emplace_back(QStringLiteral("paths"), items);
        }
    }
    // Added after the paths although converted before them; the order of work and the order of
    // members are independent.
    if (!shared->members.empty())
        node->members.emplace_back(QStringLiteral("components"), shared);
    for (const auto &[key, value] : root.node->members) {
        // The other members of the root have been turned into something else above or have no
        // meaning in OpenAPI 3.0, so they are not copied.
        if (key == QLatin1String("security") || key == QLatin1String("tags")
            || key == QLatin1String("externalDocs") || isExtension(key))
            node->members.emplace_back(key, value);
    }
    // Runs after components and paths, which fill the queue, and before the counterparts are set,
    // since it looks up references and needs the written nodes as answers.
    drain();
    node->indexMembers();
    // From here on lookup() answers with converted nodes. References are still written with the
    // old pointers, such as #/definitions/Pet, and reach the new tree through these pairs.
    for (const Adopted &entry : adopted)
        entry.document->setCounterpart(entry.written, entry.converted);
    // Comes last, when the tree is complete and indexed.
    rootDocument->setConvertedRoot(node);
}

} // namespace

void convertSwagger2(DocumentSet &documents)
{
    // The converter and its tables end with this statement. The nodes it made belong to the
    // documents and stay.
    Converter(documents).convert();
}

} // namespace Velmora::Generator
