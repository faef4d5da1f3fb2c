#ifndef VELMORA_GENERATOR_MODELWRITER_H
#define VELMORA_GENERATOR_MODELWRITER_H

#include "../planning/modelplan.h"

#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <vector>

namespace Velmora::Generator {

// The files of a model plan, by path relative to the output folder (in the
// namespace's folder, see includelayout.h):
// one header per class (an object on VelObject, an enum on VelEnum, a
// oneOf/anyOf union, or an alias), the sources of the classes grouped into
// a few translation units, and an umbrella header that includes every
// model. What the models share comes from the library's headers.
class ModelWriter
{
public:
    ModelWriter(const ModelPlan &plan, const QString &sourceName);

    QMap<QString, QByteArray> files() const;

    // Classes per generated source file: enough to amortise the Qt headers,
    // few enough to keep parallel builds busy.
    static constexpr int classesPerSource = 40;

private:
    QString cppType(const TypeRef &type) const;
    QString memberType(const TypeRef &type, bool boxed) const;
    QString headerFile(int index) const;
    QString banner(const ClassPlan &plan) const;
    QString fileComment(const ClassPlan &plan) const;
    QString includesFor(int index) const;
    QString forwardDeclarations(int index) const;
    // The dependencies of a class in its own cycle (component): declared
    // ahead in its header, included by its source.
    std::vector<int> sameComponentDependencies(int index) const;
    // The enumerators of a oneOf's Kind, one per alternative, beside None.
    static QStringList kindEnumerators(const ClassPlan &plan);
    // A class header up to the opening of the namespace, and its end.
    QString headerStart(int index) const;
    QString headerEnd(int index) const;
    QString classComment(const ClassPlan &plan, const QString &kindText) const;
    QString propertyComment(const PropertyPlan &property) const;
    QString checks(const QString &value, const TypeRef &type, const Constraints &constraints,
                   const QString &indent, int depth, const QStringList &path = {}) const;
    QString defaultExpression(const PropertyPlan &property) const;

    QString objectHeader(int index) const;
    QString objectSource(int index) const;
    QString readJsonSource(int index) const;
    QString writeJsonSource(int index) const;
    QString unionPartSource(int index) const;
    QString objectReasonSource(int index) const;
    QString memberReason(const ClassPlan &plan, const PropertyPlan &property) const;
    QString unionPartReason(const ClassPlan &plan, const UnionPartPlan &part) const;
    QString enumHeader(int index) const;
    QString enumSource(int index) const;
    QString unionHeader(int index) const;
    QString unionSource(int index) const;
    QString aliasHeader(int index) const;
    QString umbrellaHeader() const;

    const ModelPlan &plan;
    QString sourceName;
};

// The file name of the umbrella header of a namespace, in the namespace's
// folder (Pet::Store gives store.h, in Pet/Store).
QString umbrellaFileName(const QString &cppNamespace);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_MODELWRITER_H
