#include "modelwriter.h"

#include "cppliterals.h"
#include "cpptypes.h"
#include "includelayout.h"

#include "../planning/identifiers.h"
#include "../planning/modelplanner.h"

#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qregularexpression.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace Velmora::Generator {

namespace {

const QString nl = QStringLiteral("\n");

// True when type is of kind or holds values of it.
bool uses(const TypeRef &type, TypeRef::Kind kind)
{
    if (type.kind == kind)
        return true;
    return type.element && uses(*type.element, kind);
}

// What the generated sources use beyond their class headers.
const QString sourceIncludes = QStringLiteral("#include <Velmora/velconversion.h>\n"
                                              "#include <Velmora/velmodeljson.h>\n\n"
                                              "#include <QtCore/qjsonarray.h>\n"
                                              "#include <QtCore/qjsondocument.h>\n"
                                              "#include <QtCore/qregularexpression.h>\n");

QString number(double value)
{
    QString text = QString::number(value, 'g', 17);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n')
        && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QString jsonText(const QJsonValue &value)
{
    const QByteArray json = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString compactJson(const QJsonValue &value)
{
    return byteLiteral(jsonText(value).toUtf8());
}

bool isNumeric(TypeRef::Kind kind)
{
    return kind == TypeRef::Kind::Int32 || kind == TypeRef::Kind::Int64
           || kind == TypeRef::Kind::Float || kind == TypeRef::Kind::Double;
}

// The text of a schema's title and description for a comment: the title
// first, as the brief, then the description.
QString titledText(const QString &title, const QString &description)
{
    if (title.trimmed().isEmpty())
        return description;
    if (description.trimmed().isEmpty())
        return title;
    return title.trimmed() + QStringLiteral("\n\n") + description;
}

// The condition that tag, the value of the discriminator member, is one
// of values.
QString discriminatorTest(const QStringList &values)
{
    QStringList tests;
    for (const QString &value : values)
        tests.append(QStringLiteral("tag == QJsonValue(%1)").arg(stringLiteral(value)));
    return tests.join(QLatin1String(" || "));
}

// The constraints isValid() checks, as phrases of a sentence.
QStringList constraintPhrases(const Constraints &cs, const TypeRef &type)
{
    QStringList phrases;
    if (cs.minLength && cs.maxLength)
        phrases.append(QStringLiteral("%1 to %2 characters").arg(*cs.minLength).arg(*cs.maxLength));
    else if (cs.minLength)
        phrases.append(QStringLiteral("at least %1 characters").arg(*cs.minLength));
    else if (cs.maxLength)
        phrases.append(QStringLiteral("at most %1 characters").arg(*cs.maxLength));
    if (!cs.pattern.isEmpty())
        phrases.append(QStringLiteral("matching the regular expression \"%1\"").arg(cs.pattern));
    if (cs.minimum)
        phrases.append(QStringLiteral("%1 %2").arg(cs.exclusiveMinimum ? QStringLiteral("above")
                                                                       : QStringLiteral("at least"),
                                                   QString::number(*cs.minimum, 'g', 17)));
    if (cs.maximum)
        phrases.append(QStringLiteral("%1 %2").arg(cs.exclusiveMaximum ? QStringLiteral("below")
                                                                       : QStringLiteral("at most"),
                                                   QString::number(*cs.maximum, 'g', 17)));
    if (cs.multipleOf)
        phrases.append(
                QStringLiteral("a multiple of %1").arg(QString::number(*cs.multipleOf, 'g', 17)));
    const QString unit
            = type.kind == TypeRef::Kind::Map ? QStringLiteral("entries") : QStringLiteral("items");
    if (cs.minItems && cs.maxItems)
        phrases.append(QStringLiteral("%1 to %2 %3").arg(*cs.minItems).arg(*cs.maxItems).arg(unit));
    else if (cs.minItems)
        phrases.append(QStringLiteral("at least %1 %2").arg(*cs.minItems).arg(unit));
    else if (cs.maxItems)
        phrases.append(QStringLiteral("at most %1 %2").arg(*cs.maxItems).arg(unit));
    if (cs.uniqueItems)
        phrases.append(QStringLiteral("no item twice"));
    if (!cs.constValue.isUndefined())
        phrases.append(QStringLiteral("always %1").arg(jsonText(cs.constValue)));
    if (cs.element && type.element) {
        const QStringList inner = constraintPhrases(*cs.element, *type.element);
        if (!inner.isEmpty())
            phrases.append(QStringLiteral("each %1 %2")
                                   .arg(type.kind == TypeRef::Kind::Map ? QStringLiteral("value")
                                                                        : QStringLiteral("item"),
                                        inner.join(QLatin1String(", "))));
    }
    return phrases;
}

// The JSON accessors that every class on VelObject defines alike, around
// build, the expression that makes its object: %1 is "true" for a request
// body (read-only members left out), "false" for every member. A class
// that writes itself gives asJson() from its writer.
QString objectJsonAccessors(const QString &className, const QString &build,
                            bool writesItself = false)
{
    const QString request = build.arg(QLatin1String("true"));
    const QString all = build.arg(QLatin1String("false"));
    const QString text = writesItself ? QStringLiteral("Velmora::ModelJson::jsonBytes(*this)")
                                      : QStringLiteral("QJsonDocument(asJsonObject()).toJson("
                                                       "QJsonDocument::Compact)");
    return QStringLiteral("QJsonObject %1::requestJsonObject() const\n{\n    return %2;\n}\n\n"
                          "QJsonValue %1::requestJsonValue() const\n{\n    return %2;\n}\n\n"
                          "QJsonObject %1::asJsonObject() const\n{\n    return %3;\n}\n\n"
                          "QString %1::asJson() const\n{\n    return "
                          "QString::fromUtf8(%4);\n}\n\n")
            .arg(className, request, all, text);
}

// The constructors, assignments and destructor of an object class, declared
// in its header and defaulted in its source: their code, a call for every
// member, is then made once, in the class's own source, instead of in
// every source that copies, moves or destroys one.
QString objectLifetimeDeclarations(const QString &className)
{
    return QStringLiteral("    /*! Constructs an object with every member absent. */\n"
                          "    %1();\n"
                          "    /*! Constructs a copy of other. */\n"
                          "    %1(const %1 &other);\n"
                          "    /*! Constructs an object with the content of other, moved in. */\n"
                          "    %1(%1 &&other) noexcept;\n"
                          "    /*! Assigns a copy of other to this object. */\n"
                          "    %1 &operator=(const %1 &other);\n"
                          "    /*! Moves the content of other into this object. */\n"
                          "    %1 &operator=(%1 &&other) noexcept;\n"
                          "    /*! Destroys the object. */\n"
                          "    ~%1() override;\n\n")
            .arg(className);
}

// Whether an object class writes its JSON text itself, member by member in
// the order of their keys: when every key is ASCII without NUL, that order
// is the one QJsonObject keeps, whatever the other keys.
bool writesItself(const ClassPlan &c)
{
    for (const PropertyPlan &p : c.properties) {
        for (const QChar ch : p.jsonName) {
            if (ch.unicode() == 0 || ch.unicode() >= 0x80)
                return false;
        }
    }
    return true;
}

// The key of a member as the argument of a QByteArrayView: a literal, with
// its length where it holds a NUL.
QString keyLiteral(const QString &jsonName)
{
    const QByteArray utf8 = jsonName.toUtf8();
    if (!utf8.contains('\0'))
        return byteLiteral(utf8);
    return QStringLiteral("QByteArrayView(%1, %2)").arg(byteLiteral(utf8)).arg(utf8.size());
}

// The key of a member as take() and put() take it: an ASCII literal where
// it is ASCII without NUL, which spares a QString at every call, else a
// QStringLiteral.
QString objectKey(const QString &jsonName)
{
    for (const QChar ch : jsonName) {
        if (ch.unicode() == 0 || ch.unicode() >= 0x80)
            return stringLiteral(jsonName);
    }
    return byteLiteral(jsonName.toUtf8());
}

// The values of an enumeration as the library's enumIndex() and
// setEnumJson() take them: UTF-8 literals or integers. False for the
// values that UTF-8 cannot carry exactly (a lone surrogate), and for an
// empty list: their enumerations compare the values one by one.
bool enumValueList(const ClassPlan &c, QStringList &values)
{
    for (const EnumValuePlan &value : c.values) {
        if (c.integerEnum) {
            values.append(QString::number(value.json.toInteger()));
            continue;
        }
        const QString text = value.json.toString();
        const QByteArray utf8 = text.toUtf8();
        if (QString::fromUtf8(utf8) != text)
            return false;
        values.append(keyLiteral(text));
    }
    return !values.isEmpty();
}

} // namespace

QString umbrellaFileName(const QString &cppNamespace)
{
    return umbrellaBaseName(cppNamespace) + QStringLiteral(".h");
}

ModelWriter::ModelWriter(const ModelPlan &plan, const QString &sourceName, bool metaObject)
    : plan(plan), sourceName(sourceName), metaObject(metaObject)
{
}

QMap<QString, QByteArray> ModelWriter::files() const
{
    QMap<QString, QByteArray> files;
    files.insert(generatedPath(plan.cppNamespace, umbrellaFileName(plan.cppNamespace)),
                 umbrellaHeader().toUtf8());
    for (int i = 0; i < int(plan.classes.size()); ++i) {
        QString header;
        switch (plan.classes[size_t(i)].kind) {
        case ClassPlan::Kind::Object:
            header = objectHeader(i);
            break;
        case ClassPlan::Kind::Enum:
            header = enumHeader(i);
            break;
        case ClassPlan::Kind::OneOf:
        case ClassPlan::Kind::AnyOf:
            header = unionHeader(i);
            break;
        case ClassPlan::Kind::Alias:
            header = aliasHeader(i);
            break;
        }
        files.insert(headerFile(i), header.toUtf8());
    }
    const std::vector<std::vector<int>> groups = sourceGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        QString includes = sourceIncludes;
        if (metaObject)
            includes.replace(QLatin1String("#include <QtCore/qjsonarray.h>"),
                             QLatin1String("#include <QtCore/qdebug.h>\n"
                                           "#include <QtCore/qjsonarray.h>"))
                    .replace(QLatin1String("#include <QtCore/qregularexpression.h>"),
                             QLatin1String("#include <QtCore/qmetatype.h>\n"
                                           "#include <QtCore/qregularexpression.h>"));
        QString source
                = QStringLiteral("// Generated by velmora-generate from %1. Do not edit.\n%2")
                          .arg(escapedCommentText(sourceName), includes);
        for (int i : groups[g]) {
            const ClassPlan &c = plan.classes[size_t(i)];
            source += nl
                      + (c.kind == ClassPlan::Kind::Object ? objectSource(i)
                         : c.kind == ClassPlan::Kind::Enum ? enumSource(i)
                                                           : unionSource(i));
        }
        if (metaObject)
            source += nl + debugSource(groups[g]) + nl + registrationSource(groups[g], int(g) + 1);
        files.insert(generatedPath(plan.cppNamespace, QStringLiteral("models_%1.cpp").arg(g + 1)),
                     source.toUtf8());
    }
    return files;
}

std::vector<std::vector<int>> ModelWriter::sourceGroups() const
{
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < int(plan.classes.size()); ++i) {
        if (plan.classes[size_t(i)].kind == ClassPlan::Kind::Alias)
            continue;
        if (groups.empty() || int(groups.back().size()) == classesPerSource)
            groups.emplace_back();
        groups.back().push_back(i);
    }
    return groups;
}

