// Calls sent through VelApiDispatcher against the local server: what each
// callback receives for every way a call can end, that it runs exactly once
// while its context lives and never after, and what a pending call sees
// when the API object goes.

#include <QtTest/QTest>

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>
#include <Velmora/velserverconfiguration.h>

#include "filecontent.h"
#include "testhttpserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestaccessmanager.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>
#include <QtCore/qtimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Velmora::VelApiCall;
using Velmora::VelApiDispatcher;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelServerConfiguration;
using VelmoraTest::HttpResponse;
using VelmoraTest::TestHttpServer;
using Failure = VelApiCall::Failure;

namespace {

// makeApi() registers the test server under this key and the calls are sent under it, so both must
// use the same name for a call to reach the server.
const QString Operation = u"getThing"_s;

// The conversion a generated operation would do for a result with a
// required member "name".
bool convertThing(VelApiCall &call, QJsonObject &thing)
{
    // A mismatch is recorded in call by checkMediaType() itself, so nothing is set here. The type
    // is checked before the body is parsed: a text/plain "Rex" ends as UnexpectedContentType, not
    // as UndecodableBody.
    if (!call.checkMediaType({ u"application/json"_s }))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(call.responseBody(), &error);
    // Valid JSON may also be an array, which has no members to look up, so a parse without an
    // error is not enough.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        call.setFailure(Failure::UndecodableBody, u"not a JSON object"_s);
        return false;
    }
    if (!document.object().contains("name"_L1)) {
        call.setFailure(Failure::InvalidModel, u"the required member name is missing"_s);
        return false;
    }
    // Assigned after the last check, so a failed conversion leaves thing as it came in. outcomes()
    // relies on this when it expects an empty object for a failed call.
    thing = document.object();
    return true;
}

// Everything one callback saw. The token lives in the callback: it expires
// exactly when the callback is released.
struct Received
{
    int calls = 0;
    VelApiCall call;
    QJsonObject thing;
    std::weak_ptr<int> callbackAlive;
};

// The local token goes when this function returns; from then on the copies of the lambda hold the
// strong references, and callbackAlive expires with the last of them. The record itself is
// captured by reference, so it must outlive the callback and must not move while a call is
// pending.
auto recordingCallback(Received &received)
{
    auto token = std::make_shared<int>(0);
    received.callbackAlive = token;
    return [&received, token](const VelApiCall &call, const QJsonObject &thing) {
        ++received.calls;
        received.call = call;
        received.thing = thing;
    };
}

HttpResponse jsonResponse(int status, const QByteArray &reason, const QByteArray &json)
{
    HttpResponse response = HttpResponse::withStatus(status, reason, json);
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return response;
}

// Answers every request with Body, one byte every 100 ms: a transfer that outlasts a short transfer
// timeout while never falling silent for long.
class TricklingServer : public QObject
{
public:
    static constexpr char Body[] = R"({"name":"Slow"})";
    // The array ends in a NUL that is not sent: sizeof gives 16, the body has 15 bytes. At one
    // byte every 100 ms, the whole body takes about 1.5 seconds.
    static constexpr int BodySize = sizeof(Body) - 1;

    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // The answer starts when the blank line that ends the request headers is seen.
                    // The busy property keeps bytes that arrive later from starting a second
                    // answer on the same socket.
                    if (!socket->readAll().contains("\r\n\r\n")
                        || socket->property("busy").toBool())
                        return;
                    socket->setProperty("busy", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: "
                                  + QByteArray::number(BodySize) + "\r\n\r\n");
                    // The timer is a child of the socket, so a client that goes away and has its
                    // socket destroyed takes the timer with it, and no tick writes to a dead
                    // socket.
                    auto *timer = new QTimer(socket);
                    connect(timer, &QTimer::timeout, socket, [socket, timer, sent = 0]() mutable {
                        socket->write(Body + sent, 1);
                        // sent is the index of the byte just written until it is raised here.
                        // After the byte at index 14 it becomes 15, the body's size, and the timer
                        // stops.
                        if (++sent == BodySize)
                            timer->stop();
                    });
                    timer->start(100);
                });
            }
        });
        // No port is given, so the system picks a free one. url() is therefore of use only after
        // start() has succeeded.
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// What the test does to the call. With Respond the outcome hangs on the server's response alone;
// the others set a timeout, end the call from the client's side, or aim it at a port where nobody
// listens.
enum class Scenario { Respond, TransferTimeout, Abort, AbortBeforeTimeout, DeleteReply, Refused };

} // namespace

// The test tables have columns of these types, which QTest::addColumn() and QFETCH look up in Qt's
// meta-type system. The macro has to stand outside a namespace, hence its place after the closing
// brace.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(VelmoraTest::HttpResponse)
Q_DECLARE_METATYPE(Velmora::VelApiCall::Failure)

class tst_VelApiDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Qt Test runs a slot named with _data first and then its partner once for each row, with
    // init() before each of those runs.
    void outcomes_data();
    void outcomes();
    void slowTransfer_data();
    void slowTransfer();
    void notSentWithoutNetworkAccessManager();
    void rejectedCalls_data();
    void rejectedCalls();
    void callbacksMayTakeFewerArguments();
    void receivedFiles_data();
    void receivedFiles();
    void decodedSizeLimit_data();
    void decodedSizeLimit();
    void receivedFileSizeLimit_data();
    void receivedFileSizeLimit();
    void requestRecordHidesCredentials();
    void checkMediaType_data();
    void checkMediaType();

    void apiDestroyedWithPendingCalls();
    void apiDestroyedInsideACallback();
    void apiDestroyedReleasesCallbacksOfItsOwnCalls();
    void contextDestroyedFirst_data();
    void contextDestroyedFirst();

