/*
 * Exercises how a VelBaseApi keeps a list of servers and one selected index for each operation
 * name, and how that selection becomes the base URL of requests. The tests register lists with
 * setServersForOperation, change them through setServer and setServerVariable, and read the effect
 * back from activeServer and the resolved URLs. Selecting a server or changing a variable does not
 * redirect requests by itself: setBaseServerUrl must run afterwards to copy the selected server's
 * URL into the request factory. Test bodies build their own API object, so no state passes between
 * tests or rows. The last test follows the same path over real connections to two local HTTP
 * servers.
 */
#include <QtTest/QTest>

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include "testhttpserver.h"

#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequestfactory.h>

#include <memory>

using namespace Qt::StringLiterals;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelServerConfiguration;
using Velmora::VelServerVariable;
using VelmoraTest::TestHttpServer;

namespace {

// Two servers: 0 is https://{region}.example.com/v1 with region one of
// eu/us, 1 is http://{host}:{port}/{base} with free host and base and the
// port one of 8080/9090.
QList<VelServerConfiguration> twoServers()
{
    const VelServerConfiguration regional(
            u"https://{region}.example.com/v1"_s, u"regional"_s,
            { { u"region"_s, VelServerVariable(u"region"_s, u"eu"_s, { u"eu"_s, u"us"_s }) } });
    const VelServerConfiguration local(
            u"http://{host}:{port}/{base}"_s, u"local"_s,
            { { u"host"_s, VelServerVariable(u"host"_s, u"localhost"_s, {}) },
              { u"port"_s, VelServerVariable(u"port"_s, u"8080"_s, { u"8080"_s, u"9090"_s }) },
              { u"base"_s, VelServerVariable(u"base"_s, u"api"_s, {}) } });
    // Tests address the servers by position, so swapping them would break the rows that use index
    // 0 or 1.
    return { regional, local };
}

// Resolves the servers with their current variable values and keeps the list order, so one
// comparison shows both the changed server and the untouched one.
QList<QUrl> urls(const QList<VelServerConfiguration> &servers)
{
    QList<QUrl> result;
    for (const VelServerConfiguration &server : servers)
        result.append(server.url());
    return result;
}

// The results of the two templates with default values; they have to change together with
// twoServers().
const QUrl regionalUrl(u"https://eu.example.com/v1"_s);
const QUrl localUrl(u"http://localhost:8080/api"_s);

} // namespace

// Qt Test runs the private slots in declaration order and calls init before each one, and before
// each row of a data-driven one. A function ending in _data is not a test itself but fills the
// table for the test of the same name.
class tst_VelBaseApiServers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void beforeRegistration();
    void registrationSelectsFirstServer();
    void setServer_data();
    void setServer();
    void emptyServerList();
    void operationsInAscendingOrder();
    void setServerVariable_data();
    void setServerVariable();
    void earlierListsKeepOldValues();
    void setServerVariableForAll_data();
    void setServerVariableForAll();
    void errorString_data();
    void errorString();
    void baseUrlOnlyWithSetBaseServerUrl();
    void setBaseServerUrlWithoutServer_data();
    void setBaseServerUrlWithoutServer();
    void setBaseServerUrlReportsInvalidValue();
    void requestsGoToSelectedServer();
};

void tst_VelBaseApiServers::init()
{
    // Turns a warning that was not announced with ignoreMessage into a failure. It is set here
    // because Qt Test drops the setting at the end of each test function.
    QTest::failOnWarning();
}

void tst_VelBaseApiServers::beforeRegistration()
{
    VelBaseApi api;
    QVERIFY(api.operations().isEmpty());
    QVERIFY(api.serverConfigurations(u"listPets"_s).isEmpty());
    // An empty optional marks an unknown operation, which a plain index could not tell from a
    // selected server 0.
    QVERIFY(!api.activeServer(u"listPets"_s).has_value());
    // The index makes no difference here: -1, 0 and 5 all end in OperationNotFound, because the
    // operation is looked up first.
    for (qsizetype index : { qsizetype(-1), qsizetype(0), qsizetype(5) }) {
        QCOMPARE(api.setServer(u"listPets"_s, index), VelServerVariable::OperationNotFound);
        QCOMPARE(api.setServerVariable(u"listPets"_s, index, u"region"_s, u"us"_s),
                 VelServerVariable::OperationNotFound);
    }
    // The refused setters must not have created an entry for listPets on the way.
    QVERIFY(api.operations().isEmpty());
    QVERIFY(!api.activeServer(u"listPets"_s).has_value());
}

