/*
 * Checks how a JSON value becomes the text of a parameter. One group of rows names a style and
 * lets optionsFor() collect the texts from the getParamStyle functions, so those functions and
 * serializeJsonValue() are tested together. A second group passes hand-made options straight to
 * serializeJsonValue(), and a third covers convertJsonValueToString(). Since init() turns
 * unexpected warnings into failures, a row that provokes a warning has to announce it in its
 * warning column.
 */
#include <QtTest/QTest>

#include <Velmora/velconversion.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <string>

using namespace Qt::StringLiterals;
using Velmora::SerializationFlags;
using Velmora::SerializationOptions;

// addColumn<SerializationOptions>() and QFETCH need a metatype for the struct.
Q_DECLARE_METATYPE(SerializationOptions)

namespace {

// Plain ints, so that a combination such as explode | objectValue is an int too and fits the flags
// column; the test function turns it back with fromInt().
constexpr int explode = Velmora::Explode;
constexpr int objectValue = Velmora::ObjectValue;
constexpr int percentEncode = Velmora::PercentEncode;

// ignoreMessage() compares the whole message, so these must match the library's wording exactly. A
// changed text fails the row twice: the announced message is missing and the real one is
// unexpected.
const char emptyArrayWarning[] = "serializeArrayValue: array is empty!";
const char emptyObjectWarning[] = "Serialized QJsonValue::Object is empty!";

QJsonValue colors()
{
    return QJsonArray{ u"blue"_s, u"black"_s, u"brown"_s };
}

// Inserted as G, R, B: the output order must come from the keys.
QJsonValue rgb()
{
    QJsonObject object;
    object.insert(u"G"_s, 200);
    object.insert(u"R"_s, 100);
    object.insert(u"B"_s, 150);
    return object;
}

// The text must be an array holding the wanted value, as in "[9007199254740993]", because the
// parser expects an array or object at the top. A text that does not parse gives an Undefined
// value here rather than an error, so a typing mistake shows up only as a wrong result in the row.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array().at(0);
}

// The options a generated operation builds for a parameter.
SerializationOptions optionsFor(const QByteArray &style, const QString &name,
                                SerializationFlags flags)
{
    // The view borrows the bytes of style, which outlive the call; the length is passed along
    // instead of being searched for.
    const std::string_view view(style.constData(), size_t(style.size()));
    // The fields are filled by position: style, prefix, suffix, assign operator, delimiter, flags.
    // The last three texts are all strings, so swapping two would still compile. For form with
    // Explode and the name color they are "?", "color=", an empty assign operator and "&".
    return SerializationOptions{ std::string(view),
                                 Velmora::getParamStylePrefix(view),
                                 Velmora::getParamStyleSuffix(view, name, flags),
                                 Velmora::getParamStyleAssignOperator(view, flags),
                                 Velmora::getParamStyleDelimiter(view, flags),
                                 flags };
}

} // namespace

class tst_VelParameterSerialization : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void serializeInStyle_data();
    void serializeInStyle();
    void serializeWithGivenOptions_data();
    void serializeWithGivenOptions();
    void convertJsonValueToString_data();
    void convertJsonValueToString();
};

// Qt Test calls this before every data row, so the setting is in force for each of them.
void tst_VelParameterSerialization::init()
{
    QTest::failOnWarning();
}

