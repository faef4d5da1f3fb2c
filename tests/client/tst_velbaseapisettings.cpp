/*
 * Checks the settings a VelBaseApi stores and the slots it offers through Qt's meta-object system.
 * The first tests set and read credentials, switches, headers, timeout and TLS configuration, and
 * show which of these live in the network request factory and are therefore replaced along with
 * it. The later ones pin the order, signatures and metatypes of the slots, on which calls by name
 * depend. invokeByName joins both sides: it prepares two equal objects, lets a row apply the same
 * calls directly to one and by name to the other, and compares the text that describe() makes of
 * them. A slot that is added, moved or renamed needs a matching change in slotTable_data.
 */
#include <QtTest/QTest>

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include "qtversionbehaviour.h"
#include "testhttpserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestaccessmanager.h>
#include <QtNetwork/qsslconfiguration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelServerConfiguration;
using Velmora::VelServerVariable;
using VelmoraTest::TestHttpServer;
using ServerError = VelBaseApi::ServerError;
using HeaderPairs = QList<std::pair<QByteArray, QByteArray>>;

// Calls one slot directly on the first object and by name on the second,
// and compares what the two calls return.
using SlotCheck = std::function<void(VelBaseApi &direct, VelBaseApi &byName)>;
// Lets a test data column carry the function object. The macro specializes a Qt template and so
// has to stand outside any namespace.
Q_DECLARE_METATYPE(SlotCheck)

namespace {

QList<VelServerConfiguration> servers()
{
    return { VelServerConfiguration(u"https://{region}.example.com"_s, QString(),
                                    { { u"region"_s, VelServerVariable(QString(), u"eu"_s,
                                                                       { u"eu"_s, u"us"_s }) } }),
             VelServerConfiguration(u"http://localhost:8080"_s, QString(), {}) };
}

// Differs from a default configuration in verify mode and depth, so a test can tell whether it was
// stored, replaced or restored. Each call builds an equal object, which allows comparing against a
// fresh one.
QSslConfiguration lenientSsl()
{
    QSslConfiguration config;
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setPeerVerifyDepth(3);
    return config;
}

// Everything an API object lets a caller read back, as text, so that two
// objects can be compared after the same calls.
QStringList describe(const VelBaseApi &api)
{
    // The lines come in a fixed order, so the first difference between two lists points at the
    // setting that differs.
    QStringList lines;
    const QStringList operations = api.operations();
    for (const QString &operation : operations) {
        // Dereferenced without a check because the name comes from operations(), and a registered
        // operation has an active index.
        lines << u"operation %1 active %2"_s.arg(operation).arg(*api.activeServer(operation));
        const QList<VelServerConfiguration> list = api.serverConfigurations(operation);
        for (const VelServerConfiguration &server : list)
            lines << server.url().toString();
    }
    // prepare() sets key, one row of invokeByName_data sets Key, and other stays unset, so a
    // mix-up of upper and lower case would show.
    for (const QString &name : { u"key"_s, u"Key"_s, u"other"_s }) {
        const std::optional<QString> key = api.apiKey(name);
        // An unset key gets a line of its own form, which keeps it apart from a key that holds an
        // empty string.
        lines << (key ? u"api key %1 = '%2'"_s.arg(name, *key) : u"api key %1 unset"_s.arg(name));
    }
    // QString treats null and empty as equal, so this comparison cannot tell an unset string from
    // an empty one. The row for unset username and password checks isNull for that reason.
    lines << api.bearerToken() << api.username() << api.password() << api.workingDirectory();
    lines << QString::number(api.requestCompressionEnabled())
          << QString::number(api.responseCompressionEnabled());
    // Base URL, timeout and common headers are read from the factory, where the API object keeps
    // them.
    const QNetworkRequestFactory factory = api.networkRequestFactory();
    lines << factory.baseUrl().toString() << QString::number(factory.transferTimeout().count());
    const QSslConfiguration ssl = api.sslConfiguration();
    // These are the two properties that lenientSsl() changes; they stand for the whole
    // configuration here.
    lines << QString::number(ssl.peerVerifyMode()) << QString::number(ssl.peerVerifyDepth());
    for (const auto &[name, value] : factory.commonHeaders().toListOfPairs())
        lines << QString::fromLatin1(name + ": " + value);
    // The managers of two API objects are different objects, so their pointers cannot be compared.
    // What must agree is whether the API object is the parent of its manager.
    lines << u"manager owned %1"_s.arg(api.restAccessManager()->parent() == &api);
    return lines;
}

// Gives both objects of invokeByName the same starting point. The rows rely on it: listPets and
// addPet are known while ping is not, key holds secret, and X-Tag already has the value a.
void prepare(VelBaseApi &api)
{
    // Registered before addPet, so operations() has to sort to return addPet first.
    api.setServersForOperation(u"listPets"_s, servers());
    api.setServersForOperation(u"addPet"_s, servers());
    api.setApiKey(u"key"_s, u"secret"_s);
    api.setBearerToken(u"token"_s);
    api.setHeader(u"X-Tag"_s, u"a"_s);
}

} // namespace

// No test leaves anything for the next one, since the bodies create their own API objects and
// servers.
class tst_VelBaseApiSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaults();
    void apiKeys();
    void storedSettings();
    void setHeader_data();
    void setHeader();
    void factorySettingsReachTheWire();
    void setNetworkRequestFactoryReplacesFactorySettingsOnly();
    void transferTimeoutFires();

    void metaObjectShape();
    void slotTable_data();
    void slotTable();
    void metaTypes();
    void invokeByName_data();
    void invokeByName();
};

void tst_VelBaseApiSettings::init()
{
    // Set anew before each test and row, as Qt Test drops it afterwards. It also catches the
    // warning Qt prints when invokeMethod finds no slot that fits.
    QTest::failOnWarning();
}

