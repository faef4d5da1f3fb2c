// Calls sent through VelApiDispatcher with the callback of a VelFutureCall,
// as the future form of a generated operation sends them, against the local
// server: the future finishes exactly once, in the API object's thread,
// with the record and the value; cancelling it aborts the call; destroying
// the API object finishes it as failed; continuations run where Qt says.

#include <QtTest/QTest>

#include <Velmora/velabortcontroller.h>
#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velcalloptions.h>
#include <Velmora/velfuturecall.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velresult.h>
#include <Velmora/velserverconfiguration.h>

#include "testhttpserver.h"

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qthread.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qsignalspy.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Velmora::VelAbortController;
using Velmora::VelApiCall;
using Velmora::VelApiDispatcher;
using Velmora::VelBaseApi;
using Velmora::VelCallOptions;
using Velmora::VelFutureCall;
using Velmora::VelHttpRequestInput;
using Velmora::VelResult;
using Velmora::VelServerConfiguration;
using VelmoraTest::HttpResponse;
using VelmoraTest::TestHttpServer;
using Failure = VelApiCall::Failure;

namespace {

const QString Operation = u"getThing"_s;

bool convertThing(VelApiCall &call, QJsonObject &thing)
{
    const QJsonDocument document = QJsonDocument::fromJson(call.responseBody());
    if (!document.isObject() || !document.object().contains("name"_L1))
        return false;
    thing = document.object();
    return true;
}

HttpResponse json(int status, const QByteArray &body)
{
    HttpResponse response = HttpResponse::withStatus(status, status == 200 ? "OK" : "Status", body);
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return response;
}

// The future form of an operation with a result, as generated code writes
// it; the reply is handed out for the checks of an abort.
QFuture<VelResult<QJsonObject>> getThing(VelBaseApi &api, const VelCallOptions &options = {},
                                         QPointer<QNetworkReply> *reply = nullptr)
{
    VelFutureCall<QJsonObject> call(&api);
    VelHttpRequestInput input(u"/thing"_s, u"GET"_s);
    QNetworkReply *sent = VelApiDispatcher::sendWithCallbackObject<QJsonObject>(
            &api, Operation, input, call.context(), call.callback(), convertThing,
            VelApiDispatcher::NoOption, options);
    if (reply)
        *reply = sent;
    return call.start(sent);
}

// The future form of an operation without a result.
QFuture<VelResult<void>> deleteThing(VelBaseApi &api)
{
    VelFutureCall<void> call(&api);
    VelHttpRequestInput input(u"/thing"_s, u"DELETE"_s);
    return call.start(VelApiDispatcher::sendWithHandler(
            &api, Operation, input, call.context(), call.callback(), VelApiDispatcher::NoOption));
}

// What the continuations of one future saw.
struct Seen
{
    int thens = 0;
    int cancels = 0;
    VelResult<QJsonObject> result;
    QThread *thread = nullptr;
};

void watch(QFuture<VelResult<QJsonObject>> future, QObject *context, Seen &seen)
{
    future.then(context, [&seen](const VelResult<QJsonObject> &result) {
              ++seen.thens;
              seen.result = result;
              seen.thread = QThread::currentThread();
          }).onCanceled(context, [&seen] { ++seen.cancels; });
}

} // namespace

Q_DECLARE_METATYPE(VelmoraTest::HttpResponse)
Q_DECLARE_METATYPE(Velmora::VelApiCall::Failure)

class tst_VelFutureCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void outcomes_data();
    void outcomes();
    void withoutResult();
    void notSent();
    void cancelAbortsTheCall();
    void abortControllerFinishesTheFuture();
    void apiObjectDestroyed();
    void continuationsInTheirContextsThread();
    void cancelFromAnotherThread();
    void valueMovedOut();

private:
    std::unique_ptr<VelBaseApi> makeApi() const;

    TestHttpServer m_server;
};

void tst_VelFutureCall::initTestCase()
{
    QVERIFY(m_server.start());
}

void tst_VelFutureCall::init()
{
    m_server.clearRequests();
    m_server.setResponse(json(200, R"({"name":"Rex"})"));
    QTest::failOnWarning();
}

void tst_VelFutureCall::cleanupTestCase()
{
    m_server.stop();
}

std::unique_ptr<VelBaseApi> tst_VelFutureCall::makeApi() const
{
    auto api = std::make_unique<VelBaseApi>();
    api->setServersForOperation(Operation,
                                { VelServerConfiguration(m_server.url().toString(), {}, {}) });
    return api;
}

