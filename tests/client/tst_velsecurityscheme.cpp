/*
 * Checks how the credentials stored in a VelBaseApi end up in the query string, the headers and
 * the cookie of a request, without sending one. Most rows carry two functions: one fills a fresh
 * api, the other calls applySecurity() with a list of alternatives, each a list of schemes that
 * are needed together. The first alternative whose credentials are all set is used; when none is,
 * the call still succeeds and writes nothing. It returns false, with a reason, only for a
 * credential that is set but cannot be sent. applyDefaultSecurity() follows the same outcomes but
 * takes its schemes from the api.
 */
#include <QtTest/QTest>

#include <Velmora/velbaseapi.h>
#include <Velmora/velsecurityscheme.h>

#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qsslcertificate.h>
#include <QtNetwork/qsslconfiguration.h>

#include <functional>

using namespace Qt::StringLiterals;
using Velmora::VelBaseApi;
using Velmora::VelSecurityScheme;
using Kind = VelSecurityScheme::Kind;

namespace {

// The second argument is the key under which setApiKey() and setHttpCredential() store a value;
// the third is the name used in the request, here of the header. Requirement lists hold pointers
// to these schemes, so they live at namespace scope and outlast every row.
const VelSecurityScheme headerKey{ Kind::ApiKeyHeader, u"headerKey"_s, u"X-Api-Key"_s };
const VelSecurityScheme queryKey{ Kind::ApiKeyQuery, u"queryKey"_s, u"key"_s };
const VelSecurityScheme cookieKey{ Kind::ApiKeyCookie, u"cookieKey"_s, u"token"_s };
const VelSecurityScheme basic{ Kind::Basic, u"basicAuth"_s };
const VelSecurityScheme bearer{ Kind::Bearer, u"bearerAuth"_s };
// For Kind::Http the third argument is the authentication scheme written in front of the
// credential. rawToken below has none, so its credential becomes the whole header value.
const VelSecurityScheme oauth{ Kind::Http, u"oauthSig"_s, u"OAuth"_s };
const VelSecurityScheme rawToken{ Kind::Http, u"rawToken"_s };
// Its credential is the local certificate in the api's SSL configuration, not a string stored
// under the scheme's key.
const VelSecurityScheme clientCertificate{ Kind::MutualTls, u"mtls"_s };

// A self-signed certificate, enough for the SSL configuration to hold one.
const char clientCertificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBkjCCATmgAwIBAgIUE04voCiNzYmcheLi7Rl+XBIFYPMwCgYIKoZIzj0EAwIw
HjEcMBoGA1UEAwwTdmVsbW9yYS10ZXN0LWNsaWVudDAgFw0yNjEyMjUxNDE1MDFa
GA8yMTI2MTIwMTE0MTUwMVowHjEcMBoGA1UEAwwTdmVsbW9yYS10ZXN0LWNsaWVu
dDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABOiEhraRDVfrpN50QfCD6gEF8mhW
lRmmhNzPr1p8Z4Pp41+NTLHytULlt3nnExcVYradXDwDvF1bB0snH8VKupijUzBR
MB0GA1UdDgQWBBS5NL7TLU+vdEcAvjX/67XlmIHPjTAfBgNVHSMEGDAWgBS5NL7T
LU+vdEcAvjX/67XlmIHPjTAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0cA
MEQCIBck7qgSEg/VZbbsF58yFInXVzdKEXxs3feq+h35CkKIAiACpt/YFOKoiC6J
ddN1FikEQsr/K+/FK2GzewiQkpQKtQ==
-----END CERTIFICATE-----
)";

using Credentials = std::function<void(VelBaseApi &)>;
using Requirements = std::function<bool(const VelBaseApi &, QString &, QHttpHeaders &, QString &)>;

// The requirements of a generated operation: applySecurity() with the
// alternatives written out, as generated code writes them.
#define REQUIREMENTS(...) \
    Requirements( \
            [](const VelBaseApi &api, QString &query, QHttpHeaders &headers, QString &error) { \
                return VelSecurityScheme::applySecurity(api, __VA_ARGS__, query, headers, error); \
            })

// Wraps a single scheme as one alternative with one member. The lambda keeps a reference and takes
// its address when it is called, so the scheme must outlive the returned function; a temporary
// would leave it dangling.
Requirements only(const VelSecurityScheme &scheme)
{
    return [&scheme](const VelBaseApi &api, QString &query, QHttpHeaders &headers, QString &error) {
        return VelSecurityScheme::applySecurity(api, { { &scheme } }, query, headers, error);
    };
}