void tst_VelBaseApiSettings::defaults()
{
    VelBaseApi api;
    QCOMPARE(api.requestCompressionEnabled(), false);
    QCOMPARE(api.responseCompressionEnabled(), false);
    // isNull is stricter than isEmpty: null means never set, while storedSettings shows that an
    // empty string set on purpose is kept as such.
    QVERIFY(api.bearerToken().isNull());
    QVERIFY(api.username().isNull());
    QVERIFY(api.password().isNull());
    // Until a directory is set, the current directory of the process is reported.
    QCOMPARE(api.workingDirectory(), QDir::currentPath());
    QVERIFY(!api.apiKey(u"key"_s).has_value());

    const QNetworkRequestFactory factory = api.networkRequestFactory();
    QVERIFY(factory.baseUrl().isEmpty());
    // Zero is the default of QNetworkRequestFactory and means that no transfer timeout is set.
    QCOMPARE(factory.transferTimeout(), 0ms);
    QVERIFY(factory.commonHeaders().isEmpty());
    // The TLS default is that of a plain factory; the API object adds nothing of its own.
    QCOMPARE(api.sslConfiguration(), QNetworkRequestFactory().sslConfiguration());
}

void tst_VelBaseApiSettings::apiKeys()
{
    VelBaseApi api;
    QCOMPARE(api.apiKey(u"key"_s), std::optional<QString>());

    // Even a null value creates an entry: the optional is filled and only the string in it is
    // empty. A caller must not take an empty key for a missing one.
    api.setApiKey(u"key"_s, QString());
    QVERIFY(api.apiKey(u"key"_s).has_value());
    QVERIFY(api.apiKey(u"key"_s)->isEmpty());

    api.setApiKey(u"key"_s, u"first"_s);
    // The later value replaces the earlier one under the same name.
    api.setApiKey(u"key"_s, u"second"_s);
    // Names are case-sensitive, so this is a second entry beside key, and KEY below stays unset.
    api.setApiKey(u"Key"_s, u"upper"_s);
    QCOMPARE(api.apiKey(u"key"_s), std::optional<QString>(u"second"_s));
    QCOMPARE(api.apiKey(u"Key"_s), std::optional<QString>(u"upper"_s));
    QCOMPARE(api.apiKey(u"KEY"_s), std::optional<QString>());
}

void tst_VelBaseApiSettings::storedSettings()
{
    VelBaseApi api;
    // Empty but not null, which the setter has to preserve.
    api.setBearerToken(u""_s);
    api.setUsername(u"user name"_s);
    // The special and non-ASCII characters must come back unchanged, without encoding or escaping.
    api.setPassword(u"p@ss wörd"_s);
    // Stored as given: no validation, no normalization.
    api.setWorkingDirectory(u"relative/../not-there/"_s);
    // Only one switch is turned on, and later the two are swapped, so a shared flag or crossed
    // setters would be noticed.
    api.setRequestCompressionEnabled(true);

    QVERIFY(!api.bearerToken().isNull());
    QVERIFY(api.bearerToken().isEmpty());
    QCOMPARE(api.username(), u"user name"_s);
    QCOMPARE(api.password(), u"p@ss wörd"_s);
    QCOMPARE(api.workingDirectory(), u"relative/../not-there/"_s);
    QCOMPARE(api.requestCompressionEnabled(), true);
    QCOMPARE(api.responseCompressionEnabled(), false);
    api.setResponseCompressionEnabled(true);
    api.setRequestCompressionEnabled(false);
    QCOMPARE(api.requestCompressionEnabled(), false);
    QCOMPARE(api.responseCompressionEnabled(), true);

    // Zero and negative timeouts go to the factory unchanged.
    api.setTimeOut(-5ms);
    // Read back through the factory, which is where setTimeOut puts the value.
    QCOMPARE(api.networkRequestFactory().transferTimeout(), -5ms);
    // The configuration must be the same by both routes, through the API object's getter and
    // through its factory.
    api.setSslConfiguration(lenientSsl());
    QCOMPARE(api.sslConfiguration(), lenientSsl());
    QCOMPARE(api.networkRequestFactory().sslConfiguration(), lenientSsl());
}

void tst_VelBaseApiSettings::setHeader_data()
{
    QTest::addColumn<HeaderPairs>("initial");
    QTest::addColumn<int>("wellKnown"); // -1: the name column is used
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<HeaderPairs>("expected");

    // One name with two values and one unrelated header, so a row shows which entries a call
    // touches. The names are in lower case because QHttpHeaders hands them back that way.
    const HeaderPairs tags{ { "x-tag", "a" }, { "x-tag", "b" }, { "accept", "text/plain" } };
    // The value b is already one of the two held for x-tag, so the call changes nothing. In
    // particular it does not reduce the header to that one value.
    QTest::newRow("value held among several") << tags << -1 << u"X-Tag"_s << u"b"_s << tags;
    QTest::newRow("name compared without regard to case")
            << tags << -1 << u"x-TAG"_s << u"a"_s << tags;
    // The value c is not held, so it takes the place of both a and b, and a single x-tag remains.
    // It keeps the position of the first one, ahead of accept.
    QTest::newRow("new value replaces the held ones")
            << tags << -1 << u"X-Tag"_s << u"c"_s
            << HeaderPairs{ { "x-tag", "c" }, { "accept", "text/plain" } };
    // Names ignore case but values do not: A differs from the held a and therefore replaces both
    // entries.
    QTest::newRow("values compared case-sensitively")
            << tags << -1 << u"X-Tag"_s << u"A"_s
            << HeaderPairs{ { "x-tag", "A" }, { "accept", "text/plain" } };
    // A name not held so far goes to the end of the list, in lower case, and leaves the others
    // alone.
    QTest::newRow("new name appended") << tags << -1 << u"X-Request-Id"_s << u"42"_s
                                       << HeaderPairs{ { "x-tag", "a" },
                                                       { "x-tag", "b" },
                                                       { "accept", "text/plain" },
                                                       { "x-request-id", "42" } };
    // These rows pass the header as an enum value held in an int and leave the name empty, as the
    // test does not read it then.
    QTest::newRow("well-known header already held")
            << tags << int(QHttpHeaders::WellKnownHeader::Accept) << QString() << u"text/plain"_s
            << tags;
    QTest::newRow("well-known header with a new value")
            << tags << int(QHttpHeaders::WellKnownHeader::Accept) << QString()
            << u"application/json"_s
            << HeaderPairs{ { "x-tag", "a" }, { "x-tag", "b" }, { "accept", "application/json" } };
    // Starts from a factory without headers, so nothing is there to compare with or to replace.
    QTest::newRow("well-known header not yet held")
            << HeaderPairs() << int(QHttpHeaders::WellKnownHeader::UserAgent) << QString()
            << u"client/1.0"_s << HeaderPairs{ { "user-agent", "client/1.0" } };
}

