#include "modelplanner.h"

#include <QtCore/qcryptographichash.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qregularexpression.h>

#include <cmath>
#include <functional>

namespace Velmora::Generator {

namespace {

const QString keyRef = QStringLiteral("$ref");

// Keywords beside a 3.1 `$ref` that annotate the referenced type rather
// than add to it.
bool isAnnotation(const QString &key)
{
    static const QSet<QString> annotations = {
        QStringLiteral("$ref"),         QStringLiteral("summary"),  QStringLiteral("description"),
        QStringLiteral("$comment"),     QStringLiteral("readOnly"), QStringLiteral("writeOnly"),
        QStringLiteral("deprecated"),   QStringLiteral("default"),  QStringLiteral("example"),
        QStringLiteral("examples"),     QStringLiteral("title"),    QStringLiteral("nullable"),
        QStringLiteral("externalDocs"), QStringLiteral("xml"),
    };
    return annotations.contains(key);
}

// The names of JSON Schema's types in a list, without "null" and names
// that are none, each once.
QStringList knownTypes(const QStringList &types)
{
    static const QSet<QString> known = {
        QStringLiteral("string"),  QStringLiteral("integer"), QStringLiteral("number"),
        QStringLiteral("boolean"), QStringLiteral("array"),   QStringLiteral("object"),
    };
    QStringList result;
    for (const QString &type : types) {
        if (known.contains(type) && !result.contains(type))
            result.append(type);
    }
    return result;
}

// Keywords that constrain a value whose type another part of a schema
// gives.
bool isConstraint(const QString &key)
{
    static const QSet<QString> constraints = {
        QStringLiteral("minLength"),        QStringLiteral("maxLength"),
        QStringLiteral("pattern"),          QStringLiteral("minimum"),
        QStringLiteral("maximum"),          QStringLiteral("exclusiveMinimum"),
        QStringLiteral("exclusiveMaximum"), QStringLiteral("multipleOf"),
        QStringLiteral("minItems"),         QStringLiteral("maxItems"),
        QStringLiteral("uniqueItems"),      QStringLiteral("const"),
        QStringLiteral("format"),           QStringLiteral("contentEncoding"),
        QStringLiteral("contentMediaType"),
    };
    return constraints.contains(key);
}

// Keywords that never give a schema a shape of its own: annotations,
// constraints, extensions and identifiers.
bool addsNoShape(const QString &key)
{
    return (isAnnotation(key) && key != QLatin1String("$ref")) || isConstraint(key)
           || key.startsWith(QLatin1String("x-")) || key == QLatin1String("$id")
           || key == QLatin1String("$schema") || key == QLatin1String("$anchor");
}

QString lastPointerToken(const QString &pointer)
{
    return unescapePointerToken(pointer.section(u'/', -1));
}

// A schema at a place that names it (components/schemas, $defs).
bool isNamedPlace(const QString &pointer)
{
    static const QRegularExpression named(QStringLiteral("/(schemas|\\$defs|definitions)/[^/]+$"));
    return named.match(pointer).hasMatch();
}

// True when a title reads as the name of a schema ("Fraud details") rather
// than a sentence about it: a few words, no full stop at the end.
bool titleNamesSchema(const QString &title)
{
    const QString text = title.trimmed();
    if (text.isEmpty() || text.size() > 64 || text.endsWith(u'.'))
        return false;
    return text.split(u' ', Qt::SkipEmptyParts).size() <= 5;
}

// The stricter of two constraints on one value, where both give one.
void mergeConstraints(Constraints &into, const Constraints &more)
{
    const auto larger = [](std::optional<qint64> &a, std::optional<qint64> b) {
        if (b && (!a || *b > *a))
            a = b;
    };
    const auto smaller = [](std::optional<qint64> &a, std::optional<qint64> b) {
        if (b && (!a || *b < *a))
            a = b;
    };
    larger(into.minLength, more.minLength);
    smaller(into.maxLength, more.maxLength);
    larger(into.minItems, more.minItems);
    smaller(into.maxItems, more.maxItems);
    into.uniqueItems = into.uniqueItems || more.uniqueItems;
    if (into.pattern.isEmpty())
        into.pattern = more.pattern;
    if (more.minimum
        && (!into.minimum || *more.minimum > *into.minimum
            || (*more.minimum == *into.minimum && more.exclusiveMinimum))) {
        into.minimum = more.minimum;
        into.exclusiveMinimum = more.exclusiveMinimum;
    }
    if (more.maximum
        && (!into.maximum || *more.maximum < *into.maximum
            || (*more.maximum == *into.maximum && more.exclusiveMaximum))) {
        into.maximum = more.maximum;
        into.exclusiveMaximum = more.exclusiveMaximum;
    }
    if (more.multipleOf)
        into.multipleOf = more.multipleOf;
    if (!more.constValue.isUndefined())
        into.constValue = more.constValue;
}

bool containsModel(const TypeRef &type, const std::function<bool(int)> &test)
{
    if (type.kind == TypeRef::Kind::Model)
        return test(type.model);
    return type.element && containsModel(*type.element, test);
}

std::optional<qint64> integerMember(const SourceNode *node, const QString &key)
{
    const SourceNode *value = node->member(key);
    if (!value || value->kind != SourceNode::Kind::Number)
        return std::nullopt;
    return qint64(value->number());
}

std::optional<double> numberMember(const SourceNode *node, const QString &key)
{
    const SourceNode *value = node->member(key);
    if (!value || value->kind != SourceNode::Kind::Number)
        return std::nullopt;
    return value->number();
}

QString alternativeName(const TypeRef &type, const std::vector<ClassPlan> &classes)
{
    switch (type.kind) {
    case TypeRef::Kind::String:
        return QStringLiteral("text");
    case TypeRef::Kind::Date:
        return QStringLiteral("date");
    case TypeRef::Kind::DateTime:
        return QStringLiteral("dateTime");
    case TypeRef::Kind::Bytes:
        return QStringLiteral("bytes");
    case TypeRef::Kind::Binary:
        return QStringLiteral("file");
    case TypeRef::Kind::Int32:
    case TypeRef::Kind::Int64:
        return QStringLiteral("integer");
    case TypeRef::Kind::Float:
    case TypeRef::Kind::Double:
        return QStringLiteral("number");
    case TypeRef::Kind::Boolean:
        return QStringLiteral("boolean");
    case TypeRef::Kind::JsonValue:
        return QStringLiteral("value");
    case TypeRef::Kind::JsonObject:
        return QStringLiteral("object");
    case TypeRef::Kind::Array:
        return QStringLiteral("list");
    case TypeRef::Kind::Map:
        return QStringLiteral("map");
    case TypeRef::Kind::Model:
        return memberIdentifier(classes[size_t(type.model)].name);
    }
    return QStringLiteral("value");
}

// The accessor a pattern names for a member: %1 stands for the member's
// name, %2 for it capitalized (set%2 of name is setName).
QString accessorName(const QString &pattern, const QString &member)
{
    return QString(pattern)
            .replace(QLatin1String("%1"), member)
            .replace(QLatin1String("%2"), capitalized(member));
}

// The accessor names claimed in one scope. The number a base name reached
// is kept: names are never given back, so the numbers below it stay taken,
// and a thousand members whose names all read alike take linear time.
struct AccessorScope
{
    QSet<QString> taken;
    QHash<QString, int> nextNumber;
};

// Claims a base name and every accessor derived from it in one scope.
QString claimAccessors(AccessorScope &scope, const QString &base, const QStringList &patterns)
{
    for (int n = scope.nextNumber.value(base, 1);; ++n) {
        const QString candidate = n == 1 ? base : base + QString::number(n);
        QStringList names;
        for (const QString &pattern : patterns)
            names.append(accessorName(pattern, candidate));
        bool free = true;
        for (const QString &name : names)
            free = free && !scope.taken.contains(name) && !isReservedIdentifier(name);
        if (!free)
            continue;
        for (const QString &name : names)
            scope.taken.insert(name);
        scope.nextNumber.insert(base, n + 1);
        return candidate;
    }
}

const QStringList propertyAccessors = {
    QStringLiteral("%1"),      QStringLiteral("set%2"),    QStringLiteral("has%2"),
    QStringLiteral("clear%2"), QStringLiteral("is%2Null"), QStringLiteral("set%2Null"),
};
const QStringList alternativeAccessors = {
    QStringLiteral("%1"),
    QStringLiteral("set%2"),
    QStringLiteral("is%2"),
    QStringLiteral("from%2"),
};

// The file name of a class, without extension: its name in lower case, cut
// short (with a digest that keeps it unique) where a file system would
// refuse it.
QString fileBaseNameOf(const QString &className)
{
    constexpr qsizetype longest = 100;
    QString base = className.toLower();
    if (base.size() > longest) {
        const QByteArray digest = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1)
                                          .toHex()
                                          .left(10);
        base = base.left(longest) + u'_' + QString::fromLatin1(digest);
    }
    return base;
}

} // namespace

