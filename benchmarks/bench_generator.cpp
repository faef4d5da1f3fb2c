// Reads, resolves, plans and writes a synthetic OpenAPI description of
// 2,000 schemas and 1,000 operations, and a larger one, each also written as
// Swagger 2.0 (definitions, body parameters, collectionFormat, x-nullable,
// discriminators), and prints the time and peak memory of each run with the
// ratio of the 2.0 run to the 3.1 one. The goal for the first: under 2 s and
// under 300 MiB. Each run is measured in a process of its own, so that its
// peak is its own. With --hostile, hostile shapes instead: chains of aliases
// and of classes whose time must grow in proportion to their length (the
// ratio for ten times the length, goal at most 15), and nesting that is
// refused early and cheaply. Run from a Release build:
//   build-rel/benchmarks/bench_generator [SCHEMAS OPERATIONS [swagger2]]
//   build-rel/benchmarks/bench_generator --hostile
// With a file name alone it writes the 2,000-schema description there, for
// measuring how long the generated code takes to compile. With
// --meta-object, the generation of that description with models that have
// a meta-object against the plain one, moc's run and output included.
#include <app/generation.h>
#include <app/metaobjectcompiler.h>
#include <reading/diagnostics.h>
#include <resolving/documentset.h>
#include <resolving/swagger2converter.h>
#include <writing/outputdirectory.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qlist.h>
#include <QtCore/qtemporarydir.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

using namespace Velmora::Generator;

