/*
 * Checks the functions that choose the prefix, suffix, delimiter and assign operator for a
 * parameter style. The last three also depend on flags, so their tests cross a small rule table
 * with all flag combinations. Names outside the six listed styles share one fallback result, which
 * otherStyles probes with near misses such as wrong case or extra blanks. A final test checks all
 * four texts together for the name color.
 */
#include <QtTest/QTest>

#include <Velmora/velconversion.h>

#include <string_view>

using namespace Qt::StringLiterals;
using Velmora::SerializationFlag;
using Velmora::SerializationFlags;

namespace {

// Passes the length explicitly, so the five-byte name "form\0" keeps its zero byte; a view made
// from the pointer alone would end there and read "form". The view borrows the bytes, so style
// must outlive it.
std::string_view styleView(const QByteArray &style)
{
    return std::string_view(style.constData(), size_t(style.size()));
}

// Makes the readable end of a row name, for example "Explode and PercentEncode", so that a failing
// row shows its flags.
QByteArray flagsName(SerializationFlags flags)
{
    QByteArrayList names;
    if (flags.testFlag(Velmora::Explode))
        names << "Explode";
    if (flags.testFlag(Velmora::ObjectValue))
        names << "ObjectValue";
    if (flags.testFlag(Velmora::PercentEncode))
        names << "PercentEncode";
    return names.isEmpty() ? QByteArray("no flags") : names.join(" and ");
}

// Every combination of the three flags: PercentEncode must change nothing.
QList<SerializationFlags> allFlagCombinations()
{
    QList<SerializationFlags> all;
    // Counting from 0 to 7 reaches every combination only while the flags have the values 1, 2 and
    // 4. A further flag needs a higher limit.
    for (int bits = 0; bits < 8; ++bits)
        all << SerializationFlags::fromInt(bits);
    return all;
}

// Style names that must take the row of any other style.
const QByteArrayList otherStyles
        = { "deepObject", "Form", "Matrix", "", "form ", " simple", QByteArray("form\0", 5),
            "labels",     "FORM" };

} // namespace

class tst_VelParameterStyle : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these by name: prefix_data() fills the table and prefix() then runs once for
    // each row. The same holds for the pairs below.
    void prefix_data();
    void prefix();
    void suffix_data();
    void suffix();
    void delimiter_data();
    void delimiter();
    void assignOperator_data();
    void assignOperator();
    void textsForTheNameColor_data();
    void textsForTheNameColor();
};

void tst_VelParameterStyle::prefix_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<QString>("expected");

    // Prefixes take no flags, so one row for each style is enough.
    const QList<std::pair<QByteArray, QString>> styles = {
        { "matrix", u";"_s }, { "label", u"."_s },          { "simple", QString() },
        { "form", u"?"_s },   { "spaceDelimited", u"?"_s }, { "pipeDelimited", u"?"_s },
    };
    for (const auto &[style, expected] : styles)
        QTest::addRow("%s", style.constData()) << style << expected;
    // The byte count is in the row name because %s stops at a zero byte: the name "form\0" would
    // print as "form" and be mistaken for the real style.
    for (const QByteArray &style : otherStyles)
        QTest::addRow("other style \"%s\" (%d bytes)", style.constData(), int(style.size()))
                << style << u"?"_s;
}

void tst_VelParameterStyle::prefix()
{
    QFETCH(QByteArray, style);
    QFETCH(QString, expected);
    QCOMPARE(Velmora::getParamStylePrefix(styleView(style)), expected);
}