bool Constraints::isEmpty() const
{
    return !minLength && !maxLength && pattern.isEmpty() && !minimum && !maximum && !multipleOf
           && !minItems && !maxItems && !uniqueItems && constValue.isUndefined()
           && (!element || element->isEmpty());
}

QString umbrellaBaseName(const QString &cppNamespace)
{
    // The header lives in the folder of the namespace, which its last part
    // names.
    return cppNamespace.section(QLatin1String("::"), -1).toLower();
}

namespace {

// YAML aliases can make a small file stand for an enormous value; a value
// beyond this many nodes is cut off (its remaining parts become null). The
// recursion stays within the nesting the reader allows.
constexpr int jsonNodeBudget = 100000;

QJsonValue toJsonValue(const SourceNode *node, int &budget)
{
    if (--budget < 0)
        return QJsonValue(QJsonValue::Null);
    switch (node->kind) {
    case SourceNode::Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case SourceNode::Kind::Boolean:
        return node->boolean();
    case SourceNode::Kind::Number: {
        bool isInteger = false;
        const qint64 integer = node->text.toLongLong(&isInteger);
        if (isInteger)
            return integer;
        return node->number();
    }
    case SourceNode::Kind::String:
        return node->text;
    case SourceNode::Kind::Sequence: {
        QJsonArray array;
        for (const SourceNode *item : node->items)
            array.append(toJsonValue(item, budget));
        return array;
    }
    case SourceNode::Kind::Mapping: {
        QJsonObject object;
        for (const auto &[key, value] : node->members)
            object.insert(key, toJsonValue(value, budget));
        return object;
    }
    }
    return QJsonValue();
}

} // namespace

void collectModels(const TypeRef &type, QList<int> &into)
{
    if (type.kind == TypeRef::Kind::Model && !into.contains(type.model))
        into.append(type.model);
    if (type.element)
        collectModels(*type.element, into);
}

QJsonValue toJsonValue(const SourceNode *node, bool *complete)
{
    int budget = jsonNodeBudget;
    const QJsonValue value = toJsonValue(node, budget);
    if (complete)
        *complete = budget >= 0;
    return value;
}

bool ModelPlanner::isTooDeep(const NodeRef &at)
{
    if (tooDeep)
        return true;
    if (nesting <= maxNesting)
        return false;
    tooDeep = true;
    documents.error(at, QStringLiteral("nesting deeper than %1 levels of schemas, references "
                                       "followed")
                                .arg(maxNesting));
    return true;
}

// A value of the document as JSON, or nothing with a warning when it is too
// large to hold: then no part of it is used.
QJsonValue ModelPlanner::jsonValueOf(const NodeRef &value)
{
    bool complete = true;
    const QJsonValue json = toJsonValue(value.node, &complete);
    if (complete)
        return json;
    documents.warning(value, QStringLiteral("the value holds more than %1 nodes (YAML aliases "
                                            "expanded); it is not used")
                                     .arg(jsonNodeBudget));
    return QJsonValue(QJsonValue::Undefined);
}

ModelPlanner::ModelPlanner(DocumentSet &documents, OpenApiVersion version,
                           const QString &cppNamespace)
    : documents(documents), version(version), cppNamespace(cppNamespace)
{
    static const char *const usedNames[] = {
        "QString",
        "QStringList",
        "QByteArray",
        "QDate",
        "QDateTime",
        "QJsonValue",
        "QJsonObject",
        "QJsonArray",
        "QJsonDocument",
        "QList",
        "QMap",
        "QSet",
        "QRegularExpression",
        "QLatin1String",
        "QChar",
        "QVariant",
        "QObject",
        "QStringLiteral",
        "Velmora",
        "Qt",
        "std",
        "Value",
        "Kind",
    };
    for (const char *name : usedNames)
        classNames.reserve(QString::fromLatin1(name));
    for (const QString &part : cppNamespace.split(QLatin1String("::")))
        classNames.reserve(part);
    // The umbrella header shares the folder with the models; Windows
    // refuses files named after its devices.
    for (const char *device : { "con", "prn", "aux", "nul" })
        fileNames.reserve(QString::fromLatin1(device));
    for (int n = 0; n <= 9; ++n) {
        fileNames.reserve(QStringLiteral("com%1").arg(n));
        fileNames.reserve(QStringLiteral("lpt%1").arg(n));
    }
    fileNames.reserve(umbrellaBaseName(cppNamespace));
}

void ModelPlanner::planComponents()
{
    const NodeRef schemas = documents.root()
                                    .member(QStringLiteral("components"))
                                    .member(QStringLiteral("schemas"));
    if (schemas.isNull())
        return;
    if (!schemas.node->isMapping()) {
        documents.error(schemas, QStringLiteral("components/schemas must be a mapping"));
        return;
    }
    // Every component's name is claimed first, so that inline classes named
    // after their place never take a name the description gives a schema.
    for (const auto &member : schemas.node->members)
        componentNames.insert(member.second, classNames.claim(typeIdentifier(member.first)));
    // A component that composes one inline class with annotations (allOf
    // of an object and a description) is that class, under its name.
    for (const auto &member : schemas.node->members) {
        const NodeRef schema = schemas.member(member.first);
        const SingleValue *single = singleValue(schema);
        if (single && !single->core.isNull() && !single->coreIsReference
            && !componentNames.contains(single->core.node) && shapeOf(single->core) != Shape::Value)
            componentNames.insert(single->core.node, componentNames.value(schema.node));
    }
    for (const auto &member : schemas.node->members) {
        // What the previous schema met too deep to plan inside it.
        planDeferredClasses();
        const NodeRef schema = schemas.member(member.first);
        const QString name = componentNames.value(schema.node);
        const Shape shape = shapeOf(schema);
        if (shape != Shape::Value) {
            classFor(schema, name, shape);
            continue;
        }
        const SingleValue *single = singleValue(schema);
        if (single && !single->core.isNull() && !single->coreIsReference
            && componentNames.value(single->core.node) == name) {
            const int index = classFor(single->core, name, shapeOf(single->core));
            classOfNode.insert(schema.node, index);
            ClassPlan &plan = classes[size_t(index)];
            for (const NodeRef &extra : single->extras) {
                const QString description = extra.node->stringMember(QStringLiteral("description"));
                if (!description.isEmpty())
                    plan.description = description;
                plan.deprecated
                        = plan.deprecated || extra.node->isTrue(QStringLiteral("deprecated"));
            }
            continue;
        }
        // A named schema that is no class becomes an alias of its type.
        ClassPlan alias;
        alias.kind = ClassPlan::Kind::Alias;
        alias.name = name;
        alias.fileBaseName = fileNames.claim(fileBaseNameOf(name));
        alias.origin = schema.pointer;
        alias.aliased = isPureReference(schema.node) ? referenceFacts(schema, name)
                                                     : inlineFacts(schema, name);
        alias.title = alias.aliased.title;
        alias.description = alias.aliased.description;
        classes.push_back(std::move(alias));
    }
    planDeferredClasses();
}

ValueFacts ModelPlanner::valueFacts(const NodeRef &schema, const QString &nameHint)
{
    const NestingLevel level(nesting);
    if (isTooDeep(schema))
        return {};
    if (schema.node && schema.node->isMapping() && schema.node->member(keyRef)
        && (!version.schemasAreJsonSchema() || isPureReference(schema.node)))
        return referenceFacts(schema, nameHint);
    if (schema.node && schema.node->isMapping() && schema.node->member(keyRef)) {
        // An OpenAPI 3.1 `$ref` with sibling keywords: annotations apply to
        // the referenced type, constraints narrow it, anything else makes
        // it an allOf of both.
        bool onlyAnnotations = true;
        for (const auto &member : schema.node->members)
            onlyAnnotations = onlyAnnotations && isAnnotation(member.first);
        if (onlyAnnotations) {
            ValueFacts facts = referenceFacts(schema, nameHint);
            readAnnotations(schema, facts);
            return facts;
        }
    }
    return inlineFacts(schema, nameHint);
}