private:
    std::unique_ptr<VelBaseApi> makeApi(const QUrl &server) const;
    QNetworkReply *sendThing(VelBaseApi &api, const QObject *context, Received &received,
                             const QString &path = u"/thing"_s);
    std::optional<VelApiCall> receiveFile(VelBaseApi &api);

    // One server serves the whole class. Its request log and response carry over from test to test
    // unless init() resets them.
    TestHttpServer m_server;
};

void tst_VelApiDispatcher::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs against a server
    // that did not start.
    QVERIFY(m_server.start());
}

void tst_VelApiDispatcher::init()
{
    // Several tests count or compare the recorded requests, so those of the test before must be
    // gone.
    m_server.clearRequests();
    m_server.setResponse(jsonResponse(200, "OK", R"({"name":"Rex"})"));
    // From here on a warning that was not announced fails the test. A test that provokes one on
    // purpose has to call QTest::ignoreMessage() before the step that logs it.
    QTest::failOnWarning();
}

void tst_VelApiDispatcher::cleanupTestCase()
{
    m_server.stop();
}

std::unique_ptr<VelBaseApi> tst_VelApiDispatcher::makeApi(const QUrl &server) const
{
    auto api = std::make_unique<VelBaseApi>();
    // The server is set for this one operation, and its URL has neither variables nor a path, so
    // "/thing" ends up directly below the host.
    api->setServersForOperation(Operation,
                                { VelServerConfiguration(server.toString(), QString(), {}) });
    return api;
}

QNetworkReply *tst_VelApiDispatcher::sendThing(VelBaseApi &api, const QObject *context,
                                               Received &received, const QString &path)
{
    VelHttpRequestInput input(path, u"GET"_s);
    // outcomes() looks for this header in the call record to see that the request headers are kept
    // there.
    input.headers().append(QHttpHeaders::WellKnownHeader::Accept, "application/json"_L1);
    return VelApiDispatcher::send<QJsonObject>(&api, Operation, input, context,
                                               recordingCallback(received), convertThing);
}

// Sends a call that receives a file and waits for its callback: what the
// callback saw, or nothing when it did not run exactly once.
std::optional<VelApiCall> tst_VelApiDispatcher::receiveFile(VelBaseApi &api)
{
    struct Seen
    {
        int calls = 0;
        VelApiCall call;
    };
    // Shared with the callback, because this function may give up after ten seconds while the call
    // is still pending. A callback that runs later then still writes to a living object.
    const auto seen = std::make_shared<Seen>();
    VelHttpRequestInput input(u"/thing/image"_s, u"GET"_s);
    VelApiDispatcher::sendWithoutResult(
            &api, Operation, input, nullptr,
            [seen](const VelApiCall &call) {
                ++seen->calls;
                seen->call = call;
            },
            VelApiDispatcher::ReceivesFiles);
    // More than one run counts as a failure too, as far as it shows by the time the wait ends. The
    // two causes are not told apart: both give an empty optional.
    if (!QTest::qWaitFor([&] { return seen->calls > 0; }, 10000) || seen->calls != 1)
        return std::nullopt;
    return seen->call;
}

void tst_VelApiDispatcher::outcomes_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QNetworkReply::NetworkError>("networkError");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");

    const HttpResponse rex = jsonResponse(200, "OK", R"({"name":"Rex"})");
    const HttpResponse never = HttpResponse::neverRespond();
    QTest::newRow("success") << Scenario::Respond << rex << Failure::None << QNetworkReply::NoError
                             << 200 << QByteArray(R"({"name":"Rex"})");
    // Qt reports a 404 as a network error as well, yet the call is expected to end as HttpStatus
    // and to keep the body the server sent along.
    QTest::newRow("not found, with its error body")
            << Scenario::Respond << jsonResponse(404, "Not Found", R"({"message":"no such"})")
            << Failure::HttpStatus << QNetworkReply::ContentNotFoundError << 404
            << QByteArray(R"({"message":"no such"})");
    QTest::newRow("server error") << Scenario::Respond
                                  << HttpResponse::withStatus(500, "Internal Server Error", "oops")
                                  << Failure::HttpStatus << QNetworkReply::InternalServerError
                                  << 500 << QByteArray("oops");
    // No status line arrives, so the HTTP status stays 0, unlike the rows where a response came
    // and only its content is at fault.
    QTest::newRow("connection dropped")
            << Scenario::Respond << HttpResponse::dropConnection() << Failure::NetworkError
            << QNetworkReply::RemoteHostClosedError << 0 << QByteArray();
    QTest::newRow("connection refused")
            << Scenario::Refused << rex << Failure::NetworkError
            << QNetworkReply::ConnectionRefusedError << 0 << QByteArray();
    // The JSON breaks off but the transfer is whole: there is no network error, the status is 200,
    // and the raw body stays available for a diagnosis.
    QTest::newRow("body that is not JSON")
            << Scenario::Respond << jsonResponse(200, "OK", "{\"name\":")
            << Failure::UndecodableBody << QNetworkReply::NoError << 200
            << QByteArray("{\"name\":");
    QTest::newRow("wrong content type")
            << Scenario::Respond << HttpResponse::ok("Rex", "text/plain")
            << Failure::UnexpectedContentType << QNetworkReply::NoError << 200 << QByteArray("Rex");
    QTest::newRow("missing required member")
            << Scenario::Respond << jsonResponse(200, "OK", R"({"id":1})") << Failure::InvalidModel
            << QNetworkReply::NoError << 200 << QByteArray(R"({"id":1})");
    QTest::newRow("transfer timeout") << Scenario::TransferTimeout << never << Failure::Timeout
                                      << QNetworkReply::TimeoutError << 0 << QByteArray();
    QTest::newRow("abort by the caller")
            << Scenario::Abort << never << Failure::Cancelled
            << QNetworkReply::OperationCanceledError << 0 << QByteArray();
    // A timeout is set but far off. The row shows that an abort is told from a timeout by what
    // happened, not by whether a timeout was configured.
    QTest::newRow("abort long before the transfer timeout")
            << Scenario::AbortBeforeTimeout << never << Failure::Cancelled
            << QNetworkReply::OperationCanceledError << 0 << QByteArray();
    // No finished reply is left to read from here, and the record must still say that the call was
    // cancelled.
    QTest::newRow("reply deleted by the caller")
            << Scenario::DeleteReply << never << Failure::Cancelled
            << QNetworkReply::OperationCanceledError << 0 << QByteArray();
}

