#include <QtTest/QTest>

#include <Velmora/velbaseapi.h>
#include <Velmora/velsecurityscheme.h>

#include <QtNetwork/qhttpheaders.h>

#include <functional>

using namespace Qt::StringLiterals;
using Velmora::VelBaseApi;
using Velmora::VelSecurityScheme;
using Kind = VelSecurityScheme::Kind;

namespace {

const VelSecurityScheme headerKey{ Kind::ApiKeyHeader, u"headerKey"_s, u"X-Api-Key"_s };
const VelSecurityScheme queryKey{ Kind::ApiKeyQuery, u"queryKey"_s, u"key"_s };
const VelSecurityScheme cookieKey{ Kind::ApiKeyCookie, u"cookieKey"_s, u"token"_s };
const VelSecurityScheme basic{ Kind::Basic };
const VelSecurityScheme bearer{ Kind::Bearer };

using Credentials = std::function<void(VelBaseApi &)>;
using Requirements = std::function<void(const VelBaseApi &, QString &, QHttpHeaders &)>;

// What applySecurity() put on a request.
struct Applied
{
    QString query;
    QByteArray apiKeyHeader;
    QByteArray cookie;
    QByteArray authorization;
};

} // namespace

class tst_VelSecurityScheme : public QObject
{
    Q_OBJECT

private slots:
    void applySecurity_data();
    void applySecurity();
    void keepsTheQuerySoFar();
};

void tst_VelSecurityScheme::applySecurity_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<Requirements>("requirements");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("apiKeyHeader");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("authorization");

    const auto only = [](const VelSecurityScheme &scheme) -> Requirements {
        return [&scheme](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
            VelSecurityScheme::applySecurity(api, { { &scheme } }, query, headers);
        };
    };
    const Credentials allKeys = [](VelBaseApi &api) {
        api.setApiKey(u"headerKey"_s, u"h-1"_s);
        api.setApiKey(u"queryKey"_s, u"q 1&x"_s);
        api.setApiKey(u"cookieKey"_s, u"c;1"_s);
    };

    QTest::newRow("API key in a header")
            << allKeys << only(headerKey) << QString() << "h-1"_ba << QByteArray() << QByteArray();
    QTest::newRow("API key in the query, percent-encoded")
            << allKeys << only(queryKey) << u"?key=q%201%26x"_s << QByteArray() << QByteArray()
            << QByteArray();
    QTest::newRow("API key in a cookie, percent-encoded")
            << allKeys << only(cookieKey) << QString() << QByteArray() << "token=c%3B1"_ba
            << QByteArray();
    QTest::newRow("basic") << Credentials([](VelBaseApi &api) {
        api.setUsername(u"ann"_s);
        api.setPassword(u"pä:ss"_s);
    }) << only(basic) << QString()
                           << QByteArray() << QByteArray()
                           << "Basic " + QByteArray("ann:pä:ss").toBase64();
    QTest::newRow("basic with an empty password")
            << Credentials([](VelBaseApi &api) { api.setUsername(u"ann"_s); }) << only(basic)
            << QString() << QByteArray() << QByteArray() << "Basic " + "ann:"_ba.toBase64();
    QTest::newRow("bearer") << Credentials([](VelBaseApi &api) { api.setBearerToken(u"tok-9"_s); })
                            << only(bearer) << QString() << QByteArray() << QByteArray()
                            << "Bearer tok-9"_ba;
    QTest::newRow("an empty API key is a key")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"queryKey"_s, QString()); })
            << only(queryKey) << u"?key="_s << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("missing key: nothing")
            << Credentials([](VelBaseApi &api) { api.setApiKey(u"otherKey"_s, u"o"_s); })
            << only(headerKey) << QString() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("password without user name: nothing")
            << Credentials([](VelBaseApi &api) { api.setPassword(u"p"_s); }) << only(basic)
            << QString() << QByteArray() << QByteArray() << QByteArray();

    QTest::newRow("AND within one alternative")
            << allKeys
            << Requirements([](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
                   VelSecurityScheme::applySecurity(api, { { &headerKey, &cookieKey } }, query,
                                                    headers);
               })
            << QString() << "h-1"_ba
            << "token=c%3B1"_ba << QByteArray();
    QTest::newRow("incomplete alternative skipped whole") << Credentials([](VelBaseApi &api) {
        api.setApiKey(u"headerKey"_s, u"h-1"_s);
        api.setBearerToken(u"tok"_s);
    }) << Requirements([](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
        VelSecurityScheme::applySecurity(api, { { &headerKey, &queryKey }, { &bearer } }, query,
                                         headers);
    }) << QString() << QByteArray() << QByteArray() << "Bearer tok"_ba;
    QTest::newRow("first complete alternative only") << Credentials([](VelBaseApi &api) {
        api.setApiKey(u"headerKey"_s, u"h-1"_s);
        api.setBearerToken(u"tok"_s);
    }) << Requirements([](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
        VelSecurityScheme::applySecurity(api, { { &bearer }, { &headerKey } }, query, headers);
    }) << QString() << QByteArray() << QByteArray() << "Bearer tok"_ba;
    QTest::newRow("optional {} before a met alternative: nothing")
            << Credentials([](VelBaseApi &api) { api.setBearerToken(u"tok"_s); })
            << Requirements([](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
                   VelSecurityScheme::applySecurity(api, { {}, { &bearer } }, query, headers);
               })
            << QString() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("unmet alternative before {}: nothing") << Credentials([](VelBaseApi &) {
    }) << Requirements([](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
        VelSecurityScheme::applySecurity(api, { { &bearer }, {} }, query, headers);
    }) << QString() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("no requirements: nothing")
            << allKeys
            << Requirements([](const VelBaseApi &api, QString &query, QHttpHeaders &headers) {
                   VelSecurityScheme::applySecurity(api, {}, query, headers);
               })
            << QString() << QByteArray() << QByteArray() << QByteArray();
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
    requirements(api, writtenQuery, headers);

    QCOMPARE(writtenQuery, query);
    QCOMPARE(headers.combinedValue("X-Api-Key"), apiKeyHeader);
    QCOMPARE(headers.combinedValue(QHttpHeaders::WellKnownHeader::Cookie), cookie);
    QCOMPARE(headers.combinedValue(QHttpHeaders::WellKnownHeader::Authorization), authorization);
    const qsizetype expectedEntries
            = qsizetype(!apiKeyHeader.isEmpty()) + !cookie.isEmpty() + !authorization.isEmpty();
    QCOMPARE(headers.size(), expectedEntries);
}

void tst_VelSecurityScheme::keepsTheQuerySoFar()
{
    VelBaseApi api;
    api.setApiKey(u"queryKey"_s, u"k"_s);
    QString query = u"?limit=5"_s;
    QHttpHeaders headers;
    VelSecurityScheme::applySecurity(api, { { &queryKey } }, query, headers);
    QCOMPARE(query, u"?limit=5&key=k"_s);
    QVERIFY(queryKey.hasCredentials(api));
    QVERIFY(!headerKey.hasCredentials(api));
}

QTEST_MAIN(tst_VelSecurityScheme)
#include "tst_velsecurityscheme.moc"
