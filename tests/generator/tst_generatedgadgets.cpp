/*
 * Exercises generated value types through Qt's meta-object system and through their plain C++
 * interface, and judges both by the JSON that results. Most tests fill a Pet, by a property, a
 * setter or parsed text, and compare its compact JSON with an expected text, since that shows
 * presence as well as value: an absent member leaves no key. Enums and unions are also tested
 * alone, for the difference between unset, unknown and listed values and for which conversions
 * compile. The static assertions make a wrong conversion a build error before any test runs.
 */
#include <QtTest/QTest>

#include <GadgetModels/gadgetmodels.h>

#include <Velmora/velconversion.h>
#include <Velmora/velmodeljson.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qvariant.h>

#include <functional>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace GadgetModels;

namespace {

// Text that is not a JSON object gives an empty object and no error, so a typing mistake in a test
// shows up as missing members.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The result of fromJsonObject() is not looked at: several tests load values the model finds
// invalid on purpose and inspect the model afterwards.
Pet petFrom(const char *json)
{
    Pet pet;
    pet.fromJsonObject(object(json));
    return pet;
}

// QJsonObject keeps its keys sorted, so expected texts list them alphabetically and not in the
// order they were set: "extra", "id", "name".
QByteArray jsonText(const Pet &pet)
{
    return QJsonDocument(pet.asJsonObject()).toJson(QJsonDocument::Compact);
}

// The local variable hides the function's name inside the body.
Owner owner(const QString &name)
{
    Owner owner;
    owner.setName(name);
    return owner;
}

// A union is made from its alternative where the type says which one, by a
// factory where it does not.
static_assert(std::is_convertible_v<QString, Title>);
// Implicit conversion is what lets setTitle() take an Owner or a QString directly.
static_assert(std::is_convertible_v<Owner, Title>);
// An int could be meant as the integer or as the number alternative, so fromInteger() and
// fromNumber() make the caller choose.
static_assert(!std::is_constructible_v<Amount, int>);
static_assert(!std::is_constructible_v<Code, QString>);
static_assert(!std::is_constructible_v<Address, QString>); // two aliases of QString
static_assert(std::is_convertible_v<bool, Flag>);
// C++ converts a pointer to bool by itself, so a string literal would otherwise silently become
// true instead of the text.
static_assert(!std::is_constructible_v<Flag, const char *>);
// The same holds for an int, which would turn into true or false without a word.
static_assert(!std::is_constructible_v<Flag, int>);
// The unknown state is none of the listed values.
static_assert(int(PetStatus::Value::Unknown_) == -1 && int(PetStatus::Value::Available) == 0);

} // namespace

// The models of documents/gadgets.yaml, generated with META_OBJECT: each is
// a Q_GADGET whose members are properties that keep their presence, whose
// enumerations are known to the meta-object system, that travels in a
// QVariant and prints with qDebug(); the enums and unions of the document
// besides, with the comparisons, texts and constructors they have with or
// without a meta-object.
class tst_GeneratedGadgets : public QObject
{
    Q_OBJECT

private slots:
    void propertiesOfAnObject();
    void writeThroughProperties_data();
    void writeThroughProperties();
    void absentMembersStayAbsent();
    void modelsInVariants();
    void enumerationsOfTheMetaObject();
    void debugOutput();
    void enumRoundTrips_data();
    void enumRoundTrips();
    void enumComparisons();
    void unionConstruction_data();
    void unionConstruction();
    void unionPropertiesHoldOneAlternative();
};