void tst_VelApiDispatcher::outcomes()
{
    QFETCH(Scenario, scenario);
    QFETCH(HttpResponse, response);
    QFETCH(Failure, failure);
    QFETCH(QNetworkReply::NetworkError, networkError);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);

    QUrl server = m_server.url();
    if (scenario == Scenario::Refused) {
        // Starting and stopping a server yields a port that was free a moment ago and that nobody
        // listens on now, so the connection is refused.
        TestHttpServer closed;
        QVERIFY(closed.start());
        server = closed.url();
        closed.stop();
    }
    m_server.setResponse(response);
    const std::unique_ptr<VelBaseApi> api = makeApi(server);
    // Short enough to keep the test quick; the server stays silent in this row, so the timeout is
    // what ends the call.
    if (scenario == Scenario::TransferTimeout)
        api->setTimeOut(300ms);
    if (scenario == Scenario::AbortBeforeTimeout)
        api->setTimeOut(60s);

    QObject context;
    Received received;
    // The reply is deleted during the test, either right here or after the call has ended.
    // QPointer turns null then, where a plain pointer would dangle.
    QPointer<QNetworkReply> reply = sendThing(*api, &context, received);
    QVERIFY(reply);
    // The callback must not run from inside send(), where the caller does not hold the reply yet.
    QCOMPARE(received.calls, 0);

    if (scenario == Scenario::Abort || scenario == Scenario::AbortBeforeTimeout
        || scenario == Scenario::DeleteReply) {
        // Waits until the request has reached the server, so that the abort or the deletion hits a
        // call under way rather than one not yet sent.
        QVERIFY(m_server.waitForRequests(1));
        if (scenario == Scenario::DeleteReply) {
            delete reply.data();
            QCOMPARE(received.calls, 0); // queued, not from inside the deletion
        } else {
            reply->abort();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.calls, 1, 10000);
    // Except in the DeleteReply row the test does not delete the reply, so this shows that a
    // finished call leaves none behind.
    QTRY_VERIFY(reply.isNull());
    // Gives a second, wrong run of the callback time to show; without the wait the next comparison
    // would repeat the one above.
    QTest::qWait(50);
    QCOMPARE(received.calls, 1);
    // context is still alive at this point, so the callback was released because the call ended,
    // not because its context went.
    QVERIFY(received.callbackAlive.expired());

    const VelApiCall &call = received.call;
    QCOMPARE(call.failure(), failure);
    QCOMPARE(call.isSuccess(), failure == Failure::None);
    // The failure reason and the network error string are checked apart: a body that is not JSON
    // has a reason but no network error.
    QCOMPARE(call.failureReason().isEmpty(), failure == Failure::None);
    QCOMPARE(call.networkError(), networkError);
    QCOMPARE(call.networkErrorString().isEmpty(), networkError == QNetworkReply::NoError);
    QCOMPARE(call.httpStatus(), httpStatus);
    QCOMPARE(call.responseBody(), body);
    QCOMPARE(call.operation(), Operation);
    QCOMPARE(call.method(), u"GET"_s);
    QCOMPARE(call.url(), server.resolved(QUrl(u"/thing"_s)));
    QCOMPARE(call.requestHeaders().value(QHttpHeaders::WellKnownHeader::Accept),
             "application/json");
    // A failed call never hands over a result that looks like one.
    QCOMPARE(received.thing.isEmpty(), failure != Failure::None);
    // On success the object must be the one the server sent, not merely one that is not empty.
    if (failure == Failure::None)
        QCOMPARE(received.thing.value("name"_L1).toString(), u"Rex"_s);
}

void tst_VelApiDispatcher::slowTransfer_data()
{
    QTest::addColumn<bool>("abortMidway");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QNetworkReply::NetworkError>("networkError");

    // Longer in all than the transfer timeout, never silent for as long.
    QTest::newRow("completes") << false << Failure::None << QNetworkReply::NoError;
    QTest::newRow("aborted after more than the timeout in all")
            << true << Failure::Cancelled << QNetworkReply::OperationCanceledError;
}