ValueFacts ModelPlanner::referenceFacts(const NodeRef &site, const QString &nameHint)
{
    const NodeRef target = documents.resolve(site);
    ValueFacts facts;
    if (target.isNull())
        return facts; // reported by resolve(); a free-form value stands in
    if (int index = classOfNode.value(target.node, -1); index >= 0) {
        facts.type = TypeRef::modelType(index);
        readAnnotations(target, facts);
        QSet<const SourceNode *> visited;
        facts.nullable = facts.nullable || acceptsNull(target, visited);
    } else {
        const Shape shape = shapeOf(target);
        if (shape == Shape::Value) {
            // Named after the component where it is one, whoever refers to it first.
            facts = inlineFacts(target, componentNames.value(target.node, nameHint));
        } else {
            const QString name = componentNames.value(target.node, nameFor(target, nameHint));
            // A class with a name of its own met deep inside another's
            // planning takes its place now and is planned afterwards, from
            // the top. Unions are planned at once: what they derive from
            // depends on what their alternatives turn out to be.
            const bool ownName = componentNames.contains(target.node) || name != nameHint;
            const bool later = ownName && nesting > planOnItsOwnBeyond
                               && (shape == Shape::Object || shape == Shape::Enum)
                               && !classOfNode.contains(target.node);
            int index = -1;
            if (later) {
                index = registerClass(target, name, shape);
                deferredClasses.emplace_back(index, target);
            } else {
                index = classFor(target, name, shape);
            }
            facts.type = TypeRef::modelType(index);
            readAnnotations(target, facts);
            QSet<const SourceNode *> visited;
            facts.nullable = facts.nullable || acceptsNull(target, visited);
        }
    }
    // OpenAPI 3.1 lets a reference's own description replace the target's.
    if (version.schemasAreJsonSchema()) {
        const QString description = site.node->stringMember(QStringLiteral("description"));
        if (!description.isEmpty())
            facts.description = description;
    }
    return facts;
}

QString ModelPlanner::nameFor(const NodeRef &target, const QString &nameHint)
{
    // A schema under a name-giving keyword takes that name; one at any other
    // place is named after the place that refers to it.
    QString token = lastPointerToken(target.pointer);
    if (target.pointer != QLatin1String("#") && !isNamedPlace(target.pointer))
        return nameHint;
    if (target.pointer == QLatin1String("#")) {
        token = target.node->stringMember(QStringLiteral("title"));
        if (token.isEmpty())
            token = QFileInfo(target.document->path()).completeBaseName();
    }
    return typeIdentifier(token);
}

// The known types of a list of types, each once; the others are warned
// about and left out.
QStringList ModelPlanner::listedTypes(const NodeRef &schema)
{
    const QStringList listed = typeList(schema.node);
    for (const QString &type : listed) {
        if (type != QLatin1String("null") && knownTypes({ type }).isEmpty())
            documents.warning(
                    schema.member(QStringLiteral("type")),
                    QStringLiteral("unknown type '%1' is left out of the value's types").arg(type));
    }
    return knownTypes(listed);
}

QStringList ModelPlanner::typeList(const SourceNode *node) const
{
    QStringList types;
    const SourceNode *type
            = node && node->isMapping() ? node->member(QStringLiteral("type")) : nullptr;
    if (!type)
        return types;
    if (type->isSequence()) {
        for (const SourceNode *item : type->items)
            types.append(item->text);
    } else {
        types.append(type->text);
    }
    return types;
}

ModelPlanner::Shape ModelPlanner::shapeOf(const NodeRef &schema)
{
    const SourceNode *node = schema.node;
    if (!node || !node->isMapping())
        return Shape::Value;
    if (nullableAlternative(schema) || singleValue(schema))
        return Shape::Value;
    if (node->member(keyRef)) {
        if (!version.schemasAreJsonSchema() || isPureReference(node))
            return Shape::Value;
        for (const auto &member : node->members) {
            if (!isAnnotation(member.first))
                return Shape::Object;
        }
        return Shape::Value;
    }
    if (const SourceNode *values = node->member(QStringLiteral("enum"));
        values && values->isSequence()) {
        bool strings = true, integers = true, any = false;
        for (const SourceNode *value : values->items) {
            if (value->kind == SourceNode::Kind::Null)
                continue;
            any = true;
            strings = strings && value->isString();
            integers = integers && value->kind == SourceNode::Kind::Number
                       && !value->text.contains(u'.') && !value->text.contains(u'e')
                       && !value->text.contains(u'E');
        }
        if (any && (strings || integers))
            return Shape::Enum;
    }
    if (knownTypes(typeList(node)).size() > 1)
        return Shape::TypeList;
    const SourceNode *properties = node->member(QStringLiteral("properties"));
    const bool hasProperties
            = properties && properties->isMapping() && !properties->members.empty();
    const SourceNode *allOf = node->member(QStringLiteral("allOf"));
    const bool hasAllOf = allOf && allOf->isSequence() && !allOf->items.empty();
    for (const QString &keyword : { QStringLiteral("oneOf"), QStringLiteral("anyOf") }) {
        const SourceNode *members = node->member(keyword);
        if (!members || !members->isSequence() || members->items.empty())
            continue;
        // Beside properties or an allOf, and without a discriminator to
        // choose by, the alternatives add to an object.
        if ((hasProperties || hasAllOf) && !node->member(QStringLiteral("discriminator")))
            return Shape::Object;
        return keyword == QLatin1String("oneOf") ? Shape::OneOf : Shape::AnyOf;
    }
    if (hasAllOf || hasProperties)
        return Shape::Object;
    return Shape::Value;
}

const ModelPlanner::SingleValue *ModelPlanner::singleValue(const NodeRef &schema)
{
    if (!schema.node || !schema.node->isMapping())
        return nullptr;
    if (auto known = singleValues.find(schema.node); known != singleValues.end())
        return known->second.found ? &known->second : nullptr;
    // Asked again while it is being found (allOf of references that lead
    // back to it): no single value.
    singleValues.emplace(schema.node, SingleValue());
    SingleValue value;
    value.found = findSingleValue(schema, value);
    SingleValue &stored = singleValues[schema.node];
    stored = std::move(value);
    return stored.found ? &stored : nullptr;
}

bool ModelPlanner::findSingleValue(const NodeRef &schema, SingleValue &value)
{
    const SourceNode *node = schema.node;
    if (node->member(keyRef)) {
        // An OpenAPI 3.1 reference with constraints beside it narrows the
        // referenced value (one with only annotations is that value).
        if (!version.schemasAreJsonSchema() || isPureReference(node))
            return false;
        bool onlyAnnotations = true;
        for (const auto &[key, member] : node->members) {
            if (key != keyRef && !addsNoShape(key) && key != QLatin1String("type"))
                return false;
            onlyAnnotations = onlyAnnotations && isAnnotation(key);
        }
        if (onlyAnnotations)
            return false;
        value.core = schema;
        value.coreIsReference = true;
        value.extras.push_back(schema);
        return true;
    }
    QString keyword;
    for (const QString &candidate :
         { QStringLiteral("allOf"), QStringLiteral("oneOf"), QStringLiteral("anyOf") }) {
        const SourceNode *list = node->member(candidate);
        if (!list)
            continue;
        if (!keyword.isEmpty() || !list->isSequence() || list->items.empty())
            return false;
        if (candidate != QLatin1String("allOf") && list->items.size() != 1)
            return false;
        keyword = candidate;
    }
    if (keyword.isEmpty())
        return false;
    // The schema itself may only annotate; a discriminator of a single
    // alternative chooses nothing.
    for (const auto &[key, member] : node->members) {
        if (key == keyword || key == QLatin1String("type") || addsNoShape(key))
            continue;
        if (key == QLatin1String("discriminator") && keyword != QLatin1String("allOf"))
            continue;
        return false;
    }
    const NodeRef list = schema.member(keyword);
    bool haveCore = false;
    for (size_t i = 0; i < list.node->items.size(); ++i) {
        const NodeRef part = list.item(i);
        if (part.node->kind == SourceNode::Kind::Boolean && part.node->boolean())
            continue; // true adds nothing
        if (!part.node->isMapping())
            return false;
        bool extra = !part.node->member(keyRef);
        for (const auto &[key, member] : part.node->members) {
            const bool oneType = key == QLatin1String("type") && !member->isSequence();
            extra = extra && (addsNoShape(key) || oneType);
        }
        if (extra) {
            value.extras.push_back(part);
            continue;
        }
        if (haveCore)
            return false; // two parts with a shape: an object of both
        haveCore = true;
        value.core = part;
        value.coreIsReference = part.node->member(keyRef) != nullptr;
    }
    if (!haveCore) {
        // Only annotations and constraints: the first that names a type gives it.
        for (auto it = value.extras.begin(); it != value.extras.end(); ++it) {
            if (it->node->member(QStringLiteral("type"))) {
                value.core = *it;
                value.extras.erase(it);
                break;
            }
        }
    }
    // A base that others extend through allOf to be told apart by its
    // discriminator stays the base of a class of its own.
    if (keyword == QLatin1String("allOf") && value.coreIsReference
        && componentNames.contains(node)) {
        const NodeRef target = documents.resolve(value.core);
        if (!target.isNull() && target.node->isMapping()
            && target.node->member(QStringLiteral("discriminator")))
            return false;
    }
    value.extras.push_back(schema);
    // Every part that names a type names the core's.
    const QString coreType = value.core.isNull() ? QString() : declaredType(value.core);
    for (const NodeRef &extra : value.extras) {
        const QString type = extra.node->stringMember(QStringLiteral("type"));
        if (!type.isEmpty() && !coreType.isEmpty() && type != coreType)
            return false;
    }
    return true;
}