// Compares the property list with the expected names in order, so an added, missing or moved
// property fails as well as a renamed one.
void tst_GeneratedGadgets::propertiesOfAnObject()
{
    const QMetaObject &meta = Pet::staticMetaObject;
    QCOMPARE(meta.className(), "GadgetModels::Pet");
    const QStringList expected{ u"id"_s,   u"name"_s,   u"weight"_s, u"status"_s, u"level"_s,
                                u"tags"_s, u"scores"_s, u"owner"_s,  u"notes"_s,  u"title"_s };
    QStringList names;
    // Starting at propertyOffset() leaves out properties a base class might contribute.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        names.append(QString::fromLatin1(property.name()));
        // Resettable matters as much as writable: a reset is how a member is made absent through
        // the meta-object.
        QVERIFY2(property.isReadable() && property.isWritable() && property.isResettable(),
                 property.name());
        QVERIFY2(property.metaType().isValid(), property.name());
    }
    QCOMPARE(names, expected);
    // The property has the model's own type and not a generic variant, so a reader can take an
    // Owner from it directly.
    QCOMPARE(meta.property(meta.indexOfProperty("owner")).metaType(), QMetaType::fromType<Owner>());
    QCOMPARE(meta.property(meta.indexOfProperty("tags")).metaType(),
             QMetaType::fromType<QStringList>());
}

void tst_GeneratedGadgets::writeThroughProperties_data()
{
    // The name is a QByteArray because indexOfProperty() takes a C string.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("integer") << "id"_ba << QVariant(qint64(7)) << R"({"id":7})"_ba;
    // The variant holds a string, and Qt converts it to the property's type before the setter
    // runs, so the JSON has the number 8 and not "8".
    QTest::newRow("integer from a text") << "id"_ba << QVariant(u"8"_s) << R"({"id":8})"_ba;
    QTest::newRow("string") << "name"_ba << QVariant(u"Rex"_s) << R"({"name":"Rex"})"_ba;
    QTest::newRow("number") << "weight"_ba << QVariant(2.5) << R"({"weight":2.5})"_ba;
    QTest::newRow("enum") << "status"_ba << QVariant::fromValue(PetStatus(PetStatus::Value::Sold))
                          << R"({"status":"sold"})"_ba;
    QTest::newRow("enum from its text")
            << "status"_ba << QVariant(u"pending"_s) << R"({"status":"pending"})"_ba;
    // A text the enum does not list is accepted and written back unchanged instead of being
    // refused.
    QTest::newRow("enum from an unknown text")
            << "status"_ba << QVariant(u"lost"_s) << R"({"status":"lost"})"_ba;
    QTest::newRow("list of strings")
            << "tags"_ba << QVariant(QStringList{ u"a"_s, u"b"_s }) << R"({"tags":["a","b"]})"_ba;
    QTest::newRow("list of integers") << "scores"_ba << QVariant::fromValue(QList<qint64>{ 1, 2 })
                                      << R"({"scores":[1,2]})"_ba;
    // Object, map and union values have no QVariant constructor of their own, so they go in
    // through fromValue().
    QTest::newRow("object") << "owner"_ba << QVariant::fromValue(owner(u"Ann"_s))
                            << R"({"owner":{"name":"Ann"}})"_ba;
    QTest::newRow("map") << "notes"_ba
                         << QVariant::fromValue(QMap<QString, QString>{ { u"k"_s, u"v"_s } })
                         << R"({"notes":{"k":"v"}})"_ba;
    QTest::newRow("union") << "title"_ba << QVariant::fromValue(Title(u"Boss"_s))
                           << R"({"title":"Boss"})"_ba;
}

// Writing a property sets its member, which is then present, and reads back
// as written; resetting it, or writing an invalid variant, makes it absent.
void tst_GeneratedGadgets::writeThroughProperties()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, json);

    const QMetaProperty meta
            = Pet::staticMetaObject.property(Pet::staticMetaObject.indexOfProperty(property));
    // An unknown name gives index -1 and with it an invalid property; stopping here names the
    // cause before a write fails.
    QVERIFY(meta.isValid());
    Pet pet;
    QVERIFY(meta.writeOnGadget(&pet, value));
    QCOMPARE(jsonText(pet), json);
    const QVariant read = meta.readOnGadget(&pet);
    // The value read back has the property's exact type even where the value written did not, as
    // with the text "8" for id.
    QCOMPARE(read.metaType(), meta.metaType());
    // Writing what was read into a second, empty Pet shows that reading loses nothing.
    Pet again;
    QVERIFY(meta.writeOnGadget(&again, read));
    QCOMPARE(jsonText(again), json);

    QVERIFY(meta.resetOnGadget(&pet));
    QCOMPARE(jsonText(pet), "{}"_ba);
    // For an invalid variant Qt calls the property's reset function, so again must lose the member
    // that was written to it above.
    QVERIFY(meta.writeOnGadget(&again, QVariant()));
    QCOMPARE(jsonText(again), "{}"_ba);
}