void tst_VelApiDispatcher::slowTransfer()
{
    QFETCH(bool, abortMidway);
    QFETCH(Failure, failure);
    QFETCH(QNetworkReply::NetworkError, networkError);

    TricklingServer server;
    QVERIFY(server.start());
    const std::unique_ptr<VelBaseApi> api = makeApi(server.url());
    // The timeout lies between the 100 ms gap of the server's bytes and the 1.5 seconds of the
    // whole body. A limit on the total time would end the transfer, a limit on silence does not.
    api->setTimeOut(400ms);
    QObject context;
    Received received;
    QPointer<QNetworkReply> reply = sendThing(*api, &context, received);
    if (abortMidway) {
        // 700 ms is past the 400 ms timeout but well before the body's end at about 1.5 seconds.
        // Judging by the time since the start would call this abort a timeout; Cancelled is
        // expected.
        QTest::qWait(700);
        QVERIFY(reply);
        QCOMPARE(received.calls, 0);
        reply->abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.calls, 1, 10000);
    QCOMPARE(received.call.failure(), failure);
    QCOMPARE(received.call.networkError(), networkError);
    if (!abortMidway)
        QCOMPARE(received.thing.value("name"_L1).toString(), u"Slow"_s);
}

void tst_VelApiDispatcher::notSentWithoutNetworkAccessManager()
{
    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    // A plain string must match the logged message exactly, so the spelling is that of Qt's own
    // text and differs from the second message below. An announced message that never comes fails
    // the test as well.
    QTest::ignoreMessage(QtWarningMsg, "QRestAccessManager: QNetworkAccesManager is nullptr");
    // The manager is a child of the API object and has no QNetworkAccessManager behind it, so a
    // request cannot be started and no reply comes back.
    auto *manager = new QRestAccessManager(nullptr, api.get());
    api->setRestAccessManager(manager);

    QObject context;
    Received received;
    QTest::ignoreMessage(QtWarningMsg, "QRestAccessManager: QNetworkAccessManager not set");
    QNetworkReply *reply = sendThing(*api, &context, received);
    // With no reply to watch, the callback is the one way for a caller to learn of the failure,
    // which is why it still has to run.
    QCOMPARE(reply, nullptr);
    QCOMPARE(received.calls, 0); // after the operation has returned
    QTRY_COMPARE(received.calls, 1);
    // Leaves time for a second run of the callback before the count is compared again.
    QTest::qWait(20);
    QCOMPARE(received.calls, 1);
    QCOMPARE(received.call.failure(), Failure::NetworkError);
    QVERIFY(!received.call.failureReason().isEmpty());
    QCOMPARE(received.call.operation(), Operation);
    QVERIFY(received.thing.isEmpty());
    QVERIFY(received.callbackAlive.expired());
    // The API object does point at the running server, so an empty log shows that nothing was
    // sent.
    QCOMPARE(m_server.requests().size(), 0);
}

void tst_VelApiDispatcher::rejectedCalls_data()
{
    QTest::addColumn<bool>("withResult");
    QTest::addColumn<bool>("ownContext");
    QTest::addColumn<bool>("contextDestroyed");
    QTest::newRow("with a result") << true << true << false;
    QTest::newRow("without a result") << false << true << false;
    // ownContext is read only in the branch with a result, so this row sets withResult too.
    QTest::newRow("null context: the API object") << true << false << false;
    QTest::newRow("context destroyed before the queued callback") << true << true << true;
}

void tst_VelApiDispatcher::rejectedCalls()
{
    QFETCH(bool, withResult);
    QFETCH(bool, ownContext);
    QFETCH(bool, contextDestroyed);

    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    auto context = std::make_unique<QObject>();
    Received received;
    // The text is passed through as it is; the checks below look for it behind a prefix that names
    // the operation.
    const QString reason
            = u"the value of header parameter X-Trace is not a valid HTTP header value"_s;
    QNetworkReply *reply = nullptr;
    if (withResult) {
        reply = VelApiDispatcher::rejectWithCallbackObject<QJsonObject>(
                api.get(), Operation, u"GET"_s, reason, ownContext ? context.get() : nullptr,
                VelApiDispatcher::makeCallback<QJsonObject>(recordingCallback(received)));
    } else {
        // recordingCallback() takes a result as its second argument, so this form needs a lambda
        // of its own. The token works the same way: the local one goes at the end of the block,
        // and the callback then keeps it alive.
        auto token = std::make_shared<int>(0);
        received.callbackAlive = token;
        reply = VelApiDispatcher::rejectWithHandler(
                api.get(), Operation, u"DELETE"_s, reason, context.get(),
                VelApiDispatcher::makeCallbackWithoutResult(
                        [&received, token](const VelApiCall &call) {
                            ++received.calls;
                            received.call = call;
                        }));
    }
    QCOMPARE(reply, nullptr);
    QCOMPARE(received.calls, 0); // after the operation has returned
    // Nothing has run the event loop since the call was rejected, so the callback is still queued
    // when its context goes. It must then be dropped.
    if (contextDestroyed)
        context.reset();
    // A fixed wait, because one of the rows expects that nothing happens, and there is no
    // condition to wait for.
    QTest::qWait(50);
    QCOMPARE(m_server.requests().size(), 0);
    QVERIFY(received.callbackAlive.expired());
    if (contextDestroyed) {
        QCOMPARE(received.calls, 0);
        return;
    }
    QCOMPARE(received.calls, 1);
    QCOMPARE(received.call.failure(), Failure::InvalidRequest);
    QCOMPARE(received.call.failureReason(), u"The request of getThing was not sent: "_s + reason);
    QCOMPARE(received.call.operation(), Operation);
    QCOMPARE(received.call.method(), withResult ? u"GET"_s : u"DELETE"_s);
    // The rejected call never became a request: it has a failure of its own kind, but no network
    // error, no status and no URL.
    QCOMPARE(received.call.networkError(), QNetworkReply::NoError);
    QCOMPARE(received.call.httpStatus(), 0);
    QVERIFY(received.call.url().isEmpty());
    QVERIFY(received.thing.isEmpty());
}