// Each row must stream its values in the order of these columns and with exactly their types,
// hence the explicit QByteArray("form") and QJsonValue(...) around the literals.
void tst_VelParameterSerialization::serializeInStyle_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("warning");

    const QString color = u"color"_s;
    // An empty warning column means that the row must run without any warning.
    const QByteArray none;

    // The examples for the name color.
    QTest::newRow("form, Explode, array") << QByteArray("form") << explode << color << colors()
                                          << u"color=blue&color=black&color=brown"_s << none;
    // Without Explode the suffix "color=" is written once and the elements are joined with ",".
    // With it, every element gets its own "color=" and "&" goes between them.
    QTest::newRow("form, array") << QByteArray("form") << 0 << color << colors()
                                 << u"color=blue,black,brown"_s << none;
    // The suffix is empty for an exploded object in this style, so the name color does not appear;
    // the member keys take its place.
    QTest::newRow("form, Explode and ObjectValue, object")
            << QByteArray("form") << (explode | objectValue) << color << rgb()
            << u"B=150&G=200&R=100"_s << none;
    // Assign operator and delimiter are both "," here, so keys and values alternate in one flat
    // list after "color=".
    QTest::newRow("form, ObjectValue, object") << QByteArray("form") << objectValue << color
                                               << rgb() << u"color=B,150,G,200,R,100"_s << none;
    // The prefix ";" of this style is not part of the result.
    QTest::newRow("matrix, Explode, array") << QByteArray("matrix") << explode << color << colors()
                                            << u"color=blue;color=black;color=brown"_s << none;
    QTest::newRow("label, Explode, array")
            << QByteArray("label") << explode << color << colors() << u"blue.black.brown"_s << none;
    QTest::newRow("simple, Explode and ObjectValue, object")
            << QByteArray("simple") << (explode | objectValue) << color << rgb()
            << u"B=150,G=200,R=100"_s << none;
    // The "%20" is the delimiter text itself. It appears although PercentEncode is not set, and
    // has nothing to do with encoding the elements.
    QTest::newRow("spaceDelimited, array") << QByteArray("spaceDelimited") << 0 << color << colors()
                                           << u"color=blue%20black%20brown"_s << none;
    QTest::newRow("pipeDelimited, array") << QByteArray("pipeDelimited") << 0 << color << colors()
                                          << u"color=blue%7Cblack%7Cbrown"_s << none;
    // The suffix is the bare name, and each key follows it in brackets: "color" + "[B]" + "=" +
    // "150".
    QTest::newRow("deepObject, Explode and ObjectValue, object")
            << QByteArray("deepObject") << (explode | objectValue) << color << rgb()
            << u"color[B]=150&color[G]=200&color[R]=100"_s << none;
    // With PercentEncode the brackets are encoded as well, "[" to "%5B" and "]" to "%5D", while
    // "=" and "&" stay.
    QTest::newRow("deepObject, Explode, ObjectValue and PercentEncode, object")
            << QByteArray("deepObject") << (explode | objectValue | percentEncode) << color << rgb()
            << u"color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100"_s << none;
    // Explode has no effect on a single string: one suffix, then the encoded value.
    QTest::newRow("form, Explode and PercentEncode, the string a b")
            << QByteArray("form") << (explode | percentEncode) << color << QJsonValue(u"a b"_s)
            << u"color=a%20b"_s << none;

    // Arrays in the other styles: only exploded form and matrix repeat the name.
    QTest::newRow("matrix, array") << QByteArray("matrix") << 0 << color << colors()
                                   << u"color=blue,black,brown"_s << none;
    QTest::newRow("label, array") << QByteArray("label") << 0 << color << colors()
                                  << u"blue,black,brown"_s << none;
    QTest::newRow("simple, Explode, array") << QByteArray("simple") << explode << color << colors()
                                            << u"blue,black,brown"_s << none;
    QTest::newRow("spaceDelimited, Explode, array")
            << QByteArray("spaceDelimited") << explode << color << colors()
            << u"color=blue%20black%20brown"_s << none;
    QTest::newRow("pipeDelimited, Explode, array")
            << QByteArray("pipeDelimited") << explode << color << colors()
            << u"color=blue%7Cblack%7Cbrown"_s << none;
    // Style names are case-sensitive. "Form" is treated as an unknown style: its suffix is "color"
    // without "=", its delimiter is "&", and the name is not repeated, which gives
    // "colorblue&black&brown".
    QTest::newRow("Form (capital F), Explode, array")
            << QByteArray("Form") << explode << color << colors() << u"colorblue&black&brown"_s
            << none;
    // The bracket notation is for objects only; an array in this style comes out like one in an
    // unknown style.
    QTest::newRow("deepObject, Explode, array") << QByteArray("deepObject") << explode << color
                                                << colors() << u"colorblue&black&brown"_s << none;

    // Objects in the other styles.
    QTest::newRow("matrix, Explode and ObjectValue, object")
            << QByteArray("matrix") << (explode | objectValue) << color << rgb()
            << u"B=150;G=200;R=100"_s << none;
    QTest::newRow("matrix, ObjectValue, object") << QByteArray("matrix") << objectValue << color
                                                 << rgb() << u"color=B,150,G,200,R,100"_s << none;
    QTest::newRow("label, Explode and ObjectValue, object")
            << QByteArray("label") << (explode | objectValue) << color << rgb()
            << u"B=150.G=200.R=100"_s << none;
    // The suffix is empty in this style, so the name is missing even without Explode.
    QTest::newRow("simple, ObjectValue, object") << QByteArray("simple") << objectValue << color
                                                 << rgb() << u"B,150,G,200,R,100"_s << none;
    // "%7C" serves as assign operator and as delimiter, so keys and values cannot be told apart by
    // the separator, just as with the commas of form.
    QTest::newRow("pipeDelimited, ObjectValue, object")
            << QByteArray("pipeDelimited") << objectValue << color << rgb()
            << u"color=B%7C150%7CG%7C200%7CR%7C100"_s << none;
    // Keys sort by character code, not alphabetically: C (0x43), _ (0x5F), a (0x61), b (0x62).
    QTest::newRow("members in key order, not in the order of the JSON text")
            << QByteArray("form") << (explode | objectValue) << color
            << json(R"([{"b": 1, "a": 2, "_": 3, "C": 4}])") << u"C=4&_=3&a=2&b=1"_s << none;

    // Primitives.
    QTest::newRow("form, string") << QByteArray("form") << 0 << color << QJsonValue(u"blue"_s)
                                  << u"color=blue"_s << none;
    QTest::newRow("label, string")
            << QByteArray("label") << 0 << color << QJsonValue(u"blue"_s) << u"blue"_s << none;
    QTest::newRow("form, integral number")
            << QByteArray("form") << 0 << color << QJsonValue(100) << u"color=100"_s << none;
    // A whole double must not gain a decimal point or an exponent.
    QTest::newRow("form, whole number held as double")
            << QByteArray("form") << 0 << color << QJsonValue(100.0) << u"color=100"_s << none;
    QTest::newRow("form, fractional number")
            << QByteArray("form") << 0 << color << QJsonValue(2.5) << u"color=2.5"_s << none;
    QTest::newRow("form, negative number")
            << QByteArray("form") << 0 << color << QJsonValue(-0.125) << u"color=-0.125"_s << none;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. If the number passed through a
    // double on its way, the text would end in 992.
    QTest::newRow("form, large integral number")
            << QByteArray("form") << 0 << color << json("[9007199254740993]")
            << u"color=9007199254740993"_s << none;
    QTest::newRow("form, true") << QByteArray("form") << 0 << color << QJsonValue(true)
                                << u"color=true"_s << none;
    QTest::newRow("form, false") << QByteArray("form") << 0 << color << QJsonValue(false)
                                 << u"color=false"_s << none;
    QTest::newRow("form, array of numbers and booleans")
            << QByteArray("form") << 0 << color << json("[[1, 2.5, -3, true, false]]")
            << u"color=1,2.5,-3,true,false"_s << none;
    QTest::newRow("form, ObjectValue, object of numbers and booleans")
            << QByteArray("form") << objectValue << color
            << json(R"([{"a": 0.5, "b": true, "c": 7}])") << u"color=a,0.5,b,true,c,7"_s << none;

    // Percent-encoding of keys, values and elements only.
    QTest::newRow("PercentEncode, unicode and reserved characters in a string")
            << QByteArray("form") << percentEncode << color
            << QJsonValue(u"\u00e9 \u20ac/?#[]@!$&'()*+,;=%"_s)
            << u"color=%C3%A9%20%E2%82%AC%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%25"_s
            << none;
    QTest::newRow("PercentEncode leaves unreserved characters")
            << QByteArray("form") << percentEncode << color << QJsonValue(u"aZ09-._~"_s)
            << u"color=aZ09-._~"_s << none;
    // The "&" inside an element becomes "%26" while the "&" between elements stays raw, so the
    // text can still be split into its items.
    QTest::newRow("PercentEncode, exploded array elements")
            << QByteArray("form") << (explode | percentEncode) << color
            << QJsonValue(QJsonArray{ u"a b"_s, u"c&d"_s }) << u"color=a%20b&color=c%26d"_s << none;
    QTest::newRow("PercentEncode, object keys and values")
            << QByteArray("form") << (explode | objectValue | percentEncode) << color
            << json(R"([{"k y": "v=1", "\u00fc": "&"}])") << u"k%20y=v%3D1&%C3%BC=%26"_s << none;
    QTest::newRow("PercentEncode, deepObject key with reserved characters")
            << QByteArray("deepObject") << (explode | objectValue | percentEncode) << color
            << json(R"([{"a b": "x/y"}])") << u"color%5Ba%20b%5D=x%2Fy"_s << none;
    // The suffix "c o&l=" is copied as it is before each element, blank and "&" included. A name
    // that needs encoding has to be encoded before it gets here.
    QTest::newRow("PercentEncode leaves the name part alone")
            << QByteArray("form") << (explode | percentEncode) << u"c o&l"_s
            << QJsonValue(QJsonArray{ u"a b"_s, u"c"_s }) << u"c o&l=a%20b&c o&l=c"_s << none;

    // Nested values are not expanded.
    QTest::newRow("nested array and object elements")
            << QByteArray("form") << 0 << color << json(R"([[1, [2, 3], {"a": 1}, 4]])")
            << u"color=1,,,4"_s << none;
    // A nested value leaves its key and assign operator in place with nothing behind them, and
    // gives no warning.
    QTest::newRow("nested member values")
            << QByteArray("form") << (explode | objectValue) << color
            << json(R"([{"a": [1, 2], "b": {"c": 1}, "d": 2}])") << u"a=&b=&d=2"_s << none;
    // A null element is also written as empty text, so both commas remain and the positions of the
    // other elements are kept. Unlike a null at the top level, it gives no warning.
    QTest::newRow("null element") << QByteArray("form") << 0 << color << json("[[1, null, 2]]")
                                  << u"color=1,,2"_s << none;

    // What cannot be serialized.
    QTest::newRow("form, empty array")
            << QByteArray("form") << 0 << color << QJsonValue(QJsonArray()) << u"color="_s
            << QByteArray(emptyArrayWarning);
    // An empty array gives just the suffix. That is "color=" for form, and nothing for label,
    // whose suffix is empty.
    QTest::newRow("label, empty array")
            << QByteArray("label") << explode << color << QJsonValue(QJsonArray()) << QString()
            << QByteArray(emptyArrayWarning);
    // An empty object is handled differently from an empty array: the result is empty although the
    // suffix for these flags is "color=".
    QTest::newRow("form, empty object")
            << QByteArray("form") << objectValue << color << QJsonValue(QJsonObject()) << QString()
            << QByteArray(emptyObjectWarning);
    QTest::newRow("deepObject, empty object")
            << QByteArray("deepObject") << (explode | objectValue) << color
            << QJsonValue(QJsonObject()) << QString() << QByteArray(emptyObjectWarning);
    // A value that cannot be serialized still leaves the suffix in the result; only the warning
    // tells it apart from an empty string. The value is quoted in the message in its QDebug form.
    QTest::newRow("form, null") << QByteArray("form") << 0 << color << QJsonValue(QJsonValue::Null)
                                << u"color="_s
                                << QByteArray("Parameter serialization is not supported for the "
                                              "value: QJsonValue(null)");
    QTest::newRow("form, undefined")
            << QByteArray("form") << 0 << color << QJsonValue(QJsonValue::Undefined) << u"color="_s
            << QByteArray("Parameter serialization is not supported for "
                          "the value: QJsonValue(undefined)");
    // Only the bare name remains, because the suffix of this style has no "=".
    QTest::newRow("deepObject, null") << QByteArray("deepObject") << explode << color
                                      << QJsonValue(QJsonValue::Null) << u"color"_s
                                      << QByteArray("Parameter serialization is not supported for "
                                                    "the value: QJsonValue(null)");
}