std::vector<ModelWriter::MetaObjectSource> ModelWriter::metaObjectSources() const
{
    std::vector<MetaObjectSource> sources;
    if (!metaObject)
        return sources;
    const std::vector<std::vector<int>> groups = sourceGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        MetaObjectSource source;
        source.output
                = generatedPath(plan.cppNamespace, QStringLiteral("moc_models_%1.cpp").arg(g + 1));
        for (int i : groups[g])
            source.classHeaders.append(headerFile(i));
        source.includes = source.classHeaders;
        for (int i : groups[g]) {
            for (int dependency : sameComponentDependencies(i))
                source.includes.append(headerFile(dependency));
        }
        source.includes.removeDuplicates();
        sources.push_back(std::move(source));
    }
    return sources;
}

QString ModelWriter::cppType(const TypeRef &type) const
{
    return cppTypeName(type, [this](int model) { return plan.classes[size_t(model)].name; });
}

QString ModelWriter::memberType(const TypeRef &type, bool boxed) const
{
    return QStringLiteral("Velmora::%1<%2>")
            .arg(boxed ? QStringLiteral("VelBoxedModelMember") : QStringLiteral("VelModelMember"),
                 cppType(type));
}

// How a union is made from each alternative: by a converting constructor
// where the alternative's C++ type, aliases resolved, is its own (for a
// number, where no other alternative is a number either, or a literal such
// as 5 would fit both), else by a factory, from<Alternative>().
std::vector<bool> ModelWriter::convertingConstructors(const ClassPlan &c) const
{
    QHash<QString, int> types;
    int numbers = 0;
    for (const AlternativePlan &a : c.alternatives) {
        ++types[qualifiedType(a.type)];
        numbers += isNumeric(resolvedType(a.type).kind) ? 1 : 0;
    }
    std::vector<bool> constructors;
    for (const AlternativePlan &a : c.alternatives)
        constructors.push_back(types.value(qualifiedType(a.type)) == 1
                               && (!isNumeric(resolvedType(a.type).kind) || numbers == 1));
    return constructors;
}

const TypeRef &ModelWriter::resolvedType(const TypeRef &type) const
{
    if (type.kind == TypeRef::Kind::Model
        && plan.classes[size_t(type.model)].kind == ClassPlan::Kind::Alias)
        return resolvedType(plan.classes[size_t(type.model)].aliased.type);
    return type;
}

QString ModelWriter::qualifiedType(const TypeRef &type) const
{
    if (type.kind == TypeRef::Kind::Model
        && plan.classes[size_t(type.model)].kind == ClassPlan::Kind::Alias)
        return qualifiedType(plan.classes[size_t(type.model)].aliased.type);
    return cppTypeName(type, [this](int model) {
        const ClassPlan &c = plan.classes[size_t(model)];
        return c.kind == ClassPlan::Kind::Alias ? qualifiedType(c.aliased.type)
                                                : plan.cppNamespace + QStringLiteral("::") + c.name;
    });
}

QString ModelWriter::gadgetLines(const QStringList &properties) const
{
    static const QHash<QString, QString> roles = {
        { QStringLiteral("READ"), QStringLiteral("read by") },
        { QStringLiteral("WRITE"), QStringLiteral("written by") },
        { QStringLiteral("RESET"), QStringLiteral("reset by") },
    };
    QString out = QStringLiteral("    Q_GADGET\n");
    for (const QString &property : properties) {
        // The comment names the functions behind the property.
        const QStringList words = property.section(u' ', -6).split(u' ');
        QStringList functions;
        for (qsizetype i = 0; i + 1 < words.size(); ++i) {
            if (roles.contains(words.at(i)))
                functions.append(roles.value(words.at(i)) + u' ' + words.at(i + 1)
                                 + QStringLiteral("()"));
        }
        const QString comment
                = QStringLiteral("    /*! The property %1, %2. */\n")
                          .arg(property.section(QLatin1String(" READ "), 0, 0).section(u' ', -1),
                               functions.join(QLatin1String(", ")));
        // Long declarations go on at their WRITE and RESET parts.
        QString line = comment + QStringLiteral("    Q_PROPERTY(%1)").arg(property);
        if (line.size() - comment.size() > 100) {
            line.replace(QLatin1String(" WRITE "), QLatin1String("\n               WRITE "));
            line.replace(QLatin1String(" RESET "), QLatin1String("\n               RESET "));
        }
        out += line + nl;
    }
    return out + nl;
}

// qDebug() << model writes the class and its JSON text: Petstore::Pet({"id":1}).
QString ModelWriter::debugSource(const std::vector<int> &group) const
{
    QString out = QStringLiteral("namespace %1 {\n\n").arg(plan.cppNamespace);
    for (int index : group) {
        const QString name = plan.classes[size_t(index)].name;
        out += QStringLiteral("QDebug operator<<(QDebug debug, const %1 &model)\n{\n"
                              "    const QDebugStateSaver saver(debug);\n"
                              "    debug.nospace().noquote() << \"%2::%1(\" << model.asJson() "
                              "<< ')';\n"
                              "    return debug;\n}\n\n")
                       .arg(name, plan.cppNamespace);
    }
    return out + QStringLiteral("} // namespace %1\n").arg(plan.cppNamespace);
}

// The classes of a source and the lists and maps their properties hold go
// to Qt's meta-type registry when the client is loaded: QMetaType::fromName()
// then finds them, a QVariant of such a list converts to a QVariantList
// (and a map to a QVariantMap), and an enum converts to and from its text.
QString ModelWriter::registrationSource(const std::vector<int> &group, int sourceNumber) const
{
    QStringList types;
    QStringList converters;
    std::function<void(const TypeRef &)> containers = [&](const TypeRef &type) {
        if (type.kind != TypeRef::Kind::Array && type.kind != TypeRef::Kind::Map)
            return;
        // QList<QString> is QStringList, which Qt registers itself.
        if (!(type.kind == TypeRef::Kind::Array && type.element->kind == TypeRef::Kind::String))
            types.append(qualifiedType(type));
        containers(*type.element);
    };
    for (int index : group) {
        const ClassPlan &c = plan.classes[size_t(index)];
        const QString name = plan.cppNamespace + QStringLiteral("::") + c.name;
        types.append(name);
        for (const PropertyPlan &p : c.properties)
            containers(p.facts.type);
        for (const AlternativePlan &a : c.alternatives)
            containers(a.type);
        if (c.kind != ClassPlan::Kind::Enum)
            continue;
        // Once, also when several clients of the description are loaded.
        for (const auto &[from, to, function] :
             { std::tuple(name, QStringLiteral("QString"), QStringLiteral("toString")),
               std::tuple(QStringLiteral("QString"), name, QStringLiteral("fromString")) })
            converters.append(
                    QStringLiteral("    if (!QMetaType::hasRegisteredConverterFunction<%1, %2>())\n"
                                   "        QMetaType::registerConverter<%1, %2>(\n"
                                   "                &%3::%4);\n")
                            .arg(from, to, name, function));
    }
    types.removeDuplicates();
    QString out = QStringLiteral("namespace {\n\n");
    out += QStringLiteral("[[maybe_unused]] const bool metaTypesRegistered%1 = [] {\n")
                   .arg(sourceNumber);
    for (const QString &type : std::as_const(types))
        out += QStringLiteral("    qRegisterMetaType<%1>();\n").arg(type);
    out += converters.join(QString());
    return out + QStringLiteral("    return true;\n}();\n\n} // namespace\n");
}

QString ModelWriter::headerFile(int index) const
{
    return generatedPath(plan.cppNamespace,
                         plan.classes[size_t(index)].fileBaseName + QStringLiteral(".h"));
}

QString ModelWriter::banner(const ClassPlan &c) const
{
    return QStringLiteral("// Generated by velmora-generate from %1 (%2).\n"
                          "// Do not edit: changes are lost when the models are generated again.\n")
            .arg(escapedCommentText(sourceName), escapedCommentText(c.origin));
}

QString ModelWriter::fileComment(const ClassPlan &c) const
{
    const QString what = c.kind == ClassPlan::Kind::Alias ? QStringLiteral("The type %1::%2")
                                                          : QStringLiteral("The class %1::%2");
    return QStringLiteral("/*!\n    \\file %1\n")
                   .arg(generatedPath(plan.cppNamespace, c.fileBaseName + QStringLiteral(".h")))
           + docComment(what.arg(plan.cppNamespace, c.name)
                                + QStringLiteral(", generated from the schema %1 of %2.")
                                          .arg(c.origin, sourceName),
                        QString())
                     .mid(4);
}

// What a class header names and nothing else: the headers of the classes
// it holds (outside its own cycle), its base and member storage, and the
// Qt types of its declarations. What only the sources use comes with them.
QString ModelWriter::includesFor(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out;
    for (int dependency : c.dependencies) {
        if (plan.classes[size_t(dependency)].component != c.component)
            out += QStringLiteral("#include <%1>\n").arg(headerFile(dependency));
    }
    QList<TypeRef> types;
    for (const PropertyPlan &property : c.properties)
        types.append(property.facts.type);
    for (const AlternativePlan &alternative : c.alternatives)
        types.append(alternative.type);
    types.append(c.aliased.type);
    bool boxed = false;
    for (const PropertyPlan &property : c.properties)
        boxed = boxed || property.boxed;
    for (const AlternativePlan &alternative : c.alternatives)
        boxed = boxed || alternative.boxed;
    const bool alias = c.kind == ClassPlan::Kind::Alias;
    const bool members = !c.properties.empty() || !c.alternatives.empty();
    QStringList library;
    if (boxed)
        library.append(QStringLiteral("velboxedmodelmember.h"));
    if (std::any_of(types.cbegin(), types.cend(),
                    [](const TypeRef &type) { return uses(type, TypeRef::Kind::Binary); }))
        library.append(QStringLiteral("velhttpfileelement.h"));
    if (members)
        library.append(QStringLiteral("velmodelmember.h"));
    if (c.kind == ClassPlan::Kind::Object)
        library.append(QStringLiteral("velothermembers.h"));
    if (c.kind == ClassPlan::Kind::Object || c.kind == ClassPlan::Kind::Enum
        || ((c.kind == ClassPlan::Kind::OneOf || c.kind == ClassPlan::Kind::AnyOf)
            && c.objectBased))
        library.append(QStringLiteral("velobject.h"));
    else if (!alias)
        library.append(QStringLiteral("velvalue.h"));
    QStringList qt;
    const auto needs = [&](TypeRef::Kind kind, const char *header) {
        if (std::any_of(types.cbegin(), types.cend(),
                        [kind](const TypeRef &type) { return uses(type, kind); }))
            qt.append(QString::fromLatin1(header));
    };
    needs(TypeRef::Kind::Bytes, "qbytearray.h");
    needs(TypeRef::Kind::Date, "qdatetime.h");
    if (!qt.contains(QLatin1String("qdatetime.h")))
        needs(TypeRef::Kind::DateTime, "qdatetime.h");
    if (c.kind == ClassPlan::Kind::Object || (c.objectBased && !c.alternatives.empty()))
        qt.append(QStringLiteral("qjsonobject.h"));
    needs(TypeRef::Kind::JsonObject, "qjsonobject.h");
    if (!alias || uses(c.aliased.type, TypeRef::Kind::JsonValue))
        qt.append(QStringLiteral("qjsonvalue.h"));
    needs(TypeRef::Kind::Array, "qlist.h");
    needs(TypeRef::Kind::Map, "qmap.h");
    needs(TypeRef::Kind::Int32, "qtypes.h");
    needs(TypeRef::Kind::Int64, "qtypes.h");
    if (!alias || uses(c.aliased.type, TypeRef::Kind::String))
        qt.append(QStringLiteral("qstring.h"));
    if (metaObject && !alias)
        qt.append(QStringLiteral("qobjectdefs.h"));
    qt.removeDuplicates();
    std::sort(qt.begin(), qt.end());
    // The constructor from a boolean alternative takes only a bool.
    const bool boolean = std::any_of(c.alternatives.cbegin(), c.alternatives.cend(),
                                     [this](const AlternativePlan &a) {
                                         return resolvedType(a.type).kind == TypeRef::Kind::Boolean;
                                     });
    if (!out.isEmpty() && !(library.isEmpty() && qt.isEmpty()))
        out += nl;
    for (const QString &header : std::as_const(library))
        out += QStringLiteral("#include <Velmora/%1>\n").arg(header);
    if (!library.isEmpty() && !qt.isEmpty())
        out += nl;
    for (const QString &header : std::as_const(qt))
        out += QStringLiteral("#include <QtCore/%1>\n").arg(header);
    if (boolean)
        out += QStringLiteral("\n#include <type_traits>\n");
    // What the reading and writing of an object's JSON text names.
    if (c.kind == ClassPlan::Kind::Object)
        out += QStringLiteral("\nnamespace Velmora {\nclass VelJsonReader;\nclass VelJsonWriter;\n"
                              "namespace ModelJson {\nstruct ModelAccess;\n}\n"
                              "} // namespace Velmora\n");
    return out;
}

