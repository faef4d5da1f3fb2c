/*
 * Turns the paths of an OpenAPI description into an ApiPlan: classes of operations with their
 * parameters, bodies, responses, security and servers. planOperations() walks the paths and queues
 * one pending operation per method, while finish() groups the queue by first tag and settles the
 * names that must be unique across the client. In between, the planner collects security schemes
 * and server lists once each, and operations refer to them by index, so those lists may only grow
 * during planning. Inline schemas become models through ModelPlanner as they are met, under names
 * built from the operation or the shared component. finish() needs the ModelPlan those models
 * ended up in, runs after planOperations(), and empties the planner by moving its state out.
 */
#include "operationplanner.h"

#include "modelplanner.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>

#include <algorithm>

namespace Velmora::Generator {

namespace {

// Lower case because these are the keys of a path item. planPathItem() goes through the list in
// this order, so get comes before post in the plan whatever order the description has, and a key
// that is not listed here, such as parameters or servers, is not taken for an operation.
const QStringList httpMethods = {
    QStringLiteral("get"),    QStringLiteral("put"),     QStringLiteral("post"),
    QStringLiteral("delete"), QStringLiteral("options"), QStringLiteral("head"),
    QStringLiteral("patch"),  QStringLiteral("trace"),   QStringLiteral("query"),
};

QString text(const NodeRef &at, const char *key)
{
    // A null reference or a node that is no mapping gives an empty string, so callers can read an
    // optional key without checking first. They treat an empty value and an absent one alike.
    return at.node && at.node->isMapping() ? at.node->stringMember(QLatin1String(key)) : QString();
}

bool flag(const NodeRef &at, const char *key, bool fallback)
{
    // Only a boolean node counts. A value of another kind gives the fallback, just as a missing
    // key does, which matters where the fallback depends on something else, such as explode, whose
    // default follows the style.
    const SourceNode *value = at.node ? at.node->member(QLatin1String(key)) : nullptr;
    return value && value->kind == SourceNode::Kind::Boolean ? value->boolean() : fallback;
}

// RFC 9110, "Tokens": the form of header names and authentication scheme
// names.
bool isHttpToken(const QString &name)
{
    // The ASCII test has to stand beside isLetterOrNumber(), which also accepts letters and digits
    // of other scripts. X-Api-Key passes; a name with a space or an accented letter does not, and
    // neither does an empty one.
    static const QString punctuation = QStringLiteral("!#$%&'*+-.^_`|~");
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || punctuation.contains(c);
    });
}

// An apiKey scheme: where the key goes, under which name; the reason it
// cannot be applied, or nothing.
QString planApiKeyScheme(const NodeRef &scheme, SecuritySchemePlan &plan)
{
    // The plan may be half filled when a reason is returned; planScheme() then drops it. An
    // unknown place is reported before a missing name, so a scheme with both problems gives the
    // first reason only.
    plan.parameterName = text(scheme, "name");
    const QString in = text(scheme, "in");
    if (in == QLatin1String("header"))
        plan.kind = SecuritySchemePlan::Kind::ApiKeyHeader;
    else if (in == QLatin1String("query"))
        plan.kind = SecuritySchemePlan::Kind::ApiKeyQuery;
    else if (in == QLatin1String("cookie"))
        plan.kind = SecuritySchemePlan::Kind::ApiKeyCookie;
    else
        return QStringLiteral("sends its key in '%1'").arg(in);
    if (plan.parameterName.isEmpty())
        return QStringLiteral("has no name for its key");
    // The token rule concerns the header case, where the name becomes a header field name:
    // X-Api-Key is accepted, while X Api Key is refused for its spaces and the scheme becomes
    // unusable.
    if (plan.kind == SecuritySchemePlan::Kind::ApiKeyHeader && !isHttpToken(plan.parameterName))
        return QStringLiteral("names the header '%1', which is not a valid HTTP header name")
                .arg(plan.parameterName);
    return QString();
}

// An http scheme: basic, bearer, or any other scheme name, sent as it is
// written; the reason it cannot be applied, or nothing.
QString planHttpScheme(const NodeRef &scheme, SecuritySchemePlan &plan)
{
    const QString httpScheme = text(scheme, "scheme");
    // Basic and bearer are matched without regard to case, as HTTP scheme names are, so Bearer and
    // bearer both get the dedicated kind. The two tests come before the general one because both
    // words are valid tokens too and would otherwise end up as Http.
    if (httpScheme.compare(QLatin1String("basic"), Qt::CaseInsensitive) == 0) {
        plan.kind = SecuritySchemePlan::Kind::Basic;
    } else if (httpScheme.compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0) {
        plan.kind = SecuritySchemePlan::Kind::Bearer;
    } else if (isHttpToken(httpScheme)) {
        plan.kind = SecuritySchemePlan::Kind::Http;
        // Keeps the spelling of the description: Digest stays Digest. For this kind the field
        // holds the authentication scheme, not the name of a header.
        plan.parameterName = httpScheme;
    } else if (httpScheme.isEmpty()) {
        // An empty name has already failed isHttpToken(), so it arrives here and gets a message of
        // its own instead of one that quotes an empty name.
        return QStringLiteral("has no HTTP authentication scheme");
    } else {
        return QStringLiteral("uses the HTTP scheme '%1', which is not a valid authentication "
                              "scheme name")
                .arg(httpScheme);
    }
    return QString();
}

// The kind of a media type, for bodies and responses.
enum class MediaKind { Json, Form, Multipart, Text, Binary };

MediaKind mediaKind(const QString &mediaType)
{
    // Parameters and case do not decide the kind: "Application/JSON; charset=utf-8" is reduced to
    // "application/json". The full text stays with the caller, which needs it as the key into the
    // content map.
    const QString type = mediaType.section(u';', 0, 0).trimmed().toLower();
    // The suffix test takes in types such as application/problem+json. text/json has to be
    // recognized here, before the test for text/ further down, which would make it plain text.
    if (type == QLatin1String("application/json") || type.endsWith(QLatin1String("+json"))
        || type == QLatin1String("text/json"))
        return MediaKind::Json;
    if (type == QLatin1String("application/x-www-form-urlencoded"))
        return MediaKind::Form;
    if (type.startsWith(QLatin1String("multipart/")))
        return MediaKind::Multipart;
    if (type.startsWith(QLatin1String("text/")))
        return MediaKind::Text;
    // Whatever no earlier test claimed counts as bytes, application/xml and image/png as well as
    // an empty type, so there is a kind for every media type and callers need no error path.
    return MediaKind::Binary;
}

// Whether a response header's text converts into a value of type: a
// scalar, an enum or an array of them (style simple: items separated by
// commas). Objects, binary and free-form values are read as the text.
bool isHeaderType(const TypeRef &type, const ModelPlan &models)
{
    switch (type.kind) {
    case TypeRef::Kind::String:
    case TypeRef::Kind::Date:
    case TypeRef::Kind::DateTime:
    case TypeRef::Kind::Int32:
    case TypeRef::Kind::Int64:
    case TypeRef::Kind::Float:
    case TypeRef::Kind::Double:
    case TypeRef::Kind::Boolean:
        return true;
    case TypeRef::Kind::Model:
        // type.model indexes models.classes, so the type and the plan must belong together. Of the
        // models only an enum has a value that fits in one header text.
        return models.classes[size_t(type.model)].kind == ClassPlan::Kind::Enum;
    case TypeRef::Kind::Array:
        // Commas can separate only one level of items, so an array of arrays is refused. The
        // recursion therefore goes one step deep: an array of an enum passes, an array of an
        // object model does not, and an array without an element type gives false.
        return type.element && type.element->kind != TypeRef::Kind::Array
               && isHeaderType(*type.element, models);
    default:
        return false;
    }
}

