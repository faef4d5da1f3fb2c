/*
 * Checks the free conversion functions of Velmora between plain Qt or C++ values and text, JSON
 * values or raw bytes. The _data functions store the target type as a name next to values packed
 * in QVariant, and withType turns that name back into a compile-time type, so one test body serves
 * every row. Conversions that write into a target start from a known initial value, because what a
 * failed call leaves behind is checked along with its result. A MessageCapture compares the logged
 * lines in the same step, and static_asserts settle at compile time which argument types are
 * accepted.
 */
#include <QtTest/QTest>

#include <Velmora/velconversion.h>

#include "messagecapture.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;
using VelmoraTest::MessageCapture;

namespace {

// An empty tag that carries a type as a function argument. A generic lambda reads it back with
// typename decltype(tag)::type, so no T has to be constructed or copied to select one.
template<typename T>
struct Type
{
    using type = T;
};

// Calls f with a Type<T> tag for the target type named in a test row.
template<typename F>
void withType(const QByteArray &name, F &&f)
{
    // The body of f is instantiated for every type listed here, whichever branch runs, so it must
    // compile for all of them. A type that one caller cannot handle has to be cut out there with
    // if constexpr. A new type name in a _data function needs a branch here, or its rows end in
    // QFAIL.
    if (name == "QString")
        f(Type<QString>());
    else if (name == "QDate")
        f(Type<QDate>());
    else if (name == "QByteArray")
        f(Type<QByteArray>());
    else if (name == "int")
        f(Type<int>());
    else if (name == "qint64")
        f(Type<qint64>());
    else if (name == "bool")
        f(Type<bool>());
    else if (name == "float")
        f(Type<float>());
    else if (name == "double")
        f(Type<double>());
    else if (name == "QJsonValue")
        f(Type<QJsonValue>());
    else
        QFAIL(("unknown type " + name).constData());
}

// Runs the current row of a text or byte conversion (columns type, initial,
// result, target, debugMessages): convert gets a target of the row's type
// holding the initial value; the result, the target afterwards and the
// debug lines logged must be those of the row. Neither family converts into
// a QJsonValue.
template<typename Convert>
void checkConversionInto(Convert convert)
{
    // Columns are fetched by name and exact type, so a _data function that uses this helper must
    // declare these five with the same types. The input column is fetched by the caller, since it
    // is a QString in one family and a QByteArray in the other.
    QFETCH(QByteArray, type);
    QFETCH(QVariant, initial);
    QFETCH(bool, result);
    QFETCH(QVariant, target);
    QFETCH(QStringList, debugMessages);

    // A failing QCOMPARE or QFAIL returns from the lambda only, not from the test function.
    // Nothing may follow this call that relies on the comparisons having passed.
    withType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // The constexpr branch keeps convert(value) from being instantiated with a QJsonValue
        // target, for which these families have no conversion. With a plain if the file would not
        // compile.
        if constexpr (std::is_same_v<T, QJsonValue>) {
            QFAIL("no such conversion");
        } else {
            // The target is filled before the capture starts, so that only messages from the
            // conversion itself are counted.
            T value = initial.value<T>();
            const MessageCapture capture;
            QCOMPARE(convert(value), result);
            QCOMPARE(value, target.value<T>());
            // The texts are compared for debug messages alone, then the total count is compared
            // with the same list. A row that expects one debug line therefore also fails if a
            // message of another severity is logged beside it.
            QCOMPARE(capture.texts(QtDebugMsg), debugMessages);
            QCOMPARE(capture.count(), debugMessages.size());
        }
    });
}

// Parses JSON text and returns the first element of its array. The value has to be wrapped in
// brackets, as in [-12], because a QJsonDocument has an array or object at its root. Unlike
// QJsonValue(double), this route keeps a whole number as a 64-bit integer. Text that does not
// parse gives an undefined value.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array().at(0);
}