void tst_VelApiDispatcher::callbacksMayTakeFewerArguments()
{
    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    int withCallOnly = 0;
    int withNothing = 0;
    int withoutResult = 0;
    VelApiCall seen;

    VelHttpRequestInput first(u"/thing"_s, u"GET"_s);
    // This callback takes the call and leaves out the result, the next one takes neither.
    // convertThing still runs on the body, so the call can fail on it.
    VelApiDispatcher::send<QJsonObject>(
            api.get(), Operation, first, nullptr,
            [&](const VelApiCall &call) {
                ++withCallOnly;
                seen = call;
            },
            convertThing);
    VelHttpRequestInput second(u"/thing"_s, u"GET"_s);
    VelApiDispatcher::send<QJsonObject>(
            api.get(), Operation, second, nullptr, [&] { ++withNothing; }, convertThing);
    VelHttpRequestInput third(u"/thing"_s, u"DELETE"_s);
    VelApiDispatcher::sendWithoutResult(
            api.get(), Operation, third, nullptr,
            [&](const VelApiCall &call) { withoutResult += call.isSuccess() ? 1 : 100; });

    QTRY_VERIFY(withCallOnly == 1 && withNothing == 1 && withoutResult == 1);
    QVERIFY(seen.isSuccess());
    // The three calls are under way at the same time, so their order at the server is not fixed;
    // sorting makes the comparison independent of it.
    QList<QByteArray> methods;
    for (const VelmoraTest::HttpRequest &request : m_server.requests())
        methods.append(request.method);
    std::sort(methods.begin(), methods.end());
    QCOMPARE(methods, (QList<QByteArray>{ "DELETE", "GET", "GET" }));
}

void tst_VelApiDispatcher::receivedFiles_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<bool>("unwritableDirectory");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QByteArray>("bodyInMemory");

    // The header fixes the name, so the test knows which path to look at. As an attachment the
    // file is not temporary and does not go away with the element that stands for it.
    const auto withDisposition = [](HttpResponse response) {
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                                  "attachment; filename=rex.png"));
        return response;
    };
    // Takes bytes that are compressed already, so a row can pass a damaged stream under an honest
    // Content-Encoding.
    const auto gzipped = [&](const QByteArray &wire) {
        HttpResponse response = withDisposition(HttpResponse::ok(wire, "image/png"));
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
        return response;
    };
    const QByteArray picture("picture, long enough to be worth compressing, picture");
    const QByteArray gzip = Velmora::VelHttpRequestWorker::compressData(
            picture, 7, Velmora::VelHttpRequestWorker::Gzip);

    QTest::newRow("success is streamed into the file")
            << withDisposition(HttpResponse::ok(picture, "image/png")) << false << Failure::None
            << QByteArray();
    QTest::newRow("a gzip body is decoded on the way")
            << gzipped(gzip) << false << Failure::None << QByteArray();
    // The response names a file just as the successful ones do, but an error body is meant for the
    // caller to read and must not land on disk as if it were the picture.
    QTest::newRow("an error body stays in memory")
            << withDisposition(HttpResponse::withStatus(404, "Not Found", "no picture")) << false
            << Failure::HttpStatus << QByteArray("no picture");
    // The first half may decode and reach the disk before the end turns out to be missing, so this
    // row also checks that a partial file is cleaned up.
    QTest::newRow("a gzip body cut short leaves no file")
            << gzipped(gzip.left(gzip.size() / 2)) << false << Failure::UndecodableBody
            << QByteArray();
    QTest::newRow("a file that cannot be written fails the call")
            << withDisposition(HttpResponse::ok(picture, "image/png")) << true
            << Failure::FileNotWritten << QByteArray();
}

