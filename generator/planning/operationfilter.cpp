/*
 * Narrows a finished plan to the operations chosen by tag or by name and drops the models those no
 * longer need. The apply method first checks the filter's names against the plan, then marks the
 * models reachable from the kept operations, and only then rebuilds both class lists, giving each
 * surviving model a new index that is written into every type referring to it. Along the way it
 * records the origins of what stayed and what went in two lists, which concernsOnlyDropped later
 * consults to tell whether a place in the description matters only to removed parts.
 */
#include "operationfilter.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qset.h>

#include <algorithm>

namespace Velmora::Generator {

namespace {

// Calls visit on every type an operation names: parameters, bodies,
// results, error bodies and response headers.
template<typename Operation, typename Visit>
void forEachTypeOfOperation(Operation &operation, Visit &&visit)
{
    // The operation is deduced as const while models are collected and as mutable while they are
    // renumbered, so both passes walk the same types. A type missed here would neither keep its
    // model alive nor get its new index.
    for (auto &parameter : operation.parameters)
        visit(parameter.facts.type);
    visit(operation.body.facts.type);
    for (auto &variant : operation.bodyVariants)
        visit(variant.facts.type);
    visit(operation.success.facts.type);
    for (auto &error : operation.errors)
        visit(error.facts.type);
    for (auto &header : operation.responseHeaders)
        visit(header.facts.type);
}

// Calls visit on every type a model holds: members, subtypes,
// alternatives, unions read through an accessor and the aliased type.
template<typename Class, typename Visit>
void forEachTypeOfModel(Class &model, Visit &&visit)
{
    for (auto &property : model.properties)
        visit(property.facts.type);
    // Visiting subtypes and alternatives means that a kept base or union also keeps the classes it
    // can turn into, not just its members.
    for (auto &subtype : model.subtypes)
        visit(subtype.type);
    for (auto &alternative : model.alternatives)
        visit(alternative.type);
    for (auto &part : model.unionParts)
        visit(part.type);
    visit(model.aliased.type);
}

// Appends the models type holds (itself, or its elements) to into.
void appendModels(const TypeRef &type, QList<int> &into)
{
    if (type.kind == TypeRef::Kind::Model)
        into.append(type.model);
    // A container has its model further down, so a list of lists of a model is followed to the
    // innermost element.
    if (type.element)
        appendModels(*type.element, into);
}

// The type with every model index replaced by its new number.
void renumber(TypeRef &type, const std::vector<int> &numbers)
{
    if (type.kind == TypeRef::Kind::Model)
        type.model = numbers[size_t(type.model)];
    if (type.element) {
        // The element is shared and const, so it is copied, renumbered and put back under a new
        // pointer. Changing it in place would also alter other types that share it, and their own
        // visit would then map an already new number a second time.
        TypeRef element = *type.element;
        renumber(element, numbers);
        type.element = std::make_shared<const TypeRef>(std::move(element));
    }
}

// The tags a problem message lists, at most twenty.
QString tagList(const ApiPlan &apis)
{
    QStringList tags;
    for (const ApiClassPlan &api : apis.classes) {
        for (const OperationPlan &operation : api.operations) {
            for (const QString &tag : operation.tags) {
                if (!tags.contains(tag))
                    tags.append(tag);
            }
        }
    }
    if (tags.isEmpty())
        return QStringLiteral("no operation carries a tag");
    // The full count is taken before the list is cut: 23 tags give the first 20 followed by "...
    // (23 tags)".
    const qsizetype count = tags.size();
    if (count > 20) {
        tags = tags.mid(0, 20);
        tags.append(QStringLiteral("... (%1 tags)").arg(count));
    }
    return QStringLiteral("the operations' tags are %1").arg(tags.join(QLatin1String(", ")));
}

// Whether a name of --include-operations has the form "METHOD /path"; the
// two parts are set when it does.
bool splitMethodAndPath(const QString &name, QString &method, QString &path)
{
    const QString trimmed = name.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    // A name without a space cannot be a method and path, so the caller treats it as an operation
    // key.
    if (space < 0)
        return false;
    method = trimmed.left(space);
    path = trimmed.mid(space + 1).trimmed();
    // The slash decides: "get  /pets" splits into "get" and "/pets", while "list pets" is refused
    // although both output strings have been set by then.
    return path.startsWith(u'/');
}

// The place an origin names: "file#pointer" for an operation, "#pointer"
// for a model.
template<typename Place>
Place placeOf(const QString &origin)
{
    const qsizetype hash = origin.indexOf(u'#');
    // The hash sign stays with the pointer: "pets.yaml#/paths/x" gives "pets.yaml" and
    // "#/paths/x". An origin that starts with the hash gets an empty file name, which within()
    // accepts for every file.
    return hash < 0 ? Place{ QString(), origin } : Place{ origin.left(hash), origin.mid(hash) };
}

bool hasAnyTag(const OperationPlan &operation, const QStringList &tags)
{
    return std::any_of(operation.tags.cbegin(), operation.tags.cend(),
                       [&](const QString &tag) { return tags.contains(tag); });
}

} // namespace

bool OperationFilter::isEmpty() const
{
    return includeTags.isEmpty() && excludeTags.isEmpty() && includeOperations.isEmpty();
}

bool OperationFilter::names(const QString &name, const OperationPlan &operation) const
{
    QString method, path;
    // The method is compared without regard to case, but the path and the key must match exactly.
    if (splitMethodAndPath(name, method, path))
        return method.compare(operation.method, Qt::CaseInsensitive) == 0 && path == operation.path;
    return name == operation.key;
}

bool OperationFilter::keeps(const OperationPlan &operation) const
{
    // An operation included by name is kept at once, even if it carries an excluded tag.
    for (const QString &name : includeOperations) {
        if (names(name, operation))
            return true;
    }
    // With no included tags, everything is a candidate unless operations were listed by name; then
    // only the listed ones stay. So excluding "admin" alone keeps all operations without that tag,
    // whereas naming one operation alone keeps just that one.
    const bool included = includeTags.isEmpty() ? includeOperations.isEmpty()
                                                : hasAnyTag(operation, includeTags);
    return included && !hasAnyTag(operation, excludeTags);
}

// Gathers one message for each name that matches nothing, rather than stopping at the first, so
// that a user sees every mistake in one run.
QStringList OperationFilter::unmatchedNames(const ApiPlan &apis) const
{
    std::vector<const OperationPlan *> operations;
    for (const ApiClassPlan &api : apis.classes) {
        for (const OperationPlan &operation : api.operations)
            operations.push_back(&operation);
    }
    const auto anyOperation = [&](const auto &test) {
        return std::any_of(operations.cbegin(), operations.cend(),
                           [&](const OperationPlan *operation) { return test(*operation); });
    };
    QStringList problems;
    const auto checkTags = [&](const QStringList &tags, const char *option) {
        for (const QString &tag : tags) {
            if (!anyOperation([&](const OperationPlan &o) { return o.tags.contains(tag); }))
                problems.append(QStringLiteral("%1 names the tag '%2', which no operation "
                                               "carries; %3")
                                        .arg(QLatin1String(option), tag, tagList(apis)));
        }
    };
    checkTags(includeTags, "--include-tags");
    checkTags(excludeTags, "--exclude-tags");
    for (const QString &name : includeOperations) {
        if (anyOperation([&](const OperationPlan &o) { return names(name, o); }))
            continue;
        QString method, path;
        if (splitMethodAndPath(name, method, path))
            problems.append(QStringLiteral("--include-operations names %1 %2, but the "
                                           "description has no such operation")
                                    .arg(method.toUpper(), path));
        else
            problems.append(QStringLiteral("--include-operations names '%1', which is no "
                                           "operationId of the description (an operation "
                                           "without one is named by its method and path, "
                                           "such as 'GET /pets/{id}')")
                                    .arg(name));
    }
    return problems;
}

// Returns the problems found, or an empty list on success. Every failing return comes before the
// first change, so the plans are untouched when there are problems.
QStringList OperationFilter::apply(ApiPlan &apis, ModelPlan &models)
{
    if (isEmpty())
        return {};
    if (const QStringList problems = unmatchedNames(apis); !problems.isEmpty())
        return problems;

    // The models the kept operations name, and everything those reach.
    QList<int> reached;
    bool keptAny = false;
    for (const ApiClassPlan &api : apis.classes) {
        for (const OperationPlan &operation : api.operations) {
            if (!keeps(operation))
                continue;
            keptAny = true;
            forEachTypeOfOperation(operation,
                                   [&](const TypeRef &type) { appendModels(type, reached); });
        }
    }
    if (!keptAny)
        return { QStringLiteral("--include-tags, --exclude-tags and --include-operations "
                                "together keep no operation") };
    // A worklist rather than recursion: the mark is set before a model's references are queued, so
    // models that refer to each other are handled once and the loop ends.
    std::vector<bool> reachedModels(models.classes.size(), false);
    while (!reached.isEmpty()) {
        const int index = reached.takeLast();
        if (reachedModels[size_t(index)])
            continue;
        reachedModels[size_t(index)] = true;
        const ClassPlan &model = models.classes[size_t(index)];
        reached.append(model.dependencies);
        forEachTypeOfModel(model, [&](const TypeRef &type) { appendModels(type, reached); });
    }
    // Aliases are decided by what they depend on, not by whether an operation reached them: one
    // stays when all its dependencies stay, and one without dependencies always does. A reached
    // alias keeps its mark, since its dependencies were marked with it.
    for (size_t i = 0; i < models.classes.size(); ++i) {
        const ClassPlan &model = models.classes[i];
        if (model.kind == ClassPlan::Kind::Alias)
            reachedModels[i] = std::all_of(
                    model.dependencies.cbegin(), model.dependencies.cend(),
                    [&](int dependency) { return reachedModels[size_t(dependency)]; });
    }

    // Maps old indexes to new ones, with -1 for dropped models. Keeping models 0 and 2 of three
    // gives 0, -1, 1, and the order is preserved.
    std::vector<int> numbers(models.classes.size(), -1);
    std::vector<ClassPlan> classes;
    for (size_t i = 0; i < models.classes.size(); ++i) {
        (reachedModels[i] ? kept : dropped).push_back(placeOf<Place>(models.classes[i].origin));
        if (!reachedModels[i])
            continue;
        numbers[i] = int(classes.size());
        // The origin has to be read and recorded before this move empties the old entry.
        classes.push_back(std::move(models.classes[i]));
    }
    // Renumbering waits until all numbers are known, because a model may refer to one that comes
    // later in the list.
    for (ClassPlan &model : classes) {
        forEachTypeOfModel(model, [&](TypeRef &type) { renumber(type, numbers); });
        for (int &dependency : model.dependencies)
            dependency = numbers[size_t(dependency)];
    }
    models.classes = std::move(classes);

    std::vector<ApiClassPlan> apiClasses;
    for (ApiClassPlan &api : apis.classes) {
        std::vector<OperationPlan> operations;
        for (OperationPlan &operation : api.operations) {
            (keeps(operation) ? kept : dropped).push_back(placeOf<Place>(operation.origin));
            if (!keeps(operation))
                continue;
            forEachTypeOfOperation(operation, [&](TypeRef &type) { renumber(type, numbers); });
            operations.push_back(std::move(operation));
        }
        // An API class left without operations disappears altogether.
        if (operations.empty())
            continue;
        api.operations = std::move(operations);
        apiClasses.push_back(std::move(api));
    }
    apis.classes = std::move(apiClasses);
    return {};
}

bool OperationFilter::within(const std::vector<Place> &places, const QString &fileName,
                             const QString &pointer)
{
    // A whole file ("#") is never a place of its own: it would hold everything.
    return std::any_of(places.cbegin(), places.cend(), [&](const Place &place) {
        // The slash added to the prefix keeps the match on whole pointer segments: "#/a/pet"
        // covers "#/a/pet/name" but not "#/a/pets".
        return place.pointer.size() > 1 && (place.fileName.isEmpty() || place.fileName == fileName)
               && (pointer == place.pointer
                   || pointer.startsWith(place.pointer + QLatin1Char('/')));
    });
}

bool OperationFilter::concernsOnlyDropped(const QString &file, const QString &pointer) const
{
    // Only the last part of the path is compared, so the folder a file lies in makes no
    // difference.
    const QString fileName = QFileInfo(file).fileName();
    // A place inside both a dropped and a kept part still counts as needed, as does one inside
    // neither, such as a parent of a dropped part. An empty pointer is never attributed to a
    // dropped part.
    return !pointer.isEmpty() && within(dropped, fileName, pointer)
           && !within(kept, fileName, pointer);
}

} // namespace Velmora::Generator
