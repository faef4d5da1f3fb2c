#ifndef VELMORA_GENERATOR_APIWRITER_H
#define VELMORA_GENERATOR_APIWRITER_H

#include "../planning/modelplan.h"
#include "../planning/operationplan.h"

#include <QtCore/qmap.h>
#include <QtCore/qstring.h>

namespace Velmora::Generator {

// The files of the API classes, by file name relative to the output folder:
// a header and a source per class (one tag's operations on VelBaseApi),
// which use the library's shared helpers directly. The umbrella header of
// the models is given the API headers too (addToUmbrella).
class ApiWriter
{
public:
    ApiWriter(const ModelPlan &models, const ApiPlan &plan, const QString &sourceName);

    QMap<QString, QByteArray> files() const;

    // Operations per generated source file (petapi.cpp, petapi_2.cpp, ...):
    // a class of a large API compiles in parallel parts.
    static constexpr int operationsPerSource = 50;
    // The umbrella header text with the includes of the API headers added.
    QByteArray addToUmbrella(const QByteArray &umbrella) const;

private:
    QString cppType(const TypeRef &type) const;
    QString parameterType(const TypeRef &type) const;
    QString resultType(const OperationPlan &operation) const;
    void collectModels(const TypeRef &type, QSet<int> &models) const;

    QString header(const ApiClassPlan &api) const;
    QString source(const ApiClassPlan &api, int part) const;
    QString parametersStruct(const OperationPlan &operation) const;
    QString operationDeclaration(const OperationPlan &operation) const;
    QStringList implParameters(const OperationPlan &operation) const;
    QString operationDefinition(const ApiClassPlan &api, const OperationPlan &operation,
                                const QString &prefix) const;
    QString errorAccessors(const ApiClassPlan &api, const OperationPlan &operation,
                           bool declaration) const;
    QString parameterCode(const QString &className, const OperationPlan &operation) const;
    QString bodyCode(const OperationPlan &operation) const;
    QString fieldCode(const OperationPlan &operation, const QString &body) const;
    QString decodeCode(const OperationPlan &operation) const;
    QString serverListCode(const QString &className, int index) const;

    const ModelPlan &models;
    const ApiPlan &plan;
    QString sourceName;
    QString namespaceGuard;
};

// Adds the files of the API classes to the files of the models, the API
// headers to the umbrella header.
void addApiFiles(QMap<QString, QByteArray> &files, const ModelPlan &models, const ApiPlan &plan,
                 const QString &sourceName);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_APIWRITER_H
