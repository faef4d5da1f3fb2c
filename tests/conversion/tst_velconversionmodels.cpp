/*
 * Checks the same conversion functions for Velmora's own kinds of values: models, enums, value
 * unions and file elements. Recording subclasses note each virtual call, so the tests compare
 * which operations a conversion reaches, in what order and with what input, as well as its result.
 * Setup calls are recorded too, which is why the lists are cleared before the step under test.
 * File elements are checked against real files in a temporary directory, including the cases where
 * no file can be read or written.
 */
#include <QtTest/QTest>

#include <Velmora/velconversion.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velobject.h>
#include <Velmora/velvalue.h>

#include "filecontent.h"
#include "messagecapture.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qtemporarydir.h>

using namespace Qt::StringLiterals;
using VelmoraTest::MessageCapture;
using VelmoraTest::readFile;

namespace {

// Renders a JSON value for the call records. Only objects and arrays can form a QJsonDocument, so
// other kinds go through QVariant: "red" stays red without quotes, and null becomes an empty
// string.
QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

QJsonObject objectWith(const QString &key, const QJsonValue &value)
{
    QJsonObject object;
    object.insert(key, value);
    return object;
}

// A generated model that records which of its virtual operations are reached.
class RecordingModel : public Velmora::VelObject
{
public:
    // Records the call, then forwards to the base, so the model still behaves like a real one. The
    // base is named explicitly; an unqualified call would recurse without end. Calls that the base
    // makes to other virtual operations would be recorded as well.
    QJsonObject asJsonObject() const override
    {
        calls << u"asJsonObject"_s;
        return VelObject::asJsonObject();
    }
    QString asJson() const override
    {
        calls << u"asJson"_s;
        return VelObject::asJson();
    }
    void fromJson(const QString &json) override
    {
        calls << u"fromJson "_s + json;
        VelObject::fromJson(json);
    }
    void fromJsonObject(const QJsonObject &json) override
    {
        calls << u"fromJsonObject "_s + compact(json);
        VelObject::fromJsonObject(json);
    }
    bool isSet() const override
    {
        calls << u"isSet"_s;
        return VelObject::isSet();
    }
    // The one operation that does not forward: it answers with the valid field, so a test can
    // choose the outcome of validation.
    bool isValid() const override
    {
        calls << u"isValid"_s;
        return valid;
    }

    // Read directly, so that checking the content records nothing.
    QJsonObject content() const { return VelObject::asJsonObject(); }

    // Mutable because the const operations record themselves too.
    mutable QStringList calls;
    // Set it after the setup calls and before the conversion under test.
    bool valid = true;
};

// A generated enum (or, on VelValue, a union of values) that records its
// calls and answers with fixed values, to show that the conversions pass
// the answers on unchanged.
template<typename Base>
class RecordingValue : public Base
{
public:
    // The fixed answers 7 and "SEVEN" differ, so a conversion that derives text from the JSON
    // value, or the reverse, is noticed.
    QJsonValue asJsonValue() const override
    {
        calls << u"asJsonValue"_s;
        return QJsonValue(7);
    }
    QString asJson() const override
    {
        calls << u"asJson"_s;
        return u"SEVEN"_s;
    }
    // The input is recorded and dropped. The void return gives the caller no way to learn whether
    // it was usable.
    void fromJson(const QString &json) override { calls << u"fromJson "_s + json; }
    void fromJsonValue(const QJsonValue &json) override
    {
        calls << u"fromJsonValue "_s + compact(json);
    }
    bool isSet() const override
    {
        calls << u"isSet"_s;
        return false;
    }
    // Always false, so the conversions' success shows that they do not depend on validity. The
    // call lists would also reveal it if they asked.
    bool isValid() const override
    {
        calls << u"isValid"_s;
        return false;
    }