// The word that names a kind of body in the method that sends it.
QString bodyKindName(BodyPlan::Kind kind)
{
    // planBody() puts this word into the name of an inline schema and finish() into the name of
    // the method. Both have to take it from here, or the schema of a variant would no longer be
    // named as its method is.
    switch (kind) {
    case BodyPlan::Kind::Json:
        return QStringLiteral("Json");
    case BodyPlan::Kind::FormUrlEncoded:
        return QStringLiteral("Form");
    case BodyPlan::Kind::Multipart:
        return QStringLiteral("Multipart");
    case BodyPlan::Kind::Text:
        return QStringLiteral("Text");
    case BodyPlan::Kind::Binary:
        return QStringLiteral("Binary");
    case BodyPlan::Kind::None:
        break;
    }
    return QString();
}

// The kind of body a media type makes.
BodyPlan::Kind bodyKindOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Json:
        return BodyPlan::Kind::Json;
    case MediaKind::Form:
        return BodyPlan::Kind::FormUrlEncoded;
    case MediaKind::Multipart:
        return BodyPlan::Kind::Multipart;
    case MediaKind::Text:
        return BodyPlan::Kind::Text;
    case MediaKind::Binary:
        return BodyPlan::Kind::Binary;
    }
    return BodyPlan::Kind::None;
}

// The media types of a content map in the order the generator prefers
// them (JSON, form, multipart, text, binary), stable within a kind.
QStringList preferredMediaTypes(const NodeRef &content)
{
    QStringList types;
    if (!content.node || !content.node->isMapping())
        return types;
    for (const auto &member : content.node->members)
        types.append(member.first);
    // Compares the numeric values of MediaKind, so the order of its enumerators is the order of
    // preference and must not be changed lightly. With text/plain, application/xml and
    // application/json the result is application/json, text/plain, application/xml. Callers take
    // the front as the main type, and between two JSON types the one written first wins.
    std::stable_sort(types.begin(), types.end(), [](const QString &a, const QString &b) {
        return int(mediaKind(a)) < int(mediaKind(b));
    });
    return types;
}

int statusOrder(const QString &status)
{
    // Gives 200 for 200, 299 for 2XX and 1000 for default. An exact code therefore sorts before
    // the range that covers it, a range before the next hundred, and default, like other words,
    // after them all. planResponses() relies on this to choose the lowest success first.
    bool ok = false;
    const int code = status.toInt(&ok);
    if (ok)
        return code;
    if (status.size() == 3 && status.endsWith(QLatin1String("XX"), Qt::CaseInsensitive))
        return status.left(1).toInt() * 100 + 99;
    return 1000; // default
}

bool isSuccessStatus(const QString &status)
{
    // The first character is enough for both 201 and 2XX. default is not a success by this test;
    // planResponses() promotes it when no status passes here.
    return status.startsWith(u'2');
}

// Statuses whose responses never carry content (RFC 9110, sections 15.3.5,
// 15.3.6 and 15.4.5): documented, they are successes without a body. A
// 304 answers a conditional request the caller made on purpose.
bool isBodilessStatus(const QString &status)
{
    return status == QLatin1String("204") || status == QLatin1String("205")
           || status == QLatin1String("304");
}

// Words of a path for the name of an operation without operationId.
QString pathWords(const QString &path)
{
    QString name;
    // Empty parts are skipped, so a doubled or trailing slash adds nothing. With the method in
    // front, get on /pets/{id} becomes getPetsById, and the path / alone gives getRoot. Only a
    // segment that is a parameter as a whole gets By; one such as {id}.json is treated as a plain
    // word.
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (segment.startsWith(u'{') && segment.endsWith(u'}'))
            name += QStringLiteral("By")
                    + capitalized(typeIdentifier(segment.mid(1, segment.size() - 2)));
        else
            name += capitalized(typeIdentifier(segment));
    }
    return name.isEmpty() ? QStringLiteral("Root") : name;
}

// The delimiter of a Swagger 2.0 collectionFormat that stands on a
// parameter or encoding without a style: the form the conversion of a 2.0
// description gives the formats no OpenAPI 3 style says.
QString collectionDelimiter(const NodeRef &at)
{
    // An explicit style wins over collectionFormat, so the two never both decide how the items are
    // joined.
    if (!text(at, "style").isEmpty())
        return QString();
    static const QHash<QString, QString> delimiters = {
        { QStringLiteral("csv"), QStringLiteral(",") },
        { QStringLiteral("ssv"), QStringLiteral(" ") },
        { QStringLiteral("tsv"), QStringLiteral("\t") },
        { QStringLiteral("pipes"), QStringLiteral("|") },
    };
    // A format that is not in the table, multi for one, or no format at all gives an empty
    // delimiter, which leaves the joining to the style and explode.
    return delimiters.value(text(at, "collectionFormat"));
}

// The name that a shared component (OpenAPI Specification, "Components
// Object") gives the inline schemas under it, whichever operation uses it
// first: its own name followed by the word of its kind (components/
// responses/NotFound gives NotFoundResponse), unless the name ends with
// that word already. Empty for a target that is no such component.
QString componentHint(const NodeRef &target, const QString &section, const QStringList &words)
{
    // A Swagger 2.0 description keeps its shared parameters (body
    // parameters, its request bodies, among them) and responses at its root.
    static const QHash<QString, QString> swagger2Sections = {
        { QStringLiteral("parameters"), QStringLiteral("#/parameters/") },
        { QStringLiteral("requestBodies"), QStringLiteral("#/parameters/") },
        { QStringLiteral("responses"), QStringLiteral("#/responses/") },
    };
    // The target has to be the resolved node, since its pointer tells a shared component from
    // something written inline: an inline node points into paths and gets no hint, and the caller
    // then builds one from the operation.
    QString prefix = QStringLiteral("#/components/%1/").arg(section);
    if (!target.pointer.startsWith(prefix))
        prefix = swagger2Sections.value(section);
    // The test for an empty prefix is needed because every pointer starts with the empty string. A
    // section without a 2.0 counterpart, such as headers, would otherwise accept any pointer.
    if (prefix.isEmpty() || !target.pointer.startsWith(prefix))
        return QString();
    const QString token = target.pointer.mid(prefix.size());
    // A slash means the target lies deeper inside a component. The check comes before the token is
    // unescaped, because a slash in the component's own name is still written as ~1 at this point
    // and must not be refused.
    if (token.isEmpty() || token.contains(u'/'))
        return QString();
    const QString name = typeIdentifier(unescapePointerToken(token));
    // The first word is the one appended, the others are merely accepted as endings, so words must
    // not be empty. With Request and Body, PetBody stays as it is and Pet becomes PetRequest. A
    // component named exactly Request gets the word again, as the name has to be longer than the
    // word.
    for (const QString &word : words) {
        if (name.endsWith(word) && name.size() > word.size())
            return name;
    }
    return name + words.front();
}

bool isAbsoluteServerUrl(const QString &url)
{
    // A leading brace counts as absolute because the scheme or host may come from a variable, as
    // in {host}/v1. /v2 matches neither form and is given the origin variable by planServer().
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*:|\\{)"));
    return scheme.match(url).hasMatch();
}

} // namespace

