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
//
// With a meta-object, every class is a Q_GADGET: a Q_PROPERTY per member
// (an object's members, a union's alternatives, an enum's value), Q_ENUM
// for the enumerations, and registration of the classes and the lists and
// maps they hold with Qt's meta-type system when the client is loaded.
// moc's output for the classes of each source is then needed beside it
// (see MetaObjectSource).
class ModelWriter
{
public:
    ModelWriter(const ModelPlan &plan, const QString &sourceName, bool metaObject = false);

    QMap<QString, QByteArray> files() const;

    // What moc reads for one generated source and where its output goes:
    // the headers of the classes the source defines, and the headers the
    // output needs to compile on its own (those and the classes of their
    // cycles, whose types the properties name).
    struct MetaObjectSource
    {
        QString output; // moc_models_N.cpp, beside models_N.cpp
        QStringList classHeaders;
        QStringList includes;
    };
    // One per generated source; empty without a meta-object.
    std::vector<MetaObjectSource> metaObjectSources() const;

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
    QString memberTable(const ClassPlan &plan) const;
    QString memberReason(const ClassPlan &plan, const PropertyPlan &property) const;
    QString unionPartReason(const ClassPlan &plan, const UnionPartPlan &part) const;
    QString enumHeader(int index) const;
    QString enumSource(int index) const;
    QString unionHeader(int index) const;
    QString unionConstructors(int index) const;
    QString unionSource(int index) const;
    QString aliasHeader(int index) const;
    QString umbrellaHeader() const;

    // Which alternatives of a union convert into it (the others have a
    // factory).
    std::vector<bool> convertingConstructors(const ClassPlan &c) const;
    // The type an alias stands for, through chains of aliases; other types
    // as they are.
    const TypeRef &resolvedType(const TypeRef &type) const;
    // The sources' classes, classesPerSource to a file: the indices of the
    // classes of models_1.cpp, models_2.cpp, ... (aliases have no source).
    std::vector<std::vector<int>> sourceGroups() const;
    // The C++ type as a property declares it: qualified with the namespace,
    // aliases resolved, so that the meta-object names the type as
    // QMetaType does.
    QString qualifiedType(const TypeRef &type) const;
    // The lines that open a class with a meta-object: Q_GADGET and the
    // properties, each "name type READ ... " as Q_PROPERTY takes it.
    QString gadgetLines(const QStringList &properties) const;
    // The QDebug operators of the classes of one source.
    QString debugSource(const std::vector<int> &group) const;
    // The registration of the classes of one source, run when the client
    // is loaded.
    QString registrationSource(const std::vector<int> &group, int sourceNumber) const;

    const ModelPlan &plan;
    QString sourceName;
    bool metaObject = false;
};

// The file name of the umbrella header of a namespace, in the namespace's
// folder (Pet::Store gives store.h, in Pet/Store).
QString umbrellaFileName(const QString &cppNamespace);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_MODELWRITER_H