QString ModelWriter::forwardDeclarations(int index) const
{
    QString out;
    for (int dependency : sameComponentDependencies(index))
        out += QStringLiteral("class %1;\n").arg(plan.classes[size_t(dependency)].name);
    return out.isEmpty() ? out : out + nl;
}

std::vector<int> ModelWriter::sameComponentDependencies(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    std::vector<int> list;
    for (int dependency : c.dependencies) {
        if (dependency != index && plan.classes[size_t(dependency)].component == c.component)
            list.push_back(dependency);
    }
    return list;
}

QStringList ModelWriter::kindEnumerators(const ClassPlan &c)
{
    UniqueNames kinds;
    kinds.reserve(QStringLiteral("None"));
    QStringList names;
    for (const AlternativePlan &a : c.alternatives)
        names.append(kinds.claim(capitalized(a.identifier)));
    return names;
}

QString ModelWriter::classComment(const ClassPlan &c, const QString &kindText) const
{
    QStringList notes{ QStringLiteral("%1, generated from the schema %2 of %3.")
                               .arg(kindText, c.origin, sourceName) };
    if (metaObject && c.kind == ClassPlan::Kind::Object)
        notes.append(QStringLiteral(
                "Each member is a property of the meta-object, named as its getter. Reading "
                "one gives what the getter gives (the default when it is absent) and leaves "
                "it as it is; writing one makes it present; resetting one, or writing an "
                "invalid QVariant, makes it absent."));
    return docComment(titledText(c.title, c.description), QString(), notes,
                      deprecationNote(c.deprecated, QStringLiteral("schema")));
}

QString ModelWriter::propertyComment(const PropertyPlan &p) const
{
    QStringList notes;
    QStringList facts;
    facts.append(QStringLiteral("The JSON member \"%1\"").arg(p.jsonName));
    facts.append(p.required ? QStringLiteral("required") : QStringLiteral("optional"));
    if (p.facts.nullable)
        facts.append(QStringLiteral("may be null"));
    if (p.facts.readOnly)
        facts.append(QStringLiteral("read-only: sent by the server, left out of request bodies"));
    if (p.facts.writeOnly)
        facts.append(QStringLiteral("write-only: sent in requests, not expected in responses"));
    notes.append(facts.join(QLatin1String("; ")) + u'.');
    const QStringList constraints = constraintPhrases(p.facts.constraints, p.facts.type);
    if (!constraints.isEmpty())
        notes.append(QStringLiteral("Valid values (see isValid()): %1.")
                             .arg(constraints.join(QLatin1String("; "))));
    if (!p.facts.defaultValue.isUndefined())
        notes.append(QStringLiteral("When absent, the getter returns the default %1.")
                             .arg(jsonText(p.facts.defaultValue)));
    return docComment(titledText(p.facts.title, p.facts.description), QStringLiteral("    "), notes,
                      deprecationNote(p.facts.deprecated, QStringLiteral("member")));
}

QString ModelWriter::defaultExpression(const PropertyPlan &p) const
{
    const QString type = cppType(p.facts.type);
    if (p.facts.defaultValue.isUndefined() || p.facts.defaultValue.isNull())
        return type + QStringLiteral("()");
    return QStringLiteral("Velmora::ModelJson::fromJsonText<%1>(%2)")
            .arg(type, compactJson(p.facts.defaultValue));
}

// Lines that leave the function when value breaks a constraint: with an
// empty path, returning false (the checks of alternatives); else returning
// the reason (invalidReason()). path holds the arguments of
// Velmora::ModelJson::valueReason() that name the value's place: a path
// expression, or the path, the class and the member.
QString ModelWriter::checks(const QString &value, const TypeRef &type, const Constraints &cs,
                            const QString &indent, int depth, const QStringList &path) const
{
    QString out;
    const auto fail = [&](const QString &condition, const QString &why) {
        out += indent + QStringLiteral("if (%1)\n").arg(condition);
        if (path.isEmpty()) {
            out += indent + QStringLiteral("    return false;\n");
            return;
        }
        out += wrappedCall(indent + QStringLiteral("    "),
                           QStringLiteral("return Velmora::ModelJson::valueReason"),
                           path + QStringList{ value, byteLiteral(why.toUtf8()) },
                           QStringLiteral(";\n"));
    };
    const auto plural = [](qint64 count, const QString &one, const QString &many) {
        return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
    };
    const QString characters = QStringLiteral("characters");
    if (type.kind == TypeRef::Kind::String) {
        if (cs.minLength)
            fail(QStringLiteral("Velmora::ModelJson::codePoints(%1) < %2")
                         .arg(value)
                         .arg(*cs.minLength),
                 QStringLiteral("is shorter than ")
                         + plural(*cs.minLength, QStringLiteral("character"), characters));
        if (cs.maxLength)
            fail(QStringLiteral("Velmora::ModelJson::codePoints(%1) > %2")
                         .arg(value)
                         .arg(*cs.maxLength),
                 QStringLiteral("is longer than ")
                         + plural(*cs.maxLength, QStringLiteral("character"), characters));
        if (!cs.pattern.isEmpty()) {
            const QString name = QStringLiteral("pattern%1").arg(depth);
            out += indent
                   + QStringLiteral("static const QRegularExpression %1(%2);\n")
                             .arg(name, stringLiteral(cs.pattern));
            fail(QStringLiteral("!%1.match(%2).hasMatch()").arg(name, value),
                 QStringLiteral("does not match the pattern ") + jsonText(cs.pattern));
        }
    }
    if (isNumeric(type.kind)) {
        if (cs.minimum)
            fail(QStringLiteral("double(%1) %2 %3")
                         .arg(value,
                              cs.exclusiveMinimum ? QStringLiteral("<=") : QStringLiteral("<"),
                              number(*cs.minimum)),
                 (cs.exclusiveMinimum ? QStringLiteral("is not above the exclusive minimum ")
                                      : QStringLiteral("is below the minimum "))
                         + QString::number(*cs.minimum, 'g', 17));
        if (cs.maximum)
            fail(QStringLiteral("double(%1) %2 %3")
                         .arg(value,
                              cs.exclusiveMaximum ? QStringLiteral(">=") : QStringLiteral(">"),
                              number(*cs.maximum)),
                 (cs.exclusiveMaximum ? QStringLiteral("is not below the exclusive maximum ")
                                      : QStringLiteral("is above the maximum "))
                         + QString::number(*cs.maximum, 'g', 17));
        if (cs.multipleOf)
            fail(QStringLiteral("!Velmora::ModelJson::isMultipleOf(double(%1), %2)")
                         .arg(value, number(*cs.multipleOf)),
                 QStringLiteral("is not a multiple of ")
                         + QString::number(*cs.multipleOf, 'g', 17));
    }
    if (type.kind == TypeRef::Kind::Array || type.kind == TypeRef::Kind::Map) {
        const bool map = type.kind == TypeRef::Kind::Map;
        const QString one = map ? QStringLiteral("entry") : QStringLiteral("item");
        const QString many = map ? QStringLiteral("entries") : QStringLiteral("items");
        if (cs.minItems)
            fail(QStringLiteral("%1.size() < %2").arg(value).arg(*cs.minItems),
                 QStringLiteral("has fewer than ") + plural(*cs.minItems, one, many));
        if (cs.maxItems)
            fail(QStringLiteral("%1.size() > %2").arg(value).arg(*cs.maxItems),
                 QStringLiteral("has more than ") + plural(*cs.maxItems, one, many));
        if (cs.uniqueItems && !map)
            fail(QStringLiteral("!Velmora::ModelJson::hasUniqueItems(%1)").arg(value),
                 QStringLiteral("holds an item twice"));
        if (cs.element && type.element) {
            const QString item = QStringLiteral("item%1").arg(depth + 1);
            const QString position = QStringLiteral("i%1").arg(depth + 1);
            // The reason names the item: its index, or its key.
            QStringList itemPath;
            if (!path.isEmpty()) {
                const QString place = path.size() == 1
                                              ? path.front()
                                              : QStringLiteral("Velmora::ModelJson::memberPath(%1)")
                                                        .arg(path.join(QLatin1String(", ")));
                itemPath.append(map ? QStringLiteral("Velmora::ModelJson::entryPath(%1, %2.key())")
                                                .arg(place, position)
                                    : QStringLiteral("Velmora::ModelJson::itemPath(%1, %2)")
                                                .arg(place, position));
            }
            const QString inner = checks(item, *type.element, *cs.element,
                                         indent + QStringLiteral("    "), depth + 1, itemPath);
            if (!inner.isEmpty() && path.isEmpty()) {
                out += indent + QStringLiteral("for (const auto &%1 : %2) {\n").arg(item, value)
                       + inner + indent + QStringLiteral("}\n");
            } else if (!inner.isEmpty() && map) {
                out += indent
                       + QStringLiteral("for (auto %1 = %2.cbegin(); %1 != %2.cend(); ++%1) {\n")
                                 .arg(position, value)
                       + indent
                       + QStringLiteral("    const auto &%1 = %2.value();\n").arg(item, position)
                       + inner + indent + QStringLiteral("}\n");
            } else if (!inner.isEmpty()) {
                out += indent
                       + QStringLiteral("for (qsizetype %1 = 0; %1 < %2.size(); ++%1) {\n")
                                 .arg(position, value)
                       + indent
                       + QStringLiteral("    const auto &%1 = %2.at(%3);\n")
                                 .arg(item, value, position)
                       + inner + indent + QStringLiteral("}\n");
            }
        }
    }
    if (!cs.constValue.isUndefined())
        fail(QStringLiteral("!Velmora::ModelJson::equalsJson(%1, %2)")
                     .arg(value, compactJson(cs.constValue)),
             QStringLiteral("is not the constant ") + jsonText(cs.constValue));
    return out;
}

QString ModelWriter::headerStart(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out
            = banner(c)
              + QStringLiteral("#ifndef %1\n#define %1\n\n")
                        .arg(includeGuard(plan.cppNamespace, headerFile(index).section(u'/', -1)))
              + fileComment(c) + includesFor(index);
    if (metaObject && c.kind != ClassPlan::Kind::Alias)
        out += QStringLiteral("\nQT_BEGIN_NAMESPACE\nclass QDebug;\nQT_END_NAMESPACE\n");
    return out + QStringLiteral("\nnamespace %1 {\n\n").arg(plan.cppNamespace);
}

