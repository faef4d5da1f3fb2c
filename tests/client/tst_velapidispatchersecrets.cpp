// The credentials of calls sent through VelApiDispatcher: hidden in every text
// of the record in every form they went out in, and kept from other origins
// when a call is redirected, against two local servers (another port on
// 127.0.0.1 is another origin).

#include <QtTest/QTest>

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velformdatawriter.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velsecurityscheme.h>
#include <Velmora/velserverconfiguration.h>

#include "filecontent.h"
#include "testhttpserver.h"

#include <QtCore/qfile.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkreply.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using Velmora::VelApiCall;
using Velmora::VelApiDispatcher;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelSecurityScheme;
using Velmora::VelServerConfiguration;
using VelmoraTest::HttpRequest;
using VelmoraTest::HttpResponse;
using VelmoraTest::TestHttpServer;
using Failure = VelApiCall::Failure;
using Kind = VelSecurityScheme::Kind;

namespace {

// makeApi() registers the first server under this name and the tests dispatch under it too, so
// both sides must use the same string. The failure text expected at the end of the multipart test
// spells out getThing by hand and has to change with it.
const QString Operation = u"getThing"_s;

// A credential of one kind: how the caller sets it, the scheme that sends
// it, and how the server sees it arrive.
struct Credential
{
    // Stores the secret on the API object and touches no request. It must run before
    // applySecurity(), which puts the credential into the query or headers.
    std::function<void(VelBaseApi &)> set;
    VelSecurityScheme scheme{ Kind::Bearer };
    // Compares the raw bytes that reached the server, not a decoded value, so it is true only if
    // the credential arrived in exactly the expected encoding.
    std::function<bool(const HttpRequest &)> arrived;
    QString secret; // what must never show in the record
};

Credential bearer()
{
    return { [](VelBaseApi &api) { api.setBearerToken(u"tok-Secret9"_s); },
             VelSecurityScheme(Kind::Bearer, u"bearerAuth"_s),
             [](const HttpRequest &r) { return r.header("Authorization") == "Bearer tok-Secret9"; },
             u"tok-Secret9"_s };
}

// The expected header encodes the UTF-8 bytes of "ann:pä ss", in which ä is the two bytes C3 A4.
// The password alone counts as the secret; the user name does not.
Credential basic()
{
    return { [](VelBaseApi &api) {
                api.setUsername(u"ann"_s);
                api.setPassword(u"pä ss"_s);
            },
             VelSecurityScheme(Kind::Basic, u"basicAuth"_s),
             [](const HttpRequest &r) {
                 return r.header("Authorization") == "Basic " + "ann:pä ss"_ba.toBase64();
             },
             u"pä ss"_s };
}

Credential headerKey()
{
    return { [](VelBaseApi &api) { api.setApiKey(u"headerKey"_s, u"hk-ä7"_s); },
             VelSecurityScheme(Kind::ApiKeyHeader, u"headerKey"_s, u"X-Api-Key"_s),
             [](const HttpRequest &r) {
                 // The literal is split because a hex escape takes in as many hex digits as
                 // follow: "\xe47" would be read as one number too large for a char. E4 is ä in
                 // Latin-1, so the key must arrive as a single byte there.
                 return r.header("X-Api-Key")
                        == "hk-\xe4"
                           "7";
             },
             u"hk-ä7"_s };
}

Credential queryKey()
{
    return { [](VelBaseApi &api) { api.setApiKey(u"queryKey"_s, u"q k&=€/1"_s); },
             VelSecurityScheme(Kind::ApiKeyQuery, u"queryKey"_s, u"key"_s),
             [](const HttpRequest &r) {
                 // The space, & and = would end or split the parameter if sent as typed, so they
                 // must arrive as %20, %26 and %3D. The euro sign becomes its three UTF-8 bytes E2
                 // 82 AC, and the slash %2F.
                 return r.query().contains("key=q%20k%26%3D%E2%82%AC%2F1");
             },
             u"q k&=€/1"_s };
}

Credential cookieKey()
{
    return { [](VelBaseApi &api) { api.setApiKey(u"cookieKey"_s, u"c;k =ü"_s); },
             VelSecurityScheme(Kind::ApiKeyCookie, u"cookieKey"_s, u"token"_s),
             [](const HttpRequest &r) {
                 // A bare semicolon would end the cookie's value after "c", so the key has to
                 // arrive percent-encoded: %3B for the semicolon, %20 for the space, %3D for = and
                 // C3 BC, the UTF-8 bytes, for ü.
                 return r.header("Cookie").contains("token=c%3Bk%20%3D%C3%BC");
             },
             u"c;k =ü"_s };
}

// The HTTP scheme's name goes in front of the credential with one space between them, and the
// credential itself goes out as the caller gave it.
Credential otherHttpScheme()
{
    return { [](VelBaseApi &api) { api.setHttpCredential(u"oauthSig"_s, u"sig=Zq81"_s); },
             VelSecurityScheme(Kind::Http, u"oauthSig"_s, u"OAuth"_s),
             [](const HttpRequest &r) { return r.header("Authorization") == "OAuth sig=Zq81"; },
             u"sig=Zq81"_s };
}

// Every form in which the library or Qt might write secret: as typed, as
// UTF-8 or Latin-1 bytes, percent-encoded (in either case of hex digits),
// decoded from any percent-encoding of the text, and base64.
bool shows(const QString &text, const QString &secret)
{
    // Catches texts that are encoded only in part. "q k%26%3D€%2F1" holds neither the typed secret
    // nor its full encoding, but decodes to "q k&=€/1".
    const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
    // Encodes each character outside letters, digits and "-._~", giving "q%20k%26%3D%E2%82%AC%2F1"
    // for the query key. The comparison ignores case, so %e2 matches as well as %E2.
    const QByteArray encoded = QUrl::toPercentEncoding(secret);
    return text.contains(secret) || decoded.contains(secret)
           || text.contains(QString::fromLatin1(encoded), Qt::CaseInsensitive)
           || text.contains(QString::fromLatin1(secret.toUtf8().toBase64()));
}

// The texts of a record: URL in every form Qt writes, request headers
// (read as Latin-1, as they went out, and as UTF-8), error text, reason.
QStringList textsOf(const VelApiCall &call)
{
    QStringList texts{ call.url().toString(), call.url().toString(QUrl::FullyEncoded),
                       call.url().toDisplayString(), call.networkErrorString(),
                       call.failureReason() };
    const QHttpHeaders headers = call.requestHeaders();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // Both readings are needed for non-ASCII secrets: ä sent as the byte E4 shows up only when
        // read as Latin-1, and ä sent as C3 A4 only when read as UTF-8.
        texts << QString::fromLatin1(headers.valueAt(i).toByteArray())
              << QString::fromUtf8(headers.valueAt(i).toByteArray());
    }
    return texts;
}