// Detects whether toStringValue can be called with a T. The specialization below is chosen only if
// the call expression is well formed; otherwise substitution fails silently and this false default
// remains.
template<typename T, typename = void>
struct HasToStringValue : std::false_type
{
};
template<typename T>
struct HasToStringValue<T, std::void_t<decltype(Velmora::toStringValue(std::declval<T>()))>>
    : std::true_type
{
};
// The same detection for toJsonValue. The two are kept apart because a type may be accepted by one
// function and not by the other.
template<typename T, typename = void>
struct HasToJsonValue : std::false_type
{
};
template<typename T>
struct HasToJsonValue<T, std::void_t<decltype(Velmora::toJsonValue(std::declval<T>()))>>
    : std::true_type
{
};

// Pointers other than string literals must not compile instead of turning
// into the bool true.
static_assert(HasToStringValue<const char *>::value && HasToJsonValue<const char *>::value);
// Any object pointer converts to bool by a standard conversion, so a bool overload alone would
// accept this argument and yield "true".
static_assert(!HasToStringValue<const char16_t *>::value);
static_assert(!HasToJsonValue<const char16_t *>::value);
// Passing a model by pointer instead of by reference is the likely slip here; it has to fail to
// compile rather than produce a bool.
static_assert(!HasToStringValue<const Velmora::VelObject *>::value);
static_assert(!HasToJsonValue<Velmora::VelObject *>::value);
// long and qsizetype need not be the same type as int or qint64, so acceptance is asserted for
// them separately.
static_assert(HasToStringValue<long>::value && HasToJsonValue<qsizetype>::value);

// Expected target of the float overflow row: 1e40 lies above the largest float, about 3.4e38.
constexpr float floatInfinity = std::numeric_limits<float>::infinity();

} // namespace

// Qt Test runs the private slots and pairs each test with the slot of the same name plus _data,
// which must therefore be renamed together. The last test has no such partner and runs once.
class tst_VelConversion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void toStringValue_data();
    void toStringValue();
    void toJsonValue_data();
    void toJsonValue();
    void fromStringValue_data();
    void fromStringValue();
    void fromJsonValue_data();
    void fromJsonValue();
    void fromByteArray_data();
    void fromByteArray();
    void commonArgumentsPickTheIntendedOverload();
};

// Runs before every test function and every data row. The setting lasts for one test only, so it
// is repeated here; setting it once for the whole class would not cover later tests. Debug
// messages are unaffected, which is why the rows list those themselves.
void tst_VelConversion::init()
{
    QTest::failOnWarning();
}