QString ModelWriter::headerEnd(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out;
    if (metaObject && c.kind != ClassPlan::Kind::Alias)
        out += QStringLiteral("/*! Writes the class name and the JSON text of model to debug. */\n"
                              "QDebug operator<<(QDebug debug, const %1 &model);\n\n")
                       .arg(c.name);
    return out
           + QStringLiteral("} // namespace %1\n\n#endif // %2\n")
                     .arg(plan.cppNamespace,
                          includeGuard(plan.cppNamespace, headerFile(index).section(u'/', -1)));
}

QString ModelWriter::objectHeader(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out = headerStart(index);
    out += forwardDeclarations(index);
    out += classComment(c, QStringLiteral("An object"));
    out += QStringLiteral("class %1 : public Velmora::VelObject\n{\n").arg(c.name);
    if (metaObject) {
        QStringList properties;
        for (const PropertyPlan &p : c.properties) {
            const QString cap = capitalized(p.identifier);
            properties.append(QStringLiteral("%1 %2 READ %2 WRITE set%3 RESET clear%3")
                                      .arg(qualifiedType(p.facts.type), p.identifier, cap));
        }
        for (const UnionPartPlan &part : c.unionParts) {
            if (!part.merged)
                properties.append(QStringLiteral("%1 %2 READ %2 WRITE set%3")
                                          .arg(qualifiedType(part.type), part.identifier,
                                               capitalized(part.identifier)));
        }
        out += gadgetLines(properties);
    }
    out += QStringLiteral("public:\n");
    out += objectLifetimeDeclarations(c.name);
    for (const PropertyPlan &p : c.properties) {
        const QString type = cppType(p.facts.type);
        const QString cap = capitalized(p.identifier);
        out += propertyComment(p);
        out += QStringLiteral("    %1 %2() const;\n").arg(type, p.identifier);
        out += QStringLiteral("    /*! Sets %1; it is then present with this value. */\n")
                       .arg(p.identifier);
        out += QStringLiteral("    void set%1(%2value);\n")
                       .arg(cap, argumentType(p.facts.type, type));
        out += QStringLiteral("    /*! True when %1 is present, with a value or as null. */\n")
                       .arg(p.identifier);
        out += QStringLiteral("    bool has%1() const;\n").arg(cap);
        out += QStringLiteral("    /*! Makes %1 absent. */\n").arg(p.identifier);
        out += QStringLiteral("    void clear%1();\n").arg(cap);
        if (p.facts.nullable) {
            out += QStringLiteral("    /*! True when %1 is present as null. */\n")
                           .arg(p.identifier);
            out += QStringLiteral("    bool is%1Null() const;\n").arg(cap);
            out += QStringLiteral("    /*! Makes %1 present as null. */\n").arg(p.identifier);
            out += QStringLiteral("    void set%1Null();\n").arg(cap);
        }
        out += nl;
    }
    for (const AlternativePlan &subtype : c.subtypes) {
        const QString type = cppType(subtype.type);
        const QString cap = capitalized(subtype.identifier);
        const QString test = escapedCommentText(
                QStringLiteral(
                        "True when the member \"%1\" names %2, a schema that extends this one.")
                        .arg(c.discriminator, type));
        out += QStringLiteral("    /*! %1 */\n"
                              "    bool is%2() const;\n"
                              "    /*! This object read as a %3. */\n"
                              "    %3 to%2() const;\n\n")
                       .arg(test, cap, type);
    }
    for (const UnionPartPlan &part : c.unionParts) {
        if (part.merged)
            continue;
        const QString type = cppType(part.type);
        out += QStringLiteral("    /*!\n"
                              "        The %1 of the schema read from this object's members: the\n"
                              "        alternative they make (see its isValid()).\n"
                              "    */\n"
                              "    %2 %3() const;\n"
                              "    /*! Writes the members of value into this object, over those of "
                              "the same name. */\n"
                              "    void set%4(const %2 &value);\n\n")
                       .arg(part.keyword, type, part.identifier, capitalized(part.identifier));
    }
    out += QStringLiteral(
            "    /*!\n"
            "        Members of the JSON object that the schema does not describe, kept as\n"
            "        received and written back unchanged.\n"
            "    */\n"
            "    QJsonObject otherMembers() const;\n"
            "    /*! Replaces the undescribed members; described ones in members are ignored. */\n"
            "    void setOtherMembers(const QJsonObject &members);\n"
            "\n"
            "    /*! The JSON object for a request body: read-only members are left out. */\n"
            "    QJsonObject requestJsonObject() const;\n"
            "    /*! requestJsonObject() as a JSON value. */\n"
            "    QJsonValue requestJsonValue() const;\n"
            "\n"
            "    /*! The JSON object: every present member, then the undescribed ones. */\n"
            "    QJsonObject asJsonObject() const override;\n"
            "    /*! asJsonObject() as compact JSON text. */\n"
            "    QString asJson() const override;\n"
            "    /*! Replaces the content by the JSON object text; other text empties it. */\n"
            "    void fromJson(const QString &json) override;\n"
            "    /*!\n"
            "        Replaces the content by json. A member whose value does not have its\n"
            "        type is kept as received (written back unchanged) and makes isValid()\n"
            "        false.\n"
            "    */\n"
            "    void fromJsonObject(const QJsonObject &json) override;\n"
            "    /*! True when any member is present. */\n"
            "    bool isSet() const override;\n"
            "    /*!\n"
            "        True when the content satisfies the schema: required members present,\n"
            "        no null where none is allowed, every value of its type and within its\n"
            "        constraints, nested models valid (see invalidReason()).\n"
            "    */\n"
            "    bool isValid() const override;\n"
            "    /*!\n"
            "        Why isValid() is false: the first member that fails, by its path from\n"
            "        path (the class name when empty), and why, such as\n"
            "        \"Video.category: null where a value is required\"; empty when valid.\n"
            "    */\n"
            "    QString invalidReason(const QString &path = QString()) const;\n"
            "\nprivate:\n"
            "    friend struct Velmora::ModelJson::ModelAccess;\n\n"
            "    QJsonObject toJsonObject_(bool forRequest) const;\n"
            "    void readJson_(Velmora::VelJsonReader &reader);\n");
    if (writesItself(c))
        out += QStringLiteral(
                "    void writeJson_(Velmora::VelJsonWriter &writer, bool forRequest) const;\n");
    out += nl;
    for (const PropertyPlan &p : c.properties)
        out += QStringLiteral("    %1 m_%2;\n")
                       .arg(memberType(p.facts.type, p.boxed), p.identifier);
    out += QStringLiteral("    Velmora::VelOtherMembers m_otherMembers_;\n"
                          "    QJsonObject m_rejectedMembers_;\n");
    return out + QStringLiteral("};\n\n") + headerEnd(index);
}

QString ModelWriter::objectSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out = QStringLiteral("#include <%1>\n").arg(headerFile(index));
    for (int dependency : sameComponentDependencies(index))
        out += QStringLiteral("#include <%1>\n").arg(headerFile(dependency));
    out += QStringLiteral("\nnamespace %1 {\n\n").arg(plan.cppNamespace);
    const QString &n = c.name;
    out += QStringLiteral("%1::%1() = default;\n\n"
                          "%1::%1(const %1 &other) = default;\n\n"
                          "%1::%1(%1 &&other) noexcept = default;\n\n"
                          "%1 &%1::operator=(const %1 &other) = default;\n\n"
                          "%1 &%1::operator=(%1 &&other) noexcept = default;\n\n"
                          "%1::~%1() = default;\n\n")
                   .arg(n);
    for (const PropertyPlan &p : c.properties) {
        const QString type = cppType(p.facts.type);
        const QString parameter = argumentType(p.facts.type, type) + QStringLiteral("value");
        const QString cap = capitalized(p.identifier);
        const QString key = keyLiteral(p.jsonName);
        const QString m = QStringLiteral("m_") + p.identifier;
        if (!p.boxed && (p.facts.defaultValue.isUndefined() || p.facts.defaultValue.isNull())) {
            // A VelModelMember holds a default-constructed value unless it has one.
            out += QStringLiteral("%1 %2::%3() const\n{\n    return %4.value();\n}\n\n")
                           .arg(type, n, p.identifier, m);
        } else if (p.facts.defaultValue.isUndefined() || p.facts.defaultValue.isNull()) {
            out += QStringLiteral("%1 %2::%3() const\n{\n    return %4.hasValue() ? %4.value() : "
                                  "%1();\n}\n\n")
                           .arg(type, n, p.identifier, m);
        } else {
            out += QStringLiteral("%1 %2::%3() const\n{\n    static const %1 fallback = %4;\n"
                                  "    return %5.hasValue() ? %5.value() : fallback;\n}\n\n")
                           .arg(type, n, p.identifier, defaultExpression(p), m);
        }
        out += QStringLiteral("void %1::set%2(%3)\n{\n    %4.set(value);\n    "
                              "Velmora::ModelJson::forgetRejected(m_rejectedMembers_, %5);\n}\n\n")
                       .arg(n, cap, parameter, m, key);
        out += QStringLiteral("bool %1::has%2() const\n{\n    return !%3.isAbsent();\n}\n\n")
                       .arg(n, cap, m);
        out += QStringLiteral("void %1::clear%2()\n{\n    %3.clear();\n    "
                              "Velmora::ModelJson::forgetRejected(m_rejectedMembers_, %4);\n}\n\n")
                       .arg(n, cap, m, key);
        if (p.facts.nullable) {
            out += QStringLiteral("bool %1::is%2Null() const\n{\n    return %3.isNull();\n}\n\n")
                           .arg(n, cap, m);
            out += QStringLiteral("void %1::set%2Null()\n{\n    %3.setNull();\n    "
                                  "Velmora::ModelJson::forgetRejected(m_rejectedMembers_, "
                                  "%4);\n}\n\n")
                           .arg(n, cap, m, key);
        }
    }
    for (const AlternativePlan &subtype : c.subtypes) {
        const QString type = cppType(subtype.type);
        const QString cap = capitalized(subtype.identifier);
        out += QStringLiteral("bool %1::is%2() const\n{\n    const QJsonValue tag = "
                              "asJsonObject().value(%3);\n"
                              "    return %4;\n}\n\n")
                       .arg(n, cap, stringLiteral(c.discriminator),
                            discriminatorTest(subtype.discriminatorValues));
        out += QStringLiteral("%1 %2::to%3() const\n{\n    %1 value;\n    "
                              "value.fromJsonObject(asJsonObject());\n"
                              "    return value;\n}\n\n")
                       .arg(type, n, cap);
    }
    out += QStringLiteral(
                   "QJsonObject %1::otherMembers() const\n{\n    return m_otherMembers_;\n}\n\n")
                   .arg(n);
    out += QStringLiteral("void %1::setOtherMembers(const QJsonObject &members)\n{\n").arg(n);
    if (c.properties.empty()) {
        out += QStringLiteral("    m_otherMembers_ = members;\n");
    } else {
        QStringList keys;
        for (const PropertyPlan &p : c.properties)
            keys.append(keyLiteral(p.jsonName));
        out += wrappedList(
                       QStringLiteral("    "),
                       QStringLiteral(
                               "m_otherMembers_ = Velmora::ModelJson::withoutMembers(members, "),
                       QStringLiteral("{ "), QStringLiteral(" }"), keys, QStringLiteral(");"))
               + nl;
    }
    out += QStringLiteral("}\n\n");
    out += objectJsonAccessors(n, QStringLiteral("toJsonObject_(%1)"), writesItself(c));
    out += QStringLiteral("void %1::fromJson(const QString &json)\n{\n    "
                          "fromJsonObject(QJsonDocument::fromJson(json.toUtf8()).object());\n}\n\n")
                   .arg(n);
    out += QStringLiteral("void %1::fromJsonObject(const QJsonObject &json)\n{\n    "
                          "QJsonObject others = json;\n    m_rejectedMembers_ = QJsonObject();\n")
                   .arg(n);
    for (const PropertyPlan &p : c.properties) {
        out += wrappedCall(QStringLiteral("    "), QStringLiteral("Velmora::ModelJson::take"),
                           { QStringLiteral("m_") + p.identifier, QStringLiteral("others"),
                             objectKey(p.jsonName), QStringLiteral("m_rejectedMembers_") },
                           QStringLiteral(";\n"));
    }
    out += QStringLiteral("    m_otherMembers_ = others;\n}\n\n");
    out += readJsonSource(index);
    out += QStringLiteral("bool %1::isSet() const\n{\n    return !m_otherMembers_.isEmpty() || "
                          "!m_rejectedMembers_.isEmpty()")
                   .arg(n);
    for (const PropertyPlan &p : c.properties)
        out += QStringLiteral("\n            || !m_%1.isAbsent()").arg(p.identifier);
    out += QStringLiteral(";\n}\n\n");
    out += unionPartSource(index);
    out += QStringLiteral(
                   "bool %1::isValid() const\n{\n    return invalidReason().isEmpty();\n}\n\n")
                   .arg(n);
    out += objectReasonSource(index);
    out += QStringLiteral("QJsonObject %1::toJsonObject_(bool forRequest) const\n{\n    "
                          "QJsonObject json = m_otherMembers_;\n"
                          "    for (auto it = m_rejectedMembers_.begin(); it != "
                          "m_rejectedMembers_.end(); ++it)\n"
                          "        json.insert(it.key(), it.value());\n")
                   .arg(n);
    if (c.properties.empty())
        out += QStringLiteral("    Q_UNUSED(forRequest);\n");
    for (const PropertyPlan &p : c.properties) {
        if (p.facts.readOnly)
            out += QStringLiteral("    if (!forRequest)\n");
        out += wrappedCall(p.facts.readOnly ? QStringLiteral("        ") : QStringLiteral("    "),
                           QStringLiteral("Velmora::ModelJson::put"),
                           { QStringLiteral("m_") + p.identifier, QStringLiteral("json"),
                             objectKey(p.jsonName), QStringLiteral("forRequest") },
                           QStringLiteral(";\n"));
    }
    out += QStringLiteral("    return json;\n}\n\n");
    if (writesItself(c))
        out += writeJsonSource(index);
    out += QStringLiteral("} // namespace %1\n").arg(plan.cppNamespace);
    return out;
}

