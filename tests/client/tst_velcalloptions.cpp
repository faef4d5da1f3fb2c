// What one call adds to the settings of its API object: headers, a transfer
// timeout and an abort controller, on the wire of the local server, and
// that nothing of it reaches the next call.

#include <QtTest/QTest>

#include <Velmora/velabortcontroller.h>
#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velcalloptions.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velserverconfiguration.h>

#include "testhttpserver.h"

#include <QtCore/qthread.h>
#include <QtTest/qsignalspy.h>
#include <QtNetwork/qnetworkreply.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Velmora::VelAbortController;
using Velmora::VelApiCall;
using Velmora::VelApiDispatcher;
using Velmora::VelBaseApi;
using Velmora::VelCallOptions;
using Velmora::VelHttpRequestInput;
using Velmora::VelServerConfiguration;
using VelmoraTest::HttpRequest;
using VelmoraTest::HttpResponse;
using VelmoraTest::TestHttpServer;
using Failure = VelApiCall::Failure;
using HeaderPairs = QList<std::pair<QString, QString>>;

namespace {

// This name ties the tests together: makeApi() registers the local server's address under it,
// send() passes it to the dispatcher, and the expected failure reasons in the data rows spell it
// out as getThing. Changing it here means changing those texts too.
const QString Operation = u"getThing"_s;

// Collects what the callback of one call delivers. The count lets a test tell "not yet" from
// "once" and from "twice", while the record is that of the latest run only. The callback keeps a
// reference to this object, so it must stay alive and at the same address until the call has
// ended.
struct Received
{
    int calls = 0;
    VelApiCall call;
};

// Sends one GET and returns the dispatcher's reply, which the tests read as null when nothing was
// sent. Accept and Cookie are set here as the operation's own headers, so the merged values
// expected in headersOnTheWire_data() depend on these two lines.
QNetworkReply *send(VelBaseApi &api, Received &received, const VelCallOptions &options,
                    const QString &path = u"/thing"_s)
{
    VelHttpRequestInput input(path, u"GET"_s);
    input.headers().append("Accept"_L1, "application/json"_L1);
    input.headers().append("Cookie"_L1, "session=s1"_L1);
    return VelApiDispatcher::sendWithoutResult(
            &api, Operation, input, nullptr,
            [&received](const VelApiCall &call) {
                ++received.calls;
                received.call = call;
            },
            VelApiDispatcher::NoOption, options);
}

} // namespace

using OptionsSetter = std::function<void(VelCallOptions &)>;

class tst_VelCallOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void valueClass();
    void headersOnTheWire_data();
    void headersOnTheWire();
    void invalidHeaderIsNotSent_data();
    void invalidHeaderIsNotSent();
    void transferTimeoutOfOneCall();
    void abortController_data();
    void abortController();
    void abortFromAnotherThread();

private:
    std::unique_ptr<VelBaseApi> makeApi() const;

    // One server serves the whole run, so its response and its list of requests carry over from
    // test to test unless init() resets them.
    TestHttpServer m_server;
};

void tst_VelCallOptions::initTestCase()
{
    QVERIFY(m_server.start());
}

void tst_VelCallOptions::init()
{
    // Without this, requests of earlier rows would still be listed, and the check in
    // invalidHeaderIsNotSent() that no request came in would fail.
    m_server.clearRequests();
    // Tests that need a pending call switch the server to never responding; this puts an answering
    // server back for the next one.
    m_server.setResponse(HttpResponse::ok());
    // Applies to the current test function only, hence the call in init(). A test that expects a
    // warning has to announce it with ignoreMessage() first.
    QTest::failOnWarning();
}

void tst_VelCallOptions::cleanupTestCase()
{
    m_server.stop();
}

// Builds a fresh API object for each test, with common headers for the options to compete with. It
// reads the server's URL, so the server has to be started first.
std::unique_ptr<VelBaseApi> tst_VelCallOptions::makeApi() const
{
    auto api = std::make_unique<VelBaseApi>();
    api->setServersForOperation(Operation,
                                { VelServerConfiguration(m_server.url().toString(), {}, {}) });
    api->setHeader(u"X-Common"_s, u"common"_s);
    // The header that one data row overrides, while X-Common has to come through beside it.
    api->setHeader(u"X-Trace"_s, u"api-trace"_s);
    // A common cookie shows both outcomes: it joins the operation's cookie in a plain call, giving
    // "theme=dark; session=s1", and gives way to a cookie set in the options.
    api->setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"theme=dark"_s);
    return api;
}