void tst_VelBaseApiServers::registrationSelectsFirstServer()
{
    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, twoServers());
    QCOMPARE(api.operations(), QStringList{ u"listPets"_s });
    QCOMPARE(api.activeServer(u"listPets"_s), std::optional<qsizetype>(0));
    // The right side is built anew, so this compares the content of the configurations and not
    // shared objects.
    QCOMPARE(api.serverConfigurations(u"listPets"_s), twoServers());

    // Leaving index 0 gives the reset further down something to undo.
    QCOMPARE(api.setServer(u"listPets"_s, 1), VelServerVariable::NoError);
    QCOMPARE(api.activeServer(u"listPets"_s), std::optional<qsizetype>(1));

    // A new list replaces the old one and selects its first server again.
    const QList<VelServerConfiguration> replacement{ twoServers().at(1) };
    api.setServersForOperation(u"listPets"_s, replacement);
    QCOMPARE(api.activeServer(u"listPets"_s), std::optional<qsizetype>(0));
    QCOMPARE(api.serverConfigurations(u"listPets"_s), replacement);
    // The replacement holds a single server, so index 1, valid a moment ago, now lies past the
    // end.
    QCOMPARE(api.setServer(u"listPets"_s, 1), VelServerVariable::ServerIndexNotFound);
}

void tst_VelBaseApiServers::setServer_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<int>("expectedResult");
    // The active index of listPets after the call, also in rows that address another operation.
    QTest::addColumn<qsizetype>("expectedActive");

    // Each row starts with server 1 selected for listPets.
    QTest::newRow("first server") << u"listPets"_s << qsizetype(0)
                                  << int(VelServerVariable::NoError) << qsizetype(0);
    // Selecting the server that is already active counts as success.
    QTest::newRow("selected server again")
            << u"listPets"_s << qsizetype(1) << int(VelServerVariable::NoError) << qsizetype(1);
    // Valid indexes run from 0 to size - 1. With two servers, 2 is the first one refused, and the
    // selection stays at 1.
    QTest::newRow("index past the end")
            << u"listPets"_s << qsizetype(2) << int(VelServerVariable::ServerIndexNotFound)
            << qsizetype(1);
    QTest::newRow("negative index") << u"listPets"_s << qsizetype(-1)
                                    << int(VelServerVariable::ServerIndexNotFound) << qsizetype(1);
    QTest::newRow("unknown operation") << u"addPet"_s << qsizetype(0)
                                       << int(VelServerVariable::OperationNotFound) << qsizetype(1);
    QTest::newRow("operation names match case-sensitively")
            << u"ListPets"_s << qsizetype(0) << int(VelServerVariable::OperationNotFound)
            << qsizetype(1);
}

void tst_VelBaseApiServers::setServer()
{
    QFETCH(QString, operation);
    QFETCH(qsizetype, index);
    QFETCH(int, expectedResult);
    QFETCH(qsizetype, expectedActive);

    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, twoServers());
    // Starting from 1 instead of the default 0 lets a refused call that wrongly resets the
    // selection be noticed.
    QCOMPARE(api.setServer(u"listPets"_s, 1), VelServerVariable::NoError);

    QCOMPARE(int(api.setServer(operation, index)), expectedResult);
    QCOMPARE(api.activeServer(u"listPets"_s), std::optional<qsizetype>(expectedActive));
    QCOMPARE(api.operations(), QStringList{ u"listPets"_s });
    // The unknown names used by the rows must not have been registered by the refused call.
    QVERIFY(!api.activeServer(u"addPet"_s).has_value());
    QVERIFY(!api.activeServer(u"ListPets"_s).has_value());
}

