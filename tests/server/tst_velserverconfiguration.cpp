/*
 * Tests a URL template whose {name} placeholders are filled from a map of variables, and the copy,
 * move and equality behaviour of the object holding both. The table-driven tests pair a _data()
 * slot, which fills rows, with a slot of the same name that builds a configuration from one row
 * and compares results. Because the variables sit in a QMap, the expected URLs follow ascending
 * key order, and several rows pin down that order. Warnings are part of the contract: init() turns
 * an unexpected one into a failure, so a test expecting a warning has to announce it before
 * calling url().
 */
#include <QtTest/QTest>

#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

using namespace Qt::StringLiterals;
using Velmora::VelServerConfiguration;
using Velmora::VelServerVariable;

using VariableMap = QMap<QString, VelServerVariable>;

namespace {

// Leaves the description empty, since these tests don't look at it. Omitting the second argument
// gives an empty allowed set, which means that any value is accepted.
VelServerVariable variable(const QString &value, const QSet<QString> &allowed = {})
{
    return VelServerVariable(QString(), value, allowed);
}

// Builds the exact text that url() has to emit, because QTest::ignoreMessage() compares the whole
// message. A change to the wording in the library must be repeated here. The two-argument arg()
// fills both markers in one pass, so a percent sign inside the name isn't expanded again.
QString invalidValueWarning(const QString &name, const QString &value)
{
    return u"The variable %1 in the server URL has an invalid value %2."_s.arg(name, value);
}

} // namespace

// Qt Test runs the private slots as tests in declaration order. It treats init() and the _data()
// slots specially: the first runs before each test function and data row, the others supply the
// rows.
class tst_VelServerConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void construction();
    void url_data();
    void url();
    void urlWarnsOnEveryCall();
    void setVariableValue_data();
    void setVariableValue();
    void copiesDetachOnWrite();
    void equality_data();
    void equality();
};

void tst_VelServerConfiguration::init()
{
    // The setting lasts until the end of the current test function, so it has to be renewed here
    // instead of once for the whole run.
    QTest::failOnWarning();
}

void tst_VelServerConfiguration::construction()
{
    const VelServerConfiguration empty;
    // Asks for a null template, which is stricter than an empty one.
    QVERIFY(empty.urlTemplate().isNull());
    QVERIFY(empty.url().isEmpty());

    const VelServerConfiguration server(u"https://{host}/v1"_s, u"production"_s,
                                        { { u"host"_s, variable(u"api.example.com"_s) } });
    QCOMPARE(server.urlTemplate(), u"https://{host}/v1"_s);
    QCOMPARE(server.url(), QUrl(u"https://api.example.com/v1"_s));
}

