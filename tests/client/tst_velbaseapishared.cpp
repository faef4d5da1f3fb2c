// API objects that share their settings, as a generated client object and
// the API objects of its tags do, and the base URL that sends every
// operation elsewhere: what reaches the local server, what each object
// reports, and which calls end when one of them goes.

#include <QtTest/QTest>

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velserverconfiguration.h>

#include "messagecapture.h"
#include "testhttpserver.h"

#include <QtCore/qpointer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qrestaccessmanager.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Velmora::VelApiCall;
using Velmora::VelApiDispatcher;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelServerConfiguration;
using Velmora::VelServerVariable;
using VelmoraTest::HttpResponse;
using VelmoraTest::MessageCapture;
using VelmoraTest::TestHttpServer;
using DocumentedPath = VelBaseApi::DocumentedPath;

namespace {

const QString Operation = u"getThing"_s;

// An API object that uses the settings of another, as the API object of a
// tag uses those of its client.
class SharingApi : public VelBaseApi
{
public:
    explicit SharingApi(VelBaseApi &settingsOf, QObject *parent = nullptr)
        : VelBaseApi(settingsOf, parent)
    {
    }
};

struct Received
{
    int calls = 0;
    VelApiCall call;
};

QNetworkReply *send(VelBaseApi &api, const QString &operation, const QString &path,
                    Received &received)
{
    VelHttpRequestInput input(path, u"GET"_s);
    return VelApiDispatcher::sendWithoutResult(&api, operation, input, nullptr,
                                               [&received](const VelApiCall &call) {
                                                   ++received.calls;
                                                   received.call = call;
                                               });
}

// The target of the one request a call of operation sends, or an empty
// text when none arrived.
QByteArray targetOf(TestHttpServer &server, VelBaseApi &api, const QString &operation)
{
    server.clearRequests();
    Received received;
    send(api, operation, u"/thing"_s, received);
    if (!QTest::qWaitFor([&] { return received.calls == 1; }, 10000) || server.requests().isEmpty())
        return QByteArray();
    return server.lastRequest().target;
}

} // namespace

using Setting = std::function<void(VelBaseApi &)>;
using Check = std::function<bool(VelBaseApi &, const VelmoraTest::HttpRequest &)>;

class tst_VelBaseApiShared : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void baseUrl_data();
    void baseUrl();
    void refusedBaseUrl_data();
    void refusedBaseUrl();
    void emptyBaseUrlGoesBackToTheServers();
    void baseUrlFollowsEveryChange();
    void settingsSeenByEverySharer_data();
    void settingsSeenByEverySharer();
    void accessManagerReplacedThroughASharer();
    void destroyingASharerEndsOnlyItsCalls();

private:
    TestHttpServer m_server;
};

void tst_VelBaseApiShared::initTestCase()
{
    QVERIFY(m_server.start());
}

void tst_VelBaseApiShared::init()
{
    m_server.clearRequests();
    m_server.setResponse(HttpResponse::ok());
    QTest::failOnWarning();
}

void tst_VelBaseApiShared::cleanupTestCase()
{
    m_server.stop();
}

// The operation's server gives the path; the base URL the scheme, host, port
// and a path in front.
void tst_VelBaseApiShared::baseUrl_data()
{
    QTest::addColumn<QString>("serverTemplate");
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<DocumentedPath>("documentedPath");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("the server's path kept") << u"https://api.example.com/v2"_s << QString()
                                            << DocumentedPath::Keep << "/v2/thing"_ba;
    QTest::newRow("after the base URL's own path") << u"https://api.example.com/v2"_s << u"/mock"_s
                                                   << DocumentedPath::Keep << "/mock/v2/thing"_ba;
    QTest::newRow("a trailing slash of the base URL")
            << u"https://api.example.com/v2"_s << u"/mock/"_s << DocumentedPath::Keep
            << "/mock/v2/thing"_ba;
    QTest::newRow("a server without a path")
            << u"https://api.example.com"_s << QString() << DocumentedPath::Keep << "/thing"_ba;
    QTest::newRow("variables of the server's path, as selected")
            << u"https://{host}/{version}"_s << QString() << DocumentedPath::Keep << "/v3/thing"_ba;
    QTest::newRow("an encoded delimiter in the server's path")
            << u"https://api.example.com/a%2Fb"_s << QString() << DocumentedPath::Keep
            << "/a%2Fb/thing"_ba;
    QTest::newRow("the server's path dropped")
            << u"https://api.example.com/v2"_s << QString() << DocumentedPath::Drop << "/thing"_ba;
    QTest::newRow("dropped, the base URL's path alone")
            << u"https://api.example.com/v2"_s << u"/mock"_s << DocumentedPath::Drop
            << "/mock/thing"_ba;
}

