// Calls per second of getPetById of the petstore client that
// velmora_add_openapi_client generates from examples/petstore/petstore.yaml:
// the whole road of a generated operation (its path parameter in style
// simple, the API key of its security requirement, VelApiDispatcher, the
// VelApiCall record, parseResponse, the JSON decoded into the generated Pet
// and checked with isValid()) beside the raw QRestAccessManager sending the
// same request (the headers the library adds included) with a callback that
// reads the same JSON. The generated road is taken three ways: through the
// standalone PetApi with a callback, through the client object's pet() with
// a callback, and through its QFuture with a continuation. Each is paired
// with the raw road against the same local server in the same event loop,
// with 1 and with 8 calls in flight. After the runs a summary prints, per
// way, the median calls per second and CPU time per call of both and their
// ratios (generated / raw).
//
//   bench_generatedoperation --benchmark_repetitions=15

#include <Petstore/client.h>

#include <Velmora/velapicall.h>
#include <Velmora/velresult.h>
#include <Velmora/velserverconfiguration.h>

#include "pairedcalls.h"
#include "testhttpserver.h"

#include <QtCore/qcoreapplication.h>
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

const QByteArray Body
        = R"({"id":7,"name":"Rex","photoUrls":[],"status":"available","tags":["a","b"]})";

// The local server and both clients, set up once for all runs.
struct Bench
{
    TestHttpServer server;
    std::unique_ptr<Petstore::PetApi> api;
    std::unique_ptr<Petstore::Client> client;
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
        client = std::make_unique<Petstore::Client>();
        client->setBaseUrl(server.url());
        client->setApiKey(u"api_key"_s, u"k-123"_s);
        rawFactory.setBaseUrl(server.url(u"/v2"_s));
    }
};

// Lives in main(), inside the application object's lifetime.
Bench *benchInstance = nullptr;

Bench &bench()
{
    return *benchInstance;
}

void sendThroughHelper(std::function<void(bool)> done)
{
    Bench &b = bench();
    b.api->getPetById(7, &b.context, [done](const VelApiCall &call, const Petstore::Pet &pet) {
        done(call.isSuccess() && pet.id() == 7);
    });
}

void sendThroughClient(std::function<void(bool)> done)
{
    Bench &b = bench();
    b.client->pet().getPetById(7, &b.context,
                               [done](const VelApiCall &call, const Petstore::Pet &pet) {
                                   done(call.isSuccess() && pet.id() == 7);
                               });
}

void sendForFuture(std::function<void(bool)> done)
{
    Bench &b = bench();
    b.client->pet().getPetById(7).then(&b.context, [done](const VelResult<Petstore::Pet> &result) {
        done(result.isSuccess() && result.value().id() == 7);
    });
}

void sendRaw(std::function<void(bool)> done)
{
    Bench &b = bench();
    QNetworkRequest request = b.rawFactory.createRequest(u"/pet/7"_s);
    request.setRawHeader("api_key", "k-123");
    PairedCalls::sendRawGet(b.raw, request, &b.context, std::move(done));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench instance;
    benchInstance = &instance;
    const std::vector<PairedCalls::Roads> roads{
        { "calls/generated-vs-raw", "generated", sendThroughHelper, sendRaw },
        { "calls/client-vs-raw", "client", sendThroughClient, sendRaw },
        { "calls/future-vs-raw", "future", sendForFuture, sendRaw },
    };
    return PairedCalls::run(argc, argv, roads, instance.api != nullptr);
}