void tst_VelApiDispatcher::receivedFiles()
{
    QFETCH(HttpResponse, response);
    QFETCH(bool, unwritableDirectory);
    QFETCH(Failure, failure);
    QFETCH(QByteArray, bodyInMemory);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // A folder below a regular file cannot be created, not even by root.
    const QString blocker = directory.filePath(u"not-a-folder"_s);
    QVERIFY(VelmoraTest::writeFile(blocker, QByteArray()));
    const QString workingDirectory = unwritableDirectory ? blocker + u"/below"_s : directory.path();
    m_server.setResponse(response);
    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    api->setWorkingDirectory(workingDirectory);
    // Announces the warning that says why the body does not decode, which would otherwise fail the
    // test because of init(). The pattern covers its fixed part, not the decoder's reason.
    if (failure == Failure::UndecodableBody)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"does not decode"_s));

    const std::optional<VelApiCall> received = receiveFile(*api);
    // Must hold before the optional is dereferenced below; QVERIFY leaves the function when the
    // callback did not run once.
    QVERIFY(received);
    const VelApiCall &seen = *received;

    const bool written = failure == Failure::None;
    const QString path = directory.filePath(u"rex.png"_s);
    QCOMPARE(seen.failure(), failure);
    QCOMPARE(QFile::exists(path), written);
    // A streamed body is in its file, not in the record.
    QCOMPARE(seen.responseBody(), bodyInMemory);
    // Nothing but the blocker is left behind: no partial or hidden file.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             written ? QStringList({ u"not-a-folder"_s, u"rex.png"_s })
                     : QStringList{ u"not-a-folder"_s });
    if (written) {
        // The file is entered under the bare name from the header, while its element carries the
        // whole path.
        QCOMPARE(seen.receivedFiles().keys(), QStringList{ u"rex.png"_s });
        const Velmora::VelHttpFileElement file = seen.receivedFiles().value(u"rex.png"_s);
        // Both sides go through QDir, so a difference in the way the path is written, such as a
        // doubled slash, does not count.
        QCOMPARE(QDir(file.filename()).absolutePath(), QDir(path).absolutePath());
        // The content is compared with the plain text in both successful rows, so for the gzip row
        // it proves that the decoded bytes were written.
        QCOMPARE(file.loadFromLocalFile(), "picture, long enough to be worth compressing, picture");
        QCOMPARE(file.mimeType(), u"image/png"_s);
    } else {
        QVERIFY(seen.receivedFiles().isEmpty());
    }
}

void tst_VelApiDispatcher::decodedSizeLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<Failure>("failure");

    QTest::newRow("within the limit") << qint64(1024) << Failure::None;
    QTest::newRow("past the limit") << qint64(16) << Failure::BodyTooLarge;
}

// A compressed body decoded in memory stops at the API object's limit.
void tst_VelApiDispatcher::decodedSizeLimit()
{
    QFETCH(qint64, limit);
    QFETCH(Failure, failure);

    // 58 bytes once decoded: under the limit of 1024, over the limit of 16. The limit is about the
    // decoded size, not the bytes on the wire.
    const QByteArray json(R"({"name":"Rex","note":"a little longer than sixteen bytes"})");
    HttpResponse response = jsonResponse(200, "OK",
                                         Velmora::VelHttpRequestWorker::compressData(
                                                 json, 7, Velmora::VelHttpRequestWorker::Gzip));
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    m_server.setResponse(response);
    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    api->setMaxDecodedSize(limit);
    // QDebug puts blanks between the parts of a message, so a limit of 16 is logged as "exceeds
    // the limit of 16 bytes", which the pattern matches anywhere in the line.
    if (failure != Failure::None)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"exceeds the limit of %1 bytes"_s.arg(limit)));

    QObject context;
    Received received;
    sendThing(*api, &context, received);
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(received.call.failure(), failure);
    QCOMPARE(received.thing.isEmpty(), failure != Failure::None);
    // The reason has to name the limit, so that a caller can tell from the record alone which
    // setting stopped the body.
    if (failure != Failure::None)
        QVERIFY(received.call.failureReason().contains(QString::number(limit)));
}

void tst_VelApiDispatcher::receivedFileSizeLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<Failure>("failure");

    QTest::newRow("within the limit") << qint64(1024) << Failure::None;
    QTest::newRow("past the limit") << qint64(16) << Failure::BodyTooLarge;
    // A negative limit means none, as in smallerLimit().
    QTest::newRow("no limit") << qint64(-1) << Failure::None;
}

// A streamed file stops at the API object's limit of received files, and
// none is left behind; the in-memory limit plays no part.
void tst_VelApiDispatcher::receivedFileSizeLimit()
{
    QFETCH(qint64, limit);
    QFETCH(Failure, failure);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // 36 bytes and no Content-Encoding: the limit has to hold for a body that needs no decoding as
    // well.
    HttpResponse response = HttpResponse::ok("a picture of more than sixteen bytes", "image/png");
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                              "attachment; filename=rex.png"));
    m_server.setResponse(response);
    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    api->setWorkingDirectory(directory.path());
    // Were this limit applied to streamed files, the rows that expect success would fail after a
    // single byte.
    api->setMaxDecodedSize(1);
    api->setMaxReceivedFileSize(limit);
    if (failure != Failure::None)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"exceeds the limit of %1 bytes"_s.arg(limit)));

    const std::optional<VelApiCall> received = receiveFile(*api);
    QVERIFY(received);
    const VelApiCall &seen = *received;
    QCOMPARE(seen.failure(), failure);
    // One list serves both checks: the files on disk and the keys of the map must agree, and both
    // are empty after a failure.
    const QStringList expected
            = failure == Failure::None ? QStringList{ u"rex.png"_s } : QStringList();
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), expected);
    QCOMPARE(seen.receivedFiles().keys(), expected);
    if (failure != Failure::None)
        QCOMPARE(seen.failureReason(),
                 u"The decoded body exceeds the limit of %1 bytes"_s.arg(limit));
}

