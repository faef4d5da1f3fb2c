// Reads, resolves, plans and writes a synthetic OpenAPI description of
// 2,000 schemas and 1,000 operations, and a larger one, and prints the time
// and peak memory of each run. The goal for the first: under 2 s and under
// 300 MiB. Run from a Release build:
//   build-rel/benchmarks/bench_generator [SCHEMAS OPERATIONS]
// With a file name alone it writes the 2,000-schema description there, for
// measuring how long the generated code takes to compile.
#include <app/generation.h>
#include <reading/diagnostics.h>
#include <writing/outputdirectory.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>

#include <sys/resource.h>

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

} // namespace

int main(int argc, char *argv[])
{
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