// readJson_(): the members straight from a VelJsonReader, each key matched
// in one lookup. The model is a default-constructed one.
QString ModelWriter::readJsonSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out
            = QStringLiteral("void %1::readJson_(Velmora::VelJsonReader &reader)\n{\n").arg(c.name);
    const QString other = QStringLiteral(
            "Velmora::ModelJson::readOtherMember(m_otherMembers_, reader, key);\n");
    if (c.properties.empty()) {
        return out
               + QStringLiteral("    QByteArrayView key;\n    while (reader.nextMember(key))\n"
                                "        %1}\n\n")
                         .arg(other);
    }
    QStringList keys;
    for (const PropertyPlan &p : c.properties)
        keys.append(keyLiteral(p.jsonName));
    out += wrappedList(QStringLiteral("    "),
                       QStringLiteral("static const Velmora::VelJsonKeys keys("),
                       QStringLiteral("{ "), QStringLiteral(" }"), keys, QStringLiteral(");"))
           + nl;
    out += QStringLiteral("    QByteArrayView key;\n    while (reader.nextMember(key)) {\n"
                          "        switch (keys.indexOf(key)) {\n");
    for (size_t i = 0; i < c.properties.size(); ++i) {
        out += QStringLiteral("        case %1:\n").arg(i);
        out += wrappedCall(
                QStringLiteral("            "), QStringLiteral("Velmora::ModelJson::readMember"),
                { QStringLiteral("m_") + c.properties[i].identifier, QStringLiteral("reader"),
                  QStringLiteral("key"), QStringLiteral("m_rejectedMembers_") },
                QStringLiteral(";\n"));
        out += QStringLiteral("            break;\n");
    }
    out += QStringLiteral(
                   "        default:\n            %1            break;\n        }\n    }\n}\n\n")
                   .arg(other);
    return out;
}

// writeJson_(): the members straight into a VelJsonWriter, in the order of
// their keys, merged with the stored ones as toJsonObject_() merges them.
QString ModelWriter::writeJsonSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out = QStringLiteral("void %1::writeJson_(Velmora::VelJsonWriter &writer, bool "
                                 "forRequest) const\n{\n")
                          .arg(c.name);
    out += QStringLiteral("    if (!m_otherMembers_.keysAsStored()) {\n"
                          "        writer.writeObject(toJsonObject_(forRequest));\n"
                          "        return;\n    }\n");
    out += QStringLiteral("    Velmora::ModelJson::ObjectWriter object(writer, m_otherMembers_, "
                          "m_rejectedMembers_);\n");
    std::vector<const PropertyPlan *> sorted;
    for (const PropertyPlan &p : c.properties)
        sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(), [](const PropertyPlan *a, const PropertyPlan *b) {
        return a->jsonName < b->jsonName;
    });
    for (const PropertyPlan *p : sorted) {
        QStringList arguments = { QStringLiteral("m_") + p->identifier,
                                  byteLiteral(p->jsonName.toUtf8()), QStringLiteral("forRequest") };
        if (p->facts.readOnly)
            arguments.append(QStringLiteral("!forRequest"));
        out += wrappedCall(QStringLiteral("    "), QStringLiteral("object.member"), arguments,
                           QStringLiteral(";\n"));
    }
    return out + QStringLiteral("    object.finish();\n}\n\n");
}

// The accessors of the unions an object reads from its own members.
QString ModelWriter::unionPartSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out;
    for (const UnionPartPlan &part : c.unionParts) {
        if (part.merged)
            continue;
        const QString type = cppType(part.type);
        out += QStringLiteral("%1 %2::%3() const\n{\n    %1 value;\n"
                              "    Velmora::ModelJson::decode(value, QJsonValue(asJsonObject()));\n"
                              "    return value;\n}\n\n")
                       .arg(type, c.name, part.identifier);
        out += QStringLiteral("void %1::set%2(const %3 &value)\n{\n"
                              "    QJsonObject json = asJsonObject();\n"
                              "    const QJsonObject members = "
                              "Velmora::ModelJson::encode(value).toObject();\n"
                              "    for (auto it = members.begin(); it != members.end(); ++it)\n"
                              "        json.insert(it.key(), it.value());\n"
                              "    fromJsonObject(json);\n}\n\n")
                       .arg(c.name, capitalized(part.identifier), type);
    }
    return out;
}

// invalidReason() of an object: each member in order, then undescribed
// members of a closed object, then the unions of the object. The checks
// every member has (a value that did not decode, absent where required,
// null where not allowed) run from a table in the library; the code here
// checks only constraints and nested models, between the ranges of
// members it hands to the table, so that the first member that fails
// still gives the reason.
QString ModelWriter::objectReasonSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out = QStringLiteral("QString %1::invalidReason(const QString &path) const\n{\n")
                          .arg(c.name);
    if (c.properties.empty() && !c.closed && c.unionParts.empty())
        out += QStringLiteral("    Q_UNUSED(path);\n");
    const bool more = c.closed || !c.unionParts.empty();
    if (!c.properties.empty()) {
        out += memberTable(c);
        size_t from = 0;
        const size_t count = c.properties.size();
        for (size_t i = 0; i < count; ++i) {
            const QString own = memberReason(c, c.properties[i]);
            if (own.isEmpty() && (i + 1 < count || more))
                continue;
            if (own.isEmpty()) {
                out += QStringLiteral("    return check.reason(%1, %2);\n}\n\n")
                               .arg(from)
                               .arg(count);
                return out;
            }
            out += QStringLiteral(
                           "    if (QString reason = check.reason(%1, %2); !reason.isEmpty())\n"
                           "        return reason;\n")
                           .arg(from)
                           .arg(i + 1)
                   + own;
            from = i + 1;
        }
    }
    if (c.closed)
        out += QStringLiteral("    if (!m_otherMembers_.isEmpty())\n")
               + wrappedCall(QStringLiteral("        "),
                             QStringLiteral("return Velmora::ModelJson::memberReason"),
                             { QStringLiteral("path"), byteLiteral(c.name.toUtf8()),
                               QStringLiteral("m_otherMembers_.object().begin().key()"),
                               byteLiteral("not described by the schema, which allows no other "
                                           "members") },
                             QStringLiteral(";\n"));
    for (const UnionPartPlan &part : c.unionParts)
        out += unionPartReason(c, part);
    return out + QStringLiteral("    return QString();\n}\n\n");
}

// The table of the checks every member has, the members' states beside it,
// and the check that walks them.
QString ModelWriter::memberTable(const ClassPlan &c) const
{
    const QString indent = QStringLiteral("        ");
    QString out
            = QStringLiteral("    static constexpr Velmora::ModelJson::MemberRule rules[] = {\n");
    QStringList members;
    for (const PropertyPlan &p : c.properties) {
        // Any JSON value decodes into a QJsonValue: none is rejected.
        const QString mismatch = p.facts.type.kind == TypeRef::Kind::JsonValue
                                         ? QStringLiteral("nullptr")
                                         : QStringLiteral("&Velmora::ModelJson::mismatchReason<%1>")
                                                   .arg(cppType(p.facts.type));
        out += wrappedList(indent, QString(), QStringLiteral("{ "), QStringLiteral(" }"),
                           { keyLiteral(p.jsonName), mismatch,
                             p.required ? QStringLiteral("true") : QStringLiteral("false"),
                             p.facts.nullable ? QStringLiteral("true") : QStringLiteral("false") },
                           QStringLiteral(","))
               + nl;
        members.append(QStringLiteral("&m_") + p.identifier);
    }
    out += QStringLiteral("    };\n");
    out += wrappedList(QStringLiteral("    "),
                       QStringLiteral("const Velmora::VelModelMemberState *const members[] = "),
                       QStringLiteral("{ "), QStringLiteral(" }"), members, QStringLiteral(";"))
           + nl;
    out += wrappedCall(QStringLiteral("    "),
                       QStringLiteral("const Velmora::ModelJson::MemberCheck check"),
                       { QStringLiteral("rules"), QStringLiteral("members"),
                         QStringLiteral("m_rejectedMembers_"), QStringLiteral("path"),
                         byteLiteral(c.name.toUtf8()) },
                       QStringLiteral(";\n"));
    return out;
}

// The lines of invalidReason() for one member beyond the table's checks: a
// broken constraint, an invalid nested model; empty when it has neither.
QString ModelWriter::memberReason(const ClassPlan &c, const PropertyPlan &p) const
{
    const QString m = QStringLiteral("m_") + p.identifier;
    // Plain character literals: the reasons are made out of line, only
    // when a member fails.
    const QStringList place{ QStringLiteral("path"), byteLiteral(c.name.toUtf8()),
                             byteLiteral(p.jsonName.toUtf8()) };
    const QString type = cppType(p.facts.type);
    const QString indent = QStringLiteral("        ");
    const QString constraints
            = checks(QStringLiteral("value"), p.facts.type, p.facts.constraints, indent, 0, place);
    QList<int> models;
    collectModels(p.facts.type, models);
    if (constraints.isEmpty() && models.isEmpty())
        return QString();
    QString out
            = QStringLiteral("    if (%1.hasValue()) {\n        const %2 &value = %1.value();\n")
                      .arg(m, type)
              + constraints;
    if (!models.isEmpty())
        out += QStringLiteral("        if (!Velmora::ModelJson::isValidValue(value))\n")
               + wrappedCall(indent + QStringLiteral("    "),
                             QStringLiteral("return Velmora::ModelJson::invalidReason"),
                             { QStringLiteral("value"),
                               QStringLiteral("Velmora::ModelJson::memberPath(%1)")
                                       .arg(place.join(QLatin1String(", "))) },
                             QStringLiteral(";\n"));
    return out + QStringLiteral("    }\n");
}