// Reading a property of an absent member gives the getter's default and
// leaves the member absent; members nobody writes stay as received.
void tst_GeneratedGadgets::absentMembersStayAbsent()
{
    Pet pet = petFrom(R"({"name":"Rex","extra":[1,{"a":null}]})");
    const QMetaObject &meta = Pet::staticMetaObject;
    // Every property is read before anything is checked, so a getter that created its member on
    // reading would be caught by the checks below.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        meta.property(i).readOnGadget(&pet);
    // The default for the absent id is 0, which is why hasId() is needed to tell it from a
    // received 0.
    QCOMPARE(meta.property(meta.indexOfProperty("id")).readOnGadget(&pet), QVariant(qint64(0)));
    QVERIFY(!pet.hasId());
    QVERIFY(!pet.hasOwner());
    // The member "extra" is not described by the model, yet it survives with its nested null.
    QCOMPARE(jsonText(pet), R"({"extra":[1,{"a":null}],"name":"Rex"})"_ba);

    // Writing one member must leave the undescribed one alone; the new id lands between the others
    // because keys are sorted.
    QVERIFY(meta.property(meta.indexOfProperty("id")).writeOnGadget(&pet, qint64(3)));
    QCOMPARE(jsonText(pet), R"({"extra":[1,{"a":null}],"id":3,"name":"Rex"})"_ba);
}

void tst_GeneratedGadgets::modelsInVariants()
{
    const Pet pet = petFrom(R"({"id":1,"owner":{"name":"Ann"},"status":"mislaid"})");
    const QVariant variant = QVariant::fromValue(pet);
    // The variant's type leads to the generated meta-object itself, which is how the code below
    // gets at members without naming Pet.
    QCOMPARE(variant.metaType().metaObject(), &Pet::staticMetaObject);
    QCOMPARE(jsonText(variant.value<Pet>()), jsonText(pet));

    // Registered by name when the client is loaded, as QML and
    // QMetaType::fromName() look types up.
    for (const char *name : { "GadgetModels::Pet", "GadgetModels::PetStatus", "GadgetModels::Title",
                              "GadgetModels::Node", "QList<GadgetModels::Node>" }) {
        const QMetaType type = QMetaType::fromName(name);
        QVERIFY2(type.isValid(), name);
    }
    // The name leads to the same type as the C++ class, not to a second registration beside it.
    QCOMPARE(QMetaType::fromName("GadgetModels::Pet"), QMetaType::fromType<Pet>());

    // A member's value read from the variant through the meta-object.
    const QMetaObject *meta = variant.metaType().metaObject();
    const QMetaProperty ownerProperty = meta->property(meta->indexOfProperty("owner"));
    // constData() points at the Pet inside the variant, so the variant has to live as long as the
    // pointer is used.
    const QVariant ownerValue = ownerProperty.readOnGadget(variant.constData());
    QCOMPARE(ownerValue.value<Owner>().name(), u"Ann"_s);
    const QMetaProperty statusProperty = meta->property(meta->indexOfProperty("status"));
    // The status is not a listed value, and turning it to a string must give the received text and
    // not an enumerator name.
    QCOMPARE(statusProperty.readOnGadget(variant.constData()).toString(), u"mislaid"_s);

    // A list of models in a variant is a QVariantList to whoever iterates.
    const QList<Node> children{ Node(), Node() };
    // The list type is converted element by element: two nodes give a QVariantList of size 2.
    QVERIFY(QVariant::fromValue(children).canConvert<QVariantList>());
    QCOMPARE(QVariant::fromValue(children).value<QVariantList>().size(), 2);
}

