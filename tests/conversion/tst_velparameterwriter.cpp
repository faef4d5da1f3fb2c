/*
 * Pins the exact text VelParameterWriter produces when a JSON value becomes part of a path, a
 * query, a form body, a header or a cookie. Each test function runs once per row of the table
 * built by its partner with the _data suffix and fetches the columns by name, so a new case is
 * usually just a new row. Results are compared as whole strings or lists, which makes order,
 * separators and percent-encoding part of what is checked, and each row starts from fresh output.
 */
#include <QtTest/QTest>

#include <Velmora/velparameterwriter.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qhttpheaders.h>

using namespace Qt::StringLiterals;
using Velmora::VelParameterWriter;

namespace {

// Returned as QJsonValue rather than QJsonArray because a table cell must have exactly the type
// its column was declared with.
QJsonValue colors()
{
    return QJsonArray{ u"blue"_s, u"black"_s, u"brown"_s };
}

// Inserted as G, R, B: the output order comes from the keys.
QJsonValue rgb()
{
    QJsonObject object;
    object.insert(u"G"_s, 200);
    object.insert(u"R"_s, 100);
    object.insert(u"B"_s, 150);
    return object;
}

// The view borrows the bytes of style, so the array has to outlive it. The callers pass a local
// fetched from the row, which lives past the writer call.
std::string_view view(const QByteArray &style)
{
    return std::string_view(style.constData(), size_t(style.size()));
}

} // namespace

// QtTest finds the tests through the meta-object: a function has to be a private slot to run, and
// a table is paired with its test by the _data suffix alone.
class tst_VelParameterWriter : public QObject
{
    Q_OBJECT

private slots:
    void joinedItems_data();
    void joinedItems();
    void pathParameter_data();
    void pathParameter();
    void queryAndFormParameters_data();
    void queryAndFormParameters();
    void headerParameter_data();
    void headerParameter();
    void refusedHeaderValue_data();
    void refusedHeaderValue();
    void cookieParameter_data();
    void cookieParameter();
};

void tst_VelParameterWriter::joinedItems_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QJsonValue>("expected");
    QTest::addColumn<QString>("query");

    QTest::newRow("strings, tabs") << colors() << u"\t"_s << QJsonValue(u"blue\tblack\tbrown"_s)
                                   << u"?v=blue%09black%09brown"_s;
    // Null has an empty text but keeps its place, so five items give four delimiters and two of
    // them stand side by side.
    QTest::newRow("texts of numbers, booleans and null")
            << QJsonValue(QJsonArray{ 1, 2.5, true, QJsonValue::Null, u"x y"_s }) << u"|"_s
            << QJsonValue(u"1|2.5|true||x y"_s) << u"?v=1%7C2.5%7Ctrue%7C%7Cx%20y"_s;
    // The inner array becomes compact JSON, so its comma belongs to the item text and is encoded
    // as %2C, while the space between [1,2] and 3 is the delimiter, %20.
    QTest::newRow("a nested array as JSON")
            << QJsonValue(QJsonArray{ QJsonArray{ 1, 2 }, 3 }) << u" "_s << QJsonValue(u"[1,2] 3"_s)
            << u"?v=%5B1%2C2%5D%203"_s;
    QTest::newRow("one item") << QJsonValue(QJsonArray{ u"only"_s }) << u"\t"_s
                              << QJsonValue(u"only"_s) << u"?v=only"_s;
    // The array must not turn into an empty string here: an empty string is sent as a name with no
    // value, an empty array is not sent.
    QTest::newRow("an empty array stays one: it sends nothing")
            << QJsonValue(QJsonArray()) << u"\t"_s << QJsonValue(QJsonArray()) << QString();
    QTest::newRow("a value that is no array, unchanged")
            << QJsonValue(u"a,b"_s) << u"\t"_s << QJsonValue(u"a,b"_s) << u"?v=a%2Cb"_s;
    QTest::newRow("an object, unchanged") << rgb() << u"\t"_s << rgb() << u"?B=150&G=200&R=100"_s;
}

void tst_VelParameterWriter::joinedItems()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, delimiter);
    QFETCH(QJsonValue, expected);
    QFETCH(QString, query);

    const QJsonValue joined = VelParameterWriter::joinedItems(value, delimiter);
    QCOMPARE(joined, expected);
    // Written as one value: the delimiter is encoded as any other character.
    QString written;
    // Explode is on, so an array that had not been joined would show up as repeated v pairs
    // instead of one.
    VelParameterWriter::appendQueryParameter(written, joined, "form", u"v"_s, true, false);
    QCOMPARE(written, query);
}

