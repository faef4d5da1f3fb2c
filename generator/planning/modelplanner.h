#ifndef VELMORA_GENERATOR_MODELPLANNER_H
#define VELMORA_GENERATOR_MODELPLANNER_H

#include "identifiers.h"
#include "modelplan.h"

#include "../resolving/documentset.h"
#include "../resolving/openapiversion.h"

#include <QtCore/qhash.h>
#include <QtCore/qset.h>

#include <unordered_map>

namespace Velmora::Generator {

// Decides the C++ types of a description's schemas (OpenAPI Specification,
// "Schema Object", "Data Types", "Discriminator Object"): one class per
// named schema under components/schemas, one per inline schema that needs
// a class (named after its place: property owner of Pet gives PetOwner),
// and the type mapping of every value.
class ModelPlanner
{
public:
    // Class names never take a name that the generated code uses for
    // something else: Qt's and Velmora's types, the namespace of the
    // models itself.
    ModelPlanner(DocumentSet &documents, OpenApiVersion version, const QString &cppNamespace);

    // Plans every schema under components/schemas and what they reach.
    void planComponents();
    // The type and facts of a schema used anywhere else (a parameter, a
    // body); inline classes it needs are named from nameHint.
    ValueFacts valueFacts(const NodeRef &schema, const QString &nameHint);
    // Settles the order-independent parts (cycles, dependencies) and hands
    // out the plan; the planner is spent afterwards.
    ModelPlan finish();

private:
    enum class Shape { Value, Object, Enum, OneOf, AnyOf, TypeList };

    // A schema that composes one value: an allOf of it and schemas that only
    // annotate or constrain it, a oneOf or anyOf of it alone, or an OpenAPI
    // 3.1 reference with constraints beside it. The core is the part that
    // gives the type (none: any value); the extras add annotations and
    // constraints, the schema itself last.
    struct SingleValue
    {
        NodeRef core;
        bool coreIsReference = false;
        std::vector<NodeRef> extras;
        bool found = false;
    };

    // The properties, required members and unions an object gathers from
    // itself and its allOf, through references.
    struct MemberCollection
    {
        struct Member
        {
            QString jsonName;
            NodeRef site;
        };
        std::vector<Member> properties;
        QSet<QString> propertyNames;
        QStringList required;
        bool closed = false;
        // oneOf/anyOf met beside properties or inside the allOf: the schema
        // that holds it and the keyword.
        std::vector<std::pair<NodeRef, QString>> unions;
        // False when a part is not an object schema (a scalar type, an
        // enum, items): such a part cannot be merged as an alternative.
        bool onlyObjects = true;
        QSet<const SourceNode *> visited;
    };

    // How deep schemas may nest while they are planned, counted through
    // references: as deep as mappings may nest within a file.
    static constexpr int maxNesting = SourceDocument::maxNesting;
    // A class with a name of its own met deeper than this is planned on its
    // own afterwards, from the top: references between named schemas form
    // a graph as large as the description, not nesting.
    static constexpr int planOnItsOwnBeyond = 32;

    // One more level of schemas inside one another while it lives.
    class NestingLevel
    {
    public:
        explicit NestingLevel(int &depth) : depth(depth) { ++depth; }
        ~NestingLevel() { --depth; }
        NestingLevel(const NestingLevel &) = delete;
        NestingLevel &operator=(const NestingLevel &) = delete;

    private:
        int &depth;
    };
    // True past the limit, reported once at the first schema beyond it;
    // planning then stops descending anywhere, since the run has failed.
    bool isTooDeep(const NodeRef &at);
    QJsonValue jsonValueOf(const NodeRef &value);