void tst_VelApiDispatcher::requestRecordHidesCredentials()
{
    const std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    // The API object knows the credentials, and the request below carries them once more in its
    // URL and headers. This is what the record has to recognise and cover.
    api->setApiKey(u"api_key"_s, u"k-123456"_s);
    api->setBearerToken(u"tok-secret"_s);
    api->setPassword(u"pa ss"_s);

    VelHttpRequestInput input(u"/thing?api_key=k-123456&q=1"_s, u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Authorization, "Bearer tok-secret"_L1);
    input.headers().append("Proxy-Authorization"_L1, "Basic dXNlcjpwYSBzcw=="_L1);
    input.headers().append("X-Api-Key"_L1, "k-123456"_L1);
    // The cookies are added as two header entries, one with the key and one without, to see that
    // only the first is covered.
    input.headers().append(QHttpHeaders::WellKnownHeader::Cookie, "api_key=k-123456"_L1);
    input.headers().append(QHttpHeaders::WellKnownHeader::Cookie, "session=abc"_L1);
    input.headers().append("X-Note"_L1, "plain"_L1);

    int calls = 0;
    VelApiCall seen;
    VelApiDispatcher::sendWithoutResult(api.get(), Operation, input, nullptr,
                                        [&](const VelApiCall &call) {
                                            ++calls;
                                            seen = call;
                                        });
    QTRY_COMPARE(calls, 1);

    // The wire carries the credentials ...
    const VelmoraTest::HttpRequest sent = m_server.lastRequest();
    // Covering the record must not touch the request itself: the server has to receive the values
    // unchanged.
    QCOMPARE(sent.header("Authorization"), "Bearer tok-secret");
    QCOMPARE(sent.header("X-Api-Key"), "k-123456");
    QCOMPARE(sent.query(), "api_key=k-123456&q=1");

    // ... the record does not, and keeps everything else.
    const QHttpHeaders headers = seen.requestHeaders();
    // The scheme stays readable and the rest gets one star for each character: ten for the
    // ten-character token here, sixteen for the Basic value below.
    QCOMPARE(headers.value(QHttpHeaders::WellKnownHeader::Authorization), "Bearer **********");
    QCOMPARE(headers.value("Proxy-Authorization"_L1), "Basic ****************");
    QCOMPARE(headers.value("X-Api-Key"_L1), "********");
    // The two entries come back as one value joined by "; ". The key's value is covered, while the
    // cookie's name and the session cookie stay.
    QCOMPARE(headers.value(QHttpHeaders::WellKnownHeader::Cookie), "api_key=********; session=abc");
    QCOMPARE(headers.value("X-Note"_L1), "plain");
    // The parameter keeps its name and its place in the query; just its value is replaced.
    QCOMPARE(seen.url().query(), u"api_key=********&q=1"_s);
    QCOMPARE(seen.url().path(), u"/thing"_s);
}

void tst_VelApiDispatcher::checkMediaType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<bool>("matches");

    const QStringList json{ u"application/json"_s };
    QTest::newRow("exact") << QByteArray("application/json") << json << true;
    QTest::newRow("parameters and case")
            << QByteArray("Application/JSON; charset=utf-8") << json << true;
    QTest::newRow("another type") << QByteArray("text/html") << json << false;
    QTest::newRow("no Content-Type") << QByteArray() << json << false;
    QTest::newRow("a range") << QByteArray("image/png") << QStringList{ u"image/*"_s } << true;
    QTest::newRow("a range of another type")
            << QByteArray("text/png") << QStringList{ u"image/*"_s } << false;
    QTest::newRow("anything") << QByteArray() << QStringList{ u"*/*"_s } << true;
    // The accepted types are alternatives: matching any one of them is enough, wherever it stands
    // in the list.
    QTest::newRow("second of two") << QByteArray("text/plain")
                                   << QStringList{ u"application/json"_s, u"text/plain"_s } << true;
}

void tst_VelApiDispatcher::checkMediaType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QStringList, accepted);
    QFETCH(bool, matches);

    VelApiCall call;
    call.setOperation(Operation);
    QHttpHeaders headers;
    // The default QByteArray() of two rows is null and means that the header is absent, not that
    // it is there with an empty value.
    if (!contentType.isNull())
        headers.append(QHttpHeaders::WellKnownHeader::ContentType, contentType);
    call.setResponseHeaders(headers);

    QCOMPARE(call.checkMediaType(accepted), matches);
    // A new VelApiCall counts as successful, so a matching type has to leave it that way, and a
    // mismatch has to record the failure in the call.
    QCOMPARE(call.isSuccess(), matches);
    QCOMPARE(call.failure(), matches ? Failure::None : Failure::UnexpectedContentType);
    if (!matches)
        QVERIFY(call.failureReason().contains(Operation));
    // A call that has failed already keeps its first failure.
    VelApiCall failed = call;
    // In the rows that do not match, the copy already holds UnexpectedContentType, and
    // setFailure() replaces it. checkMediaType() must then return false even in the rows whose
    // type matches, and leave HttpStatus in place.
    failed.setFailure(Failure::HttpStatus, u"HTTP status 500"_s);
    QVERIFY(!failed.checkMediaType(accepted));
    QCOMPARE(failed.failure(), Failure::HttpStatus);
}