// Rows for values turned into text. An invalid date or variant gives an empty string, and numbers
// use a form that does not depend on a locale.
void tst_VelConversion::toStringValue_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const char *type, const QVariant &value,
                        const QString &expected) {
        // The type goes into the row name, so the same label can be used for several types:
        // "invalid" becomes "QVariant: invalid" and "QDate: invalid".
        QTest::addRow("%s: %s", type, name) << QByteArray(type) << value << expected;
    };
    row("text", "QString", u"a b\u00e9"_s, u"a b\u00e9"_s);
    row("empty", "QString", QString(), QString());
    row("number", "QVariant", QVariant(42), u"42"_s);
    row("double", "QVariant", QVariant(2.5), u"2.5"_s);
    row("bool", "QVariant", QVariant(true), u"true"_s);
    row("invalid", "QVariant", QVariant(), QString());
    row("leap day", "QDate", QDate(2024, 2, 29), u"2024-02-29"_s);
    row("invalid", "QDate", QDate(), QString());
    row("ASCII", "QByteArray", QByteArray("abc"), u"abc"_s);
    // The five bytes decode to two characters, é and €. As text a byte array is read as UTF-8,
    // while toJsonValue encodes the same type as base64.
    row("UTF-8, no base64", "QByteArray", QByteArray("\xc3\xa9\xe2\x82\xac"), u"\u00e9\u20ac"_s);
    row("zero", "int", 0, u"0"_s);
    row("negative", "int", -42, u"-42"_s);
    // The minimum has no positive counterpart in its type, so an implementation that negates first
    // and prints a minus sign would overflow here.
    row("minimum", "int", std::numeric_limits<int>::min(), u"-2147483648"_s);
    row("three billion", "qint64", QVariant::fromValue(qint64(3000000000)), u"3000000000"_s);
    row("minimum", "qint64", QVariant::fromValue(std::numeric_limits<qint64>::min()),
        u"-9223372036854775808"_s);
    row("true", "bool", true, u"true"_s);
    row("false", "bool", false, u"false"_s);
    // A float is widened to double before it is printed. 0.1f is really 0.100000001490116..., and
    // the shortest text that reads back as that double is 0.10000000149011612, not 0.1. Values
    // such as 1.5 are exact in both types and show no difference.
    row("0.1 shows the widened double", "float", QVariant::fromValue(0.1f),
        u"0.10000000149011612"_s);
    row("1.5", "float", QVariant::fromValue(1.5f), u"1.5"_s);
    row("100", "float", QVariant::fromValue(100.0f), u"100"_s);
    row("0.1", "double", 0.1, u"0.1"_s);
    row("100", "double", 100.0, u"100"_s);
    row("negative fraction", "double", -2.25, u"-2.25"_s);
    // Whole numbers of this size stay in plain digits. The next two rows fix the exponent form for
    // very large and very small values: a sign is written for positive exponents and there are at
    // least two exponent digits.
    row("large whole number", "double", 123456789012.0, u"123456789012"_s);
    row("1e21", "double", 1e21, u"1e+21"_s);
    row("1e-7", "double", 1e-7, u"1e-07"_s);
}

void tst_VelConversion::toStringValue()
{
    QFETCH(QByteArray, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    const MessageCapture capture;
    // QVariant is handled apart because withType has no tag for it. Here the column's value is the
    // argument itself and must not be unpacked first.
    if (type == "QVariant") {
        QCOMPARE(Velmora::toStringValue(value), expected);
    } else {
        withType(type, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QCOMPARE(Velmora::toStringValue(value.value<T>()), expected);
        });
    }
    // Without a severity argument the comparison covers all messages: turning a value into text
    // must log nothing, even for an invalid date.
    QCOMPARE(capture.texts(), QStringList());
}

// Rows for values turned into JSON. Numbers and bools must stay JSON numbers and bools, while
// dates and bytes become strings.
void tst_VelConversion::toJsonValue_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonValue>("expected");

    const auto row = [](const char *name, const char *type, const QVariant &value,
                        const QJsonValue &expected) {
        QTest::addRow("%s: %s", type, name) << QByteArray(type) << value << expected;
    };
    row("text", "QString", u"blue"_s, QJsonValue(u"blue"_s));
    row("empty", "QString", QString(), QJsonValue(QString()));
    // The object sits inside an array only because json() returns the first element; the value
    // under test is {"a": [1]}.
    row("object copied", "QJsonValue", QVariant::fromValue(json(R"([{"a": [1]}])")),
        json(R"([{"a": [1]}])"));
    row("null copied", "QJsonValue", QVariant::fromValue(QJsonValue()), QJsonValue());
    row("leap day", "QDate", QDate(2024, 2, 29), QJsonValue(u"2024-02-29"_s));
    row("abc is base64", "QByteArray", QByteArray("abc"), QJsonValue(u"YWJj"_s));
    // Two bytes fill only three base64 digits, so the fourth place must hold the padding
    // character.
    row("padded", "QByteArray", QByteArray("ab"), QJsonValue(u"YWI="_s));
    // The bits of fb ff split into the six-bit groups 62, 63 and 60, giving "+/8=". The URL
    // alphabet would give "-_8=", so this row tells the two apart.
    row("standard alphabet", "QByteArray", QByteArray("\xfb\xff"), QJsonValue(u"+/8="_s));
    row("empty", "QByteArray", QByteArray(), QJsonValue(QString()));
    row("negative", "int", -42, QJsonValue(-42));
    row("three billion", "qint64", QVariant::fromValue(qint64(3000000000)),
        QJsonValue(qint64(3000000000)));
    row("true", "bool", true, QJsonValue(true));
    row("false", "bool", false, QJsonValue(false));
    // Widening 0.1f gives about 0.10000000149, and that is the number JSON holds. The double row
    // below keeps 0.1.
    row("0.1 widened", "float", QVariant::fromValue(0.1f), QJsonValue(double(0.1f)));
    row("0.1", "double", 0.1, QJsonValue(0.1));
}