// The lines of invalidReason() for a union of the object: merged, the
// required members of one alternative must be present; read through an
// accessor, what it reads must be valid.
QString ModelWriter::unionPartReason(const ClassPlan &c, const UnionPartPlan &part) const
{
    const QString self = QStringLiteral("Velmora::ModelJson::modelPath(path, %1)")
                                 .arg(byteLiteral(c.name.toUtf8()));
    if (!part.merged)
        return QStringLiteral("    if (const %1 part = %2(); !part.isValid())\n")
                       .arg(cppType(part.type), part.identifier)
               + wrappedCall(QStringLiteral("        "),
                             QStringLiteral("return Velmora::ModelJson::invalidReason"),
                             { QStringLiteral("part"), self }, QStringLiteral(";\n"));
    // Present: a member with a value or null, or an undescribed one.
    const auto present = [&c](const QString &jsonName) {
        for (const PropertyPlan &p : c.properties) {
            if (p.jsonName == jsonName)
                return QStringLiteral("!m_%1.isAbsent()").arg(p.identifier);
        }
        return QStringLiteral("m_otherMembers_.object().contains(%1)").arg(stringLiteral(jsonName));
    };
    QStringList alternatives, needs;
    for (const QStringList &required : part.requiredSets) {
        QStringList tests;
        for (const QString &name : required)
            tests.append(present(name));
        alternatives.append(tests.size() == 1 ? tests.front()
                                              : u'(' + tests.join(QLatin1String(" && ")) + u')');
        needs.append(required.join(QLatin1String(" and ")));
    }
    const QString why = QStringLiteral("has the required members of no %1 alternative (%2)")
                                .arg(part.keyword, needs.join(QLatin1String("; or ")));
    return QStringLiteral("    if (!(%1))\n")
                   .arg(alternatives.join(QLatin1String("\n          || ")))
           + wrappedCall(QStringLiteral("        "),
                         QStringLiteral("return Velmora::ModelJson::reasonText"),
                         { self, QStringLiteral("QStringLiteral(\"the object\")"),
                           byteLiteral(why.toUtf8()) },
                         QStringLiteral(";\n"));
}

QString ModelWriter::enumHeader(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out = headerStart(index);
    out += classComment(c, c.integerEnum ? QStringLiteral("An integer enumeration")
                                         : QStringLiteral("A string enumeration"));
    out += QStringLiteral("class %1 : public Velmora::VelEnum\n{\n").arg(c.name);
    if (metaObject)
        out += gadgetLines({ QStringLiteral("Value value READ value WRITE setValue") });
    out += QStringLiteral(
            "public:\n"
            "    /*!\n"
            "        The values the schema lists, and Unknown_, which stands for none of\n"
            "        them: no listed value is named so, and its number, -1, is none of theirs.\n"
            "    */\n"
            "    enum class Value {\n"
            "        /*!\n"
            "            No listed value: none is held (isSet() is false), or the held one is\n"
            "            not in the list (isValid() is false; toString() gives it).\n"
            "        */\n"
            "        Unknown_ = -1,\n");
    for (const EnumValuePlan &value : c.values) {
        const QString json = value.json.isString() ? value.json.toString()
                                                   : QString::number(value.json.toInteger());
        out += QStringLiteral("        %1, /*!< The value %2. */\n")
                       .arg(value.identifier,
                            escapedCommentText(value.json.isString() ? jsonText(json) : json));
    }
    out += QStringLiteral("    };\n");
    if (metaObject)
        out += QStringLiteral("    Q_ENUM(Value)\n");
    out += QStringLiteral(
                   "\n"
                   "    /*! An enum that holds no value: isSet() is false. */\n"
                   "    %1();\n"
                   "    /*! An enum that holds value; Value::Unknown_ holds none. */\n"
                   "    %1(Value value);\n\n"
                   "    /*!\n"
                   "        The held value; Value::Unknown_ when none is held or the held one is\n"
                   "        not in the list (see isValid() and toString()).\n"
                   "    */\n"
                   "    Value value() const;\n"
                   "    /*! Holds value; Value::Unknown_ holds none. */\n"
                   "    void setValue(Value value);\n"
                   "    /*!\n"
                   "        The text of the held value, listed or not, as it was received; empty\n"
                   "        when none is held.\n"
                   "    */\n"
                   "    %2QString toString() const;\n"
                   "    /*!\n"
                   "        The enum that holds the value whose text is text, listed or not;\n"
                   "        empty text holds none.\n"
                   "    */\n"
                   "    static %1 fromString(const QString &text);\n\n"
                   "    /*! True when the enum holds value; Value::Unknown_ stands for no listed "
                   "one. "
                   "*/\n"
                   "    friend bool operator==(const %1 &enum_, Value value)\n"
                   "    {\n        return enum_.value() == value;\n    }\n"
                   "    /*! True when the enum holds value; Value::Unknown_ stands for no listed "
                   "one. "
                   "*/\n"
                   "    friend bool operator==(Value value, const %1 &enum_)\n"
                   "    {\n        return enum_.value() == value;\n    }\n"
                   "    /*! True unless the enum holds value. */\n"
                   "    friend bool operator!=(const %1 &enum_, Value value)\n"
                   "    {\n        return enum_.value() != value;\n    }\n"
                   "    /*! True unless the enum holds value. */\n"
                   "    friend bool operator!=(Value value, const %1 &enum_)\n"
                   "    {\n        return enum_.value() != value;\n    }\n\n"
                   "    /*! The held JSON value, also one that is not in the list; undefined when "
                   "unset. */\n"
                   "    QJsonValue asJsonValue() const override;\n"
                   "    /*! The text of the held value, as it goes into a parameter. */\n"
                   "    QString asJson() const override;\n"
                   "    /*! Holds the value whose text is json; empty text holds nothing. */\n"
                   "    void fromJson(const QString &json) override;\n"
                   "    /*! Holds json as received, also when it is not one of the values. */\n"
                   "    void fromJsonValue(const QJsonValue &json) override;\n"
                   "    /*! True when a value is held, known or not. */\n"
                   "    bool isSet() const override;\n"
                   "    /*! True when the held value is one of the values the schema lists. */\n"
                   "    bool isValid() const override;\n"
                   "    /*!\n"
                   "        Why isValid() is false, at path (the class name when empty): no\n"
                   "        value, or a value that is not in the list; empty when valid.\n"
                   "    */\n"
                   "    QString invalidReason(const QString &path = QString()) const;\n\n"
                   "private:\n"
                   "    QJsonValue m_json_ = QJsonValue(QJsonValue::Undefined);\n"
                   "};\n\n")
                   .arg(c.name, metaObject ? QStringLiteral("Q_INVOKABLE ") : QString());
    return out + headerEnd(index);
}

QString ModelWriter::enumSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    const QString &n = c.name;
    QString out = QStringLiteral("#include <%1>\n\nnamespace %2 {\n\n")
                          .arg(headerFile(index), plan.cppNamespace);
    const auto matches = [&](const EnumValuePlan &value) {
        return c.integerEnum ? QStringLiteral("m_json_.isDouble() && m_json_.toDouble() == %1")
                                       .arg(number(double(value.json.toInteger())))
                             : QStringLiteral("m_json_.isString() && m_json_.toString() == %1")
                                       .arg(stringLiteral(value.json.toString()));
    };
    const auto jsonOf = [&](const EnumValuePlan &value) {
        return c.integerEnum
                       ? QStringLiteral("QJsonValue(qint64(%1))").arg(value.json.toInteger())
                       : QStringLiteral("QJsonValue(%1)").arg(stringLiteral(value.json.toString()));
    };
    out += QStringLiteral(
                   "%1::%1() = default;\n\n%1::%1(Value value)\n{\n    setValue(value);\n}\n\n")
                   .arg(n);
    if (QStringList values; enumValueList(c, values)) {
        // The enumerators are numbered as the values are listed.
        out += QStringLiteral("%1::Value %1::value() const\n{\n").arg(n)
               + wrappedList(QStringLiteral("    "),
                             QStringLiteral("return Value(Velmora::ModelJson::enumIndex(m_json_, "),
                             QStringLiteral("{ "), QStringLiteral(" }"), values,
                             QStringLiteral("));\n}\n\n"));
        out += QStringLiteral("void %1::setValue(Value value)\n{\n").arg(n)
               + wrappedList(
                       QStringLiteral("    "),
                       QStringLiteral("Velmora::ModelJson::setEnumJson(m_json_, int(value), "),
                       QStringLiteral("{ "), QStringLiteral(" }"), values,
                       QStringLiteral(");\n}\n\n"));
    } else {
        out += QStringLiteral("%1::Value %1::value() const\n{\n").arg(n);
        for (const EnumValuePlan &value : c.values)
            out += QStringLiteral("    if (%1)\n        return Value::%2;\n")
                           .arg(matches(value), value.identifier);
        out += QStringLiteral("    return Value::Unknown_;\n}\n\n");
        out += QStringLiteral("void %1::setValue(Value value)\n{\n    switch (value) {\n"
                              "    case Value::Unknown_:\n"
                              "        m_json_ = QJsonValue(QJsonValue::Undefined);\n"
                              "        break;\n")
                       .arg(n);
        for (const EnumValuePlan &value : c.values)
            out += QStringLiteral("    case Value::%1:\n        m_json_ = %2;\n        break;\n")
                           .arg(value.identifier, jsonOf(value));
        out += QStringLiteral("    }\n}\n\n");
    }
    out += QStringLiteral("QString %1::toString() const\n{\n    return m_json_.isUndefined() ? "
                          "QString() : Velmora::convertJsonValueToString(m_json_);\n}\n\n")
                   .arg(n);
    out += QStringLiteral("%1 %1::fromString(const QString &text)\n{\n    %1 enum_;\n"
                          "    enum_.fromJson(text);\n    return enum_;\n}\n\n")
                   .arg(n);
    out += QStringLiteral("QJsonValue %1::asJsonValue() const\n{\n    return m_json_;\n}\n\n")
                   .arg(n);
    out += QStringLiteral("QString %1::asJson() const\n{\n    return toString();\n}\n\n").arg(n);
    if (c.integerEnum) {
        out += QStringLiteral(
                       "void %1::fromJson(const QString &json)\n{\n    bool isNumber = false;\n"
                       "    const qint64 number = json.toLongLong(&isNumber);\n"
                       "    if (json.isEmpty())\n        m_json_ = "
                       "QJsonValue(QJsonValue::Undefined);\n"
                       "    else\n        m_json_ = isNumber ? QJsonValue(number) : "
                       "QJsonValue(json);\n}\n\n")
                       .arg(n);
    } else {
        out += QStringLiteral("void %1::fromJson(const QString &json)\n{\n"
                              "    m_json_ = json.isEmpty() ? QJsonValue(QJsonValue::Undefined) : "
                              "QJsonValue(json);\n}\n\n")
                       .arg(n);
    }
    out += QStringLiteral(
                   "void %1::fromJsonValue(const QJsonValue &json)\n{\n    m_json_ = json;\n}\n\n")
                   .arg(n);
    out += QStringLiteral("bool %1::isSet() const\n{\n    return !m_json_.isUndefined();\n}\n\n")
                   .arg(n);
    out += QStringLiteral(
                   "bool %1::isValid() const\n{\n    return value() != Value::Unknown_;\n}\n\n")
                   .arg(n);
    out += QStringLiteral("QString %1::invalidReason(const QString &path) const\n{\n"
                          "    if (isValid())\n        return QString();\n"
                          "    const QString at = path.isEmpty() ? %2 : path;\n"
                          "    if (m_json_.isUndefined())\n"
                          "        return at + QStringLiteral(\": no value\");\n"
                          "    return Velmora::ModelJson::reasonText(at, "
                          "Velmora::ModelJson::describeJson(m_json_),\n"
                          "                                          \"is not one of the listed "
                          "values\");\n}\n\n")
                   .arg(n, stringLiteral(n));
    out += QStringLiteral("} // namespace %1\n").arg(plan.cppNamespace);
    return out;
}

