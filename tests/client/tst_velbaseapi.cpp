/*
 * Drives an API client base object against a local HTTP server and checks three things: which
 * network managers it deletes, what its requests look like on the wire, and how long callbacks
 * registered for a reply stay alive. The server starts once; before each test run its recorded
 * requests are cleared and its answer is reset to "done", so exact request counts and bodies can
 * be compared. Lifetimes are observed through QPointer guards and through weak pointers to a token
 * inside the callback, which go null or expire as soon as the watched object is destroyed. The
 * callback tests send nothing and use made-up reply addresses as keys.
 */
#include <QtTest/QTest>

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>

#include "velhttprequestinput_p.h"
#include "qtversionbehaviour.h"
#include "testhttpserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtNetwork/qrestaccessmanager.h>

#include <memory>

using namespace Qt::StringLiterals;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelHttpRequestInputPrivate;
using VelmoraTest::TestHttpServer;

namespace {

// A multipart body with one text field, put into the input the way the
// request builder leaves it there.
QPointer<QHttpMultiPart> giveMultiPart(VelHttpRequestInput &input)
{
    auto multiPart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"field\"");
    part.setBody("multipart-value");
    multiPart->append(part);
    // The guard has to be taken before the move below, which leaves the local pointer null. It
    // does not own the object, so tests can watch the multipart without prolonging its life.
    QPointer<QHttpMultiPart> guard = multiPart.get();
    VelHttpRequestInputPrivate::get(input)->multiPart = std::move(multiPart);
    return guard;
}

// A callback whose slot object holds the token: the token expires exactly
// when the slot object is destroyed.
QtPrivate::SlotObjSharedPtr trackedCallback(std::weak_ptr<int> *alive, int *calls)
{
    // Once this function returns, the copy captured by the lambda is the sole strong reference, so
    // the weak pointer reports the slot object's lifetime and nothing else.
    auto token = std::make_shared<int>(0);
    *alive = token;
    // The unique pointer adopts the reference a new slot object starts with, and the shared
    // pointer takes it over from there. An extra reference at this point would keep the token
    // alive and break the expiry checks.
    return QtPrivate::SlotObjSharedPtr(QtPrivate::SlotObjUniquePtr(
            QtPrivate::makeCallableObject<void (*)()>([token, calls] { ++*calls; })));
}

// Gives a pointer that serves purely as a lookup key. No object lives at that address, so it must
// not be dereferenced, sent through or deleted.
QNetworkReply *fakeReply(quintptr address)
{
    return reinterpret_cast<QNetworkReply *>(address);
}

} // namespace

class tst_VelBaseApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void construction();
    void destructionDeletesOwnManagersOnly();
    void setRestAccessManagerWithCurrentOrNull();
    void replaceConstructorManager();
    void replaceCallerManager();
    void replaceManagerParentedToApi();
    void replacementSharingNetworkAccessManager_data();
    void replacementSharingNetworkAccessManager();

    void execute_data();
    void execute();
    void executeMultiPart_data();
    void executeMultiPart();
    void executeWithoutNetworkAccessManager();

    void callerInfoOverwriteReleasesCallback();
    void callerInfoTakeTwice();
    void callerInfoKeysByAddress();
    void callerInfosReleasedWithApi();

private:
    // The caller owns the returned reply. It is null when execute returned none, and may still be
    // running when the wait timed out.
    QNetworkReply *sendAndWait(VelBaseApi &api, VelHttpRequestInput &input, QByteArray &body);
    // Sends a real GET through the API's current manager, which shows that the manager and its
    // network access manager are still usable after a replacement.
    bool canReachServer(VelBaseApi &api);

    // Shared by all test functions and kept listening between them, so what it recorded has to be
    // cleared before each run.
    TestHttpServer m_server;
};

void tst_VelBaseApi::initTestCase()
{
    // A failed check here makes Qt Test skip the test functions, since none of them can be trusted
    // to run without the server.
    QVERIFY(m_server.start());
}

void tst_VelBaseApi::init()
{
    m_server.clearRequests();
    m_server.setResponse(VelmoraTest::HttpResponse::ok("done"));
    // Makes unexpected warnings fail the running test, including the timeout warning in
    // sendAndWait. Qt drops the setting when a test ends, so it is set anew each time. A test that
    // expects a warning has to announce it with ignoreMessage before it occurs.
    QTest::failOnWarning();
}

