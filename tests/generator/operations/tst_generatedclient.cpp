// The client object generated from wiretest.yaml, called against the local
// test server: one base URL and one set of credentials for every tag,
// options of one call that do not reach the next, futures beside the
// callbacks, and what a pending call sees when the client goes.

#include <WireTest/client.h>

#include "testhttpserver.h"

#include <Velmora/velabortcontroller.h>
#include <Velmora/velcalloptions.h>
#include <Velmora/velresult.h>

#include <QtCore/qscopeguard.h>
#include <QtCore/qthread.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace VelmoraTest;
using Velmora::VelAbortController;
using Velmora::VelApiCall;
using Velmora::VelCallOptions;
using Velmora::VelResult;
using WireTest::Client;
using Failure = VelApiCall::Failure;
using DocumentedPath = Velmora::VelBaseApi::DocumentedPath;

namespace {

// Whether T offers a member named like the building blocks of the
// operations to its users.
template<typename T, typename = void>
struct OffersExecute : std::false_type
{
};
template<typename T>
struct OffersExecute<T, std::void_t<decltype(&T::execute)>> : std::true_type
{
};
template<typename T, typename = void>
struct OffersServerRegistration : std::false_type
{
};
template<typename T>
struct OffersServerRegistration<T, std::void_t<decltype(&T::setServersForOperation)>>
    : std::true_type
{
};
template<typename T, typename = void>
struct OffersRequestFactory : std::false_type
{
};
template<typename T>
struct OffersRequestFactory<T, std::void_t<decltype(&T::networkRequestFactory)>> : std::true_type
{
};

// The library keeps them public; the generated classes do not offer them.
static_assert(OffersExecute<Velmora::VelBaseApi>::value);
static_assert(!OffersExecute<Client>::value && !OffersExecute<WireTest::ParamsApi>::value);
static_assert(!OffersServerRegistration<Client>::value
              && !OffersServerRegistration<WireTest::BodiesApi>::value);
static_assert(!OffersRequestFactory<Client>::value
              && !OffersRequestFactory<WireTest::AuthApi>::value);
// The client hands out the object of every tag; the classes are its own.
static_assert(std::is_same_v<decltype(std::declval<Client &>().params()), WireTest::ParamsApi &>);
static_assert(
        std::is_same_v<decltype(std::declval<Client &>().defaultApi()), WireTest::DefaultApi &>);
static_assert(!std::is_copy_constructible_v<Client>);
// The future's type names the result; an operation without one has none.
static_assert(std::is_same_v<decltype(std::declval<WireTest::ParamsApi &>().getItem(1)),
                             QFuture<VelResult<WireTest::Item>>>);
static_assert(std::is_same_v<decltype(std::declval<WireTest::ParamsApi &>().pathStyles({}, {}, {})),
                             QFuture<VelResult<void>>>);

HttpResponse json(const QByteArray &body, int status = 200)
{
    HttpResponse response = HttpResponse::withStatus(status, status == 200 ? "OK" : "Status", body);
    response.headers = { { "Content-Type", "application/json" } };
    return response;
}

WireTest::Item item(qint64 id)
{
    WireTest::Item item;
    item.setId(id);
    return item;
}

// Both forms of one call: a callback and a future.
enum class Form { Callback, Future };

// Everything the callback or the future of one call delivered.
struct Delivered
{
    int times = 0;
    VelApiCall call;
    WireTest::Item item;
    QThread *thread = nullptr;

    void take(const VelApiCall &seen, const WireTest::Item &value = {})
    {
        ++times;
        call = seen;
        item = value;
        thread = QThread::currentThread();
    }
};

// Calls getItem in the given form, with options, delivering into delivered.
void getItem(Client &client, Form form, QObject *context, Delivered &delivered,
             const VelCallOptions &options = {})
{
    if (form == Form::Callback) {
        client.params().getItem(
                7, context,
                [&delivered](const VelApiCall &call, const WireTest::Item &value) {
                    delivered.take(call, value);
                },
                options);
        return;
    }
    client.params()
            .getItem(7, options)
            .then(context, [&delivered](const VelResult<WireTest::Item> &result) {
                delivered.take(result.call(), result.value());
            });
}

// Calls createItem, of another tag, in the given form.
void createItem(Client &client, Form form, QObject *context, Delivered &delivered,
                const VelCallOptions &options = {})
{
    if (form == Form::Callback) {
        client.bodies().createItem(
                item(3), context,
                [&delivered](const VelApiCall &call, const WireTest::Item &value) {
                    delivered.take(call, value);
                },
                options);
        return;
    }
    client.bodies()
            .createItem(item(3), options)
            .then(context, [&delivered](const VelResult<WireTest::Item> &result) {
                delivered.take(result.call(), result.value());
            });
}

} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Velmora::VelApiCall::Failure)

