// Typed JSON decoding and encoding of generated models beside Qt's own
// JSON document, on issue-tracker payloads of 100 and 5,000 issues
// (VelmoraTest::trackerIssues, the models of
// tests/generator/documents/tracker.yaml).
//
//   bench_modeljson [--benchmark_filter=...] [--rounds N]
//   bench_modeljson --profile ROAD ISSUES ROUNDS    (ROAD: parse, dom, typed, encode-dom,
//                   encode-typed, serialize, free-typed, free-dom)
//
// Each benchmark runs its roads in turns within every iteration (the order
// rotates), so that all of them see the same machine; its counters are the
// median time of each road and the median of the per-iteration ratios. The
// roads:
//   decode   parse = QJsonDocument::fromJson alone; dom = what the response
//            decoder did before it read the bytes itself (parseJson, then
//            ModelJson::decode from the QJsonValue, then isValidValue);
//            typed = ModelJson::decodeJsonText, the response decoder's road
//            now (isValidValue included); scan = VelJsonReader alone passing
//            over the payload, every key and value checked. Results are
//            freed after the clock stops.
//   encode   dom = QJsonDocument(parsed document).toJson(Compact);
//            models-dom = ModelJson::jsonText(ModelJson::encode(models)),
//            through a QJsonObject per model; typed = ModelJson::jsonBytes;
//            typed-first = the same on models just decoded from text, which
//            parse their undescribed members on the way.
//   free     dom = destroying the parsed QJsonDocument; typed = destroying
//            the decoded QList<Issue>.
// Then, in a fresh child process per road, the peak resident memory above
// the memory before the road (payload bytes already held): parsing the
// document, decoding the models through the DOM, and decoding them
// typed; each result is kept until the peak is read. Linux only. Last, the
// heap still in use when only the title of each issue outlives the models:
// decoded strings share blocks of memory, and each keeps its block.
// Goals: decode/parse <= 1.0, typed encode/dom <= 1.0, memory <= 1.2x.

#include <benchmark/benchmark.h>

#include <Velmora/velmodeljson.h>

#include <Tracker/tracker.h>

#include "processmemory.h"
#include "trackerpayload.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qprocess.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using Tracker::Issue;
using Velmora::ModelJson::decode;
using Velmora::ModelJson::encode;
using Velmora::ModelJson::isValidValue;
using Velmora::ModelJson::jsonText;
using Velmora::ModelJson::parseJson;