const Credentials allKeys = [](VelBaseApi &api) {
    api.setApiKey(u"headerKey"_s, u"h-1"_s);
    // The space and the ampersand would break a query if written as they are. The row that uses
    // this key expects q%201%26x.
    api.setApiKey(u"queryKey"_s, u"q 1&x"_s);
    // An unencoded semicolon would end the cookie's value; the expected form is c%3B1.
    api.setApiKey(u"cookieKey"_s, u"c;1"_s);
};

// Runs inside a row's credentials function. A failed QVERIFY here returns from this helper and
// marks the test as failed, but by default the caller carries on with no certificate set.
void withClientCertificate(VelBaseApi &api)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(QByteArray(clientCertificatePem)));
    // A PEM text that cannot be parsed gives a null certificate rather than an error. Without this
    // check the mutual TLS row would fail later, with a misleading message about a missing header.
    QVERIFY(!configuration.localCertificate().isNull());
    api.setSslConfiguration(configuration);
}

} // namespace

// Each test makes its own VelBaseApi for every row, so credentials set by one row cannot reach
// another.
class tst_VelSecurityScheme : public QObject
{
    Q_OBJECT

private slots:
    void applySecurity_data();
    void applySecurity();
    void unsendableCredentials_data();
    void unsendableCredentials();
    void defaultSecurity_data();
    void defaultSecurity();
    void keepsTheQuerySoFar();
};