void tst_VelCallOptions::valueClass()
{
    const VelCallOptions none;
    QVERIFY(none.headers().isEmpty());
    QCOMPARE(none.transferTimeout(), 0ms);
    QCOMPARE(none.abortController(), nullptr);

    VelCallOptions options;
    options.setHeader(u"Prefer"_s, u"code=404"_s);
    options.setHeader(QHttpHeaders::WellKnownHeader::Accept, u"text/plain"_s);
    // A name set again, in any case, replaces the value and keeps its place.
    options.setHeader(u"prefer"_s, u"code=500"_s);
    // The first spelling wins: "prefer" changed the value to code=500, but the name stays
    // "Prefer". A header set through the well-known enum is listed under its lower-case name.
    QCOMPARE(options.headers(),
             (HeaderPairs{ { u"Prefer"_s, u"code=500"_s }, { u"accept"_s, u"text/plain"_s } }));

    VelCallOptions copy = options;
    // Removal ignores case as well, and must touch the copy alone: the original still has two
    // headers and no timeout below.
    copy.removeHeader(u"PREFER"_s);
    copy.setTransferTimeout(2s);
    QCOMPARE(copy.headers(), (HeaderPairs{ { u"accept"_s, u"text/plain"_s } }));
    QCOMPARE(options.headers().size(), 2);
    QCOMPARE(options.transferTimeout(), 0ms);

    VelCallOptions moved = std::move(copy);
    QCOMPARE(moved.transferTimeout(), 2000ms);

    auto controller = std::make_unique<VelAbortController>();
    options.setAbortController(controller.get());
    QCOMPARE(options.abortController(), controller.get());
    // The options do not own the controller. Once it is destroyed they report null instead of a
    // dangling pointer.
    controller.reset();
    QCOMPARE(options.abortController(), nullptr);
}

void tst_VelCallOptions::headersOnTheWire_data()
{
    // Each row fills the options through a function, so one test body can cover any combination of
    // setters. The expected pairs are those to look for, not the full list of headers sent.
    QTest::addColumn<OptionsSetter>("set");
    QTest::addColumn<HeaderPairs>("expected");

    QTest::newRow("none: the common headers")
            << OptionsSetter([](VelCallOptions &) {})
            << HeaderPairs{ { u"X-Common"_s, u"common"_s }, { u"X-Trace"_s, u"api-trace"_s } };
    QTest::newRow("a header of its own, added")
            << OptionsSetter([](VelCallOptions &o) { o.setHeader(u"Idempotency-Key"_s, u"k1"_s); })
            << HeaderPairs{ { u"Idempotency-Key"_s, u"k1"_s }, { u"X-Common"_s, u"common"_s } };
    QTest::newRow("in place of a common header, any case")
            << OptionsSetter([](VelCallOptions &o) { o.setHeader(u"x-trace"_s, u"call-trace"_s); })
            << HeaderPairs{ { u"X-Trace"_s, u"call-trace"_s }, { u"X-Common"_s, u"common"_s } };
    // The call's cookie takes the place of the common theme=dark, and the operation's session=s1
    // is then appended, which gives "lang=en; session=s1".
    QTest::newRow("a cookie joins the operation's cookies") << OptionsSetter([](VelCallOptions &o) {
        o.setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"lang=en"_s);
    }) << HeaderPairs{ { u"Cookie"_s, u"lang=en; session=s1"_s } };
    // Unlike a common header, the operation's own Accept is not replaced: both values are
    // combined, the call's first.
    QTest::newRow("merged with the operation's own header")
            << OptionsSetter([](VelCallOptions &o) { o.setHeader(u"Accept"_s, u"text/plain"_s); })
            << HeaderPairs{ { u"Accept"_s, u"text/plain, application/json"_s } };
}