HttpResponse redirectTo(int status, const QUrl &target)
{
    HttpResponse response = HttpResponse::withStatus(status, "Redirect");
    // The encoded form keeps percent-encoded parts of the target as they are, so a key repeated in
    // the query goes into the header as valid ASCII.
    response.headers.append({ "Location", target.toEncoded() });
    return response;
}

// Counts the callbacks as well as keeping the last record, so that a test can tell a call reported
// twice from one reported once.
struct Received
{
    int calls = 0;
    VelApiCall call;
};

// The returned callback holds a reference, so the Received must outlive the call. The tests
// therefore declare it as a local and wait for calls to reach 1 before they read the record.
auto recording(Received &received)
{
    return [&received](const VelApiCall &call) {
        ++received.calls;
        received.call = call;
    };
}

// The first two differ in which server has /landing. OtherPortAllowed takes the same route as
// OtherPort but with the API object's switch turned on, and SameThenOtherPort passes through /hop
// on the first server before it changes origin.
enum class Target { SameOrigin, OtherPort, OtherPortAllowed, SameThenOtherPort };

} // namespace

// Lets the type travel through the test data columns. The macro specialises a Qt template, so it
// has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Credential)
Q_DECLARE_METATYPE(Target)

class tst_VelApiDispatcherSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordHidesCredentials_data();
    void recordHidesCredentials();
    void redirects_data();
    void redirects();
    void redirectedMethodAndBody_data();
    void redirectedMethodAndBody();
    void carriedOnCallKeepsItsReply_data();
    void carriedOnCallKeepsItsReply();
    void multipartIsNotSentAgainToAnotherOrigin();

