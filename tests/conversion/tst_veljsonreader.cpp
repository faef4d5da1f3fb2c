#include <QtTest/QTest>

#include <Velmora/veljsonreader.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qthread.h>

#include <functional>

using namespace Qt::StringLiterals;
using Velmora::VelJsonReader;

namespace {

// The value QJsonDocument gives for a text of one value, scalars included.
QJsonValue parsed(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    return document.array().first();
}

// The text QJsonDocument writes for a value: it tells an integer from a
// double that equals it.
QByteArray written(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_VelJsonReader : public QObject
{
    Q_OBJECT

private slots:
    void valuesAsTheDocument_data();
    void valuesAsTheDocument();
    void leftToTheDocument_data();
    void leftToTheDocument();
    void otherTypeReadsNothing();
    void membersAndItems();
    void skippedValueText_data();
    void skippedValueText();
    void rewind();
    void stringsAreValues_data();
    void stringsAreValues();
    void stringsOutliveTheReader();
    void stringsAcrossThreads();
    void stringLengths_data();
    void stringLengths();
};

void tst_VelJsonReader::valuesAsTheDocument_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("negative zero") << QByteArray("-0");
    QTest::newRow("eighteen digits") << QByteArray("-123456789012345678");
    QTest::newRow("largest integer") << QByteArray("9223372036854775807");
    QTest::newRow("smallest integer") << QByteArray("-9223372036854775808");
    QTest::newRow("beyond qint64") << QByteArray("9223372036854775808");
    QTest::newRow("far beyond qint64") << QByteArray("123456789012345678901234567890");
    QTest::newRow("whole fraction") << QByteArray("2.000");
    QTest::newRow("exponent giving a whole number") << QByteArray("1.5e3");
    QTest::newRow("fraction") << QByteArray("0.1");
    QTest::newRow("negative exponent") << QByteArray("-2.5E-300");
    QTest::newRow("plus in the exponent") << QByteArray("1e+2");
    QTest::newRow("largest double") << QByteArray("1.7976931348623157e308");
    QTest::newRow("smallest double") << QByteArray("4.9e-324");
    QTest::newRow("whole double beyond qint64") << QByteArray("1e19");
    QTest::newRow("true") << QByteArray("true");
    QTest::newRow("false") << QByteArray("false");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("plain string") << QByteArray(R"("plain")");
    QTest::newRow("empty string") << QByteArray(R"("")");
    QTest::newRow("long ASCII string") << "\"" + QByteArray(1000, 'x') + "\"";
    QTest::newRow("every short escape") << QByteArray(R"("\"\\\/\b\f\n\r\t")");
    QTest::newRow("unicode escapes") << QByteArray(R"("\u00e9\u4E2D\ud83d\ude00\u0000")");
    QTest::newRow("lone surrogates") << QByteArray(R"("\ud800 \udc00 \ud83d")");
    QTest::newRow("other escaped letters") << QByteArray(R"("\a\q\'\ ")");
    QTest::newRow("non-ASCII characters") << QByteArray("\"é中😀\xef\xbf\xbf\"");
    QTest::newRow("escapes beside non-ASCII characters") << QByteArray("\"é\\n中\\t😀\"");
    QTest::newRow("control characters as they are") << QByteArray("\"\x01\t\n\x1f\"");
    QTest::newRow("U+FEFF first, as QString::fromUtf8 reads it") << QByteArray("\"\xef\xbb\xbfx\"");
    QTest::newRow("empty containers") << QByteArray("[{},[],{\"a\":[]}]");
    QTest::newRow("object, keys out of order and repeated")
            << QByteArray(R"({"b":1,"a":{"y":2,"x":[3]},"b":"last","é":0})");
    QTest::newRow("white space") << QByteArray(" \r\n\t[ 1 ,\n{ \"a\" : null } ]\t");
    QTest::newRow("deep nesting") << QByteArray(500, '[') + QByteArray(500, ']');
}

// Each value is the one QJsonDocument gives: the same type, the same
// integer or double, the same characters.
void tst_VelJsonReader::valuesAsTheDocument()
{
    QFETCH(QByteArray, text);

    VelJsonReader reader(text);
    const QJsonValue value = reader.readValue();
    QVERIFY(!reader.hasFailed());
    QVERIFY(reader.atEnd());
    QCOMPARE(value, parsed(text));
    QCOMPARE(written(value), written(parsed(text)));
    if (value.isString()) {
        QCOMPARE(value.toString(), parsed(text).toString());
        // readString() writes its strings its own way.
        VelJsonReader strings(text);
        QString string;
        QVERIFY(strings.readString(string));
        QVERIFY(strings.atEnd());
        QCOMPARE(string, parsed(text).toString());
        QCOMPARE(string.utf16()[string.size()], u'\0');
    }
}

void tst_VelJsonReader::leftToTheDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("skippable");

    // Not JSON at all.
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("white space only") << QByteArray("  ") << false;
    QTest::newRow("a word") << QByteArray("nul") << false;
    QTest::newRow("a bare minus") << QByteArray("-") << false;
    QTest::newRow("an exponent without digits") << QByteArray("1e") << false;
    QTest::newRow("a trailing comma") << QByteArray("[1,]") << false;
    QTest::newRow("a missing comma") << QByteArray("[1 2]") << false;
    QTest::newRow("a missing colon") << QByteArray(R"({"a" 1})") << false;
    QTest::newRow("a comma first") << QByteArray("[,1]") << false;
    QTest::newRow("brackets that do not match") << QByteArray("[1}") << false;
    QTest::newRow("an unterminated string") << QByteArray(R"("abc)") << false;
    QTest::newRow("an unterminated array") << QByteArray("[1") << false;
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xc3\x28\"") << false;
    QTest::newRow("an overlong form") << QByteArray("\"\xe0\x80\xaf\"") << false;
    QTest::newRow("a surrogate in UTF-8") << QByteArray("\"\xed\xb0\x80\"") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\"\xf4\x90\x80\x80\"") << false;
    QTest::newRow("a bad \\u escape") << QByteArray(R"("\u12x4")") << false;
    QTest::newRow("a cut-off \\u escape") << QByteArray(R"("\u12")") << false;
    QTest::newRow("a second value") << QByteArray("1 2") << false;
    QTest::newRow("a byte order mark") << QByteArray("\xef\xbb\xbf[]") << false;
    // JSON that Qt's parser reads by rules of its own, which are its to apply.
    QTest::newRow("a point without digits") << QByteArray("1.") << false;
    QTest::newRow("a point first") << QByteArray(".5") << false;
    QTest::newRow("a leading zero") << QByteArray("01") << false;
    QTest::newRow("a plus sign") << QByteArray("+1") << false;
    QTest::newRow("beyond a double") << QByteArray("1e400") << false;
    QTest::newRow("an escaped non-ASCII byte") << QByteArray("\"\\\xc3\xa9\"") << false;
    QTest::newRow("a key with an escape") << QByteArray(R"({"\u0061":1})") << true;
    QTest::newRow("a key from U+E000 on") << QByteArray("{\"\xef\xbc\x81\":1}") << true;
    QTest::newRow("a key beyond the BMP") << QByteArray("{\"\xf0\x9f\x98\x80\":1}") << true;
    QTest::newRow("deeper than the reader goes")
            << QByteArray(VelJsonReader::maxDepth() + 1, '[')
                       + QByteArray(VelJsonReader::maxDepth() + 1, ']')
            << false;
}