    mutable QStringList calls;
};

// The conversions reach exactly the virtual operations of a value's base
// and report success whatever it does with its input.
template<typename Base>
void conversionsReachTheOperations()
{
    // Lives for the whole function, so the count at the end covers every conversion below.
    const MessageCapture capture;
    RecordingValue<Base> value;

    QCOMPARE(Velmora::toStringValue(value), u"SEVEN"_s);
    QCOMPARE(value.calls, QStringList{ u"asJson"_s });

    value.calls.clear();
    QCOMPARE(Velmora::toJsonValue(value), QJsonValue(7));
    QCOMPARE(value.calls, QStringList{ u"asJsonValue"_s });

    value.calls.clear();
    QVERIFY(Velmora::fromStringValue(u"not a colour"_s, value));
    // Empty text is passed on like any other, unlike for models, where it is refused before
    // fromJson is reached.
    QVERIFY(Velmora::fromStringValue(QString(), value));
    QCOMPARE(value.calls, (QStringList{ u"fromJson not a colour"_s, u"fromJson "_s }));

    value.calls.clear();
    // The bytes are decoded as UTF-8 before fromJson sees them: c3 bc arrives as the single
    // character ü.
    QVERIFY(Velmora::fromByteArray(QByteArray("gr\xc3\xbcn"), value));
    QVERIFY(Velmora::fromByteArray(QByteArray(), value));
    QCOMPARE(value.calls, (QStringList{ u"fromJson gr\u00fcn"_s, u"fromJson "_s }));

    value.calls.clear();
    QVERIFY(Velmora::fromJsonValue(value, QJsonValue(u"red"_s)));
    // No JSON kind is filtered out beforehand: null and an array reach fromJsonValue just as a
    // string does.
    QVERIFY(Velmora::fromJsonValue(value, QJsonValue()));
    QVERIFY(Velmora::fromJsonValue(value, QJsonValue(QJsonArray{ 1, 2 })));
    QCOMPARE(value.calls, (QStringList{ u"fromJsonValue red"_s, u"fromJsonValue "_s,
                                        u"fromJsonValue [1,2]"_s }));

    QCOMPARE(capture.count(), 0);
}

} // namespace

class tst_VelConversionModels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void modelToTextAndJson();
    void modelFromText_data();
    void modelFromText();
    void modelFromJsonValue_data();
    void modelFromJsonValue();
    void enumConversions();
    void valueModelConversions();
    void fileElementToTextAndJson_data();
    void fileElementToTextAndJson();
    void fileElementFromValues();
    void fileElementWithoutFile();
    void fileElementInMissingDirectory();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    // Created once with the test object and shared by all its tests, so files from an earlier test
    // or row may still be there. The directory is removed when the object is destroyed.
    QTemporaryDir dir;
};

// Runs before each test and row, and stops it if the temporary directory could not be created.
void tst_VelConversionModels::init()
{
    QVERIFY(dir.isValid());
    QTest::failOnWarning();
}

// Writes the content to a file in the shared directory and returns its path, replacing any earlier
// content. The file is closed as the function returns, so the caller finds the complete data on
// disk.
QString tst_VelConversionModels::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // The open comes first, so write is not tried on a closed file. A failure aborts through
    // qFatal, because QVERIFY needs a function returning void.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size())
        qFatal("cannot write the test file");
    return path;
}

void tst_VelConversionModels::modelToTextAndJson()
{
    RecordingModel model;
    model.fromJsonObject(objectWith(u"name"_s, u"Rex"_s));
    // fromJsonObject was recorded during setup and has to go before the list is compared.
    model.calls.clear();

    QCOMPARE(Velmora::toStringValue(model), uR"({"name":"Rex"})"_s);
    // The exact list also requires that the base's asJson does not come back through the
    // overridden asJsonObject.
    QCOMPARE(model.calls, QStringList{ u"asJson"_s });

    model.calls.clear();
    const QJsonValue json = Velmora::toJsonValue(model);
    QVERIFY(json.isObject());
    QCOMPARE(json.toObject(), objectWith(u"name"_s, u"Rex"_s));
    QCOMPARE(model.calls, QStringList{ u"asJsonObject"_s });
}

// Text is handed to a model only if it parses as a JSON object or array. Everything else returns
// false and leaves the old member in place.
void tst_VelConversionModels::modelFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("fromJsonCalled");
    QTest::addColumn<QJsonObject>("content");

    const QJsonObject old = objectWith(u"old"_s, true);
    QTest::newRow("object") << uR"({"a": "\u00e9"})"_s << true << true
                            << objectWith(u"a"_s, u"\u00e9"_s);
    // An array passes the check and the call reports success, but the model ends up empty: the old
    // member is gone.
    QTest::newRow("array reaches fromJson") << u"[1, 2]"_s << true << true << QJsonObject();
    QTest::newRow("broken JSON") << uR"({"a": )"_s << false << false << old;
    QTest::newRow("garbage after the object") << uR"({"a": 1} x)"_s << false << false << old;
    // A bare number is refused although it is a JSON value, since the text must hold an object or
    // array.
    QTest::newRow("number") << u"42"_s << false << false << old;
    QTest::newRow("empty text") << QString() << false << false << old;
}