namespace {

constexpr int Sizes[] = { 100, 5000 };

const QByteArray &payload(int issues)
{
    static std::map<int, QByteArray> cache;
    QByteArray &entry = cache[issues];
    if (entry.isEmpty())
        entry = VelmoraTest::trackerIssues(issues);
    return entry;
}

QList<Issue> decodeThroughDom(const QByteArray &json)
{
    QString error;
    QList<Issue> issues;
    const std::optional<QJsonValue> parsed = parseJson(json, error);
    if (!parsed || !decode(issues, *parsed) || !isValidValue(issues))
        qFatal("the payload does not decode through the DOM: %s", qPrintable(error));
    return issues;
}

QList<Issue> decodeTyped(const QByteArray &json)
{
    QString error;
    QList<Issue> issues;
    if (Velmora::ModelJson::decodeJsonText(issues, json, error)
                != Velmora::ModelJson::DecodeResult::Decoded
        || !isValidValue(issues))
        qFatal("the payload does not decode typed: %s", qPrintable(error));
    return issues;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A road returns the seconds its measured part took.
struct Road
{
    const char *name;
    std::function<double()> run;
};

Road timed(const char *name, std::function<void()> work)
{
    return { name, [work = std::move(work)] { return seconds(work); } };
}

// Runs the roads in turns, rotating the order each iteration, and reports
// the median milliseconds of each and the median ratio of each to the
// first, the reference.
void paired(benchmark::State &state, const std::vector<Road> &roads, qsizetype bytes)
{
    std::vector<std::vector<double>> times(roads.size());
    std::vector<std::vector<double>> ratios(roads.size());
    size_t turn = 0;
    for (auto _ : state) {
        std::vector<double> round(roads.size());
        for (size_t i = 0; i < roads.size(); ++i) {
            const size_t road = (turn + i) % roads.size();
            round[road] = roads[road].run();
        }
        ++turn;
        for (size_t road = 0; road < roads.size(); ++road) {
            times[road].push_back(round[road]);
            ratios[road].push_back(round[road] / round[0]);
        }
    }
    for (size_t road = 0; road < roads.size(); ++road) {
        const double t = median(times[road]);
        state.counters[std::string(roads[road].name) + "_ms"] = t * 1000;
        state.counters[std::string(roads[road].name) + "_MBps"] = double(bytes) / t / 1e6;
        if (road > 0)
            state.counters[std::string(roads[road].name) + "/" + roads[0].name]
                    = median(ratios[road]);
    }
}

void decodeRoads(benchmark::State &state, int issues)
{
    const QByteArray &json = payload(issues);
    // The results are freed after the clock stops: freeing has a benchmark
    // of its own.
    std::optional<QJsonDocument> document;
    std::optional<QList<Issue>> decoded;
    paired(state,
           { { "parse",
               [&] {
                   const double s = seconds([&] { document = QJsonDocument::fromJson(json); });
                   document.reset();
                   return s;
               } },
             { "dom",
               [&] {
                   const double s = seconds([&] { decoded = decodeThroughDom(json); });
                   decoded.reset();
                   return s;
               } },
             { "typed",
               [&] {
                   const double s = seconds([&] { decoded = decodeTyped(json); });
                   decoded.reset();
                   return s;
               } },
             timed("scan",
                   [&] {
                       Velmora::VelJsonReader reader(json);
                       benchmark::DoNotOptimize(reader.skipValue());
                       if (!reader.atEnd())
                           qFatal("the reader does not pass over the payload");
                   }) },
           json.size());
}

void encodeRoads(benchmark::State &state, int issues)
{
    const QByteArray &json = payload(issues);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QList<Issue> models = decodeTyped(json);
    const QByteArray expected = document.toJson(QJsonDocument::Compact);
    if (jsonText(encode(models)) != expected || Velmora::ModelJson::jsonBytes(models) != expected) {
        state.SkipWithError("the models do not encode to the document's bytes");
        return;
    }
    paired(state,
           { timed("dom",
                   [&] {
                       QByteArray out = document.toJson(QJsonDocument::Compact);
                       benchmark::DoNotOptimize(out);
                   }),
             timed("models-dom",
                   [&] {
                       QByteArray out = jsonText(encode(models));
                       benchmark::DoNotOptimize(out);
                   }),
             timed("typed",
                   [&] {
                       QByteArray out = Velmora::ModelJson::jsonBytes(models);
                       benchmark::DoNotOptimize(out);
                   }),
             { "typed-first",
               [&] {
                   // Freshly decoded models parse their undescribed members
                   // when they are first written.
                   std::optional<QList<Issue>> fresh = decodeTyped(json);
                   QByteArray out;
                   const double s = seconds([&] { out = Velmora::ModelJson::jsonBytes(*fresh); });
                   if (out != expected)
                       qFatal("freshly decoded models do not encode to the document's bytes");
                   return s;
               } } },
           expected.size());
}

// Freeing is timed on objects made before the turn; making them is not.
void freeRoads(benchmark::State &state, int issues)
{
    const QByteArray &json = payload(issues);
    paired(state,
           { { "dom",
               [&] {
                   std::optional<QJsonDocument> document = QJsonDocument::fromJson(json);
                   return seconds([&] { document.reset(); });
               } },
             { "typed",
               [&] {
                   std::optional<QList<Issue>> models = decodeTyped(json);
                   return seconds([&] { models.reset(); });
               } } },
           json.size());
}

// The child's part of the memory figures: decodes the payload along one
// road and prints the peak resident memory above the memory before it, in
// KiB, with the result still alive.
int memoryChild(const QByteArray &road, int issues)
{
    const QByteArray json = payload(issues);
    malloc_trim(0);
    const qint64 before = VelmoraBenchmark::statusKiB("VmRSS");
    if (!VelmoraBenchmark::resetPeak() || before < 0)
        return 1;
    std::optional<QJsonDocument> document;
    std::optional<QList<Issue>> models;
    if (road == "parse")
        document = QJsonDocument::fromJson(json);
    else if (road == "dom")
        models = decodeThroughDom(json);
    else if (road == "typed")
        models = decodeTyped(json);
    else
        return 1;
    std::printf("%lld\n", VelmoraBenchmark::statusKiB("VmHWM") - before);
    return 0;
}

// Freeing, in a function of its own that a profiler can single out.
Q_NEVER_INLINE void freeModels(std::optional<QList<Issue>> &models)
{
    models.reset();
}

Q_NEVER_INLINE void freeDocument(std::optional<QJsonDocument> &document)
{
    document.reset();
}

// One road alone, for a profiler: bench_modeljson --profile typed 5000 20
// runs the typed decode of 5,000 issues twenty times and nothing else after
// making the payload.
int profileRoad(const QByteArray &road, int issues, int rounds)
{
    const QByteArray &json = payload(issues);
    const bool encoding = road.startsWith("encode");
    const QList<Issue> models = encoding ? decodeTyped(json) : QList<Issue>();
    const QJsonDocument document
            = road == "serialize" ? QJsonDocument::fromJson(json) : QJsonDocument();
    for (int i = 0; i < rounds; ++i) {
        if (road == "parse")
            benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
        else if (road == "dom")
            benchmark::DoNotOptimize(decodeThroughDom(json));
        else if (road == "typed")
            benchmark::DoNotOptimize(decodeTyped(json));
        else if (road == "encode-dom")
            benchmark::DoNotOptimize(jsonText(encode(models)));
        else if (road == "encode-typed")
            benchmark::DoNotOptimize(Velmora::ModelJson::jsonBytes(models));
        else if (road == "free-typed") {
            std::optional<QList<Issue>> decoded = decodeTyped(json);
            freeModels(decoded);
        } else if (road == "free-dom") {
            std::optional<QJsonDocument> parsed = QJsonDocument::fromJson(json);
            freeDocument(parsed);
        } else if (road == "serialize")
            benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact));
        else
            return 1;
    }
    return 0;
}