void tst_VelApiDispatcher::apiDestroyedWithPendingCalls()
{
    constexpr int Pending = 100;
    m_server.setResponse(HttpResponse::neverRespond());
    std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    QObject context;
    // Created at full size, because the callbacks refer to the elements: a vector that grew later
    // would move them while calls are pending.
    std::vector<Received> received(Pending);
    std::vector<QPointer<QNetworkReply>> replies;
    for (Received &one : received)
        replies.emplace_back(sendThing(*api, &context, one));
    // One request is enough to wait for. Qt opens only a few connections to a host at a time and
    // the server never answers, so the other calls stay queued, and the test covers calls in both
    // states.
    QVERIFY(m_server.waitForRequests(1));

    // The context outlives the API object here, so the callbacks are still owed their one run.
    api.reset();
    // None runs from inside the destructor ...
    for (const Received &one : received)
        QCOMPARE(one.calls, 0);
    // ... each runs once from the event loop, and none again.
    QTRY_VERIFY(std::all_of(received.cbegin(), received.cend(),
                            [](const Received &one) { return one.calls == 1; }));
    QTest::qWait(50);
    for (const Received &one : received) {
        QCOMPARE(one.calls, 1);
        QCOMPARE(one.call.failure(), Failure::ApiObjectDestroyed);
        // To the network the calls look cancelled; only the failure kind tells the caller that the
        // API object went.
        QCOMPARE(one.call.networkError(), QNetworkReply::OperationCanceledError);
        QCOMPARE(one.call.operation(), Operation);
        QVERIFY(one.thing.isEmpty());
        QVERIFY(one.callbackAlive.expired());
    }
    // The test deletes none of the replies itself, so they must have gone in the course of the API
    // object's destruction.
    for (const QPointer<QNetworkReply> &reply : replies)
        QVERIFY(reply.isNull());
}

void tst_VelApiDispatcher::apiDestroyedInsideACallback()
{
    // The first call to finish has the API object deleted (with
    // deleteLater(), as Qt asks of objects that own a reply emitting
    // finished); the other is still pending and ends as destroyed.
    std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    // The answer depends on the path, so one server can finish the first call while it leaves the
    // second one hanging.
    m_server.setHandler([](const VelmoraTest::HttpRequest &request) {
        return request.path() == "/first" ? jsonResponse(200, "OK", R"({"name":"Rex"})")
                                          : HttpResponse::neverRespond();
    });
    QObject context;
    Received first;
    Received second;
    // Sent ahead of the other call, so that it is pending by the time the first callback deletes
    // the API object.
    sendThing(*api, &context, second, u"/second"_s);
    VelHttpRequestInput input(u"/first"_s, u"GET"_s);
    VelApiDispatcher::send<QJsonObject>(
            api.get(), Operation, input, &context,
            [&](const VelApiCall &call) {
                ++first.calls;
                first.call = call;
                // release() gives up ownership, so the pointer does not delete the object a second
                // time at the end of the test. The deletion itself waits for the event loop, when
                // the callback has returned.
                api.release()->deleteLater();
            },
            convertThing);

    QTRY_COMPARE(first.calls, 1);
    QVERIFY(!api);
    QVERIFY(first.call.isSuccess());
    QTRY_COMPARE(second.calls, 1);
    QCOMPARE(second.call.failure(), Failure::ApiObjectDestroyed);
    // Both counts are compared once more after a pause, as the deletion could wrongly run either
    // callback again.
    QTest::qWait(20);
    QCOMPARE(first.calls, 1);
    QCOMPARE(second.calls, 1);
}

void tst_VelApiDispatcher::apiDestroyedReleasesCallbacksOfItsOwnCalls()
{
    // Without a context the API object is the context: it goes with its
    // callbacks, which are released without running.
    m_server.setResponse(HttpResponse::neverRespond());
    std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    std::vector<Received> received(10);
    for (Received &one : received)
        sendThing(*api, nullptr, one);
    // Makes sure that at least one call is really under way when the API object goes.
    QVERIFY(m_server.waitForRequests(1));
    api.reset();
    QTest::qWait(50);
    for (const Received &one : received) {
        QCOMPARE(one.calls, 0);
        // A callback that is dropped without running must still give back what it captured; a
        // token that lives on would mean a leak.
        QVERIFY(one.callbackAlive.expired());
    }
}

void tst_VelApiDispatcher::contextDestroyedFirst_data()
{
    QTest::addColumn<bool>("destroyApi");
    QTest::newRow("before the response arrives") << false;
    QTest::newRow("after the API object, before the queued callback") << true;
}

void tst_VelApiDispatcher::contextDestroyedFirst()
{
    QFETCH(bool, destroyApi);

    // The other row keeps the normal response from init(), so there a successful result arrives
    // for a context that is gone.
    if (destroyApi)
        m_server.setResponse(HttpResponse::neverRespond());
    std::unique_ptr<VelBaseApi> api = makeApi(m_server.url());
    auto context = std::make_unique<QObject>();
    std::vector<Received> received(5);
    std::vector<QPointer<QNetworkReply>> replies;
    for (Received &one : received)
        replies.emplace_back(sendThing(*api, context.get(), one));
    if (destroyApi) {
        QVERIFY(m_server.waitForRequests(1));
        // Destroying the API object queues the callbacks for the context, and the context goes
        // right after, before the event loop can deliver them.
        api.reset();
    }
    // In the row that keeps the API object, the event loop has not run since the calls were sent,
    // so no response can have been handled before the context goes.
    context.reset();

    // The replies must go even though no callback is left to run. The wait also runs the event
    // loop, which gives a queued callback its chance to run by mistake.
    for (const QPointer<QNetworkReply> &reply : replies)
        QTRY_VERIFY(reply.isNull());
    QTest::qWait(50);
    for (const Received &one : received) {
        QCOMPARE(one.calls, 0);
        QVERIFY(one.callbackAlive.expired());
    }
}

// Provides main() with an application object, whose event loop the calls need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_VelApiDispatcher)
#include "tst_velapidispatcher.moc"