private:
    std::unique_ptr<VelBaseApi> makeApi() const;
    // Sends GET /start with credential applied as generated code applies it.
    QNetworkReply *send(VelBaseApi &api, const Credential &credential, Received &received,
                        const QString &method = u"GET"_s, const QByteArray &body = {});

    // Both servers are shared by the tests and run throughout, so what a test sets on them must be
    // reset in init().
    TestHttpServer m_first;
    TestHttpServer m_second; // another origin: another port
};

// Runs once before the tests. If either server fails to start, Qt Test runs none of the test
// functions, which all need the servers' URLs.
void tst_VelApiDispatcherSecrets::initTestCase()
{
    QVERIFY(m_first.start());
    QVERIFY(m_second.start());
}

// Runs before each data row, not just each test function. Clearing the requests makes first(),
// lastRequest() and the request counts refer to the current row alone.
void tst_VelApiDispatcherSecrets::init()
{
    m_first.clearRequests();
    m_second.clearRequests();
    m_first.setResponse(HttpResponse::ok("first"));
    m_second.setResponse(HttpResponse::ok("second"));
    // Qt Test drops this setting after each test, so it is made here again. From this point a
    // logged warning fails the row.
    QTest::failOnWarning();
}

std::unique_ptr<VelBaseApi> tst_VelApiDispatcherSecrets::makeApi() const
{
    auto api = std::make_unique<VelBaseApi>();
    // Calls take their base URL from the servers of their operation, so paths such as /start go to
    // the first server. The second is reached only through a redirect.
    api->setServersForOperation(
            Operation, { VelServerConfiguration(m_first.url().toString(), QString(), {}) });
    return api;
}

QNetworkReply *tst_VelApiDispatcherSecrets::send(VelBaseApi &api, const Credential &credential,
                                                 Received &received, const QString &method,
                                                 const QByteArray &body)
{
    credential.set(api);
    // The query is already started, so a query key has to be added behind page=2 and not replace
    // it. The tests later check that page=2 is still there.
    QString query = u"?page=2"_s;
    QHttpHeaders headers;
    // A header that is no credential, to show that hiding or dropping credentials leaves other
    // headers alone.
    headers.append("X-Trace"_L1, "t-1"_L1);
    if (!body.isEmpty())
        headers.append(QHttpHeaders::WellKnownHeader::ContentType, "application/json"_L1);
    QString error;
    // May change both query and headers, which is why the input is built only afterwards. The
    // scheme is passed by address and stays owned by the credential. On failure qFatal() ends the
    // run, as QVERIFY cannot be used in a function that returns a value.
    if (!VelSecurityScheme::applySecurity(api, { { &credential.scheme } }, query, headers, error))
        qFatal("%s", qPrintable(error));
    VelHttpRequestInput input(u"/start"_s + query, method);
    input.setHeaders(headers);
    input.setRequestBody(body);
    return VelApiDispatcher::sendWithoutResult(&api, Operation, input, nullptr,
                                               recording(received));
}