void tst_VelBaseApi::cleanupTestCase()
{
    m_server.stop();
}

QNetworkReply *tst_VelBaseApi::sendAndWait(VelBaseApi &api, VelHttpRequestInput &input,
                                           QByteArray &body)
{
    QNetworkRequest request(m_server.url(u"/items"_s));
    QNetworkReply *reply = api.execute(input, request, body);
    if (reply && !QTest::qWaitFor([reply] { return reply->isFinished(); }))
        qWarning("The reply did not finish in time.");
    return reply;
}

bool tst_VelBaseApi::canReachServer(VelBaseApi &api)
{
    // Counting relative to the earlier total lets a test call this more than once: the first call
    // goes from 0 to 1, the second from 1 to 2.
    const qsizetype before = m_server.requests().size();
    VelHttpRequestInput input(u"/items"_s, u"GET"_s);
    QByteArray body;
    std::unique_ptr<QNetworkReply> reply(sendAndWait(api, input, body));
    return reply && reply->error() == QNetworkReply::NoError && reply->readAll() == "done"
           && m_server.requests().size() == before + 1;
}

void tst_VelBaseApi::construction()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(directory.path()));
    // The path is read back instead of reusing directory.path(), because the two can differ when
    // the temporary location is reached through a symbolic link.
    const QString current = QDir::currentPath();
    QObject parent;
    auto *api = new VelBaseApi(&parent);
    // Restored before the comparisons, as a failing one returns at once and would leave later
    // tests in a directory that is about to be removed. It also shows that workingDirectory() was
    // captured at construction and does not follow later changes.
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(api->parent(), &parent);
    QCOMPARE(api->workingDirectory(), current);
    QRestAccessManager *manager = api->restAccessManager();
    QVERIFY(manager);
    QCOMPARE(manager->parent(), api);
    QVERIFY(manager->networkAccessManager());
    QCOMPARE(manager->networkAccessManager()->parent(), api);
    QVERIFY(canReachServer(*api));
}

void tst_VelBaseApi::destructionDeletesOwnManagersOnly()
{
    QObject owner;
    auto callerNetwork = new QNetworkAccessManager(&owner);
    QPointer<QRestAccessManager> callerManager = new QRestAccessManager(callerNetwork, &owner);

    auto api = std::make_unique<VelBaseApi>();
    QPointer<QRestAccessManager> own = api->restAccessManager();
    QPointer<QNetworkAccessManager> ownNetwork = own->networkAccessManager();
    // This pair is parented to the API but never installed with setRestAccessManager, so it has to
    // go as ordinary children. The pair under owner is the counterpart that must survive.
    auto childNetwork = new QNetworkAccessManager(api.get());
    QPointer<QRestAccessManager> child = new QRestAccessManager(childNetwork, api.get());

    api.reset();
    QVERIFY(own.isNull());
    QVERIFY(ownNetwork.isNull());
    QVERIFY(child.isNull());
    QVERIFY(!callerManager.isNull());
    QCOMPARE(callerManager->networkAccessManager(), callerNetwork);
}

void tst_VelBaseApi::setRestAccessManagerWithCurrentOrNull()
{
    VelBaseApi api;
    QPointer<QRestAccessManager> manager = api.restAccessManager();
    QPointer<QNetworkAccessManager> network = manager->networkAccessManager();

    // Setting the current manager again must change nothing. Deleting the old manager without
    // comparing first would destroy the very object being installed.
    api.setRestAccessManager(manager);
    QCOMPARE(api.restAccessManager(), manager.data());
    QVERIFY(!network.isNull());

    // The expected message must be registered before the call that logs it. Null is refused and
    // the current manager stays in place.
    QTest::ignoreMessage(QtCriticalMsg, "QRestAccessManager cannot be nullptr.");
    api.setRestAccessManager(nullptr);
    QCOMPARE(api.restAccessManager(), manager.data());
    QVERIFY(!network.isNull());
    QVERIFY(canReachServer(api));
}