void tst_VelConversionModels::modelFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(bool, fromJsonCalled);
    QFETCH(QJsonObject, content);

    // fromJson must receive the original text with its spaces, not a version written out again
    // after parsing.
    const QStringList expectedCalls
            = fromJsonCalled ? QStringList{ u"fromJson "_s + text } : QStringList();
    const MessageCapture capture;

    RecordingModel fromText;
    fromText.fromJsonObject(objectWith(u"old"_s, true));
    fromText.calls.clear();
    QCOMPARE(Velmora::fromStringValue(text, fromText), result);
    QCOMPARE(fromText.calls, expectedCalls);
    QCOMPARE(fromText.content(), content);

    // A second model is used so that the bytes meet the same old content as the text did, not the
    // outcome of the first conversion.
    RecordingModel fromBytes;
    fromBytes.fromJsonObject(objectWith(u"old"_s, true));
    fromBytes.calls.clear();
    QCOMPARE(Velmora::fromByteArray(text.toUtf8(), fromBytes), result);
    QCOMPARE(fromBytes.calls, expectedCalls);
    QCOMPARE(fromBytes.content(), content);

    QCOMPARE(capture.count(), 0);
}

void tst_VelConversionModels::modelFromJsonValue_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QJsonObject>("content");

    const QJsonObject member = objectWith(u"a"_s, 1);
    const QJsonObject old = objectWith(u"old"_s, true);
    QTest::newRow("object, valid model")
            << QJsonValue(member) << true << true
            << QStringList{ u"fromJsonObject {\"a\":1}"_s, u"isValid"_s } << member;
    // Validity is asked after the object has been read, and its answer is the result. A false
    // result therefore does not mean an unchanged model: the new member is already in it.
    QTest::newRow("object, invalid model")
            << QJsonValue(member) << false << false
            << QStringList{ u"fromJsonObject {\"a\":1}"_s, u"isValid"_s } << member;
    QTest::newRow("array") << QJsonValue(QJsonArray{ 1 }) << true << false << QStringList() << old;
    // A string holding JSON text is not parsed; only a JSON object counts.
    QTest::newRow("string") << QJsonValue(u"{}"_s) << true << false << QStringList() << old;
    QTest::newRow("null") << QJsonValue() << true << false << QStringList() << old;
}

void tst_VelConversionModels::modelFromJsonValue()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, valid);
    QFETCH(bool, result);
    QFETCH(QStringList, calls);
    QFETCH(QJsonObject, content);

    RecordingModel model;
    model.fromJsonObject(objectWith(u"old"_s, true));
    model.calls.clear();
    model.valid = valid;
    QCOMPARE(Velmora::fromJsonValue(model, value), result);
    QCOMPARE(model.calls, calls);
    QCOMPARE(model.content(), content);
}

void tst_VelConversionModels::enumConversions()
{
    conversionsReachTheOperations<Velmora::VelEnum>();
}

void tst_VelConversionModels::valueModelConversions()
{
    conversionsReachTheOperations<Velmora::VelValue>();
}

// As text an element gives the file's content unchanged. As JSON it gives the object in the file,
// or an empty object if the content is anything else.
void tst_VelConversionModels::fileElementToTextAndJson_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("json");

    QTest::newRow("JSON object") << QByteArray(R"({"a": [1, 2]})") << uR"({"a": [1, 2]})"_s
                                 << objectWith(u"a"_s, QJsonArray{ 1, 2 });
    QTest::newRow("UTF-8 text") << QByteArray("h\xc3\xa9llo") << u"h\u00e9llo"_s << QJsonObject();
    QTest::newRow("JSON array gives an empty object")
            << QByteArray("[1, 2]") << u"[1, 2]"_s << QJsonObject();
    QTest::newRow("empty file") << QByteArray() << QString() << QJsonObject();
}