void tst_VelSecurityScheme::applySecurity_data()
{
    // A bare lambda has a type of its own, which would not match the column, so the rows wrap
    // theirs in Credentials(...).
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<Requirements>("requirements");
    QTest::addColumn<QString>("query");
    // An empty value in this column and the two after it means that the header must be absent.
    QTest::addColumn<QByteArray>("apiKeyHeader");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("authorization");

    // allKeys also sets the query and cookie keys, so this row shows too that credentials the
    // operation does not ask for stay out of the request.
    QTest::newRow("API key in a header")
            << allKeys << only(headerKey) << QString() << "h-1"_ba << QByteArray() << QByteArray();
    QTest::newRow("API key in the query, percent-encoded")
            << allKeys << only(queryKey) << u"?key=q%201%26x"_s << QByteArray() << QByteArray()
            << QByteArray();
    QTest::newRow("API key in a cookie, percent-encoded")
            << allKeys << only(cookieKey) << QString() << QByteArray() << "token=c%3B1"_ba
            << QByteArray();
    // The letter ü is U+00FC and must arrive as the single byte \xfc, not as its two bytes of
    // UTF-8.
    QTest::newRow("API key in Latin-1 goes into a header as Latin-1")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"headerKey"_s, u"schlüssel"_s); })
            << only(headerKey) << QString() << QByteArray("schl\xfcssel") << QByteArray()
            << QByteArray();
    // The euro sign becomes its UTF-8 bytes E2 82 AC and the line feed becomes 0A, each
    // percent-encoded. A header would refuse both characters.
    QTest::newRow("API key outside Latin-1 in the query, percent-encoded UTF-8")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"queryKey"_s, u"k€\n"_s); })
            << only(queryKey) << u"?key=k%E2%82%AC%0A"_s << QByteArray() << QByteArray()
            << QByteArray();
    // The pair is encoded as UTF-8 before Base64. A colon in the password is allowed because the
    // receiver splits at the first one, right after the user name.
    QTest::newRow("basic") << Credentials([](VelBaseApi &api) {
        api.setUsername(u"ann"_s);
        api.setPassword(u"pä:ss"_s);
    }) << only(basic) << QString()
                           << QByteArray() << QByteArray()
                           << "Basic " + QByteArray("ann:pä:ss").toBase64();
    // The user name alone makes basic credentials complete. An unset password counts as empty, and
    // the colon is still written.
    QTest::newRow("basic with an empty password")
            << Credentials([](VelBaseApi &api) { api.setUsername(u"ann"_s); }) << only(basic)
            << QString() << QByteArray() << QByteArray() << "Basic " + "ann:"_ba.toBase64();
    QTest::newRow("bearer") << Credentials([](VelBaseApi &api) { api.setBearerToken(u"tok-9"_s); })
                            << only(bearer) << QString() << QByteArray() << QByteArray()
                            << "Bearer tok-9"_ba;
    QTest::newRow("another HTTP scheme: its name, then the credential")
            << Credentials([](VelBaseApi &api) {
                   api.setHttpCredential(u"oauthSig"_s, u"oauth_token=\"t1\", oauth_nonce=\"n\""_s);
               })
            << only(oauth) << QString() << QByteArray() << QByteArray()
            << R"(OAuth oauth_token="t1", oauth_nonce="n")"_ba;
    QTest::newRow("an HTTP credential without a scheme name is the whole value")
            << Credentials([](VelBaseApi &api) { api.setHttpCredential(u"rawToken"_s, u"t-7"_s); })
            << only(rawToken) << QString() << QByteArray() << QByteArray() << "t-7"_ba;
    // Credentials are looked up by the scheme's key, so a value stored under another key does not
    // count, even though both are for HTTP authentication.
    QTest::newRow("an HTTP credential of another scheme: nothing")
            << Credentials([](VelBaseApi &api) { api.setHttpCredential(u"other"_s, u"t-7"_s); })
            << only(oauth) << QString() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("the bearer token does not stand in for another HTTP scheme")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"tok"_s); }) << only(oauth)
            << QString() << QByteArray() << QByteArray() << QByteArray();
    // Having been set is what counts, not being non-empty: a null string still produces the
    // parameter.
    QTest::newRow("an empty API key is a key")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"queryKey"_s, QString()); })
            << only(queryKey) << u"?key="_s << QByteArray() << QByteArray() << QByteArray();
    // A missing credential is not an error. applySecurity() returns true and leaves the request
    // unauthenticated.
    QTest::newRow("missing key: nothing")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"otherKey"_s, u"o"_s); })
            << only(headerKey) << QString() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("password without user name: nothing")
            << Credentials([](VelBaseApi &api) { api.setPassword(u"p"_s); }) << only(basic)
            << QString() << QByteArray() << QByteArray() << QByteArray();

    QTest::newRow("AND within one alternative")
            << allKeys << REQUIREMENTS({ { &headerKey, &cookieKey } }) << QString() << "h-1"_ba
            << "token=c%3B1"_ba << QByteArray();
    QTest::newRow("AND with another HTTP scheme, the case that used to send nothing")
            << Credentials([](VelBaseApi &api) {
                   api.setHttpCredential(u"oauthSig"_s, u"sig"_s);
                   api.setApiKey(u"headerKey"_s, u"h-1"_s);
               })
            << REQUIREMENTS({ { &oauth, &headerKey } }) << QString() << "h-1"_ba << QByteArray()
            << "OAuth sig"_ba;
    // The certificate adds nothing to query or headers; it only decides whether the alternative is
    // complete. No bearer token is set, so skipping this alternative would leave the request
    // without the expected key.
    QTest::newRow("mutual TLS with a client certificate meets its part of an alternative")
            << Credentials([](VelBaseApi &api) {
                   withClientCertificate(api);
                   api.setApiKey(u"headerKey"_s, u"h-1"_s);
               })
            << REQUIREMENTS({ { &clientCertificate, &headerKey }, { &bearer } }) << QString()
            << "h-1"_ba << QByteArray() << QByteArray();
    // The header key is set but must not be sent, because its alternative lacks the certificate.
    // The search goes on to the bearer token.
    QTest::newRow("mutual TLS without a client certificate: the alternative is skipped")
            << Credentials([](VelBaseApi &api) {
                   api.setApiKey(u"headerKey"_s, u"h-1"_s);
                   api.setBearerToken(u"tok"_s);
               })
            << REQUIREMENTS({ { &clientCertificate, &headerKey }, { &bearer } }) << QString()
            << QByteArray() << QByteArray() << "Bearer tok"_ba;
    // headerKey is set and queryKey is not. Completeness has to be known before anything is
    // written, or X-Api-Key would be left in a request that uses the bearer token.
    QTest::newRow("incomplete alternative skipped whole") << Credentials([](VelBaseApi &api) {
        api.setApiKey(u"headerKey"_s, u"h-1"_s);
        api.setBearerToken(u"tok"_s);
    }) << REQUIREMENTS({ { &headerKey, &queryKey }, { &bearer } })
                                                          << QString() << QByteArray()
                                                          << QByteArray() << "Bearer tok"_ba;
    // Both alternatives could be met, so the order of the list decides, and the credentials of the
    // second stay out.
    QTest::newRow("first complete alternative only") << Credentials([](VelBaseApi &api) {
        api.setApiKey(u"headerKey"_s, u"h-1"_s);
        api.setBearerToken(u"tok"_s);
    }) << REQUIREMENTS({ { &bearer }, { &headerKey } })
                                                     << QString() << QByteArray() << QByteArray()
                                                     << "Bearer tok"_ba;
    // An empty alternative needs nothing and is met at once, so the bearer token behind it is not
    // sent although it is set.
    QTest::newRow("optional {} before a met alternative: nothing")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"tok"_s); })
            << REQUIREMENTS({ {}, { &bearer } }) << QString() << QByteArray() << QByteArray()
            << QByteArray();
    QTest::newRow("unmet alternative before {}: nothing")
            << Credentials([](VelBaseApi &) {}) << REQUIREMENTS({ { &bearer }, {} }) << QString()
            << QByteArray() << QByteArray() << QByteArray();
    // Here the list has no alternatives at all, which has the same effect as an empty one: nothing
    // is written, whatever is set.
    QTest::newRow("no requirements: nothing") << allKeys << REQUIREMENTS({}) << QString()
                                              << QByteArray() << QByteArray() << QByteArray();
}

