#include <QtTest/QTest>

#include <Velmora/velboxedmodelmember.h>
#include <Velmora/velmodeljson.h>
#include <Velmora/velmodelmember.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

using namespace Qt::StringLiterals;
namespace ModelJson = Velmora::ModelJson;
using Velmora::VelBoxedModelMember;
using Velmora::VelModelMember;

class tst_VelModelJson : public QObject
{
    Q_OBJECT

private slots:
    void jsonTextRoundTrip_data();
    void jsonTextRoundTrip();
    void parseJsonRefuses_data();
    void parseJsonRefuses();
    void takeAndPut_data();
    void takeAndPut();
    void boxedMemberCopiesShareValue();
    void decodeLeavesTargetOnMismatch();
    void schemaChecks();
};

void tst_VelModelJson::jsonTextRoundTrip_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("string") << QJsonValue(u"a \"b\""_s) << R"("a \"b\"")"_ba;
    QTest::newRow("integer") << QJsonValue(42) << "42"_ba;
    QTest::newRow("fraction") << QJsonValue(1.5) << "1.5"_ba;
    QTest::newRow("boolean") << QJsonValue(false) << "false"_ba;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "null"_ba;
    QTest::newRow("array") << QJsonValue(QJsonArray{ 1, u"x"_s }) << R"([1,"x"])"_ba;
    QTest::newRow("object") << QJsonValue(QJsonObject{ { u"k"_s, true } }) << R"({"k":true})"_ba;
}

void tst_VelModelJson::jsonTextRoundTrip()
{
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, text);

    QCOMPARE(ModelJson::jsonText(value), text);
    QString error;
    const std::optional<QJsonValue> parsed = ModelJson::parseJson(text, error);
    QVERIFY(parsed);
    QCOMPARE(*parsed, value);
    QCOMPARE(error, QString());
}

void tst_VelModelJson::parseJsonRefuses_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("two values") << "1,2"_ba;
    QTest::newRow("truncated object") << R"({"a":)"_ba;
    QTest::newRow("bare word") << "nope"_ba;
    QTest::newRow("closing bracket smuggled in") << "1],[2"_ba;
}

void tst_VelModelJson::parseJsonRefuses()
{
    QFETCH(QByteArray, text);

    QString error;
    QVERIFY(!ModelJson::parseJson(text, error));
    QVERIFY(!error.isEmpty());
}

void tst_VelModelJson::takeAndPut_data()
{
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QList<qint64>>("value");
    QTest::addColumn<QJsonObject>("rejected");

    QTest::newRow("absent") << QJsonObject{ { u"other"_s, 1 } } << true << false << QList<qint64>()
                            << QJsonObject();
    QTest::newRow("null") << QJsonObject{ { u"ids"_s, QJsonValue::Null } } << false << true
                          << QList<qint64>() << QJsonObject();
    QTest::newRow("value") << QJsonObject{ { u"ids"_s, QJsonArray{ 1, 2 } } } << false << false
                           << QList<qint64>{ 1, 2 } << QJsonObject();
    QTest::newRow("wrong shape kept aside")
            << QJsonObject{ { u"ids"_s, QJsonArray{ 1, u"two"_s } } } << true << false
            << QList<qint64>() << QJsonObject{ { u"ids"_s, QJsonArray{ 1, u"two"_s } } };
}

void tst_VelModelJson::takeAndPut()
{
    QFETCH(QJsonObject, input);
    QFETCH(bool, absent);
    QFETCH(bool, null);
    QFETCH(QList<qint64>, value);
    QFETCH(QJsonObject, rejected);

    VelModelMember<QList<qint64>> member;
    member.set({ 9 });
    QJsonObject members = input;
    QJsonObject kept;
    ModelJson::take(member, members, u"ids"_s, kept);
    QCOMPARE(member.isAbsent(), absent);
    QCOMPARE(member.isNull(), null);
    QCOMPARE(member.hasValue(), !absent && !null);
    QCOMPARE(member.value(), value);
    QCOMPARE(kept, rejected);
    QVERIFY(!members.contains(u"ids"_s));

    // Written back, the member gives what it took; what was rejected stays apart.
    QJsonObject written;
    ModelJson::put(member, written, u"ids"_s, false);
    QJsonObject expected = input;
    expected.remove(u"other"_s);
    if (!rejected.isEmpty())
        expected.remove(u"ids"_s);
    QCOMPARE(written, expected);
}

void tst_VelModelJson::boxedMemberCopiesShareValue()
{
    VelBoxedModelMember<QString> member;
    QVERIFY(member.isAbsent());
    member.set(u"a"_s);
    VelBoxedModelMember<QString> copy = member;
    copy.set(u"b"_s);
    QCOMPARE(member.value(), u"a"_s);
    QCOMPARE(copy.value(), u"b"_s);
    copy.setNull();
    QVERIFY(copy.isNull());
    QVERIFY(member.hasValue());
}

void tst_VelModelJson::decodeLeavesTargetOnMismatch()
{
    QMap<QString, qint64> map{ { u"kept"_s, 1 } };
    QVERIFY(!ModelJson::decode(map, QJsonObject{ { u"a"_s, 1 }, { u"b"_s, u"x"_s } }));
    QCOMPARE(map, (QMap<QString, qint64>{ { u"kept"_s, 1 } }));
    QVERIFY(ModelJson::decode(map, QJsonObject{ { u"a"_s, 1 } }));
    QCOMPARE(map, (QMap<QString, qint64>{ { u"a"_s, 1 } }));

    QByteArray bytes = "kept"_ba;
    QVERIFY(ModelJson::decode(bytes, QJsonValue(u""_s)));
    QCOMPARE(bytes, QByteArray());
    QCOMPARE(ModelJson::encode(QMap<QString, qint64>{ { u"a"_s, 1 } }),
             QJsonValue(QJsonObject{ { u"a"_s, 1 } }));
}

void tst_VelModelJson::schemaChecks()
{
    // A character outside the Basic Multilingual Plane is one code point.
    QCOMPARE(ModelJson::codePoints(u"a\U0001F600b"_s), 3);
    QCOMPARE(ModelJson::codePoints(QString()), 0);
    QVERIFY(ModelJson::isMultipleOf(0.3, 0.1));
    QVERIFY(ModelJson::isMultipleOf(-12, 4));
    QVERIFY(!ModelJson::isMultipleOf(10, 3));
    QVERIFY(ModelJson::hasUniqueItems(QList<qint64>{ 1, 2, 3 }));
    QVERIFY(!ModelJson::hasUniqueItems(QStringList{ u"a"_s, u"b"_s, u"a"_s }));
    QVERIFY(ModelJson::equalsJson(QList<qint64>{ 1, 2 }, "[1, 2]"));
    QVERIFY(!ModelJson::equalsJson(u"x"_s, "not json"));
    QCOMPARE(ModelJson::fromJsonText<QList<qint64>>("[4, 5]"), (QList<qint64>{ 4, 5 }));
    QCOMPARE(ModelJson::fromJsonText<qint64>("\"no number\""), 0);
}

QTEST_MAIN(tst_VelModelJson)
#include "tst_velmodeljson.moc"