void tst_VelBaseApi::replaceConstructorManager()
{
    QObject owner;
    auto *callerNetwork = new QNetworkAccessManager(&owner);
    auto *callerManager = new QRestAccessManager(callerNetwork, &owner);

    // Declared after owner, so it is destroyed first, while the manager it points to still exists.
    VelBaseApi api;
    QPointer<QRestAccessManager> own = api.restAccessManager();
    QPointer<QNetworkAccessManager> ownNetwork = own->networkAccessManager();

    api.setRestAccessManager(callerManager);
    // Checked without returning to the event loop, so the old pair must be deleted during the call
    // and not by a deferred delete.
    QVERIFY(own.isNull());
    QVERIFY(ownNetwork.isNull());
    QCOMPARE(api.restAccessManager(), callerManager);
    QCOMPARE(callerManager->parent(), &owner);
    QVERIFY(canReachServer(api));
}

void tst_VelBaseApi::replaceCallerManager()
{
    QObject owner;
    QPointer<QNetworkAccessManager> firstNetwork = new QNetworkAccessManager(&owner);
    QPointer<QRestAccessManager> first = new QRestAccessManager(firstNetwork, &owner);
    auto *second = new QRestAccessManager(new QNetworkAccessManager(&owner), &owner);

    VelBaseApi api;
    api.setRestAccessManager(first);
    // Here the outgoing manager belongs to owner, so the API must leave it and its network access
    // manager alone, unlike the pair it made itself.
    api.setRestAccessManager(second);
    QVERIFY(!first.isNull());
    QVERIFY(!firstNetwork.isNull());
    QCOMPARE(first->parent(), &owner);
    QCOMPARE(api.restAccessManager(), second);
    QVERIFY(canReachServer(api));
}

void tst_VelBaseApi::replaceManagerParentedToApi()
{
    QObject owner;
    VelBaseApi api;
    QPointer<QNetworkAccessManager> childNetwork = new QNetworkAccessManager(&api);
    QPointer<QRestAccessManager> child = new QRestAccessManager(childNetwork, &api);
    api.setRestAccessManager(child);
    QCOMPARE(api.restAccessManager(), child.data());

    auto *callerManager = new QRestAccessManager(new QNetworkAccessManager(&owner), &owner);
    api.setRestAccessManager(callerManager);
    // The parent decides, not who called new: this manager came from the caller but is a child of
    // the API, so replacing it deletes it together with its network access manager.
    QVERIFY(child.isNull());
    QVERIFY(childNetwork.isNull());
    QVERIFY(canReachServer(api));
}

void tst_VelBaseApi::replacementSharingNetworkAccessManager_data()
{
    QTest::addColumn<bool>("parentedToApi");

    QTest::newRow("new manager owned by the caller") << false;
    // The network access manager is a child of the API in both rows, so its parent alone cannot
    // tell whether to delete it. What has to save it is that the incoming manager uses it.
    QTest::newRow("new manager parented to the API") << true;
}

void tst_VelBaseApi::replacementSharingNetworkAccessManager()
{
    QFETCH(bool, parentedToApi);

    QObject owner;
    VelBaseApi api;
    QPointer<QRestAccessManager> own = api.restAccessManager();
    QPointer<QNetworkAccessManager> network = own->networkAccessManager();
    QObject *parent = parentedToApi ? static_cast<QObject *>(&api) : &owner;
    auto *sharing = new QRestAccessManager(network, parent);

    // The old manager goes; the network access manager the new one sends
    // through stays a child of the API.
    api.setRestAccessManager(sharing);
    QVERIFY(own.isNull());
    QVERIFY(!network.isNull());
    QCOMPARE(network->parent(), &api);
    QCOMPARE(api.restAccessManager(), sharing);
    QVERIFY(canReachServer(api));
    QVERIFY(canReachServer(api));
}

