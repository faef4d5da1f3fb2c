/*
 * Checks VelHttpFileElement, a value type that names a local file together with its variable name,
 * MIME type and a temporary flag. The tests cover reading and writing the file as bytes, text and
 * JSON, then the sharing of one record between copies: a setter on a copy leaves the other
 * elements unchanged, and a temporary file is removed when the last temporary element naming it is
 * gone. Elements are held in std::optional where a test needs to destroy them in a chosen order.
 * Fixture files live in one QTemporaryDir, and expected debug messages are matched by exact text.
 */
#include <QtTest/QTest>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qtemporarydir.h>

#include <Velmora/velhttpfileelement.h>

#include "filecontent.h"

#include <optional>

using namespace Qt::StringLiterals;
using Velmora::VelHttpFileElement;
using VelmoraTest::readFile;
using VelmoraTest::writeFile;

namespace {

// Collects every message logged while it lives, so that a test can show
// that an operation was silent (debug messages included).
class MessageCollector
{
public:
    // Clears the list first because it is static and would still hold the messages of an earlier
    // collector. The handler that was active is kept for the destructor to put back, so collectors
    // that overlap would share one list.
    MessageCollector()
    {
        collected.clear();
        previous = qInstallMessageHandler(&MessageCollector::collect);
    }
    ~MessageCollector() { qInstallMessageHandler(previous); }
    MessageCollector(const MessageCollector &) = delete;
    MessageCollector &operator=(const MessageCollector &) = delete;

    QStringList messages() const { return collected; }

private:
    // Static because qInstallMessageHandler() takes a plain function pointer, which has no object
    // to go with it; that is also why the list is static. The message is stored and not passed on
    // to the previous handler.
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        collected.append(message);
    }

    static inline QStringList collected;
    QtMessageHandler previous = nullptr;
};

VelHttpFileElement element(const QString &variableName, const QString &localFilename,
                           const QString &mimeType, bool temporary)
{
    VelHttpFileElement file(localFilename);
    file.setVariableName(variableName);
    file.setMimeType(mimeType);
    file.setTemporary(temporary);
    return file;
}

// The failed-to-create and failed-to-write messages put the path in double quotes, whereas the
// failed-to-open message gives it bare.
QByteArray quoted(const QString &path)
{
    return '"' + path.toLocal8Bit() + '"';
}

} // namespace

class tst_VelHttpFileElement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultElement();
    void requestFilename_data();
    void requestFilename();
    void settersDetachFromCopies();
    void equality_data();
    void equality();

    void saveAndLoad_data();
    void saveAndLoad();
    void stringForms();
    void fromJsonValue_data();
    void fromJsonValue();
    void asJsonValue_data();
    void asJsonValue();
    void loadMissingFile();
    void saveIntoMissingDirectory();
    void writeFailure_data();
    void writeFailure();

    void temporaryFileOutlivesAllButLastCopy();
    void copyAssignment();
    void moveKeepsTheRecordAlive();
    void moveAssignmentExchangesRecords();
    void setterOnSharedTemporaryKeepsTheFileForBoth();
    void clearingTheTemporaryFlag();
    void setTemporaryOnSharedCopyMarksOnlyThatCopy();
    void temporaryWithoutFileIsDestroyedSilently_data();
    void temporaryWithoutFileIsDestroyedSilently();
    void nonTemporaryNeverRemovesItsFile();

private:
    QString newFile(const QString &name, const QByteArray &content = "content");

    QTemporaryDir dir;
};

void tst_VelHttpFileElement::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
}

void tst_VelHttpFileElement::init()
{
    // init() runs before each test function and each data row, so an unexpected warning fails
    // whichever one is running. Debug messages do not count as warnings; those are checked with
    // ignoreMessage() or MessageCollector.
    QTest::failOnWarning();
}

// Creates a fixture file and returns its path. A failure aborts through qFatal() because QVERIFY
// expands to a bare return, which does not compile in a function that returns a value.
QString tst_VelHttpFileElement::newFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    if (!writeFile(path, content))
        qFatal("cannot write the fixture file %s", qPrintable(path));
    return path;
}