using Configure = std::function<void(Client &)>;

class tst_GeneratedClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void baseUrl_data();
    void baseUrl();
    void sharedCredentials_data();
    void sharedCredentials();
    void outcomes_data();
    void outcomes();
    void optionsOfOneCall_data();
    void optionsOfOneCall();
    void timeoutOfOneCall_data();
    void timeoutOfOneCall();
    void abortController_data();
    void abortController();
    void futureCancelled();
    void clientDestroyed();
    void continuationInItsContextsThread();

private:
    std::unique_ptr<Client> makeClient() const;

    std::unique_ptr<TestHttpServer> server;
};

void tst_GeneratedClient::init()
{
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->start());
    server->setResponse(json(R"({"id":7,"name":"seven"})"));
}

void tst_GeneratedClient::cleanup()
{
    server->stop();
    server.reset();
}

std::unique_ptr<Client> tst_GeneratedClient::makeClient() const
{
    auto client = std::make_unique<Client>();
    if (!client->setBaseUrl(server->url()))
        return nullptr;
    client->setApiKey(u"headerKey"_s, u"k-1"_s);
    return client;
}

void tst_GeneratedClient::baseUrl_data()
{
    QTest::addColumn<Configure>("configure");
    QTest::addColumn<QByteArray>("target");

    const auto base = [](const QString &path, DocumentedPath documentedPath) {
        return Configure([path, documentedPath](Client &client) {
            QUrl url = client.baseUrl();
            url.setPath(path);
            QVERIFY(client.setBaseUrl(url, documentedPath));
        });
    };
    const auto getItem = [](Client &client) { client.params().getItem(7, &client, [] {}); };
    const auto regional = [](Client &client) { client.defaultApi().regional(&client, [] {}); };
    QTest::newRow("the description's /api kept") << Configure(getItem) << "/api/items/7"_ba;
    QTest::newRow("an operation's own server, its path kept")
            << Configure(regional) << "/r/regional"_ba;
    QTest::newRow("a path of the base URL in front") << Configure([=](Client &client) {
        base(u"/mock"_s, DocumentedPath::Keep)(client);
        getItem(client);
    }) << "/mock/api/items/7"_ba;
    QTest::newRow("the servers' paths dropped") << Configure([=](Client &client) {
        base(u"/"_s, DocumentedPath::Drop)(client);
        regional(client);
    }) << "/regional"_ba;
    QTest::newRow("set through the object of a tag, for every tag")
            << Configure([=](Client &client) {
                   QUrl url = client.baseUrl();
                   url.setPath(u"/via-auth"_s);
                   QVERIFY(client.auth().setBaseUrl(url));
                   regional(client);
               })
            << "/via-auth/r/regional"_ba;
}

// setBaseUrl() points every operation of every tag elsewhere in one call,
// keeping the path of the operation's server unless told otherwise.
void tst_GeneratedClient::baseUrl()
{
    QFETCH(Configure, configure);
    QFETCH(QByteArray, target);

    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    configure(*client);
    QVERIFY(server->waitForRequests(1));
    QCOMPARE(server->lastRequest().target, target);
}

void tst_GeneratedClient::sharedCredentials_data()
{
    QTest::addColumn<Configure>("configure");

    QTest::newRow("set on the client") << Configure([](Client &client) {
        client.setApiKey(u"headerKey"_s, u"k-2"_s);
        client.setBearerToken(u"tok-2"_s);
    });
    QTest::newRow("set through the objects of two other tags") << Configure([](Client &client) {
        client.params().setApiKey(u"headerKey"_s, u"k-2"_s);
        client.responses().setBearerToken(u"tok-2"_s);
    });
    QTest::newRow("set through the objects that send") << Configure([](Client &client) {
        client.bodies().setApiKey(u"headerKey"_s, u"k-2"_s);
        client.auth().setBearerToken(u"tok-2"_s);
    });
}

// Credentials set through any of them reach the operations of every tag,
// and every record hides them.
void tst_GeneratedClient::sharedCredentials()
{
    QFETCH(Configure, configure);

    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    configure(*client);
    Delivered created;
    QObject context; // goes first: nothing is delivered after the test
    createItem(*client, Form::Callback, &context, created);
    QTRY_COMPARE(created.times, 1);
    QCOMPARE(server->lastRequest().header("X-Api-Key"), "k-2"_ba);
    QCOMPARE(created.call.requestHeaders().combinedValue("X-Api-Key"_L1), "***"_ba);

    server->setResponse(HttpResponse::withStatus(204, "No Content"));
    int calls = 0;
    VelApiCall secured;
    client->auth().secureCall(WireTest::Kind2(WireTest::Kind2::Value::Plain), &context,
                              [&](const VelApiCall &call) {
                                  ++calls;
                                  secured = call;
                              });
    QTRY_COMPARE(calls, 1);
    QVERIFY2(secured.isSuccess(), qPrintable(secured.failureReason()));
    QCOMPARE(server->lastRequest().header("Authorization"), "Bearer tok-2"_ba);
}