void tst_VelSecurityScheme::applySecurity()
{
    QFETCH(Credentials, credentials);
    QFETCH(Requirements, requirements);
    QFETCH(QString, query);
    QFETCH(QByteArray, apiKeyHeader);
    QFETCH(QByteArray, cookie);
    QFETCH(QByteArray, authorization);

    VelBaseApi api;
    credentials(api);
    QString writtenQuery;
    QHttpHeaders headers;
    QString error;
    // True means that nothing was refused, so it also holds for the rows that expect an empty
    // request.
    QVERIFY(requirements(api, writtenQuery, headers, error));
    QCOMPARE(error, QString());

    QCOMPARE(writtenQuery, query);
    // combinedValue() is empty for an absent header and joins repeated ones with a comma, so a
    // header written twice fails the comparison.
    QCOMPARE(headers.combinedValue("X-Api-Key"), apiKeyHeader);
    QCOMPARE(headers.combinedValue(QHttpHeaders::WellKnownHeader::Cookie), cookie);
    QCOMPARE(headers.combinedValue(QHttpHeaders::WellKnownHeader::Authorization), authorization);
    // Counts one entry for each header the row expects; a header key with a cookie gives 1 + 1 + 0
    // = 2. Comparing the total catches extra headers that the lines above do not look at.
    const qsizetype expectedEntries
            = qsizetype(!apiKeyHeader.isEmpty()) + !cookie.isEmpty() + !authorization.isEmpty();
    QCOMPARE(headers.size(), expectedEntries);
}