// An operation with an empty list still counts as registered: it is listed and its active index
// reads 0, although no server stands there. Code that uses activeServer as an index into
// serverConfigurations must therefore check for an empty list first.
void tst_VelBaseApiServers::emptyServerList()
{
    VelBaseApi api;
    api.setServersForOperation(u"ping"_s, {});
    QCOMPARE(api.operations(), QStringList{ u"ping"_s });
    QCOMPARE(api.activeServer(u"ping"_s), std::optional<qsizetype>(0));
    QVERIFY(api.serverConfigurations(u"ping"_s).isEmpty());
    // Even 0 is out of range without servers. The error names the index and not the operation,
    // because ping is known.
    QCOMPARE(api.setServer(u"ping"_s, 0), VelServerVariable::ServerIndexNotFound);
    QCOMPARE(api.setServerVariable(u"ping"_s, 0, u"host"_s, u"x"_s),
             VelServerVariable::ServerIndexNotFound);
    QCOMPARE(api.activeServer(u"ping"_s), std::optional<qsizetype>(0));
}

void tst_VelBaseApiServers::operationsInAscendingOrder()
{
    VelBaseApi api;
    // The names come unsorted, and beta comes twice but must be listed once.
    for (const QString &name : { u"zeta"_s, u"beta"_s, u"alpha"_s, u"Alpha"_s, u"beta"_s })
        api.setServersForOperation(name, twoServers());
    // Upper case sorts before lower case, since 'A' is 65 and 'a' is 97, so Alpha and alpha are
    // two operations in that order.
    QCOMPARE(api.operations(), (QStringList{ u"Alpha"_s, u"alpha"_s, u"beta"_s, u"zeta"_s }));
}

void tst_VelBaseApiServers::setServerVariable_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QList<QUrl>>("expectedUrls");

    // Rows list the URLs of both servers, so a change that lands on the wrong one is seen too.
    const QList<QUrl> unchanged{ regionalUrl, localUrl };
    QTest::newRow("variable of the selected server")
            << u"listPets"_s << qsizetype(0) << u"region"_s << u"us"_s
            << int(VelServerVariable::NoError)
            << QList<QUrl>{ QUrl(u"https://us.example.com/v1"_s), localUrl };
    // The index names the server to change, whatever is selected: the port of server 1 becomes
    // 9090 while server 0 stays active.
    QTest::newRow("variable of a server that is not selected")
            << u"listPets"_s << qsizetype(1) << u"port"_s << u"9090"_s
            << int(VelServerVariable::NoError)
            << QList<QUrl>{ regionalUrl, QUrl(u"http://localhost:9090/api"_s) };
    // With no allowed set, even a value containing a slash is accepted and goes into the path as
    // it is, giving /v2/pets.
    QTest::newRow("free variable takes any value")
            << u"listPets"_s << qsizetype(1) << u"base"_s << u"v2/pets"_s
            << int(VelServerVariable::NoError)
            << QList<QUrl>{ regionalUrl, QUrl(u"http://localhost:8080/v2/pets"_s) };
    // Only server 1 has a port; the search does not move on from server 0 to another server.
    QTest::newRow("variable the server does not have")
            << u"listPets"_s << qsizetype(0) << u"port"_s << u"9090"_s
            << int(VelServerVariable::ServerVariableNotFound) << unchanged;
    QTest::newRow("value outside the allowed set")
            << u"listPets"_s << qsizetype(0) << u"region"_s << u"asia"_s
            << int(VelServerVariable::EnumValueNotFound) << unchanged;
    // Index 2 and the variable are both wrong, which fixes the order of the checks: the index
    // comes before the variable.
    QTest::newRow("bad index is reported before the variable")
            << u"listPets"_s << qsizetype(2) << u"nothing"_s << u"x"_s
            << int(VelServerVariable::ServerIndexNotFound) << unchanged;
    QTest::newRow("negative index") << u"listPets"_s << qsizetype(-1) << u"region"_s << u"us"_s
                                    << int(VelServerVariable::ServerIndexNotFound) << unchanged;
    // Operation, index 7 and variable are all wrong here, and the operation is the one reported.
    QTest::newRow("unknown operation is reported before the index")
            << u"addPet"_s << qsizetype(7) << u"nothing"_s << u"x"_s
            << int(VelServerVariable::OperationNotFound) << unchanged;
}