void tst_VelParameterStyle::suffix_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    // The three kinds of suffix, for the name color: nothing, "color=" and "color".
    enum Text { Empty, NameAssigned, BareName };
    struct Rule
    {
        QByteArray style;
        // Applies when Explode and ObjectValue are both set, which is two of the eight
        // combinations; the other field covers the remaining six.
        Text explodedObject;
        Text otherwise;
    };
    // matrix and form are the styles where the flags matter: an exploded object is written with
    // its own keys, as in "B=150", so the name is left out.
    QList<Rule> rules = {
        { "matrix", Empty, NameAssigned },
        { "form", Empty, NameAssigned },
        { "label", Empty, Empty },
        { "simple", Empty, Empty },
        { "spaceDelimited", NameAssigned, NameAssigned },
        { "pipeDelimited", NameAssigned, NameAssigned },
    };
    // The fallback is the name without "=", whatever the flags. deepObject belongs here, since its
    // bracketed key has to follow the name directly.
    for (const QByteArray &style : otherStyles)
        rules.append({ style, BareName, BareName });

    const QString name = u"color"_s;
    const auto text = [&name](Text kind) {
        switch (kind) {
        case Empty:
            return QString();
        case NameAssigned:
            return name + u'=';
        // Leaves the switch for the return below it, so the lambda returns a string on every path.
        case BareName:
            break;
        }
        return name;
    };
    for (const Rule &rule : rules) {
        for (SerializationFlags flags : allFlagCombinations()) {
            const bool explodedObject
                    = flags.testFlag(Velmora::Explode) && flags.testFlag(Velmora::ObjectValue);
            // Six styles and nine others with eight flag sets each make 120 rows.
            QTest::addRow("\"%s\" (%d bytes), %s", rule.style.constData(), int(rule.style.size()),
                          flagsName(flags).constData())
                    << rule.style << name << int(flags.toInt())
                    << text(explodedObject ? rule.explodedObject : rule.otherwise);
        }
    }

    // An empty name gets no special treatment: "=" is still added, and the bare form in the next
    // row becomes an empty text.
    QTest::newRow("form with an empty name") << QByteArray("form") << QString() << 0 << u"="_s;
    QTest::newRow("deepObject with an empty name")
            << QByteArray("deepObject") << QString() << int(Velmora::Explode | Velmora::ObjectValue)
            << QString();
    // PercentEncode is set, yet the name comes back with its blank and "&" unchanged.
    QTest::newRow("name with reserved characters is not encoded")
            << QByteArray("form") << u"a b&c"_s << int(Velmora::PercentEncode) << u"a b&c="_s;
}

void tst_VelParameterStyle::suffix()
{
    QFETCH(QByteArray, style);
    QFETCH(QString, name);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    const QString result = Velmora::getParamStyleSuffix(styleView(style), name,
                                                        SerializationFlags::fromInt(flags));
    QCOMPARE(result, expected);
}

void tst_VelParameterStyle::delimiter_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    // Only Explode selects between the two texts; rows that differ in ObjectValue or PercentEncode
    // expect the same delimiter.
    struct Rule
    {
        QByteArray style;
        QString exploded;
        QString notExploded;
    };
    // The last two styles use text that is already percent-encoded, with or without Explode.
    // simple keeps "," in both cases too.
    QList<Rule> rules = {
        { "matrix", u";"_s, u","_s },
        { "label", u"."_s, u","_s },
        { "form", u"&"_s, u","_s },
        { "simple", u","_s, u","_s },
        { "spaceDelimited", u"%20"_s, u"%20"_s },
        { "pipeDelimited", u"%7C"_s, u"%7C"_s },
    };
    // The fallback is "&" even without Explode, where form would give ",". This is what tells
    // "Form" and "FORM" apart from "form".
    for (const QByteArray &style : otherStyles)
        rules.append({ style, u"&"_s, u"&"_s });

    for (const Rule &rule : rules) {
        for (SerializationFlags flags : allFlagCombinations()) {
            QTest::addRow("\"%s\" (%d bytes), %s", rule.style.constData(), int(rule.style.size()),
                          flagsName(flags).constData())
                    << rule.style << int(flags.toInt())
                    << (flags.testFlag(Velmora::Explode) ? rule.exploded : rule.notExploded);
        }
    }
}

void tst_VelParameterStyle::delimiter()
{
    QFETCH(QByteArray, style);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(Velmora::getParamStyleDelimiter(styleView(style), SerializationFlags::fromInt(flags)),
             expected);
}