void tst_VelBaseApiSettings::setHeader()
{
    QFETCH(HeaderPairs, initial);
    QFETCH(int, wellKnown);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(HeaderPairs, expected);

    VelBaseApi api;
    QNetworkRequestFactory factory;
    // The starting headers go in through a factory because setHeader could not build them: setting
    // x-tag to a and then to b would leave only b.
    factory.setCommonHeaders(QHttpHeaders::fromListOfPairs(initial));
    api.setNetworkRequestFactory(factory);

    // Chooses the overload under test; -1 cannot be meant as an enum value here.
    if (wellKnown < 0)
        api.setHeader(name, value);
    else
        api.setHeader(QHttpHeaders::WellKnownHeader(wellKnown), value);
    // Compares the whole list, so order and repeated names count as well.
    QCOMPARE(api.networkRequestFactory().commonHeaders().toListOfPairs(), expected);
}

void tst_VelBaseApiSettings::factorySettingsReachTheWire()
{
    TestHttpServer server;
    QVERIFY(server.start());
    VelBaseApi api;
    // The address of the running server serves as a template without variables and resolves to
    // itself.
    api.setServersForOperation(u"listPets"_s,
                               { VelServerConfiguration(server.url().toString(), QString(), {}) });
    api.setBaseServerUrl(u"listPets"_s);
    api.setHeader(u"X-Client"_s, u"velmora"_s);
    // Repeats the same header and value on purpose. The second call must change nothing, so the
    // server may see X-Client only once.
    api.setHeader(u"X-Client"_s, u"velmora"_s);
    api.setHeader(QHttpHeaders::WellKnownHeader::Accept, u"application/json"_s);
    api.setTimeOut(5s);

    VelHttpRequestInput input(u"/pets"_s, u"GET"_s);
    // The factory writes its base URL, common headers and timeout into the request it creates, so
    // it is asked only after the settings are complete. Settings made later would not reach this
    // request.
    QNetworkRequest request = api.networkRequestFactory().createRequest(u"pets"_s);
    // The request counts in milliseconds, so 5 s reads as 5000.
    QCOMPARE(request.transferTimeout(), 5000);
    QByteArray body;
    std::unique_ptr<QNetworkReply> reply(api.execute(input, request, body));
    QVERIFY(reply);
    // Processes events while it waits, so the server and the reply can make progress in the
    // meantime.
    QTRY_VERIFY(reply->isFinished());

    const VelmoraTest::HttpRequest received = server.lastRequest();
    QCOMPARE(received.target, "/pets"_ba);
    // A single element proves that the repeated setHeader call did not send the value twice.
    QCOMPARE(received.headerValues("X-Client"), QList<QByteArray>{ "velmora" });
    QCOMPARE(received.headerValues("Accept"), QList<QByteArray>{ "application/json" });
    server.stop();
}

void tst_VelBaseApiSettings::setNetworkRequestFactoryReplacesFactorySettingsOnly()
{
    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, servers());
    api.setBaseServerUrl(u"listPets"_s);
    // The settings that follow differ from their defaults, so it shows afterwards which were lost
    // with the old factory and which were kept.
    api.setTimeOut(1500ms);
    api.setSslConfiguration(lenientSsl());
    api.setHeader(u"X-Tag"_s, u"a"_s);
    api.setApiKey(u"key"_s, u"secret"_s);
    api.setBearerToken(u"token"_s);
    api.setUsername(u"user"_s);
    api.setPassword(u"password"_s);
    api.setWorkingDirectory(u"/tmp/received"_s);
    api.setRequestCompressionEnabled(true);
    api.setResponseCompressionEnabled(true);
    // Taken before the swap, to be checked and put back at the end.
    const QNetworkRequestFactory snapshot = api.networkRequestFactory();

    // Putting in a default factory clears base URL, timeout, headers and TLS configuration
    // together, since they all live in it.
    api.setNetworkRequestFactory(QNetworkRequestFactory());
    const QNetworkRequestFactory factory = api.networkRequestFactory();
    QVERIFY(factory.baseUrl().isEmpty());
    QCOMPARE(factory.transferTimeout(), 0ms);
    QVERIFY(factory.commonHeaders().isEmpty());
    QCOMPARE(api.sslConfiguration(), QNetworkRequestFactory().sslConfiguration());
    // Rules out that lenientSsl() equals the default, in which case the comparison above would
    // prove nothing.
    QVERIFY(api.sslConfiguration() != lenientSsl());

    // From here on come the settings held by the API object itself, which a new factory must not
    // touch.
    QCOMPARE(api.apiKey(u"key"_s), std::optional<QString>(u"secret"_s));
    QCOMPARE(api.bearerToken(), u"token"_s);
    QCOMPARE(api.username(), u"user"_s);
    QCOMPARE(api.password(), u"password"_s);
    QCOMPARE(api.workingDirectory(), u"/tmp/received"_s);
    QCOMPARE(api.requestCompressionEnabled(), true);
    QCOMPARE(api.responseCompressionEnabled(), true);
    // The selected server survives although its base URL is gone from the factory; the two are
    // separate state, linked only by setBaseServerUrl.
    QCOMPARE(api.activeServer(u"listPets"_s), std::optional<qsizetype>(0));

    // The copy taken before is a snapshot and keeps every setting.
    QCOMPARE(snapshot.baseUrl(), QUrl(u"https://eu.example.com"_s));
    QCOMPARE(snapshot.transferTimeout(), 1500ms);
    QCOMPARE(snapshot.sslConfiguration(), lenientSsl());
    QCOMPARE(snapshot.commonHeaders().values("x-tag"), QList<QByteArray>{ "a" });

    // Putting the copy back restores base URL and timeout without another call of
    // setBaseServerUrl.
    api.setNetworkRequestFactory(snapshot);
    QCOMPARE(api.networkRequestFactory().transferTimeout(), 1500ms);
    QCOMPARE(api.networkRequestFactory().baseUrl(), QUrl(u"https://eu.example.com"_s));
}