void tst_GeneratedClient::outcomes_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<qint64>("id");

    const std::pair<const char *, Form> forms[]
            = { { "callback", Form::Callback }, { "future", Form::Future } };
    for (const auto &[name, form] : forms) {
        QTest::addRow("%s: success", name)
                << form << json(R"({"id":7})") << Failure::None << qint64(7);
        QTest::addRow("%s: error status", name)
                << form << json(R"({"code":404,"message":"none"})", 404) << Failure::HttpStatus
                << qint64(0);
        QTest::addRow("%s: not an Item", name)
                << form << json(R"({"name":"no id"})") << Failure::InvalidModel << qint64(0);
        QTest::addRow("%s: connection dropped", name)
                << form << HttpResponse::dropConnection() << Failure::NetworkError << qint64(0);
    }
}

// Either form delivers exactly once, in the client's thread, the record and
// the result, a default one unless the call succeeded; the error accessor
// reads the record of either.
void tst_GeneratedClient::outcomes()
{
    QFETCH(Form, form);
    QFETCH(HttpResponse, response);
    QFETCH(Failure, failure);
    QFETCH(qint64, id);

    server->setResponse(response);
    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    Delivered delivered;
    QObject context; // goes first: nothing is delivered after the test
    getItem(*client, form, &context, delivered);
    QTRY_COMPARE(delivered.times, 1);
    QCOMPARE(delivered.call.failure(), failure);
    QCOMPARE(delivered.item.id(), id);
    QCOMPARE(delivered.thread, thread());
    if (failure == Failure::HttpStatus)
        QCOMPARE(WireTest::ParamsApi::getItemError(delivered.call)->message(), u"none"_s);
    QTest::qWait(50);
    QCOMPARE(delivered.times, 1);
}

void tst_GeneratedClient::optionsOfOneCall_data()
{
    QTest::addColumn<Form>("form");
    QTest::newRow("callback") << Form::Callback;
    QTest::newRow("future") << Form::Future;
}

// A header of one call goes with it, in place of the client's header of the
// same name, and reaches neither the next call of the same tag nor that of
// another.
void tst_GeneratedClient::optionsOfOneCall()
{
    QFETCH(Form, form);

    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    client->setHeader(u"Prefer"_s, u"respond-async"_s);
    VelCallOptions options;
    options.setHeader(u"Prefer"_s, u"return=minimal"_s);
    options.setHeader(u"Idempotency-Key"_s, u"once-1"_s);
    Delivered first, second, third;
    QObject context; // goes first: nothing is delivered after the test
    getItem(*client, form, &context, first, options);
    QTRY_COMPARE(first.times, 1);
    getItem(*client, form, &context, second);
    QTRY_COMPARE(second.times, 1);
    createItem(*client, form, &context, third);
    QTRY_COMPARE(third.times, 1);

    const QList<HttpRequest> requests = server->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).headerValues("Prefer"), QList<QByteArray>{ "return=minimal" });
    QCOMPARE(requests.at(0).header("Idempotency-Key"), "once-1"_ba);
    QCOMPARE(first.call.requestHeaders().combinedValue("Idempotency-Key"_L1), "once-1"_ba);
    for (const HttpRequest &later : { requests.at(1), requests.at(2) }) {
        QCOMPARE(later.headerValues("Prefer"), QList<QByteArray>{ "respond-async" });
        QVERIFY(!later.hasHeader("Idempotency-Key"));
    }
}

void tst_GeneratedClient::timeoutOfOneCall_data()
{
    optionsOfOneCall_data();
}

// The timeout of one call; the client itself waits.
void tst_GeneratedClient::timeoutOfOneCall()
{
    QFETCH(Form, form);

    server->setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    VelCallOptions options;
    options.setTransferTimeout(200ms);
    Delivered timed, waiting;
    QObject context; // goes first: nothing is delivered after the test
    getItem(*client, form, &context, timed, options);
    getItem(*client, form, &context, waiting);
    QTRY_COMPARE_WITH_TIMEOUT(timed.times, 1, 10000);
    QCOMPARE(timed.call.failure(), Failure::Timeout);
    QTest::qWait(300);
    QVERIFY2(waiting.times == 0, qPrintable(waiting.call.failureReason()));
}