void tst_VelConversion::toJsonValue()
{
    QFETCH(QByteArray, type);
    QFETCH(QVariant, value);
    QFETCH(QJsonValue, expected);

    const MessageCapture capture;
    withType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const QJsonValue result = Velmora::toJsonValue(value.value<T>());
        // The kind is compared before the content, so a number delivered as a string is reported
        // as a wrong kind.
        QCOMPARE(result.type(), expected.type());
        QCOMPARE(result, expected);
    });
    QCOMPARE(capture.texts(), QStringList());
}

// Rows for text read into a target. The initial value mostly differs from the expected one, which
// shows whether the target was written. What a failure leaves behind depends on the type: numbers
// become 0, dates keep their old value, and bools are written even when the call returns false.
void tst_VelConversion::fromStringValue_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QVariant>("target");
    QTest::addColumn<QStringList>("debugMessages");

    const auto row
            = [](const char *name, const char *type, const QString &text, const QVariant &initial,
                 bool result, const QVariant &target, const QStringList &messages = QStringList()) {
                  QTest::addRow("%s: %s", type, name)
                          << QByteArray(type) << text << initial << result << target << messages;
              };
    const QStringList dateInvalid = { u"Date is invalid"_s };

    row("text", "QString", u"abc"_s, u"old"_s, true, u"abc"_s);
    // Empty text counts as a failure but still clears a QString. For a QByteArray target, further
    // down, the old bytes stay.
    row("empty text empties the target", "QString", QString(), u"old"_s, false, QString());

    row("ISO date", "QDate", u"2024-02-29"_s, QDate(2000, 1, 1), true, QDate(2024, 2, 29));
    row("into an invalid date", "QDate", u"1999-12-31"_s, QDate(), true, QDate(1999, 12, 31));
    // Empty text fails without a message, whereas text that is present but not a date logs one
    // line. In both cases the old date remains.
    row("empty text, silent", "QDate", QString(), QDate(2000, 1, 1), false, QDate(2000, 1, 1));
    // 2023 is not a leap year, so the format is right but the day does not exist. It is treated
    // like text in a wrong format.
    row("no such day", "QDate", u"2023-02-29"_s, QDate(2000, 1, 1), false, QDate(2000, 1, 1),
        dateInvalid);
    row("not ISO", "QDate", u"29.02.2024"_s, QDate(2000, 1, 1), false, QDate(2000, 1, 1),
        dateInvalid);

    row("text as UTF-8", "QByteArray", u"a\u00e9"_s, QByteArray("old"), true,
        QByteArray("a\xc3\xa9"));
    row("empty text leaves the target", "QByteArray", QString(), QByteArray("old"), false,
        QByteArray("old"));

    row("42", "int", u"42"_s, 5, true, 42);
    row("negative", "int", u"-7"_s, 5, true, -7);
    row("surrounding spaces", "int", u" 7 "_s, 5, true, 7);
    row("3.0 is not an int", "int", u"3.0"_s, 5, false, 0);
    row("not a number", "int", u"abc"_s, 5, false, 0);
    row("empty", "int", QString(), 5, false, 0);
    row("maximum", "int", u"2147483647"_s, 5, true, 2147483647);
    // 3000000000 exceeds the int maximum of 2147483647. The target becomes 0, not a wrapped value
    // and not the old 5.
    row("three billion overflows", "int", u"3000000000"_s, 5, false, 0);
    row("below the minimum", "int", u"-2147483649"_s, 5, false, 0);

    row("three billion", "qint64", u"3000000000"_s, QVariant::fromValue(qint64(5)), true,
        QVariant::fromValue(qint64(3000000000)));
    // One more than the largest qint64, 9223372036854775807.
    row("beyond qint64", "qint64", u"9223372036854775808"_s, QVariant::fromValue(qint64(5)), false,
        QVariant::fromValue(qint64(0)));
    row("not a number", "qint64", u"x"_s, QVariant::fromValue(qint64(5)), false,
        QVariant::fromValue(qint64(0)));

    row("true", "bool", u"true"_s, false, true, true);
    row("false", "bool", u"false"_s, true, true, false);
    // Result and target follow different rules for bool. The call succeeds for the exact texts
    // "true" and "false" only, yet the target is always assigned: false for empty text, "0" and
    // "False", true for the other texts tried here. A caller that ignores the result still sees a
    // changed value.
    row("TRUE sets true but fails", "bool", u"TRUE"_s, false, false, true);
    row("0 sets false and fails", "bool", u"0"_s, true, false, false);
    row("False sets false but fails", "bool", u"False"_s, true, false, false);
    row("empty sets false and fails", "bool", QString(), true, false, false);
    row("yes sets true but fails", "bool", u"yes"_s, false, false, true);
    row("spaces around true fail", "bool", u" true"_s, false, false, true);

    row("0.1", "float", u"0.1"_s, QVariant::fromValue(2.0f), true, QVariant::fromValue(0.1f));
    row("not a number", "float", u"x"_s, QVariant::fromValue(2.0f), false,
        QVariant::fromValue(0.0f));
    // Overflow is the one failing float case that does not leave 0: the infinity is stored and the
    // call returns false.
    row("overflow", "float", u"1e40"_s, QVariant::fromValue(2.0f), false,
        QVariant::fromValue(floatInfinity));

    row("0.1", "double", u"0.1"_s, 2.0, true, 0.1);
    row("exponent", "double", u"1e3"_s, 2.0, true, 1000.0);
    row("not a number", "double", u"x"_s, 2.0, false, 0.0);
    row("empty", "double", QString(), 2.0, false, 0.0);
}