void tst_VelParameterWriter::pathParameter_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<bool>("explode");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");

    // The style examples of the OpenAPI Specification, objects in key order.
    QTest::newRow("simple primitive") << "simple"_ba << false << QJsonValue(u"blue"_s) << u"blue"_s;
    QTest::newRow("simple array") << "simple"_ba << false << colors() << u"blue,black,brown"_s;
    // Explode makes no difference to a simple array, since the items are separated by commas
    // either way; for an object it swaps the comma between key and value for an equals sign.
    QTest::newRow("simple array, exploded")
            << "simple"_ba << true << colors() << u"blue,black,brown"_s;
    QTest::newRow("simple object") << "simple"_ba << false << rgb() << u"B,150,G,200,R,100"_s;
    QTest::newRow("simple object, exploded")
            << "simple"_ba << true << rgb() << u"B=150,G=200,R=100"_s;
    QTest::newRow("label primitive") << "label"_ba << false << QJsonValue(u"blue"_s) << u".blue"_s;
    QTest::newRow("label array") << "label"_ba << false << colors() << u".blue,black,brown"_s;
    QTest::newRow("label array, exploded")
            << "label"_ba << true << colors() << u".blue.black.brown"_s;
    QTest::newRow("label object, exploded")
            << "label"_ba << true << rgb() << u".B=150.G=200.R=100"_s;
    QTest::newRow("matrix primitive")
            << "matrix"_ba << false << QJsonValue(u"blue"_s) << u";color=blue"_s;
    QTest::newRow("matrix array") << "matrix"_ba << false << colors()
                                  << u";color=blue,black,brown"_s;
    QTest::newRow("matrix array, exploded")
            << "matrix"_ba << true << colors() << u";color=blue;color=black;color=brown"_s;
    QTest::newRow("matrix object, exploded")
            << "matrix"_ba << true << rgb() << u";B=150;G=200;R=100"_s;
    QTest::newRow("integer") << "simple"_ba << false << QJsonValue(42) << u"42"_s;
    QTest::newRow("boolean") << "simple"_ba << false << QJsonValue(true) << u"true"_s;
    // A path segment cannot carry a bare / or ?: every reserved character is encoded.
    QTest::newRow("reserved characters encoded")
            << "simple"_ba << false << QJsonValue(u"a b/c?d#e"_s) << u"a%20b%2Fc%3Fd%23e"_s;
    // é is U+00E9, which is the two bytes C3 A9 in UTF-8, and each byte is encoded on its own.
    QTest::newRow("non-ASCII as UTF-8")
            << "simple"_ba << false << QJsonValue(u"é"_s) << u"%C3%A9"_s;
    QTest::newRow("empty string") << "simple"_ba << false << QJsonValue(u""_s) << QString();
    QTest::newRow("empty simple array")
            << "simple"_ba << false << QJsonValue(QJsonArray()) << QString();
    // Unlike in a query, a value without text does not remove the parameter: label keeps its dot,
    // and matrix keeps ;color without an equals sign.
    QTest::newRow("null label") << "label"_ba << false << QJsonValue(QJsonValue::Null) << u"."_s;
    QTest::newRow("empty matrix object")
            << "matrix"_ba << true << QJsonValue(QJsonObject()) << u";color"_s;
}

void tst_VelParameterWriter::pathParameter()
{
    QFETCH(QByteArray, style);
    QFETCH(bool, explode);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);

    QCOMPARE(VelParameterWriter::pathParameter(value, view(style), u"color"_s, explode), expected);
}