void tst_GeneratedClient::abortController_data()
{
    optionsOfOneCall_data();
}

// One controller ends the calls of two tags; the record says Cancelled and
// a future finishes with it.
void tst_GeneratedClient::abortController()
{
    QFETCH(Form, form);

    server->setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    VelAbortController controller;
    VelCallOptions options;
    options.setAbortController(&controller);
    Delivered ofParams, ofBodies, other, late;
    QObject context; // goes first: nothing is delivered after the test
    getItem(*client, form, &context, ofParams, options);
    createItem(*client, form, &context, ofBodies, options);
    getItem(*client, form, &context, other);
    QVERIFY(server->waitForRequests(3));
    controller.abort();
    QTRY_COMPARE(ofParams.times, 1);
    QTRY_COMPARE(ofBodies.times, 1);
    QCOMPARE(ofParams.call.failure(), Failure::Cancelled);
    QCOMPARE(ofBodies.call.failure(), Failure::Cancelled);
    QTest::qWait(50);
    QCOMPARE(other.times, 0);

    // Aborted already: the next call with it is not sent.
    getItem(*client, form, &context, late, options);
    QTRY_COMPARE(late.times, 1);
    QCOMPARE(late.call.failure(), Failure::Cancelled);
    QCOMPARE(server->requests().size(), 3);
}

// cancel() on the future aborts the call: the connection goes, and the
// future is cancelled (Qt keeps no result in a cancelled future).
void tst_GeneratedClient::futureCancelled()
{
    server->setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    QFuture<VelResult<WireTest::Item>> future = client->params().getItem(7);
    int thens = 0, cancels = 0;
    Delivered next;
    QObject context;
    future.then(&context, [&](const VelResult<WireTest::Item> &) {
              ++thens;
          }).onCanceled(&context, [&] { ++cancels; });
    QVERIFY(server->waitForRequests(1));
    future.cancel();
    QTRY_VERIFY(future.isFinished());
    QVERIFY(future.isCanceled());
    QTRY_COMPARE(cancels, 1);
    // The call is over: a later answer has nowhere to go.
    server->setResponse(json(R"({"id":8})"));
    getItem(*client, Form::Callback, &context, next);
    QTRY_COMPARE(next.times, 1);
    QVERIFY(next.call.isSuccess());
    QCOMPARE(thens, 0);
    QCOMPARE(cancels, 1);
}

// Destroying the client finishes the pending calls of every tag once, from
// the event loop, with ApiObjectDestroyed: callbacks and futures alike.
void tst_GeneratedClient::clientDestroyed()
{
    server->setResponse(HttpResponse::neverRespond());
    std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    Delivered delivered[4];
    QObject context; // goes first: nothing is delivered after the test
    getItem(*client, Form::Callback, &context, delivered[0]);
    createItem(*client, Form::Callback, &context, delivered[1]);
    getItem(*client, Form::Future, &context, delivered[2]);
    createItem(*client, Form::Future, &context, delivered[3]);
    QVERIFY(server->waitForRequests(4));
    client.reset();
    for (const Delivered &one : delivered)
        QCOMPARE(one.times, 0);
    for (const Delivered &one : delivered) {
        QTRY_COMPARE(one.times, 1);
        QCOMPARE(one.call.failure(), Failure::ApiObjectDestroyed);
    }
    QTest::qWait(50);
    for (const Delivered &one : delivered)
        QCOMPARE(one.times, 1);
}

// A continuation runs in the thread of its context object; the call itself
// finishes in the client's.
void tst_GeneratedClient::continuationInItsContextsThread()
{
    QThread worker;
    worker.start();
    const auto stop = qScopeGuard([&worker] {
        worker.quit();
        worker.wait();
    });
    QObject inWorker;
    inWorker.moveToThread(&worker);
    const std::unique_ptr<Client> client = makeClient();
    QVERIFY(client);
    std::atomic<QThread *> ran{ nullptr };
    std::atomic<int> times{ 0 };
    QFuture<qint64> id = client->params().getItem(7).then(
            &inWorker, [&](const VelResult<WireTest::Item> &result) {
                ran = QThread::currentThread();
                ++times;
                return result.value().id();
            });
    QTRY_VERIFY(id.isFinished());
    QCOMPARE(id.result(), 7);
    QCOMPARE(ran.load(), &worker);
    QCOMPARE(times.load(), 1);
}

QTEST_MAIN(tst_GeneratedClient)
#include "tst_generatedclient.moc"
