#include "generation.h"

#include "../planning/modelplanner.h"
#include "../planning/operationplanner.h"
#include "../reading/diagnostics.h"
#include "../resolving/documentset.h"
#include "../resolving/openapiversion.h"
#include "../writing/apiwriter.h"
#include "../writing/includelayout.h"
#include "../writing/modelwriter.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>

namespace Velmora::Generator {

namespace {

// Values that are data, not description, and parts a client does not use:
// a `$ref` inside them is not a reference to resolve.
bool isSkipped(const QString &key)
{
    static const QSet<QString> skipped = {
        QStringLiteral("example"),   QStringLiteral("examples"), QStringLiteral("default"),
        QStringLiteral("enum"),      QStringLiteral("const"),    QStringLiteral("webhooks"),
        QStringLiteral("callbacks"), QStringLiteral("links"),
    };
    return skipped.contains(key) || key.startsWith(QLatin1String("x-"));
}

// Resolves every reference of the document once, so that --check reports a
// broken one wherever it is, also outside the schemas the models use.
void resolveAllReferences(DocumentSet &documents, const NodeRef &at,
                          QSet<const SourceNode *> &visited)
{
    if (at.isNull() || at.node->isScalar() || visited.contains(at.node))
        return;
    visited.insert(at.node);
    if (at.node->isSequence()) {
        for (size_t i = 0; i < at.node->items.size(); ++i)
            resolveAllReferences(documents, at.item(i), visited);
        return;
    }
    if (at.node->member(QStringLiteral("$ref")))
        documents.resolve(at, true);
    for (const auto &member : at.node->members) {
        if (!isSkipped(member.first) && member.first != QLatin1String("$ref"))
            resolveAllReferences(documents, at.member(member.first), visited);
    }
}

QString namespaceFromTitle(DocumentSet &documents)
{
    const NodeRef title
            = documents.root().member(QStringLiteral("info")).member(QStringLiteral("title"));
    const QString name = typeIdentifier(!title.isNull() && title.node->isString() ? title.node->text
                                                                                  : QString());
    if (name == QLatin1String("Schema"))
        return QStringLiteral("Api");
    if (const QString conflict = namespaceFolderConflict(name); !conflict.isEmpty()) {
        documents.warning(title, QStringLiteral("the namespace %1 from the title is not used: %2; "
                                                "the classes go into namespace Api (set another "
                                                "with --namespace)")
                                         .arg(name, conflict));
        return QStringLiteral("Api");
    }
    return name;
}

// Where a problem of the operation filter is reported: the paths, which
// hold the operations it names.
NodeRef filterSite(const NodeRef &root)
{
    const NodeRef paths = root.member(QStringLiteral("paths"));
    return paths.isNull() ? root : paths;
}

} // namespace

bool isValidNamespace(const QString &name)
{
    static const QRegularExpression part(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    const QStringList parts = name.split(QLatin1String("::"));
    for (const QString &p : parts) {
        if (!part.match(p).hasMatch() || isReservedIdentifier(p) || p.contains(QLatin1String("__")))
            return false;
    }
    return true;
}

std::optional<QMap<QString, QByteArray>> generateFiles(const GenerationOptions &options,
                                                       Diagnostics &diagnostics,
                                                       const QByteArray *text)
{
    DocumentSet documents(diagnostics);
    documents.setFollowFiles(options.followFiles);
    const bool read = text ? documents.loadRootText(*text, options.document)
                           : documents.loadRoot(options.document);
    if (!read)
        return std::nullopt;
    const std::optional<OpenApiVersion> version = checkOpenApiVersion(documents);
    if (!version)
        return std::nullopt;

    QSet<const SourceNode *> visited;
    resolveAllReferences(documents, documents.root(), visited);

    const QString cppNamespace
            = options.cppNamespace.isEmpty() ? namespaceFromTitle(documents) : options.cppNamespace;
    ModelPlanner planner(documents, *version, cppNamespace);
    planner.planComponents();
    OperationPlanner operations(documents, planner);
    operations.planOperations();
    ModelPlan plan = planner.finish();
    ApiPlan apis = operations.finish(plan);
    OperationFilter filter = options.filter;
    const QStringList filterProblems = filter.apply(apis, plan);
    for (const QString &problem : filterProblems)
        documents.error(filterSite(documents.root()), problem);
    // What the client leaves out needs no warning.
    diagnostics.removeWarnings([&](const Diagnostic &message) {
        return filter.concernsOnlyDropped(message.file, message.pointer);
    });
    if (options.inputs)
        *options.inputs = documents.readFiles();
    if (diagnostics.hasErrors())
        return std::nullopt;
    if (options.checkOnly)
        return QMap<QString, QByteArray>();
    const QString sourceName = QFileInfo(options.document).fileName();
    QMap<QString, QByteArray> files = ModelWriter(plan, sourceName).files();
    addApiFiles(files, plan, apis, sourceName);
    return files;
}

} // namespace Velmora::Generator
