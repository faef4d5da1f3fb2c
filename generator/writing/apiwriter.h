#ifndef VELMORA_GENERATOR_APIWRITER_H
#define VELMORA_GENERATOR_APIWRITER_H

#include "../planning/modelplan.h"
#include "../planning/operationplan.h"

#include <QtCore/qmap.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <utility>
#include <vector>

namespace Velmora::Generator {

// The files of the API classes, by path relative to the output folder (in
// the namespace's folder, see includelayout.h),
// per class (one tag's operations on VelBaseApi): the header users include
// (petapi.h), which includes the class (petapi_class.h, with the models and
// parameter structures declared ahead), the parameter structures of each
// part (petapi_types.h, petapi_types_2.h, ...) and the models;
// the sources of the parts (petapi.cpp, petapi_2.cpp, ...), each including
// only what its own operations use. The files use the library's shared
// helpers directly. The umbrella header of the models is given the API
// headers too (addToUmbrella).
//
// A class of more operations than operationsPerClass is declared as a chain
// of classes that each declare a share of them, on each other and finally
// on VelBaseApi (PetApiOperations1, PetApiOperations2, ..., PetApi): g++
// looks a name up in a class that is still being defined by going through
// its members one by one, so one class of thousands of operations costs
// the square of its members to parse, while a complete base class is
// searched by a sorted table. The last share is the class itself, which
// users name; its members are the same either way.
class ApiWriter
{
public:
    // The operations above which a class is split, and the most each class
    // of the chain declares. Classes of real descriptions (up to about 150
    // operations) stay one class; on a tag of 2,000 operations shares of
    // 100 to 200 parse fastest.
    static constexpr int defaultOperationsPerClass = 200;

    ApiWriter(const ModelPlan &models, const ApiPlan &plan, const QString &sourceName,
              int operationsPerClass = defaultOperationsPerClass);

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
    // The C++ type of a request body: its model or value for JSON.
    QString bodyType(const BodyPlan &body) const;

    static int partCount(const ApiClassPlan &api);
    // The operations of a part, as indices [first, last) into api.operations.
    static std::pair<size_t, size_t> partRange(const ApiClassPlan &api, int part);
    static QString classHeaderName(const ApiClassPlan &api);
    static QString parametersHeaderName(const ApiClassPlan &api, int part);
    static std::vector<const OperationPlan *> operationsWithParameters(const ApiClassPlan &api,
                                                                       int part);
    QList<int> usedModels(const ApiClassPlan &api, int firstPart, int lastPart,
                          bool parametersOnly) const;
    void collectFieldModels(const BodyPlan &body, QList<int> &used) const;
    QString headerStart(const QString &guard) const;
    QString includeLines(const QStringList &first, const QList<int> &used) const;

    // The headers of the library's and Qt's types that the declarations of
    // the class header name, and those a body's type needs.
    QSet<QString> classHeaderIncludes(const ApiClassPlan &api) const;
    void addBodyHeaders(const BodyPlan &body, QSet<QString> &headers) const;
    static int errorAccessorCount(const ApiClassPlan &api);

    // The classes that declare the operations of a class, base first; the
    // last is the class itself, alone when it is not split.
    struct Chain
    {
        QStringList names;
        size_t operationsPerClass = 0;
    };
    Chain chainOf(const ApiClassPlan &api, const QSet<QString> &taken) const;
    const Chain &chain(const ApiClassPlan &api) const;
    // The class of the chain that declares the operation.
    QString ownerClass(const ApiClassPlan &api, const OperationPlan &operation) const;

    QString header(const ApiClassPlan &api) const;
    QString classHeader(const ApiClassPlan &api) const;
    // A class of the chain before the class itself, with its operations.
    QString chainClass(const ApiClassPlan &api, int index) const;
    // The operations the class at index of the chain declares, as indices
    // [first, last) into api.operations, and its base.
    std::pair<size_t, size_t> classRange(const ApiClassPlan &api, int index) const;
    QString baseClass(const ApiClassPlan &api, int index) const;
    QString aliasMembers(const ApiClassPlan &api, size_t first, size_t last) const;
    // The public members of the operations [first, last) and their private
    // Impl functions.
    QString operationMembers(const ApiClassPlan &api, size_t first, size_t last) const;
    QString implDeclarations(const ApiClassPlan &api, size_t first, size_t last) const;
    QString parametersHeader(const ApiClassPlan &api, int part) const;
    QString source(const ApiClassPlan &api, int part) const;
    // The constructors of a class and the registration of its servers.
    QString constructors(const ApiClassPlan &api, const QString &prefix) const;
    QString parametersStruct(const ApiClassPlan &api, const OperationPlan &operation) const;
    QString operationDeclaration(const OperationPlan &operation) const;
    QStringList implParameters(const OperationPlan &operation) const;
    QString operationDefinition(const ApiClassPlan &api, const OperationPlan &operation,
                                const QString &prefix) const;
    QString responseHeadersStruct(const ApiClassPlan &api, const OperationPlan &operation) const;
    QString responseHeadersReader(const ApiClassPlan &api, const OperationPlan &operation,
                                  bool declaration) const;
    QString errorAccessors(const ApiClassPlan &api, const OperationPlan &operation,
                           bool declaration) const;
    QString parameterCode(const QString &className, const OperationPlan &operation) const;
    QString bodyCode(const OperationPlan &operation) const;
    // The statements that write the fields of a form body, at indent: the
    // members of a free-form object, the properties of an object model, the
    // fields of the alternative a union holds.
    QString fieldCode(const OperationPlan &operation, const QString &body,
                      const QString &indent) const;
    QString freeFormFieldCode(const BodyPlan &body, const QString &object,
                              const QString &indent) const;
    QString modelFieldCode(const BodyPlan &body, int model, const QString &value,
                           const QString &indent) const;
    // guards: by JSON name, a further condition for sending the property.
    QString propertyFieldCode(const BodyPlan &body, const ClassPlan &model, const QString &value,
                              const QString &indent, const QMap<QString, QString> &guards) const;
    // expanding: the unions whose fields are being written around this one;
    // a union met again is sent member by member.
    QString unionFieldCode(const BodyPlan &body, const ClassPlan &model, const QString &value,
                           const QString &indent, QSet<const ClassPlan *> expanding) const;
    QString decodeCode(const OperationPlan &operation) const;
    QString serverListCode(const QString &className, int index) const;

    const ModelPlan &models;
    const ApiPlan &plan;
    QString sourceName;
    int operationsPerClass;
    // By class, in the order of plan.classes.
    std::vector<Chain> chains;
};

// Adds the files of the API classes to the files of the models, the API
// headers to the umbrella header.
void addApiFiles(QMap<QString, QByteArray> &files, const ModelPlan &models, const ApiPlan &plan,
                 const QString &sourceName,
                 int operationsPerClass = ApiWriter::defaultOperationsPerClass);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_APIWRITER_H
