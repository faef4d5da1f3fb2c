// The operations generated from opendata.yaml, a description without any
// security: what the caller sets reaches every call that says nothing
// against it.
#include <OpenData/opendata.h>

#include "testhttpserver.h"

#include <Velmora/velsecurityscheme.h>

#include <QtTest/qtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace VelmoraTest;
using Velmora::VelApiCall;
using Velmora::VelSecurityScheme;

namespace {

using CredentialSetter = std::function<void(OpenData::DefaultApi &)>;

// What a callback leaves behind for the test function. The counter starts at 0, so waiting for it
// to become 1 tells that the callback has run, and the stored call can be examined after the
// callback has returned.
struct Seen
{
    int calls = 0;
    VelApiCall call;
};

} // namespace

class tst_UndeclaredSecurity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void everyCallSendsWhatTheCallerSet_data();
    void everyCallSendsWhatTheCallerSet();
    void explicitlyUnsecuredOperationSendsNothing();
    void unsendableCredentialFailsTheCall();

private:
    // Directs the client to the local test server by giving the server variable origin the address
    // of m_server. It must come before the first call. QCOMPARE leaves only this function when it
    // fails, so the test function goes on with the failure already recorded.
    void prepare(OpenData::DefaultApi &api)
    {
        QCOMPARE(Velmora::setServerVariableForAll(api, u"origin"_s, m_server.url().toString()),
                 Velmora::VelBaseApi::ServerError::NoError);
    }

    // One server serves all test functions. What it has recorded is cleared between them by
    // init().
    TestHttpServer m_server;
};

void tst_UndeclaredSecurity::initTestCase()
{
    QVERIFY(m_server.start());
}

void tst_UndeclaredSecurity::init()
{
    // init() runs before each data row too, so lastRequest() and requests().size() speak of the
    // current row alone.
    m_server.clearRequests();
    // This array is what listRecords() decodes into the records a and b. A test that needs another
    // answer replaces it before its call.
    m_server.setResponse(HttpResponse::ok(R"(["a","b"])", "application/json"));
}

void tst_UndeclaredSecurity::cleanupTestCase()
{
    m_server.stop();
}

void tst_UndeclaredSecurity::everyCallSendsWhatTheCallerSet_data()
{
    // The values of a row must have exactly the types of the columns, in this order. That is why
    // the lambdas are wrapped in CredentialSetter and the texts are _ba literals: Qt Test does not
    // convert them.
    QTest::addColumn<CredentialSetter>("set");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("apiKeyHeader");

    QTest::newRow("nothing set, nothing sent") << CredentialSetter([](auto &) {}) << "page=2"_ba
                                               << ""_ba
                                               << ""_ba;
    QTest::newRow("setBearerToken() takes effect")
            << CredentialSetter([](auto &api) { api.setBearerToken(u"tK9z"_s); }) << "page=2"_ba
            << "Bearer tK9z"_ba
            << ""_ba;
    // toBase64() binds tighter than the plus sign, so only the pair of name and password is
    // encoded and the scheme word stays readable.
    QTest::newRow("setUsername() and setPassword(): basic") << CredentialSetter([](auto &api) {
        api.setUsername(u"ann"_s);
        api.setPassword(u"s3cret"_s);
    }) << "page=2"_ba
                                                            << "Basic " + "ann:s3cret"_ba.toBase64()
                                                            << ""_ba;
    // The bearer token is set as well, yet the default security names only the key, so
    // Authorization is expected to stay empty. The name key ties the scheme to setApiKey(), while
    // X-Api-Key is the header on the wire.
    QTest::newRow("a default API key header instead of the bearer token")
            << CredentialSetter([](auto &api) {
                   api.setDefaultSecurity({ VelSecurityScheme(VelSecurityScheme::Kind::ApiKeyHeader,
                                                              u"key"_s, u"X-Api-Key"_s) });
                   api.setApiKey(u"key"_s, u"k-77"_s);
                   api.setBearerToken(u"tK9z"_s);
               })
            << "page=2"_ba
            << ""_ba
            << "k-77"_ba;
    // The key follows the operation's own parameter, and its space is expected as %20, not as a
    // plus sign.
    QTest::newRow("a default API key in the query") << CredentialSetter([](auto &api) {
        api.setDefaultSecurity({ VelSecurityScheme(VelSecurityScheme::Kind::ApiKeyQuery, u"key"_s,
                                                   u"api_key"_s) });
        api.setApiKey(u"key"_s, u"k 77"_s);
    }) << "page=2&api_key=k%2077"_ba
                                                    << ""_ba
                                                    << ""_ba;
    // This Http scheme is given no scheme word, so the credential is expected bare: raw-7, with
    // nothing before it.
    QTest::newRow("a token without a scheme word") << CredentialSetter([](auto &api) {
        api.setDefaultSecurity({ VelSecurityScheme(VelSecurityScheme::Kind::Http, u"token"_s) });
        api.setHttpCredential(u"token"_s, u"raw-7"_s);
    }) << "page=2"_ba
                                                   << "raw-7"_ba
                                                   << ""_ba;
}