// The one type a schema declares, through references and single values;
// empty when it declares none or several.
QString ModelPlanner::declaredType(const NodeRef &part)
{
    const NestingLevel level(nesting);
    if (isTooDeep(part))
        return QString();
    NodeRef target = part;
    for (int depth = 0; depth < 32 && !target.isNull() && target.node->isMapping(); ++depth) {
        if (target.node->member(keyRef))
            target = documents.resolve(target);
        if (target.isNull() || !target.node->isMapping())
            break;
        if (const SourceNode *type = target.node->member(QStringLiteral("type")))
            return type->isString() ? type->text : QString();
        const SingleValue *single = singleValue(target);
        if (!single || single->core.isNull())
            break;
        target = single->core;
    }
    return QString();
}

ValueFacts ModelPlanner::singleValueFacts(const SingleValue &value, const QString &nameHint)
{
    const NestingLevel level(nesting);
    if (isTooDeep(value.core))
        return {};
    ValueFacts facts;
    if (value.coreIsReference)
        facts = referenceFacts(value.core, nameHint);
    else if (!value.core.isNull())
        facts = valueFacts(value.core, nameHint);
    const bool scalar = facts.type.kind != TypeRef::Kind::Model
                        && facts.type.kind != TypeRef::Kind::JsonValue
                        && facts.type.kind != TypeRef::Kind::JsonObject;
    for (const NodeRef &extra : value.extras) {
        readAnnotations(extra, facts);
        if (!scalar)
            continue;
        Constraints more;
        readConstraints(extra, more);
        mergeConstraints(facts.constraints, more);
        const QString format = extra.node->stringMember(QStringLiteral("format"));
        if (!format.isEmpty() && facts.type.kind == TypeRef::Kind::String)
            facts.type = scalarType(QStringLiteral("string"), format);
    }
    return facts;
}

// oneOf/anyOf of one schema and {type: 'null'}: a nullable value of it.
std::optional<NodeRef> ModelPlanner::nullableAlternative(const NodeRef &schema)
{
    for (const QString &keyword : { QStringLiteral("oneOf"), QStringLiteral("anyOf") }) {
        const NodeRef members = schema.member(keyword);
        if (members.isNull() || !members.node->isSequence() || members.node->items.size() != 2)
            continue;
        for (size_t i = 0; i < 2; ++i) {
            const SourceNode *candidate = members.node->items[i];
            if (candidate->isMapping()
                && candidate->stringMember(QStringLiteral("type")) == QLatin1String("null"))
                return members.item(1 - i);
        }
    }
    return std::nullopt;
}

// Whether null is valid for a schema: JSON Schema applies most keywords to
// one type only, so a schema without `type` (properties, an allOf of
// them) accepts null unless an enum, a const or its alternatives say
// otherwise; OpenAPI 3.0's `nullable` takes effect only beside a `type`.
// visited holds the schemas being asked, so that a cycle ends.
bool ModelPlanner::acceptsNull(const NodeRef &schema, QSet<const SourceNode *> &visited)
{
    const SourceNode *node = schema.node;
    if (!node)
        return false;
    if (node->kind == SourceNode::Kind::Boolean)
        return node->boolean();
    if (!node->isMapping() || visited.contains(node))
        return false;
    // Each schema asked on behalf of another is a level deeper.
    std::optional<NestingLevel> level;
    if (!visited.isEmpty()) {
        level.emplace(nesting);
        if (isTooDeep(schema))
            return false;
    }
    visited.insert(node);
    const bool result = acceptsNullOf(schema, visited);
    visited.remove(node);
    return result;
}

bool ModelPlanner::acceptsNullOf(const NodeRef &schema, QSet<const SourceNode *> &visited)
{
    const SourceNode *node = schema.node;
    if (node->member(keyRef)) {
        if (!acceptsNull(documents.resolve(schema), visited))
            return false;
        if (!version.schemasAreJsonSchema() || isPureReference(node))
            return true;
    }
    if (node->member(QStringLiteral("type")))
        return typeList(node).contains(QStringLiteral("null"))
               || node->isTrue(QStringLiteral("nullable"));
    if (const SourceNode *values = node->member(QStringLiteral("enum"))) {
        if (!values->isSequence())
            return false;
        for (const SourceNode *value : values->items) {
            if (value->kind == SourceNode::Kind::Null)
                return true;
        }
        return false;
    }
    if (const SourceNode *constant = node->member(QStringLiteral("const")))
        return constant->kind == SourceNode::Kind::Null;
    for (const QString &keyword : { QStringLiteral("oneOf"), QStringLiteral("anyOf") }) {
        const NodeRef members = schema.member(keyword);
        if (members.isNull() || !members.node->isSequence())
            continue;
        bool any = false;
        for (size_t i = 0; i < members.node->items.size() && !any; ++i)
            any = acceptsNull(members.item(i), visited);
        if (!any)
            return false;
    }
    const NodeRef allOf = schema.member(QStringLiteral("allOf"));
    if (!allOf.isNull() && allOf.node->isSequence()) {
        for (size_t i = 0; i < allOf.node->items.size(); ++i) {
            if (!acceptsNull(allOf.item(i), visited))
                return false;
        }
    }
    return true;
}

void ModelPlanner::readAnnotations(const NodeRef &schema, ValueFacts &facts)
{
    const SourceNode *node = schema.node;
    if (!node || !node->isMapping())
        return;
    const QString description = node->stringMember(QStringLiteral("description"));
    if (!description.isEmpty())
        facts.description = description;
    const QString title = node->stringMember(QStringLiteral("title"));
    if (!title.isEmpty())
        facts.title = title;
    facts.readOnly = facts.readOnly || node->isTrue(QStringLiteral("readOnly"));
    facts.writeOnly = facts.writeOnly || node->isTrue(QStringLiteral("writeOnly"));
    facts.deprecated = facts.deprecated || node->isTrue(QStringLiteral("deprecated"));
    facts.nullable = facts.nullable || node->isTrue(QStringLiteral("nullable"))
                     || typeList(node).contains(QStringLiteral("null"));
    if (node->member(QStringLiteral("default")))
        facts.defaultValue = jsonValueOf(schema.member(QStringLiteral("default")));
}

void ModelPlanner::readConstraints(const NodeRef &schema, Constraints &constraints)
{
    const SourceNode *node = schema.node;
    constraints.minLength = integerMember(node, QStringLiteral("minLength"));
    constraints.maxLength = integerMember(node, QStringLiteral("maxLength"));
    constraints.minItems = integerMember(node, QStringLiteral("minItems"));
    constraints.maxItems = integerMember(node, QStringLiteral("maxItems"));
    constraints.uniqueItems = node->isTrue(QStringLiteral("uniqueItems"));
    constraints.pattern = node->stringMember(QStringLiteral("pattern"));
    constraints.multipleOf = numberMember(node, QStringLiteral("multipleOf"));
    constraints.minimum = numberMember(node, QStringLiteral("minimum"));
    constraints.maximum = numberMember(node, QStringLiteral("maximum"));
    // OpenAPI 3.0 takes exclusive bounds as booleans beside the bounds,
    // JSON Schema 2020-12 (OpenAPI 3.1) as the bounds themselves.
    const auto readExclusive
            = [node](const QString &keyword, std::optional<double> &limit, bool &exclusive) {
                  const SourceNode *bound = node->member(keyword);
                  if (!bound)
                      return;
                  if (bound->kind == SourceNode::Kind::Number) {
                      limit = bound->number();
                      exclusive = true;
                  } else {
                      exclusive = bound->kind == SourceNode::Kind::Boolean && bound->boolean();
                  }
              };
    readExclusive(QStringLiteral("exclusiveMinimum"), constraints.minimum,
                  constraints.exclusiveMinimum);
    readExclusive(QStringLiteral("exclusiveMaximum"), constraints.maximum,
                  constraints.exclusiveMaximum);
    if (!constraints.pattern.isEmpty() && !QRegularExpression(constraints.pattern).isValid()) {
        documents.warning(schema.member(QStringLiteral("pattern")),
                          QStringLiteral("pattern is not a valid regular expression; it is not "
                                         "checked"));
        constraints.pattern.clear();
    }
    if (constraints.multipleOf && !(*constraints.multipleOf > 0)) {
        documents.warning(schema.member(QStringLiteral("multipleOf")),
                          QStringLiteral("multipleOf must be greater than 0; it is not checked"));
        constraints.multipleOf.reset();
    }
    if (node->member(QStringLiteral("const")))
        constraints.constValue = jsonValueOf(schema.member(QStringLiteral("const")));
}