void tst_VelServerConfiguration::url_data()
{
    QTest::addColumn<QString>("urlTemplate");
    QTest::addColumn<VariableMap>("variables");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("warnings");

    // Both defaults go in: {host} becomes example.com and {port} becomes 8080. The port is in its
    // allowed set, so no warning is expected.
    QTest::newRow("host and port filled")
            << u"http://{host}:{port}/api"_s
            << VariableMap{ { u"host"_s, variable(u"example.com"_s) },
                            { u"port"_s, variable(u"8080"_s, { u"8080"_s, u"443"_s }) } }
            << u"http://example.com:8080/api"_s << QStringList();
    // One variable replaces all occurrences of its placeholder, not just the first.
    QTest::newRow("placeholder twice")
            << u"http://{host}/{host}/x"_s << VariableMap{ { u"host"_s, variable(u"h.example"_s) } }
            << u"http://h.example/h.example/x"_s << QStringList();
    // A placeholder with no matching variable is kept literally and causes no warning.
    QTest::newRow("placeholder without a variable stays")
            << u"http://{host}/{version}/x"_s
            << VariableMap{ { u"host"_s, variable(u"h.example"_s) } }
            << u"http://h.example/{version}/x"_s << QStringList();
    QTest::newRow("names match case-sensitively")
            << u"http://example.com/{host}"_s << VariableMap{ { u"Host"_s, variable(u"x"_s) } }
            << u"http://example.com/{host}"_s << QStringList();
    QTest::newRow("no variables leaves the template as it is")
            << u"http://example.com/{id}/items"_s << VariableMap()
            << u"http://example.com/{id}/items"_s << QStringList();
    QTest::newRow("value carrying a placeholder of a greater name")
            << u"http://{a}/"_s
            << VariableMap{ { u"a"_s, variable(u"{b}.example.com"_s) },
                            { u"b"_s, variable(u"api"_s) } }
            << u"http://api.example.com/"_s << QStringList();
    // The reverse case: a is handled first and finds no {a} in the template. Then b inserts {a},
    // which stays because a isn't visited again.
    QTest::newRow("value carrying a placeholder of a smaller name")
            << u"http://example.com/{b}"_s
            << VariableMap{ { u"a"_s, variable(u"x"_s) }, { u"b"_s, variable(u"{a}"_s) } }
            << u"http://example.com/{a}"_s << QStringList();
    // Inserted text isn't rescanned for the same name, so {a} becomes {a}{a} and stops there.
    // Repeating the replacement until nothing matched would never end.
    QTest::newRow("value carrying its own placeholder")
            << u"http://example.com/{a}"_s << VariableMap{ { u"a"_s, variable(u"{a}{a}"_s) } }
            << u"http://example.com/{a}{a}"_s << QStringList();
    // Keys are visited as B, b, c. B finds nothing, b inserts {B}-{c}, and c then turns that into
    // {B}-lower. A case-insensitive or locale-aware ordering could give another result.
    QTest::newRow("names ordered by code unit, upper case first")
            << u"http://example.com/{b}"_s
            << VariableMap{ { u"B"_s, variable(u"upper"_s) },
                            { u"b"_s, variable(u"{B}-{c}"_s) },
                            { u"c"_s, variable(u"lower"_s) } }
            << u"http://example.com/{B}-lower"_s << QStringList();
    QTest::newRow("value parsed in tolerant mode")
            << u"http://example.com/{path}"_s << VariableMap{ { u"path"_s, variable(u"a b"_s) } }
            << u"http://example.com/a%20b"_s << QStringList();
    // The constructor accepts a default outside the allowed set. url() reports it but still
    // inserts it, so 9999 appears in the result.
    QTest::newRow("default value outside the allowed set")
            << u"http://example.com:{port}/"_s
            << VariableMap{ { u"port"_s, variable(u"9999"_s, { u"8080"_s }) } }
            << u"http://example.com:9999/"_s
            << QStringList{ invalidValueWarning(u"port"_s, u"9999"_s) };
    // The check covers the variables in the map, whether or not the template mentions them.
    QTest::newRow("invalid value of a variable without placeholder")
            << u"http://example.com/"_s
            << VariableMap{ { u"unused"_s, variable(u"z"_s, { u"y"_s }) } }
            << u"http://example.com/"_s << QStringList{ invalidValueWarning(u"unused"_s, u"z"_s) };
    // An empty string counts as invalid too when the allowed set isn't empty, so {zone} disappears
    // from the path and its warning ends with an empty value.
    QTest::newRow("two invalid values, non-ASCII text")
            << u"http://example.com/{stage}/{zone}"_s
            << VariableMap{ { u"stage"_s, variable(u"prüfung"_s, { u"prod"_s }) },
                            { u"zone"_s, variable(u""_s, { u"eu"_s }) } }
            << u"http://example.com/prüfung/"_s
            << QStringList{ invalidValueWarning(u"stage"_s, u"prüfung"_s),
                            invalidValueWarning(u"zone"_s, QString()) };
}