// Gives 18 rows, six kinds of credential with three statuses each. The failing statuses matter
// because only they produce an error text that might quote the URL.
void tst_VelApiDispatcherSecrets::recordHidesCredentials_data()
{
    QTest::addColumn<Credential>("credential");
    QTest::addColumn<int>("status");

    const QList<std::pair<const char *, Credential>> kinds{
        { "bearer", bearer() },
        { "basic", basic() },
        { "API key in a header, in Latin-1", headerKey() },
        { "API key in the query, with reserved and non-Latin-1 characters", queryKey() },
        { "API key in a cookie, with special characters", cookieKey() },
        { "credential of another HTTP scheme", otherHttpScheme() },
    };
    for (const auto &[name, credential] : kinds) {
        QTest::addRow("%s, success", name) << credential << 200;
        QTest::addRow("%s, not found", name) << credential << 404;
        QTest::addRow("%s, server error", name) << credential << 500;
    }
}

void tst_VelApiDispatcherSecrets::recordHidesCredentials()
{
    QFETCH(Credential, credential);
    QFETCH(int, status);

    m_first.setResponse(HttpResponse::withStatus(status, "Status", "body"));
    const std::unique_ptr<VelBaseApi> api = makeApi();
    Received received;
    send(*api, credential, received);
    // Runs the event loop until the callback has come. The record in received is empty before
    // that.
    QTRY_COMPARE(received.calls, 1);

    // The wire carries the credential ...
    QVERIFY(credential.arrived(m_first.lastRequest()));
    // ... the record does not, in none of its texts, and keeps the rest.
    const VelApiCall &call = received.call;
    // Of the three statuses only 200 counts as success; 404 and 500 must be reported as failures
    // although the server answered.
    QCOMPARE(call.isSuccess(), status == 200);
    if (status != 200) {
        // Qt's error text names the URL, query and all.
        QVERIFY2(call.networkErrorString().contains(u"/start?"_s),
                 qPrintable(call.networkErrorString()));
    }
    for (const QString &text : textsOf(call))
        QVERIFY2(!shows(text, credential.secret), qPrintable(text));
    // These checks keep the record useful: one that hid secrets by emptying the URL or the headers
    // would pass the loop above but fail here.
    QCOMPARE(call.url().path(), u"/start"_s);
    QVERIFY(call.url().query().contains(u"page=2"_s));
    QCOMPARE(call.requestHeaders().value("X-Trace"_L1), "t-1");
}

// Gives 30 rows, five redirects for each of six kinds. The kept column is true where the origin
// stays the same or the caller has allowed another one.
void tst_VelApiDispatcherSecrets::redirects_data()
{
    QTest::addColumn<Credential>("credential");
    QTest::addColumn<int>("status");
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("kept");

    const QList<std::pair<const char *, Credential>> kinds{
        { "bearer", bearer() },        { "basic", basic() },
        { "header key", headerKey() }, { "query key", queryKey() },
        { "cookie key", cookieKey() }, { "other HTTP scheme", otherHttpScheme() },
    };
    for (const auto &[name, credential] : kinds) {
        QTest::addRow("%s, 302 within the origin: kept", name)
                << credential << 302 << Target::SameOrigin << true;
        QTest::addRow("%s, 302 to another port: dropped", name)
                << credential << 302 << Target::OtherPort << false;
        QTest::addRow("%s, 307 to another port: dropped", name)
                << credential << 307 << Target::OtherPort << false;
        QTest::addRow("%s, to another port, allowed by the caller: kept", name)
                << credential << 302 << Target::OtherPortAllowed << true;
        QTest::addRow("%s, within the origin, then to another port: dropped there", name)
                << credential << 301 << Target::SameThenOtherPort << false;
    }
}