TypeRef ModelPlanner::scalarType(const QString &type, const QString &format)
{
    using Kind = TypeRef::Kind;
    if (type == QLatin1String("string")) {
        if (format == QLatin1String("date"))
            return TypeRef::of(Kind::Date);
        if (format == QLatin1String("date-time"))
            return TypeRef::of(Kind::DateTime);
        if (format == QLatin1String("byte"))
            return TypeRef::of(Kind::Bytes);
        if (format == QLatin1String("binary"))
            return TypeRef::of(Kind::Binary);
        return TypeRef::of(Kind::String);
    }
    if (type == QLatin1String("integer"))
        return TypeRef::of(format == QLatin1String("int32") ? Kind::Int32 : Kind::Int64);
    if (type == QLatin1String("number"))
        return TypeRef::of(format == QLatin1String("float") ? Kind::Float : Kind::Double);
    if (type == QLatin1String("boolean"))
        return TypeRef::of(Kind::Boolean);
    return TypeRef::of(Kind::JsonValue);
}

ValueFacts ModelPlanner::inlineFacts(const NodeRef &schema, const QString &nameHint)
{
    ValueFacts facts;
    const SourceNode *node = schema.node;
    if (!node)
        return facts;
    if (node->kind == SourceNode::Kind::Boolean)
        return facts; // true (anything) or false (nothing): a free-form value
    if (!node->isMapping()) {
        documents.error(schema, QStringLiteral("a schema must be a mapping or a boolean"));
        return facts;
    }
    // A schema reached again (an alias used in many places) has the facts it
    // had the first time; its inline classes exist by then.
    if (auto known = inlineCache.constFind(node); known != inlineCache.constEnd())
        return *known;
    // Met again while its facts are being found: with a class in between
    // (an array of objects whose member is the array), that class holds it
    // and its type is found again; without, it would contain itself.
    const auto entered = inlineInProgress.constFind(node);
    const bool reentered = entered != inlineInProgress.constEnd();
    const int enteredWith = reentered ? *entered : -1;
    if (reentered && enteredWith == classesInProgress) {
        documents.warning(schema, QStringLiteral("a schema that contains itself without an "
                                                 "object in between cannot be a C++ type; it is "
                                                 "held as a free-form QJsonValue"));
        return facts;
    }
    inlineInProgress.insert(node, classesInProgress);
    facts = inlineFactsOf(schema, nameHint);
    if (reentered)
        inlineInProgress.insert(node, enteredWith);
    else
        inlineInProgress.remove(node);
    inlineCache.insert(node, facts);
    return facts;
}

ValueFacts ModelPlanner::inlineFactsOf(const NodeRef &schema, const QString &nameHint)
{
    const SourceNode *node = schema.node;
    if (const SingleValue *single = singleValue(schema))
        return singleValueFacts(*single, nameHint);

    ValueFacts facts;
    readAnnotations(schema, facts);
    readConstraints(schema, facts.constraints);
    if (std::optional<NodeRef> other = nullableAlternative(schema)) {
        ValueFacts inner = valueFacts(*other, nameHint);
        inner.nullable = true;
        if (!facts.description.isEmpty())
            inner.description = facts.description;
        if (!facts.title.isEmpty())
            inner.title = facts.title;
        return inner;
    }

    // `type` is a name or, in OpenAPI 3.1, a list of names that may hold
    // "null"; a list with one known type besides is that type.
    QStringList types = typeList(node);
    types.removeAll(QStringLiteral("null"));
    if (types.size() > 1)
        types = listedTypes(schema);
    if (const SourceNode *values = node->member(QStringLiteral("enum"));
        values && values->isSequence()) {
        for (const SourceNode *value : values->items)
            facts.nullable = facts.nullable || value->kind == SourceNode::Kind::Null;
    }
    QSet<const SourceNode *> visited;
    facts.nullable = facts.nullable || acceptsNull(schema, visited);

    const Shape shape = shapeOf(schema);
    const QString format = node->stringMember(QStringLiteral("format"));
    if (shape != Shape::Value) {
        facts.type = TypeRef::modelType(titledClass(schema, nameHint, shape));
        facts.constraints = {};
        return facts;
    }
    if (types.isEmpty() && node->member(QStringLiteral("items"))) {
        types.append(QStringLiteral("array"));
    } else if (types.isEmpty() && !facts.constraints.constValue.isUndefined()) {
        const QJsonValue constant = facts.constraints.constValue;
        if (constant.isString())
            types.append(QStringLiteral("string"));
        else if (constant.isBool())
            types.append(QStringLiteral("boolean"));
        else if (constant.isDouble())
            types.append(std::floor(constant.toDouble()) == constant.toDouble()
                                 ? QStringLiteral("integer")
                                 : QStringLiteral("number"));
    }

    if (types.size() == 1) {
        const QString &type = types.front();
        if (type == QLatin1String("array")) {
            const NodeRef items = schema.member(QStringLiteral("items"));
            ValueFacts element;
            if (!items.isNull())
                element = valueFacts(items, nameHint + QStringLiteral("Item"));
            facts.type = TypeRef::container(TypeRef::Kind::Array, element.type);
            if (!element.constraints.isEmpty())
                facts.constraints.element = std::make_shared<Constraints>(element.constraints);
        } else if (type == QLatin1String("object")) {
            const NodeRef extra = schema.member(QStringLiteral("additionalProperties"));
            const bool typed
                    = !extra.isNull() && extra.node->isMapping() && !extra.node->members.empty();
            if (typed) {
                ValueFacts element = valueFacts(extra, nameHint + QStringLiteral("Value"));
                facts.type = TypeRef::container(TypeRef::Kind::Map, element.type);
                if (!element.constraints.isEmpty())
                    facts.constraints.element = std::make_shared<Constraints>(element.constraints);
            } else {
                facts.type = TypeRef::of(TypeRef::Kind::JsonObject);
            }
        } else if (type == QLatin1String("string") || type == QLatin1String("integer")
                   || type == QLatin1String("number") || type == QLatin1String("boolean")) {
            facts.type = scalarType(type, format);
        } else {
            documents.warning(schema.member(QStringLiteral("type")),
                              QStringLiteral("unknown type '%1'; the value is held as a "
                                             "free-form QJsonValue")
                                      .arg(type));
        }
    } else if (types.isEmpty() && node->member(QStringLiteral("properties"))) {
        facts.type = TypeRef::of(TypeRef::Kind::JsonObject);
    }
    return facts;
}

int ModelPlanner::classFor(const NodeRef &schema, const QString &name, Shape shape)
{
    if (int index = classOfNode.value(schema.node, -1); index >= 0)
        return index;
    const int index = registerClass(schema, name, shape);
    planClass(index, schema);
    return index;
}

// Names the class of a schema and holds its place: references met while it
// is planned, or before, find it.
int ModelPlanner::registerClass(const NodeRef &schema, const QString &name, Shape shape)
{
    const int index = int(classes.size());
    classOfNode.insert(schema.node, index);
    schemaOfClass.insert(schema.node, schema);
    ClassPlan placeholder;
    placeholder.name = componentNames.contains(schema.node)
                               ? componentNames.value(schema.node)
                               : classNames.claim(typeIdentifier(name));
    placeholder.fileBaseName = fileNames.claim(fileBaseNameOf(placeholder.name));
    placeholder.origin = schema.pointer;
    switch (shape) {
    case Shape::Enum:
        placeholder.kind = ClassPlan::Kind::Enum;
        break;
    case Shape::OneOf:
        placeholder.kind = ClassPlan::Kind::OneOf;
        break;
    case Shape::TypeList:
        placeholder.kind = ClassPlan::Kind::OneOf;
        placeholder.typeList = true;
        break;
    case Shape::AnyOf:
        placeholder.kind = ClassPlan::Kind::AnyOf;
        break;
    default:
        placeholder.kind = ClassPlan::Kind::Object;
        break;
    }
    classes.push_back(std::move(placeholder));
    return index;
}