QString ModelWriter::unionHeader(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    const bool oneOf = c.kind == ClassPlan::Kind::OneOf;
    QString out = headerStart(index);
    out += forwardDeclarations(index);
    QString rule;
    if (!c.discriminator.isEmpty())
        rule = QStringLiteral("The alternative is chosen by the member \"%1\" of the JSON object.")
                       .arg(c.discriminator);
    else if (oneOf)
        rule = QStringLiteral(
                "Decoding tries the alternatives in the order of the description and "
                "keeps the first into which the value decodes and which is then valid.");
    else
        rule = QStringLiteral("Decoding keeps every alternative into which the value decodes and "
                              "which is then valid.");
    rule += QStringLiteral(" A value that matches none is kept as received, written back unchanged "
                           "and reported by isValid().");
    const QString kindText = c.typeList ? QStringLiteral("A union of the types the schema lists")
                             : oneOf    ? QStringLiteral("A oneOf union")
                                        : QStringLiteral("An anyOf union");
    out += docComment(titledText(c.title, c.description), QString(),
                      { QStringLiteral("%1, generated from the schema %2 of %3.")
                                .arg(kindText, c.origin, sourceName),
                        rule },
                      deprecationNote(c.deprecated, QStringLiteral("schema")));
    const QString base = c.objectBased ? QStringLiteral("Velmora::VelObject")
                                       : QStringLiteral("Velmora::VelValue");
    out += QStringLiteral("class %1 : public %2\n{\n").arg(c.name, base);
    if (metaObject) {
        QStringList properties;
        if (oneOf)
            properties.append(QStringLiteral("Kind kind READ kind"));
        for (const AlternativePlan &a : c.alternatives)
            properties.append(
                    QStringLiteral("%1 %2 READ %2 WRITE set%3")
                            .arg(qualifiedType(a.type), a.identifier, capitalized(a.identifier)));
        out += gadgetLines(properties);
    }
    out += QStringLiteral("public:\n");
    const QStringList kindNames = kindEnumerators(c);
    if (oneOf) {
        out += QStringLiteral(
                "    /*! Which alternative is held. */\n    enum class Kind {\n        None, /*!< "
                "none: unset, or a value that matches no alternative */\n");
        for (qsizetype i = 0; i < kindNames.size(); ++i)
            out += QStringLiteral("        %1, /*!< %2() holds the value */\n")
                           .arg(kindNames.at(i), c.alternatives[size_t(i)].identifier);
        out += QStringLiteral("    };\n");
        if (metaObject)
            out += QStringLiteral("    Q_ENUM(Kind)\n");
        out += QStringLiteral("\n    /*! The alternative held. */\n    Kind kind() const;\n\n");
    }
    out += unionConstructors(index);
    for (const AlternativePlan &a : c.alternatives) {
        const QString type = cppType(a.type);
        const QString cap = capitalized(a.identifier);
        // Types such as QList<QString> are escaped where they are text.
        const QString typeText = escapedCommentText(type);
        out += QStringLiteral("    /*! True when the value is a %1. */\n    bool is%2() const;\n")
                       .arg(typeText, cap);
        out += QStringLiteral("    /*! The %1 alternative; default-constructed unless is%2(). */\n "
                              "   %4 %3() const;\n")
                       .arg(typeText, cap, a.identifier, type);
        out += oneOf ? QStringLiteral("    /*! Holds value as the only alternative. */\n")
                     : QStringLiteral("    /*! Adds value to the alternatives held. */\n");
        out += QStringLiteral("    void set%1(const %2 &value);\n\n").arg(cap, type);
    }
    if (c.objectBased) {
        out += QStringLiteral(
                       "    /*! The JSON object for a request body: read-only members are left "
                       "out. */\n"
                       "    QJsonObject requestJsonObject() const;\n"
                       "    /*! requestJsonObject() as a JSON value. */\n"
                       "    QJsonValue requestJsonValue() const;\n\n"
                       "    /*! The JSON object of the held alternative%1. */\n"
                       "    QJsonObject asJsonObject() const override;\n"
                       "    /*! asJsonObject() as compact JSON text. */\n"
                       "    QString asJson() const override;\n"
                       "    /*! Decodes the JSON object text; other text empties the union. */\n"
                       "    void fromJson(const QString &json) override;\n"
                       "    /*! Decodes json into the alternative it matches. */\n"
                       "    void fromJsonObject(const QJsonObject &json) override;\n")
                       .arg(oneOf ? QString() : QStringLiteral("s, merged"));
    } else {
        out += QStringLiteral(
                "    /*! The JSON for a request body: read-only members are left out. */\n"
                "    QJsonValue requestJsonValue() const;\n\n"
                "    /*! The JSON value of the held alternative. */\n"
                "    QJsonValue asJsonValue() const override;\n"
                "    /*! The text of the held value, as it goes into a parameter. */\n"
                "    QString asJson() const override;\n"
                "    /*! Decodes JSON text, or takes text that is not JSON as a string. */\n"
                "    void fromJson(const QString &json) override;\n"
                "    /*! Decodes json into the alternative it matches. */\n"
                "    void fromJsonValue(const QJsonValue &json) override;\n");
    }
    out += QStringLiteral(
                   "    /*! True when an alternative or an unmatched value is held. */\n"
                   "    bool isSet() const override;\n"
                   "    /*! True when the value matched%1 and what is held is valid. */\n"
                   "    bool isValid() const override;\n"
                   "    /*!\n"
                   "        Why isValid() is false, at path (the class name when empty): no\n"
                   "        value, one that matches no alternative, or the reason of the\n"
                   "        alternative held; empty when valid.\n"
                   "    */\n"
                   "    QString invalidReason(const QString &path = QString()) const;\n\n"
                   "private:\n"
                   "    QJsonValue toJsonValue_(bool forRequest) const;\n"
                   "    void fromJsonValue_(const QJsonValue &json);\n")
                   .arg(oneOf ? QStringLiteral(" an alternative")
                              : QStringLiteral(" at least one alternative"));
    if (oneOf)
        out += QStringLiteral("    void clearHeld_();\n");
    for (const AlternativePlan &a : c.alternatives)
        out += QStringLiteral("    static bool check_%1_(const %2 &value);\n")
                       .arg(a.identifier, cppType(a.type));
    out += nl;
    if (oneOf)
        out += QStringLiteral("    Kind m_kind_ = Kind::None;\n");
    for (const AlternativePlan &a : c.alternatives)
        out += QStringLiteral("    %1 m_%2;\n").arg(memberType(a.type, a.boxed), a.identifier);
    out += QStringLiteral(
            "    QJsonValue m_unmatched_ = QJsonValue(QJsonValue::Undefined);\n};\n\n");
    return out + headerEnd(index);
}

// The constructors and factories of a union, one for each alternative.
QString ModelWriter::unionConstructors(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    const std::vector<bool> constructors = convertingConstructors(c);
    QString out = QStringLiteral("    /*! A union that holds nothing: isSet() is false. */\n"
                                 "    %1();\n")
                          .arg(c.name);
    QString factories;
    for (size_t i = 0; i < c.alternatives.size(); ++i) {
        const AlternativePlan &a = c.alternatives[i];
        const QString type = cppType(a.type);
        const QString cap = capitalized(a.identifier);
        if (!constructors[i]) {
            factories += QStringLiteral("    /*! A union that holds value as its %1() alternative. "
                                        "*/\n    static %2 from%3(%4value);\n")
                                 .arg(a.identifier, c.name, cap, argumentType(a.type, type));
        } else if (resolvedType(a.type).kind == TypeRef::Kind::Boolean) {
            // A template, so that only a bool converts: a pointer, such as
            // a string literal, would become true.
            out += QStringLiteral(
                           "    /*!\n        A union that holds value as its %1() alternative; "
                           "only a bool\n        converts into one, no pointer or number.\n    */\n"
                           "    template<typename Boolean,\n"
                           "             std::enable_if_t<std::is_same_v<Boolean, bool>, bool> "
                           "= true>\n"
                           "    %2(Boolean value)\n    {\n        set%3(value);\n    }\n")
                           .arg(a.identifier, c.name, cap);
        } else {
            out += QStringLiteral("    /*! A union that holds value as its %1() alternative. */\n"
                                  "    %2(%3value);\n")
                           .arg(a.identifier, c.name, argumentType(a.type, type));
        }
    }
    return out + factories + nl;
}