void tst_VelHttpFileElement::defaultElement()
{
    VelHttpFileElement file;
    QVERIFY(!file.isSet());
    QVERIFY(file.filename().isNull());
    QVERIFY(file.variableName().isNull());
    QVERIFY(file.mimeType().isNull());
    QVERIFY(!file.isTemporary());
    QCOMPARE(file.requestFilename(), QString());

    // Each ignoreMessage() covers a single message and must come before the call that logs it. It
    // also acts as a check: the test fails if the announced message never arrives.
    QTest::ignoreMessage(QtDebugMsg, "Local filename is empty, skipping reading.");
    QCOMPARE(file.loadFromLocalFile(), QByteArray());
    QTest::ignoreMessage(QtDebugMsg, "Local filename is empty, skipping reading.");
    QCOMPARE(file.asJson(), QString());
    QTest::ignoreMessage(QtDebugMsg, "Local filename is empty, skipping reading.");
    const QJsonValue json = file.asJsonValue();
    QVERIFY(json.isObject());
    QVERIFY(json.toObject().isEmpty());

    QTest::ignoreMessage(QtDebugMsg, "Local filename is empty, skipping save.");
    QVERIFY(!file.saveToLocalFile("data"));
    QTest::ignoreMessage(QtDebugMsg, "Local filename is empty, skipping save.");
    QVERIFY(!file.fromStringValue(u"text"_s));
    QTest::ignoreMessage(QtDebugMsg, "Local filename is empty, skipping save.");
    QVERIFY(!file.fromJsonValue(QJsonObject{ { u"a"_s, 1 } }));
}

void tst_VelHttpFileElement::requestFilename_data()
{
    QTest::addColumn<QString>("localFilename");
    QTest::addColumn<QString>("requestFilename");
    QTest::addColumn<bool>("isSet");

    QTest::newRow("absolute path") << u"/tmp/in/report.pdf"_s << u"report.pdf"_s << true;
    QTest::newRow("relative path") << u"in/report.pdf"_s << u"report.pdf"_s << true;
    QTest::newRow("name without directory") << u"report.pdf"_s << u"report.pdf"_s << true;
    QTest::newRow("name without suffix") << u"/var/data/README"_s << u"README"_s << true;
    // isSet() looks at the whole local name and requestFilename() at what follows the last slash,
    // so a directory path is set and yet has an empty request name.
    QTest::newRow("directory with trailing slash") << u"/tmp/in/"_s << QString() << true;
    QTest::newRow("empty name") << u""_s << QString() << false;
}

void tst_VelHttpFileElement::requestFilename()
{
    QFETCH(QString, localFilename);
    QFETCH(QString, requestFilename);
    QFETCH(bool, isSet);

    const VelHttpFileElement file(localFilename);
    QCOMPARE(file.filename(), localFilename);
    QCOMPARE(file.requestFilename(), requestFilename);
    QCOMPARE(file.isSet(), isSet);
}

// Copies start out sharing one record. The first setter called on the copy has to give it a record
// of its own, otherwise the values read back from original would change as well.
void tst_VelHttpFileElement::settersDetachFromCopies()
{
    const VelHttpFileElement original
            = element(u"upload"_s, u"/tmp/a.txt"_s, u"text/plain"_s, false);
    VelHttpFileElement copy = original;
    copy.setVariableName(u"other"_s);
    copy.setMimeType(u"application/pdf"_s);
    copy.setTemporary(true);

    QCOMPARE(original.variableName(), u"upload"_s);
    QCOMPARE(original.mimeType(), u"text/plain"_s);
    QVERIFY(!original.isTemporary());
    QCOMPARE(copy.variableName(), u"other"_s);
    QCOMPARE(copy.mimeType(), u"application/pdf"_s);
    QVERIFY(copy.isTemporary());
    QCOMPARE(copy.filename(), original.filename());
}