void tst_VelConversion::fromStringValue()
{
    QFETCH(QString, text);
    // The auto & parameter lets the type picked by withType select the overload, and the target is
    // changed in place.
    checkConversionInto([&](auto &value) { return Velmora::fromStringValue(text, value); });
}

// Rows for JSON read into a target. A value of the wrong JSON kind is rejected and the target
// keeps its old content. This differs from text input, where a failed number conversion stores 0.
void tst_VelConversion::fromJsonValue_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QVariant>("target");

    const auto row = [](const char *name, const char *type, const QJsonValue &value,
                        const QVariant &initial, bool result, const QVariant &target) {
        QTest::addRow("%s: %s", type, name)
                << QByteArray(type) << value << initial << result << target;
    };
    const auto int64 = [](qint64 value) { return QVariant::fromValue(value); };
    const auto single = [](float value) { return QVariant::fromValue(value); };

    row("string", "QString", QJsonValue(u"abc"_s), u"old"_s, true, u"abc"_s);
    // An empty JSON string is a proper value for a QString and succeeds, while empty text in
    // fromStringValue fails.
    row("empty string", "QString", QJsonValue(QString()), u"old"_s, true, QString());
    row("number is rejected", "QString", QJsonValue(42), u"old"_s, false, u"old"_s);
    row("null is rejected", "QString", QJsonValue(), u"old"_s, false, u"old"_s);

    row("ISO date", "QDate", QJsonValue(u"2024-02-29"_s), QDate(2000, 1, 1), true,
        QDate(2024, 2, 29));
    // The kind is right here, so the parsed date is stored although it is invalid, and only the
    // result tells of the failure. A number, two rows down, never gets that far and leaves the old
    // date.
    row("unparsable string is stored", "QDate", QJsonValue(u"bad"_s), QDate(2000, 1, 1), false,
        QDate());
    row("number is rejected", "QDate", QJsonValue(20240229), QDate(2000, 1, 1), false,
        QDate(2000, 1, 1));

    row("YWJj is abc", "QByteArray", QJsonValue(u"YWJj"_s), QByteArray("old"), true,
        QByteArray("abc"));
    row("padded", "QByteArray", QJsonValue(u"YWI="_s), QByteArray("old"), true, QByteArray("ab"));
    // An empty string is of the right kind, so the target is overwritten with no bytes, but the
    // result is still false.
    row("empty string", "QByteArray", QJsonValue(QString()), QByteArray("old"), false,
        QByteArray());
    row("number is rejected", "QByteArray", QJsonValue(1), QByteArray("old"), false,
        QByteArray("old"));

    // JSON has a single number type, so 3.0 counts as the integer 3, although the text "3.0" is
    // refused by fromStringValue.
    row("3.0 is 3", "int", QJsonValue(3.0), 5, true, 3);
    row("integer from JSON text", "int", json("[-12]"), 5, true, -12);
    row("minimum", "int", QJsonValue(-2147483648.0), 5, true, std::numeric_limits<int>::min());
    row("2.5 is rejected", "int", QJsonValue(2.5), 5, false, 5);
    row("three billion is rejected", "int", QJsonValue(3e9), 5, false, 5);
    // 2147483648 is the int maximum plus one. Together with the minimum row above it pins the
    // edges of the range check; 1e20 below does not even fit a qint64.
    row("just above the maximum", "int", QJsonValue(2147483648.0), 5, false, 5);
    row("beyond qint64", "int", QJsonValue(1e20), 5, false, 5);
    row("string is rejected", "int", QJsonValue(u"3"_s), 5, false, 5);
    row("bool is rejected", "int", QJsonValue(true), 5, false, 5);

    row("three billion", "qint64", QJsonValue(3e9), int64(5), true, int64(3000000000));
    // 9007199254740993 is 2 to the 53rd plus 1, which a double cannot hold: it would round to
    // ...992. The row passes only if the integer is read without a detour through double.
    row("integer from JSON text", "qint64", json("[9007199254740993]"), int64(5), true,
        int64(9007199254740993));
    row("2.5 is rejected", "qint64", QJsonValue(2.5), int64(5), false, int64(5));
    row("beyond qint64", "qint64", QJsonValue(1e20), int64(5), false, int64(5));
    row("string is rejected", "qint64", QJsonValue(u"3"_s), int64(5), false, int64(5));

    row("true", "bool", QJsonValue(true), false, true, true);
    row("false", "bool", QJsonValue(false), true, true, false);
    row("number is rejected", "bool", QJsonValue(1), false, false, false);
    row("string is rejected", "bool", QJsonValue(u"true"_s), false, false, false);

    row("0.1 narrowed", "float", QJsonValue(0.1), single(2), true, single(0.1f));
    row("integer from JSON text", "float", json("[100]"), single(2), true, single(100));
    row("string is rejected", "float", QJsonValue(u"1"_s), single(2), false, single(2));

    row("0.1", "double", QJsonValue(0.1), 2.0, true, 0.1);
    row("integer from JSON text", "double", json("[3000000000]"), 2.0, true, 3e9);
    row("bool is rejected", "double", QJsonValue(true), 2.0, false, 2.0);
    row("null is rejected", "double", QJsonValue(), 2.0, false, 2.0);

    // A QJsonValue target takes whatever it is given, null and undefined included, and reports
    // success each time.
    const QVariant old = QVariant::fromValue(QJsonValue(u"old"_s));
    row("object", "QJsonValue", json(R"([{"a": 1}])"), old, true,
        QVariant::fromValue(json(R"([{"a": 1}])")));
    row("null", "QJsonValue", QJsonValue(), old, true, QVariant::fromValue(QJsonValue()));
    row("undefined", "QJsonValue", QJsonValue(QJsonValue::Undefined), old, true,
        QVariant::fromValue(QJsonValue(QJsonValue::Undefined)));
}