// The call carries the headers of its options, in place of common ones of
// the same name; the next call, without options, carries none of them.
void tst_VelCallOptions::headersOnTheWire()
{
    QFETCH(OptionsSetter, set);
    // The alias also keeps the comma of std::pair out of the macro's argument list.
    QFETCH(HeaderPairs, expected);

    const std::unique_ptr<VelBaseApi> api = makeApi();
    VelCallOptions options;
    set(options);
    Received received;
    QVERIFY(send(*api, received, options));
    QTRY_COMPARE(received.calls, 1);
    QVERIFY(received.call.isSuccess());
    const HttpRequest request = m_server.lastRequest();
    for (const auto &[name, value] : expected) {
        // Comparing with a list of one value also catches a header sent twice, for example the
        // common X-Trace next to the call's own.
        QCOMPARE(request.headerValues(name.toLatin1()), QList<QByteArray>{ value.toLatin1() });
        QCOMPARE(received.call.requestHeaders().combinedValue(name), value.toLatin1());
    }

    // Uses the same API object again, so anything the first call had left in it would show up in
    // this request.
    Received next;
    QVERIFY(send(*api, next, VelCallOptions()));
    QTRY_COMPARE(next.calls, 1);
    const HttpRequest plain = m_server.lastRequest();
    QCOMPARE(plain.header("X-Trace"), "api-trace"_ba);
    QCOMPARE(plain.header("Cookie"), "theme=dark; session=s1"_ba);
    QCOMPARE(plain.header("Accept"), "application/json"_ba);
    QVERIFY(!plain.hasHeader("Idempotency-Key"));
    // Looks at the API object itself: the override must not have been written into its request
    // factory.
    QCOMPARE(api->networkRequestFactory().commonHeaders().combinedValue("X-Trace"_L1),
             "api-trace"_ba);
}

void tst_VelCallOptions::invalidHeaderIsNotSent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    // Qt's own word on it, as for a header parameter.
    QTest::addColumn<QString>("qtWarning");

    QTest::newRow("line break in the value")
            << u"X-Note"_s << u"one\r\nX-Injected: two"_s
            << u"The request of getThing was not sent: the header X-Note given for this call is "
               "not a valid HTTP header"_s
            << u"HTTP header value contained illegal character(s)"_s;
    QTest::newRow("space in the name")
            << u"Bad Name"_s << u"v"_s
            << u"The request of getThing was not sent: the header Bad Name given for this call is "
               "not a valid HTTP header"_s
            << u"HTTP header name contained illegal character(s)"_s;
    // The name goes into the reason as it is, so an empty one leaves two spaces in a row.
    QTest::newRow("empty name") << QString() << u"v"_s
                                << u"The request of getThing was not sent: the header  given for "
                                   "this call is not a valid HTTP header"_s
                                << u"HTTP header name cannot be empty"_s;
}

// Refused as a header parameter is: nothing goes out, the callback runs once,
// from the event loop, with InvalidRequest; the value is not in the reason.
void tst_VelCallOptions::invalidHeaderIsNotSent()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    QFETCH(QString, qtWarning);

    const std::unique_ptr<VelBaseApi> api = makeApi();
    // Has to be registered before the warning is issued, or failOnWarning() fails the test. The
    // test also fails if the announced message never comes.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(qtWarning));
    VelCallOptions options;
    // A valid header next to the bad one shows that a single invalid header holds back the whole
    // call.
    options.setHeader(u"X-Fine"_s, u"fine"_s);
    options.setHeader(name, value);
    Received received;
    QCOMPARE(send(*api, received, options), nullptr);
    // Still zero right after send() returns: the callback must not run inside the sending call.
    QCOMPARE(received.calls, 0);
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(received.call.failure(), Failure::InvalidRequest);
    QCOMPARE(received.call.failureReason(), reason);
    QCOMPARE(received.call.operation(), Operation);
    QCOMPARE(received.call.method(), u"GET"_s);
    // Leaves time for a late request or a second callback, which the checks below would then
    // catch.
    QTest::qWait(50);
    QVERIFY(m_server.requests().isEmpty());
    QCOMPARE(received.calls, 1);
}

// The timeout of one call, where the API object has none, and the API
// object's own for the next call.
void tst_VelCallOptions::transferTimeoutOfOneCall()
{
    m_server.setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<VelBaseApi> api = makeApi();
    VelCallOptions options;
    options.setTransferTimeout(200ms);
    Received timed;
    QVERIFY(send(*api, timed, options));
    QTRY_COMPARE_WITH_TIMEOUT(timed.calls, 1, 10000);
    QCOMPARE(timed.call.failure(), Failure::Timeout);
    QCOMPARE(timed.call.networkError(), QNetworkReply::TimeoutError);
    // Zero means no timeout; the 200 ms of the call must not have been stored in the API object.
    QCOMPARE(api->networkRequestFactory().transferTimeout(), 0ms);

    // Without options the next call waits: it ends only by its abort.
    Received waiting;
    QNetworkReply *reply = send(*api, waiting, VelCallOptions());
    QVERIFY(reply);
    // Twice the 200 ms of the first call, so a timeout carried over would have ended this one by
    // now.
    QTest::qWait(400);
    QCOMPARE(waiting.calls, 0);
    reply->abort();
    QTRY_COMPARE(waiting.calls, 1);
    QCOMPARE(waiting.call.failure(), Failure::Cancelled);
}