void tst_VelHttpFileElement::equality_data()
{
    QTest::addColumn<VelHttpFileElement>("lhs");
    QTest::addColumn<VelHttpFileElement>("rhs");
    QTest::addColumn<bool>("equal");

    const VelHttpFileElement full = element(u"upload"_s, u"/tmp/a.txt"_s, u"text/plain"_s, false);

    QTest::newRow("two default elements") << VelHttpFileElement() << VelHttpFileElement() << true;
    // The default element has null strings and the other empty ones. QString compares these as
    // equal, so the elements are equal too.
    QTest::newRow("null and empty strings")
            << VelHttpFileElement() << element(u""_s, u""_s, u""_s, false) << true;
    QTest::newRow("same fields, separate records")
            << full << element(u"upload"_s, u"/tmp/a.txt"_s, u"text/plain"_s, false) << true;
    QTest::newRow("shared record") << full << VelHttpFileElement(full) << true;
    QTest::newRow("variable name differs")
            << full << element(u"Upload"_s, u"/tmp/a.txt"_s, u"text/plain"_s, false) << false;
    QTest::newRow("file name differs")
            << full << element(u"upload"_s, u"/tmp/b.txt"_s, u"text/plain"_s, false) << false;
    QTest::newRow("MIME type differs")
            << full << element(u"upload"_s, u"/tmp/a.txt"_s, u"text/html"_s, false) << false;
    QTest::newRow("temporary flag differs")
            << full << element(u"upload"_s, u"/tmp/a.txt"_s, u"text/plain"_s, true) << false;
    QTest::newRow("same request file name in other directories")
            << full << element(u"upload"_s, u"/var/a.txt"_s, u"text/plain"_s, false) << false;
}

void tst_VelHttpFileElement::equality()
{
    QFETCH(VelHttpFileElement, lhs);
    QFETCH(VelHttpFileElement, rhs);
    QFETCH(bool, equal);

    QCOMPARE(Velmora::comparesEqual(lhs, rhs), equal);
    QCOMPARE(Velmora::comparesEqual(rhs, lhs), equal);
    QCOMPARE(lhs == rhs, equal);
    QCOMPARE(lhs != rhs, !equal);
}

void tst_VelHttpFileElement::saveAndLoad_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("data");

    // Holds each byte value from 0 to 255 once, so the zero byte, CR and LF are covered; text-mode
    // translation or a stop at the zero byte would change the result.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));

    QTest::newRow("text into a new file") << QByteArray() << QByteArray("hello\nworld");
    QTest::newRow("binary bytes") << QByteArray() << binary;
    QTest::newRow("large content") << QByteArray() << QByteArray(1 << 20, 'x');
    // Five bytes replace a hundred. Without truncation, 95 old bytes would remain after them.
    QTest::newRow("shorter content truncates") << QByteArray(100, 'o') << QByteArray("short");
    QTest::newRow("empty array creates an empty file") << QByteArray() << QByteArray();
    QTest::newRow("empty array empties a file") << QByteArray("old content") << QByteArray();
}

void tst_VelHttpFileElement::saveAndLoad()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, data);

    // The row's tag serves as the file name, so the rows do not touch each other's files. A new
    // tag must therefore be usable as a file name, without a slash.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QFile::remove(path);
    if (!before.isEmpty())
        QVERIFY(writeFile(path, before));

    VelHttpFileElement file(path);
    QVERIFY(file.saveToLocalFile(data));
    QVERIFY(QFile::exists(path));
    QCOMPARE(readFile(path), data);
    QCOMPARE(file.loadFromLocalFile(), data);
}

void tst_VelHttpFileElement::stringForms()
{
    const QString path = dir.filePath(u"string.txt"_s);
    VelHttpFileElement file(path);
    // The text mixes two-byte and three-byte UTF-8 characters and is not valid JSON as a whole.
    // asJson() returns it unchanged, so it decodes the file's bytes without parsing them.
    const QString text = u"Grüße, 東京 {\"a\":1}"_s;

    QVERIFY(file.fromStringValue(text));
    QCOMPARE(readFile(path), text.toUtf8());
    QCOMPARE(file.asJson(), text);
}

void tst_VelHttpFileElement::fromJsonValue_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("written");

    // QJsonObject keeps its keys sorted, so a is written before b although b was inserted first.
    // The output is compact, with no spaces outside strings.
    QTest::newRow("object") << QJsonValue(
            QJsonObject{ { u"b"_s, QJsonArray{ true, 2 } }, { u"a"_s, u"x y"_s } })
                            << QByteArray(R"({"a":"x y","b":[true,2]})");
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << QByteArray("{}");
    // From here on the value is no object, and its content is dropped: the file receives an empty
    // object and the call still reports success.
    QTest::newRow("array") << QJsonValue(QJsonArray{ 1, 2 }) << QByteArray("{}");
    QTest::newRow("string") << QJsonValue(u"text"_s) << QByteArray("{}");
    QTest::newRow("number") << QJsonValue(42) << QByteArray("{}");
    QTest::newRow("null") << QJsonValue() << QByteArray("{}");
}