void tst_VelFutureCall::outcomes_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");

    QTest::newRow("success") << json(200, R"({"name":"Rex"})") << Failure::None << u"Rex"_s << 200;
    QTest::newRow("error status") << json(404, R"({"name":"Gone"})") << Failure::HttpStatus
                                  << QString() << 404;
    QTest::newRow("body that does not convert")
            << json(200, R"({"other":1})") << Failure::UndecodableBody << QString() << 200;
    QTest::newRow("connection dropped")
            << HttpResponse::dropConnection() << Failure::NetworkError << QString() << 0;
}

// One result per future, with the record and the value the callback would
// have had; a failure never holds a value that looks like a success.
void tst_VelFutureCall::outcomes()
{
    QFETCH(HttpResponse, response);
    QFETCH(Failure, failure);
    QFETCH(QString, name);
    QFETCH(int, status);

    m_server.setResponse(response);
    const std::unique_ptr<VelBaseApi> api = makeApi();
    QFuture<VelResult<QJsonObject>> future = getThing(*api);
    QVERIFY(future.isStarted());
    QVERIFY(!future.isFinished());
    Seen seen;
    watch(future, this, seen);
    QTRY_COMPARE(seen.thens, 1);
    QVERIFY(future.isFinished());
    QVERIFY(!future.isCanceled());
    QCOMPARE(future.resultCount(), 1);
    QCOMPARE(seen.result.call().failure(), failure);
    QCOMPARE(seen.result.isSuccess(), failure == Failure::None);
    QCOMPARE(seen.result.call().httpStatus(), status);
    QCOMPARE(seen.result.call().operation(), Operation);
    QCOMPARE(seen.result.value().value("name"_L1).toString(), name);
    QCOMPARE(seen.thread, thread());
    QTest::qWait(50);
    QCOMPARE(seen.thens, 1);
    QCOMPARE(seen.cancels, 0);
}

void tst_VelFutureCall::withoutResult()
{
    m_server.setResponse(HttpResponse::withStatus(204, "No Content"));
    const std::unique_ptr<VelBaseApi> api = makeApi();
    int thens = 0;
    VelResult<void> seen;
    deleteThing(*api).then(this, [&](const VelResult<void> &result) {
        ++thens;
        seen = result;
    });
    QTRY_COMPARE(thens, 1);
    QVERIFY(seen.isSuccess());
    QCOMPARE(seen.call().httpStatus(), 204);
    QCOMPARE(m_server.lastRequest().method, "DELETE"_ba);
}

// A call refused before sending still finishes its future, from the event
// loop.
void tst_VelFutureCall::notSent()
{
    const std::unique_ptr<VelBaseApi> api = makeApi();
    VelCallOptions options;
    QTest::ignoreMessage(QtWarningMsg, "HTTP header value contained illegal character(s)");
    options.setHeader(u"X-Note"_s, u"a\nb"_s);
    QFuture<VelResult<QJsonObject>> future = getThing(*api, options);
    QVERIFY(!future.isFinished());
    Seen seen;
    watch(future, this, seen);
    QTRY_COMPARE(seen.thens, 1);
    QCOMPARE(seen.result.call().failure(), Failure::InvalidRequest);
    QVERIFY(m_server.requests().isEmpty());
}

// QFuture::cancel() aborts the reply. Qt keeps no result in a cancelled
// future: its continuation is cancelled too, and runs its onCanceled()
// handler once.
void tst_VelFutureCall::cancelAbortsTheCall()
{
    m_server.setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<VelBaseApi> api = makeApi();
    QPointer<QNetworkReply> reply;
    QFuture<VelResult<QJsonObject>> future = getThing(*api, {}, &reply);
    QVERIFY(reply);
    QList<QNetworkReply::NetworkError> ended;
    QNetworkReply *sent = reply.data();
    connect(sent, &QNetworkReply::finished, this, [&ended, sent] { ended.append(sent->error()); });
    Seen seen;
    watch(future, this, seen);
    QVERIFY(m_server.waitForRequests(1));

    future.cancel();
    QTRY_COMPARE(ended, QList{ QNetworkReply::OperationCanceledError });
    QTRY_VERIFY(future.isFinished());
    QVERIFY(future.isCanceled());
    QCOMPARE(future.resultCount(), 0);
    QTRY_COMPARE(seen.cancels, 1);
    QTest::qWait(50);
    QCOMPARE(seen.thens, 0);
    QCOMPARE(seen.cancels, 1);
    future.cancel();
    QTest::qWait(20);
    QCOMPARE(seen.cancels, 1);
}