void tst_VelConversionModels::fileElementToTextAndJson()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(QJsonObject, json);

    // The same file name serves every row, which works because writeFile truncates the file first.
    const Velmora::VelHttpFileElement element(writeFile(u"source.json"_s, content));
    QCOMPARE(Velmora::toStringValue(element), text);
    const QJsonValue value = Velmora::toJsonValue(element);
    QVERIFY(value.isObject());
    QCOMPARE(value.toObject(), json);
}

void tst_VelConversionModels::fileElementFromValues()
{
    const QString path = dir.filePath(u"target.json"_s);
    Velmora::VelHttpFileElement element(path);

    QVERIFY(Velmora::fromStringValue(u"gr\u00fc\u00dfe"_s, element));
    // The literal is split because e is a hexadecimal digit: written together, \x9fe would be read
    // as one escape that is out of range for a char.
    QCOMPARE(readFile(path), QByteArray("gr\xc3\xbc\xc3\x9f"
                                        "e"));

    QVERIFY(Velmora::fromJsonValue(element, QJsonValue(objectWith(u"k"_s, u"v w"_s))));
    QCOMPARE(readFile(path), QByteArray(R"({"k":"v w"})"));
    QVERIFY(Velmora::fromJsonValue(element, QJsonValue(QJsonArray{ 1 })));
    // Each conversion replaces the whole file. An array is no object, so an empty one is written
    // and the call still succeeds.
    QCOMPARE(readFile(path), QByteArray("{}"));

    // The length is needed because of the leading zero byte. ff is not valid in UTF-8, so these
    // bytes survive only if they are written without passing through text.
    const QByteArray binary("\x00\x01\xff\n", 4);
    QVERIFY(Velmora::fromByteArray(binary, element));
    QCOMPARE(readFile(path), binary);
    // Empty input is a success here and leaves an empty file, while for plain targets such as a
    // QString it counts as failure.
    QVERIFY(Velmora::fromByteArray(QByteArray(), element));
    QCOMPARE(readFile(path), QByteArray());

    // The written file reads back through the element.
    QVERIFY(Velmora::fromStringValue(uR"({"n":1})"_s, element));
    QCOMPARE(Velmora::toJsonValue(element), QJsonValue(objectWith(u"n"_s, 1)));
}

void tst_VelConversionModels::fileElementWithoutFile()
{
    Velmora::VelHttpFileElement element;
    const MessageCapture capture;
    QCOMPARE(Velmora::toStringValue(element), QString());
    // Even without a file the result is an empty object, not null.
    QCOMPARE(Velmora::toJsonValue(element), QJsonValue(QJsonObject()));
    QVERIFY(!Velmora::fromStringValue(u"x"_s, element));
    QVERIFY(!Velmora::fromJsonValue(element, QJsonValue(QJsonObject())));
    QVERIFY(!Velmora::fromByteArray(QByteArray("x"), element));
    const QString reading = u"Local filename is empty, skipping reading."_s;
    const QString saving = u"Local filename is empty, skipping save."_s;
    // Two reads and three writes each log one line, in the order of the calls above. They are
    // debug messages, so failOnWarning does not end the test.
    QCOMPARE(capture.texts(QtDebugMsg), (QStringList{ reading, reading, saving, saving, saving }));
}

void tst_VelConversionModels::fileElementInMissingDirectory()
{
    const QString path = dir.filePath(u"missing/target.json"_s);
    Velmora::VelHttpFileElement element(path);
    const MessageCapture capture;
    QVERIFY(!Velmora::fromStringValue(u"x"_s, element));
    QVERIFY(!Velmora::fromJsonValue(element, QJsonValue(QJsonObject())));
    QVERIFY(!Velmora::fromByteArray(QByteArray("x"), element));
    // The missing parent directory is not created on the way, so no file may appear.
    QVERIFY(!QFile::exists(path));
    const QStringList messages = capture.texts(QtDebugMsg);
    // One message per failed call. The count is checked separately, as the loop below would pass
    // on an empty list.
    QCOMPARE(messages.size(), 3);
    for (const QString &message : messages)
        QVERIFY2(message.startsWith(u"Failed to create the file"), qPrintable(message));
}

QTEST_GUILESS_MAIN(tst_VelConversionModels)
#include "tst_velconversionmodels.moc"