namespace {

// Objects with scalar, array, map and reference members, enums, allOf
// subtypes and oneOf unions, and operations that use them.
QByteArray syntheticDescription(int schemas, int operations)
{
    QByteArray text = "openapi: 3.1.0\ninfo:\n  title: Synthetic\n  version: \"1\"\npaths:\n";
    for (int i = 0; i < operations; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray target = QByteArray::number(i % schemas);
        text += "  /items" + n + "/{id}:\n    get:\n      operationId: getItem" + n
                + "\n      parameters:\n        - {name: id, in: path, required: true, schema: "
                  "{type: integer}}\n        - {name: filter, in: query, schema: {type: string}}\n"
                  "      responses:\n        \"200\":\n          description: ok\n"
                  "          content:\n            application/json:\n              schema: "
                  "{$ref: '#/components/schemas/Schema"
                + target
                + "'}\n    put:\n      requestBody:\n        content:\n"
                  "          application/json:\n            schema: {$ref: "
                  "'#/components/schemas/Schema"
                + target + "'}\n      responses:\n        \"204\": {description: done}\n";
    }
    text += "components:\n  schemas:\n";
    for (int i = 0; i < schemas; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray next = QByteArray::number((i + 1) % schemas);
        switch (i % 10) {
        case 0:
            text += "    Schema" + n
                    + ":\n      type: string\n      enum: [alpha, beta, gamma, delta]\n";
            break;
        case 1:
            text += "    Schema" + n
                    + ":\n      allOf:\n        - $ref: '#/components/schemas/Schema"
                    + QByteArray::number(i + 2)
                    + "'\n        - type: object\n          properties:\n            extra: {type: "
                      "string}\n";
            break;
        case 2:
            text += "    Schema" + n
                    + ":\n      oneOf:\n        - $ref: '#/components/schemas/Schema"
                    + QByteArray::number(i + 1) + "'\n        - $ref: '#/components/schemas/Schema"
                    + QByteArray::number(i + 2) + "'\n";
            break;
        default:
            text += "    Schema" + n + ":\n      type: object\n      description: Schema number "
                    + n
                    + " of the synthetic description.\n      required: [id, name]\n"
                      "      properties:\n        id: {type: integer, format: int64}\n"
                      "        name: {type: string, maxLength: 64, pattern: '^[a-z]'}\n"
                      "        created: {type: string, format: date-time}\n"
                      "        tags: {type: array, items: {type: string}, uniqueItems: true}\n"
                      "        scores: {type: object, additionalProperties: {type: number}}\n"
                      "        owner:\n          type: object\n          properties:\n"
                      "            email: {type: string}\n"
                      "        next: {$ref: '#/components/schemas/Schema"
                    + next + "'}\n        free: {}\n";
        }
    }
    return text;
}

// The same shapes as a Swagger 2.0 description: parameters with their
// types and collectionFormat, body parameters, definitions with x-nullable
// references and discriminators in place of oneOf.
QByteArray syntheticSwagger2Description(int schemas, int operations)
{
    QByteArray text = "swagger: \"2.0\"\ninfo:\n  title: Synthetic\n  version: \"1\"\n"
                      "host: api.example.com\nbasePath: /v1\nschemes: [https]\n"
                      "consumes: [application/json]\nproduces: [application/json]\npaths:\n";
    for (int i = 0; i < operations; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray target = QByteArray::number(i % schemas);
        text += "  /items" + n
                + "/{id}:\n    parameters:\n"
                  "      - {name: id, in: path, required: true, type: integer}\n"
                  "    get:\n      operationId: getItem"
                + n
                + "\n      parameters:\n        - {name: filter, in: query, type: string}\n"
                  "        - {name: tags, in: query, type: array, items: {type: string}, "
                  "collectionFormat: multi}\n"
                  "      responses:\n        \"200\":\n          description: ok\n"
                  "          schema: {$ref: '#/definitions/Schema"
                + target
                + "'}\n    put:\n      parameters:\n        - {name: body, in: body, "
                  "required: true, schema: {$ref: '#/definitions/Schema"
                + target + "'}}\n      responses:\n        \"204\": {description: done}\n";
    }
    text += "definitions:\n";
    for (int i = 0; i < schemas; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray next = QByteArray::number((i + 1) % schemas);
        switch (i % 10) {
        case 0:
            text += "  Schema" + n + ":\n    type: string\n    enum: [alpha, beta, gamma, delta]\n";
            break;
        case 1:
            text += "  Schema" + n + ":\n    allOf:\n      - $ref: '#/definitions/Schema"
                    + QByteArray::number(i + 2)
                    + "'\n      - type: object\n        properties:\n          extra: {type: "
                      "string}\n";
            break;
        case 2:
            // One in ten of these a discriminator base, the others the same
            // object without one.
            text += "  Schema" + n + ":\n    type: object\n"
                    + (i % 100 == 2 ? "    discriminator: kind\n" : "")
                    + "    required: [kind]\n    properties:\n      kind: {type: string}\n"
                      "      label: {type: string, x-nullable: true}\n";
            break;
        default:
            text += "  Schema" + n + ":\n    type: object\n    description: Schema number " + n
                    + " of the synthetic description.\n    required: [id, name]\n"
                      "    properties:\n      id: {type: integer, format: int64, readOnly: true}\n"
                      "      name: {type: string, maxLength: 64, pattern: '^[a-z]'}\n"
                      "      created: {type: string, format: date-time, x-nullable: true}\n"
                      "      tags: {type: array, items: {type: string}, uniqueItems: true}\n"
                      "      scores: {type: object, additionalProperties: {type: number}}\n"
                      "      owner:\n        type: object\n        properties:\n"
                      "          email: {type: string}\n"
                      "      next: {$ref: '#/definitions/Schema"
                    + next + "', x-nullable: true}\n      free: {}\n";
        }
    }
    return text;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures
{
    double seconds = 0;
    double peakMiB = 0;
};

// One run in this process: the description of that size, generated and
// written; prints what it made and reports its figures on stdout.
bool run(int schemas, int operations, bool swagger2)
{
    QTemporaryDir directory;
    const QByteArray text = swagger2 ? syntheticSwagger2Description(schemas, operations)
                                     : syntheticDescription(schemas, operations);
    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();

    GenerationOptions options;
    options.document = directory.filePath(QStringLiteral("synthetic.yaml"));
    Diagnostics diagnostics;
    const auto files = generateFiles(options, diagnostics, &text);
    if (!files) {
        for (const Diagnostic &message : diagnostics.messages())
            std::fprintf(stderr, "%s\n", qPrintable(message.toString()));
        return false;
    }
    OutputDirectory output(directory.filePath(QStringLiteral("out")));
    if (!output.write(*files))
        return false;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peakMiB = double(peakKiB()) / 1024.0;

    qint64 bytes = 0;
    for (const QByteArray &content : *files)
        bytes += content.size();
    std::printf("%s %5d schemas, %5d operations: document %6.1f MiB, %5lld files, %6.1f MiB "
                "written\n",
                swagger2 ? "Swagger 2.0" : "OpenAPI 3.1", schemas, operations,
                double(text.size()) / 1048576.0, qint64(files->size()), double(bytes) / 1048576.0);
    std::printf("    %.3f s (goal 2 s: %.2f of it), peak memory %.1f MiB (goal 300 MiB: %.2f of "
                "it; %.1f MiB before the run)\n",
                seconds, seconds / 2.0, peakMiB, peakMiB / 300.0, double(before) / 1024.0);
    if (swagger2) {
        // The conversion alone, of the description read once more.
        Diagnostics unused;
        DocumentSet documents(unused);
        documents.loadRootText(text, options.document);
        QElapsedTimer stage;
        stage.start();
        convertSwagger2(documents);
        const double conversion = double(stage.nsecsElapsed()) / 1e9;
        std::printf("    of which the conversion to 3.0: %.3f s (%.2f of the run)\n", conversion,
                    conversion / seconds);
    }
    std::printf("figures %.6f %.3f\n", seconds, peakMiB);
    return true;
}

// Work in a child process, whose peak memory is its own; the child prints
// what it made and its figures ("figures SECONDS PEAK_MIB") on stdout.
std::optional<Figures> apart(const std::function<bool()> &work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        const bool ok = work();
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    close(channel[1]);
    QByteArray output;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, qsizetype(got));
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return std::nullopt;
    Figures figures;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("figures ")) {
            const QList<QByteArray> values = line.split(' ');
            figures.seconds = values.value(1).toDouble();
            figures.peakMiB = values.value(2).toDouble();
        } else if (!line.isEmpty()) {
            std::printf("%s\n", line.constData());
        }
    }
    return figures;
}