void tst_VelServerConfiguration::url()
{
    QFETCH(QString, urlTemplate);
    QFETCH(VariableMap, variables);
    QFETCH(QString, expected);
    QFETCH(QStringList, warnings);

    const VelServerConfiguration server(urlTemplate, u"server"_s, variables);
    // Registration has to precede url(). A registered message that never arrives fails the test,
    // and so does an unregistered warning, so the list must match exactly what is emitted.
    for (const QString &warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    // Called once and stored: a second call would warn again, with no registration left to absorb
    // it.
    const QUrl url = server.url();
    QCOMPARE(url, QUrl(expected, QUrl::TolerantMode));
    QCOMPARE(url.toString(), QUrl(expected, QUrl::TolerantMode).toString());
}

void tst_VelServerConfiguration::urlWarnsOnEveryCall()
{
    const VelServerConfiguration server(u"http://example.com/"_s, QString(),
                                        { { u"mode"_s, variable(u"fast"_s, { u"slow"_s }) } });
    // Kept in a named QByteArray so that the pointer passed to ignoreMessage() stays valid through
    // the loop.
    const QByteArray warning = invalidValueWarning(u"mode"_s, u"fast"_s).toLocal8Bit();
    for (int call = 0; call < 3; ++call) {
        // One registration absorbs one message. If url() warned on the first call alone, the
        // second round would fail with a message that was not received.
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        QCOMPARE(server.url(), QUrl(u"http://example.com/"_s));
    }
}

void tst_VelServerConfiguration::setVariableValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // The result codes travel as int, so the rows cast them and the test casts the returned code
    // before comparing.
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QString>("expectedUrl");

    // Template http://{host}:{port}/{version}, host free, port one of 80/8080,
    // version one of v1/v2; starting at example.com, 80, v1.
    QTest::newRow("free variable takes any value")
            << u"host"_s << u"other.example"_s << int(VelServerVariable::NoError)
            << u"http://other.example:80/v1"_s;
    QTest::newRow("value in the allowed set")
            << u"port"_s << u"8080"_s << int(VelServerVariable::NoError)
            << u"http://example.com:8080/v1"_s;
    // A refused value leaves the old one in place, so the URL still ends in v1.
    QTest::newRow("value outside the allowed set")
            << u"version"_s << u"v3"_s << int(VelServerVariable::EnumValueNotFound)
            << u"http://example.com:80/v1"_s;
    // An unknown name is reported and the URL stays as it was.
    QTest::newRow("unknown variable")
            << u"scheme"_s << u"https"_s << int(VelServerVariable::ServerVariableNotFound)
            << u"http://example.com:80/v1"_s;
    QTest::newRow("variable names match case-sensitively")
            << u"Host"_s << u"other.example"_s << int(VelServerVariable::ServerVariableNotFound)
            << u"http://example.com:80/v1"_s;
}

void tst_VelServerConfiguration::setVariableValue()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, expectedResult);
    QFETCH(QString, expectedUrl);

    VelServerConfiguration server(u"http://{host}:{port}/{version}"_s, u"server"_s,
                                  { { u"host"_s, variable(u"example.com"_s) },
                                    { u"port"_s, variable(u"80"_s, { u"80"_s, u"8080"_s }) },
                                    { u"version"_s, variable(u"v1"_s, { u"v1"_s, u"v2"_s }) } });
    // The URL is checked after refused calls as well, which shows that a failed call changes
    // nothing. The starting values are all allowed, so url() has no reason to warn.
    QCOMPARE(int(server.setVariableValue(name, value)), expectedResult);
    QCOMPARE(server.url(), QUrl(expectedUrl));
}

void tst_VelServerConfiguration::copiesDetachOnWrite()
{
    const VariableMap variables{ { u"host"_s, variable(u"a.example"_s) } };
    VelServerConfiguration original(u"http://{host}/"_s, u"d"_s, variables);
    VelServerConfiguration copy = original;
    QVERIFY(copy == original);

    // Writing to the copy must not reach the original, even if the two shared data until now.
    QCOMPARE(copy.setVariableValue(u"host"_s, u"b.example"_s), VelServerVariable::NoError);
    QCOMPARE(copy.url(), QUrl(u"http://b.example/"_s));
    QCOMPARE(original.url(), QUrl(u"http://a.example/"_s));
    QVERIFY(copy != original);

    // The variables handed to the constructor are not written through.
    QCOMPARE(variables.value(u"host"_s).value(), u"a.example"_s);

    // After this move, copy is not read until it has been assigned again below, which shows that a
    // moved-from object can be reused.
    VelServerConfiguration moved(std::move(copy));
    QCOMPARE(moved.url(), QUrl(u"http://b.example/"_s));
    copy = original;
    QCOMPARE(copy.url(), QUrl(u"http://a.example/"_s));
}