void tst_VelBaseApiShared::baseUrl()
{
    QFETCH(QString, serverTemplate);
    QFETCH(QString, basePath);
    QFETCH(DocumentedPath, documentedPath);
    QFETCH(QByteArray, target);

    VelBaseApi api;
    api.setServersForOperation(
            Operation,
            { VelServerConfiguration(serverTemplate, QString(),
                                     { { u"host"_s, VelServerVariable({}, u"h.example"_s, {}) },
                                       { u"version"_s, VelServerVariable({}, u"v1"_s, {}) } }) });
    QCOMPARE(api.setServerVariable(Operation, 0, u"version"_s, u"v3"_s),
             VelServerVariable::NoError);
    QUrl base = m_server.url();
    base.setPath(basePath);
    QVERIFY(api.setBaseUrl(base, documentedPath));
    QCOMPARE(api.baseUrl(), base);
    QCOMPARE(targetOf(m_server, api, Operation), target);
    // The servers stay as registered.
    QCOMPARE(api.serverConfigurations(Operation).value(0).urlTemplate(), serverTemplate);
}

void tst_VelBaseApiShared::refusedBaseUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("warning");

    const QString start = u"The base URL "_s;
    QTest::newRow("a host taken for a scheme")
            << QUrl(u"localhost:8080"_s)
            << start
                       + u"localhost:8080 was not taken: it needs the scheme http or https and a "
                         "host; the servers stay as they were."_s;
    QTest::newRow("relative") << QUrl(u"/v2"_s)
                              << start
                                         + u"/v2 was not taken: it needs the scheme http or https "
                                           "and a host; the servers stay as they were."_s;
    QTest::newRow("another scheme")
            << QUrl(u"ftp://files.example.com"_s)
            << start
                       + u"ftp://files.example.com was not taken: it needs the scheme http or "
                         "https and a host; the servers stay as they were."_s;
    QTest::newRow("user and password, not shown")
            << QUrl(u"http://alice:s3cret@api.example.com"_s)
            << start
                       + u"http://api.example.com was not taken: it carries a user name or "
                         "password, which setUsername() and setPassword() keep; the servers stay "
                         "as they were."_s;
    QTest::newRow("a query, not shown")
            << QUrl(u"http://api.example.com/?key=s3cret"_s)
            << start
                       + u"http://api.example.com/ was not taken: a base URL cannot carry a query "
                         "or a fragment; the servers stay as they were."_s;
    QTest::newRow("a fragment")
            << QUrl(u"http://api.example.com/#top"_s)
            << start
                       + u"http://api.example.com/ was not taken: a base URL cannot carry a query "
                         "or a fragment; the servers stay as they were."_s;
    QTest::newRow("not a valid URL") << QUrl(u"http://exa mple.com"_s)
                                     << start
                                                + u" was not taken: it is not a valid URL; the "
                                                  "servers stay as they were."_s;
}

// A refused URL changes nothing: the base URL set before still holds.
void tst_VelBaseApiShared::refusedBaseUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, warning);

    VelBaseApi api;
    api.setServersForOperation(Operation,
                               { VelServerConfiguration(u"https://api.example.com/v2"_s, {}, {}) });
    QVERIFY(api.setBaseUrl(m_server.url()));
    {
        MessageCapture capture;
        QVERIFY(!api.setBaseUrl(url, DocumentedPath::Drop));
        QCOMPARE(capture.texts(), QStringList{ warning });
    }
    QCOMPARE(api.baseUrl(), m_server.url());
    QCOMPARE(targetOf(m_server, api, Operation), "/v2/thing"_ba);
}

void tst_VelBaseApiShared::emptyBaseUrlGoesBackToTheServers()
{
    VelBaseApi api;
    QUrl server = m_server.url();
    server.setPath(u"/own"_s);
    api.setServersForOperation(Operation, { VelServerConfiguration(server.toString(), {}, {}) });
    QUrl base = m_server.url();
    base.setPath(u"/base"_s);
    QVERIFY(api.setBaseUrl(base));
    QCOMPARE(targetOf(m_server, api, Operation), "/base/own/thing"_ba);
    QVERIFY(api.setBaseUrl(QUrl()));
    QCOMPARE(api.baseUrl(), QUrl());
    QCOMPARE(targetOf(m_server, api, Operation), "/own/thing"_ba);

    // With a base URL an operation without servers still has somewhere to
    // go; without one it has not.
    QVERIFY(api.setBaseUrl(m_server.url()));
    QCOMPARE(targetOf(m_server, api, u"unregistered"_s), "/thing"_ba);
}

