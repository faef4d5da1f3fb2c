#ifndef VELMORA_GENERATOR_OPERATIONFILTER_H
#define VELMORA_GENERATOR_OPERATIONFILTER_H

#include "modelplan.h"
#include "operationplan.h"

#include <QtCore/qstringlist.h>

namespace Velmora::Generator {

// The operations a client is generated for, and through them its models.
// An operation is kept when includeOperations names it (by operationId, or
// as a method and path such as "GET /pets/{id}"), or when it carries one of
// includeTags and none of excludeTags; with neither includeTags nor
// includeOperations every tag is included. An empty filter keeps
// everything.
class OperationFilter
{
public:
    QStringList includeTags;
    QStringList excludeTags;
    QStringList includeOperations;

    bool isEmpty() const;
    bool keeps(const OperationPlan &operation) const;

    // Narrows both plans to what the filter keeps: the operations, the API
    // classes that still have one, and the models a kept operation reaches
    // (through members, alternatives, items and the subtypes of a base
    // with a discriminator), renumbered in their order. An alias stays when
    // every model it names stays. Returns the problems instead, each a
    // sentence, and leaves the plans alone, when a name matches nothing or
    // nothing is kept.
    QStringList apply(ApiPlan &apis, ModelPlan &models);

    // Whether a message about the node at pointer of file concerns only
    // what apply() dropped: it lies within a dropped operation or model and
    // within none that was kept.
    bool concernsOnlyDropped(const QString &file, const QString &pointer) const;

private:
    // Where an operation or a model comes from: a JSON pointer, and the
    // name of its file when known.
    struct Place
    {
        QString fileName;
        QString pointer;
    };

    bool names(const QString &name, const OperationPlan &operation) const;
    QStringList unmatchedNames(const ApiPlan &apis) const;
    static bool within(const std::vector<Place> &places, const QString &fileName,
                       const QString &pointer);

    std::vector<Place> dropped;
    std::vector<Place> kept;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_OPERATIONFILTER_H