void tst_VelApiDispatcherSecrets::redirects()
{
    QFETCH(Credential, credential);
    QFETCH(int, status);
    QFETCH(Target, target);
    QFETCH(bool, kept);

    // Where the call ends: the same server's /landing or the other server's,
    // with a Location that repeats the query, credentials and all, as some
    // servers do.
    const bool elsewhere = target != Target::SameOrigin;
    TestHttpServer &last = elsewhere ? m_second : m_first;
    // Captures the locals of this function by reference, so it is usable only while the test
    // function runs.
    m_first.setHandler([&](const HttpRequest &request) {
        // For the query key this holds the key itself, and the Location then carries it to the
        // target. Dropping the credential thus means taking it out of the server's own URL too,
        // not just leaving it off a new one.
        const QString query = QString::fromLatin1(request.query());
        if (request.path() == "/start") {
            if (target == Target::SameThenOtherPort)
                return redirectTo(status, m_first.url(u"/hop?"_s + query));
            return redirectTo(status, last.url(u"/landing?"_s + query));
        }
        // Reached only with SameThenOtherPort. The first redirect stays within the origin and the
        // second leaves it, so the origin has to be compared again at each hop.
        if (request.path() == "/hop")
            return redirectTo(status, m_second.url(u"/landing?"_s + query));
        return HttpResponse::ok("landed");
    });
    m_second.setResponse(HttpResponse::ok("landed"));

    const std::unique_ptr<VelBaseApi> api = makeApi();
    api->setCrossOriginRedirectCredentialsEnabled(target == Target::OtherPortAllowed);
    Received received;
    send(*api, credential, received);
    QTRY_COMPARE(received.calls, 1);
    QVERIFY2(received.call.isSuccess(), qPrintable(received.call.failureReason()));
    QCOMPARE(received.call.responseBody(), "landed");
    QCOMPARE(received.call.httpStatus(), 200);

    // The first request is /start for each target, even when the same server also received /hop or
    // /landing later.
    QVERIFY(credential.arrived(m_first.requests().first()));
    const HttpRequest landing = last.lastRequest();
    QCOMPARE(landing.path(), "/landing");
    QCOMPARE(credential.arrived(landing), kept);
    // Stricter than arrived(), which would also be false for a credential that came in some other
    // encoding: here the headers and the key parameter must be missing altogether.
    if (!kept) {
        QVERIFY(!landing.hasHeader("Authorization"));
        QVERIFY(!landing.hasHeader("Cookie"));
        QVERIFY(!landing.hasHeader("X-Api-Key"));
        QVERIFY(!landing.query().contains("key="));
    }
    // What is not a credential goes along either way.
    QVERIFY(landing.query().contains("page=2"));
    QCOMPARE(landing.header("X-Trace"), "t-1");
    for (const QString &text : textsOf(received.call))
        QVERIFY2(!shows(text, credential.secret), qPrintable(text));
}

// A row with an empty landedBody also expects the Content-Type header to be gone. HEAD stays HEAD
// on a 302, while POST turns into GET.
void tst_VelApiDispatcherSecrets::redirectedMethodAndBody_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("landedMethod");
    QTest::addColumn<QByteArray>("landedBody");

    QTest::newRow("POST, 307: POST with its body") << u"POST"_s << 307 << "POST"_ba
                                                   << "{\"a\":1}"_ba;
    QTest::newRow("PATCH, 308: PATCH with its body") << u"PATCH"_s << 308 << "PATCH"_ba
                                                     << "{\"a\":1}"_ba;
    QTest::newRow("POST, 303: GET without body") << u"POST"_s << 303 << "GET"_ba << QByteArray();
    QTest::newRow("POST, 302: GET without body") << u"POST"_s << 302 << "GET"_ba << QByteArray();
    QTest::newRow("HEAD, 302: HEAD") << u"HEAD"_s << 302 << "HEAD"_ba << QByteArray();
}