void ModelPlanner::planClass(int index, const NodeRef &schema)
{
    ClassPlan plan;
    plan.kind = classes[size_t(index)].kind;
    plan.name = classes[size_t(index)].name;
    plan.fileBaseName = classes[size_t(index)].fileBaseName;
    plan.origin = classes[size_t(index)].origin;
    plan.title = schema.node->stringMember(QStringLiteral("title"));
    plan.description = schema.node->stringMember(QStringLiteral("description"));
    plan.deprecated = schema.node->isTrue(QStringLiteral("deprecated"));
    ++classesInProgress;
    switch (plan.kind) {
    case ClassPlan::Kind::Enum:
        planEnum(schema, plan);
        break;
    case ClassPlan::Kind::OneOf:
        if (classes[size_t(index)].typeList)
            planTypeList(schema, plan);
        else
            planUnion(schema, plan, QStringLiteral("oneOf"));
        break;
    case ClassPlan::Kind::AnyOf:
        planUnion(schema, plan, QStringLiteral("anyOf"));
        break;
    default:
        planObject(schema, plan);
        break;
    }
    --classesInProgress;
    classes[size_t(index)] = std::move(plan);
}

void ModelPlanner::planDeferredClasses()
{
    // Planning one may defer more; they join the end of the list.
    for (size_t i = 0; i < deferredClasses.size(); ++i) {
        const auto [index, schema] = deferredClasses[i];
        planClass(index, schema);
    }
    deferredClasses.clear();
}

// The class of an inline schema: named after its title where the title
// names it, else after its place. Inline schemas with the same title and
// the same content (one schema written out at every place that uses it)
// share one class.
int ModelPlanner::titledClass(const NodeRef &schema, const QString &name, Shape shape)
{
    const QString title = schema.node->stringMember(QStringLiteral("title"));
    if (classOfNode.contains(schema.node) || componentNames.contains(schema.node)
        || !titleNamesSchema(title))
        return classFor(schema, name, shape);
    bool complete = true;
    const QJsonValue content = toJsonValue(schema.node, &complete);
    if (!complete)
        return classFor(schema, title, shape);
    const QString key
            = schema.document->path() + u'\n'
              + QString::fromUtf8(
                      QJsonDocument(QJsonArray{ content }).toJson(QJsonDocument::Compact));
    if (const int known = titledClasses.value(key, -1); known >= 0) {
        classOfNode.insert(schema.node, known);
        return known;
    }
    const int index = classFor(schema, title, shape);
    titledClasses.insert(key, index);
    return index;
}

// Gathers the members of an object from the schema at and, in order, its
// allOf, through references; a property met again keeps its first place.
// owner is the schema whose class is planned (its direct bases are noted
// for a discriminator), or null for an alternative being merged.
void ModelPlanner::collectMembers(const NodeRef &at, const NodeRef &owner, MemberCollection &into)
{
    const NestingLevel level(nesting);
    if (isTooDeep(at))
        return;
    NodeRef current = at;
    if (current.node && current.node->isMapping() && current.node->member(keyRef)) {
        if (!version.schemasAreJsonSchema() || isPureReference(current.node)) {
            current = documents.resolve(current);
        } else {
            // A 3.1 reference with siblings: the target, then the siblings.
            // Marked first, so a reference back to it ends there.
            if (into.visited.contains(current.node))
                return;
            into.visited.insert(current.node);
            const NodeRef target = documents.lookup(current, current.node->stringMember(keyRef));
            if (!target.isNull())
                collectMembers(target, owner, into);
            into.visited.remove(current.node);
        }
    }
    if (current.isNull() || into.visited.contains(current.node))
        return;
    if (current.node->kind == SourceNode::Kind::Boolean)
        return; // true adds nothing
    if (!current.node->isMapping()) {
        into.onlyObjects = false;
        return;
    }
    into.visited.insert(current.node);
    QStringList types = typeList(current.node);
    types.removeAll(QStringLiteral("null"));
    if ((!types.isEmpty() && types != QStringList{ QStringLiteral("object") })
        || current.node->member(QStringLiteral("enum"))
        || current.node->member(QStringLiteral("items")))
        into.onlyObjects = false;
    const NodeRef allOf = current.member(QStringLiteral("allOf"));
    if (!allOf.isNull() && allOf.node->isSequence()) {
        for (size_t i = 0; i < allOf.node->items.size(); ++i) {
            // The schemas this one extends, for a base's discriminator.
            if (!owner.isNull() && current.node == owner.node
                && isPureReference(allOf.node->items[i])) {
                const NodeRef base = documents.resolve(allOf.item(i));
                if (!base.isNull())
                    basesOf[owner.node].append(base.node);
            }
            collectMembers(allOf.item(i), owner, into);
        }
    }
    for (const QString &keyword : { QStringLiteral("oneOf"), QStringLiteral("anyOf") }) {
        if (const SourceNode *list = current.node->member(keyword); list && list->isSequence())
            into.unions.emplace_back(current, keyword);
    }
    if (const SourceNode *list = current.node->member(QStringLiteral("required"));
        list && list->isSequence()) {
        for (const SourceNode *item : list->items) {
            if (!into.required.contains(item->text))
                into.required.append(item->text);
        }
    }
    const NodeRef properties = current.member(QStringLiteral("properties"));
    if (!properties.isNull() && properties.node->isMapping()) {
        for (const auto &member : properties.node->members) {
            if (into.propertyNames.contains(member.first))
                continue;
            into.propertyNames.insert(member.first);
            into.properties.push_back({ member.first, properties.member(member.first) });
        }
    }
    if (const SourceNode *extra = current.node->member(QStringLiteral("additionalProperties"));
        extra && extra->kind == SourceNode::Kind::Boolean && !extra->boolean())
        into.closed = true;
}

void ModelPlanner::planObject(const NodeRef &schema, ClassPlan &plan)
{
    MemberCollection members;
    collectMembers(schema, schema, members);
    plan.closed = members.closed;
    if (const SourceNode *discriminator = schema.node->member(QStringLiteral("discriminator"));
        discriminator && discriminator->isMapping())
        plan.discriminator = discriminator->stringMember(QStringLiteral("propertyName"));

    // The oneOf and anyOf beside the properties or inside the allOf.
    std::vector<MemberCollection::Member> added;
    const auto unions = members.unions;
    for (const auto &[site, keyword] : unions)
        planUnionPart(site, keyword, schema, plan, members, added);

    AccessorScope taken;
    const auto addProperty = [&](const MemberCollection::Member &entry, bool required) {
        PropertyPlan property;
        property.jsonName = entry.jsonName;
        property.identifier
                = claimAccessors(taken, memberIdentifier(entry.jsonName), propertyAccessors);
        property.facts = valueFacts(entry.site, plan.name + capitalized(property.identifier));
        property.required = required;
        plan.properties.push_back(std::move(property));
    };
    for (const MemberCollection::Member &entry : members.properties)
        addProperty(entry, members.required.contains(entry.jsonName));
    // Members of merged alternatives: each alternative has its own required.
    for (const MemberCollection::Member &entry : added)
        addProperty(entry, false);
    for (UnionPartPlan &part : plan.unionParts) {
        if (part.merged)
            continue;
        // Named after the union's schema, or "variant" for an inline one.
        QString base = classes[size_t(part.type.model)].name;
        if (base.startsWith(plan.name) && base.size() > plan.name.size())
            base = base.mid(plan.name.size());
        part.identifier = claimAccessors(taken, memberIdentifier(base),
                                         { QStringLiteral("%1"), QStringLiteral("set%2") });
    }
}

// A oneOf or anyOf of an object whose alternatives are objects too is
// merged: their properties become optional members (added) and the
// object is valid when it holds the required members of one alternative.
// Where two alternatives give one member different schemas, or an
// alternative is no object, the object reads the part as a union class.
void ModelPlanner::planUnionPart(const NodeRef &site, const QString &keyword, const NodeRef &owner,
                                 ClassPlan &plan, const MemberCollection &members,
                                 std::vector<MemberCollection::Member> &added)
{
    const NodeRef list = site.member(keyword);
    if (list.node->items.empty())
        return;
    std::vector<MemberCollection> alternatives;
    bool mergeable = true;
    for (size_t i = 0; i < list.node->items.size(); ++i) {
        const NodeRef alternative = list.item(i);
        const NodeRef target
                = isPureReference(alternative.node) ? documents.resolve(alternative) : alternative;
        // A union that lists this very object among its alternatives names
        // the schemas that extend a base; it adds nothing here.
        if (target.node == owner.node)
            return;
        MemberCollection collected;
        collectMembers(alternative, NodeRef(), collected);
        mergeable = mergeable && collected.onlyObjects && collected.unions.empty();
        alternatives.push_back(std::move(collected));
    }
    const auto sameSchema = [this](const NodeRef &a, const NodeRef &b) {
        const NodeRef left = isPureReference(a.node) ? documents.resolve(a) : a;
        const NodeRef right = isPureReference(b.node) ? documents.resolve(b) : b;
        return left.node == right.node || toJsonValue(left.node) == toJsonValue(right.node);
    };
    std::vector<MemberCollection::Member> merged;
    for (const MemberCollection &alternative : alternatives) {
        for (const MemberCollection::Member &property : alternative.properties) {
            if (!mergeable)
                break;
            const MemberCollection::Member *known = nullptr;
            const std::vector<MemberCollection::Member> *lists[]
                    = { &members.properties, &added, &merged };
            for (const auto *list : lists) {
                for (const MemberCollection::Member &entry : *list) {
                    if (entry.jsonName == property.jsonName)
                        known = &entry;
                }
            }
            if (!known)
                merged.push_back(property);
            else if (!sameSchema(known->site, property.site))
                mergeable = false;
        }
    }
    UnionPartPlan part;
    part.keyword = keyword;
    if (mergeable) {
        added.insert(added.end(), merged.begin(), merged.end());
        // An alternative without required members takes any object: then
        // there is nothing to check.
        for (const MemberCollection &alternative : alternatives) {
            if (alternative.required.isEmpty())
                return;
            part.requiredSets.push_back(alternative.required);
        }
        plan.unionParts.push_back(std::move(part));
        return;
    }
    part.merged = false;
    const Shape shape = keyword == QLatin1String("oneOf") ? Shape::OneOf : Shape::AnyOf;
    // The class belongs to the list: the schema that holds it may be this
    // object's own.
    const NodeRef unionSite
            = componentNames.contains(site.node) && site.node != owner.node ? site : list;
    part.type
            = TypeRef::modelType(classFor(unionSite, plan.name + QStringLiteral("Variant"), shape));
    plan.unionParts.push_back(std::move(part));
}