    Shape shapeOf(const NodeRef &schema);
    // The single value a schema composes, or null; found once per schema.
    const SingleValue *singleValue(const NodeRef &schema);
    bool findSingleValue(const NodeRef &schema, SingleValue &value);
    QString declaredType(const NodeRef &part);
    ValueFacts singleValueFacts(const SingleValue &value, const QString &nameHint);
    ValueFacts referenceFacts(const NodeRef &site, const QString &nameHint);
    ValueFacts inlineFacts(const NodeRef &schema, const QString &nameHint);
    ValueFacts inlineFactsOf(const NodeRef &schema, const QString &nameHint);
    void readAnnotations(const NodeRef &schema, ValueFacts &facts);
    void readConstraints(const NodeRef &schema, Constraints &constraints);
    TypeRef scalarType(const QString &type, const QString &format);
    std::optional<NodeRef> nullableAlternative(const NodeRef &schema);
    bool acceptsNull(const NodeRef &schema, QSet<const SourceNode *> &visited);
    bool acceptsNullOf(const NodeRef &schema, QSet<const SourceNode *> &visited);
    QStringList typeList(const SourceNode *node) const;
    QStringList listedTypes(const NodeRef &schema);

    int classFor(const NodeRef &schema, const QString &name, Shape shape);
    int titledClass(const NodeRef &schema, const QString &name, Shape shape);
    void collectMembers(const NodeRef &at, const NodeRef &owner, MemberCollection &into);
    int registerClass(const NodeRef &schema, const QString &name, Shape shape);
    void planClass(int index, const NodeRef &schema);
    void planDeferredClasses();
    void planObject(const NodeRef &schema, ClassPlan &plan);
    void planUnionPart(const NodeRef &site, const QString &keyword, const NodeRef &owner,
                       ClassPlan &plan, const MemberCollection &members,
                       std::vector<MemberCollection::Member> &added);
    void planEnum(const NodeRef &schema, ClassPlan &plan);
    void planUnion(const NodeRef &schema, ClassPlan &plan, const QString &keyword);
    void planTypeList(const NodeRef &schema, ClassPlan &plan);
    void readDiscriminator(const NodeRef &schema, ClassPlan &plan, const QString &keyword,
                           const std::vector<const SourceNode *> &targets);
    QString alternativeIdentifier(const NodeRef &site, const ValueFacts &facts);
    QString nameFor(const NodeRef &target, const QString &nameHint);
    std::optional<NodeRef> mappingTarget(const NodeRef &entry, bool dotIsReference);

    void linkSubtypes();
    void breakCycles();

    DocumentSet &documents;
    OpenApiVersion version;
    QString cppNamespace;
    std::vector<ClassPlan> classes;
    UniqueNames classNames;
    UniqueNames fileNames{ Qt::CaseInsensitive };
    QHash<const SourceNode *, int> classOfNode;
    QHash<const SourceNode *, QString> componentNames;
    // Inline schemas being planned, with the number of classes being
    // planned when each was entered: a schema met again with a class in
    // between holds that class, so its type can be told.
    QHash<const SourceNode *, int> inlineInProgress;
    int classesInProgress = 0;
    QHash<const SourceNode *, ValueFacts> inlineCache;
    // Node-based, so that the values handed out stay where they are.
    std::unordered_map<const SourceNode *, SingleValue> singleValues;
    // Inline schemas named by their title, by title and content: identical
    // ones share a class.
    QHash<QString, int> titledClasses;
    QHash<const SourceNode *, QList<const SourceNode *>> basesOf;
    QHash<const SourceNode *, NodeRef> schemaOfClass;
    int nesting = 0;
    bool tooDeep = false;
    // Classes registered but planned only once the planning that met them
    // is done.
    std::vector<std::pair<int, NodeRef>> deferredClasses;
};

// The base name of the umbrella header of a namespace, which lives in the
// namespace's folder (Pet::Store gives store, in Pet/Store).
QString umbrellaBaseName(const QString &cppNamespace);

// Appends the models that type holds (itself, or its elements) to into,
// each once.
void collectModels(const TypeRef &type, QList<int> &into);

// A scalar, sequence or mapping of a document as a JSON value. YAML aliases
// can make a small file stand for an enormous value: past 100,000 nodes the
// rest becomes null and complete, when given, is set to false.
QJsonValue toJsonValue(const SourceNode *node, bool *complete = nullptr);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_MODELPLANNER_H