void tst_VelBaseApiSettings::transferTimeoutFires()
{
    TestHttpServer server;
    QVERIFY(server.start());
    // No answer will come, so the transfer timeout is what has to end the reply.
    server.setResponse(VelmoraTest::HttpResponse::neverRespond());

    VelBaseApi api;
    api.setTimeOut(200ms);
    // networkRequestFactory() returns a copy, so a change to it takes effect only after it is
    // handed back with setNetworkRequestFactory. The copy already carries the 200 ms set before.
    QNetworkRequestFactory factory = api.networkRequestFactory();
    factory.setBaseUrl(server.url());
    api.setNetworkRequestFactory(factory);
    api.setTimeOut(200ms);

    VelHttpRequestInput input(u"/slow"_s, u"GET"_s);
    QNetworkRequest request = api.networkRequestFactory().createRequest(u"slow"_s);
    QByteArray body;
    std::unique_ptr<QNetworkReply> reply(api.execute(input, request, body));
    QVERIFY(reply);
    // Ten seconds leave a slow machine ample room over the 200 ms, yet a timeout that never fires
    // still fails the test instead of hanging it.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), VelmoraTest::transferTimeoutError());
    // A single request shows that the timeout did not lead to a second attempt.
    QCOMPARE(server.requests().size(), 1);
    server.stop();
}

void tst_VelBaseApiSettings::metaObjectShape()
{
    const QMetaObject &meta = VelBaseApi::staticMetaObject;
    QCOMPARE(meta.className(), "Velmora::VelBaseApi");
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);
    // methodOffset is the number of methods inherited from QObject, so the difference counts those
    // of this class. The 29 match the rows of slotTable_data, with indexes 0 to 28.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 29);
    // A count equal to the offset means that the class adds none of its own; the same holds for
    // the enumerators and class infos below.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());
    QCOMPARE(meta.constructorCount(), 0);
    // Since all of the class's own methods are public slots, it declares no signals.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        QCOMPARE(meta.method(i).methodType(), QMetaMethod::Slot);
        QCOMPARE(meta.method(i).access(), QMetaMethod::Public);
    }

    // Members meant for derived classes stay outside the meta-object.
    for (const char *name : { "execute", "setCallerInfo", "takeCallerInfo",
                              "setServersForOperation", "setBaseServerUrl" }) {
        // Starts at 0 and not at the offset, so inherited methods are searched as well. A member
        // turned into a slot by mistake could be called by name from anywhere.
        for (int i = 0; i < meta.methodCount(); ++i)
            QVERIFY2(meta.method(i).name() != name, name);
    }

    // The metatype belongs to the class itself, while the pointer type checked below has one of
    // its own.
    QCOMPARE(meta.metaType(), QMetaType::fromType<VelBaseApi>());
    QCOMPARE(meta.metaType().name(), "Velmora::VelBaseApi");
    QCOMPARE(QMetaType::fromType<VelBaseApi *>().name(), "Velmora::VelBaseApi*");
    VelBaseApi api;
    // Compares addresses: an instance must report the very same static meta-object.
    QCOMPARE(api.metaObject(), &meta);
    QVERIFY(api.inherits("Velmora::VelBaseApi"));
}

void tst_VelBaseApiSettings::slotTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("returnType");
    QTest::addColumn<QByteArrayList>("parameterNames");
    QTest::addColumn<bool>("isConst");

    // Shared by all calls of row and counted up there.
    int index = 0;
    // Numbers the rows by itself, so they must stay in the order in which the slots are declared.
    // A row put in the middle shifts all later ones, just as a new slot shifts the method indexes.
    const auto row = [&index](const QByteArray &signature, const QByteArray &returnType,
                              const QByteArrayList &names, bool isConst) {
        // The leading number shows the position in the test output. The name is built by a
        // printf-style format, so the signature is passed as an argument.
        QTest::addRow("%d %s", index, signature.constData())
                << index << signature << returnType << names << isConst;
        ++index;
    };
    row("operations()", "QStringList", {}, true);
    // The return type is given as it is spelled in the class, without a namespace; metaTypes
    // checks the qualified name for the same slot.
    row("serverConfigurations(QString)", "QList<VelServerConfiguration>", { "operation" }, true);
    row("setServerVariable(QString,qsizetype,QString,QString)", "ServerError",
        { "operation", "serverIndex", "variable", "value" }, false);
    row("setServer(QString,qsizetype)", "ServerError", { "operation", "serverIndex" }, false);
    row("activeServer(QString)", "std::optional<qsizetype>", { "operation" }, true);
    row("setApiKey(QString,QString)", "void", { "apiKeyName", "apiKey" }, false);
    row("apiKey(QString)", "std::optional<QString>", { "name" }, true);
    row("setBearerToken(QString)", "void", { "token" }, false);
    row("bearerToken()", "QString", {}, true);
    row("setUsername(QString)", "void", { "username" }, false);
    row("username()", "QString", {}, true);
    row("setPassword(QString)", "void", { "password" }, false);
    row("password()", "QString", {}, true);
    // The parameter type keeps its std::chrono spelling in the signature, and indexOfSlot finds
    // the slot only by this text.
    row("setTimeOut(std::chrono::milliseconds)", "void", { "timeOut" }, false);
    row("setSslConfiguration(QSslConfiguration)", "void", { "config" }, false);
    row("sslConfiguration()", "QSslConfiguration", {}, true);
    row("setWorkingDirectory(QString)", "void", { "path" }, false);
    row("workingDirectory()", "QString", {}, true);
    row("setRestAccessManager(QRestAccessManager*)", "void", { "ram" }, false);
    row("restAccessManager()", "QRestAccessManager*", {}, true);
    row("setNetworkRequestFactory(QNetworkRequestFactory)", "void", { "factory" }, false);
    row("networkRequestFactory()", "QNetworkRequestFactory", {}, true);
    // The two overloads share a name and differ in the first parameter, so they take two places in
    // the table. A call by name chooses between them by the argument types.
    row("setHeader(QHttpHeaders::WellKnownHeader,QAnyStringView)", "void", { "key", "value" },
        false);
    row("setHeader(QAnyStringView,QAnyStringView)", "void", { "key", "value" }, false);
    row("setRequestCompressionEnabled(bool)", "void", { "enabled" }, false);
    row("requestCompressionEnabled()", "bool", {}, true);
    row("setResponseCompressionEnabled(bool)", "void", { "enabled" }, false);
    row("responseCompressionEnabled()", "bool", {}, true);
    row("errorString(ServerError)", "QString", { "error" }, true);
}