void ModelPlanner::planEnum(const NodeRef &schema, ClassPlan &plan)
{
    const SourceNode *values = schema.node->member(QStringLiteral("enum"));
    UniqueNames names;
    QSet<QString> seen;
    plan.integerEnum = true;
    for (const SourceNode *value : values->items)
        plan.integerEnum = plan.integerEnum
                           && (value->kind == SourceNode::Kind::Number
                               || value->kind == SourceNode::Kind::Null);
    // Names the description gives the values, in their order
    // (x-enum-varnames, or x-enumNames).
    QStringList given;
    for (const QString &key :
         { QStringLiteral("x-enum-varnames"), QStringLiteral("x-enumNames") }) {
        const NodeRef list = schema.member(key);
        if (list.isNull() || !given.isEmpty())
            continue;
        if (!list.node->isSequence() || list.node->items.size() != values->items.size()) {
            documents.warning(list, QStringLiteral("%1 does not give one name for each of the %2 "
                                                   "values; the enumerators are named after the "
                                                   "values")
                                            .arg(key)
                                            .arg(values->items.size()));
            continue;
        }
        for (const SourceNode *name : list.node->items)
            given.append(name->isScalar() ? name->text : QString());
    }
    for (size_t i = 0; i < values->items.size(); ++i) {
        const SourceNode *value = values->items[i];
        if (value->kind == SourceNode::Kind::Null)
            continue;
        EnumValuePlan entry;
        if (plan.integerEnum) {
            const qint64 number = value->text.toLongLong();
            entry.json = number;
            entry.identifier = number < 0 ? QStringLiteral("ValueMinus%1").arg(-number)
                                          : QStringLiteral("Value%1").arg(number);
        } else {
            entry.json = value->text;
            entry.identifier = value->text.isEmpty() ? QStringLiteral("Empty")
                                                     : enumeratorIdentifier(value->text);
        }
        if (!given.isEmpty() && !given.at(qsizetype(i)).trimmed().isEmpty())
            entry.identifier = enumeratorIdentifier(given.at(qsizetype(i)));
        const QString key = plan.integerEnum ? QString::number(entry.json.toInteger())
                                             : entry.json.toString();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        entry.identifier = names.claim(entry.identifier);
        plan.values.push_back(std::move(entry));
    }
}

// An alternative's accessor: named after the schema it refers to, its
// title, its class, or the format or type of its value.
QString ModelPlanner::alternativeIdentifier(const NodeRef &site, const ValueFacts &facts)
{
    const SourceNode *node = site.node && site.node->isMapping() ? site.node : nullptr;
    if (node && node->member(keyRef)) {
        const NodeRef target = documents.resolve(site);
        if (!target.isNull() && isNamedPlace(target.pointer))
            return memberIdentifier(lastPointerToken(target.pointer));
    }
    if (node && titleNamesSchema(node->stringMember(QStringLiteral("title"))))
        return memberIdentifier(node->stringMember(QStringLiteral("title")));
    if (facts.type.kind == TypeRef::Kind::Model)
        return memberIdentifier(classes[size_t(facts.type.model)].name);
    if (facts.type.kind == TypeRef::Kind::Array && facts.type.element
        && facts.type.element->kind == TypeRef::Kind::Model)
        return memberIdentifier(classes[size_t(facts.type.element->model)].name
                                + QStringLiteral("List"));
    const QString format = node ? node->stringMember(QStringLiteral("format")) : QString();
    const bool text = facts.type.kind == TypeRef::Kind::String
                      || facts.type.kind == TypeRef::Kind::Date
                      || facts.type.kind == TypeRef::Kind::DateTime;
    if (text && !format.isEmpty())
        return memberIdentifier(format);
    return alternativeName(facts.type, classes);
}

void ModelPlanner::planUnion(const NodeRef &schema, ClassPlan &plan, const QString &keyword)
{
    // The union of an object's oneOf is planned from the list itself.
    const NodeRef members = schema.node->isSequence() ? schema : schema.member(keyword);
    AccessorScope taken;
    std::vector<const SourceNode *> targets;
    for (size_t i = 0; i < members.node->items.size(); ++i) {
        const NodeRef site = members.item(i);
        AlternativePlan alternative;
        const ValueFacts facts
                = valueFacts(site, plan.name + QStringLiteral("Option%1").arg(i + 1));
        alternative.type = facts.type;
        alternative.constraints = facts.constraints;
        alternative.identifier
                = claimAccessors(taken, alternativeIdentifier(site, facts), alternativeAccessors);
        // An object class, or a union of objects; objectBased stays true
        // for every object class.
        const bool isObject = (facts.type.kind == TypeRef::Kind::Model
                               && classes[size_t(facts.type.model)].kind != ClassPlan::Kind::Enum
                               && classes[size_t(facts.type.model)].kind != ClassPlan::Kind::Alias
                               && classes[size_t(facts.type.model)].objectBased)
                              || facts.type.kind == TypeRef::Kind::JsonObject;
        plan.objectBased = plan.objectBased && isObject;
        // Implicit discriminator values: the name of a referenced schema.
        const NodeRef target = isPureReference(site.node) ? documents.resolve(site) : site;
        targets.push_back(target.node);
        if (isPureReference(site.node) && !target.isNull())
            alternative.discriminatorValues.append(lastPointerToken(target.pointer));
        plan.alternatives.push_back(std::move(alternative));
    }
    if (schema.node->isMapping())
        readDiscriminator(schema, plan, keyword, targets);
}

// An OpenAPI 3.1 list of types, `type: [string, number]`: a union with an
// alternative per type, the schema's constraints on each.
void ModelPlanner::planTypeList(const NodeRef &schema, ClassPlan &plan)
{
    plan.typeList = true;
    const QStringList types = listedTypes(schema);
    Constraints constraints;
    readConstraints(schema, constraints);
    const QString format = schema.node->stringMember(QStringLiteral("format"));
    AccessorScope taken;
    for (const QString &type : std::as_const(types)) {
        AlternativePlan alternative;
        alternative.constraints = constraints;
        QString name;
        if (type == QLatin1String("array")) {
            const NodeRef items = schema.member(QStringLiteral("items"));
            const ValueFacts element
                    = items.isNull() ? ValueFacts()
                                     : valueFacts(items, plan.name + QStringLiteral("Item"));
            alternative.type = TypeRef::container(TypeRef::Kind::Array, element.type);
            if (!element.constraints.isEmpty())
                alternative.constraints.element
                        = std::make_shared<Constraints>(element.constraints);
        } else if (type == QLatin1String("object")) {
            alternative.type = TypeRef::of(TypeRef::Kind::JsonObject);
        } else {
            alternative.type = scalarType(type, format);
            if (type == QLatin1String("string") && !format.isEmpty())
                name = memberIdentifier(format);
        }
        if (name.isEmpty())
            name = alternativeName(alternative.type, classes);
        alternative.identifier = claimAccessors(taken, name, alternativeAccessors);
        plan.objectBased = plan.objectBased && alternative.type.kind == TypeRef::Kind::JsonObject;
        plan.alternatives.push_back(std::move(alternative));
    }
}

