#include "generation.h"

#include "../planning/modelplanner.h"
#include "../planning/operationplanner.h"
#include "../reading/diagnostics.h"
#include "../resolving/documentset.h"
#include "../resolving/openapiversion.h"
#include "../resolving/swagger2converter.h"
#include "../writing/apiwriter.h"
#include "../writing/clientwriter.h"
#include "../writing/includelayout.h"
#include "../writing/modelwriter.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qthread.h>

#include <memory>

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
// broken one wherever it is, also outside the schemas the models use. The
// walk keeps its own stack: the reader bounds how deep it goes, and no
// node is walked twice however many aliases name it.
void resolveAllReferences(DocumentSet &documents)
{
    struct Step
    {
        NodeRef at;
        size_t next = 0;
    };
    QSet<const SourceNode *> visited;
    std::vector<Step> stack;
    const auto enter = [&](const NodeRef &at) {
        if (at.isNull() || at.node->isScalar() || visited.contains(at.node))
            return;
        visited.insert(at.node);
        if (at.node->isMapping() && at.node->member(QStringLiteral("$ref")))
            documents.resolve(at, true);
        stack.push_back({ at, 0 });
    };
    enter(documents.root());
    while (!stack.empty()) {
        Step &step = stack.back();
        const SourceNode *node = step.at.node;
        const size_t count = node->isSequence() ? node->items.size() : node->members.size();
        if (step.next >= count) {
            stack.pop_back();
            continue;
        }
        const size_t index = step.next++;
        if (node->isSequence()) {
            enter(step.at.item(index));
            continue;
        }
        const QString &key = node->members[index].first;
        if (!isSkipped(key) && key != QLatin1String("$ref"))
            enter(step.at.member(key));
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

std::optional<QMap<QString, QByteArray>> runStages(const GenerationOptions &options,
                                                   Diagnostics &diagnostics, const QByteArray *text)
{
    DocumentSet documents(diagnostics);
    documents.setFollowFiles(options.followFiles);
    documents.setFileLimits(options.fileLimits);
    for (const QString &folder : options.allowReferencesFrom)
        documents.allowReferencesFrom(folder);
    const bool read = text ? documents.loadRootText(*text, options.document)
                           : documents.loadRoot(options.document);
    if (!read)
        return std::nullopt;
    std::optional<OpenApiVersion> version = checkOpenApiVersion(documents);
    if (!version)
        return std::nullopt;
    if (version->isSwagger2()) {
        convertSwagger2(documents);
        version = OpenApiVersion{ 3, 0 };
    }

    resolveAllReferences(documents);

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
    const ModelWriter models(plan, sourceName, options.metaObject);
    QMap<QString, QByteArray> files = models.files();
    if (options.metaObjectSources)
        *options.metaObjectSources = models.metaObjectSources();
    addApiFiles(files, plan, apis, sourceName, options.operationsPerClass);
    addClientFiles(files, plan, apis, sourceName);
    return files;
}

// The deepest nesting the limits let through needs about a mebibyte of
// stack in an optimised build and a few with sanitizers; the stages get
// far more than that whatever stack the caller has.
constexpr uint stageStackSize = 64u << 20;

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
    std::optional<QMap<QString, QByteArray>> files;
    const std::unique_ptr<QThread> thread(
            QThread::create([&] { files = runStages(options, diagnostics, text); }));
    thread->setStackSize(stageStackSize);
    thread->start();
    if (!thread->isRunning() && !thread->isFinished())
        return runStages(options, diagnostics, text); // no thread to be had
    thread->wait();
    return files;
}

} // namespace Velmora::Generator