void tst_GeneratedGadgets::enumerationsOfTheMetaObject()
{
    const QMetaEnum status = QMetaEnum::fromType<PetStatus::Value>();
    // The three listed values and Unknown_ make four keys.
    QCOMPARE(status.keyCount(), 4);
    QCOMPARE(status.keyToValue("Sold"), int(PetStatus::Value::Sold));
    QCOMPARE(status.valueToKey(int(PetStatus::Value::Unknown_)), "Unknown_");
    // A number cannot be an identifier, so the enumerator for 2 is named Value2.
    QCOMPARE(QMetaEnum::fromType<Level::Value>().valueToKey(int(Level::Value::Value2)), "Value2");
    QCOMPARE(QMetaEnum::fromType<Title::Kind>().valueToKey(int(Title::Kind::Owner)), "Owner");

    // An enum's value is its property, and the enum converts to its text
    // and back.
    const QMetaProperty value = PetStatus::staticMetaObject.property(
            PetStatus::staticMetaObject.indexOfProperty("value"));
    QVERIFY(value.isEnumType());
    PetStatus held;
    // The property takes the inner enumeration and not a text; the check on toString() shows that
    // the object then holds the matching text.
    QVERIFY(value.writeOnGadget(&held, QVariant::fromValue(PetStatus::Value::Pending)));
    QCOMPARE(held.toString(), u"pending"_s);
    QCOMPARE(QVariant::fromValue(held).toString(), u"pending"_s);
    // A failed conversion would give a default PetStatus, whose value is Unknown_, so the
    // comparison with Sold also proves that a conversion took place.
    QCOMPARE(QVariant(u"sold"_s).value<PetStatus>(), PetStatus::Value::Sold);
}

void tst_GeneratedGadgets::debugOutput()
{
    // The temporary QDebug writes to the string and is destroyed at the end of the statement. It
    // appends a space after each item, which trimmed() removes.
    const auto printed = [](const auto &model) {
        QString text;
        QDebug(&text) << model;
        return text.trimmed();
    };
    QCOMPARE(printed(petFrom(R"({"id":1,"name":"Rex"})")),
             uR"(GadgetModels::Pet({"id":1,"name":"Rex"}))"_s);
    QCOMPARE(printed(Pet()), u"GadgetModels::Pet({})"_s);
    // The text in the parentheses is the one received, not the name of an enumerator.
    QCOMPARE(printed(PetStatus::fromString(u"lost"_s)), u"GadgetModels::PetStatus(lost)"_s);
    QCOMPARE(printed(Title(owner(u"Ann"_s))), uR"(GadgetModels::Title({"name":"Ann"}))"_s);
    // The stream goes on as it was.
    QString text;
    // The space before "next" and the one after it show that printing the model left the stream's
    // automatic spacing switched on.
    QDebug(&text) << Amount::fromInteger(5) << "next";
    QCOMPARE(text, u"GadgetModels::Amount(5) next "_s);
}

void tst_GeneratedGadgets::enumRoundTrips_data()
{
    QTest::addColumn<QByteArray>("json");
    // Here valid speaks of the whole Pet. A row can hold a listed status and still be invalid, as
    // with the level 7 below.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("statusText");

    QTest::newRow("listed values")
            << R"({"id":1,"level":2,"status":"sold"})"_ba << true << u"sold"_s;
    QTest::newRow("unknown text") << R"({"id":1,"level":1,"status":"lost"})"_ba << false
                                  << u"lost"_s;
    // Matching is exact: "Sold" is not "sold", and its spelling is kept.
    QTest::newRow("listed text in another case")
            << R"({"id":1,"level":1,"status":"Sold"})"_ba << false << u"Sold"_s;
    QTest::newRow("unknown number")
            << R"({"id":1,"level":7,"status":"sold"})"_ba << false << u"sold"_s;
    // A null QString compares equal to an empty one, so the expected text fits an empty status.
    QTest::newRow("empty text") << R"({"id":1,"level":3,"status":""})"_ba << false << QString();
    QTest::newRow("text with escapes and non-ASCII")
            << R"({"id":1,"level":1,"status":"ver\"loren é\n"})"_ba << false << u"ver\"loren é\n"_s;
    // The JSON types are swapped, a string for the level and a boolean for the status; both must
    // be written back with the types they came in.
    QTest::newRow("another JSON type")
            << R"({"id":1,"level":"2","status":true})"_ba << false << u"true"_s;
}