void tst_VelHttpFileElement::fromJsonValue()
{
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, written);

    // The old content has 31 bytes and the longest expected output 24, so a write that failed to
    // truncate would leave a visible tail.
    const QString path = newFile(u"json-out.json"_s, "previous content that is longer");
    VelHttpFileElement file(path);
    QVERIFY(file.fromJsonValue(value));
    QCOMPARE(readFile(path), written);
}

void tst_VelHttpFileElement::asJsonValue_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QJsonObject>("object");

    QTest::newRow("object") << QByteArray(R"({ "a": 1, "b": { "c": null } })")
                            << QJsonObject{ { u"a"_s, 1 },
                                            { u"b"_s, QJsonObject{ { u"c"_s, QJsonValue() } } } };
    QTest::newRow("array") << QByteArray("[1, 2, 3]") << QJsonObject();
    QTest::newRow("scalar") << QByteArray("42") << QJsonObject();
    QTest::newRow("invalid JSON") << QByteArray("{\"a\": ") << QJsonObject();
    QTest::newRow("empty file") << QByteArray() << QJsonObject();
}

void tst_VelHttpFileElement::asJsonValue()
{
    QFETCH(QByteArray, content);
    QFETCH(QJsonObject, object);

    const VelHttpFileElement file(newFile(u"json-in.json"_s, content));
    const QJsonValue value = file.asJsonValue();
    // The type is checked on its own because toObject() also returns an empty object for other
    // types and would hide a wrong one.
    QCOMPARE(value.type(), QJsonValue::Object);
    QCOMPARE(value.toObject(), object);
}

void tst_VelHttpFileElement::loadMissingFile()
{
    // An unreadable file is reported by a debug message alone: the loaders return an empty array,
    // an empty object or an empty string, which the caller cannot tell from an empty file.
    const QString path = dir.filePath(u"missing.bin"_s);
    const VelHttpFileElement file(path);
    const QByteArray message = "Failed to open the file " + path.toLocal8Bit();

    QTest::ignoreMessage(QtDebugMsg, message.constData());
    QCOMPARE(file.loadFromLocalFile(), QByteArray());
    QTest::ignoreMessage(QtDebugMsg, message.constData());
    QCOMPARE(file.asJsonValue(), QJsonValue(QJsonObject()));

    // A directory exists but is no file to read.
    const VelHttpFileElement directory(dir.path());
    QTest::ignoreMessage(QtDebugMsg,
                         ("Failed to open the file " + dir.path().toLocal8Bit()).constData());
    QCOMPARE(directory.asJson(), QString());
}

void tst_VelHttpFileElement::saveIntoMissingDirectory()
{
    const QString path = dir.filePath(u"no-such-directory/out.json"_s);
    VelHttpFileElement file(path);

    QTest::ignoreMessage(QtDebugMsg, ("Failed to create the file " + quoted(path)).constData());
    QVERIFY(!file.saveToLocalFile("data"));
    QTest::ignoreMessage(QtDebugMsg, ("Failed to create the file " + quoted(path)).constData());
    QVERIFY(!file.fromJsonValue(QJsonObject()));
    QVERIFY(!QFileInfo::exists(path));
}

void tst_VelHttpFileElement::writeFailure_data()
{
    QTest::addColumn<QByteArray>("data");

    // QFile keeps a small write in its buffer until the flush, a large one
    // goes to the device at once; both must be reported.
    QTest::newRow("small write") << QByteArray("{}");
    QTest::newRow("large write") << QByteArray(1 << 20, 'x');
}

void tst_VelHttpFileElement::writeFailure()
{
    QFETCH(QByteArray, data);
    // On Linux this device opens for writing but fails each write with a no-space error, so the
    // create step succeeds and the write step fails. Systems without it skip the test.
    const QString full = u"/dev/full"_s;
    if (!QFileInfo(full).isWritable())
        QSKIP("needs a writable /dev/full");

    VelHttpFileElement file(full);
    QTest::ignoreMessage(QtDebugMsg,
                         ("Failed to write data to the file " + quoted(full)).constData());
    QVERIFY(!file.saveToLocalFile(data));
}