// One row drives both writers. before is what the string holds when the writer is called; when it
// is empty the query gains a leading ? and the form does not, otherwise both continue with &.
void tst_VelParameterWriter::queryAndFormParameters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("explode");
    QTest::addColumn<bool>("allowReserved");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("form");

    const QString none;
    const QString color = u"color"_s;
    QTest::newRow("form primitive") << none << "form"_ba << color << true << false
                                    << QJsonValue(u"blue"_s) << u"?color=blue"_s << u"color=blue"_s;
    QTest::newRow("form array") << none << "form"_ba << color << false << false << colors()
                                << u"?color=blue,black,brown"_s << u"color=blue,black,brown"_s;
    QTest::newRow("form array, exploded")
            << none << "form"_ba << color << true << false << colors()
            << u"?color=blue&color=black&color=brown"_s << u"color=blue&color=black&color=brown"_s;
    QTest::newRow("form object") << none << "form"_ba << color << false << false << rgb()
                                 << u"?color=B,150,G,200,R,100"_s << u"color=B,150,G,200,R,100"_s;
    QTest::newRow("form object, exploded") << none << "form"_ba << color << true << false << rgb()
                                           << u"?B=150&G=200&R=100"_s << u"B=150&G=200&R=100"_s;
    // The delimiters of this style and the next are themselves encoded, as %20 and %7C, whereas
    // the commas of the form style stay bare.
    QTest::newRow("spaceDelimited")
            << none << "spaceDelimited"_ba << color << false << false << colors()
            << u"?color=blue%20black%20brown"_s << u"color=blue%20black%20brown"_s;
    QTest::newRow("pipeDelimited")
            << none << "pipeDelimited"_ba << color << false << false << colors()
            << u"?color=blue%7Cblack%7Cbrown"_s << u"color=blue%7Cblack%7Cbrown"_s;
    QTest::newRow("deepObject") << none << "deepObject"_ba << color << true << false << rgb()
                                << u"?color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100"_s
                                << u"color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100"_s;
    QTest::newRow("after another parameter")
            << u"?a=1"_s << "form"_ba << color << true << false << QJsonValue(u"blue"_s)
            << u"?a=1&color=blue"_s << u"?a=1&color=blue"_s;
    QTest::newRow("number") << none << "form"_ba << u"n"_s << true << false << QJsonValue(1.5)
                            << u"?n=1.5"_s << u"n=1.5"_s;
    QTest::newRow("empty string is sent") << none << "form"_ba << color << true << false
                                          << QJsonValue(u""_s) << u"?color="_s << u"color="_s;
    // Nothing is added at all, not even the & separator, whereas the empty string above still
    // sends its name and equals sign.
    QTest::newRow("null is left out") << u"?a=1"_s << "form"_ba << color << true << false
                                      << QJsonValue(QJsonValue::Null) << u"?a=1"_s << u"?a=1"_s;
    QTest::newRow("empty array is left out") << none << "form"_ba << color << true << false
                                             << QJsonValue(QJsonArray()) << none << none;
    QTest::newRow("empty object is left out") << none << "deepObject"_ba << color << true << false
                                              << QJsonValue(QJsonObject()) << none << none;
    // An & or = inside the value becomes %26 or %3D, so splitting the result on those characters
    // still gives one pair.
    QTest::newRow("reserved characters encoded")
            << none << "form"_ba << color << true << false << QJsonValue(u"a/b?c&d=e f"_s)
            << u"?color=a%2Fb%3Fc%26d%3De%20f"_s << u"color=a%2Fb%3Fc%26d%3De%20f"_s;
    // allowReserved leaves / ? : and @ bare, but the space is not a reserved character and is
    // still encoded.
    QTest::newRow("allowReserved keeps them")
            << none << "form"_ba << color << true << true << QJsonValue(u"a/b?c:d@e f"_s)
            << u"?color=a/b?c:d@e%20f"_s << u"color=a/b?c:d@e%20f"_s;
    QTest::newRow("allowReserved in array items") << none << "form"_ba << color << false << true
                                                  << QJsonValue(QJsonArray{ u"x/y"_s, u"z w"_s })
                                                  << u"?color=x/y,z%20w"_s << u"color=x/y,z%20w"_s;
    QTest::newRow("allowReserved in object keys")
            << none << "form"_ba << color << true << true
            << QJsonValue(QJsonObject{ { u"a/b"_s, u"c:d"_s } }) << u"?a/b=c:d"_s << u"a/b=c:d"_s;
    QTest::newRow("name needing encoding")
            << none << "form"_ba << u"a b&c"_s << true << false << QJsonValue(u"x"_s)
            << u"?a%20b%26c=x"_s << u"a%20b%26c=x"_s;
    QTest::newRow("non-ASCII name and value")
            << none << "form"_ba << u"größe"_s << true << false << QJsonValue(u"é"_s)
            << u"?gr%C3%B6%C3%9Fe=%C3%A9"_s << u"gr%C3%B6%C3%9Fe=%C3%A9"_s;
}

void tst_VelParameterWriter::queryAndFormParameters()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, style);
    QFETCH(QString, name);
    QFETCH(bool, explode);
    QFETCH(bool, allowReserved);
    QFETCH(QJsonValue, value);
    QFETCH(QString, query);
    QFETCH(QString, form);

    // Each writer gets its own copy of before, so the query text cannot run into the form text. A
    // failed comparison returns at once, so the form is not checked for a row whose query is
    // wrong.
    QString writtenQuery = before;
    VelParameterWriter::appendQueryParameter(writtenQuery, value, view(style), name, explode,
                                             allowReserved);
    QCOMPARE(writtenQuery, query);
    QString writtenForm = before;
    VelParameterWriter::appendFormParameter(writtenForm, value, view(style), name, explode,
                                            allowReserved);
    QCOMPARE(writtenForm, form);
}