void tst_VelCallOptions::abortController_data()
{
    QTest::addColumn<bool>("abortBeforeSending");
    QTest::addColumn<int>("callCount");
    QTest::addColumn<QString>("reason");

    QTest::newRow("one pending call") << false << 1 << u"The call of getThing was cancelled"_s;
    QTest::newRow("every pending call") << false << 3 << u"The call of getThing was cancelled"_s;
    QTest::newRow("aborted before: not sent")
            << true << 2 << u"The call of getThing was cancelled before it was sent"_s;
}

// Every call started with the controller ends once, cancelled; calls of the
// same API object without it go on.
void tst_VelCallOptions::abortController()
{
    QFETCH(bool, abortBeforeSending);
    QFETCH(int, callCount);
    QFETCH(QString, reason);

    m_server.setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<VelBaseApi> api = makeApi();
    VelAbortController controller;
    QSignalSpy aborted(&controller, &VelAbortController::aborted);
    if (abortBeforeSending)
        controller.abort();
    VelCallOptions options;
    options.setAbortController(&controller);
    // Sized up front and never grown, because each pending callback refers to its element and a
    // reallocation would leave it dangling.
    std::vector<Received> received(static_cast<size_t>(callCount));
    for (Received &one : received) {
        QNetworkReply *reply = send(*api, one, options);
        // A reply is missing exactly when the controller was aborted beforehand.
        QCOMPARE(reply == nullptr, abortBeforeSending);
    }
    Received other;
    QNetworkReply *otherReply = send(*api, other, VelCallOptions());
    // Makes sure the calls are under way before the abort. With three calls the server has to see
    // four requests, the extra one being the call without the controller; in the row aborted
    // before, only that one goes out.
    QVERIFY(m_server.waitForRequests(abortBeforeSending ? 1 : callCount + 1));

    controller.abort();
    // Repeating abort() must change nothing: the signal is counted once, even in the row where
    // this is the third abort.
    controller.abort();
    QVERIFY(controller.isAborted());
    QCOMPARE(aborted.size(), 1);
    for (const Received &one : received) {
        QTRY_COMPARE(one.calls, 1);
        QCOMPARE(one.call.failure(), Failure::Cancelled);
        QCOMPARE(one.call.failureReason(), reason);
    }
    // Gives the unrelated call time to end by mistake, and the aborted ones time to report a
    // second time.
    QTest::qWait(50);
    QCOMPARE(other.calls, 0);
    for (const Received &one : received)
        QCOMPARE(one.calls, 1);
    // Ends the last call while the object its callback writes to still exists.
    otherReply->abort();
    QTRY_COMPARE(other.calls, 1);
}

// abort() from another thread ends the call in the API object's thread.
void tst_VelCallOptions::abortFromAnotherThread()
{
    m_server.setResponse(HttpResponse::neverRespond());
    const std::unique_ptr<VelBaseApi> api = makeApi();
    VelAbortController controller;
    VelCallOptions options;
    options.setAbortController(&controller);
    Received received;
    QThread *callbackThread = nullptr;
    VelHttpRequestInput input(u"/thing"_s, u"GET"_s);
    // Calls the dispatcher directly because the callback also has to record its thread, which the
    // one in send() does not.
    VelApiDispatcher::sendWithoutResult(
            api.get(), Operation, input, nullptr,
            [&](const VelApiCall &call) {
                callbackThread = QThread::currentThread();
                ++received.calls;
                received.call = call;
            },
            VelApiDispatcher::NoOption, options);
    QVERIFY(m_server.waitForRequests(1));
    std::unique_ptr<QThread> thread(QThread::create([&controller] { controller.abort(); }));
    thread->start();
    // This blocks the API object's thread, so abort() must return without waiting for that thread.
    // The callback gets its chance only when the next line runs the event loop.
    QVERIFY(thread->wait(10000));
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(received.call.failure(), Failure::Cancelled);
    QCOMPARE(callbackThread, QThread::currentThread());
}

QTEST_MAIN(tst_VelCallOptions)
#include "tst_velcalloptions.moc"