void tst_VelBaseApiServers::setServerVariable()
{
    QFETCH(QString, operation);
    QFETCH(qsizetype, index);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(int, expectedResult);
    QFETCH(QList<QUrl>, expectedUrls);

    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, twoServers());
    QCOMPARE(int(api.setServerVariable(operation, index, variable, value)), expectedResult);
    QCOMPARE(urls(api.serverConfigurations(u"listPets"_s)), expectedUrls);
    // Changing a variable never selects its server, so index 0 stays active also in the rows that
    // change server 1.
    QCOMPARE(api.activeServer(u"listPets"_s), std::optional<qsizetype>(0));
    QCOMPARE(api.operations(), QStringList{ u"listPets"_s });
}

void tst_VelBaseApiServers::earlierListsKeepOldValues()
{
    VelBaseApi api;
    // Both the list passed in and the one read out are kept, to show that later changes reach
    // neither of them.
    const QList<VelServerConfiguration> registered = twoServers();
    api.setServersForOperation(u"listPets"_s, registered);
    const QList<VelServerConfiguration> before = api.serverConfigurations(u"listPets"_s);

    QCOMPARE(api.setServerVariable(u"listPets"_s, 1, u"host"_s, u"127.0.0.1"_s),
             VelServerVariable::NoError);
    const QList<VelServerConfiguration> after = api.serverConfigurations(u"listPets"_s);
    QCOMPARE(after.at(1).url(), QUrl(u"http://127.0.0.1:8080/api"_s));
    QCOMPARE(before.at(1).url(), localUrl);
    QCOMPARE(registered.at(1).url(), localUrl);
    // Server 0 was not addressed and must be equal in both lists.
    QCOMPARE(after.at(0), before.at(0));
}

// Three operations in ascending order: "a" selects the local server (port
// 8080 or 9090), "b" the regional one (no port), "c" a local server whose
// port may only be 8080. Each row lists the selected server's URL of a, b
// and c afterwards.
void tst_VelBaseApiServers::setServerVariableForAll_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QList<QUrl>>("expectedUrls");

    const QUrl onlyPort8080(u"http://localhost:8080/only"_s);
    // The servers of a and c have a host and take the value. The regional server of b has none and
    // is passed over without an error.
    QTest::newRow("every selected server with the variable takes it")
            << u"host"_s << u"127.0.0.1"_s << int(VelServerVariable::NoError)
            << QList<QUrl>{ QUrl(u"http://127.0.0.1:8080/api"_s), regionalUrl,
                            QUrl(u"http://127.0.0.1:8080/only"_s) };
    // Going through the operations in order, a takes 9090, b has no port and is passed over, and c
    // allows only 8080 and ends the run. The change to a is not rolled back, so an error result
    // does not mean that nothing changed.
    QTest::newRow("a refusal stops, the operations before it keep the value")
            << u"port"_s << u"9090"_s << int(VelServerVariable::EnumValueNotFound)
            << QList<QUrl>{ QUrl(u"http://localhost:9090/api"_s), regionalUrl, onlyPort8080 };
    // A missing variable becomes an error only when no selected server has it.
    QTest::newRow("no selected server has the variable")
            << u"scheme"_s << u"x"_s << int(VelServerVariable::ServerVariableNotFound)
            << QList<QUrl>{ localUrl, regionalUrl, onlyPort8080 };
}

