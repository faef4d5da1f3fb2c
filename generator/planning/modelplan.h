#ifndef VELMORA_GENERATOR_MODELPLAN_H
#define VELMORA_GENERATOR_MODELPLAN_H

#include <QtCore/qjsonvalue.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <memory>
#include <optional>
#include <vector>

namespace Velmora::Generator {

// The C++ type of a value, as the type mapping of the generator decides it.
struct TypeRef
{
    enum class Kind {
        String, // QString
        Date, // QDate (format date)
        DateTime, // QDateTime (format date-time)
        Bytes, // QByteArray, base64 on the wire (format byte)
        Binary, // Velmora::VelHttpFileElement (format binary)
        Int32, // qint32
        Int64, // qint64
        Float, // float
        Double, // double
        Boolean, // bool
        JsonValue, // QJsonValue: any value ({} or true)
        JsonObject, // QJsonObject: a free-form object
        Array, // QList<element>
        Map, // QMap<QString, element> (typed additionalProperties)
        Model, // a generated class
    };

    Kind kind = Kind::JsonValue;
    std::shared_ptr<const TypeRef> element;
    int model = -1;

    static TypeRef of(Kind kind) { return TypeRef{ kind, nullptr, -1 }; }
    static TypeRef container(Kind kind, const TypeRef &element)
    {
        return TypeRef{ kind, std::make_shared<TypeRef>(element), -1 };
    }
    static TypeRef modelType(int index) { return TypeRef{ Kind::Model, nullptr, index }; }
};

// The constraints isValid() checks on a value (JSON Schema validation
// keywords that OpenAPI takes over).
struct Constraints
{
    std::optional<qint64> minLength;
    std::optional<qint64> maxLength;
    QString pattern;
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool exclusiveMinimum = false;
    bool exclusiveMaximum = false;
    std::optional<double> multipleOf;
    std::optional<qint64> minItems;
    std::optional<qint64> maxItems;
    bool uniqueItems = false;
    // OpenAPI 3.1 `const`, or an enum of one value on a non-enum type.
    QJsonValue constValue = QJsonValue(QJsonValue::Undefined);
    // Constraints on the items of an array or the values of a map.
    std::shared_ptr<Constraints> element;

    bool isEmpty() const;
};

// What a schema says about one value beside its type.
struct ValueFacts
{
    TypeRef type;
    bool nullable = false;
    bool readOnly = false;
    bool writeOnly = false;
    bool deprecated = false;
    // The schema's title and description, as the document gives them.
    QString title;
    QString description;
    QJsonValue defaultValue = QJsonValue(QJsonValue::Undefined);
    Constraints constraints;
};

struct PropertyPlan
{
    QString jsonName;
    // Lower camel case: the getter; the other accessors derive from it.
    QString identifier;
    ValueFacts facts;
    bool required = false;
    // Held through a pointer because the value could contain its own class.
    bool boxed = false;
};

struct EnumValuePlan
{
    QString identifier;
    QJsonValue json;
};

struct AlternativePlan
{
    QString identifier;
    TypeRef type;
    Constraints constraints;
    // Discriminator values that select this alternative.
    QStringList discriminatorValues;
    bool boxed = false;
};

// A oneOf or anyOf inside an object, beside its properties or in its
// allOf. Merged, the properties of its alternatives are members of the
// object and the object is valid when it has the required members of one
// alternative; otherwise the object reads it as a union class.
struct UnionPartPlan
{
    QString keyword; // oneOf or anyOf
    bool merged = true;
    // Merged: the required members of each alternative.
    std::vector<QStringList> requiredSets;
    // Not merged: the accessor and the union class it returns.
    QString identifier;
    TypeRef type;
};

// One generated class: an object, an enum, a oneOf/anyOf union or an alias
// (a named schema that is not a class: `using Name = type;`).
struct ClassPlan
{
    enum class Kind { Object, Enum, OneOf, AnyOf, Alias };

    Kind kind = Kind::Object;
    QString name;
    QString fileBaseName;
    QString origin; // file and JSON pointer of the schema
    QString title;
    QString description;
    bool deprecated = false;

    // Object.
    std::vector<PropertyPlan> properties;
    bool closed = false; // additionalProperties: false
    // With a discriminator: the schemas that extend this one through allOf.
    std::vector<AlternativePlan> subtypes;
    std::vector<UnionPartPlan> unionParts;

    // Enum.
    bool integerEnum = false;
    std::vector<EnumValuePlan> values;

    // OneOf, AnyOf.
    std::vector<AlternativePlan> alternatives;
    // The discriminator's property, of a union or of a base object.
    QString discriminator;
    // Every alternative is an object, so the union is a VelObject; else a
    // VelValue.
    bool objectBased = true;
    // The alternatives are the types of an OpenAPI 3.1 list of types.
    bool typeList = false;

    // Alias.
    ValueFacts aliased;

    // Classes this one holds values of, and the group of classes that hold
    // each other (equal numbers: the same cycle).
    QList<int> dependencies;
    int component = -1;
};

struct ModelPlan
{
    QString cppNamespace;
    std::vector<ClassPlan> classes;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_MODELPLAN_H
