/*
 * Checks VelOtherMembers, which takes JSON members as raw text and gives them back as a
 * QJsonObject. The tests feed it through appendReceived() and read it through object(), the
 * conversion to QJsonObject, isEmpty() and keysAsStored(). The first read of object() matters:
 * several checks are made on both sides of it, because the answer must not depend on whether the
 * text has been parsed yet. The last test makes that first read from eight threads at once.
 */
#include <QtTest/QTest>

#include <Velmora/velothermembers.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qthread.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using Velmora::VelOtherMembers;

namespace {

// The text must hold an object: anything else, broken JSON included, comes back as an empty object
// and would be compared as {}.
QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Members as a reader hands them over: the text of each, as received.
VelOtherMembers received(const QList<QByteArray> &members)
{
    // Appended in the order of the list, which decides the value of a repeated key.
    VelOtherMembers others;
    for (const QByteArray &member : members)
        others.appendReceived(member);
    return others;
}

} // namespace

// Lets the type be a column of test data, as keysAsStored_data() uses it.
Q_DECLARE_METATYPE(Velmora::VelOtherMembers)

class tst_VelOtherMembers : public QObject
{
    Q_OBJECT

private slots:
    void receivedTextReadsAsTheDocument_data();
    void receivedTextReadsAsTheDocument();
    void copiesAndChanges();
    void keysAsStored_data();
    void keysAsStored();
    void readersInSeveralThreads();
};

void tst_VelOtherMembers::receivedTextReadsAsTheDocument_data()
{
    QTest::addColumn<QList<QByteArray>>("members");
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("none") << QList<QByteArray>() << QByteArray("{}");
    QTest::newRow("one") << QList<QByteArray>{ R"("a":1)" } << QByteArray(R"({"a":1})");
    QTest::newRow("out of order, with white space")
            << QList<QByteArray>{ R"("z" : [1, {"b":2}])", R"("a":"\u00e9")", "\"m\":\n null" }
            << QByteArray(R"({"z":[1,{"b":2}],"a":"é","m":null})");
    // "a" comes first as 1 and last as {"c":3}; the document expects the later value and a single
    // "a".
    QTest::newRow("a key repeated") << QList<QByteArray>{ R"("a":1)", R"("b":2)", R"("a":{"c":3})" }
                                    << QByteArray(R"({"b":2,"a":{"c":3}})");
}

// Received text is the object QJsonDocument gives for the same members, the
// last value of a repeated key kept; it is empty exactly when there is no
// member, parsed or not.
void tst_VelOtherMembers::receivedTextReadsAsTheDocument()
{
    QFETCH(QList<QByteArray>, members);
    QFETCH(QByteArray, document);

    const VelOtherMembers others = received(members);
    // Asked here before anything has called object(), and once more after it.
    QCOMPARE(others.isEmpty(), members.isEmpty());
    QCOMPARE(others.object(), objectOf(document));
    QCOMPARE(others.isEmpty(), members.isEmpty());
    // Goes through the implicit conversion, which must give the same members as object().
    const QJsonObject asObject = others;
    QCOMPARE(asObject, objectOf(document));
}

void tst_VelOtherMembers::copiesAndChanges()
{
    VelOtherMembers others = received({ R"("a":1)", R"("b":[2])" });
    // Copied before any read, so the copy is made of members still held as received text. The
    // changes to the original below must not reach it.
    const VelOtherMembers unparsedCopy = others;
    // Removes a member before the first object() call, so removal has to work on text that nobody
    // has read yet.
    others.remove(u"a"_s);
    QCOMPARE(others.object(), objectOf(R"({"b":[2]})"));
    QCOMPARE(unparsedCopy.object(), objectOf(R"({"a":1,"b":[2]})"));

    // Added members join parsed ones; a key there already takes the new value.
    others.appendReceived(R"("b":"new")");
    // At this point "b" has been read as [2] and then received again as "new", while "c" is a new
    // key; the next read must show both changes.
    others.appendReceived(R"("c":3)");
    QCOMPARE(others.object(), objectOf(R"({"b":"new","c":3})"));

    VelOtherMembers assigned;
    assigned = unparsedCopy;
    QCOMPARE(assigned.object(), unparsedCopy.object());
    // Replaces the whole content from a QJsonObject; unparsedCopy, assigned from earlier, must
    // keep its own members.
    assigned = objectOf(R"({"q":true})");
    QCOMPARE(assigned.object(), objectOf(R"({"q":true})"));
    QCOMPARE(unparsedCopy.object(), objectOf(R"({"a":1,"b":[2]})"));
    assigned = QJsonObject();
    QVERIFY(assigned.isEmpty());
}

void tst_VelOtherMembers::keysAsStored_data()
{
    QTest::addColumn<VelOtherMembers>("others");
    QTest::addColumn<bool>("asStored");

    QTest::newRow("received") << received({ R"("b":1)", R"("a":2)" }) << true;
    QTest::newRow("an object") << VelOtherMembers(objectOf(R"({"b":1,"é":2})")) << true;
    // Qt's parser keeps the U+FEFF of the key; QJsonObject::key() drops it.
    QTest::newRow("an object with a key from U+FEFF") << VelOtherMembers(objectOf("{\"\xef\xbb\xbf"
                                                                                  "b\":1,\"a\":2}"))
                                                      << false;
    QTest::newRow("received with a key from U+FEFF") << received({ R"("a":1)", "\"\xef\xbb\xbf"
                                                                               "b\":2" })
                                                     << false;
    QTest::newRow("nothing") << VelOtherMembers() << true;
}

void tst_VelOtherMembers::keysAsStored()
{
    QFETCH(VelOtherMembers, others);
    QFETCH(bool, asStored);

    QCOMPARE(others.keysAsStored(), asStored);
}

// Readers in several threads at once all see the parsed members; one of them
// parsed them.
void tst_VelOtherMembers::readersInSeveralThreads()
{
    QList<QByteArray> members;
    // Builds "k0":[0] up to "k1999":[1999], distinct keys, so a complete read has 2000 members.
    for (int i = 0; i < 2000; ++i)
        members.append("\"k" + QByteArray::number(i) + "\":[" + QByteArray::number(i) + "]");
    for (int round = 0; round < 20; ++round) {
        // A new object for each round, because only the first read finds unparsed text. It is
        // const: the threads share it and call nothing but object().
        const VelOtherMembers others = received(members);
        std::vector<std::unique_ptr<QThread>> threads;
        // Sized before the threads start and not resized while they run. Each thread writes its
        // own element, so the results need no lock.
        std::vector<qsizetype> sizes(8, 0);
        for (size_t i = 0; i < sizes.size(); ++i) {
            threads.emplace_back(
                    QThread::create([&others, &sizes, i] { sizes[i] = others.object().size(); }));
        }
        // Started in a loop of their own once all exist, so that the starts lie close together and
        // the first reads can overlap.
        for (const auto &thread : threads)
            thread->start();
        // The sizes may be read only after this: wait() returns once the thread has finished, and
        // its write is then visible here.
        for (const auto &thread : threads)
            QVERIFY(thread->wait());
        for (qsizetype size : sizes)
            QCOMPARE(size, qsizetype(2000));
        QCOMPARE(others.object().value(u"k1999"_s), QJsonValue(QJsonArray{ 1999 }));
    }
}

QTEST_GUILESS_MAIN(tst_VelOtherMembers)
#include "tst_velothermembers.moc"