std::optional<Figures> runApart(int schemas, int operations, bool swagger2)
{
    return apart([=] { return run(schemas, operations, swagger2); });
}

// The 3.1 description and its 2.0 form of one size, and their ratios.
bool compare(int schemas, int operations)
{
    const std::optional<Figures> openapi = runApart(schemas, operations, false);
    const std::optional<Figures> swagger = runApart(schemas, operations, true);
    if (!openapi || !swagger)
        return false;
    std::printf("    Swagger 2.0 / OpenAPI 3.1: time %.2f, peak memory %.2f\n\n",
                swagger->seconds / openapi->seconds, swagger->peakMiB / openapi->peakMiB);
    return true;
}

const QByteArray hostileHeader
        = "openapi: 3.0.4\ninfo: {title: x, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n";

QByteArray reference(int index)
{
    return "{$ref: '#/components/schemas/S" + QByteArray::number(index) + "'}";
}

// S0 to S<count - 1>, each written by line(i, next reference); the last
// is a string.
QByteArray schemaChain(int count, QByteArray (*line)(int, const QByteArray &))
{
    QByteArray text = hostileHeader;
    for (int i = 0; i + 1 < count; ++i)
        text += "    S" + QByteArray::number(i) + ": " + line(i, reference(i + 1)) + '\n';
    return text + "    S" + QByteArray::number(count - 1) + ": {type: string}\n";
}

QByteArray aliasChain(int count)
{
    return schemaChain(count, [](int, const QByteArray &next) { return next; });
}

QByteArray allOfChain(int count)
{
    return schemaChain(count, [](int i, const QByteArray &next) {
        return "{allOf: [" + next + "], properties: {p" + QByteArray::number(i)
               + ": {type: string}}}";
    });
}

QByteArray classChain(int count)
{
    return schemaChain(count, [](int, const QByteArray &next) {
        return "{type: object, properties: {next: " + next + ", all: {type: array, items: " + next
               + "}}}";
    });
}

QByteArray inlineAllOf(int depth)
{
    return hostileHeader + "    A: " + QByteArray("{allOf: [").repeated(depth) + "{type: string}"
           + QByteArray("]}").repeated(depth) + '\n';
}

QByteArray deepDefault(int depth)
{
    return hostileHeader + "    D: {type: array, default: " + QByteArray(depth, '[')
           + QByteArray(depth, ']') + "}\n";
}

// A hostile description generated in memory, reading to writing, three
// times, each in a process of its own: the median time, the largest peak.
// Prints what came of it and the figures.
std::optional<Figures> measureHostile(const char *name, int size, const QByteArray &text)
{
    QList<Figures> runs;
    for (int round = 0; round < 3; ++round) {
        const std::optional<Figures> figures = apart([&] {
            QElapsedTimer timer;
            timer.start();
            GenerationOptions options;
            options.document = QStringLiteral("/nonexistent-velmora-bench/hostile.yaml");
            Diagnostics diagnostics;
            const auto files = generateFiles(options, diagnostics, &text);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (round == 0) {
                const QString outcome = files ? QStringLiteral("%1 files").arg(files->size())
                                              : diagnostics.messages().value(0).text;
                std::printf("  %s, %d: %s\n", name, size, qPrintable(outcome));
            }
            std::printf("figures %.6f %.3f\n", seconds, double(peakKiB()) / 1024.0);
            return true;
        });
        if (!figures)
            return std::nullopt;
        runs.append(*figures);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Figures &a, const Figures &b) { return a.seconds < b.seconds; });
    Figures median = runs[1];
    for (const Figures &run : std::as_const(runs))
        median.peakMiB = std::max(median.peakMiB, run.peakMiB);
    std::printf("    %.4f s (median of 3), peak %.1f MiB\n", median.seconds, median.peakMiB);
    return median;
}

