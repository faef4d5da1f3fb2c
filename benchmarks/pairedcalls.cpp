/*
 * Times equal batches of calls on a measured road and on the raw one, and turns the summed costs
 * into benchmark counters. Within a batch each finished call starts the next, driven by an event
 * loop on the calling thread. A reporter gathers the counters of every successful repetition while
 * the benchmarks run, and the medians are printed once all of them are done.
 */
#include "pairedcalls.h"

#include <benchmark/benchmark.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtNetwork/qrestaccessmanager.h>
#include <QtNetwork/qrestreply.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace PairedCalls {

namespace {

// Serves both as the batch size and as the factor in the per-call figures, so the two stay in
// step.
constexpr int CallsPerIteration = 200;

// The CPU time of the whole process, the network stack's threads included:
// steadier than wall-clock rates on a busy machine.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs total calls with window of them in flight. Returns the number that
// succeeded.
int runCalls(int total, int window, const Send &send)
{
    QEventLoop loop;
    int started = 0;
    int finished = 0;
    int succeeded = 0;
    std::function<void()> startOne;
    // The callbacks hold references to this function's locals, so it must not return while a call
    // is outstanding; the loop below ensures that by quitting only at the last completion.
    startOne = [&] {
        ++started;
        send([&](bool ok) {
            ++finished;
            succeeded += ok ? 1 : 0;
            // With a total of 200 and a window of 8, the first 192 completions each start a
            // successor. The last 8 find started at 200, and the one that brings finished to 200
            // quits the loop.
            if (started < total)
                startOne();
            else if (finished == total)
                loop.quit();
        });
    };
    for (int i = 0; i < std::min(window, total); ++i)
        startOne();
    // Quitting a loop that is not running yet has no effect, so it is entered only while calls are
    // still due. A total of 0 returns 0 at once.
    if (finished < total)
        loop.exec();
    return succeeded;
}

// The time and CPU time a batch of calls took.
struct Cost
{
    double seconds = 0;
    double cpuSeconds = 0;
};

// Adds to cost instead of replacing it, so one Cost sums all iterations of a road. A single failed
// call makes the result false, though the batch still runs to its end.
bool runBatch(int window, const Send &send, Cost &cost)
{
    QElapsedTimer clock;
    const double cpuBefore = processCpuSeconds();
    clock.start();
    const bool ok = runCalls(CallsPerIteration, window, send) == CallsPerIteration;
    cost.seconds += double(clock.nsecsElapsed()) / 1e9;
    cost.cpuSeconds += processCpuSeconds() - cpuBefore;
    return ok;
}

void measure(benchmark::State &state, const Roads &roads, bool ready)
{
    if (!ready) {
        state.SkipWithError("cannot start the test server");
        return;
    }
    const int window = int(state.range(0));
    // Connections open, caches warm.
    runCalls(window * 4, window, roads.throughRoad);
    // With 8 in flight each road makes 32 calls outside the measurement, and their results are
    // ignored.
    runCalls(window * 4, window, roads.raw);

    Cost road;
    Cost raw;
    bool roadFirst = true;
    for (auto _ : state) {
        // The first iteration runs the road and then raw, the second raw and then the road, and so
        // on.
        for (const bool throughRoad : { roadFirst, !roadFirst }) {
            if (!runBatch(window, throughRoad ? roads.throughRoad : roads.raw,
                          throughRoad ? road : raw)) {
                state.SkipWithError("a call failed");
                return;
            }
        }
        roadFirst = !roadFirst;
    }
    const double calls = double(state.iterations()) * CallsPerIteration;
    state.counters["road_calls_per_s"] = calls / road.seconds;
    state.counters["raw_calls_per_s"] = calls / raw.seconds;
    // Both roads made the same number of calls, so the count cancels out and the inverse ratio of
    // the times remains. For 600 calls in 0.30 s on the road and 0.27 s raw, that is 2000 against
    // 2222 calls per second, a ratio of 0.9; above 1 the road is faster.
    state.counters["ratio"] = raw.seconds / road.seconds;
    state.counters["road_cpu_us"] = road.cpuSeconds * 1e6 / calls;
    state.counters["raw_cpu_us"] = raw.cpuSeconds * 1e6 / calls;
    state.counters["cpu_ratio"] = raw.cpuSeconds / road.cpuSeconds;
}

// Collects the counters per benchmark name for the closing summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    explicit SummaryReporter(const std::vector<Roads> &roads) : roads(roads) { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Repetitions also produce aggregate runs such as mean and standard deviation; taking
            // those in would distort the medians, and failed runs carry no usable counters.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (const auto &[name, counter] : run.counters)
                values[run.run_name.function_name][run.run_name.args][name].push_back(
                        counter.value);
        }
    }

    void printSummary() const
    {
        for (const Roads &road : roads) {
            // A benchmark left out by a command line filter has no values and so gets no table.
            // The lookup relies on the registered name being the reporter's function name.
            const auto it = values.find(road.benchmarkName);
            if (it != values.end())
                printSummary(road.roadName, it->second);
        }
    }