void printMemory(const char *program)
{
    std::printf("\nPeak resident memory above the payload, KiB (median of 5 fresh processes)\n");
    std::printf("%8s %10s %10s %10s %10s %10s\n", "issues", "parse", "dom", "typed", "dom/parse",
                "typed/parse");
    for (int issues : Sizes) {
        std::map<std::string, double> peaks;
        for (const char *road : { "parse", "dom", "typed" }) {
            std::vector<double> runs;
            for (int i = 0; i < 5; ++i) {
                QProcess child;
                child.start(QString::fromLocal8Bit(program),
                            { u"--memory-child"_s, QString::fromLatin1(road),
                              QString::number(issues) });
                child.waitForFinished(-1);
                runs.push_back(child.readAllStandardOutput().trimmed().toDouble());
            }
            peaks[road] = median(runs);
        }
        std::printf("%8d %10.0f %10.0f %10.0f %10.3f %10.3f\n", issues, peaks["parse"],
                    peaks["dom"], peaks["typed"], peaks["dom"] / peaks["parse"],
                    peaks["typed"] / peaks["parse"]);
    }
}

// The bytes the heap has handed out and not had back.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap still in use, in KiB, once the decoded issues are gone and only
// their titles are kept: as they were decoded (each keeps the block it
// shares with other strings) or squeezed into memory of their own.
double keptTitlesKiB(const QByteArray &json, bool squeezed)
{
    const size_t before = heapInUse();
    QStringList titles;
    {
        const QList<Issue> models = decodeTyped(json);
        for (const Issue &issue : models) {
            QString title = issue.title();
            if (squeezed)
                title.squeeze();
            titles.append(title);
        }
    }
    const double kib = double(heapInUse() - before) / 1024;
    benchmark::DoNotOptimize(titles);
    return kib;
}

void printKeptStrings()
{
    std::printf("\nHeap in use after keeping only the title of each issue, KiB\n");
    std::printf("%8s %12s %12s %10s\n", "issues", "as decoded", "squeezed", "ratio");
    for (int issues : Sizes) {
        const QByteArray &json = payload(issues);
        const double decoded = keptTitlesKiB(json, false);
        const double squeezed = keptTitlesKiB(json, true);
        std::printf("%8d %12.0f %12.0f %10.1f\n", issues, decoded, squeezed, decoded / squeezed);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--memory-child") == 0)
        return memoryChild(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--profile") == 0)
        return profileRoad(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    QCoreApplication app(argc, argv);
    int rounds = 21;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
    }
    for (int issues : Sizes) {
        std::printf("payload of %d issues: %lld bytes\n", issues,
                    qlonglong(payload(issues).size()));
        const std::string suffix = "/" + std::to_string(issues);
        benchmark::RegisterBenchmark(("decode" + suffix).c_str(), decodeRoads, issues)
                ->Iterations(issues > 1000 ? rounds : rounds * 20)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode" + suffix).c_str(), encodeRoads, issues)
                ->Iterations(issues > 1000 ? rounds : rounds * 20)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("free" + suffix).c_str(), freeRoads, issues)
                ->Iterations(issues > 1000 ? rounds : rounds * 20)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printMemory(argv[0]);
    printKeptStrings();
    return 0;
}
