#ifndef VELMORA_GENERATOR_MODELPLANNER_H
#define VELMORA_GENERATOR_MODELPLANNER_H

#include "identifiers.h"
#include "modelplan.h"

#include "../resolving/documentset.h"
#include "../resolving/openapiversion.h"

#include <QtCore/qhash.h>
#include <QtCore/qset.h>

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
    enum class Shape { Value, Object, Enum, OneOf, AnyOf };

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
    ValueFacts referenceFacts(const NodeRef &site, const QString &nameHint);
    ValueFacts inlineFacts(const NodeRef &schema, const QString &nameHint);
    void readAnnotations(const NodeRef &schema, ValueFacts &facts);
    void readConstraints(const NodeRef &schema, Constraints &constraints);
    TypeRef scalarType(const QString &type, const QString &format);
    std::optional<NodeRef> nullableAlternative(const NodeRef &schema);

    int classFor(const NodeRef &schema, const QString &name, Shape shape);
    int registerClass(const NodeRef &schema, const QString &name, Shape shape);
    void planClass(int index, const NodeRef &schema);
    void planDeferredClasses();
    void planObject(const NodeRef &schema, ClassPlan &plan);
    void planEnum(const NodeRef &schema, ClassPlan &plan);
    void planUnion(const NodeRef &schema, ClassPlan &plan, const QString &keyword);
    QString nameFor(const NodeRef &target, const QString &nameHint);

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
    QSet<const SourceNode *> inlineInProgress;
    QHash<const SourceNode *, ValueFacts> inlineCache;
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