void tst_UndeclaredSecurity::everyCallSendsWhatTheCallerSet()
{
    QFETCH(CredentialSetter, set);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, apiKeyHeader);

    // A new client for each row keeps the credentials of one row out of the next.
    OpenData::DefaultApi api;
    prepare(api);
    set(api);
    Seen seen;
    OpenData::DefaultApi::ListRecordsParameters parameters;
    parameters.page = 2;
    api.listRecords(parameters, this, [&seen](const VelApiCall &call, const QStringList &records) {
        // Counting comes before the comparison, because a failing QCOMPARE leaves the lambda: the
        // wait below still ends then.
        ++seen.calls;
        seen.call = call;
        QCOMPARE(records, QStringList({ u"a"_s, u"b"_s }));
    });
    QTRY_COMPARE(seen.calls, 1);
    QVERIFY2(seen.call.isSuccess(), qPrintable(seen.call.failureReason()));

    const HttpRequest request = m_server.lastRequest();
    QCOMPARE(request.query(), query);
    QCOMPARE(request.header("Authorization"), authorization);
    QCOMPARE(request.header("X-Api-Key"), apiKeyHeader);
    // The defaults are credentials like any other: the record hides them.
    const QByteArray recorded = seen.call.url().toEncoded()
                                + seen.call.requestHeaders().combinedValue("Authorization")
                                + seen.call.requestHeaders().combinedValue("X-Api-Key");
    // Every row is checked against the secrets of all rows. The query key is looked for as k%2077,
    // the form in which toEncoded() writes its space.
    for (const QByteArray &secret : { "tK9z"_ba, "s3cret"_ba, "k-77"_ba, "k%2077"_ba, "raw-7"_ba })
        QVERIFY2(!recorded.contains(secret), recorded.constData());
}

void tst_UndeclaredSecurity::explicitlyUnsecuredOperationSendsNothing()
{
    // The callback of getHealth() takes no result, so an answer without content replaces the JSON
    // that init() has set.
    m_server.setResponse(HttpResponse::withStatus(204, "No Content"));
    OpenData::DefaultApi api;
    prepare(api);
    api.setBearerToken(u"tK9z"_s);
    Seen seen;
    api.getHealth(this, [&seen](const VelApiCall &call) {
        ++seen.calls;
        seen.call = call;
    });
    QTRY_COMPARE(seen.calls, 1);
    QVERIFY2(seen.call.isSuccess(), qPrintable(seen.call.failureReason()));
    // The same kind of token reaches the server in the bearer row of the other test. Here the
    // header must be missing altogether, not just empty.
    QVERIFY(!m_server.lastRequest().hasHeader("Authorization"));
}

void tst_UndeclaredSecurity::unsendableCredentialFailsTheCall()
{
    OpenData::DefaultApi api;
    prepare(api);
    // The line feed is a control character, and also white space at the end, so this token breaks
    // both rules named in the expected message.
    api.setBearerToken(u"tK9z\n"_s);
    Seen seen;
    // The returned value tests as false when no request was started, but the callback must still
    // report the failure, once.
    QVERIFY(!api.listRecords(this, [&seen](const VelApiCall &call, const QStringList &) {
        ++seen.calls;
        seen.call = call;
    }));
    QTRY_COMPARE(seen.calls, 1);
    QCOMPARE(seen.call.failure(), VelApiCall::Failure::InvalidRequest);
    QCOMPARE(seen.call.failureReason(),
             u"The request of listRecords was not sent: the bearer token cannot be sent in the "
             "Authorization header: only Latin-1 characters other than control characters can, "
             "without white space at either end"_s);
    // The reported failure alone does not prove that nothing went out. The pause gives a stray
    // request time to reach the server before the requests are counted.
    QTest::qWait(50);
    QCOMPARE(m_server.requests().size(), 0);
}

QTEST_MAIN(tst_UndeclaredSecurity)
#include "tst_undeclaredsecurity.moc"