// A value the enum does not list is kept as received, whatever writes the
// model again, and is told apart from every listed value.
void tst_GeneratedGadgets::enumRoundTrips()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(QString, statusText);

    const Pet pet = petFrom(json.constData());
    // The rows list their keys alphabetically, as this comparison of whole texts requires.
    QCOMPARE(jsonText(pet), json);
    // Straight from and into the bytes, as a response and a request go.
    Pet fromBytes;
    QString error;
    QCOMPARE(Velmora::ModelJson::decodeJsonText(fromBytes, json, error),
             Velmora::ModelJson::DecodeResult::Decoded);
    QCOMPARE(Velmora::ModelJson::jsonBytes(fromBytes), json);
    QCOMPARE(fromBytes.status().toString(), statusText);
    QCOMPARE(pet.isValid(), valid);
    QCOMPARE(pet.status().toString(), statusText);
    // Validity of the status alone, taken from the enum, because the row's valid flag also covers
    // the level.
    const bool listed = pet.status().isValid();
    QCOMPARE(pet.status() == PetStatus::Value::Unknown_, !listed);

    // Through a copy, the meta-object and the text form.
    Pet copy;
    copy.setStatus(PetStatus::fromString(pet.status().toString()));
    copy.setLevel(pet.level());
    // Two rows cannot pass through the text form. An empty text makes an unset enum, which has no
    // value to write, and the boolean true comes back from "true" as a string. The condition
    // leaves both out.
    if (!statusText.isEmpty() && json.contains("\"status\":\""))
        QCOMPARE(copy.status().asJsonValue(), pet.status().asJsonValue());
    // The level was copied as an enum and not through its text, so even the string "2" keeps its
    // JSON type and no condition is needed.
    QCOMPARE(copy.level().asJsonValue(), pet.level().asJsonValue());
    const QVariant read
            = Pet::staticMetaObject.property(Pet::staticMetaObject.indexOfProperty("level"))
                      .readOnGadget(&pet);
    QCOMPARE(read.value<Level>().asJsonValue(), pet.level().asJsonValue());
}

void tst_GeneratedGadgets::enumComparisons()
{
    // The comparisons are checked with the enumerator on either side, and != apart from ==, since
    // each form could pick another overload.
    const PetStatus sold(PetStatus::Value::Sold);
    QVERIFY(sold == PetStatus::Value::Sold);
    QVERIFY(PetStatus::Value::Sold == sold);
    QVERIFY(sold != PetStatus::Value::Pending);
    QVERIFY(PetStatus::Value::Pending != sold);
    QVERIFY(!(sold != PetStatus::Value::Sold));
    QVERIFY(sold != PetStatus::Value::Unknown_);

    // Unknown or unset: no listed value, never the first one.
    for (const PetStatus &status : { PetStatus::fromString(u"lost"_s), PetStatus() }) {
        QCOMPARE(status.value(), PetStatus::Value::Unknown_);
        QVERIFY(status != PetStatus::Value::Available);
        QVERIFY(PetStatus::Value::Unknown_ == status);
        QVERIFY(!status.isValid());
    }
    QVERIFY(PetStatus::fromString(u"lost"_s).isSet());
    QVERIFY(!PetStatus().isSet());
    QVERIFY(!PetStatus::fromString(QString()).isSet());

    // Holding Unknown_ holds nothing: the enum is not set and writes nothing.
    PetStatus cleared = sold;
    // Unknown_ carries no text of its own, so setting it also discards the "sold" that was held.
    cleared.setValue(PetStatus::Value::Unknown_);
    QVERIFY(!cleared.isSet());
    QCOMPARE(cleared.toString(), QString());

    const Level two = Level::fromString(u"2"_s);
    QVERIFY(two == Level::Value::Value2);
    // The text "2" becomes the JSON number 2, because the enum's values are numbers.
    QCOMPARE(two.asJsonValue(), QJsonValue(2));
    // A number that is not listed keeps its text and compares as Unknown_.
    QCOMPARE(Level::fromString(u"9"_s).toString(), u"9"_s);
    QVERIFY(Level::fromString(u"9"_s) == Level::Value::Unknown_);
}