void tst_VelHttpFileElement::temporaryFileOutlivesAllButLastCopy()
{
    const QString path = newFile(u"received.bin"_s);
    std::optional<VelHttpFileElement> first(std::in_place, path);
    first->setTemporary(true);
    std::optional<VelHttpFileElement> second(*first);
    std::optional<VelHttpFileElement> third;
    third = *second;

    // The holders go in the order first, third, second, which shows that neither the element that
    // set the flag nor the newest copy decides, but the last one left.
    first.reset();
    QVERIFY(QFile::exists(path));
    third.reset();
    QVERIFY(QFile::exists(path));
    QCOMPARE(second->loadFromLocalFile(), QByteArray("content"));
    second.reset();
    QVERIFY(!QFile::exists(path));
}

void tst_VelHttpFileElement::copyAssignment()
{
    const QString path = newFile(u"assigned.bin"_s);
    const QString otherPath = newFile(u"other.bin"_s);
    VelHttpFileElement holder(path);
    holder.setTemporary(true);

    // Self-assignment and assignment of a copy that shares the record keep it.
    VelHttpFileElement &alias = holder;
    holder = alias;
    VelHttpFileElement copy = holder;
    holder = copy;
    // copy lets go of the shared record here. The file stays because holder still has it, and
    // holder is now the only element that does.
    copy = VelHttpFileElement(otherPath);
    QVERIFY(QFile::exists(path));
    QCOMPARE(holder.filename(), path);
    QVERIFY(holder.isTemporary());

    // Replacing the last holder's record removes the file at once.
    holder = copy;
    QVERIFY(!QFile::exists(path));
    QCOMPARE(holder.filename(), otherPath);
    QVERIFY(!holder.isTemporary());
    QVERIFY(QFile::exists(otherPath));
}

void tst_VelHttpFileElement::moveKeepsTheRecordAlive()
{
    const QString path = newFile(u"moved.bin"_s);
    std::optional<VelHttpFileElement> source(std::in_place, path);
    source->setTemporary(true);

    std::optional<VelHttpFileElement> target(std::in_place, std::move(*source));
    source.reset();
    QVERIFY(QFile::exists(path));
    QCOMPARE(target->filename(), path);
    QVERIFY(target->isTemporary());

    // A moved-from element may be assigned to again.
    VelHttpFileElement reused(std::move(*target));
    *target = VelHttpFileElement(u"/tmp/elsewhere"_s);
    QCOMPARE(target->filename(), u"/tmp/elsewhere"_s);
    target.reset();
    QVERIFY(QFile::exists(path));

    VelHttpFileElement swapped;
    // After the swap the temporary record is in swapped and the default one in reused. Overwriting
    // reused therefore changes nothing on disk, while overwriting swapped releases the last holder
    // and removes the file.
    swapped.swap(reused);
    QCOMPARE(swapped.filename(), path);
    reused = VelHttpFileElement();
    QVERIFY(QFile::exists(path));
    swapped = VelHttpFileElement();
    QVERIFY(!QFile::exists(path));
}

// Move assignment exchanges the two records instead of releasing the target's at once. Two files
// make the exchange visible: the target's old file disappears when source is destroyed, and the
// source's file when target is.
void tst_VelHttpFileElement::moveAssignmentExchangesRecords()
{
    const QString sourcePath = newFile(u"move-source.bin"_s);
    const QString targetPath = newFile(u"move-target.bin"_s);
    std::optional<VelHttpFileElement> source(std::in_place, sourcePath);
    source->setTemporary(true);
    std::optional<VelHttpFileElement> target(std::in_place, targetPath);
    target->setTemporary(true);

    *target = std::move(*source);
    QCOMPARE(target->filename(), sourcePath);
    QVERIFY(QFile::exists(sourcePath));
    QVERIFY(QFile::exists(targetPath)); // the target's old record lives on in the source

    source.reset();
    QVERIFY(!QFile::exists(targetPath));
    QVERIFY(QFile::exists(sourcePath));
    target.reset();
    QVERIFY(!QFile::exists(sourcePath));
}