void tst_VelBaseApiSettings::slotTable()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, returnType);
    QFETCH(QByteArrayList, parameterNames);
    QFETCH(bool, isConst);

    const QMetaObject &meta = VelBaseApi::staticMetaObject;
    // The row index counts from the first slot of this class, while method() counts from the first
    // method of QObject.
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    // Checks the row itself first: indexOfSlot expects the normalized form, so a stray space or
    // const reference in the table would look like a missing slot.
    QCOMPARE(QMetaObject::normalizedSignature(signature.constData()), signature);
    QCOMPARE(method.methodSignature(), signature);
    // The lookup by text must lead to the same place as the lookup by position above.
    QCOMPARE(meta.indexOfSlot(signature.constData()), meta.methodOffset() + index);
    QCOMPARE(method.methodType(), QMetaMethod::Slot);
    QCOMPARE(method.typeName(), returnType);
    QCOMPARE(method.parameterNames(), parameterNames);
    QCOMPARE(method.isConst(), isConst);
}

void tst_VelBaseApiSettings::metaTypes()
{
    // An unknown signature gives index -1 and with it an invalid method without metatypes, so a
    // mistyped signature fails the comparison that uses it.
    const auto slot = [](const char *signature) {
        const QMetaObject &meta = VelBaseApi::staticMetaObject;
        return meta.method(meta.indexOfSlot(signature));
    };

    // Metatypes carry the full namespace, unlike the type names in the slot table, which repeat
    // the source spelling.
    QCOMPARE(slot("serverConfigurations(QString)").returnMetaType().name(),
             "QList<Velmora::VelServerConfiguration>");
    QCOMPARE(QMetaType::fromType<QList<VelServerConfiguration>>().name(),
             "QList<Velmora::VelServerConfiguration>");

    // The slot is declared with ServerError, but the metatype is that of the enum inside
    // VelServerVariable. Code that registers or compares the type has to use that one.
    const QMetaType serverError = slot("setServer(QString,qsizetype)").returnMetaType();
    QCOMPARE(serverError, QMetaType::fromType<VelServerVariable::ServerError>());
    QCOMPARE(serverError.name(), "Velmora::VelServerVariable::ServerError");
    QVERIFY(serverError.flags().testFlag(QMetaType::IsEnumeration));
    // Qt knows the type as an enumeration but has no meta-object for it, so it cannot turn the
    // values into names; errorString supplies the text instead.
    QCOMPARE(serverError.metaObject(), nullptr);
    QCOMPARE(slot("errorString(ServerError)").parameterMetaType(0), serverError);

    // qsizetype is only an alias and has no metatype of its own. The expected LongLong is its
    // 64-bit form, and the optional below shows it under the name qlonglong.
    const QMetaType index = slot("setServer(QString,qsizetype)").parameterMetaType(1);
    QCOMPARE(index.id(), int(QMetaType::LongLong));
    QCOMPARE(slot("activeServer(QString)").returnMetaType().name(), "std::optional<qlonglong>");
    QCOMPARE(slot("apiKey(QString)").returnMetaType().name(), "std::optional<QString>");

    // The name follows the representation type of std::chrono::milliseconds:
    // long on 64-bit Linux, long long where int64_t is long long.
    const QByteArray milliseconds = std::is_same_v<std::chrono::milliseconds::rep, long>
                                            ? "std::chrono::duration<long,std::ratio<1,1000>>"
                                            : "std::chrono::duration<qlonglong,std::ratio<1,1000>>";
    QCOMPARE(slot("setTimeOut(std::chrono::milliseconds)").parameterMetaType(0).name(),
             milliseconds);

    QCOMPARE(slot("sslConfiguration()").returnMetaType().name(), "QSslConfiguration");
    QCOMPARE(slot("setSslConfiguration(QSslConfiguration)").parameterMetaType(0).name(),
             "QSslConfiguration");
    QCOMPARE(slot("networkRequestFactory()").returnMetaType().name(), "QNetworkRequestFactory");
    const QMetaMethod wellKnown = slot("setHeader(QHttpHeaders::WellKnownHeader,QAnyStringView)");
    QCOMPARE(wellKnown.parameterMetaType(0).name(), "QHttpHeaders::WellKnownHeader");
    QCOMPARE(wellKnown.parameterMetaType(1).name(), "QAnyStringView");
    // Here the metatypes are compared directly instead of by name.
    QCOMPARE(slot("operations()").returnMetaType(), QMetaType::fromType<QStringList>());
    QCOMPARE(slot("requestCompressionEnabled()").returnMetaType(), QMetaType::fromType<bool>());
    // void has a metatype too, so a slot without a result differs from one that was not found.
    QCOMPARE(slot("setBearerToken(QString)").returnMetaType(), QMetaType::fromType<void>());
}