void tst_VelBaseApi::execute_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expectedMethod");
    QTest::addColumn<QByteArray>("expectedBody");

    // The typed parameters turn plain literals into QString and QByteArray, because a value in a
    // test row must have exactly the type of its column.
    const auto row = [](const char *name, const QString &method, const QByteArray &body,
                        const QByteArray &wireMethod, const QByteArray &wireBody) {
        QTest::newRow(name) << method << body << wireMethod << wireBody;
    };
    row("GET", u"GET"_s, {}, "GET", {});
    // For GET, HEAD and DELETE the given body is dropped, so "ignored" must arrive as an empty
    // body.
    row("GET with a body sends none", u"GET"_s, "ignored", "GET", {});
    row("HEAD", u"HEAD"_s, "ignored", "HEAD", {});
    row("DELETE", u"DELETE"_s, "ignored", "DELETE", {});
    row("POST", u"POST"_s, "a=1&b=2", "POST", "a=1&b=2");
    row("PUT", u"PUT"_s, "{\"x\":1}", "PUT", "{\"x\":1}");
    // A custom request with the verb get: the body goes along, and the verb
    // goes on the wire as the running Qt writes it ("get" on 6.8, "GET" once
    // Qt maps custom verbs that name a standard one).
    row("get in lower case is a custom verb with its body", u"get"_s, "payload",
        VelmoraTest::wireVerbOfCustomGet(), "payload");
    row("PATCH", u"PATCH"_s, "patch-body", "PATCH", "patch-body");
    row("OPTIONS without a body", u"OPTIONS"_s, {}, "OPTIONS", {});
}

void tst_VelBaseApi::execute()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expectedMethod);
    QFETCH(QByteArray, expectedBody);

    VelBaseApi api;
    VelHttpRequestInput input(u"/items"_s, method);
    QNetworkRequest request(m_server.url(u"/items?q=1"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain"_ba);
    // Copies for checking that execute leaves the caller's request and body as they were, even for
    // verbs that drop the body.
    const QNetworkRequest requestBefore = request;
    const QByteArray bodyBefore = body;

    std::unique_ptr<QNetworkReply> reply(api.execute(input, request, body));
    QVERIFY(reply);
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(request == requestBefore);
    QCOMPARE(body, bodyBefore);

    // Exactly one request must arrive, so a verb that was sent twice would be caught here.
    QCOMPARE(m_server.requests().size(), 1);
    const VelmoraTest::HttpRequest received = m_server.lastRequest();
    QCOMPARE(received.method, expectedMethod);
    QCOMPARE(received.target, "/items?q=1"_ba);
    QCOMPARE(received.body, expectedBody);
    // A response to HEAD carries no body, so there is nothing to compare.
    if (expectedMethod != "HEAD")
        QCOMPARE(reply->readAll(), "done"_ba);
}

void tst_VelBaseApi::executeMultiPart_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("sendsMultiPart");
    // Kept apart from sendsMultiPart because the two can differ: with GET under the multipart
    // layout nothing is sent, yet the reply still takes over the object.
    QTest::addColumn<bool>("replyOwnsMultiPart");

    const int multipart = VelHttpRequestInput::MultipartFormData;
    QTest::newRow("GET with multipart layout") << u"GET"_s << multipart << false << true;
    QTest::newRow("HEAD with multipart layout") << u"HEAD"_s << multipart << false << true;
    QTest::newRow("DELETE with multipart layout") << u"DELETE"_s << multipart << false << true;
    QTest::newRow("POST with multipart layout") << u"POST"_s << multipart << true << true;
    QTest::newRow("PUT with multipart layout") << u"PUT"_s << multipart << true << true;
    QTest::newRow("PATCH with multipart layout") << u"PATCH"_s << multipart << true << true;
    // The layout decides, not the presence of the object: in these last two rows the plain body is
    // sent and the multipart stays with the input.
    QTest::newRow("POST with a multipart object under form layout")
            << u"POST"_s << int(VelHttpRequestInput::FormUrlEncoded) << false << false;
    QTest::newRow("PATCH with a multipart object, layout unresolved")
            << u"PATCH"_s << int(VelHttpRequestInput::Unresolved) << false << false;
}