void tst_GeneratedGadgets::unionConstruction_data()
{
    // A column of functions lets each row use another conversion of setTitle(), chosen at compile
    // time.
    QTest::addColumn<std::function<void(Pet &)>>("set");
    QTest::addColumn<QByteArray>("json");

    using Set = std::function<void(Pet &)>;
    QTest::newRow("string alternative, converted")
            << Set([](Pet &pet) { pet.setTitle(u"Boss"_s); }) << R"({"title":"Boss"})"_ba;
    QTest::newRow("object alternative, converted")
            << Set([](Pet &pet) { pet.setTitle(owner(u"Ann"_s)); })
            << R"({"title":{"name":"Ann"}})"_ba;
    QTest::newRow("string literal")
            << Set([](Pet &pet) { pet.setTitle(QStringLiteral("x")); }) << R"({"title":"x"})"_ba;
    // Setting a union that holds nothing leaves no "title" key, not a null.
    QTest::newRow("empty union") << Set([](Pet &pet) { pet.setTitle(Title()); }) << "{}"_ba;
}

// What a union made from an alternative writes on the wire.
void tst_GeneratedGadgets::unionConstruction()
{
    QFETCH(std::function<void(Pet &)>, set);
    QFETCH(QByteArray, json);

    Pet pet;
    set(pet);
    QCOMPARE(jsonText(pet), json);
    // The row with the empty union is exempt, since a union that holds nothing is not expected to
    // be valid.
    QVERIFY(pet.title().isValid() || json == "{}");
}

void tst_GeneratedGadgets::unionPropertiesHoldOneAlternative()
{
    // The value goes into an array because a QJsonDocument holds an array or an object but no bare
    // scalar; hence "[5]" for 5.
    const auto text = [](const auto &model) {
        return QJsonDocument(QJsonArray{ Velmora::toJsonValue(model) })
                .toJson(QJsonDocument::Compact);
    };
    // Factories where a constructor would be ambiguous.
    QCOMPARE(text(Amount::fromInteger(5)), "[5]"_ba);
    QCOMPARE(Amount::fromInteger(5).kind(), Amount::Kind::Integer);
    QCOMPARE(text(Amount::fromNumber(2.5)), "[2.5]"_ba);
    QCOMPARE(Code::fromText2(u"abcd"_s).kind(), Code::Kind::Text2);
    // The factory fixes the kind, but the content is still checked: four characters are valid, two
    // are not.
    QVERIFY(Code::fromText2(u"abcd"_s).isValid());
    QVERIFY(!Code::fromText2(u"ab"_s).isValid());
    QCOMPARE(Address::fromLink(u"https://example.org"_s).kind(), Address::Kind::Link);
    QCOMPARE(text(Flag(true)), "[true]"_ba);
    // A QString selects the text alternative, while a bare literal would not compile, as asserted
    // above.
    QCOMPARE(text(Flag(u"yes"_s)), "[\"yes\"]"_ba);

    // Setting an alternative drops the one held before, also through the
    // meta-object.
    Title title(u"Boss"_s);
    const QMetaObject &meta = Title::staticMetaObject;
    // Title holds a text at this point. The write through "owner" has to replace it, or both
    // alternatives would claim to be held.
    QVERIFY(meta.property(meta.indexOfProperty("owner"))
                    .writeOnGadget(&title, QVariant::fromValue(owner(u"Ann"_s))));
    QCOMPARE(title.kind(), Title::Kind::Owner);
    QVERIFY(!title.isText());
    // The enumeration is compared as an int because the property is read into a variant.
    QCOMPARE(meta.property(meta.indexOfProperty("kind")).readOnGadget(&title).toInt(),
             int(Title::Kind::Owner));
    QCOMPARE(text(title), R"([{"name":"Ann"}])"_ba);
    // The same replacement in the other direction, by the plain setter.
    title.setText(u"Chief"_s);
    QVERIFY(!title.isOwner());
    QCOMPARE(text(title), R"(["Chief"])"_ba);
}

// No test needs an application object or an event loop.
QTEST_APPLESS_MAIN(tst_GeneratedGadgets)
#include "tst_generatedgadgets.moc"
