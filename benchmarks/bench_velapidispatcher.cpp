// Calls per second of one GET operation with a small JSON result on
// loopback, through the whole road of a generated operation (request input,
// VelApiDispatcher::send, the VelApiCall record, parseResponse and the JSON
// conversion) beside the raw QRestAccessManager with a callback that reads
// the same JSON. Both talk to the same local server in the same event loop,
// with 1 and with 8 calls in flight. After the runs a summary prints the
// median calls per second of both and their ratio (helper / raw).
//
//   bench_velapidispatcher --benchmark_repetitions=5 \
//       --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velserverconfiguration.h>

#include "testhttpserver.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkrequestfactory.h>
#include <QtNetwork/qrestaccessmanager.h>
#include <QtNetwork/qrestreply.h>

#include <algorithm>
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
const QString Operation = u"getThing"_s;
const QByteArray Body = R"({"id":7,"name":"Rex","status":"available","tags":["a","b"]})";

// The local server and both clients, set up once for all runs.
struct Bench
{
    TestHttpServer server;
    std::unique_ptr<VelBaseApi> api;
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
        api = std::make_unique<VelBaseApi>();
        api->setServersForOperation(
                Operation, { VelServerConfiguration(server.url().toString(), QString(), {}) });
        rawFactory.setBaseUrl(server.url());
    }
};

// Lives in main(), inside the application object's lifetime.
Bench *benchInstance = nullptr;

Bench &bench()
{
    return *benchInstance;
}

bool convertThing(VelApiCall &call, QJsonObject &thing)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(call.responseBody(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    thing = document.object();
    return true;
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
    VelHttpRequestInput input(u"/thing"_s, u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    VelApiDispatcher::send<QJsonObject>(
            b.api.get(), Operation, input, &b.context,
            [done](const VelApiCall &call, const QJsonObject &thing) {
                done(call.isSuccess() && thing.value("id"_L1).toInt() == 7);
            },
            convertThing);
}

void sendRaw(std::function<void(bool)> done)
{
    Bench &b = bench();
    QNetworkRequest request = b.rawFactory.createRequest(u"/thing"_s);
    request.setRawHeader("Accept", "application/json");
    b.raw.get(request, &b.context, [done](QRestReply &reply) {
        const std::optional<QJsonDocument> document = reply.readJson();
        done(reply.isSuccess() && document && document->object().value("id"_L1).toInt() == 7);
    });
}

void measure(benchmark::State &state, void (*send)(std::function<void(bool)>))
{
    if (!bench().api) {
        state.SkipWithError("cannot start the test server");
        return;
    }
    const int window = int(state.range(0));
    runCalls(window * 4, window, send); // connections open, caches warm
    for (auto _ : state) {
        if (runCalls(CallsPerIteration, window, send) != CallsPerIteration) {
            state.SkipWithError("a call failed");
            return;
        }
    }
    state.counters["calls_per_second"] = benchmark::Counter(
            double(state.iterations()) * CallsPerIteration, benchmark::Counter::kIsRate);
}

// Collects calls per second per benchmark name for the closing summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto counter = run.counters.find("calls_per_second");
            if (counter != run.counters.end())
                rates[run.run_name.function_name + '/' + run.run_name.args].push_back(
                        counter->second.value);
        }
    }

    void printSummary() const
    {
        std::printf("\nCalls per second (medians of the repetitions); ratio = helper / raw,"
                    " goal >= 0.95\n");
        std::printf("%-12s %12s %12s %8s\n", "in flight", "helper", "raw", "ratio");
        for (const char *window : { "in_flight:1", "in_flight:8" }) {
            const auto helper = rates.find(std::string("calls/helper/") + window);
            const auto raw = rates.find(std::string("calls/raw/") + window);
            if (helper == rates.end() || raw == rates.end())
                continue;
            const double helperMedian = median(helper->second);
            const double rawMedian = median(raw->second);
            std::printf("%-12s %12.0f %12.0f %8.3f\n", window + 10, helperMedian, rawMedian,
                        helperMedian / rawMedian);
        }
    }

private:
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench instance;
    benchInstance = &instance;
    benchmark::RegisterBenchmark("calls/helper",
                                 [](benchmark::State &state) { measure(state, sendThroughHelper); })
            ->ArgName("in_flight")
            ->Arg(1)
            ->Arg(8)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("calls/raw",
                                 [](benchmark::State &state) { measure(state, sendRaw); })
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