void tst_VelBaseApiShared::baseUrlFollowsEveryChange()
{
    VelBaseApi api;
    QUrl first = m_server.url();
    first.setPath(u"/first"_s);
    QUrl second = m_server.url();
    second.setPath(u"/second"_s);
    api.setServersForOperation(Operation, { VelServerConfiguration(first.toString(), {}, {}),
                                            VelServerConfiguration(second.toString(), {}, {}) });
    QUrl base = m_server.url();
    base.setPath(u"/base"_s);
    QVERIFY(api.setBaseUrl(base));
    QCOMPARE(targetOf(m_server, api, Operation), "/base/first/thing"_ba);
    QCOMPARE(api.setServer(Operation, 1), VelBaseApi::ServerError::NoError);
    QCOMPARE(targetOf(m_server, api, Operation), "/base/second/thing"_ba);
    base.setPath(u"/other"_s);
    QVERIFY(api.setBaseUrl(base));
    QCOMPARE(targetOf(m_server, api, Operation), "/other/second/thing"_ba);
    QVERIFY(api.setBaseUrl(base, DocumentedPath::Drop));
    QCOMPARE(targetOf(m_server, api, Operation), "/other/thing"_ba);
}

void tst_VelBaseApiShared::settingsSeenByEverySharer_data()
{
    QTest::addColumn<Setting>("set");
    QTest::addColumn<Check>("check");

    QTest::newRow("API key") << Setting([](VelBaseApi &api) {
        api.setApiKey(u"key"_s, u"k-1"_s);
    }) << Check([](VelBaseApi &api, const auto &) { return api.apiKey(u"key"_s) == u"k-1"_s; });
    QTest::newRow("bearer token, user, password") << Setting([](VelBaseApi &api) {
        api.setBearerToken(u"t"_s);
        api.setUsername(u"u"_s);
        api.setPassword(u"p"_s);
    }) << Check([](VelBaseApi &api, const auto &) {
        return api.bearerToken() == u"t"_s && api.username() == u"u"_s && api.password() == u"p"_s;
    });
    QTest::newRow("HTTP credential")
            << Setting([](VelBaseApi &api) { api.setHttpCredential(u"signed"_s, u"c"_s); })
            << Check([](VelBaseApi &api, const auto &) {
                   return api.httpCredential(u"signed"_s) == u"c"_s;
               });
    QTest::newRow("common header, on the wire")
            << Setting([](VelBaseApi &api) { api.setHeader(u"X-Common"_s, u"yes"_s); })
            << Check([](VelBaseApi &, const VelmoraTest::HttpRequest &request) {
                   return request.header("X-Common") == "yes";
               });
    QTest::newRow("compression, on the wire")
            << Setting([](VelBaseApi &api) { api.setResponseCompressionEnabled(true); })
            << Check([](VelBaseApi &api, const VelmoraTest::HttpRequest &request) {
                   return api.responseCompressionEnabled()
                          && request.header("Accept-Encoding") == "gzip, deflate";
               });
    QTest::newRow("working directory and size limits") << Setting([](VelBaseApi &api) {
        api.setWorkingDirectory(u"/tmp/shared"_s);
        api.setMaxDecodedSize(1234);
        api.setMaxReceivedFileSize(5678);
    }) << Check([](VelBaseApi &api, const auto &) {
        return api.workingDirectory() == u"/tmp/shared"_s && api.maxDecodedSize() == 1234
               && api.maxReceivedFileSize() == 5678;
    });
    QTest::newRow("timeout") << Setting([](VelBaseApi &api) { api.setTimeOut(4321ms); })
                             << Check([](VelBaseApi &api, const auto &) {
                                    return api.networkRequestFactory().transferTimeout() == 4321ms;
                                });
    QTest::newRow("redirect credentials")
            << Setting([](VelBaseApi &api) { api.setCrossOriginRedirectCredentialsEnabled(true); })
            << Check([](VelBaseApi &api, const auto &) {
                   return api.crossOriginRedirectCredentialsEnabled();
               });
    QTest::newRow("server selection and variables") << Setting([](VelBaseApi &api) {
        api.setServer(Operation, 1);
        api.setServerVariable(Operation, 1, u"path"_s, u"chosen"_s);
    }) << Check([](VelBaseApi &api, const VelmoraTest::HttpRequest &request) {
        return api.activeServer(Operation) == 1 && request.target == "/chosen/thing";
    });
}