void tst_VelBaseApiSettings::invokeByName_data()
{
    // The column holds code instead of values. The functions are only stored here and run later,
    // one per row, in invokeByName.
    QTest::addColumn<SlotCheck>("check");

    // The pattern of all rows: a direct connection runs the slot before invokeMethod returns, so
    // the result is already filled in the next line. invokeMethod itself returns false when no
    // slot fits the name and argument types, hence the QVERIFY around it.
    QTest::newRow("operations()") << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
        QStringList result;
        QVERIFY(QMetaObject::invokeMethod(&byName, "operations", Qt::DirectConnection,
                                          Q_RETURN_ARG(QStringList, result)));
        QCOMPARE(result, direct.operations());
        // Compared with a literal list too, as two equally wrong results would pass the comparison
        // with direct.
        QCOMPARE(result, (QStringList{ u"addPet"_s, u"listPets"_s }));
    });
    QTest::newRow("serverConfigurations(QString)") << SlotCheck([](VelBaseApi &direct,
                                                                   VelBaseApi &byName) {
        QList<VelServerConfiguration> result;
        QVERIFY(QMetaObject::invokeMethod(&byName, "serverConfigurations", Qt::DirectConnection,
                                          Q_RETURN_ARG(QList<VelServerConfiguration>, result),
                                          Q_ARG(QString, u"listPets"_s)));
        QCOMPARE(result, direct.serverConfigurations(u"listPets"_s));
        // The size guards against both calls returning an empty list.
        QCOMPARE(result.size(), 2);
    });

    // The cases differ only in index, value and expected code; the variable is region in all of
    // them.
    struct ServerVariableCase
    {
        const char *name;
        QString operation;
        qsizetype index;
        QString value;
        ServerError expected;
    };
    const ServerVariableCase variableCases[] = {
        { "setServerVariable(QString,qsizetype,QString,QString) stores", u"listPets"_s, 0, u"us"_s,
          VelServerVariable::NoError },
        { "setServerVariable(QString,qsizetype,QString,QString) rejects", u"listPets"_s, 0,
          u"asia"_s, VelServerVariable::EnumValueNotFound },
        { "setServerVariable(QString,qsizetype,QString,QString) bad index", u"listPets"_s, 2,
          u"us"_s, VelServerVariable::ServerIndexNotFound },
    };
    for (const ServerVariableCase &c : variableCases) {
        // Captured by value, because the row runs after this function has returned and its array
        // is gone.
        QTest::newRow(c.name) << SlotCheck([c](VelBaseApi &direct, VelBaseApi &byName) {
            ServerError result = VelServerVariable::NoError;
            QVERIFY(QMetaObject::invokeMethod(
                    &byName, "setServerVariable", Qt::DirectConnection,
                    Q_RETURN_ARG(ServerError, result), Q_ARG(QString, c.operation),
                    Q_ARG(qsizetype, c.index), Q_ARG(QString, u"region"_s),
                    Q_ARG(QString, c.value)));
            // The direct call is more than a source for the expected value: it also brings the
            // other object to the same state, which invokeByName compares at the end.
            QCOMPARE(result, direct.setServerVariable(c.operation, c.index, u"region"_s, c.value));
            QCOMPARE(result, c.expected);
        });
    }

    struct ServerCase
    {
        const char *name;
        QString operation;
        qsizetype index;
        ServerError expected;
    };
    const ServerCase serverCases[] = {
        { "setServer(QString,qsizetype) selects", u"listPets"_s, 1, VelServerVariable::NoError },
        { "setServer(QString,qsizetype) bad index", u"listPets"_s, -1,
          VelServerVariable::ServerIndexNotFound },
        { "setServer(QString,qsizetype) unknown operation", u"ping"_s, 0,
          VelServerVariable::OperationNotFound },
    };
    for (const ServerCase &c : serverCases) {
        // Also copies its case. The selecting row leaves server 1 active in both objects, which
        // the final comparison sees through describe().
        QTest::newRow(c.name) << SlotCheck([c](VelBaseApi &direct, VelBaseApi &byName) {
            ServerError result = VelServerVariable::NoError;
            QVERIFY(QMetaObject::invokeMethod(
                    &byName, "setServer", Qt::DirectConnection, Q_RETURN_ARG(ServerError, result),
                    Q_ARG(QString, c.operation), Q_ARG(qsizetype, c.index)));
            QCOMPARE(result, direct.setServer(c.operation, c.index));
            QCOMPARE(result, c.expected);
        });
    }

    // prepare() registers listPets but not ping, so one row returns 0 and the other an empty
    // optional.
    for (const QString &operation : { u"listPets"_s, u"ping"_s }) {
        const QByteArray name = "activeServer(QString) " + operation.toLatin1();
        QTest::newRow(name.constData()) << SlotCheck([operation](VelBaseApi &direct,
                                                                 VelBaseApi &byName) {
            // Neither expected outcome is 99, so a result that was never written would be noticed.
            std::optional<qsizetype> result = 99;
            QVERIFY(QMetaObject::invokeMethod(&byName, "activeServer", Qt::DirectConnection,
                                              Q_RETURN_ARG(std::optional<qsizetype>, result),
                                              Q_ARG(QString, operation)));
            QCOMPARE(result, direct.activeServer(operation));
        });
    }

    // Contains no comparison of its own; describe() reads the name Key and reports a difference
    // after the row.
    QTest::newRow("setApiKey(QString,QString)") << SlotCheck([](VelBaseApi &direct,
                                                                VelBaseApi &byName) {
        QVERIFY(QMetaObject::invokeMethod(&byName, "setApiKey", Qt::DirectConnection,
                                          Q_ARG(QString, u"Key"_s), Q_ARG(QString, u"upper"_s)));
        direct.setApiKey(u"Key"_s, u"upper"_s);
    });
    for (const QString &key : { u"key"_s, u"other"_s }) {
        const QByteArray name = "apiKey(QString) " + key.toLatin1();
        QTest::newRow(name.constData()) << SlotCheck([key](VelBaseApi &direct, VelBaseApi &byName) {
            // Differs from both outcomes, secret for key and an empty optional for other.
            std::optional<QString> result = u"unset"_s;
            QVERIFY(QMetaObject::invokeMethod(&byName, "apiKey", Qt::DirectConnection,
                                              Q_RETURN_ARG(std::optional<QString>, result),
                                              Q_ARG(QString, key)));
            QCOMPARE(result, direct.apiKey(key));
        });
    }

    // The string settings: setter by name, then getter by name.
    const std::pair<const char *, const char *> strings[] = {
        { "setBearerToken", "bearerToken" },
        { "setUsername", "username" },
        { "setPassword", "password" },
        { "setWorkingDirectory", "workingDirectory" },
    };
    for (const auto &[setter, getter] : strings) {
        const QByteArray name = QByteArray(setter) + "(QString) and " + getter + "()";
        QTest::newRow(name.constData()) << SlotCheck(
                [setter = setter, getter = getter](VelBaseApi &direct, VelBaseApi &byName) {
                    // Contains the name of the getter, for example "value of username", so two
                    // settings that share storage or are crossed would not compare equal.
                    const QString value = u"value of "_s + QLatin1StringView(getter);
                    QVERIFY(QMetaObject::invokeMethod(&byName, setter, Qt::DirectConnection,
                                                      Q_ARG(QString, value)));
                    // The setter is known only as a string here, so the second object is also set
                    // by name. The next row covers the comparison with a direct call.
                    QVERIFY(QMetaObject::invokeMethod(&direct, setter, Qt::DirectConnection,
                                                      Q_ARG(QString, value)));
                    QString result;
                    QVERIFY(QMetaObject::invokeMethod(&byName, getter, Qt::DirectConnection,
                                                      Q_RETURN_ARG(QString, result)));
                    QCOMPARE(result, value);
                });
    }
    QTest::newRow("setBearerToken(QString) direct")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   direct.setBearerToken(u"t"_s);
                   QVERIFY(QMetaObject::invokeMethod(&byName, "setBearerToken",
                                                     Qt::DirectConnection, Q_ARG(QString, u"t"_s)));
                   QString result;
                   QVERIFY(QMetaObject::invokeMethod(&byName, "bearerToken", Qt::DirectConnection,
                                                     Q_RETURN_ARG(QString, result)));
                   QCOMPARE(result, direct.bearerToken());
               });
    QTest::newRow("username() and password() unset")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   // Filled beforehand, so a null result can only come from the slot.
                   QString user = u"x"_s;
                   QString password = u"x"_s;
                   QVERIFY(QMetaObject::invokeMethod(&byName, "username", Qt::DirectConnection,
                                                     Q_RETURN_ARG(QString, user)));
                   QVERIFY(QMetaObject::invokeMethod(&byName, "password", Qt::DirectConnection,
                                                     Q_RETURN_ARG(QString, password)));
                   QCOMPARE(user, direct.username());
                   QCOMPARE(password, direct.password());
                   // A comparison with an empty string would not do, as QString treats null and
                   // empty as equal.
                   QVERIFY(user.isNull());
               });

    QTest::newRow("setTimeOut(std::chrono::milliseconds)")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   QVERIFY(QMetaObject::invokeMethod(&byName, "setTimeOut", Qt::DirectConnection,
                                                     Q_ARG(std::chrono::milliseconds, 1500ms)));
                   direct.setTimeOut(1500ms);
                   QCOMPARE(byName.networkRequestFactory().transferTimeout(), 1500ms);
               });
    QTest::newRow("setSslConfiguration(QSslConfiguration) and sslConfiguration()") << SlotCheck(
            [](VelBaseApi &direct, VelBaseApi &byName) {
                QVERIFY(QMetaObject::invokeMethod(&byName, "setSslConfiguration",
                                                  Qt::DirectConnection,
                                                  Q_ARG(QSslConfiguration, lenientSsl())));
                direct.setSslConfiguration(lenientSsl());
                QSslConfiguration result;
                QVERIFY(QMetaObject::invokeMethod(&byName, "sslConfiguration", Qt::DirectConnection,
                                                  Q_RETURN_ARG(QSslConfiguration, result)));
                // Compares whole configurations, while describe() looks only at verify mode and
                // depth.
                QCOMPARE(result, direct.sslConfiguration());
                QCOMPARE(result, lenientSsl());
            });

    QTest::newRow("setRestAccessManager(QRestAccessManager*) and restAccessManager()")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   // A QPointer turns null when its object is deleted, which makes the end of the
                   // old manager observable.
                   QPointer<QRestAccessManager> replaced = byName.restAccessManager();
                   // Both the manager and its QNetworkAccessManager get byName as parent, so they
                   // live as long as the API object and describe() reports the manager as owned.
                   auto *manager
                           = new QRestAccessManager(new QNetworkAccessManager(&byName), &byName);
                   QVERIFY(QMetaObject::invokeMethod(&byName, "setRestAccessManager",
                                                     Qt::DirectConnection,
                                                     Q_ARG(QRestAccessManager *, manager)));
                   // The other object gets a manager of the same kind, with itself as parent, so
                   // that the ownership line agrees for both.
                   direct.setRestAccessManager(
                           new QRestAccessManager(new QNetworkAccessManager(&direct), &direct));
                   // No event loop has run since the call, so the setter deletes the old manager
                   // at once. Pointers taken from restAccessManager() earlier are dangling after
                   // it.
                   QVERIFY(replaced.isNull());
                   QRestAccessManager *result = nullptr;
                   QVERIFY(QMetaObject::invokeMethod(&byName, "restAccessManager",
                                                     Qt::DirectConnection,
                                                     Q_RETURN_ARG(QRestAccessManager *, result)));
                   QCOMPARE(result, manager);
               });
    QTest::newRow("setRestAccessManager(QRestAccessManager*) with null")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   // Null is refused with a critical message, and the manager in use must stay in
                   // place.
                   QRestAccessManager *before = byName.restAccessManager();
                   QTest::ignoreMessage(QtCriticalMsg, "QRestAccessManager cannot be nullptr.");
                   QVERIFY(QMetaObject::invokeMethod(&byName, "setRestAccessManager",
                                                     Qt::DirectConnection,
                                                     Q_ARG(QRestAccessManager *, nullptr)));
                   // Each announcement covers one message, so the direct call needs its own.
                   QTest::ignoreMessage(QtCriticalMsg, "QRestAccessManager cannot be nullptr.");
                   direct.setRestAccessManager(nullptr);
                   QCOMPARE(byName.restAccessManager(), before);
               });

    QTest::newRow("setNetworkRequestFactory(QNetworkRequestFactory) and networkRequestFactory()")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   // Nothing is sent to this address; base URL and timeout only serve to recognize
                   // the factory when it comes back.
                   QNetworkRequestFactory factory(QUrl(u"http://127.0.0.1:1/base"_s));
                   factory.setTransferTimeout(700ms);
                   QVERIFY(QMetaObject::invokeMethod(&byName, "setNetworkRequestFactory",
                                                     Qt::DirectConnection,
                                                     Q_ARG(QNetworkRequestFactory, factory)));
                   // The new factory has no common headers, so the X-Tag from prepare() disappears
                   // in both objects alike.
                   direct.setNetworkRequestFactory(factory);
                   QNetworkRequestFactory result;
                   QVERIFY(QMetaObject::invokeMethod(&byName, "networkRequestFactory",
                                                     Qt::DirectConnection,
                                                     Q_RETURN_ARG(QNetworkRequestFactory, result)));
                   QCOMPARE(result.baseUrl(), QUrl(u"http://127.0.0.1:1/base"_s));
                   QCOMPARE(result.transferTimeout(), 700ms);
               });

    // prepare() has set X-Tag to a, so the first row sets a value already held and the second
    // replaces it. Either way exactly one value remains.
    for (const QString &value : { u"a"_s, u"b"_s }) {
        const QByteArray name = "setHeader(QAnyStringView,QAnyStringView) " + value.toLatin1();
        QTest::newRow(name.constData())
                << SlotCheck([value](VelBaseApi &direct, VelBaseApi &byName) {
                       // A view does not own its text. That is enough here because the direct
                       // connection finishes the call while the strings still exist; a queued call
                       // would read them later.
                       QVERIFY(QMetaObject::invokeMethod(&byName, "setHeader", Qt::DirectConnection,
                                                         Q_ARG(QAnyStringView, u"X-Tag"_s),
                                                         Q_ARG(QAnyStringView, value)));
                       direct.setHeader(u"X-Tag"_s, value);
                       QCOMPARE(byName.networkRequestFactory().commonHeaders().values("x-tag"),
                                QList<QByteArray>{ value.toLatin1() });
                   });
    }
    QTest::newRow("setHeader(QHttpHeaders::WellKnownHeader,QAnyStringView)")
            << SlotCheck([](VelBaseApi &direct, VelBaseApi &byName) {
                   // The enum type of the first argument selects the other setHeader overload
                   // under the same name.
                   QVERIFY(QMetaObject::invokeMethod(&byName, "setHeader", Qt::DirectConnection,
                                                     Q_ARG(QHttpHeaders::WellKnownHeader,
                                                           QHttpHeaders::WellKnownHeader::Accept),
                                                     Q_ARG(QAnyStringView, u"application/json"_s)));
                   direct.setHeader(QHttpHeaders::WellKnownHeader::Accept, u"application/json"_s);
                   QCOMPARE(byName.networkRequestFactory().commonHeaders().values(
                                    QHttpHeaders::WellKnownHeader::Accept),
                            QList<QByteArray>{ "application/json" });
               });

    // Both switches start as false, so setting them to true is a visible change.
    const std::pair<const char *, const char *> switches[] = {
        { "setRequestCompressionEnabled", "requestCompressionEnabled" },
        { "setResponseCompressionEnabled", "responseCompressionEnabled" },
    };
    for (const auto &[setter, getter] : switches) {
        const QByteArray name = QByteArray(setter) + "(bool) and " + getter + "()";
        QTest::newRow(name.constData()) << SlotCheck(
                [setter = setter, getter = getter](VelBaseApi &direct, VelBaseApi &byName) {
                    QVERIFY(QMetaObject::invokeMethod(&byName, setter, Qt::DirectConnection,
                                                      Q_ARG(bool, true)));
                    QVERIFY(QMetaObject::invokeMethod(&direct, setter, Qt::DirectConnection,
                                                      Q_ARG(bool, true)));
                    // Starts as the opposite of the expected value, so an unwritten result fails.
                    bool result = false;
                    QVERIFY(QMetaObject::invokeMethod(&byName, getter, Qt::DirectConnection,
                                                      Q_RETURN_ARG(bool, result)));
                    QCOMPARE(result, true);
                });
    }
    QTest::newRow("setRequestCompressionEnabled(bool) direct") << SlotCheck([](VelBaseApi &direct,
                                                                               VelBaseApi &byName) {
        direct.setRequestCompressionEnabled(true);
        QVERIFY(QMetaObject::invokeMethod(&byName, "setRequestCompressionEnabled",
                                          Qt::DirectConnection, Q_ARG(bool, true)));
        bool result = false;
        QVERIFY(QMetaObject::invokeMethod(&byName, "requestCompressionEnabled",
                                          Qt::DirectConnection, Q_RETURN_ARG(bool, result)));
        QCOMPARE(result, direct.requestCompressionEnabled());
        // Here result still holds true, while the other switch was never turned on. The slot must
        // overwrite it with false to match direct.
        QVERIFY(QMetaObject::invokeMethod(&byName, "responseCompressionEnabled",
                                          Qt::DirectConnection, Q_RETURN_ARG(bool, result)));
        QCOMPARE(result, direct.responseCompressionEnabled());
    });

    // Five neighbouring values from 0 downwards and -9 far outside them. Each must give a
    // non-empty text, and the same one by either route.
    for (int code : { 0, -1, -2, -3, -4, -9 }) {
        const QByteArray name = "errorString(ServerError) " + QByteArray::number(code);
        QTest::newRow(name.constData()) << SlotCheck(
                [code](VelBaseApi &direct, VelBaseApi &byName) {
                    QString result;
                    QVERIFY(QMetaObject::invokeMethod(&byName, "errorString", Qt::DirectConnection,
                                                      Q_RETURN_ARG(QString, result),
                                                      Q_ARG(ServerError, ServerError(code))));
                    QCOMPARE(result, direct.errorString(ServerError(code)));
                    QVERIFY(!result.isEmpty());
                });
    }
}

// Runs one stored check on two objects prepared alike. The row compares what the calls return, and
// the end of this function compares what they leave behind.
void tst_VelBaseApiSettings::invokeByName()
{
    QFETCH(SlotCheck, check);

    VelBaseApi direct;
    VelBaseApi byName;
    prepare(direct);
    prepare(byName);
    check(direct, byName);
    // A failed QCOMPARE inside the check only returns from that function, so execution continues
    // here. Without this test a failure could be followed by a second, misleading one.
    if (QTest::currentTestFailed())
        return;
    // Also catches effects that a row does not look at, such as a setter that changes another
    // setting, or a getter that changes state when called by name.
    QCOMPARE(describe(byName), describe(direct));
}

// The application object created here is needed for the waits on network replies, which process
// events.
QTEST_GUILESS_MAIN(tst_VelBaseApiSettings)
#include "tst_velbaseapisettings.moc"