void tst_VelSecurityScheme::unsendableCredentials_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<Requirements>("requirements");
    QTest::addColumn<QString>("reason");

    // The whole message is compared, so a change of wording in the library has to be repeated
    // here. %1 takes the name of the header.
    const QString notInHeader = u" cannot be sent in the %1 header: only Latin-1 characters other "
                                "than control characters can, without white space at either "
                                "end"_s;
    const QString apiKey
            = u"the API key of security scheme headerKey"_s + notInHeader.arg(u"X-Api-Key"_s);
    QTest::newRow("API key outside Latin-1 for a header")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"headerKey"_s, u"k€y"_s); })
            << only(headerKey) << apiKey;
    // Written as it is, the line break would end the header and start a second one named X.
    QTest::newRow("API key with a line break for a header")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"headerKey"_s, u"k\r\nX: 1"_s); })
            << only(headerKey) << apiKey;
    // U+0085 fits in one Latin-1 byte but lies among the control characters 0x80 to 0x9F, so a
    // check for values up to 0xFF would not be enough.
    QTest::newRow("API key with a C1 control character for a header")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"headerKey"_s, u"k\u0085y"_s); })
            << only(headerKey) << apiKey;
    // Receivers of HTTP strip white space around a header value, so the key would arrive as a
    // different one.
    QTest::newRow("API key with a space at its end for a header")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"headerKey"_s, u"key "_s); })
            << only(headerKey) << apiKey;
    // The _s literal takes its length from the array, so the NUL stays inside the string instead
    // of ending it after two characters.
    QTest::newRow("bearer token with a NUL")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"to\0k"_s); }) << only(bearer)
            << u"the bearer token of security scheme bearerAuth"_s
                       + notInHeader.arg(u"Authorization"_s);
    QTest::newRow("bearer token outside Latin-1")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"токен"_s); }) << only(bearer)
            << u"the bearer token of security scheme bearerAuth"_s
                       + notInHeader.arg(u"Authorization"_s);
    QTest::newRow("credential of another HTTP scheme with a line feed")
            << Credentials([](VelBaseApi &api) { api.setHttpCredential(u"oauthSig"_s, u"a\nb"_s); })
            << only(oauth)
            << u"the credential of security scheme oauthSig"_s
                       + notInHeader.arg(u"Authorization"_s);
    // With the password pw the receiver would see ann:admin:pw and split it into the user ann and
    // the password admin:pw.
    QTest::newRow("basic user name with a colon")
            << Credentials([](VelBaseApi &api) {
                   api.setUsername(u"ann:admin"_s);
                   api.setPassword(u"pw"_s);
               })
            << only(basic)
            << u"the user name of security scheme basicAuth contains a colon, which HTTP basic "
               "authentication cannot send"_s;
    // Base64 would hide the tab from a check of the finished header value, so user name and
    // password have to be examined before they are encoded.
    QTest::newRow("basic password with a control character")
            << Credentials([](VelBaseApi &api) {
                   api.setUsername(u"ann"_s);
                   api.setPassword(u"p\tw"_s);
               })
            << only(basic)
            << u"the user name or password of security scheme basicAuth contains a control "
               "character, which HTTP basic authentication cannot send"_s;
    // An unsendable credential differs from a missing one: a missing one moves the search to the
    // next alternative, this one ends it with an error although the bearer token could be sent.
    QTest::newRow("an unsendable first alternative does not fall through to the next")
            << Credentials([](VelBaseApi &api) {
                   api.setApiKey(u"headerKey"_s, u"k€y"_s);
                   api.setBearerToken(u"tok"_s);
               })
            << REQUIREMENTS({ { &headerKey }, { &bearer } }) << apiKey;
    // Both credentials are unsendable. The reason names oauthSig because that scheme comes first
    // in the alternative.
    QTest::newRow("the first reason of an alternative is kept")
            << Credentials([](VelBaseApi &api) {
                   api.setHttpCredential(u"oauthSig"_s, u"a\nb"_s);
                   api.setApiKey(u"headerKey"_s, u"k€y"_s);
               })
            << REQUIREMENTS({ { &oauth, &headerKey } })
            << u"the credential of security scheme oauthSig"_s
                       + notInHeader.arg(u"Authorization"_s);
}

void tst_VelSecurityScheme::unsendableCredentials()
{
    QFETCH(Credentials, credentials);
    QFETCH(Requirements, requirements);
    QFETCH(QString, reason);

    VelBaseApi api;
    credentials(api);
    QString query;
    QHttpHeaders headers;
    QString error;
    QVERIFY(!requirements(api, query, headers, error));
    QCOMPARE(error, reason);
    // Nothing of the refused credential went in.
    QVERIFY(!headers.contains("X-Api-Key"));
    // The value is read only when the header exists. The check accepts an Authorization header as
    // long as it has no line feed in it.
    QVERIFY(!headers.contains(QHttpHeaders::WellKnownHeader::Authorization)
            || !headers.combinedValue(QHttpHeaders::WellKnownHeader::Authorization).contains("\n"));
}