void tst_VelBaseApi::executeMultiPart()
{
    QFETCH(QString, method);
    QFETCH(int, layout);
    QFETCH(bool, sendsMultiPart);
    QFETCH(bool, replyOwnsMultiPart);

    VelBaseApi api;
    VelHttpRequestInput input(u"/upload"_s, method);
    input.setVariableLayout(VelHttpRequestInput::VariableLayout(layout));
    QPointer<QHttpMultiPart> multiPart = giveMultiPart(input);
    // The object is present in each row, but hasMultiPart() must be false unless the layout is
    // multipart: true for GET with MultipartFormData, false for POST with FormUrlEncoded.
    QCOMPARE(input.hasMultiPart(), replyOwnsMultiPart);
    // Not empty on purpose, so the server's record shows which source was used: the multipart,
    // this text, or nothing at all.
    QByteArray body = "plain=body";

    // A multipart body brings its own Content-Type with the boundary.
    QNetworkRequest request(m_server.url(u"/upload"_s));
    if (!sendsMultiPart)
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain"_ba);
    QPointer<QNetworkReply> reply = api.execute(input, request, body);
    QVERIFY(reply);
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);

    const VelmoraTest::HttpRequest received = m_server.lastRequest();
    QCOMPARE(received.method, method.toLatin1());
    if (sendsMultiPart) {
        QVERIFY(received.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(received.body.contains("name=\"field\""));
        QVERIFY(received.body.contains("multipart-value"));
    } else if (method == "POST"_L1 || method == "PATCH"_L1) {
        QCOMPARE(received.body, "plain=body"_ba);
    } else {
        QCOMPARE(received.body, QByteArray());
    }

    // Finishing the request must not free the multipart. In the owned case it lives until the
    // reply is deleted.
    QVERIFY(!multiPart.isNull());
    if (replyOwnsMultiPart) {
        // The input has to let go when the reply becomes the parent, otherwise both would delete
        // the same object.
        QCOMPARE(input.multiPart(), nullptr);
        QCOMPARE(multiPart->parent(), reply.data());
        delete reply;
        QVERIFY(multiPart.isNull());
    } else {
        // Not taken over, so the input remains the owner and deleting the reply leaves the object
        // intact.
        QCOMPARE(input.multiPart(), multiPart.data());
        QCOMPARE(multiPart->parent(), nullptr);
        delete reply;
        QVERIFY(!multiPart.isNull());
    }
}

void tst_VelBaseApi::executeWithoutNetworkAccessManager()
{
    // A manager without network access manager returns no reply.
    QTest::ignoreMessage(QtWarningMsg, "QRestAccessManager: QNetworkAccesManager is nullptr");
    // The constructor of the manager below already warns, and execute warns again later. Both
    // texts are announced first and must match Qt's wording exactly, as init turns other warnings
    // into failures.
    QObject owner;
    auto *broken = new QRestAccessManager(nullptr, &owner);
    VelBaseApi api;
    api.setRestAccessManager(broken);

    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    QPointer<QHttpMultiPart> multiPart = giveMultiPart(input);
    QByteArray body;
    QNetworkRequest request(m_server.url(u"/upload"_s));

    QTest::ignoreMessage(QtWarningMsg, "QRestAccessManager: QNetworkAccessManager not set");
    // When no reply comes back there is nothing to parent the multipart to, so it has to stay in
    // the input, unparented and still reported, or it would leak.
    QCOMPARE(api.execute(input, request, body), nullptr);
    QCOMPARE(input.multiPart(), multiPart.data());
    QVERIFY(input.hasMultiPart());
    QCOMPARE(multiPart->parent(), nullptr);
    QCOMPARE(m_server.requests().size(), 0);
}

void tst_VelBaseApi::callerInfoOverwriteReleasesCallback()
{
    VelBaseApi api;
    QObject firstContext;
    QObject secondContext;
    std::weak_ptr<int> firstAlive;
    std::weak_ptr<int> secondAlive;
    int firstCalls = 0;
    int secondCalls = 0;
    QNetworkReply *reply = fakeReply(0x1000);

    {
        VelBaseApi::VelCallerInfo first{ &firstContext, trackedCallback(&firstAlive, &firstCalls) };
        api.setCallerInfo(reply, first);
        // The registry holds a second reference: dropping ours keeps it.
    }
    // The local copy is gone, so the entry stored under the reply is what keeps the callback
    // alive.
    QVERIFY(!firstAlive.expired());

    VelBaseApi::VelCallerInfo second{ &secondContext, trackedCallback(&secondAlive, &secondCalls) };
    // A further reference to the same slot object, used later to check that takeCallerInfo returns
    // that object and not a copy of it.
    VelBaseApi::VelCallerInfo kept = second;
    api.setCallerInfo(reply, second);
    // Storing under a key already in use replaces the entry, and since that entry held the last
    // reference, the first callback is destroyed at once without being called.
    QVERIFY(firstAlive.expired());

    second = {};
    QVERIFY(!secondAlive.expired());
    const VelBaseApi::VelCallerInfo taken = api.takeCallerInfo(reply);
    QCOMPARE(taken.context.data(), &secondContext);
    QCOMPARE(taken.slotObject.get(), kept.slotObject.get());
    // The callable takes no arguments and returns nothing, so it can be called with a null
    // argument array. The counters then tell which of the two callbacks ran.
    taken.slotObject->call(taken.context.data(), nullptr);
    QCOMPARE(secondCalls, 1);
    QCOMPARE(firstCalls, 0);

    // With second and kept cleared and the entry taken out, taken holds the last reference, so the
    // callback must still be alive.
    kept = {};
    QVERIFY(!secondAlive.expired());
}

