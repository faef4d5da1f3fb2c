#ifndef VELMORA_GENERATOR_OPERATIONPLANNER_H
#define VELMORA_GENERATOR_OPERATIONPLANNER_H

#include "identifiers.h"
#include "operationplan.h"

#include "../resolving/documentset.h"

#include <QtCore/qhash.h>
#include <QtCore/qmap.h>
#include <QtCore/qstringlist.h>

#include <optional>

namespace Velmora::Generator {

class ModelPlanner;

// Decides the API classes of a description: one class per tag (an
// operation's first tag; untagged operations go into DefaultApi), one
// method per operation (OpenAPI Specification, "Paths Object", "Path Item
// Object", "Operation Object"), with its parameters, body, responses,
// security requirements and servers. Schemas go through the model planner,
// so that inline ones get classes named after their place.
//
// Names:
// - the method is operationId in lower camel case, sanitised as every
//   member name; without operationId it is the lower-case method followed
//   by each path segment capitalised, a templated segment {id} written as
//   By and the name (GET /pet/{petId}/photos gives getPetByPetIdPhotos,
//   GET / gives getRoot);
// - a name that is already taken in the class, or that the class uses for
//   something else (the members of VelBaseApi and QObject, and the helper
//   names NameImpl and NameError of another operation), gets 2, 3, ...;
// - the class is the tag in upper camel case followed by Api;
// - a parameter is its name in lower camel case, with its location in front
//   where parameters of several locations share the name or the method
//   uses it for something else (pathId beside queryId, queryCallback);
// - inline schemas are named after the operation and their place
//   (GetPetResponse, GetPetError404), or after the shared component they
//   belong to (UnavailableResponse, OrderParameter, NoteRequest,
//   RetryAfterHeader), whichever operation uses it first.
class OperationPlanner
{
public:
    OperationPlanner(DocumentSet &documents, ModelPlanner &models);

    // Plans every operation under paths.
    void planOperations();
    // Names the classes so that they stay clear of the model classes and
    // their files, and hands out the plan.
    ApiPlan finish(const ModelPlan &models);

private:
    static void nameClient(ApiPlan &plan, UniqueNames &classNames, UniqueNames &fileNames);

    struct PendingOperation
    {
        QString tag;
        OperationPlan plan;
    };

    void planPathItem(const QString &path, const NodeRef &item);
    void planOperation(const QString &path, const QString &method, const NodeRef &item,
                       const NodeRef &operation);
    QString operationName(const NodeRef &operation, const QString &method, const QString &path);
    void planParameters(const NodeRef &item, const NodeRef &operation, OperationPlan &plan);
    std::optional<ParameterPlan> planParameter(const NodeRef &parameter, const QString &hint);
    static void nameParameters(std::vector<ParameterPlan> &parameters);
    void planBody(const NodeRef &operation, OperationPlan &plan);
    BodyPlan planBodyMedia(const NodeRef &body, const NodeRef &content, const QString &mediaType,
                           const QString &hint);
    void warnAboutScalarAlternatives(const NodeRef &schema, const QString &mediaType);
    void planResponses(const NodeRef &operation, OperationPlan &plan);
    void planResponseHeaders(const NodeRef &response, OperationPlan &plan, UniqueNames &names);
    ResponsePlan planResponse(const QString &status, const NodeRef &response,
                              const QString &nameHint);
    // A security scheme that cannot be applied, and the operations whose
    // requirements lose an alternative for it.
    struct UnusableScheme
    {
        NodeRef site;
        QString reason;
        QStringList operations;
        QStringList withoutCredentials; // left with no requirement at all
    };

    void planSecurity(const NodeRef &operation, OperationPlan &plan);
    int schemeIndex(const QString &name, const NodeRef &site);
    std::optional<SecuritySchemePlan> planScheme(const QString &name, const NodeRef &scheme,
                                                 QString &reason) const;
    bool declaresSecurity() const;
    void reportUnusableSchemes();
    int planServers(const NodeRef &item, const NodeRef &operation);
    ServerPlan planServer(const NodeRef &server);

    DocumentSet &documents;
    ModelPlanner &models;
    std::vector<PendingOperation> operations;
    std::vector<SecuritySchemePlan> schemes;
    QHash<QString, int> schemeIndexes;
    std::vector<UnusableScheme> unusableSchemes;
    QHash<QString, size_t> unusableIndexes;
    std::vector<std::vector<ServerPlan>> serverLists;
    QHash<QString, int> serverListIndexes;
    UniqueNames keys;
};

// The names generated API classes use for something else: the members of
// VelBaseApi and QObject.
bool isApiMemberName(const QString &identifier);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_OPERATIONPLANNER_H