void tst_VelServerConfiguration::equality_data()
{
    QTest::addColumn<VelServerConfiguration>("lhs");
    QTest::addColumn<VelServerConfiguration>("rhs");
    QTest::addColumn<bool>("equal");

    VariableMap forward;
    forward.insert(u"a"_s, variable(u"1"_s));
    forward.insert(u"b"_s, variable(u"2"_s, { u"2"_s, u"3"_s }));
    VariableMap backward;
    // Both the insertion order and the order of the allowed values are reversed; neither may
    // affect equality.
    backward.insert(u"b"_s, variable(u"2"_s, { u"3"_s, u"2"_s }));
    backward.insert(u"a"_s, variable(u"1"_s));

    const QString templ = u"http://{a}/{b}"_s;
    QTest::newRow("variables inserted in another order")
            << VelServerConfiguration(templ, u"d"_s, forward)
            << VelServerConfiguration(templ, u"d"_s, backward) << true;
    QTest::newRow("empty map equals a default-constructed one")
            << VelServerConfiguration(QString(), QString(), VariableMap())
            << VelServerConfiguration() << true;
    // QString treats null and empty as equal, and the comparison has to keep that.
    QTest::newRow("null and empty strings")
            << VelServerConfiguration(u""_s, u""_s, {}) << VelServerConfiguration() << true;
    QTest::newRow("different template")
            << VelServerConfiguration(templ, u"d"_s, forward)
            << VelServerConfiguration(u"https://{a}/{b}"_s, u"d"_s, forward) << false;
    QTest::newRow("different description")
            << VelServerConfiguration(templ, u"d"_s, forward)
            << VelServerConfiguration(templ, u"e"_s, forward) << false;
    // A copy of forward in which b alone changes, from 2 to 3, with the same allowed set.
    VariableMap changed = forward;
    changed[u"b"_s] = variable(u"3"_s, { u"2"_s, u"3"_s });
    QTest::newRow("different variable value")
            << VelServerConfiguration(templ, u"d"_s, forward)
            << VelServerConfiguration(templ, u"d"_s, changed) << false;
    // Same size and same values as forward, but the second key is c instead of b. Comparing the
    // values without their keys would miss this.
    VariableMap renamed;
    renamed.insert(u"a"_s, variable(u"1"_s));
    renamed.insert(u"c"_s, variable(u"2"_s, { u"2"_s, u"3"_s }));
    QTest::newRow("different variable name")
            << VelServerConfiguration(templ, u"d"_s, forward)
            << VelServerConfiguration(templ, u"d"_s, renamed) << false;
    // The remaining entry matches forward, so the difference in size has to decide.
    VariableMap fewer;
    fewer.insert(u"a"_s, variable(u"1"_s));
    QTest::newRow("fewer variables") << VelServerConfiguration(templ, u"d"_s, forward)
                                     << VelServerConfiguration(templ, u"d"_s, fewer) << false;
}

void tst_VelServerConfiguration::equality()
{
    QFETCH(VelServerConfiguration, lhs);
    QFETCH(VelServerConfiguration, rhs);
    QFETCH(bool, equal);

    // Both argument orders are tried, so an asymmetric comparison would show up.
    QCOMPARE(Velmora::comparesEqual(lhs, rhs), equal);
    QCOMPARE(Velmora::comparesEqual(rhs, lhs), equal);
    QCOMPARE(lhs == rhs, equal);
    QCOMPARE(lhs != rhs, !equal);
    // One-element lists are equal exactly when their elements are, which exercises the operator
    // through a container.
    QCOMPARE(QList<VelServerConfiguration>{ lhs } == QList<VelServerConfiguration>{ rhs }, equal);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_VelServerConfiguration)
#include "tst_velserverconfiguration.moc"