void tst_VelSecurityScheme::defaultSecurity_data()
{
    QTest::addColumn<Credentials>("credentials");
    // For rows with false the three columns after this one are fillers: the test returns before it
    // compares them.
    QTest::addColumn<bool>("sendable");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("apiKeyHeader");
    QTest::addColumn<QByteArray>("authorization");

    QTest::newRow("nothing set: nothing") << Credentials([](VelBaseApi &) {}) << true << QString()
                                          << QByteArray() << QByteArray();
    QTest::newRow("a bearer token takes effect")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"tok"_s); }) << true
            << QString() << QByteArray() << "Bearer tok"_ba;
    QTest::newRow("a user name and password: basic") << Credentials([](VelBaseApi &api) {
        api.setUsername(u"ann"_s);
        api.setPassword(u"pw"_s);
    }) << true << QString() << QByteArray() << "Basic " + "ann:pw"_ba.toBase64();
    // Both would go into the Authorization header, so just one can be used, and the bearer token
    // wins.
    QTest::newRow("a bearer token before basic") << Credentials([](VelBaseApi &api) {
        api.setUsername(u"ann"_s);
        api.setBearerToken(u"tok"_s);
    }) << true << QString() << QByteArray() << "Bearer tok"_ba;
    // The default schemes form a single alternative, so both keys are sent. Once they are set, the
    // bearer token no longer takes effect by itself.
    QTest::newRow("default schemes instead of the bearer token")
            << Credentials([](VelBaseApi &api) {
                   api.setDefaultSecurity({ headerKey, queryKey });
                   api.setApiKey(u"headerKey"_s, u"h-1"_s);
                   api.setApiKey(u"queryKey"_s, u"q1"_s);
                   api.setBearerToken(u"tok"_s);
               })
            << true << u"?key=q1"_s << "h-1"_ba << QByteArray();
    // One key of two is missing, so the other is held back as well. As with applySecurity(), this
    // is a success that writes nothing.
    QTest::newRow("default schemes whose credentials are not all set: nothing")
            << Credentials([](VelBaseApi &api) {
                   api.setDefaultSecurity({ headerKey, queryKey });
                   api.setApiKey(u"headerKey"_s, u"h-1"_s);
               })
            << true << QString() << QByteArray() << QByteArray();
    QTest::newRow("a default scheme of another HTTP authentication scheme")
            << Credentials([](VelBaseApi &api) {
                   api.setDefaultSecurity({ oauth });
                   api.setHttpCredential(u"oauthSig"_s, u"sig"_s);
               })
            << true << QString() << QByteArray() << "OAuth sig"_ba;
    QTest::newRow("an unsendable bearer token")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"t\nk"_s); }) << false
            << QString() << QByteArray() << QByteArray();
    // The only character is outside Latin-1, so the default schemes are held to the same header
    // rule as an operation's own requirements.
    QTest::newRow("an unsendable key of a default scheme") << Credentials([](VelBaseApi &api) {
        api.setDefaultSecurity({ headerKey });
        api.setApiKey(u"headerKey"_s, u"€"_s);
    }) << false << QString() << QByteArray() << QByteArray();
}

void tst_VelSecurityScheme::defaultSecurity()
{
    QFETCH(Credentials, credentials);
    QFETCH(bool, sendable);
    QFETCH(QString, query);
    QFETCH(QByteArray, apiKeyHeader);
    QFETCH(QByteArray, authorization);

    VelBaseApi api;
    credentials(api);
    QString writtenQuery;
    QHttpHeaders headers;
    QString error;
    QCOMPARE(VelSecurityScheme::applyDefaultSecurity(api, writtenQuery, headers, error), sendable);
    // The return value and the error text must agree: a reason is present exactly when the call
    // was refused.
    QCOMPARE(error.isEmpty(), sendable);
    if (!sendable) {
        // A fragment is enough here, since unsendableCredentials() already compares the full
        // messages.
        QVERIFY2(error.contains(u"cannot be sent"_s), qPrintable(error));
        return;
    }
    QCOMPARE(writtenQuery, query);
    QCOMPARE(headers.combinedValue("X-Api-Key"), apiKeyHeader);
    QCOMPARE(headers.combinedValue(QHttpHeaders::WellKnownHeader::Authorization), authorization);
}

void tst_VelSecurityScheme::keepsTheQuerySoFar()
{
    VelBaseApi api;
    api.setApiKey(u"queryKey"_s, u"k"_s);
    // The query already starts with a question mark, so the key must be joined with an ampersand.
    // With an empty query the same scheme writes the question mark itself, as in ?key=q1.
    QString query = u"?limit=5"_s;
    QHttpHeaders headers;
    QString error;
    QVERIFY(VelSecurityScheme::applySecurity(api, { { &queryKey } }, query, headers, error));
    QCOMPARE(query, u"?limit=5&key=k"_s);
    // The answer depends on the scheme's own key: one API key is set, and it counts for queryKey
    // but not for headerKey.
    QVERIFY(queryKey.hasCredentials(api));
    QVERIFY(!headerKey.hasCredentials(api));
}

// Supplies main(), which runs the slots of the class; the moc output included after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_VelSecurityScheme)
#include "tst_velsecurityscheme.moc"