void tst_VelParameterSerialization::serializeInStyle()
{
    QFETCH(QByteArray, style);
    QFETCH(int, flags);
    QFETCH(QString, name);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QFETCH(QByteArray, warning);

    // The message must be announced before the call that causes it. The row also fails if the
    // announced warning never comes.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    const SerializationOptions options
            = optionsFor(style, name, SerializationFlags::fromInt(flags));
    QCOMPARE(Velmora::serializeJsonValue(value, options), expected);
}

// Options written by hand, many of them combinations that the style functions do not produce. They
// show which fields serializeJsonValue() itself reads and that it takes their texts literally.
void tst_VelParameterSerialization::serializeWithGivenOptions_data()
{
    QTest::addColumn<SerializationOptions>("options");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("warning");

    const SerializationFlags noFlags;
    const SerializationFlags exploded(Velmora::Explode);

    // The caller has to put the prefix "?" in front; it is absent from "p=v".
    QTest::newRow("the prefix is never written")
            << SerializationOptions{ "form", u"?"_s, u"p="_s, QString(), u","_s, noFlags }
            << QJsonValue(u"v"_s) << u"p=v"_s << QByteArray();
    QTest::newRow("a suffix holding reserved characters stays as it is")
            << SerializationOptions{ "form",    u"?"_s, u"a b&c="_s,
                                     QString(), u"&"_s, exploded | Velmora::PercentEncode }
            << QJsonValue(QJsonArray{ u"x y"_s, u"z"_s }) << u"a b&c=x%20y&a b&c=z"_s
            << QByteArray();
    // Both texts hold a blank, which would become "%20" if they were encoded. Only the blank
    // within the value "1 2" does.
    QTest::newRow("delimiter and assign operator are not encoded")
            << SerializationOptions{ "simple", QString(), QString(),
                                     u" :"_s,  u" |"_s,   Velmora::PercentEncode }
            << json(R"([{"a": "1 2", "b": "3"}])") << u"a :1%202 |b :3"_s << QByteArray();
    // With an empty delimiter there is nothing to strip after the last member; cutting one
    // character regardless would turn "R=100" into "R=10".
    QTest::newRow("empty delimiter in an object: nothing removed at the end")
            << SerializationOptions{ "form", QString(), u"p:"_s, u"="_s, QString(), noFlags }
            << rgb() << u"p:B=150G=200R=100"_s << QByteArray();
    // Here two characters must go, or the result would end in "&".
    QTest::newRow("multi-character delimiter removed whole at the end")
            << SerializationOptions{ "form", QString(), QString(), u"="_s, u"&&"_s, noFlags }
            << rgb() << u"B=150&&G=200&&R=100"_s << QByteArray();
    QTest::newRow("empty delimiter in an array")
            << SerializationOptions{ "form", QString(), u"p="_s, QString(), QString(), noFlags }
            << colors() << u"p=blueblackbrown"_s << QByteArray();
    // Repeating the suffix depends on form and Explode, not on the delimiter: the same options
    // without Explode give "p=blueblackbrown".
    QTest::newRow("empty delimiter in an exploded form array repeats the suffix")
            << SerializationOptions{ "form", QString(), u"p="_s, QString(), QString(), exploded }
            << colors() << u"p=bluep=blackp=brown"_s << QByteArray();
    // The type of the value decides how it is written. The flag only matters to the functions that
    // choose the texts; the object rows here work without it.
    QTest::newRow("ObjectValue is not read: an array stays an array")
            << SerializationOptions{ "form", QString(), u"p="_s,
                                     u"="_s, u"&"_s,    exploded | Velmora::ObjectValue }
            << colors() << u"p=blue&p=black&p=brown"_s << QByteArray();
    // The brackets depend on the style name alone, as Explode is not set.
    QTest::newRow("deepObject with empty suffix and delimiter") << SerializationOptions{
        "deepObject", QString(), QString(), u":"_s, QString(), noFlags
    } << rgb() << u"[B]:150[G]:200[R]:100"_s << QByteArray();
    // Keys that look like QString::arg() placeholders. If the result were built by chained arg()
    // calls, a later one could replace the "%1" that came from the key.
    QTest::newRow("deepObject key holding %1 is put in once")
            << SerializationOptions{ "deepObject", QString(), u"p"_s, u"="_s, u"&"_s, noFlags }
            << json(R"([{"%1": "x", "%2": "y"}])") << u"p[%1]=x&p[%2]=y"_s << QByteArray();
    QTest::newRow("empty array without suffix")
            << SerializationOptions{ "form", u"?"_s, QString(), u"="_s, u"&"_s, exploded }
            << QJsonValue(QJsonArray()) << QString() << QByteArray(emptyArrayWarning);
    // The suffix "p=" is dropped, whereas an empty array would keep it.
    QTest::newRow("empty object with a suffix gives the empty text")
            << SerializationOptions{ "form", u"?"_s, u"p="_s, u"="_s, u"&"_s, noFlags }
            << QJsonValue(QJsonObject()) << QString() << QByteArray(emptyObjectWarning);
}