// The call carried on to another origin goes with the method and body that
// Qt's own redirects would send.
void tst_VelApiDispatcherSecrets::redirectedMethodAndBody()
{
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QByteArray, landedMethod);
    QFETCH(QByteArray, landedBody);

    m_first.setResponse(redirectTo(status, m_second.url(u"/landing"_s)));
    const std::unique_ptr<VelBaseApi> api = makeApi();
    Received received;
    // Sends the same body in each row, the HEAD row included, and send() adds a Content-Type
    // because the body is not empty.
    send(*api, bearer(), received, method, "{\"a\":1}");
    QTRY_COMPARE(received.calls, 1);
    QVERIFY2(received.call.isSuccess(), qPrintable(received.call.failureReason()));

    const HttpRequest landing = m_second.lastRequest();
    QCOMPARE(landing.method, landedMethod);
    QCOMPARE(landing.body, landedBody);
    QVERIFY(!landing.hasHeader("Authorization"));
    // Content-Type describes the body, so it must go along with the body and be dropped with it.
    QCOMPARE(landing.hasHeader("Content-Type"), !landedBody.isEmpty());
    // The record keeps the method the caller asked for: after a 303 it still says POST although
    // the second server received a GET.
    QCOMPARE(received.call.method(), method);
}

// The action decides the whole course of the test: progress and file let the second server answer
// and end in success, while abort, delete and destroy end a call that is still waiting.
void tst_VelApiDispatcherSecrets::carriedOnCallKeepsItsReply_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("abort() on the reply the caller holds cancels the call") << u"abort"_s;
    QTest::newRow("deleting that reply cancels the call") << u"delete"_s;
    QTest::newRow("its progress is the progress of the call") << u"progress"_s;
    QTest::newRow("a received file streams from the new request") << u"file"_s;
    QTest::newRow("the API object goes while the call is carried on") << u"destroy"_s;
}

void tst_VelApiDispatcherSecrets::carriedOnCallKeepsItsReply()
{
    QFETCH(QString, action);

    const QByteArray body(200000, 'x');
    const bool responds = action == u"progress"_s || action == u"file"_s;
    m_first.setResponse(redirectTo(302, m_second.url(u"/landing"_s)));
    HttpResponse landed = HttpResponse::ok(body, "application/octet-stream");
    landed.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                            "attachment; filename=\"landed.bin\""));
    // Without an answer the call stays open on the second server, so that the actions below meet
    // it while it is running.
    m_second.setResponse(responds ? landed : HttpResponse::neverRespond());
    std::unique_ptr<VelBaseApi> api = makeApi();
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    api->setWorkingDirectory(directory.path());
    // Lives until the test function returns, so that the call ends through the action under test
    // and not because its context object went away.
    QObject context;
    Received received;
    bearer().set(*api);
    // Builds the request here instead of through send(), which passes neither a context object nor
    // options.
    VelHttpRequestInput input(u"/start"_s, u"GET"_s);
    QString query;
    QString error;
    const VelSecurityScheme scheme(Kind::Bearer);
    QVERIFY(VelSecurityScheme::applySecurity(*api, { { &scheme } }, query, input.headers(), error));
    const VelApiDispatcher::Options options
            = action == u"file"_s ? VelApiDispatcher::ReceivesFiles : VelApiDispatcher::NoOption;
    // The pointer turns null when the reply is deleted. The caller gets this one object and must
    // be able to use it for the whole call, though a second request does the work after the
    // redirect.
    QPointer<QNetworkReply> reply = VelApiDispatcher::sendWithoutResult(
            api.get(), Operation, input, &context, recording(received), options);
    QVERIFY(reply);
    qint64 progressed = 0;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [&progressed](qint64 received, qint64) { progressed = received; });

    if (responds) {
        QTRY_COMPARE(received.calls, 1);
        QVERIFY2(received.call.isSuccess(), qPrintable(received.call.failureReason()));
        // The last progress reported must be exactly the 200000 bytes of the landed body, with
        // nothing added for the redirect's own response.
        QCOMPARE(progressed, body.size());
        // The test never deletes the reply on this path; it must disappear by itself once the call
        // has finished.
        QTRY_VERIFY(reply.isNull());
        if (action == u"progress"_s) {
            QCOMPARE(received.call.responseBody(), body);
            return;
        }
        // With ReceivesFiles the content goes into a file in the working directory, named by
        // Content-Disposition, so the record's body stays empty.
        QCOMPARE(received.call.responseBody(), QByteArray());
        const QMap<QString, Velmora::VelHttpFileElement> files = received.call.receivedFiles();
        QCOMPARE(files.keys(), QStringList{ u"landed.bin"_s });
        QCOMPARE(VelmoraTest::readFile(directory.filePath(u"landed.bin"_s)), body);
        return;
    }
    // Waits until the second server has the request. Acting sooner could hit the first request,
    // before the call was carried on.
    QVERIFY(m_second.waitForRequests(1));
    // The reply must have outlived the end of the first request.
    QVERIFY(reply);
    if (action == u"abort"_s) {
        reply->abort();
    } else if (action == u"delete"_s) {
        delete reply.data();
        QCOMPARE(received.calls, 0); // queued, not from inside the deletion
    } else {
        // Destroys the API object but not the context or the reply, so the call has to notice by
        // itself that its API object is gone.
        api.reset();
    }
    QTRY_COMPARE(received.calls, 1);
    QTRY_VERIFY(reply.isNull());
    // Leaves time for a wrong second callback, which the next line would then see as a count of 2.
    QTest::qWait(50);
    QCOMPARE(received.calls, 1);
    // Destroying the API object has a failure of its own, while abort() and deletion both count as
    // cancelled. The network error is the same for all three.
    QCOMPARE(received.call.failure(),
             action == u"destroy"_s ? Failure::ApiObjectDestroyed : Failure::Cancelled);
    QCOMPARE(received.call.networkError(), QNetworkReply::OperationCanceledError);
}

