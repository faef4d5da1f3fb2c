// Reads, resolves, plans and writes a synthetic OpenAPI description of
// 2,000 schemas and 1,000 operations, and a larger one, and prints the time
// and peak memory of each run. The goal for the first: under 2 s and under
// 300 MiB. Then hostile shapes: chains of aliases whose time must grow in
// proportion to their length (the ratio for ten times the links, goal at
// most 15), nesting that is refused early and cheaply, and long chains of
// classes. Run from a Release build:
//   build-rel/benchmarks/bench_generator [SCHEMAS OPERATIONS]
//   build-rel/benchmarks/bench_generator --hostile
// With a file name alone it writes the 2,000-schema description there, for
// measuring how long the generated code takes to compile.
#include <app/generation.h>
#include <reading/diagnostics.h>
#include <writing/outputdirectory.h>

#include <QtCore/qlist.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool run(int schemas, int operations)
{
    QTemporaryDir directory;
    const QByteArray text = syntheticDescription(schemas, operations);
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
    std::printf("%5d schemas, %5d operations: document %6.1f MiB, %5lld files, %6.1f MiB "
                "written\n",
                schemas, operations, double(text.size()) / 1048576.0, qint64(files->size()),
                double(bytes) / 1048576.0);
    std::printf("    %.3f s (goal 2 s: %.2f of it), peak memory %.1f MiB (goal 300 MiB: %.2f of "
                "it; %.1f MiB before the run)\n",
                seconds, seconds / 2.0, peakMiB, peakMiB / 300.0, double(before) / 1024.0);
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

struct Figures
{
    double seconds = 0;
    double peakMiB = 0;
    QString outcome;
};

// One whole run (reading to writing in memory) in a process of its own:
// its time and the process's peak resident memory, which memory freed by
// an earlier run in the same process would hide.
Figures runOnce(const QByteArray &text)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return { 0, 0, QStringLiteral("no pipe") };
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QElapsedTimer timer;
        timer.start();
        GenerationOptions options;
        options.document = QStringLiteral("/nonexistent-velmora-bench/hostile.yaml");
        Diagnostics diagnostics;
        const auto files = generateFiles(options, diagnostics, &text);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const QString outcome = files ? QStringLiteral("%1 files").arg(files->size())
                                      : diagnostics.messages().value(0).text;
        const QByteArray report = QByteArray::number(seconds, 'g', 9) + ' ' + outcome.toUtf8();
        const bool written = ::write(channel[1], report.constData(), size_t(report.size()))
                             == ssize_t(report.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, qsizetype(got));
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || status != 0)
        return { 0, 0, QStringLiteral("the run failed") };
    const qsizetype space = report.indexOf(' ');
    return { report.left(space).toDouble(), double(usage.ru_maxrss) / 1024.0,
             QString::fromUtf8(report.mid(space + 1)) };
}

// The median time of three runs, the largest peak.
Figures measure(const QByteArray &text)
{
    QList<Figures> runs;
    for (int round = 0; round < 3; ++round)
        runs.append(runOnce(text));
    std::sort(runs.begin(), runs.end(),
              [](const Figures &a, const Figures &b) { return a.seconds < b.seconds; });
    Figures median = runs[1];
    for (const Figures &run : std::as_const(runs))
        median.peakMiB = std::max(median.peakMiB, run.peakMiB);
    return median;
}

void printFigures(const char *name, int size, const Figures &figures)
{
    std::printf("  %-28s %7d: %8.4f s, peak %7.1f MiB; %s\n", name, size, figures.seconds,
                figures.peakMiB, qPrintable(figures.outcome.left(72)));
}

// Time in proportion to the length: ten times the links take about ten
// times as long, never a hundred.
void runHostile()
{
    std::printf("Hostile shapes (median of 3 runs in a process of their own, its peak resident "
                "memory):\n");
    struct Scaled
    {
        const char *name;
        QByteArray (*make)(int);
        int small;
        int large;
    };
    const Scaled scaled[] = {
        { "aliases of aliases", aliasChain, 1000, 10000 },
        { "classes holding the next", classChain, 1000, 10000 },
    };
    for (const Scaled &shape : scaled) {
        const Figures small = measure(shape.make(shape.small));
        const Figures large = measure(shape.make(shape.large));
        printFigures(shape.name, shape.small, small);
        printFigures(shape.name, shape.large, large);
        std::printf("    %dx the length: %.1fx the time (goal at most 15x), %.1fx the memory\n",
                    shape.large / shape.small, large.seconds / small.seconds,
                    large.peakMiB / small.peakMiB);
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
    for (const auto &shape : refused)
        printFigures(shape.name, shape.size, measure(shape.make(shape.size)));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--hostile") == 0) {
        runHostile();
        return 0;
    }
    if (argc == 2) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        return file.open(QIODevice::WriteOnly) && file.write(syntheticDescription(2000, 1000)) > 0
                       ? 0
                       : 1;
    }
    if (argc == 3)
        return run(atoi(argv[1]), atoi(argv[2])) ? 0 : 1;
    // The small run comes first: peak memory only grows.
    const bool ok = run(2000, 1000) && run(20000, 10000);
    return ok ? 0 : 1;
}