void tst_VelParameterSerialization::serializeWithGivenOptions()
{
    QFETCH(SerializationOptions, options);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QFETCH(QByteArray, warning);

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    QCOMPARE(Velmora::serializeJsonValue(value, options), expected);
}

// Arrays and objects become compact JSON, scalars become their plain text, and null and undefined
// become an empty string.
void tst_VelParameterSerialization::convertJsonValueToString_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("array of 1 and 2") << json("[[1, 2]]") << u"[1,2]"_s;
    // Strings inside a container are quoted, and the members of the inner object come out sorted
    // by key.
    QTest::newRow("nested array and object") << json(R"([[1, [true, null], {"b": 1, "a": "x y"}]])")
                                             << uR"([1,[true,null],{"a":"x y","b":1}])"_s;
    QTest::newRow("object in key order")
            << json(R"([{"b": [1], "a": {"c": 2}}])") << uR"({"a":{"c":2},"b":[1]})"_s;
    QTest::newRow("array with unicode string")
            << QJsonValue(QJsonArray{ u"\u00e9\u20ac"_s }) << u"[\"\u00e9\u20ac\"]"_s;
    QTest::newRow("empty array") << QJsonValue(QJsonArray()) << u"[]"_s;
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << u"{}"_s;
    // No quotes around a string at the top level, unlike one inside an array.
    QTest::newRow("string") << QJsonValue(u"blue sky"_s) << u"blue sky"_s;
    QTest::newRow("true") << QJsonValue(true) << u"true"_s;
    QTest::newRow("false") << QJsonValue(false) << u"false"_s;
    QTest::newRow("integral number") << QJsonValue(100) << u"100"_s;
    QTest::newRow("fractional number") << QJsonValue(2.5) << u"2.5"_s;
    // No warning is allowed here because of init(), although serializeJsonValue() does warn about
    // such values.
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << QString();
}

void tst_VelParameterSerialization::convertJsonValueToString()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    // QString compares a null and an empty string as equal, so a row expecting QString() accepts
    // either.
    QCOMPARE(Velmora::convertJsonValueToString(value), expected);
}

QTEST_GUILESS_MAIN(tst_VelParameterSerialization)
#include "tst_velparameterserialization.moc"
