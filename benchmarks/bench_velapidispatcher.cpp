// Calls per second of one GET operation with a small JSON result on
// loopback, through the whole road of a generated operation (request input,
// VelApiDispatcher::send, the VelApiCall record, parseResponse and the JSON
// conversion) beside the raw QRestAccessManager sending the same request
// (the headers the library adds included) with a callback that reads the
// same JSON. Both talk to the same local server in the same event loop,
// with 1 and with 8 calls in flight, in paired batches. After the runs a
// summary prints the median calls per second and CPU time per call of both
// and their ratios (helper / raw).
//
//   bench_velapidispatcher --benchmark_repetitions=15

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velserverconfiguration.h>

#include "pairedcalls.h"
#include "testhttpserver.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkrequestfactory.h>
#include <QtNetwork/qrestaccessmanager.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Velmora;
using VelmoraTest::HttpResponse;
using VelmoraTest::TestHttpServer;

namespace {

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
    PairedCalls::sendRawGet(b.raw, b.rawFactory.createRequest(u"/thing"_s), &b.context,
                            std::move(done));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench instance;
    benchInstance = &instance;
    const PairedCalls::Roads roads{ "calls/helper-vs-raw", "helper", sendThroughHelper, sendRaw };
    return PairedCalls::run(argc, argv, roads, instance.api != nullptr);
}