// The member names a generated API class inherits. A generated method with one of these names
// would hide the inherited member, or override it where it is virtual, as QObject::event() is.
// finish() and nameClient() add a number or choose another name instead: an operation connect
// becomes connect2. The comparison is case-sensitive, and a member added to the base class has to
// be added here as well.
bool isApiMemberName(const QString &identifier)
{
    static const QSet<QString> names = {
        // VelBaseApi
        QStringLiteral("setServersForOperation"),
        QStringLiteral("setBaseServerUrl"),
        QStringLiteral("execute"),
        QStringLiteral("setCallerInfo"),
        QStringLiteral("takeCallerInfo"),
        QStringLiteral("operations"),
        QStringLiteral("serverConfigurations"),
        QStringLiteral("setServerVariable"),
        QStringLiteral("setServer"),
        QStringLiteral("activeServer"),
        QStringLiteral("setApiKey"),
        QStringLiteral("apiKey"),
        QStringLiteral("setBearerToken"),
        QStringLiteral("bearerToken"),
        QStringLiteral("setUsername"),
        QStringLiteral("username"),
        QStringLiteral("setPassword"),
        QStringLiteral("password"),
        QStringLiteral("setHttpCredential"),
        QStringLiteral("httpCredential"),
        QStringLiteral("setDefaultSecurity"),
        QStringLiteral("defaultSecurity"),
        QStringLiteral("setCrossOriginRedirectCredentialsEnabled"),
        QStringLiteral("crossOriginRedirectCredentialsEnabled"),
        QStringLiteral("setMaxDecodedSize"),
        QStringLiteral("maxDecodedSize"),
        QStringLiteral("setMaxReceivedFileSize"),
        QStringLiteral("maxReceivedFileSize"),
        QStringLiteral("setTimeOut"),
        QStringLiteral("setSslConfiguration"),
        QStringLiteral("sslConfiguration"),
        QStringLiteral("setWorkingDirectory"),
        QStringLiteral("workingDirectory"),
        QStringLiteral("setRestAccessManager"),
        QStringLiteral("restAccessManager"),
        QStringLiteral("setNetworkRequestFactory"),
        QStringLiteral("networkRequestFactory"),
        QStringLiteral("setHeader"),
        QStringLiteral("setRequestCompressionEnabled"),
        QStringLiteral("requestCompressionEnabled"),
        QStringLiteral("setResponseCompressionEnabled"),
        QStringLiteral("responseCompressionEnabled"),
        QStringLiteral("errorString"),
        QStringLiteral("setServerVariableForAll"),
        QStringLiteral("setBaseUrl"),
        QStringLiteral("baseUrl"),
        QStringLiteral("staticMetaObject"),
        // QObject
        QStringLiteral("metaObject"),
        QStringLiteral("qt_metacast"),
        QStringLiteral("qt_metacall"),
        QStringLiteral("tr"),
        QStringLiteral("event"),
        QStringLiteral("eventFilter"),
        QStringLiteral("objectName"),
        QStringLiteral("setObjectName"),
        QStringLiteral("bindableObjectName"),
        QStringLiteral("isWidgetType"),
        QStringLiteral("isWindowType"),
        QStringLiteral("isQuickItemType"),
        QStringLiteral("signalsBlocked"),
        QStringLiteral("blockSignals"),
        QStringLiteral("thread"),
        QStringLiteral("moveToThread"),
        QStringLiteral("startTimer"),
        QStringLiteral("killTimer"),
        QStringLiteral("findChild"),
        QStringLiteral("findChildren"),
        QStringLiteral("children"),
        QStringLiteral("setParent"),
        QStringLiteral("installEventFilter"),
        QStringLiteral("removeEventFilter"),
        QStringLiteral("connect"),
        QStringLiteral("disconnect"),
        QStringLiteral("dumpObjectTree"),
        QStringLiteral("dumpObjectInfo"),
        QStringLiteral("setProperty"),
        QStringLiteral("property"),
        QStringLiteral("dynamicPropertyNames"),
        QStringLiteral("bindingStorage"),
        QStringLiteral("destroyed"),
        QStringLiteral("objectNameChanged"),
        QStringLiteral("parent"),
        QStringLiteral("inherits"),
        QStringLiteral("deleteLater"),
        QStringLiteral("sender"),
        QStringLiteral("senderSignalIndex"),
        QStringLiteral("receivers"),
        QStringLiteral("isSignalConnected"),
        QStringLiteral("timerEvent"),
        QStringLiteral("childEvent"),
        QStringLiteral("customEvent"),
        QStringLiteral("connectNotify"),
        QStringLiteral("disconnectNotify"),
        QStringLiteral("d_ptr"),
        QStringLiteral("d"),
        QStringLiteral("makeCallback"),
    };
    return names.contains(identifier);
}

OperationPlanner::OperationPlanner(DocumentSet &documents, ModelPlanner &models)
    : documents(documents), models(models)
{
}

// Problems in one path cost only that path, while paths that is no mapping ends planning with an
// error. A description without paths is no error and leaves finish() with nothing to group. Keys
// that begin with x- are extensions and are passed over silently.
void OperationPlanner::planOperations()
{
    const NodeRef paths = documents.root().member(QStringLiteral("paths"));
    if (paths.isNull())
        return;
    if (!paths.node->isMapping()) {
        documents.error(paths, QStringLiteral("paths must be a mapping"));
        return;
    }
    for (const auto &member : paths.node->members) {
        if (member.first.startsWith(QLatin1String("x-")))
            continue;
        if (!member.first.startsWith(u'/')) {
            documents.warning(paths.member(member.first),
                              QStringLiteral("path '%1' does not start with '/'; it is left out")
                                      .arg(member.first));
            continue;
        }
        // A path item may be a reference. What is passed on is the resolved node, so the
        // parameters and servers that its operations share are looked up where they are written.
        const NodeRef item = documents.resolve(paths.member(member.first));
        if (!item.isNull() && item.node->isMapping())
            planPathItem(member.first, item);
    }
    // Has to follow the loop: each scheme has one message that lists the operations it affects,
    // and that list is complete only now.
    reportUnusableSchemes();
}

void OperationPlanner::planPathItem(const QString &path, const NodeRef &item)
{
    for (const QString &method : httpMethods) {
        const NodeRef operation = item.member(method);
        if (!operation.isNull() && operation.node->isMapping())
            planOperation(path, method, item, operation);
    }
}

// The result is a wish, not yet a unique name: two operations may get the same one, and finish()
// numbers the later of them within its class. It already serves as the hint for the names of
// inline schemas.
QString OperationPlanner::operationName(const NodeRef &operation, const QString &method,
                                        const QString &path)
{
    const QString operationId = text(operation, "operationId");
    if (!operationId.isEmpty())
        return memberIdentifier(operationId);
    return memberIdentifier(method + pathWords(path));
}

// The order of steps matters. The identifier has to be set before parameters, body and responses,
// which build schema names from it, and the key before planSecurity(), which records it with the
// schemes that cannot be used.
void OperationPlanner::planOperation(const QString &path, const QString &method,
                                     const NodeRef &item, const NodeRef &operation)
{
    PendingOperation pending;
    OperationPlan &plan = pending.plan;
    plan.method = method.toUpper();
    plan.path = path;
    // The file name only: generated code does not depend on where it was made.
    plan.origin = QFileInfo(operation.document->path()).fileName() + operation.pointer;
    plan.summary = text(operation, "summary");
    plan.description = text(operation, "description");
    plan.deprecated = operation.node->isTrue(QStringLiteral("deprecated"));
    plan.identifier = operationName(operation, method, path);
    const QString operationId = text(operation, "operationId");
    // The key keeps the operationId as written, not its camel case form, and it stays the same
    // when finish() numbers the identifier. The variants made there copy it.
    plan.key = keys.claim(operationId.isEmpty() ? plan.identifier : operationId);

    // The first tag alone decides which class the operation goes to, so an operation with several
    // tags is generated once. When the first entry is not a string the operation counts as
    // untagged, even if later entries still end up in plan.tags.
    if (const SourceNode *tags = operation.node->member(QStringLiteral("tags"));
        tags && tags->isSequence() && !tags->items.empty() && tags->items.front()->isString())
        pending.tag = tags->items.front()->text;
    if (const SourceNode *tags = operation.node->member(QStringLiteral("tags"));
        tags && tags->isSequence()) {
        for (const auto &tag : tags->items) {
            if (tag->isString())
                plan.tags.append(tag->text);
        }
    }

    planParameters(item, operation, plan);
    planBody(operation, plan);
    planResponses(operation, plan);
    planSecurity(operation, plan);
    plan.servers = planServers(item, operation);
    // plan refers into pending, so nothing may use it after this move.
    operations.push_back(std::move(pending));
}