// Text the reader does not read exactly as Qt's parser would makes it fail
// or leaves it short of the end, whether it reads or skips it; nothing is
// returned as if it had been read. Keys are any string within a skipped
// value, where Qt reads them.
void tst_VelJsonReader::leftToTheDocument()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, skippable);

    VelJsonReader skipping(text);
    QCOMPARE(!skipping.skipValue().isNull() && skipping.atEnd(), skippable);

    VelJsonReader reader(text);
    const QJsonValue value = reader.readValue();
    QVERIFY(reader.hasFailed() || !reader.atEnd());
    if (reader.hasFailed()) {
        QVERIFY(value.isUndefined());
        QCOMPARE(reader.type(), VelJsonReader::Type::Invalid);
        QVERIFY(!reader.atEnd());
    }
}

// A read of another type returns false and leaves the value to be read.
void tst_VelJsonReader::otherTypeReadsNothing()
{
    VelJsonReader reader(R"([ 12, "text", null, true ])");
    QVERIFY(reader.enterArray());
    QVERIFY(reader.nextItem());
    QString text;
    bool flag = false;
    QVERIFY(!reader.readString(text));
    QVERIFY(!reader.readNull());
    QVERIFY(!reader.readBool(flag));
    QVERIFY(!reader.enterObject());
    QVERIFY(!reader.hasFailed());
    QJsonValue number;
    QVERIFY(reader.readNumber(number));
    QCOMPARE(number, QJsonValue(12));
    QVERIFY(reader.nextItem());
    QVERIFY(!reader.readNumber(number));
    QVERIFY(reader.readString(text));
    QCOMPARE(text, u"text"_s);
    QVERIFY(reader.nextItem());
    QVERIFY(reader.readNull());
    QVERIFY(reader.nextItem());
    QVERIFY(reader.readBool(flag));
    QVERIFY(flag);
    QVERIFY(!reader.nextItem());
    QVERIFY(reader.atEnd());
}

