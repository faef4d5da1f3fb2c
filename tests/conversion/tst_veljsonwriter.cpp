/*
 * Checks that VelJsonWriter gives the same compact JSON text as QJsonDocument. One test is driven
 * by rows: each hands a single QJsonValue to writeValue() and compares the bytes with what Qt
 * writes for it. The other makes the streaming calls one by one and compares with a literal, which
 * covers separators, nesting and a second use after takeBytes().
 */
#include <QtTest/QTest>

#include <Velmora/veljsonwriter.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Velmora::VelJsonWriter;

namespace {

// What QJsonDocument writes for a value, scalars included.
QByteArray documentText(const QJsonValue &value)
{
    // A QJsonDocument has an array or object at its top, so a scalar is wrapped first: 5 becomes
    // "[5]", and cutting the first and last byte leaves "5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

} // namespace

class tst_VelJsonWriter : public QObject
{
    Q_OBJECT

private slots:
    void valuesAsTheDocument_data();
    void valuesAsTheDocument();
    void structure();
};

void tst_VelJsonWriter::valuesAsTheDocument_data()
{
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("true") << QJsonValue(true);
    // The lowest qint64 has to be computed, because 9223372036854775808 without its sign does not
    // fit a signed 64-bit literal.
    QTest::newRow("integer") << QJsonValue(qint64(-9223372036854775807LL - 1));
    QTest::newRow("whole double") << QJsonValue(5.0);
    QTest::newRow("large whole double") << QJsonValue(1e17);
    QTest::newRow("fraction") << QJsonValue(0.1);
    QTest::newRow("tiny") << QJsonValue(4.9e-324);
    QTest::newRow("negative zero") << QJsonValue(-0.0);
    QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity());
    QTest::newRow("NaN") << QJsonValue(std::nan(""));
    QTest::newRow("escaped characters") << QJsonValue(u"\"\\/\b\f\n\r\t\x01\x1f\x7f"_s);
    QTest::newRow("non-ASCII characters") << QJsonValue(u"é中\U0001F600\uFFFF"_s);
    // A high surrogate before a letter, a low one alone, a high one before a valid pair (0xdbff
    // 0xdfff), and a high one at the end of the text.
    QTest::newRow("lone surrogates")
            << QJsonValue(units({ 0xd800, u'a', 0xdc00, 0xdbff, 0xdbff, 0xdfff, 0xd83d }));
    QTest::newRow("array") << QJsonValue(
            QJsonArray{ 1, 2.5, u"x"_s, QJsonValue::Null, QJsonArray{}, QJsonObject{} });
    QTest::newRow("object in key order")
            << QJsonValue(QJsonObject{ { u"b"_s, 1 },
                                       { u"a"_s, QJsonObject{ { u"é"_s, true } } },
                                       { u"\"q\""_s, 2 },
                                       { QString(), 3 } });
    QTest::newRow("parsed document")
            << QJsonValue(QJsonDocument::fromJson(
                                  R"({"z":[1,1.0,1e2,-0,1.5],"a":"\u00e9\ud83d","m":{"\n":null}})")
                                  .object());
}

// Every value comes out as QJsonDocument writes it.
void tst_VelJsonWriter::valuesAsTheDocument()
{
    QFETCH(QJsonValue, value);

    VelJsonWriter writer;
    writer.writeValue(value);
    QCOMPARE(writer.takeBytes(), documentText(value));
}

// Commas come between items and members, never elsewhere, and the text is
// handed out once.
void tst_VelJsonWriter::structure()
{
    VelJsonWriter writer;
    writer.beginObject();
    writer.key("id");
    writer.writeInteger(7);
    writer.key(u"na\"me");
    writer.beginArray();
    writer.writeString(u"a\nb");
    writer.writeLatin1String("YWJj");
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.writeDouble(0.5);
    writer.writeNull();
    writer.writeBool(false);
    writer.endArray();
    writer.key("o");
    // Given as y, x but expected as x, y, since QJsonObject keeps its keys sorted.
    writer.writeObject(QJsonObject{ { u"y"_s, 1 }, { u"x"_s, QJsonArray{ 2 } } });
    writer.endObject();
    const QByteArray expected
            = R"({"id":7,"na\"me":["a\nb","YWJj",{},[],0.5,null,false],"o":{"x":[2],"y":1}})";
    QCOMPARE(writer.takeBytes(), expected);
    QCOMPARE(writer.takeBytes(), QByteArray());
    // Taking the bytes must also reset the separator state, or this text would start with a comma.
    writer.writeString(u"again");
    QCOMPARE(writer.takeBytes(), QByteArray(R"("again")"));
}

QTEST_GUILESS_MAIN(tst_VelJsonWriter)
#include "tst_veljsonwriter.moc"