QString ModelWriter::unionSource(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    const bool oneOf = c.kind == ClassPlan::Kind::OneOf;
    const QString &n = c.name;
    QString out = QStringLiteral("#include <%1>\n").arg(headerFile(index));
    for (int dependency : sameComponentDependencies(index))
        out += QStringLiteral("#include <%1>\n").arg(headerFile(dependency));
    out += QStringLiteral("\nnamespace %1 {\n\n").arg(plan.cppNamespace);
    const QStringList kindNames = kindEnumerators(c);

    const std::vector<bool> constructors = convertingConstructors(c);
    out += QStringLiteral("%1::%1() = default;\n\n").arg(n);
    for (size_t i = 0; i < c.alternatives.size(); ++i) {
        const AlternativePlan &a = c.alternatives[i];
        const QString parameter = argumentType(a.type, cppType(a.type)) + QStringLiteral("value");
        const QString cap = capitalized(a.identifier);
        if (!constructors[i])
            out += QStringLiteral("%1 %1::from%2(%3)\n{\n    %1 union_;\n    union_.set%2(value);\n"
                                  "    return union_;\n}\n\n")
                           .arg(n, cap, parameter);
        else if (resolvedType(a.type).kind != TypeRef::Kind::Boolean)
            out += QStringLiteral("%1::%1(%2)\n{\n    set%3(value);\n}\n\n").arg(n, parameter, cap);
    }
    if (oneOf) {
        out += QStringLiteral("%1::Kind %1::kind() const\n{\n    return m_kind_;\n}\n\n").arg(n);
        // A oneOf holds at most the alternative its kind names.
        out += QStringLiteral("void %1::clearHeld_()\n{\n    switch (m_kind_) {\n"
                              "    case Kind::None:\n        break;\n")
                       .arg(n);
        for (size_t i = 0; i < c.alternatives.size(); ++i)
            out += QStringLiteral("    case Kind::%1:\n        m_%2.clear();\n        break;\n")
                           .arg(kindNames.at(qsizetype(i)), c.alternatives[i].identifier);
        out += QStringLiteral("    }\n    m_kind_ = Kind::None;\n}\n\n");
    }
    for (size_t i = 0; i < c.alternatives.size(); ++i) {
        const AlternativePlan &a = c.alternatives[i];
        const QString type = cppType(a.type);
        const QString cap = capitalized(a.identifier);
        out += QStringLiteral("bool %1::is%2() const\n{\n    return m_%3.hasValue();\n}\n\n")
                       .arg(n, cap, a.identifier);
        out += QStringLiteral("%1 %2::%3() const\n{\n    return m_%3.hasValue() ? m_%3.value() : "
                              "%1();\n}\n\n")
                       .arg(type, n, a.identifier);
        out += QStringLiteral("void %1::set%2(const %3 &value)\n{\n").arg(n, cap, type);
        if (oneOf)
            out += QStringLiteral("    clearHeld_();\n    m_kind_ = Kind::%1;\n")
                           .arg(kindNames.at(qsizetype(i)));
        out += QStringLiteral("    m_%1.set(value);\n    m_unmatched_ = "
                              "QJsonValue(QJsonValue::Undefined);\n}\n\n")
                       .arg(a.identifier);
    }
    if (c.objectBased) {
        out += objectJsonAccessors(n, QStringLiteral("toJsonValue_(%1).toObject()"));
        out += QStringLiteral(
                       "void %1::fromJson(const QString &json)\n{\n    const QJsonDocument "
                       "document = QJsonDocument::fromJson(json.toUtf8());\n"
                       "    fromJsonValue_(document.isObject() ? QJsonValue(document.object()) : "
                       "QJsonValue(QJsonValue::Undefined));\n}\n\n")
                       .arg(n);
        out += QStringLiteral("void %1::fromJsonObject(const QJsonObject &json)\n{\n    "
                              "fromJsonValue_(json);\n}\n\n")
                       .arg(n);
    } else {
        out += QStringLiteral("QJsonValue %1::requestJsonValue() const\n{\n    return "
                              "toJsonValue_(true);\n}\n\n")
                       .arg(n);
        out += QStringLiteral("QJsonValue %1::asJsonValue() const\n{\n    return "
                              "toJsonValue_(false);\n}\n\n")
                       .arg(n);
        out += QStringLiteral("QString %1::asJson() const\n{\n    const QJsonValue json = "
                              "toJsonValue_(false);\n"
                              "    return json.isUndefined() ? QString() : "
                              "Velmora::convertJsonValueToString(json);\n}\n\n")
                       .arg(n);
        out += QStringLiteral("void %1::fromJson(const QString &json)\n{\n"
                              "    const QJsonArray holder = QJsonDocument::fromJson(\"[\" + "
                              "json.toUtf8() + \"]\").array();\n"
                              "    if (json.isEmpty())\n        "
                              "fromJsonValue_(QJsonValue(QJsonValue::Undefined));\n"
                              "    else\n        fromJsonValue_(holder.size() == 1 ? "
                              "holder.first() : QJsonValue(json));\n}\n\n")
                       .arg(n);
        out += QStringLiteral("void %1::fromJsonValue(const QJsonValue &json)\n{\n    "
                              "fromJsonValue_(json);\n}\n\n")
                       .arg(n);
    }
    out += QStringLiteral("bool %1::isSet() const\n{\n    return !m_unmatched_.isUndefined()")
                   .arg(n);
    if (oneOf) {
        out += QStringLiteral(" || m_kind_ != Kind::None");
    } else {
        for (const AlternativePlan &a : c.alternatives)
            out += QStringLiteral("\n            || m_%1.hasValue()").arg(a.identifier);
    }
    out += QStringLiteral(";\n}\n\n");

    out += QStringLiteral(
                   "bool %1::isValid() const\n{\n    return invalidReason().isEmpty();\n}\n\n")
                   .arg(n);
    out += QStringLiteral("QString %1::invalidReason(const QString &path) const\n{\n"
                          "    const QString at = path.isEmpty() ? %2 : path;\n"
                          "    if (!m_unmatched_.isUndefined())\n"
                          "        return Velmora::ModelJson::reasonText(at, "
                          "Velmora::ModelJson::describeJson(m_unmatched_),\n"
                          "                                              \"matches none of the "
                          "alternatives\");\n")
                   .arg(n, stringLiteral(n));
    for (const AlternativePlan &a : c.alternatives) {
        const QString lines = checks(QStringLiteral("value"), a.type, a.constraints,
                                     QStringLiteral("        "), 0, { QStringLiteral("at") });
        QList<int> models;
        collectModels(a.type, models);
        if (lines.isEmpty() && models.isEmpty())
            continue;
        out += QStringLiteral(
                       "    if (m_%1.hasValue()) {\n        const %2 &value = m_%1.value();\n")
                       .arg(a.identifier, cppType(a.type));
        out += lines;
        if (!models.isEmpty())
            out += QStringLiteral(
                    "        if (!Velmora::ModelJson::isValidValue(value))\n"
                    "            return Velmora::ModelJson::invalidReason(value, at);\n");
        out += QStringLiteral("    }\n");
    }
    out += QStringLiteral("    if (!isSet())\n        return at + QStringLiteral(\": no value\");\n"
                          "    return QString();\n}\n\n");

    for (const AlternativePlan &a : c.alternatives) {
        out += QStringLiteral("bool %1::check_%2_(const %3 &value)\n{\n")
                       .arg(n, a.identifier, cppType(a.type));
        out += checks(QStringLiteral("value"), a.type, a.constraints, QStringLiteral("    "), 0);
        out += QStringLiteral("    return Velmora::ModelJson::isValidValue(value);\n}\n\n");
    }
    out += QStringLiteral("QJsonValue %1::toJsonValue_(bool forRequest) const\n{\n    if "
                          "(!m_unmatched_.isUndefined())\n        return m_unmatched_;\n")
                   .arg(n);
    if (oneOf) {
        out += QStringLiteral("    switch (m_kind_) {\n    case Kind::None:\n        break;\n");
        for (size_t i = 0; i < c.alternatives.size(); ++i)
            out += QStringLiteral("    case Kind::%1:\n        return "
                                  "Velmora::ModelJson::encode(m_%2.value(), forRequest);\n")
                           .arg(kindNames.at(qsizetype(i)), c.alternatives[i].identifier);
        out += QStringLiteral("    }\n    return QJsonValue(QJsonValue::Undefined);\n}\n\n");
    } else if (!c.objectBased) {
        for (const AlternativePlan &a : c.alternatives)
            out += QStringLiteral("    if (m_%1.hasValue())\n        return "
                                  "Velmora::ModelJson::encode(m_%1.value(), forRequest);\n")
                           .arg(a.identifier);
        out += QStringLiteral("    return QJsonValue(QJsonValue::Undefined);\n}\n\n");
    } else {
        out += QStringLiteral(
                "    // The members of every alternative held; the first one wins a clash.\n"
                "    QJsonObject merged;\n    bool held = false;\n"
                "    const auto merge = [&merged, &held](const QJsonValue &part) {\n"
                "        held = true;\n"
                "        const QJsonObject object = part.toObject();\n"
                "        for (auto it = object.begin(); it != object.end(); ++it) {\n"
                "            if (!merged.contains(it.key()))\n"
                "                merged.insert(it.key(), it.value());\n"
                "        }\n    };\n");
        for (const AlternativePlan &a : c.alternatives)
            out += QStringLiteral("    if (m_%1.hasValue())\n        "
                                  "merge(Velmora::ModelJson::encode(m_%1.value(), forRequest));\n")
                           .arg(a.identifier);
        out += QStringLiteral(
                "    return held ? QJsonValue(merged) : QJsonValue(QJsonValue::Undefined);\n}\n\n");
    }

    out += QStringLiteral("void %1::fromJsonValue_(const QJsonValue &json)\n{\n").arg(n);
    if (oneOf) {
        out += QStringLiteral("    clearHeld_();\n");
    } else {
        for (const AlternativePlan &a : c.alternatives)
            out += QStringLiteral("    m_%1.clear();\n").arg(a.identifier);
    }
    out += QStringLiteral("    m_unmatched_ = QJsonValue(QJsonValue::Undefined);\n    if "
                          "(json.isUndefined())\n        return;\n");
    if (!c.discriminator.isEmpty()) {
        out += QStringLiteral("    const QJsonValue tag = json.toObject().value(%1);\n")
                       .arg(stringLiteral(c.discriminator));
        for (size_t i = 0; i < c.alternatives.size(); ++i) {
            const AlternativePlan &a = c.alternatives[i];
            if (a.discriminatorValues.isEmpty())
                continue;
            out += QStringLiteral("    if (%1) {\n        %2 value;\n        if "
                                  "(Velmora::ModelJson::decode(value, json)) {\n"
                                  "            m_%3.set(value);\n%4            return;\n        "
                                  "}\n    }\n")
                           .arg(discriminatorTest(a.discriminatorValues), cppType(a.type),
                                a.identifier,
                                oneOf ? QStringLiteral("            m_kind_ = Kind::%1;\n")
                                                .arg(kindNames.at(qsizetype(i)))
                                      : QString());
        }
        out += QStringLiteral("    m_unmatched_ = json;\n}\n\n");
    } else if (oneOf) {
        for (size_t i = 0; i < c.alternatives.size(); ++i) {
            const AlternativePlan &a = c.alternatives[i];
            out += QStringLiteral("    if (%1 value {}; Velmora::ModelJson::decode(value, json) && "
                                  "check_%2_(value)) {\n"
                                  "        m_%2.set(value);\n        m_kind_ = Kind::%3;\n        "
                                  "return;\n    }\n")
                           .arg(cppType(a.type), a.identifier, kindNames.at(qsizetype(i)));
        }
        out += QStringLiteral("    m_unmatched_ = json;\n}\n\n");
    } else {
        out += QStringLiteral("    bool held = false;\n");
        for (const AlternativePlan &a : c.alternatives)
            out += QStringLiteral("    if (%1 value {}; Velmora::ModelJson::decode(value, json) && "
                                  "check_%2_(value)) {\n"
                                  "        m_%2.set(value);\n        held = true;\n    }\n")
                           .arg(cppType(a.type), a.identifier);
        out += QStringLiteral("    if (!held)\n        m_unmatched_ = json;\n}\n\n");
    }
    out += QStringLiteral("} // namespace %1\n").arg(plan.cppNamespace);
    return out;
}

QString ModelWriter::aliasHeader(int index) const
{
    const ClassPlan &c = plan.classes[size_t(index)];
    QString out = headerStart(index);
    out += docComment(
            titledText(c.title, c.description), QString(),
            { QStringLiteral("The type of the schema %1 of %2.").arg(c.origin, sourceName) },
            deprecationNote(c.deprecated || c.aliased.deprecated, QStringLiteral("schema")));
    out += QStringLiteral("using %1 = %2;\n\n").arg(c.name, cppType(c.aliased.type));
    return out + headerEnd(index);
}

QString ModelWriter::umbrellaHeader() const
{
    const QString g = namespaceGuard(plan.cppNamespace) + QStringLiteral("_H");
    QString out = QStringLiteral(
                          "// Generated by velmora-generate from %1.\n"
                          "// Do not edit: changes are lost when the models are generated again.\n"
                          "// Includes every model of namespace %2.\n")
                          .arg(escapedCommentText(sourceName), plan.cppNamespace);
    out += QStringLiteral("#ifndef %1\n#define %1\n\n").arg(g);
    out += QStringLiteral("/*!\n    \\file %1\n    Includes every model of namespace %2.\n*/\n\n")
                   .arg(generatedPath(plan.cppNamespace, umbrellaFileName(plan.cppNamespace)),
                        plan.cppNamespace);
    out += QStringLiteral("/*!\n    \\namespace %1\n").arg(plan.cppNamespace)
           + docComment(QStringLiteral("The classes generated from %1.").arg(sourceName), QString())
                     .mid(4)
           + nl;
    for (int i = 0; i < int(plan.classes.size()); ++i)
        out += QStringLiteral("#include <%1>\n").arg(headerFile(i));
    out += QStringLiteral("\n#endif // %1\n").arg(g);
    return out;
}

} // namespace Velmora::Generator