void OperationPlanner::planParameters(const NodeRef &item, const NodeRef &operation,
                                      OperationPlan &plan)
{
    // Path-level parameters first; an operation-level one with the same
    // name and location replaces it.
    std::vector<ParameterPlan> parameters;
    const QString hint = capitalized(plan.identifier);
    // The path item comes first so that the operation has the last word. If both declare limit in
    // query, the operation's version takes over the place the first one had in the list, which
    // keeps the order of arguments stable. limit in header would be a separate parameter. A
    // parameter that planParameter() rejects replaces nothing.
    for (const NodeRef &owner : { item, operation }) {
        const NodeRef list = owner.member(QStringLiteral("parameters"));
        if (list.isNull() || !list.node->isSequence())
            continue;
        for (size_t i = 0; i < list.node->items.size(); ++i) {
            std::optional<ParameterPlan> parameter = planParameter(list.item(i), hint);
            if (!parameter)
                continue;
            const auto same = std::find_if(
                    parameters.begin(), parameters.end(), [&](const ParameterPlan &p) {
                        return p.name == parameter->name && p.location == parameter->location;
                    });
            if (same != parameters.end())
                *same = std::move(*parameter);
            else
                parameters.push_back(std::move(*parameter));
        }
    }
    // A header parameter named Accept, Content-Type or Authorization is
    // ignored (OpenAPI Specification, "Parameter Object").
    parameters.erase(std::remove_if(parameters.begin(), parameters.end(),
                                    [](const ParameterPlan &p) {
                                        if (p.location != ParameterPlan::Location::Header)
                                            return false;
                                        const QString n = p.name.toLower();
                                        return n == QLatin1String("accept")
                                               || n == QLatin1String("content-type")
                                               || n == QLatin1String("authorization");
                                    }),
                     parameters.end());
    // Names are given after merging and dropping, so neither a replaced parameter nor an ignored
    // header can use up a name or force a location in front of another one.
    nameParameters(parameters);
    plan.parameters = std::move(parameters);
}

void OperationPlanner::nameParameters(std::vector<ParameterPlan> &parameters)
{
    // A required parameter is an argument of the method, beside the names
    // of its signature and the variables of its generated body; an optional
    // one a member of the parameters structure, beside the body and the
    // choice of its media type.
    static const QSet<QString> argumentNames = {
        QStringLiteral("context"),        QStringLiteral("callback"),
        QStringLiteral("parameters"),     QStringLiteral("body"),
        QStringLiteral("callbackObject"), QStringLiteral("given"),
        QStringLiteral("path"),           QStringLiteral("query"),
        QStringLiteral("headers"),        QStringLiteral("headerError"),
        QStringLiteral("input"),          QStringLiteral("form"),
        QStringLiteral("decodeResult"),   QStringLiteral("options"),
        QStringLiteral("callOptions"),    QStringLiteral("call"),
    };
    static const QSet<QString> memberNames
            = { QStringLiteral("body"), QStringLiteral("contentType") };
    // The name in camel case; one that parameters of several locations
    // share, or that the method uses for something else, takes its location
    // in front (queryId beside pathId, queryCallback); a name still taken
    // after that gets 2, 3, ...
    QHash<QString, QSet<int>> locations;
    // A first pass over all parameters, because whether a name needs its location depends on those
    // that come later too. With id in both path and query, both are qualified, to pathId and
    // queryId, not just the second.
    for (const ParameterPlan &parameter : parameters)
        locations[memberIdentifier(parameter.name)].insert(int(parameter.location));
    UniqueNames names;
    for (ParameterPlan &parameter : parameters) {
        const QString base = memberIdentifier(parameter.name);
        // The reserved set follows from where the name will stand: a required query parameter
        // named callback becomes queryCallback, while an optional one keeps callback as a
        // structure member. Two query parameters that both turn into petId share one location, so
        // they are not qualified and the second becomes petId2.
        const QSet<QString> &reserved = parameter.required ? argumentNames : memberNames;
        const bool qualified = locations.value(base).size() > 1 || reserved.contains(base);
        parameter.identifier = names.claim(
                qualified ? locationName(parameter.location) + capitalized(base) : base);
    }
}

// Plans one parameter or returns nothing when it has to be left out. A location no client can send
// is a warning and generation goes on; a missing name is an error. An entry that does not resolve
// to a mapping is skipped without a message here.
std::optional<ParameterPlan> OperationPlanner::planParameter(const NodeRef &site,
                                                             const QString &hint)
{
    const NodeRef parameter = documents.resolve(site);
    if (parameter.isNull() || !parameter.node->isMapping())
        return std::nullopt;
    ParameterPlan plan;
    plan.name = text(parameter, "name");
    const QString in = text(parameter, "in");
    if (in == QLatin1String("path"))
        plan.location = ParameterPlan::Location::Path;
    else if (in == QLatin1String("query"))
        plan.location = ParameterPlan::Location::Query;
    else if (in == QLatin1String("header"))
        plan.location = ParameterPlan::Location::Header;
    else if (in == QLatin1String("cookie"))
        plan.location = ParameterPlan::Location::Cookie;
    else {
        documents.warning(parameter, QStringLiteral("parameter '%1' has the location '%2', "
                                                    "which a client cannot send; it is left out")
                                             .arg(plan.name, in));
        return std::nullopt;
    }
    if (plan.name.isEmpty()) {
        documents.error(parameter, QStringLiteral("a parameter needs a name"));
        return std::nullopt;
    }
    // A path parameter is required whatever the description says, since the URL cannot be built
    // without it. It therefore becomes an argument of the method and not a member of the
    // parameters structure.
    plan.required = plan.location == ParameterPlan::Location::Path
                    || parameter.node->isTrue(QStringLiteral("required"));
    const bool formStyled = plan.location == ParameterPlan::Location::Query
                            || plan.location == ParameterPlan::Location::Cookie;
    // The style has to be settled before explode, whose default depends on it. A query parameter
    // without either gets form and true; one with pipeDelimited gets false; a path or header
    // parameter gets simple and false.
    plan.style = text(parameter, "style");
    if (plan.style.isEmpty())
        plan.style = formStyled ? QStringLiteral("form") : QStringLiteral("simple");
    plan.explode = flag(parameter, "explode", plan.style == QLatin1String("form"));
    plan.allowReserved = flag(parameter, "allowReserved", false);
    // A path segment is written by its style alone.
    if (plan.location != ParameterPlan::Location::Path)
        plan.delimiter = collectionDelimiter(parameter);
    plan.description = text(parameter, "description");
    plan.deprecated = parameter.node->isTrue(QStringLiteral("deprecated"));

    // A shared parameter names its inline schema after itself, so the model is called the same
    // whichever operation meets it first. Otherwise the operation and the parameter name make the
    // hint: listPets and status give ListPetsStatus.
    QString typeHint = componentHint(parameter, QStringLiteral("parameters"),
                                     { QStringLiteral("Parameter"), QStringLiteral("Param") });
    if (typeHint.isEmpty())
        typeHint = hint + capitalized(typeIdentifier(plan.name));
    NodeRef schema = parameter.member(QStringLiteral("schema"));
    const NodeRef content = parameter.member(QStringLiteral("content"));
    // content is looked at only when there is no schema. Its first entry is used, and a non-empty
    // contentMediaType then tells later stages to send the value as that media type's text,
    // whatever style was set above.
    if (schema.isNull() && !content.isNull() && content.node->isMapping()
        && !content.node->members.empty()) {
        plan.contentMediaType = content.node->members.front().first;
        schema = content.member(plan.contentMediaType).member(QStringLiteral("schema"));
    }
    // Without a schema the value is taken as a string, so the parameter still has a type that can
    // be sent.
    if (!schema.isNull())
        plan.facts = models.valueFacts(schema, typeHint);
    else
        plan.facts.type = TypeRef::of(TypeRef::Kind::String);
    return plan;
}