// A multipart body cannot be read a second time: a 307 to another origin is
// refused instead of sending it there without its credentials.
void tst_VelApiDispatcherSecrets::multipartIsNotSentAgainToAnotherOrigin()
{
    m_first.setResponse(redirectTo(307, m_second.url(u"/landing"_s)));
    const std::unique_ptr<VelBaseApi> api = makeApi();
    api->setBearerToken(u"tok"_s);
    VelHttpRequestInput input(u"/start"_s, u"POST"_s);
    // Sets the header by hand, as applySecurity() is not called here, so that the request to the
    // first server does carry a credential.
    input.headers().append(QHttpHeaders::WellKnownHeader::Authorization, "Bearer tok"_L1);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    Velmora::VelFormDataWriter::addField(input, u"name"_s, QJsonValue(u"Rex"_s), QString());
    Received received;
    VelApiDispatcher::sendWithoutResult(api.get(), Operation, input, nullptr, recording(received));
    QTRY_COMPARE(received.calls, 1);

    QCOMPARE(received.call.failure(), Failure::NetworkError);
    QCOMPARE(received.call.networkError(), QNetworkReply::ContentReSendError);
    // The redirect response is the last one the call received, so its status stays in the record
    // instead of a status from the target.
    QCOMPARE(received.call.httpStatus(), 307);
    QCOMPARE(received.call.failureReason(),
             u"The call of getThing was redirected with status 307 to another origin (%1), "
             "where its multipart body would have to be sent again without its credentials; "
             "the redirect was not followed"_s.arg(m_second.url().toString()));
    // The failure alone would not prove that nothing was sent; this shows that the second server
    // was never asked.
    QCOMPARE(m_second.requests().size(), 0);
}

// Supplies main() with an application object, which the network classes and the waiting macros
// need for their event loop. As the Q_OBJECT class is defined in a .cpp file, its moc output has
// to be included after it.
QTEST_MAIN(tst_VelApiDispatcherSecrets)
#include "tst_velapidispatchersecrets.moc"