// A setting made through the owner or either of two sharers is seen by all
// three, on their getters and on the wire of calls sent through the others.
void tst_VelBaseApiShared::settingsSeenByEverySharer()
{
    QFETCH(Setting, set);
    QFETCH(Check, check);

    for (int through = 0; through < 3; ++through) {
        VelBaseApi owner;
        SharingApi first(owner, &owner);
        SharingApi second(owner, &owner);
        VelBaseApi *apis[] = { &owner, &first, &second };
        const QString server = m_server.url().toString();
        owner.setServersForOperation(
                Operation,
                { VelServerConfiguration(server, {}, {}),
                  VelServerConfiguration(server + u"/{path}"_s, {},
                                         { { u"path"_s, VelServerVariable({}, u"p"_s, {}) } }) });
        set(*apis[through]);
        for (VelBaseApi *api : apis) {
            m_server.clearRequests();
            Received received;
            send(*api, Operation, u"/thing"_s, received);
            QTRY_COMPARE(received.calls, 1);
            QVERIFY2(check(*api, m_server.lastRequest()),
                     qPrintable(u"set through object %1"_s.arg(through)));
        }
    }
}

// The managers the owner made are the owner's children: replacing them
// through a sharer deletes them, and every object sends through the new one.
void tst_VelBaseApiShared::accessManagerReplacedThroughASharer()
{
    QNetworkAccessManager network;
    QRestAccessManager replacement(&network);
    VelBaseApi owner;
    SharingApi sharer(owner, &owner);
    QCOMPARE(sharer.restAccessManager(), owner.restAccessManager());
    const QPointer<QRestAccessManager> made = owner.restAccessManager();
    const QPointer<QNetworkAccessManager> madeNetwork = made->networkAccessManager();

    sharer.setRestAccessManager(&replacement);
    QVERIFY(made.isNull());
    QVERIFY(madeNetwork.isNull());
    QCOMPARE(owner.restAccessManager(), &replacement);

    owner.setServersForOperation(Operation,
                                 { VelServerConfiguration(m_server.url().toString(), {}, {}) });
    Received received;
    QVERIFY(send(owner, Operation, u"/thing"_s, received));
    QTRY_COMPARE(received.calls, 1);
    QVERIFY(received.call.isSuccess());
}

// Each object keeps its own pending calls: destroying a sharer finishes its
// calls with ApiObjectDestroyed and leaves the calls of the others going.
void tst_VelBaseApiShared::destroyingASharerEndsOnlyItsCalls()
{
    m_server.setResponse(HttpResponse::neverRespond());
    VelBaseApi owner;
    owner.setServersForOperation(Operation,
                                 { VelServerConfiguration(m_server.url().toString(), {}, {}) });
    auto *doomed = new SharingApi(owner, &owner);
    SharingApi kept(owner, &owner);
    Received ofDoomed, ofKept, ofOwner;
    QObject context;
    VelHttpRequestInput doomedInput(u"/doomed"_s, u"GET"_s);
    VelApiDispatcher::sendWithoutResult(doomed, Operation, doomedInput, &context,
                                        [&ofDoomed](const VelApiCall &call) {
                                            ++ofDoomed.calls;
                                            ofDoomed.call = call;
                                        });
    QNetworkReply *keptReply = send(kept, Operation, u"/kept"_s, ofKept);
    QNetworkReply *ownerReply = send(owner, Operation, u"/owner"_s, ofOwner);
    QVERIFY(m_server.waitForRequests(3));

    delete doomed;
    QTRY_COMPARE(ofDoomed.calls, 1);
    QCOMPARE(ofDoomed.call.failure(), VelApiCall::Failure::ApiObjectDestroyed);
    QTest::qWait(50);
    QCOMPARE(ofKept.calls, 0);
    QCOMPARE(ofOwner.calls, 0);

    keptReply->abort();
    ownerReply->abort();
    QTRY_COMPARE(ofKept.calls, 1);
    QTRY_COMPARE(ofOwner.calls, 1);
    QCOMPARE(ofKept.call.failure(), VelApiCall::Failure::Cancelled);
    QCOMPARE(ofOwner.call.failure(), VelApiCall::Failure::Cancelled);
    QCOMPARE(ofDoomed.calls, 1);
}

QTEST_MAIN(tst_VelBaseApiShared)
#include "tst_velbaseapishared.moc"