// Each early return leaves the kind at None, which means the operation sends no body. Otherwise
// the preferred media type makes plan.body, further JSON types become choices within the same
// method, and each other kind becomes a variant that finish() turns into a method.
void OperationPlanner::planBody(const NodeRef &operation, OperationPlan &plan)
{
    const NodeRef site = operation.member(QStringLiteral("requestBody"));
    if (site.isNull())
        return;
    const NodeRef body = documents.resolve(site);
    if (body.isNull() || !body.node->isMapping())
        return;
    const NodeRef content = body.member(QStringLiteral("content"));
    const QStringList types = preferredMediaTypes(content);
    if (types.isEmpty())
        return;
    QString hint = componentHint(body, QStringLiteral("requestBodies"),
                                 { QStringLiteral("Request"), QStringLiteral("Body") });
    if (hint.isEmpty())
        hint = capitalized(plan.identifier) + QStringLiteral("Request");
    plan.body = planBodyMedia(body, content, types.front(), hint);
    const MediaKind kind = mediaKind(types.front());
    // Starts at 1 because the front is the main type already. Only JSON types become alternatives:
    // they can share one serialized value, so application/merge-patch+json may stand beside
    // application/json. A non-empty list also makes hasOptionalPart() true, which gives the
    // operation a parameters structure.
    for (qsizetype i = 1; i < types.size(); ++i) {
        if (mediaKind(types.at(i)) == kind && kind == MediaKind::Json)
            plan.body.alternativeMediaTypes.append(types.at(i));
    }
    // The first media type of every other kind: the caller may send the
    // body that way instead, through a method of its own, and its inline
    // schema is named as that method is (SubmitChoiceRequestAsMultipart
    // beside submitChoiceAsMultipart).
    QList<MediaKind> kinds{ kind };
    // kinds begins with the main kind, so that one is skipped along with its alternatives. From
    // application/json, multipart/form-data and multipart/mixed comes one variant,
    // multipart/form-data, as the second multipart type finds its kind present.
    for (const QString &type : types) {
        if (kinds.contains(mediaKind(type)))
            continue;
        kinds.append(mediaKind(type));
        plan.bodyVariants.push_back(planBodyMedia(
                body, content, type,
                hint + QStringLiteral("As") + bodyKindName(bodyKindOf(mediaKind(type)))));
    }
}

// Plans the body as one media type sends it. planBody() calls this once for the main type and once
// per variant, so required and the description are the same in all of them, while kind, facts and
// encodings belong to the media type.
BodyPlan OperationPlanner::planBodyMedia(const NodeRef &body, const NodeRef &content,
                                         const QString &mediaType, const QString &hint)
{
    BodyPlan plan_;
    plan_.mediaType = mediaType;
    const MediaKind kind = mediaKind(mediaType);
    plan_.required = body.node->isTrue(QStringLiteral("required"));
    plan_.description = text(body, "description");
    const NodeRef media = content.member(plan_.mediaType);
    const NodeRef schema = media.member(QStringLiteral("schema"));
    switch (kind) {
    case MediaKind::Json:
        plan_.kind = BodyPlan::Kind::Json;
        if (!schema.isNull())
            plan_.facts = models.valueFacts(schema, hint);
        break;
    case MediaKind::Form:
    case MediaKind::Multipart:
        plan_.kind = kind == MediaKind::Form ? BodyPlan::Kind::FormUrlEncoded
                                             : BodyPlan::Kind::Multipart;
        // The free-form object is the default for a body without a schema; a schema overwrites it
        // just below.
        plan_.facts.type = TypeRef::of(TypeRef::Kind::JsonObject);
        if (!schema.isNull()) {
            plan_.facts = models.valueFacts(schema, hint);
            warnAboutScalarAlternatives(schema, plan_.mediaType);
            // Form and multipart bodies are written field by field, so only a model or a free-form
            // object can be used.
            if (plan_.facts.type.kind != TypeRef::Kind::Model
                && plan_.facts.type.kind != TypeRef::Kind::JsonObject) {
                documents.warning(schema, QStringLiteral("the schema of a %1 body is not an "
                                                         "object; the body is taken as a "
                                                         "free-form object")
                                                  .arg(plan_.mediaType));
                // The facts are reset as a whole, not just their type, so that nothing learned
                // from the rejected schema stays attached to the free-form object.
                plan_.facts = ValueFacts();
                plan_.facts.type = TypeRef::of(TypeRef::Kind::JsonObject);
            }
        }
        // Entries are keyed by property name. An entry that cannot be read still gets one with the
        // defaults, form and explode true, because text() and flag() accept a null node. As with
        // parameters, the style has to be known before explode.
        if (const NodeRef encoding = media.member(QStringLiteral("encoding"));
            !encoding.isNull() && encoding.node->isMapping()) {
            for (const auto &member : encoding.node->members) {
                const NodeRef entry = documents.resolve(encoding.member(member.first));
                EncodingPlan e;
                e.contentType = text(entry, "contentType");
                e.style = text(entry, "style");
                if (e.style.isEmpty())
                    e.style = QStringLiteral("form");
                e.explode = flag(entry, "explode", e.style == QLatin1String("form"));
                e.allowReserved = flag(entry, "allowReserved", false);
                e.delimiter = collectionDelimiter(entry);
                plan_.encodings.insert(member.first, e);
            }
        }
        break;
    case MediaKind::Text:
        // Text and binary bodies have a fixed type. Their schema is not consulted, so it creates
        // no model.
        plan_.kind = BodyPlan::Kind::Text;
        plan_.facts.type = TypeRef::of(TypeRef::Kind::String);
        break;
    case MediaKind::Binary:
        plan_.kind = BodyPlan::Kind::Binary;
        plan_.facts.type = TypeRef::of(TypeRef::Kind::Binary);
        break;
    }
    return plan_;
}

void OperationPlanner::warnAboutScalarAlternatives(const NodeRef &site, const QString &mediaType)
{
    // A form or multipart body is written field by field from the
    // alternative a oneOf or anyOf holds (OpenAPI Specification, "Encoding
    // Object"): an alternative that is no object has no fields to send.
    const NodeRef schema = documents.resolve(site);
    for (const QString &keyword : { QStringLiteral("oneOf"), QStringLiteral("anyOf") }) {
        const NodeRef alternatives = schema.member(keyword);
        if (alternatives.isNull() || !alternatives.node->isSequence())
            continue;
        for (size_t i = 0; i < alternatives.node->items.size(); ++i) {
            const NodeRef alternative = documents.resolve(alternatives.item(i));
            if (alternative.isNull() || !alternative.node->isMapping())
                continue;
            const QString type = text(alternative, "type");
            // null, the other alternative of a nullable body, sends nothing.
            const bool object = type.isEmpty() ? !alternative.node->member(QStringLiteral("enum"))
                                               : type == QLatin1String("object")
                                                         || type == QLatin1String("null");
            if (!object)
                documents.warning(
                        alternatives.item(i),
                        QStringLiteral("alternative %1 of the %2 body is not an object; a "
                                       "value of it is sent without any field")
                                .arg(i + 1)
                                .arg(mediaType));
        }
    }
}