// Keys are views into the text just after their opening quote.
void tst_VelJsonReader::membersAndItems()
{
    const QByteArray text = R"({"id": 7, "tags" : ["a", "b"], "": {}, "é": null})";
    VelJsonReader reader(text);
    QVERIFY(reader.enterObject());
    QList<QByteArray> keys;
    QByteArrayView key;
    while (reader.nextMember(key)) {
        QCOMPARE(*(key.data() - 1), '"');
        QVERIFY(key.data() > text.constData() && key.data() < text.constData() + text.size());
        keys.append(key.toByteArray());
        reader.skipValue();
    }
    QCOMPARE(keys, (QList<QByteArray>{ "id", "tags", "", "é" }));
    QVERIFY(reader.atEnd());

    VelJsonReader empty("[ ]");
    QVERIFY(empty.enterArray());
    QVERIFY(!empty.nextItem());
    QVERIFY(empty.atEnd());
}

void tst_VelJsonReader::skippedValueText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("skipped");

    QTest::newRow("number") << QByteArray(" -1.5e3 ") << QByteArray("-1.5e3");
    QTest::newRow("string with escapes")
            << QByteArray(R"( "a\"b\u00e9" )") << QByteArray(R"("a\"b\u00e9")");
    QTest::newRow("object with any keys")
            << QByteArray(R"({"\u0061": [1, {"！": null}], "b": true} )")
            << QByteArray(R"({"\u0061": [1, {"！": null}], "b": true})");
    QTest::newRow("literal") << QByteArray("false") << QByteArray("false");
}

// skipValue() checks what it passes and hands out its exact text, which
// QJsonDocument reads as the same value.
void tst_VelJsonReader::skippedValueText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, skipped);

    VelJsonReader reader(text);
    QCOMPARE(reader.skipValue().toByteArray(), skipped);
    QVERIFY(reader.atEnd());
    QCOMPARE(parsed(skipped), parsed(text));
}

// A value read once can be read again from a bookmark, also after the
// reader entered it.
void tst_VelJsonReader::rewind()
{
    VelJsonReader reader(R"({"a": [1, 2, "x"], "b": 3})");
    QVERIFY(reader.enterObject());
    QByteArrayView key;
    QVERIFY(reader.nextMember(key));
    const VelJsonReader::Bookmark start = reader.bookmark();
    QVERIFY(reader.enterArray());
    QVERIFY(reader.nextItem());
    QJsonValue number;
    QVERIFY(reader.readNumber(number));
    reader.rewind(start);
    QCOMPARE(reader.readValue(), QJsonValue(QJsonArray{ 1, 2, u"x"_s }));
    QVERIFY(reader.nextMember(key));
    QCOMPARE(key, "b");
    QCOMPARE(reader.readValue(), QJsonValue(3));
    QVERIFY(!reader.nextMember(key));
    QVERIFY(reader.atEnd());
}

namespace {

// The strings of a JSON array of strings, read with readString().
QStringList readStrings(const QByteArray &text)
{
    VelJsonReader reader(text);
    QStringList strings;
    if (!reader.enterArray())
        return strings;
    while (reader.nextItem()) {
        QString string;
        if (!reader.readString(string))
            return {};
        strings.append(string);
    }
    return reader.atEnd() ? strings : QStringList();
}

bool terminated(const QString &string)
{
    return string.utf16()[string.size()] == u'\0';
}

using Change = std::function<void(QString &)>;

} // namespace

Q_DECLARE_METATYPE(Change)

void tst_VelJsonReader::stringsAreValues_data()
{
    QTest::addColumn<Change>("change");

    QTest::newRow("append") << Change([](QString &s) { s.append(u" and more"_s); });
    QTest::newRow("append beyond a block")
            << Change([](QString &s) { s.append(QString(20000, u'x')); });
    QTest::newRow("prepend") << Change([](QString &s) { s.prepend(u"pre-"_s); });
    QTest::newRow("insert") << Change([](QString &s) { s.insert(2, u"__"_s); });
    QTest::newRow("write a character") << Change([](QString &s) { s[0] = u'B'; });
    QTest::newRow("grow") << Change([](QString &s) { s.resize(s.size() + 5, u'!'); });
    QTest::newRow("shrink") << Change([](QString &s) { s.truncate(2); });
    QTest::newRow("reserve and squeeze") << Change([](QString &s) {
        s.reserve(100);
        s += u'?';
        s.squeeze();
    });
    QTest::newRow("squeeze") << Change([](QString &s) { s.squeeze(); });
    QTest::newRow("replace") << Change([](QString &s) { s.replace(u"e"_s, u"EEE"_s); });
    QTest::newRow("clear") << Change([](QString &s) { s.clear(); });
}