// The target of a discriminator's mapping entry: a schema name under
// components/schemas, or a reference. One that cannot be followed (a file
// that cannot be read, a pointer to nothing) is a warning, since the
// discriminator must not change whether a value is valid: the caller then
// falls back to the alternatives themselves.
std::optional<NodeRef> ModelPlanner::mappingTarget(const NodeRef &entry, bool dotIsReference)
{
    QString reference = entry.node->text;
    if (!reference.contains(u'#') && !reference.contains(u'/')
        && (!dotIsReference || !reference.contains(u'.')))
        reference = QStringLiteral("#/components/schemas/") + reference;
    QString problem;
    NodeRef target = documents.lookup(entry, reference, &problem);
    if (!target.isNull() && target.node->isMapping() && target.node->member(keyRef))
        target = documents.resolve(target);
    if (target.isNull()) {
        if (!problem.isEmpty())
            documents.warning(entry, QStringLiteral("discriminator value '%1' cannot be followed: "
                                                    "%2; the alternatives are tried in order "
                                                    "instead")
                                             .arg(lastPointerToken(entry.pointer), problem));
        return std::nullopt;
    }
    return target;
}

void ModelPlanner::readDiscriminator(const NodeRef &schema, ClassPlan &plan, const QString &keyword,
                                     const std::vector<const SourceNode *> &targets)
{
    const NodeRef discriminator = schema.member(QStringLiteral("discriminator"));
    if (discriminator.isNull() || !discriminator.node->isMapping())
        return;
    plan.discriminator = discriminator.node->stringMember(QStringLiteral("propertyName"));
    if (plan.discriminator.isEmpty()) {
        documents.error(discriminator, QStringLiteral("a discriminator needs a propertyName"));
        return;
    }
    if (!plan.objectBased) {
        documents.warning(discriminator, QStringLiteral("a discriminator needs object "
                                                        "alternatives; the alternatives are "
                                                        "tried in order instead"));
        plan.discriminator.clear();
        return;
    }
    const NodeRef mapping = discriminator.member(QStringLiteral("mapping"));
    if (mapping.isNull() || !mapping.node->isMapping())
        return;
    QSet<size_t> explicitlyMapped;
    bool followed = true;
    for (const auto &member : mapping.node->members) {
        const QString &value = member.first;
        const NodeRef entry = mapping.member(value);
        const std::optional<NodeRef> target = mappingTarget(entry, true);
        if (!target) {
            followed = false;
            continue;
        }
        bool matched = false;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i] == target->node) {
                if (!explicitlyMapped.contains(i))
                    plan.alternatives[i].discriminatorValues.clear();
                explicitlyMapped.insert(i);
                plan.alternatives[i].discriminatorValues.append(value);
                matched = true;
            }
        }
        if (!matched)
            documents.error(entry, QStringLiteral("discriminator value '%1' maps to a schema "
                                                  "that is not one of the %2 alternatives")
                                           .arg(value, keyword));
    }
    // Without every entry, the values would choose wrongly: the value
    // decides nothing and each alternative is tried in turn.
    if (!followed)
        plan.discriminator.clear();
}

void ModelPlanner::breakCycles()
{
    // Tarjan's strongly connected components over "holds a value of".
    const int count = int(classes.size());
    for (ClassPlan &plan : classes) {
        plan.dependencies.clear();
        for (const PropertyPlan &property : plan.properties)
            collectModels(property.facts.type, plan.dependencies);
        for (const AlternativePlan &alternative : plan.alternatives)
            collectModels(alternative.type, plan.dependencies);
        for (const AlternativePlan &subtype : plan.subtypes)
            collectModels(subtype.type, plan.dependencies);
        for (const UnionPartPlan &part : plan.unionParts)
            collectModels(part.type, plan.dependencies);
        collectModels(plan.aliased.type, plan.dependencies);
    }
    std::vector<int> indexOf(size_t(count), -1), low(size_t(count), 0),
            component(size_t(count), -1);
    std::vector<bool> onStack(size_t(count), false);
    std::vector<int> stack;
    int nextIndex = 0, nextComponent = 0;
    // Depth first with a stack of its own: a chain of classes that hold
    // each other can be as long as the description.
    struct Visit
    {
        int v;
        qsizetype next = 0;
    };
    std::vector<Visit> visits;
    const auto enter = [&](int v) {
        indexOf[size_t(v)] = low[size_t(v)] = nextIndex++;
        stack.push_back(v);
        onStack[size_t(v)] = true;
        visits.push_back({ v, 0 });
    };
    for (int root = 0; root < count; ++root) {
        if (indexOf[size_t(root)] >= 0)
            continue;
        enter(root);
        while (!visits.empty()) {
            const int v = visits.back().v;
            const QList<int> &dependencies = classes[size_t(v)].dependencies;
            if (visits.back().next < dependencies.size()) {
                const int w = dependencies[visits.back().next++];
                if (indexOf[size_t(w)] < 0)
                    enter(w);
                else if (onStack[size_t(w)])
                    low[size_t(v)] = std::min(low[size_t(v)], indexOf[size_t(w)]);
                continue;
            }
            if (low[size_t(v)] == indexOf[size_t(v)]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[size_t(w)] = false;
                    component[size_t(w)] = nextComponent;
                } while (w != v);
                ++nextComponent;
            }
            visits.pop_back();
            if (!visits.empty()) {
                const int parent = visits.back().v;
                low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(v)]);
            }
        }
    }
    for (int v = 0; v < count; ++v) {
        ClassPlan &plan = classes[size_t(v)];
        plan.component = component[size_t(v)];
        const auto inCycle
                = [&](int model) { return component[size_t(model)] == component[size_t(v)]; };
        for (PropertyPlan &property : plan.properties)
            property.boxed = containsModel(property.facts.type, inCycle);
        for (AlternativePlan &alternative : plan.alternatives)
            alternative.boxed = containsModel(alternative.type, inCycle);
    }
}

// A base with a discriminator learns the schemas that extend it through
// allOf, so that it can tell which one an instance is and read it as that.
void ModelPlanner::linkSubtypes()
{
    std::vector<const SourceNode *> nodeOf(classes.size(), nullptr);
    for (auto it = classOfNode.cbegin(); it != classOfNode.cend(); ++it)
        nodeOf[size_t(it.value())] = it.key();
    // The classes that extend each schema, in class order, found once: a
    // description may have as many bases as classes.
    QHash<const SourceNode *, QList<int>> extendedBy;
    for (int index = 0; index < int(classes.size()); ++index) {
        const SourceNode *node = nodeOf[size_t(index)];
        if (!node)
            continue;
        for (const SourceNode *base : basesOf.value(node)) {
            QList<int> &subtypes = extendedBy[base];
            if (subtypes.isEmpty() || subtypes.back() != index)
                subtypes.append(index);
        }
    }
    for (auto it = classOfNode.cbegin(); it != classOfNode.cend(); ++it) {
        ClassPlan &base = classes[size_t(it.value())];
        if (base.kind != ClassPlan::Kind::Object || base.discriminator.isEmpty())
            continue;
        const SourceNode *baseNode = it.key();
        const NodeRef mapping = schemaOfClass.value(baseNode)
                                        .member(QStringLiteral("discriminator"))
                                        .member(QStringLiteral("mapping"));
        // The values each mapping entry names a class by, in the mapping's
        // order; a bare name is a schema name.
        QHash<const SourceNode *, QStringList> mapped;
        if (!mapping.isNull() && mapping.node->isMapping()) {
            for (const auto &entry : mapping.node->members) {
                if (const std::optional<NodeRef> target
                    = mappingTarget(mapping.member(entry.first), false))
                    mapped[target->node].append(entry.first);
            }
        }
        AccessorScope taken;
        for (const PropertyPlan &property : base.properties) {
            for (const QString &pattern : propertyAccessors)
                taken.taken.insert(accessorName(pattern, property.identifier));
        }
        for (int index : extendedBy.value(baseNode)) {
            const SourceNode *node = nodeOf[size_t(index)];
            AlternativePlan subtype;
            subtype.type = TypeRef::modelType(index);
            subtype.identifier
                    = claimAccessors(taken, memberIdentifier(classes[size_t(index)].name),
                                     { QStringLiteral("is%2"), QStringLiteral("to%2") });
            subtype.discriminatorValues = mapped.value(node);
            if (subtype.discriminatorValues.isEmpty() && componentNames.contains(node))
                subtype.discriminatorValues.append(lastPointerToken(classes[size_t(index)].origin));
            if (!subtype.discriminatorValues.isEmpty())
                base.subtypes.push_back(std::move(subtype));
        }
    }
}

ModelPlan ModelPlanner::finish()
{
    planDeferredClasses();
    linkSubtypes();
    breakCycles();
    ModelPlan plan;
    plan.cppNamespace = cppNamespace;
    plan.classes = std::move(classes);
    return plan;
}

} // namespace Velmora::Generator