// Adds the headers of one response to a list shared by all responses of the operation.
// planResponses() passes the same names object for every status, so identifiers stay unique across
// the whole structure. As it goes in status order, a header documented for both 200 and 404 is
// described by the 200 response.
void OperationPlanner::planResponseHeaders(const NodeRef &site, OperationPlan &plan,
                                           UniqueNames &names)
{
    const NodeRef response = documents.resolve(site);
    if (response.isNull() || !response.node->isMapping())
        return;
    const NodeRef headers = response.member(QStringLiteral("headers"));
    if (headers.isNull() || !headers.node->isMapping())
        return;
    for (const auto &member : headers.node->members) {
        const QString &name = member.first;
        // Header names do not depend on case, so X-Rate-Limit and x-rate-limit are one header and
        // the first spelling is kept.
        const bool known = std::any_of(plan.responseHeaders.cbegin(), plan.responseHeaders.cend(),
                                       [&](const ParameterPlan &p) {
                                           return p.name.compare(name, Qt::CaseInsensitive) == 0;
                                       });
        // Content-Type is described by the media type, not as a header.
        if (known || name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            continue;
        const NodeRef header = documents.resolve(headers.member(name));
        if (header.isNull() || !header.node->isMapping())
            continue;
        ParameterPlan p;
        p.name = name;
        p.location = ParameterPlan::Location::Header;
        p.style = QStringLiteral("simple");
        p.explode = flag(header, "explode", false);
        p.description = text(header, "description");
        p.deprecated = header.node->isTrue(QStringLiteral("deprecated"));
        const NodeRef schema = header.member(QStringLiteral("schema"));
        QString hint
                = componentHint(header, QStringLiteral("headers"), { QStringLiteral("Header") });
        // The hint goes from the most shared owner to the least: the header component, then the
        // response component, then the operation. A schema under a shared response is thus not
        // named after whichever operation happened to use it first.
        if (hint.isEmpty()) {
            const QString owner = componentHint(response, QStringLiteral("responses"),
                                                { QStringLiteral("Response") });
            hint = (owner.isEmpty() ? capitalized(plan.identifier) : owner)
                   + QStringLiteral("Header") + typeIdentifier(name);
        }
        if (!schema.isNull())
            p.facts = models.valueFacts(schema, hint);
        // A header whose name the structure uses itself (invalid) takes the
        // word header in front.
        const QString base = memberIdentifier(name);
        // The same rule settles two headers whose names turn into one identifier: the second finds
        // it taken and gets header in front. The type is not checked here, since telling an enum
        // from an object needs the finished ModelPlan; finish() does that.
        p.identifier = names.claim(
                names.isTaken(base) ? QStringLiteral("header") + capitalized(base) : base);
        plan.responseHeaders.push_back(std::move(p));
    }
}

ResponsePlan OperationPlanner::planResponse(const QString &status, const NodeRef &site,
                                            const QString &nameHint)
{
    ResponsePlan plan;
    // The status is set before anything can fail, so even a response that cannot be read or has no
    // content comes back with its status and the kind None, which planResponses() sorts by.
    plan.status = status;
    const NodeRef response = documents.resolve(site);
    if (response.isNull() || !response.node->isMapping())
        return plan;
    const QString shared
            = componentHint(response, QStringLiteral("responses"), { QStringLiteral("Response") });
    const QString &hint = shared.isEmpty() ? nameHint : shared;
    plan.description = text(response, "description");
    const NodeRef content = response.member(QStringLiteral("content"));
    const QStringList types = preferredMediaTypes(content);
    if (types.isEmpty())
        return plan;
    const MediaKind kind = mediaKind(types.front());
    // The types of the chosen kind are listed together, but the schema is that of the first one
    // alone and describes the value for all of them.
    for (const QString &type : types) {
        if (mediaKind(type) == kind
            || (kind == MediaKind::Binary && mediaKind(type) != MediaKind::Json))
            plan.mediaTypes.append(type);
    }
    const NodeRef schema = content.member(types.front()).member(QStringLiteral("schema"));
    switch (kind) {
    // A form response goes the way of JSON, with a typed value from its schema. A multipart one is
    // handed out as bytes further down, without looking at its schema.
    case MediaKind::Json:
    case MediaKind::Form:
        plan.kind = ResponsePlan::Kind::Json;
        if (!schema.isNull())
            plan.facts = models.valueFacts(schema, hint);
        break;
    case MediaKind::Text:
        plan.kind = ResponsePlan::Kind::Text;
        plan.facts.type = TypeRef::of(TypeRef::Kind::String);
        break;
    case MediaKind::Multipart:
    case MediaKind::Binary:
        plan.kind = ResponsePlan::Kind::Binary;
        plan.facts.type = TypeRef::of(TypeRef::Kind::Binary);
        break;
    }
    return plan;
}

void OperationPlanner::planResponses(const NodeRef &operation, OperationPlan &plan)
{
    const NodeRef responses = operation.member(QStringLiteral("responses"));
    if (responses.isNull() || !responses.node->isMapping())
        return;
    QStringList statuses;
    for (const auto &member : responses.node->members) {
        if (!member.first.startsWith(QLatin1String("x-")))
            statuses.append(member.first);
    }
    // Sorting makes the outcome independent of the order in the description: the lowest success
    // that has content becomes the typed result, and the lowest status describes a shared header.
    // Extension keys were left out above, since statusOrder() would take them for default.
    std::stable_sort(statuses.begin(), statuses.end(), [](const QString &a, const QString &b) {
        return statusOrder(a) < statusOrder(b);
    });
    const bool hasSuccess = std::any_of(statuses.cbegin(), statuses.cend(), isSuccessStatus);
    const QString hint = capitalized(plan.identifier);
    // Member names of the response headers structure; invalid lists the
    // headers that did not convert.
    UniqueNames headerNames;
    headerNames.reserve(QStringLiteral("invalid"));
    bool chosen = false;
    for (const QString &status : statuses) {
        // default stands in for the success only when no 2xx status is documented. With 200 and
        // default, default is an error; with 404 and default, it is the success. A 304 does not
        // count as a success for this question, though it is listed among the empty ones below.
        const bool success
                = isSuccessStatus(status) || (!hasSuccess && status == QLatin1String("default"));
        // Successes share the hint Response, while errors carry their status, so that several
        // error schemas of one operation stay apart: getPet gives GetPetResponse, GetPetError404
        // and GetPetErrorDefault.
        const QString typeHint = hint
                                 + (success ? QStringLiteral("Response")
                                            : QStringLiteral("Error") + statusName(status));
        // Comes before the branch for statuses without a body, because a 204 or 304 may still
        // document headers.
        planResponseHeaders(responses.member(status), plan, headerNames);
        if (isBodilessStatus(status)) {
            const NodeRef content
                    = documents.resolve(responses.member(status)).member(QStringLiteral("content"));
            // The content is read for the warning alone. It never reaches planResponse(), so no
            // model is made for it.
            if (!content.isNull() && content.node->isMapping() && !content.node->members.empty())
                documents.warning(content, QStringLiteral("a %1 response has no content (RFC "
                                                          "9110); the content described for it "
                                                          "is ignored")
                                                   .arg(status));
            plan.emptySuccessStatuses.append(status);
            continue;
        }
        ResponsePlan response = planResponse(status, responses.member(status), typeHint);
        if (!success) {
            // An error without content has no value to read and is not recorded. A success without
            // content is, further down, because the status itself has to be known as a success.
            if (response.kind != ResponsePlan::Kind::None)
                plan.errors.push_back(std::move(response));
            continue;
        }
        if (response.kind == ResponsePlan::Kind::None) {
            plan.emptySuccessStatuses.append(status);
            continue;
        }
        // An operation has one typed result, the first in sorted order. With JSON for both 200 and
        // 201, the one for 200 is kept.
        if (!chosen) {
            plan.success = std::move(response);
            chosen = true;
        }
    }
}

// Gives the index of a scheme in the plan, or -1 when it cannot be used. Schemes are planned on
// first mention, so one that no requirement names never enters the plan. Both outcomes are
// remembered, which keeps indexes stable and creates one entry per unusable scheme. After -1 the
// name is certain to be in unusableIndexes, which planSecurity() relies on.
int OperationPlanner::schemeIndex(const QString &name, const NodeRef &site)
{
    if (const auto found = schemeIndexes.constFind(name); found != schemeIndexes.constEnd())
        return found.value();
    if (unusableIndexes.contains(name))
        return -1;
    const NodeRef scheme = documents.resolve(documents.root()
                                                     .member(QStringLiteral("components"))
                                                     .member(QStringLiteral("securitySchemes"))
                                                     .member(name));
    QString reason;
    std::optional<SecuritySchemePlan> plan = planScheme(name, scheme, reason);
    if (!plan) {
        unusableIndexes.insert(name, unusableSchemes.size());
        // The warning points at the scheme's definition, or at the requirement that named it when
        // there is no definition to point at.
        unusableSchemes.push_back({ scheme.isNull() ? site : scheme,
                                    QStringLiteral("security scheme '%1' %2").arg(name, reason),
                                    {},
                                    {} });
        return -1;
    }
    const int index = int(schemes.size());
    schemes.push_back(*plan);
    schemeIndexes.insert(name, index);
    return index;
}

// OpenAPI Specification, "Security Scheme Object": the type says where the
// credential goes; an http scheme other than basic and bearer sends it
// after its own scheme name ("Authorization: <scheme> <credential>"), as
// RFC 9110 "Authentication Scheme" has every scheme do.
std::optional<SecuritySchemePlan> OperationPlanner::planScheme(const QString &name,
                                                               const NodeRef &scheme,
                                                               QString &reason) const
{
    if (scheme.isNull() || !scheme.node->isMapping()) {
        reason = QStringLiteral("is not under components/securitySchemes");
        return std::nullopt;
    }
    SecuritySchemePlan plan;
    plan.name = name;
    const QString type = text(scheme, "type");
    if (type == QLatin1String("apiKey"))
        reason = planApiKeyScheme(scheme, plan);
    else if (type == QLatin1String("http"))
        reason = planHttpScheme(scheme, plan);
    else if (type == QLatin1String("oauth2") || type == QLatin1String("openIdConnect"))
        plan.kind = SecuritySchemePlan::Kind::Bearer;
    else if (type == QLatin1String("mutualTLS"))
        plan.kind = SecuritySchemePlan::Kind::MutualTls;
    else
        reason = QStringLiteral("has the type '%1'").arg(type);
    // A non-empty reason is the only sign of failure from the two helpers, so a new branch that
    // refuses a scheme has to set one.
    if (!reason.isEmpty())
        return std::nullopt;
    return plan;
}

bool OperationPlanner::declaresSecurity() const
{
    const NodeRef schemes = documents.root()
                                    .member(QStringLiteral("components"))
                                    .member(QStringLiteral("securitySchemes"));
    const bool hasSchemes
            = !schemes.isNull() && schemes.node->isMapping() && !schemes.node->members.empty();
    // An empty list at the root counts as a declaration too, since only its absence gives a null
    // reference. Such a description says on purpose that nothing is needed and must not fall back
    // to the API object's default security.
    return hasSchemes || !documents.root().member(QStringLiteral("security")).isNull();
}

void OperationPlanner::planSecurity(const NodeRef &operation, OperationPlan &plan)
{
    // A list on the operation replaces the one at the root and is not merged with it. That
    // includes an empty list, which leaves plan.security empty and so sends the operation without
    // credentials.
    NodeRef requirements = operation.member(QStringLiteral("security"));
    if (requirements.isNull())
        requirements = documents.root().member(QStringLiteral("security"));
    if (requirements.isNull()) {
        plan.defaultSecurity = !declaresSecurity();
        return;
    }
    if (!requirements.node->isSequence())
        return;
    // A set, so an operation that names the same unusable scheme in several alternatives is
    // counted for it once.
    QSet<size_t> unusable;
    bool anyAlternative = false;
    for (size_t i = 0; i < requirements.node->items.size(); ++i) {
        const NodeRef requirement = requirements.item(i);
        if (!requirement.node->isMapping())
            continue;
        anyAlternative = true;
        QList<int> alternative;
        bool usable = true;
        // All schemes of an alternative apply together, so one unusable scheme drops the whole
        // alternative. The loop still goes on, so that every unusable scheme in it is recorded.
        // With A unusable, {A, B} or {C} leaves {C} alone. An empty mapping runs through no scheme
        // and stays as the empty, optional alternative.
        for (const auto &member : requirement.node->members) {
            const int index = schemeIndex(member.first, requirement.member(member.first));
            if (index >= 0) {
                alternative.append(index);
                continue;
            }
            usable = false;
            unusable.insert(unusableIndexes.value(member.first));
        }
        if (usable)
            plan.security.push_back(alternative);
    }
    // Waits until all alternatives are read, because only then is it known whether the operation
    // has any credentials left.
    for (size_t index : std::as_const(unusable)) {
        UnusableScheme &scheme = unusableSchemes[index];
        scheme.operations.append(plan.key);
        if (anyAlternative && plan.security.empty())
            scheme.withoutCredentials.append(plan.key);
    }
}

// One warning per scheme, once every operation is planned, naming the
// operations that lose credentials by it.
void OperationPlanner::reportUnusableSchemes()
{
    const auto names = [](const QStringList &operations) {
        // Keeps the message readable in a large description: ten operations are shown as the first
        // eight followed by "and 2 more".
        constexpr qsizetype shown = 8;
        QString list = operations.mid(0, shown).join(QStringLiteral(", "));
        if (operations.size() > shown)
            list += QStringLiteral(" and %1 more").arg(operations.size() - shown);
        return list;
    };
    for (const UnusableScheme &scheme : unusableSchemes) {
        if (scheme.operations.isEmpty())
            continue;
        QString message
                = scheme.reason
                  + QStringLiteral("; the security requirements that name it are left "
                                   "out of %1 %2: %3")
                            .arg(scheme.operations.size())
                            .arg(scheme.operations.size() == 1 ? QStringLiteral("operation")
                                                               : QStringLiteral("operations"),
                                 names(scheme.operations));
        if (!scheme.withoutCredentials.isEmpty()) {
            message += QStringLiteral("; %1 %2 no credentials at all")
                               .arg(names(scheme.withoutCredentials),
                                    scheme.withoutCredentials.size() == 1 ? QStringLiteral("sends")
                                                                          : QStringLiteral("send"));
        }
        documents.warning(scheme.site, message);
    }
}

// Accepts a null reference, which planServers() passes for the default server: the URL is then
// empty and becomes {origin}.
ServerPlan OperationPlanner::planServer(const NodeRef &server)
{
    ServerPlan plan;
    QString url = text(server, "url");
    plan.description = text(server, "description");
    const NodeRef variables = server.member(QStringLiteral("variables"));
    UniqueNames names;
    if (!variables.isNull() && variables.node->isMapping()) {
        for (const auto &member : variables.node->members) {
            const NodeRef variable = variables.member(member.first);
            ServerVariablePlan v;
            v.name = member.first;
            // The declared names are reserved before origin is claimed below, so a description
            // with a variable of that name keeps it and the added one gets a number.
            names.reserve(v.name);
            v.defaultValue = text(variable, "default");
            v.description = text(variable, "description");
            if (const SourceNode *values = variable.node && variable.node->isMapping()
                                                   ? variable.node->member(QStringLiteral("enum"))
                                                   : nullptr;
                values && values->isSequence()) {
                for (const SourceNode *value : values->items)
                    v.enumValues.append(value->text);
            }
            plan.variables.push_back(v);
        }
    }
    while (url.endsWith(u'/'))
        url.chop(1);
    if (!isAbsoluteServerUrl(url)) {
        // Relative to where the description is served: the caller supplies
        // that place as the variable origin.
        ServerVariablePlan origin;
        origin.name = names.claim(QStringLiteral("origin"));
        origin.defaultValue = QStringLiteral("http://localhost");
        origin.description = QStringLiteral("Scheme, host and port of the place the OpenAPI "
                                            "description is served from");
        // A relative URL gets the slash it may lack: both v2 and /v2 give {origin}/v2, while an
        // empty one gives {origin} without anything after it.
        const QString path = url.isEmpty() || url.startsWith(u'/') ? url : u'/' + url;
        url = u'{' + origin.name + u'}' + path;
        plan.variables.push_back(origin);
    }
    plan.urlTemplate = url;
    return plan;
}

// The nearest list wins: operation, then path item, then root. An empty list does not count as one
// and falls through to the next level. The result is an index into serverLists, where operations
// with equal lists share one entry.
int OperationPlanner::planServers(const NodeRef &item, const NodeRef &operation)
{
    NodeRef servers = operation.member(QStringLiteral("servers"));
    if (servers.isNull() || !servers.node->isSequence() || servers.node->items.empty())
        servers = item.member(QStringLiteral("servers"));
    if (servers.isNull() || !servers.node->isSequence() || servers.node->items.empty())
        servers = documents.root().member(QStringLiteral("servers"));
    std::vector<ServerPlan> list;
    if (!servers.isNull() && servers.node->isSequence()) {
        for (size_t i = 0; i < servers.node->items.size(); ++i) {
            if (servers.node->items[i]->isMapping())
                list.push_back(planServer(servers.item(i)));
        }
    }
    if (list.empty()) {
        // OpenAPI Specification: without servers, the default is a server
        // with the URL /.
        list.push_back(planServer(NodeRef()));
    }
    // Two lists are equal when this text is. Descriptions are part of it, so lists that differ
    // only in their documentation stay separate and neither loses its text. A field added to the
    // server plans belongs in here too, or lists that differ in it would be merged.
    QString key;
    for (const ServerPlan &server : list) {
        key += server.urlTemplate + u'\n' + server.description + u'\n';
        for (const ServerVariablePlan &v : server.variables)
            key += v.name + u'=' + v.defaultValue + u'|' + v.enumValues.join(u'|') + u'|'
                   + v.description + u'\n';
    }
    if (const auto found = serverListIndexes.constFind(key); found != serverListIndexes.constEnd())
        return found.value();
    const int index = int(serverLists.size());
    serverLists.push_back(std::move(list));
    serverListIndexes.insert(key, index);
    return index;
}

// The client object after the classes, and the accessor of each class: the
// tag in lower camel case (the class name for untagged operations), kept
// clear of the members of VelBaseApi and of each other.
void OperationPlanner::nameClient(ApiPlan &plan, UniqueNames &classNames, UniqueNames &fileNames)
{
    // Without classes there is nothing to hand out, and both client names stay empty.
    if (plan.classes.empty())
        return;
    // Claimed after the models and the classes, so it is the client that gives way and gets a
    // number when one of them is called Client.
    plan.clientName = classNames.claim(QStringLiteral("Client"));
    plan.clientFileBaseName = fileNames.claim(plan.clientName.toLower());
    UniqueNames accessors;
    for (ApiClassPlan &c : plan.classes) {
        // A tag whose name is a base class member falls back to the class name, which ends in Api:
        // thread becomes threadApi. If that is reserved or in use as well, numbers from 2 are
        // tried. The last claim then returns the name unchanged, as the loop has made sure it is
        // free.
        QString base = memberIdentifier(c.tag.isEmpty() ? c.name : c.tag);
        if (isApiMemberName(base))
            base = memberIdentifier(c.name);
        QString name = base;
        for (int n = 2; isApiMemberName(name) || accessors.isTaken(name); ++n)
            name = base + QString::number(n);
        c.accessor = accessors.claim(name);
    }
}

// Turns the queued operations into the final plan. It moves schemes, server lists and operations
// out of the planner, so it can be called once only. Names are claimed in order of importance,
// models first, then API classes, the client, and last the structures, because whoever comes later
// gets the number.
ApiPlan OperationPlanner::finish(const ModelPlan &models)
{
    ApiPlan plan;
    plan.schemes = std::move(schemes);
    plan.serverLists = std::move(serverLists);

    UniqueNames classNames;
    // File names are compared without case because some file systems do not tell Pet and pet
    // apart, and one generated file would overwrite the other. The umbrella header's name is
    // reserved for the same reason.
    UniqueNames fileNames(Qt::CaseInsensitive);
    for (const ClassPlan &c : models.classes) {
        classNames.reserve(c.name);
        fileNames.reserve(c.fileBaseName);
    }
    fileNames.reserve(umbrellaBaseName(models.cppNamespace));

    // Tags in the order the document lists them, then in the order of
    // first use; untagged operations last.
    QStringList tags;
    QHash<QString, QString> tagDescriptions;
    if (const NodeRef list = documents.root().member(QStringLiteral("tags"));
        !list.isNull() && list.node->isSequence()) {
        for (size_t i = 0; i < list.node->items.size(); ++i) {
            const NodeRef tag = list.item(i);
            const QString name = text(tag, "name");
            if (!name.isEmpty() && !tags.contains(name)) {
                tags.append(name);
                tagDescriptions.insert(name, text(tag, "description"));
            }
        }
    }
    QStringList used;
    bool untagged = false;
    for (const PendingOperation &operation : operations) {
        if (operation.tag.isEmpty())
            untagged = true;
        else if (!used.contains(operation.tag))
            used.append(operation.tag);
    }
    // A listed tag without operations makes no class. If the description lists store, pets and
    // admin, and operations use users, pets and store in that order, the classes come as store,
    // pets, users. The empty tag for untagged operations is appended after these.
    QStringList order;
    for (const QString &tag : tags) {
        if (used.contains(tag))
            order.append(tag);
    }
    for (const QString &tag : used) {
        if (!order.contains(tag))
            order.append(tag);
    }
    if (untagged)
        order.append(QString());

    for (const QString &tag : order) {
        ApiClassPlan c;
        c.tag = tag;
        c.description = tagDescriptions.value(tag);
        // Untagged operations go to DefaultApi. As they come last, a real tag that leads to the
        // same name keeps it and theirs is numbered.
        const QString base = tag.isEmpty() ? QStringLiteral("Default") : typeIdentifier(tag);
        c.name = classNames.claim(base + QStringLiteral("Api"));
        c.fileBaseName = fileNames.claim(c.name.toLower());
        // One set per class: two classes may each have a method list, but not one class twice.
        UniqueNames methods;
        // The method, its Impl and its Error helper all stay clear of every
        // other name of the class.
        const auto claimMethod = [&methods](const QString &base) {
            QString name = base;
            // Checks the helpers' names as well as the method's own, so the order of operations
            // does not matter. If getPetError is there first, getPet would need that name for its
            // error accessor and becomes getPet2; if getPet is first, getPetError becomes
            // getPetError2.
            for (int n = 2; isApiMemberName(name) || methods.isTaken(name)
                            || methods.isTaken(name + QStringLiteral("Impl"))
                            || methods.isTaken(name + QStringLiteral("Error"))
                            || methods.isTaken(name + QStringLiteral("ResponseHeaders"));
                 ++n)
                name = base + QString::number(n);
            methods.reserve(name);
            methods.reserve(name + QStringLiteral("Impl"));
            methods.reserve(name + QStringLiteral("Error"));
            methods.reserve(capitalized(name) + QStringLiteral("Parameters"));
            methods.reserve(capitalized(name) + QStringLiteral("ResponseHeaders"));
            methods.reserve(name + QStringLiteral("ResponseHeaders"));
            return name;
        };
        for (PendingOperation &operation : operations) {
            if (operation.tag != tag)
                continue;
            // Only the plan is moved out. The tag stays in the pending operation, since this loop
            // compares it again for each later class. Each operation has one tag, so its plan is
            // moved exactly once.
            OperationPlan op = std::move(operation.plan);
            op.identifier = claimMethod(op.identifier);
            // Taken out before op is copied, so neither the stored operation nor the copies made
            // for variants carry the list along.
            std::vector<BodyPlan> variants = std::move(op.bodyVariants);
            op.bodyVariants.clear();
            c.operations.push_back(op);
            // Then a method per other kind of body, named after the kind;
            // the documented errors are read with the operation's accessors.
            for (BodyPlan &variant : variants) {
                // A copy of the finished operation, so parameters, responses, security and servers
                // match, and only the body and the names differ. It builds on the final
                // identifier: if submit was numbered to submit2, its form variant is
                // submit2AsForm.
                OperationPlan sent = op;
                sent.variantOf = op.identifier;
                sent.errors.clear();
                sent.identifier = claimMethod(op.identifier + QStringLiteral("As")
                                              + bodyKindName(variant.kind));
                sent.body = std::move(variant);
                c.operations.push_back(std::move(sent));
            }
        }
        plan.classes.push_back(std::move(c));
    }
    // Comes before the structures below are named, so a structure cannot take the name of the
    // client from it.
    nameClient(plan, classNames, fileNames);
    // The namespace-level structures after every class is named: a class
    // keeps its name, a structure gets 2, 3, ... when it meets a model, a
    // class or another structure.
    for (ApiClassPlan &c : plan.classes) {
        // The class name is in front because methods of different classes may share a name:
        // PetsApi and list give PetsApiListParameters. An operation with neither optional parts
        // nor response headers leaves both names empty.
        for (OperationPlan &op : c.operations) {
            if (op.hasOptionalPart())
                op.parametersName = classNames.claim(c.name + capitalized(op.identifier)
                                                     + QStringLiteral("Parameters"));
            if (op.responseHeaders.empty())
                continue;
            op.responseHeadersName = classNames.claim(c.name + capitalized(op.identifier)
                                                      + QStringLiteral("ResponseHeaders"));
            for (ParameterPlan &header : op.responseHeaders) {
                // Done here because only the finished models tell an enum from an object. The
                // facts are replaced as a whole, so constraints of the old type do not stay with a
                // value that is now plain text.
                if (!isHeaderType(header.facts.type, models)) {
                    header.facts = ValueFacts();
                    header.facts.type = TypeRef::of(TypeRef::Kind::String);
                }
            }
        }
    }
    return plan;
}

} // namespace Velmora::Generator
