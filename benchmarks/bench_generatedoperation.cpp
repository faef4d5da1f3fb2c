// Calls per second of getPetById of the petstore client that
// velmora_add_openapi_client generates from examples/petstore/petstore.yaml:
// the whole road of a generated operation (its path parameter in style
// simple, the API key of its security requirement, VelApiDispatcher, the
// VelApiCall record, parseResponse, the JSON decoded into the generated Pet
// and checked with isValid()) beside the raw QRestAccessManager sending the
// same request with a callback that reads the same JSON. Both talk to the
// same local server in the same event loop, with 1 and with 8 calls in
// flight, in paired batches. After the runs a summary prints the median
// calls per second and CPU time per call of both and their ratios
// (generated / raw).
//
//   bench_generatedoperation --benchmark_repetitions=15

#include <benchmark/benchmark.h>

#include <petapi.h>

#include <Velmora/velapicall.h>
#include <Velmora/velserverconfiguration.h>

#include "testhttpserver.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkrequestfactory.h>
#include <QtNetwork/qrestaccessmanager.h>
#include <QtNetwork/qrestreply.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Velmora;
using VelmoraTest::HttpResponse;
using VelmoraTest::TestHttpServer;

namespace {

constexpr int CallsPerIteration = 200;
const QByteArray Body
        = R"({"id":7,"name":"Rex","photoUrls":[],"status":"available","tags":["a","b"]})";

// The local server and both clients, set up once for all runs.
struct Bench
{
    TestHttpServer server;
    std::unique_ptr<Petstore::PetApi> api;
    QNetworkAccessManager rawNetwork;
    QRestAccessManager raw{ &rawNetwork };
    QNetworkRequestFactory rawFactory;
    QObject context;

    Bench()
    {
        server.setKeepBodies(false);
        HttpResponse response = HttpResponse::ok(Body, "application/json");
        server.setResponse(response);
        if (!server.start())
            return;
        api = std::make_unique<Petstore::PetApi>();
        api->setServerVariableForAll(u"host"_s, u"127.0.0.1"_s);
        api->setServerVariableForAll(u"port"_s, QString::number(server.port()));
        api->setApiKey(u"api_key"_s, u"k-123"_s);
        rawFactory.setBaseUrl(server.url(u"/v2"_s));
    }
};

// Lives in main(), inside the application object's lifetime.
Bench *benchInstance = nullptr;

Bench &bench()
{
    return *benchInstance;
}

// The CPU time of the whole process, the network stack's threads included:
// steadier than wall-clock rates on a busy machine.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs total calls with window of them in flight; send starts one call and
// runs done(ok) once when it has ended. Returns the number that succeeded.
int runCalls(int total, int window, const std::function<void(std::function<void(bool)>)> &send)
{
    QEventLoop loop;
    int started = 0;
    int finished = 0;
    int succeeded = 0;
    std::function<void()> startOne;
    startOne = [&] {
        ++started;
        send([&](bool ok) {
            ++finished;
            succeeded += ok ? 1 : 0;
            if (started < total)
                startOne();
            else if (finished == total)
                loop.quit();
        });
    };
    for (int i = 0; i < std::min(window, total); ++i)
        startOne();
    if (finished < total)
        loop.exec();
    return succeeded;
}

void sendThroughHelper(std::function<void(bool)> done)
{
    Bench &b = bench();
    b.api->getPetById(7, &b.context, [done](const VelApiCall &call, const Petstore::Pet &pet) {
        done(call.isSuccess() && pet.id() == 7);
    });
}

void sendRaw(std::function<void(bool)> done)
{
    Bench &b = bench();
    QNetworkRequest request = b.rawFactory.createRequest(u"/pet/7"_s);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("api_key", "k-123");
    b.raw.get(request, &b.context, [done](QRestReply &reply) {
        const std::optional<QJsonDocument> document = reply.readJson();
        done(reply.isSuccess() && document && document->object().value("id"_L1).toInt() == 7);
    });
}

// The time and CPU time a batch of calls took.
struct Cost
{
    double seconds = 0;
    double cpuSeconds = 0;
};

bool runBatch(int window, void (*send)(std::function<void(bool)>), Cost &cost)
{
    QElapsedTimer clock;
    const double cpuBefore = processCpuSeconds();
    clock.start();
    const bool ok = runCalls(CallsPerIteration, window, send) == CallsPerIteration;
    cost.seconds += double(clock.nsecsElapsed()) / 1e9;
    cost.cpuSeconds += processCpuSeconds() - cpuBefore;
    return ok;
}

// Each iteration runs one batch through the helper and one raw, in turns
// of order, so that both see the same machine: on a busy one the load
// changes from second to second, and the ratio of paired batches is far
// steadier than the ratio of separate runs.
void measure(benchmark::State &state)
{
    if (!bench().api) {
        state.SkipWithError("cannot start the test server");
        return;
    }
    const int window = int(state.range(0));
    // Connections open, caches warm.
    runCalls(window * 4, window, sendThroughHelper);
    runCalls(window * 4, window, sendRaw);

    Cost helper;
    Cost raw;
    bool helperFirst = true;
    for (auto _ : state) {
        for (const bool throughHelper : { helperFirst, !helperFirst }) {
            if (!runBatch(window, throughHelper ? sendThroughHelper : sendRaw,
                          throughHelper ? helper : raw)) {
                state.SkipWithError("a call failed");
                return;
            }
        }
        helperFirst = !helperFirst;
    }
    const double calls = double(state.iterations()) * CallsPerIteration;
    state.counters["helper_calls_per_s"] = calls / helper.seconds;
    state.counters["raw_calls_per_s"] = calls / raw.seconds;
    state.counters["ratio"] = raw.seconds / helper.seconds;
    state.counters["helper_cpu_us"] = helper.cpuSeconds * 1e6 / calls;
    state.counters["raw_cpu_us"] = raw.cpuSeconds * 1e6 / calls;
    state.counters["cpu_ratio"] = raw.cpuSeconds / helper.cpuSeconds;
}

// Collects the counters per benchmark name for the closing summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (const auto &[name, counter] : run.counters)
                values[run.run_name.args][name].push_back(counter.value);
        }
    }

    void printSummary() const
    {
        std::printf("\nMedians of the repetitions: calls per second and process CPU time per"
                    " call.\nratio: generated / raw in calls per second, cpu ratio: the same in"
                    " calls per CPU second,\neach the median of the ratios of paired batches;"
                    " goal >= 0.95\n");
        std::printf("%-10s %10s %10s %8s %14s %12s %10s\n", "in flight", "generated", "raw",
                    "ratio", "gen. us/call", "raw us/call", "cpu ratio");
        for (const auto &[window, counters] : values) {
            auto value = [&counters = counters](const char *name) {
                const auto it = counters.find(name);
                return it == counters.end() ? 0.0 : median(it->second);
            };
            std::printf("%-10s %10.0f %10.0f %8.3f %14.1f %12.1f %10.3f\n",
                        window.substr(window.find(':') + 1).c_str(), value("helper_calls_per_s"),
                        value("raw_calls_per_s"), value("ratio"), value("helper_cpu_us"),
                        value("raw_cpu_us"), value("cpu_ratio"));
        }
    }

private:
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> values;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench instance;
    benchInstance = &instance;
    benchmark::RegisterBenchmark("calls/generated-vs-raw", measure)
            ->ArgName("in_flight")
            ->Arg(1)
            ->Arg(8)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