void tst_VelBaseApi::callerInfoTakeTwice()
{
    VelBaseApi api;
    std::weak_ptr<int> alive;
    int calls = 0;
    QNetworkReply *reply = fakeReply(0x2000);
    // Held by a unique pointer so that it can be destroyed in the middle of the test.
    auto context = std::make_unique<QObject>();

    api.setCallerInfo(reply, { context.get(), trackedCallback(&alive, &calls) });
    VelBaseApi::VelCallerInfo taken = api.takeCallerInfo(reply);
    QCOMPARE(taken.context.data(), context.get());
    QVERIFY(taken.slotObject);

    // The first take removed the entry, so a second one yields an empty info and the same callback
    // cannot be handed out twice.
    const VelBaseApi::VelCallerInfo again = api.takeCallerInfo(reply);
    QVERIFY(again.context.isNull());
    QVERIFY(!again.slotObject);

    // The context is tracked but not owned: it turns null when the object dies, while the slot
    // object lives on until taken is cleared. A set slotObject therefore does not show that the
    // context still exists.
    context.reset();
    QVERIFY(taken.context.isNull());
    QVERIFY(!alive.expired());
    taken = {};
    QVERIFY(alive.expired());
}

void tst_VelBaseApi::callerInfoKeysByAddress()
{
    VelBaseApi api;
    QObject context;
    std::weak_ptr<int> nullAlive;
    std::weak_ptr<int> otherAlive;
    int calls = 0;

    // A null reply is a key like others here, and the next entry shows that a null context can be
    // stored too.
    api.setCallerInfo(nullptr, { &context, trackedCallback(&nullAlive, &calls) });
    api.setCallerInfo(fakeReply(0x3000), { nullptr, trackedCallback(&otherAlive, &calls) });

    // Taking a key without entry changes nothing.
    const VelBaseApi::VelCallerInfo missing = api.takeCallerInfo(fakeReply(0x3008));
    QVERIFY(missing.context.isNull());
    QVERIFY(!missing.slotObject);
    QVERIFY(!nullAlive.expired());
    QVERIFY(!otherAlive.expired());

    // The returned info is a temporary holding the last reference. It dies at the end of the
    // comparison, which is why the token has expired on the next line.
    QCOMPARE(api.takeCallerInfo(nullptr).context.data(), &context);
    QVERIFY(nullAlive.expired());
    QVERIFY(api.takeCallerInfo(fakeReply(0x3000)).slotObject);
    QVERIFY(otherAlive.expired());
}

void tst_VelBaseApi::callerInfosReleasedWithApi()
{
    std::weak_ptr<int> alive;
    int calls = 0;
    auto api = std::make_unique<VelBaseApi>();
    api->setCallerInfo(fakeReply(0x4000), { nullptr, trackedCallback(&alive, &calls) });
    QVERIFY(!alive.expired());
    // Destroying the API releases entries that were never taken, and the call count of 0 shows
    // that they are dropped without being run.
    api.reset();
    QVERIFY(alive.expired());
    QCOMPARE(calls, 0);
}

// Creates a QCoreApplication, which supplies the event loop that network replies need, without
// requiring a display.
QTEST_GUILESS_MAIN(tst_VelBaseApi)
#include "tst_velbaseapi.moc"