void tst_VelHttpFileElement::setterOnSharedTemporaryKeepsTheFileForBoth()
{
    const QString path = newFile(u"detached.bin"_s);
    std::optional<VelHttpFileElement> original(std::in_place, path);
    original->setTemporary(true);
    std::optional<VelHttpFileElement> copy(*original);

    // The setter detaches copy, leaving two temporary records that name one file. Removal
    // therefore cannot depend on the holders of a single record alone.
    copy->setMimeType(u"application/octet-stream"_s);
    QVERIFY(copy->isTemporary());
    QCOMPARE(copy->filename(), path);
    QVERIFY(original->mimeType().isNull());
    QVERIFY(QFile::exists(path));

    // The two records share the file: it stays while either element names
    // it, whichever goes first.
    copy.reset();
    QVERIFY(QFile::exists(path));
    QCOMPARE(original->loadFromLocalFile(), QByteArray("content"));
    original.reset();
    QVERIFY(!QFile::exists(path));
}

void tst_VelHttpFileElement::clearingTheTemporaryFlag()
{
    // The only holder that clears the flag keeps the file.
    const QString kept = newFile(u"kept-after-clear.bin"_s);
    {
        VelHttpFileElement file(kept);
        file.setTemporary(true);
        file.setTemporary(false);
    }
    QVERIFY(QFile::exists(kept));

    // A copy that clears it leaves the file to the elements still temporary.
    const QString shared = newFile(u"shared-after-clear.bin"_s);
    std::optional<VelHttpFileElement> temporary(std::in_place, shared);
    temporary->setTemporary(true);
    std::optional<VelHttpFileElement> kept2(*temporary);
    // Only kept2 loses the flag, in a record of its own. Its end leaves the file alone, and the
    // element still marked removes it later.
    kept2->setTemporary(false);
    kept2.reset();
    QVERIFY(QFile::exists(shared));
    temporary.reset();
    QVERIFY(!QFile::exists(shared));
}

// Marking one copy gives it a separate record and leaves plain unmarked. The end of plain must not
// remove the file; the end of marked, the only temporary element, must.
void tst_VelHttpFileElement::setTemporaryOnSharedCopyMarksOnlyThatCopy()
{
    const QString path = newFile(u"marked.bin"_s);
    std::optional<VelHttpFileElement> plain(std::in_place, path);
    std::optional<VelHttpFileElement> marked(*plain);
    marked->setTemporary(true);
    QVERIFY(!plain->isTemporary());

    plain.reset();
    QVERIFY(QFile::exists(path));
    marked.reset();
    QVERIFY(!QFile::exists(path));
}

void tst_VelHttpFileElement::temporaryWithoutFileIsDestroyedSilently_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("createAndDelete");

    QTest::newRow("file never written") << u"never-written.bin"_s << false;
    QTest::newRow("file already deleted") << u"already-deleted.bin"_s << true;
    QTest::newRow("empty file name") << QString() << false;
}

void tst_VelHttpFileElement::temporaryWithoutFileIsDestroyedSilently()
{
    QFETCH(QString, name);
    QFETCH(bool, createAndDelete);

    // An empty name has to bypass filePath(), which would return the directory itself and so make
    // the temporary element point at it.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (createAndDelete)
        QVERIFY(QFile::remove(newFile(name)));

    // Installed after the fixture is prepared and before the inner scope, so that it records what
    // the elements log up to and including their destruction at the closing brace.
    MessageCollector collector;
    {
        VelHttpFileElement file(path);
        file.setTemporary(true);
        VelHttpFileElement copy = file;
        copy.setVariableName(u"detached"_s);
    }
    QCOMPARE(collector.messages(), QStringList());
}

// Takes a non-temporary file through copying, detaching, moving and replacement, none of which may
// remove it. The moved element still names the path, so it can save to it.
void tst_VelHttpFileElement::nonTemporaryNeverRemovesItsFile()
{
    const QString path = newFile(u"kept.bin"_s);
    {
        VelHttpFileElement file(path);
        VelHttpFileElement copy = file;
        copy.setMimeType(u"text/plain"_s);
        VelHttpFileElement moved(std::move(copy));
        file = VelHttpFileElement();
        QVERIFY(moved.saveToLocalFile("rewritten"));
    }
    QVERIFY(QFile::exists(path));
    QCOMPARE(readFile(path), QByteArray("rewritten"));
}

QTEST_GUILESS_MAIN(tst_VelHttpFileElement)
#include "tst_velhttpfileelement.moc"