// values lists the fields expected under the header name: an empty list means no header was added,
// a list with one empty entry means it was sent with an empty value.
void tst_VelParameterWriter::headerParameter_data()
{
    QTest::addColumn<bool>("explode");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArrayList>("values");

    QTest::newRow("primitive") << false << QJsonValue(u"blue"_s) << QByteArrayList{ "blue" };
    QTest::newRow("array") << false << colors() << QByteArrayList{ "blue,black,brown" };
    QTest::newRow("array, exploded") << true << colors() << QByteArrayList{ "blue,black,brown" };
    QTest::newRow("object") << false << rgb() << QByteArrayList{ "B,150,G,200,R,100" };
    QTest::newRow("object, exploded") << true << rgb() << QByteArrayList{ "B=150,G=200,R=100" };
    // Header values go out as they are: the space and slash stay, and the % is not encoded again,
    // so %20 remains three characters.
    QTest::newRow("not percent-encoded")
            << false << QJsonValue(u"a b/c%20"_s) << QByteArrayList{ "a b/c%20" };
    QTest::newRow("integer") << false << QJsonValue(7) << QByteArrayList{ "7" };
    QTest::newRow("empty string is sent") << false << QJsonValue(u""_s) << QByteArrayList{ "" };
    QTest::newRow("null is left out") << false << QJsonValue(QJsonValue::Null) << QByteArrayList();
    QTest::newRow("empty array is left out")
            << false << QJsonValue(QJsonArray()) << QByteArrayList();
}

void tst_VelParameterWriter::headerParameter()
{
    QFETCH(bool, explode);
    QFETCH(QJsonValue, value);
    QFETCH(QByteArrayList, values);

    QHttpHeaders headers;
    QString error;
    // True means that the value was not refused, not that a header was added: null and an empty
    // array also succeed.
    QVERIFY(VelParameterWriter::addHeaderParameter(headers, u"X-Color"_s, value, explode, error));
    QCOMPARE(error, QString());
    QCOMPARE(headers.values("X-Color"), values);
    QCOMPARE(headers.size(), values.size());
}

// Each value holds a character that cannot be part of a header field. A line break would end the
// field, and the text after it would be read as a new one.
void tst_VelParameterWriter::refusedHeaderValue_data()
{
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("CR LF") << QJsonValue(u"a\r\nX-Injected: 1"_s);
    QTest::newRow("LF") << QJsonValue(u"a\nb"_s);
    QTest::newRow("CR") << QJsonValue(u"a\rb"_s);
    QTest::newRow("NUL") << QJsonValue(QString(QChar(0)));
    // The break is in the second item, so one bad item refuses the whole header rather than being
    // dropped.
    QTest::newRow("in an array item") << QJsonValue(QJsonArray{ u"ok"_s, u"b\nad"_s });
}

void tst_VelParameterWriter::refusedHeaderValue()
{
    QFETCH(QJsonValue, value);

    QHttpHeaders headers;
    // A header that is already there shows that a refusal leaves the collection as it was: the
    // size stays 1 and nothing is stored under the refused name.
    headers.append("Accept", "application/json");
    QString error;
    QVERIFY(!VelParameterWriter::addHeaderParameter(headers, u"X-Trace"_s, value, false, error));
    QCOMPARE(error, u"the value of header parameter X-Trace is not a valid HTTP header value"_s);
    QCOMPARE(headers.size(), 1);
    QVERIFY(!headers.contains("X-Trace"));

    // The first reason stays: it names the first parameter that failed.
    QVERIFY(!VelParameterWriter::addHeaderParameter(headers, u"X-Other"_s, value, false, error));
    QVERIFY(error.contains(u"X-Trace"_s));
}

// Cookie values are percent-encoded, unlike header values, because a bare ; would separate two
// cookie pairs: s 1;x becomes s%201%3Bx.
void tst_VelParameterWriter::cookieParameter_data()
{
    QTest::addColumn<bool>("explode");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArrayList>("cookies");

    QTest::newRow("primitive, percent-encoded")
            << true << QJsonValue(u"s 1;x"_s) << QByteArrayList{ "session=s%201%3Bx" };
    QTest::newRow("array") << false << colors() << QByteArrayList{ "session=blue,black,brown" };
    // All the pairs share one Cookie field, joined by a semicolon and a space, and the name
    // session gives way to the keys.
    QTest::newRow("object, exploded: one pair per member")
            << true << rgb() << QByteArrayList{ "B=150; G=200; R=100" };
    QTest::newRow("null is left out") << true << QJsonValue(QJsonValue::Null) << QByteArrayList();
}

void tst_VelParameterWriter::cookieParameter()
{
    QFETCH(bool, explode);
    QFETCH(QJsonValue, value);
    QFETCH(QByteArrayList, cookies);

    QHttpHeaders headers;
    VelParameterWriter::addCookieParameter(headers, u"session"_s, value, explode);
    QCOMPARE(headers.values(QHttpHeaders::WellKnownHeader::Cookie), cookies);
}

QTEST_MAIN(tst_VelParameterWriter)
#include "tst_velparameterwriter.moc"