void tst_VelConversion::fromJsonValue()
{
    QFETCH(QByteArray, type);
    QFETCH(QJsonValue, value);
    QFETCH(QVariant, initial);
    QFETCH(bool, result);
    QFETCH(QVariant, target);

    // The loop through checkConversionInto is not used because here the target is the first
    // argument, QJsonValue is a valid target type and there is no message column.
    withType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        T converted = initial.value<T>();
        const MessageCapture capture;
        QCOMPARE(Velmora::fromJsonValue(converted, value), result);
        QCOMPARE(converted, target.value<T>());
        // Every row must be silent, so the unparsable date that logs a line when read from text or
        // bytes logs nothing when it comes from JSON.
        QCOMPARE(capture.texts(), QStringList());
    });
}

// Rows for raw bytes read into a target. Most results match those for text, but empty input clears
// a QByteArray here, and a failed bool conversion leaves its target alone.
void tst_VelConversion::fromByteArray_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QVariant>("target");
    QTest::addColumn<QStringList>("debugMessages");

    const auto row = [](const char *name, const char *type, const QByteArray &bytes,
                        const QVariant &initial, bool result, const QVariant &target,
                        const QStringList &messages = QStringList()) {
        QTest::addRow("%s: %s", type, name)
                << QByteArray(type) << bytes << initial << result << target << messages;
    };

    row("UTF-8", "QString", QByteArray("a\xc3\xa9"), u"old"_s, true, u"a\u00e9"_s);
    row("empty bytes empty the target", "QString", QByteArray(), u"old"_s, false, QString());

    // The length is passed explicitly, since the constructor taking only a pointer would stop at
    // the zero byte and keep just "a".
    row("bytes", "QByteArray", QByteArray("a\0b", 3), QByteArray("old"), true,
        QByteArray("a\0b", 3));
    row("empty bytes empty the target", "QByteArray", QByteArray(), QByteArray("old"), false,
        QByteArray());

    row("ISO date", "QDate", QByteArray("2024-02-29"), QDate(2000, 1, 1), true, QDate(2024, 2, 29));
    row("empty, silent", "QDate", QByteArray(), QDate(2000, 1, 1), false, QDate(2000, 1, 1));
    row("not a date", "QDate", QByteArray("soon"), QDate(2000, 1, 1), false, QDate(2000, 1, 1),
        { u"Date is invalid"_s });

    row("42", "int", QByteArray("42"), 5, true, 42);
    row("3.0 is not an int", "int", QByteArray("3.0"), 5, false, 0);
    // With automatic base detection this would read as 16. Base 10 stops at the x and fails.
    row("hexadecimal is not base 10", "int", QByteArray("0x10"), 5, false, 0);
    row("three billion overflows", "int", QByteArray("3000000000"), 5, false, 0);

    row("three billion", "qint64", QByteArray("3000000000"), QVariant::fromValue(qint64(5)), true,
        QVariant::fromValue(qint64(3000000000)));
    row("not a number", "qint64", QByteArray("x"), QVariant::fromValue(qint64(5)), false,
        QVariant::fromValue(qint64(0)));

    row("true", "bool", QByteArray("true"), false, true, true);
    row("false", "bool", QByteArray("false"), true, true, false);
    // The bytes must match exactly, without trimming. On a mismatch the target is untouched: false
    // stays false here, and in the next row true stays true, although "false " is nearly the other
    // value.
    row("true and a line feed", "bool", QByteArray("true\n"), false, false, false);
    row("false and a space", "bool", QByteArray("false "), true, false, true);
    row("TRUE", "bool", QByteArray("TRUE"), false, false, false);
    row("0", "bool", QByteArray("0"), true, false, true);
    row("empty", "bool", QByteArray(), true, false, true);

    row("0.1", "float", QByteArray("0.1"), QVariant::fromValue(2.0f), true,
        QVariant::fromValue(0.1f));
    row("not a number", "float", QByteArray("x"), QVariant::fromValue(2.0f), false,
        QVariant::fromValue(0.0f));

    row("2.5", "double", QByteArray("2.5"), 1.0, true, 2.5);
    // The decimal separator is a point, so a comma makes the whole input fail and 0.0 is stored,
    // not 2.
    row("not a number", "double", QByteArray("2,5"), 1.0, false, 0.0);
}