// An abort through the call's controller is the call's own failure: the
// future finishes with it.
void tst_VelFutureCall::abortControllerFinishesTheFuture()
{
    m_server.setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<VelBaseApi> api = makeApi();
    VelAbortController controller;
    VelCallOptions options;
    options.setAbortController(&controller);
    QFuture<VelResult<QJsonObject>> future = getThing(*api, options);
    Seen seen;
    watch(future, this, seen);
    QVERIFY(m_server.waitForRequests(1));
    controller.abort();
    QTRY_COMPARE(seen.thens, 1);
    QVERIFY(!future.isCanceled());
    QCOMPARE(seen.result.call().failure(), Failure::Cancelled);
}

// Destroying the API object finishes a pending future with
// ApiObjectDestroyed, from the event loop: not cancelled, not hanging.
void tst_VelFutureCall::apiObjectDestroyed()
{
    m_server.setResponse(HttpResponse::neverRespond());
    auto api = makeApi();
    QList<QFuture<VelResult<QJsonObject>>> futures;
    Seen seen[3];
    for (Seen &one : seen) {
        futures.append(getThing(*api));
        watch(futures.last(), this, one);
    }
    QVERIFY(m_server.waitForRequests(3));
    api.reset();
    for (const auto &future : std::as_const(futures))
        QVERIFY(!future.isFinished());
    for (const Seen &one : seen) {
        QTRY_COMPARE(one.thens, 1);
        QCOMPARE(one.result.call().failure(), Failure::ApiObjectDestroyed);
        QCOMPARE(one.thread, thread());
    }
    for (const auto &future : std::as_const(futures)) {
        QVERIFY(future.isFinished());
        QVERIFY(!future.isCanceled());
    }
    // What watched the futures goes from the event loop, and nothing of it
    // is touched after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
}

// A continuation with a context runs in the context's thread; one without
// runs where its parent finishes: the API object's thread for the call's
// future, the context's thread after a continuation there.
void tst_VelFutureCall::continuationsInTheirContextsThread()
{
    QThread worker;
    worker.start();
    const auto stop = qScopeGuard([&worker] {
        worker.quit();
        worker.wait();
    });
    QObject inWorker;
    inWorker.moveToThread(&worker);

    const std::unique_ptr<VelBaseApi> api = makeApi();
    std::atomic<QThread *> withContext{ nullptr };
    std::atomic<QThread *> afterIt{ nullptr };
    std::atomic<QThread *> withoutContext{ nullptr };
    std::atomic<int> runs{ 0 };
    QFuture<void> chained = getThing(*api)
                                    .then(&inWorker,
                                          [&](const VelResult<QJsonObject> &result) {
                                              withContext = QThread::currentThread();
                                              ++runs;
                                              return result.isSuccess();
                                          })
                                    .then([&](bool) {
                                        afterIt = QThread::currentThread();
                                        ++runs;
                                    });
    QFuture<void> plain = getThing(*api).then([&](const VelResult<QJsonObject> &) {
        withoutContext = QThread::currentThread();
        ++runs;
    });
    QTRY_COMPARE(runs.load(), 3);
    QTRY_VERIFY(chained.isFinished() && plain.isFinished());
    QCOMPARE(withContext.load(), &worker);
    QCOMPARE(afterIt.load(), &worker);
    QCOMPARE(withoutContext.load(), thread());
}

// cancel() from another thread reaches the call in the API object's
// thread.
void tst_VelFutureCall::cancelFromAnotherThread()
{
    m_server.setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<VelBaseApi> api = makeApi();
    QPointer<QNetworkReply> reply;
    QFuture<VelResult<QJsonObject>> future = getThing(*api, {}, &reply);
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    QVERIFY(m_server.waitForRequests(1));
    std::unique_ptr<QThread> canceller(QThread::create([future]() mutable { future.cancel(); }));
    canceller->start();
    QVERIFY(canceller->wait(10000));
    QTRY_COMPARE(finished.size(), 1);
    QTRY_VERIFY(future.isFinished());
    QVERIFY(future.isCanceled());
}

void tst_VelFutureCall::valueMovedOut()
{
    const std::unique_ptr<VelBaseApi> api = makeApi();
    QFuture<VelResult<QJsonObject>> future = getThing(*api);
    QTRY_VERIFY(future.isFinished());
    VelResult<QJsonObject> result = future.takeResult();
    QVERIFY(result.isSuccess());
    const QJsonObject thing = result.takeValue();
    QCOMPARE(thing.value("name"_L1).toString(), u"Rex"_s);
    QVERIFY(result.value().isEmpty());
    QVERIFY(result.isSuccess());
}

QTEST_MAIN(tst_VelFutureCall)
#include "tst_velfuturecall.moc"