// Strings that share a block behave as any QString: changing a copy
// leaves the others alone, and the last owner of a block changes it in
// place, within the block or beyond it. Every string stays terminated.
void tst_VelJsonReader::stringsAreValues()
{
    QFETCH(Change, change);
    const QStringList texts = { u"alpha"_s, u"beta \u00e9"_s, u"gamma"_s };
    QString expected = u"beta \u00e9"_s;
    change(expected);

    const QByteArray text = R"(["alpha", "beta \u00e9", "gamma"])";
    QStringList strings = readStrings(text);
    QCOMPARE(strings.size(), 3);
    QVERIFY(!strings[1].isDetached());
    QString copy = strings[1];
    change(copy);
    QCOMPARE(copy, expected);
    QVERIFY(terminated(copy));
    QCOMPARE(strings[1], u"beta \u00e9"_s);
    QCOMPARE(strings[0], u"alpha"_s);
    QCOMPARE(strings[2], u"gamma"_s);
    QVERIFY(terminated(strings[0]) && terminated(strings[1]) && terminated(strings[2]));

    // The reader is gone; once the other strings go too, the middle one
    // owns the block alone.
    QString last = strings[1];
    strings.clear();
    copy.clear();
    QVERIFY(last.isDetached());
    change(last);
    QCOMPARE(last, expected);
    QVERIFY(terminated(last));
    last.append(u"!"_s);
    QCOMPARE(last, expected + u"!"_s);
}

// Strings keep their characters after the reader and the text are gone.
void tst_VelJsonReader::stringsOutliveTheReader()
{
    QStringList strings;
    {
        QByteArray text = R"(["first", "\u4e2d\n", "Z\u00fcrich", "last"])";
        strings = readStrings(text);
        text.fill('#');
    }
    QCOMPARE(strings, (QStringList{ u"first"_s, u"\u4e2d\n"_s, u"Z\u00fcrich"_s, u"last"_s }));
    // squeeze() gives a string kept for long memory of its own.
    QString kept = strings[2];
    kept.squeeze();
    QVERIFY(kept.isDetached());
    QCOMPARE(kept, u"Z\u00fcrich"_s);
}

// Copies of strings that share blocks are taken and dropped on several
// threads at once; every block goes exactly once (a sanitizer build sees
// a wrong count).
void tst_VelJsonReader::stringsAcrossThreads()
{
    QByteArray text = "[";
    for (int i = 0; i < 4000; ++i)
        text += (i ? ",\"" : "\"") + QByteArray::number(i) + QByteArray(i % 50, 'a') + '"';
    text += ']';
    const QStringList strings = readStrings(text);
    QCOMPARE(strings.size(), 4000);

    QList<QThread *> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([&strings, &wrong, t] {
            for (int round = 0; round < 20; ++round) {
                QStringList copies = strings;
                for (qsizetype i = t; i < copies.size(); i += 4) {
                    QString own = strings[i];
                    own += u'.';
                    if (!own.startsWith(QString::number(i)) || !own.endsWith(u'.'))
                        ++wrong;
                }
                copies.clear();
            }
        }));
        threads.last()->start();
    }
    for (QThread *thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
    QCOMPARE(wrong.load(), 0);
    for (qsizetype i = 0; i < strings.size(); ++i)
        QVERIFY(strings[i].startsWith(QString::number(i)));
}

void tst_VelJsonReader::stringLengths_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("shared");

    const qsizetype longest = VelJsonReader::maxSlabString();
    QTest::newRow("one character") << qsizetype(1) << true;
    QTest::newRow("the longest shared") << longest << true;
    QTest::newRow("one byte longer") << longest + 1 << false;
    QTest::newRow("far longer") << 20 * longest << false;
}

// Strings up to maxSlabString() bytes share a block, with the reader while
// it lives; longer ones are on their own from the start. A run of strings
// fills block after block.
void tst_VelJsonReader::stringLengths()
{
    QFETCH(qsizetype, length);
    QFETCH(bool, shared);

    QByteArray text = "[";
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        const QByteArray string(length, char('a' + i % 26));
        text += (i ? ",\"" : "\"") + string + '"';
        expected.append(QString::fromLatin1(string));
    }
    text += ']';

    VelJsonReader reader(text);
    QVERIFY(reader.enterArray());
    QStringList strings;
    while (reader.nextItem()) {
        QString string;
        QVERIFY(reader.readString(string));
        QCOMPARE(string.isDetached(), !shared);
        QVERIFY(!string.isNull());
        QVERIFY(terminated(string));
        strings.append(string);
    }
    QVERIFY(reader.atEnd());
    QCOMPARE(strings, expected);
}

QTEST_GUILESS_MAIN(tst_VelJsonReader)
#include "tst_veljsonreader.moc"
