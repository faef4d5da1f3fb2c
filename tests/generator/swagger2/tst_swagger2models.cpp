// The models generated from swagger2models.json, a Swagger 2.0 description:
// its extensions and keywords decoded, validated and encoded as the 3.0
// constructs they stand for.
#include <Swagger2Models/swagger2models.h>

#include <QtCore/qjsondocument.h>
#include <QtTest/qtest.h>

#include <type_traits>

using namespace Qt::StringLiterals;
using namespace Swagger2Models;

namespace {

// Text that doesn't parse gives a null document, whose object() is empty. A typo in a row's JSON
// therefore shows up as an empty object, not as a parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// additionalProperties with a schema and nothing else: a map, as in 3.0.
static_assert(std::is_same_v<Inventory, QMap<QString, qint32>>);

} // namespace

class tst_Swagger2Models : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discriminator_data();
    void discriminator();
    void nullable_data();
    void nullable();
    void readOnlyStaysOutOfRequests();
    void roundTrip_data();
    void roundTrip();
};

void tst_Swagger2Models::discriminator_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("cat");
    QTest::addColumn<bool>("dog");

    // Cat names its value with x-ms-discriminator-value; Dog has none and
    // is known by its schema name.
    QTest::newRow("the value a subtype names")
            << R"({"name":"Tom","petType":"cat"})"_ba << true << false;
    QTest::newRow("the schema name") << R"({"name":"Rex","petType":"Dog"})"_ba << false << true;
    // The value a subtype names replaces its schema name: "Cat" selects neither subtype, and only
    // "cat" gives isCat().
    QTest::newRow("the schema name of a subtype that names its own value")
            << R"({"name":"Tom","petType":"Cat"})"_ba << false << false;
    QTest::newRow("a value of no subtype")
            << R"({"name":"Tweety","petType":"bird"})"_ba << false << false;
}

void tst_Swagger2Models::discriminator()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, cat);
    QFETCH(bool, dog);

    Pet pet;
    pet.fromJsonObject(object(json));
    // This holds for the "bird" row too: a discriminator value that matches no subtype leaves the
    // Pet valid, and both isCat() and isDog() are false.
    QVERIFY(pet.isValid());
    QCOMPARE(pet.isCat(), cat);
    QCOMPARE(pet.isDog(), dog);
    // The name is compared with a literal, so a new row with cat set to true has to be called Tom
    // as well. The row carries no indoor member, and the conversion must not invent one.
    if (cat) {
        Cat asCat = pet.toCat();
        QCOMPARE(asCat.name(), u"Tom"_s);
        QVERIFY(!asCat.hasIndoor());
    }
    if (dog) {
        // The subtype's own member, with its default.
        QVERIFY(pet.toDog().barks());
    }
}

void tst_Swagger2Models::nullable_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");

    QTest::newRow("x-nullable: null accepted") << R"({"name":null,"petType":"Dog"})"_ba << true;
    QTest::newRow("x-nullable beside a reference: null accepted")
            << R"({"name":"Rex","petType":"Dog","owner":null})"_ba << true;
    // petType is the discriminator and not nullable, so a null there makes the model invalid,
    // while the same null for name passes.
    QTest::newRow("no x-nullable: null refused") << R"({"name":"Rex","petType":null})"_ba << false;
}

void tst_Swagger2Models::nullable()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);

    Pet pet;
    pet.fromJsonObject(object(json));
    QCOMPARE(pet.isValid(), valid);
    // Null is kept apart from absent, and written back as it came.
    QCOMPARE(pet.asJsonObject(), object(json));
    // hasOwner() is also true for an explicit null. Only the owner row gets here, and its owner is
    // null; a row with a real owner would fail this check.
    if (pet.hasOwner())
        QVERIFY(pet.isOwnerNull());

    Owner owner;
    owner.fromJsonObject(object(R"({"name":"Ann","phone":null})"));
    QVERIFY(owner.isValid());
    QVERIFY(owner.isPhoneNull());
    // Setting a value clears the null state, and setPhoneNull() replaces the value again, so "555"
    // must not appear in the JSON.
    owner.setPhone(u"555"_s);
    QVERIFY(!owner.isPhoneNull());
    owner.setPhoneNull();
    QCOMPARE(owner.asJsonObject(), object(R"({"name":"Ann","phone":null})"));
}

void tst_Swagger2Models::readOnlyStaysOutOfRequests()
{
    Pet pet;
    pet.setId(7);
    pet.setName(u"Rex"_s);
    pet.setPetType(u"Dog"_s);
    // Both encodings come from the same object: asJsonObject() keeps the read-only id, and
    // requestJsonObject() drops it.
    QCOMPARE(pet.asJsonObject(), object(R"({"id":7,"name":"Rex","petType":"Dog"})"));
    QCOMPARE(pet.requestJsonObject(), object(R"({"name":"Rex","petType":"Dog"})"));
}

void tst_Swagger2Models::roundTrip_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");

    // barks is false here because its default is true; a decoder that lost the member would be
    // noticed.
    QTest::newRow("every member")
            << R"({"id":1,"name":"Rex","petType":"Dog","owner":{"name":"Ann"},"status":"sold","tags":["a","b"],"barks":false})"_ba
            << true;
    QTest::newRow("an unknown enum value, kept")
            << R"({"name":"Rex","petType":"Dog","status":"lost"})"_ba << false;
    QTest::newRow("too many tags, kept")
            << R"({"name":"Rex","petType":"Dog","tags":["a","b","c","d"]})"_ba << false;
    QTest::newRow("a required member missing") << R"({"petType":"Dog"})"_ba << false;
}

// Validity and content are checked apart: invalid input must still be written back unchanged, for
// instance with all four tags or with the unknown status "lost". A missing name must not be added
// on the way out.
void tst_Swagger2Models::roundTrip()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);

    Dog dog;
    dog.fromJsonObject(object(json));
    QCOMPARE(dog.isValid(), valid);
    QCOMPARE(dog.asJsonObject(), object(json));
}

QTEST_GUILESS_MAIN(tst_Swagger2Models)
#include "tst_swagger2models.moc"