private:
    using Counters = std::map<std::string, std::vector<double>>;

    static void printSummary(const char *roadName, const std::map<std::string, Counters> &values)
    {
        std::printf("\nMedians of the repetitions: calls per second and process CPU time per"
                    " call.\nratio: %s / raw in calls per second, cpu ratio: the same in"
                    " calls per CPU second,\neach the median of the ratios of paired batches;"
                    " goal >= 0.95\n",
                    roadName);
        const std::string perCall = std::string(roadName) + " us/call";
        std::printf("%-10s %10s %10s %8s %14s %12s %10s\n", "in flight", roadName, "raw", "ratio",
                    perCall.c_str(), "raw us/call", "cpu ratio");
        for (const auto &[window, counters] : values) {
            // The init capture gives the lambda a plain reference, since C++17 does not let it
            // capture a structured binding directly. A missing counter shows as 0.
            auto value = [&counters = counters](const char *name) {
                const auto it = counters.find(name);
                return it == counters.end() ? 0.0 : median(it->second);
            };
            // The key reads like "in_flight:8", of which the part after the colon is printed;
            // without a colon, npos + 1 wraps to 0 and the whole key appears.
            std::printf("%-10s %10.0f %10.0f %8.3f %14.1f %12.1f %10.3f\n",
                        window.substr(window.find(':') + 1).c_str(), value("road_calls_per_s"),
                        value("raw_calls_per_s"), value("ratio"), value("road_cpu_us"),
                        value("raw_cpu_us"), value("cpu_ratio"));
        }
    }

    // Sorts its own copy, leaving the stored order alone. An even count averages the middle two:
    // 0.94, 0.96, 0.98 and 1.00 give 0.97. It needs at least one value, which holds because an
    // entry is created only together with its first value.
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::vector<Roads> roads;
    // By benchmark, then by calls in flight.
    std::map<std::string, std::map<std::string, Counters>> values;
};

} // namespace

int run(int argc, char **argv, const Roads &roads, bool ready)
{
    return run(argc, argv, std::vector<Roads>{ roads }, ready);
}

int run(int argc, char **argv, const std::vector<Roads> &roads, bool ready)
{
    for (const Roads &road : roads) {
        // The lambda refers to the element in roads, so the vector must outlive the runs; they
        // take place before this function returns.
        benchmark::RegisterBenchmark(
                road.benchmarkName,
                [&road, ready](benchmark::State &state) { measure(state, road, ready); })
                ->ArgName("in_flight")
                ->Arg(1)
                ->Arg(8)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter(roads);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}

void sendRawGet(QRestAccessManager &raw, QNetworkRequest request, const QObject *context,
                std::function<void(bool)> done)
{
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Stavrikon/6.11.1/brelm");
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // Setting this header by hand turns off Qt's automatic decompression, so the body reaches
    // readJson as it was sent.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // The callback is dropped if context is destroyed first, and done would then not run, so
    // context must live until the reply has ended.
    raw.get(request, context, [done = std::move(done)](QRestReply &reply) {
        const std::optional<QJsonDocument> document = reply.readJson();
        // The document is tested before it is dereferenced, and a missing or non-numeric id reads
        // as 0, which counts as a failure.
        done(reply.isSuccess() && document
             && document->object().value(QLatin1StringView("id")).toInt() == 7);
    });
}

} // namespace PairedCalls