void tst_VelBaseApiServers::setServerVariableForAll()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(int, expectedResult);
    QFETCH(QList<QUrl>, expectedUrls);

    VelBaseApi api;
    const QList<VelServerConfiguration> servers = twoServers();
    // Reversed, so that index 0, which registration selects, is the local server for a.
    api.setServersForOperation(u"a"_s, { servers.at(1), servers.at(0) });
    api.setServersForOperation(u"b"_s, servers);
    const VelServerConfiguration onlyPort8080(
            u"http://{host}:{port}/only"_s, u"only 8080"_s,
            { { u"host"_s, VelServerVariable(u"host"_s, u"localhost"_s, {}) },
              { u"port"_s, VelServerVariable(u"port"_s, u"8080"_s, { u"8080"_s }) } });
    api.setServersForOperation(u"c"_s, { onlyPort8080 });

    QCOMPARE(int(Velmora::setServerVariableForAll(api, variable, value)), expectedResult);
    QList<QUrl> selected;
    // The three operations are registered with at least one server each, so the optional holds a
    // value and the index lies inside the list.
    for (const QString &operation : { u"a"_s, u"b"_s, u"c"_s }) {
        selected.append(api.serverConfigurations(operation).at(*api.activeServer(operation)).url());
    }
    QCOMPARE(selected, expectedUrls);
}

void tst_VelBaseApiServers::errorString_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("NoError") << int(VelServerVariable::NoError) << u"No Error"_s;
    QTest::newRow("ServerVariableNotFound")
            << int(VelServerVariable::ServerVariableNotFound) << u"Server Variable Not Found"_s;
    QTest::newRow("EnumValueNotFound")
            << int(VelServerVariable::EnumValueNotFound) << u"Enum Value Not Found"_s;
    QTest::newRow("OperationNotFound")
            << int(VelServerVariable::OperationNotFound) << u"Operation Not Found"_s;
    QTest::newRow("ServerIndexNotFound")
            << int(VelServerVariable::ServerIndexNotFound) << u"Server Index Not Found"_s;
    // Numbers that name no code still get a text instead of an empty string.
    QTest::newRow("value below the codes") << -5 << u"Unknown Error"_s;
    QTest::newRow("positive value") << 1 << u"Unknown Error"_s;
}

void tst_VelBaseApiServers::errorString()
{
    QFETCH(int, code);
    QFETCH(QString, text);

    VelBaseApi api;
    // The cast lets a row pass a number that has no enumerator.
    QCOMPARE(api.errorString(VelBaseApi::ServerError(code)), text);
}

void tst_VelBaseApiServers::baseUrlOnlyWithSetBaseServerUrl()
{
    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, twoServers());
    // Registration selects server 0 but leaves the base URL of the factory empty.
    QVERIFY(api.networkRequestFactory().baseUrl().isEmpty());

    api.setBaseServerUrl(u"listPets"_s);
    QCOMPARE(api.networkRequestFactory().baseUrl(), regionalUrl);
    // Kept to show at the end that later calls do not reach a factory that was already handed out.
    const QNetworkRequestFactory snapshot = api.networkRequestFactory();

    QCOMPARE(api.setServer(u"listPets"_s, 1), VelServerVariable::NoError);
    QCOMPARE(api.setServerVariable(u"listPets"_s, 1, u"port"_s, u"9090"_s),
             VelServerVariable::NoError);
    // Neither the new selection nor the new port has reached the factory yet.
    QCOMPARE(api.networkRequestFactory().baseUrl(), regionalUrl);

    // This call resolves server 1 with its port 9090 and stores the result.
    api.setBaseServerUrl(u"listPets"_s);
    QCOMPARE(api.networkRequestFactory().baseUrl(), QUrl(u"http://localhost:9090/api"_s));
    QCOMPARE(snapshot.baseUrl(), regionalUrl);
}

void tst_VelBaseApiServers::setBaseServerUrlWithoutServer_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("operation never registered") << u"addPet"_s;
    // activeServer gives 0 for ping, but no server stands at that index, so the outcome is the
    // same as for an unknown name.
    QTest::newRow("operation registered without servers") << u"ping"_s;
}

void tst_VelBaseApiServers::setBaseServerUrlWithoutServer()
{
    QFETCH(QString, operation);

    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, twoServers());
    api.setServersForOperation(u"ping"_s, {});
    // A base URL is in place first, so the end of the test can tell a value left alone from one
    // that was cleared.
    api.setBaseServerUrl(u"listPets"_s);

    const QByteArray warning
            = u"No server is selected for the operation %1."_s.arg(operation).toLocal8Bit();
    // Must come before the call that warns. It exempts this exact text from failOnWarning and also
    // fails the test if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    api.setBaseServerUrl(operation);
    QCOMPARE(api.networkRequestFactory().baseUrl(), regionalUrl);
}

