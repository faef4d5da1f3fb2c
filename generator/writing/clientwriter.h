#ifndef VELMORA_GENERATOR_CLIENTWRITER_H
#define VELMORA_GENERATOR_CLIENTWRITER_H

#include "../planning/modelplan.h"
#include "../planning/operationplan.h"

#include <QtCore/qmap.h>
#include <QtCore/qstring.h>

namespace Velmora::Generator {

// The header of the client object (Petstore/client.h): a class on
// VelBaseApi that holds the settings once and hands out an object of every
// API class that shares them (client.pet()). Nothing when the description
// has no operations.
class ClientWriter
{
public:
    ClientWriter(const ModelPlan &models, const ApiPlan &plan, const QString &sourceName);

    QString fileName() const;
    QByteArray header() const;

private:
    QString classComment() const;

    const ModelPlan &models;
    const ApiPlan &plan;
    QString sourceName;
};

// The private using-declarations that keep the building blocks of
// VelBaseApi, which generated code calls through its base, off the surface
// of a generated class.
QString hiddenBaseMembers();

// The member setServerVariableForAll() of a generated class, over the
// library's function of that name.
QString setServerVariableForAllMember();

// Adds the client object's header to the files, and to the umbrella header.
void addClientFiles(QMap<QString, QByteArray> &files, const ModelPlan &models, const ApiPlan &plan,
                    const QString &sourceName);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_CLIENTWRITER_H