void tst_VelParameterStyle::assignOperator_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    struct Rule
    {
        QByteArray style;
        QString explodedObject;
        QString object;
    };
    // Without Explode the operator equals the delimiter ",", which gives lists like "B,150,G,200";
    // with it, members read "B=150". The delimited styles use their own separator in both cases.
    QList<Rule> rules = {
        { "matrix", u"="_s, u","_s },
        { "label", u"="_s, u","_s },
        { "form", u"="_s, u","_s },
        { "simple", u"="_s, u","_s },
        { "spaceDelimited", u"%20"_s, u"%20"_s },
        { "pipeDelimited", u"%7C"_s, u"%7C"_s },
    };
    for (const QByteArray &style : otherStyles)
        rules.append({ style, u"="_s, u"="_s });

    for (const Rule &rule : rules) {
        for (SerializationFlags flags : allFlagCombinations()) {
            // Stays empty unless ObjectValue is set: an array or a single value has no keys to
            // assign to.
            QString expected;
            if (flags.testFlag(Velmora::ObjectValue))
                expected = flags.testFlag(Velmora::Explode) ? rule.explodedObject : rule.object;
            QTest::addRow("\"%s\" (%d bytes), %s", rule.style.constData(), int(rule.style.size()),
                          flagsName(flags).constData())
                    << rule.style << int(flags.toInt()) << expected;
        }
    }
}

void tst_VelParameterStyle::assignOperator()
{
    QFETCH(QByteArray, style);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    const QString result = Velmora::getParamStyleAssignOperator(styleView(style),
                                                                SerializationFlags::fromInt(flags));
    QCOMPARE(result, expected);
}

// Spells out complete sets of texts instead of deriving them from rules, as a cross-check on the
// tables above.
void tst_VelParameterStyle::textsForTheNameColor_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("assignOperator");

    const int explode = Velmora::Explode;
    const int object = Velmora::ObjectValue;
    QTest::newRow("form, Explode")
            << QByteArray("form") << explode << u"?"_s << u"color="_s << u"&"_s << QString();
    QTest::newRow("form, Explode and ObjectValue")
            << QByteArray("form") << (explode | object) << u"?"_s << QString() << u"&"_s << u"="_s;
    // Put together, these texts lead to "?color=B,150,G,200,R,100".
    QTest::newRow("form, ObjectValue")
            << QByteArray("form") << object << u"?"_s << u"color="_s << u","_s << u","_s;
    QTest::newRow("matrix, Explode")
            << QByteArray("matrix") << explode << u";"_s << u"color="_s << u";"_s << QString();
    QTest::newRow("matrix, Explode and ObjectValue") << QByteArray("matrix") << (explode | object)
                                                     << u";"_s << QString() << u";"_s << u"="_s;
    QTest::newRow("label, Explode and ObjectValue")
            << QByteArray("label") << (explode | object) << u"."_s << QString() << u"."_s << u"="_s;
    QTest::newRow("simple, ObjectValue")
            << QByteArray("simple") << object << QString() << QString() << u","_s << u","_s;
    // Comes from the fallback, not from a rule of its own: the bare name, to be followed by keys
    // such as "[B]".
    QTest::newRow("deepObject, Explode and ObjectValue")
            << QByteArray("deepObject") << (explode | object) << u"?"_s << u"color"_s << u"&"_s
            << u"="_s;
}

void tst_VelParameterStyle::textsForTheNameColor()
{
    QFETCH(QByteArray, style);
    QFETCH(int, flags);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, delimiter);
    QFETCH(QString, assignOperator);

    const SerializationFlags set = SerializationFlags::fromInt(flags);
    // Holds the style, not the parameter name. The parameter name is the literal color below,
    // which the suffix column of the rows relies on.
    const std::string_view name = styleView(style);
    QCOMPARE(Velmora::getParamStylePrefix(name), prefix);
    QCOMPARE(Velmora::getParamStyleSuffix(name, u"color"_s, set), suffix);
    QCOMPARE(Velmora::getParamStyleDelimiter(name, set), delimiter);
    QCOMPARE(Velmora::getParamStyleAssignOperator(name, set), assignOperator);
}

// The class is declared in a .cpp file with Q_OBJECT, so its moc output is included here, after
// the definition it needs.
QTEST_GUILESS_MAIN(tst_VelParameterStyle)
#include "tst_velparameterstyle.moc"