void tst_VelBaseApiServers::setBaseServerUrlReportsInvalidValue()
{
    VelBaseApi api;
    // The default mars is outside the allowed set. Construction and registration have to stay
    // silent, since a warning at this point would fail the test; the complaint comes when
    // setBaseServerUrl builds the URL. The variable's own name is null, yet the warning says
    // region.
    api.setServersForOperation(
            u"listPets"_s,
            { VelServerConfiguration(
                    u"https://{region}.example.com"_s, QString(),
                    { { u"region"_s, VelServerVariable(QString(), u"mars"_s, { u"eu"_s }) } }) });
    QTest::ignoreMessage(QtWarningMsg,
                         "The variable region in the server URL has an invalid value mars.");
    api.setBaseServerUrl(u"listPets"_s);
    // The warning does not stop the call: the refused value still goes into the base URL.
    QCOMPARE(api.networkRequestFactory().baseUrl(), QUrl(u"https://mars.example.com"_s));
}

void tst_VelBaseApiServers::requestsGoToSelectedServer()
{
    TestHttpServer first;
    TestHttpServer second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    // Different bodies tell which server answered.
    first.setResponse(VelmoraTest::HttpResponse::ok("first"));
    second.setResponse(VelmoraTest::HttpResponse::ok("second"));

    // The port has no allowed set because its number is known only at run time. The second allowed
    // value of base, v2, is used later to make a variable change visible in the request path.
    const auto server = [](quint16 port) {
        const QString text = QString::number(port);
        return VelServerConfiguration(
                u"http://127.0.0.1:{port}/{base}"_s, QString(),
                { { u"port"_s, VelServerVariable(QString(), text, {}) },
                  { u"base"_s, VelServerVariable(QString(), u"api"_s, { u"api"_s, u"v2"_s }) } });
    };
    VelBaseApi api;
    api.setServersForOperation(u"listPets"_s, { server(first.port()), server(second.port()) });

    // Takes the factory anew on each call and so uses the base URL of that moment. The unique_ptr
    // deletes the reply on return, and a missing or unfinished reply becomes the body "no reply",
    // which fails the comparison in the caller.
    const auto send = [&api] {
        VelHttpRequestInput input(u"/pets"_s, u"GET"_s);
        QNetworkRequest request = api.networkRequestFactory().createRequest(u"pets"_s);
        QByteArray body;
        std::unique_ptr<QNetworkReply> reply(api.execute(input, request, body));
        // qWaitFor processes events while it waits, without which the reply could not finish.
        if (!reply || !QTest::qWaitFor([&reply] { return reply->isFinished(); }))
            return QByteArray("no reply");
        return reply->readAll();
    };

    api.setBaseServerUrl(u"listPets"_s);
    QCOMPARE(send(), "first"_ba);
    QCOMPARE(first.lastRequest().target, "/api/pets"_ba);

    QCOMPARE(api.setServer(u"listPets"_s, 1), VelServerVariable::NoError);
    QCOMPARE(api.setServerVariable(u"listPets"_s, 1, u"base"_s, u"v2"_s),
             VelServerVariable::NoError);
    // Server 1 is selected and its base changed, but requests go to the first server until
    // setBaseServerUrl runs again.
    QCOMPARE(send(), "first"_ba);
    api.setBaseServerUrl(u"listPets"_s);
    QCOMPARE(send(), "second"_ba);
    QCOMPARE(second.lastRequest().target, "/v2/pets"_ba);

    // Of the three sends, two came before the second setBaseServerUrl.
    QCOMPARE(first.requests().size(), 2);
    QCOMPARE(second.requests().size(), 1);
    first.stop();
    second.stop();
}

// Runs on a QCoreApplication, which provides the event loop without needing a display. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_VelBaseApiServers)
#include "tst_velbaseapiservers.moc"