// Time in proportion to the length: ten times the links take about ten
// times as long, never a hundred; nesting past the limit is refused early.
bool runHostile()
{
    const struct
    {
        const char *name;
        QByteArray (*make)(int);
    } scaled[]
            = { { "aliases of aliases", aliasChain }, { "classes holding the next", classChain } };
    for (const auto &shape : scaled) {
        const std::optional<Figures> small = measureHostile(shape.name, 1000, shape.make(1000));
        const std::optional<Figures> large = measureHostile(shape.name, 10000, shape.make(10000));
        if (!small || !large)
            return false;
        std::printf("    10x the length: %.1fx the time (goal at most 15x), %.1fx the memory\n\n",
                    large->seconds / small->seconds, large->peakMiB / small->peakMiB);
    }
    const struct
    {
        const char *name;
        QByteArray (*make)(int);
        int size;
    } refused[] = {
        { "allOf inline, deep", inlineAllOf, 2000 },
        { "allOf inline, deep", inlineAllOf, 5000 },
        { "allOf through references", allOfChain, 2000 },
        { "allOf through references", allOfChain, 5000 },
        { "default, deep", deepDefault, 100000 },
    };
    for (const auto &shape : refused) {
        if (!measureHostile(shape.name, shape.size, shape.make(shape.size)))
            return false;
    }
    return true;
}

// The 2,000-schema description generated with and without a meta-object:
// the time of each generation, moc's share of it and the size of what moc
// writes beside the models.
bool runMetaObject()
{
    const QByteArray text = syntheticDescription(2000, 1000);
    qint64 modelBytes = 0;
    double plainSeconds = 0;
    for (const bool metaObject : { false, true }) {
        QTemporaryDir directory;
        GenerationOptions options;
        options.document = directory.filePath(QStringLiteral("synthetic.yaml"));
        options.metaObject = metaObject;
        std::vector<ModelWriter::MetaObjectSource> sources;
        options.metaObjectSources = &sources;
        QElapsedTimer timer;
        timer.start();
        Diagnostics diagnostics;
        std::optional<QMap<QString, QByteArray>> files = generateFiles(options, diagnostics, &text);
        if (!files)
            return false;
        const double generation = double(timer.nsecsElapsed()) / 1e9;
        MetaObjectCompiler compiler(MetaObjectCompiler::defaultMocPath());
        if (!compiler.run(sources, *files)) {
            std::fprintf(stderr, "%s\n", qPrintable(compiler.errorText()));
            return false;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        qint64 models = 0, moc = 0;
        for (auto it = files->cbegin(); it != files->cend(); ++it) {
            const QString name = it.key().section(u'/', -1);
            (name.startsWith(QLatin1String("moc_models_")) ? moc : models) += it.value().size();
        }
        if (!metaObject) {
            modelBytes = models;
            plainSeconds = seconds;
            std::printf("2000 schemas, 1000 operations, plain models: %.3f s, generated "
                        "files %.1f MiB\n",
                        seconds, double(models) / 1048576.0);
            continue;
        }
        std::printf("with a meta-object: %.3f s (%.2f of the plain run), of which moc %.3f s "
                    "in %zu processes, %d at a time; generated files %.1f MiB (%.2f), "
                    "moc output %.1f MiB more\n",
                    seconds, seconds / plainSeconds, seconds - generation, sources.size(),
                    int(MetaObjectCompiler::parallelProcesses), double(models) / 1048576.0,
                    double(models) / double(modelBytes), double(moc) / 1048576.0);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--hostile") == 0)
        return runHostile() ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "--meta-object") == 0)
        return runMetaObject() ? 0 : 1;
    if (argc == 2) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        return file.open(QIODevice::WriteOnly) && file.write(syntheticDescription(2000, 1000)) > 0
                       ? 0
                       : 1;
    }
    if (argc == 3 || argc == 4) {
        const bool swagger2 = argc == 4 && std::strcmp(argv[3], "swagger2") == 0;
        return run(atoi(argv[1]), atoi(argv[2]), swagger2) ? 0 : 1;
    }
    const bool ok = compare(2000, 1000) && compare(20000, 10000);
    return ok ? 0 : 1;
}