void tst_VelConversion::fromByteArray()
{
    QFETCH(QByteArray, bytes);
    checkConversionInto([&](auto &value) { return Velmora::fromByteArray(bytes, value); });
}

// Calls generated code writes without casts: literals, sizes and the 64-bit
// integer types of the platform.
void tst_VelConversion::commonArgumentsPickTheIntendedOverload()
{
    // A literal decays to const char *, for which conversion to bool would rank above the
    // user-defined conversion to QString. Getting the text back, decoded as UTF-8, shows that a
    // text overload is chosen.
    QCOMPARE(Velmora::toStringValue("plain \xc3\xa9"), u"plain \u00e9"_s);
    QCOMPARE(Velmora::toJsonValue("text"), QJsonValue(u"text"_s));
    QCOMPARE(Velmora::toStringValue(u"text"_s), u"text"_s);
    QCOMPARE(Velmora::toStringValue(QStringLiteral("text")), u"text"_s);

    const QList<int> list = { 1, 2, 3 };
    QCOMPARE(Velmora::toStringValue(list.size()), u"3"_s);
    // std::int64_t is long on some platforms and long long on others, while qint64 is long long.
    // An integer type without an exact overload could make the call ambiguous between the int,
    // qint64, bool and floating-point ones.
    QCOMPARE(Velmora::toStringValue(std::int64_t(-3000000000)), u"-3000000000"_s);
    QCOMPARE(Velmora::toStringValue(long(7)), u"7"_s);
    QCOMPARE(Velmora::toStringValue(qsizetype(8)), u"8"_s);
    // short is promoted to int, which ranks above its other conversions.
    QCOMPARE(Velmora::toStringValue(short(-2)), u"-2"_s);
    QCOMPARE(Velmora::toStringValue(7LL), u"7"_s);
    QCOMPARE(Velmora::toStringValue(1.0f / 4), u"0.25"_s);

    const QJsonValue wide = Velmora::toJsonValue(std::int64_t(3000000000));
    // JSON reports every number as a double, even one held as an integer, so toInteger is needed
    // to check the full 64-bit value.
    QVERIFY(wide.isDouble());
    QCOMPARE(wide.toInteger(), qint64(3000000000));
    QCOMPARE(Velmora::toJsonValue(list.size()), QJsonValue(3));
    QCOMPARE(Velmora::toJsonValue(true), QJsonValue(true));
    // Objects and arrays convert to QJsonValue implicitly. They must arrive as an object and an
    // array, even when empty.
    QCOMPARE(Velmora::toJsonValue(QJsonObject()), QJsonValue(QJsonObject()));
    QCOMPARE(Velmora::toJsonValue(QJsonArray{ 1 }), QJsonValue(QJsonArray{ 1 }));
}

// Supplies a main function with a QCoreApplication, so no display is needed. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and must be complete at
// that point.
QTEST_GUILESS_MAIN(tst_VelConversion)
#include "tst_velconversion.moc"
