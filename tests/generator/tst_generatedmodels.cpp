#include <QtTest/QTest>

#include <Velmora/velconversion.h>

#include <CompositionModels/compositionmodels.h>
#include <EnumModels/enummodels.h>
#include <JsonModels/jsonmodels.h>
#include <NamesOddThings/namesoddthings.h>
#include <ObjectModels/objectmodels.h>
#include <OutsideModels/outsidemodels.h>
#include <RecursiveModels/recursivemodels.h>
#include <ReferenceModels/referencemodels.h>
#include <SchemaFeatures31/schemafeatures31.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// What the library makes of a JSON value through a generated model.
struct Outcome
{
    QJsonValue json;
    bool valid = false;
};

template<typename T>
Outcome throughLibrary(const QJsonValue &input)
{
    T model;
    Velmora::fromJsonValue(model, input);
    return { Velmora::toJsonValue(model), model.isValid() };
}

const QHash<QString, std::function<Outcome(const QJsonValue &)>> &models()
{
    static const QHash<QString, std::function<Outcome(const QJsonValue &)>> table = {
        { u"Pet"_s, throughLibrary<ObjectModels::Pet> },
        { u"Strict"_s, throughLibrary<ObjectModels::Strict> },
        { u"Status"_s, throughLibrary<EnumModels::Status> },
        { u"Priority"_s, throughLibrary<EnumModels::Priority> },
        { u"Order"_s, throughLibrary<EnumModels::Order> },
        { u"Person"_s, throughLibrary<CompositionModels::Person> },
        { u"Employee"_s, throughLibrary<CompositionModels::Employee> },
        { u"AnyPet"_s, throughLibrary<CompositionModels::AnyPet> },
        { u"ImplicitPet"_s, throughLibrary<CompositionModels::ImplicitPet> },
        { u"Shape"_s, throughLibrary<CompositionModels::Shape> },
        { u"Scalar"_s, throughLibrary<CompositionModels::Scalar> },
        { u"Contact"_s, throughLibrary<CompositionModels::Contact> },
        { u"Drawing"_s, throughLibrary<CompositionModels::Drawing> },
        { u"TreeNode"_s, throughLibrary<RecursiveModels::TreeNode> },
        { u"Folder"_s, throughLibrary<RecursiveModels::Folder> },
        { u"Expression"_s, throughLibrary<RecursiveModels::Expression> },
        { u"Reading"_s, throughLibrary<SchemaFeatures31::Reading> },
        { u"Labelled"_s, throughLibrary<SchemaFeatures31::Labelled> },
        { u"Class"_s, throughLibrary<NamesOddThings::Class> },
        { u"ABC"_s, throughLibrary<NamesOddThings::ABC> },
        { u"Local"_s, throughLibrary<ReferenceModels::Local> },
        { u"Outer"_s, throughLibrary<OutsideModels::Outer> },
        { u"Item"_s, throughLibrary<JsonModels::Item> },
    };
    return table;
}

QJsonValue json(const char *text)
{
    const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[") + QByteArray(text) + QByteArray("]"));
    Q_ASSERT(document.isArray() && document.array().size() == 1);
    return document.array().first();
}

QJsonObject object(const char *text)
{
    return json(text).toObject();
}

} // namespace

// Models generated at build time from the documents under documents/:
// decoding and encoding are lossless, isValid() follows the schemas, and the
// typed accessors see absent, null and default values apart.
class tst_GeneratedModels : public QObject
{
    Q_OBJECT

private slots:
    void roundTripAndValidity_data();
    void roundTripAndValidity();
    void absentNullAndDefault();
    void scalarTypes();
    void readOnlyLeftOutOfRequests();
    void otherMembers();
    void enumValues();
    void discriminatedUnion();
    void baseWithDiscriminator();
    void unionsWithoutDiscriminator();
    void recursiveValuesAreIndependentCopies();
    void namesOnTheWire();
    void conversionsOfTheLibrary();
};

void tst_GeneratedModels::roundTripAndValidity_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QJsonValue>("input");
    QTest::addColumn<bool>("valid");

    const auto row = [](const char *name, const QString &model, const char *text, bool valid) {
        QTest::newRow(name) << model << json(text) << valid;
    };
    // Objects: required members, null against absent, constraints.
    row("every member", u"Pet"_s,
        R"({"id":1,"name":"Rex","tag":"a","nickname":"N","age":3,"weight":1.5,"height":2.5,
            "vaccinated":true,"born":"2020-01-02","seen":"2020-01-02T03:04:05Z","chip":"YWJj",
            "secret":"s","legacy":"l","owner":{"name":"o","phones":["1","2"]},
            "tags":[["a"],["b","c"]],"scores":{"x":1},"anything":[1,"two",null],
            "settings":{"k":{"n":1}},"metadata":{"m":true}})",
        true);
    row("required members only", u"Pet"_s, R"({"id":1,"name":"Rex"})", true);
    row("required member absent", u"Pet"_s, R"({"name":"Rex"})", false);
    row("null where nullable", u"Pet"_s, R"({"id":1,"name":"Rex","tag":null})", true);
    row("null where not nullable", u"Pet"_s, R"({"id":1,"name":null})", false);
    row("member of the wrong type", u"Pet"_s, R"({"id":"one","name":"Rex"})", false);
    row("fraction for an integer", u"Pet"_s, R"({"id":1.5,"name":"Rex"})", false);
    row("string too short", u"Pet"_s, R"({"id":1,"name":""})", false);
    row("string too long", u"Pet"_s, R"({"id":1,"name":"Rexxxxxxx"})", false);
    row("length in code points", u"Pet"_s, R"({"id":1,"name":"R🐈🐈🐈🐈🐈🐈🐈"})", true);
    row("pattern not matched", u"Pet"_s, R"({"id":1,"name":"rex"})", false);
    row("maximum reached", u"Pet"_s, R"({"id":1,"name":"Rex","age":40})", true);
    row("maximum exceeded", u"Pet"_s, R"({"id":1,"name":"Rex","age":41})", false);
    row("below minimum", u"Pet"_s, R"({"id":1,"name":"Rex","age":-1})", false);
    row("exclusive minimum (3.0)", u"Pet"_s, R"({"id":1,"name":"Rex","weight":0})", false);
    row("exclusive maximum (3.0)", u"Pet"_s, R"({"id":1,"name":"Rex","height":3})", false);
    row("not a multiple", u"Pet"_s, R"({"id":1,"name":"Rex","height":1.25})", false);
    row("nested required member absent", u"Pet"_s, R"({"id":1,"name":"Rex","owner":{}})", false);
    row("too many items", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["1","2","3"]}})", false);
    row("items not unique", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["1","1"]}})", false);
    row("item too long", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["12345"]}})", false);
    row("too few items", u"Pet"_s, R"({"id":1,"name":"Rex","tags":[]})", false);
    row("map value out of range", u"Pet"_s, R"({"id":1,"name":"Rex","scores":{"x":11}})", false);
    row("undescribed members", u"Pet"_s, R"({"id":1,"name":"Rex","zzz":{"a":[1]}})", true);
    row("closed object", u"Strict"_s, R"({"a":"x"})", true);
    row("closed object with more", u"Strict"_s, R"({"a":"x","b":1})", false);
    // Enums: unknown values are kept and reported.
    row("string enum", u"Status"_s, R"("in-stock")", true);
    row("unknown string enum value", u"Status"_s, R"("lost")", false);
    row("enum value of another type", u"Status"_s, "5", false);
    row("integer enum", u"Priority"_s, "-1", true);
    row("unknown integer enum value", u"Priority"_s, "3", false);
    row("enums in an object", u"Order"_s,
        R"({"status":"sold","priority":2,"size":"M","history":["sold","pending"],"channel":null})",
        true);
    row("unknown enum value in a list", u"Order"_s, R"({"history":["sold","bogus"]})", false);
    // allOf merges every member, through references.
    row("allOf of three", u"Person"_s, R"({"name":"a","age":1,"email":"e"})", true);
    row("allOf: required of the last member", u"Person"_s, R"({"name":"a"})", false);
    row("allOf: required of a referenced member", u"Person"_s, R"({"email":"e"})", false);
    row("allOf: constraint of a referenced member", u"Person"_s,
        R"({"name":"a","email":"e","age":-1})", false);
    row("allOf of an allOf", u"Employee"_s, R"({"name":"a","email":"e","salary":1.5})", true);
    // oneOf with a discriminator: explicit mapping and implicit names.
    row("mapped discriminator value", u"AnyPet"_s, R"({"petType":"kitty","lives":9})", true);
    row("implicit discriminator value", u"AnyPet"_s, R"({"petType":"Dog","bark":"woof"})", true);
    row("name replaced by the mapping", u"AnyPet"_s, R"({"petType":"Cat","lives":9})", false);
    row("unknown discriminator value", u"AnyPet"_s, R"({"petType":"Fish","fins":2})", false);
    row("implicit mapping only", u"ImplicitPet"_s, R"({"petType":"Cat","lives":1})", true);
    // oneOf and anyOf without a discriminator: tried in order.
    row("second alternative", u"Shape"_s, R"({"side":2})", true);
    row("first alternative", u"Shape"_s, R"({"radius":1})", true);
    row("no alternative", u"Shape"_s, R"({"diameter":1})", false);
    row("integer alternative", u"Scalar"_s, "5", true);
    row("string alternative", u"Scalar"_s, R"("abc")", true);
    row("string beyond its constraint", u"Scalar"_s, R"("abcd")", false);
    row("array alternative", u"Scalar"_s, "[true,false]", true);
    row("object for scalars", u"Scalar"_s, R"({"x":1})", false);
    row("anyOf: both alternatives", u"Contact"_s, R"({"name":"a","age":3})", true);
    row("anyOf: one alternative", u"Contact"_s, R"({"age":3})", true);
    row("anyOf: none", u"Contact"_s, R"({"age":-1})", false);
    row("unions inside an object", u"Drawing"_s,
        R"({"shapes":[{"radius":1},{"side":2}],"main":{"side":1},"label":[true]})", true);
    row("invalid union inside an object", u"Drawing"_s, R"({"shapes":[{"x":1}]})", false);
    // Recursion.
    row("recursive object", u"TreeNode"_s,
        R"({"value":"root","parent":{"value":"p"},"byName":{"k":{"value":"v"}},
            "children":[{"value":"a","children":[{"value":"b","children":[]}]}]})",
        true);
    row("mutually recursive objects", u"Folder"_s,
        R"({"name":"f","files":[{"name":"x","folder":{"name":"g","files":[]}}]})", true);
    row("recursive union", u"Expression"_s,
        R"({"terms":[{"value":1},{"terms":[{"value":2},{"value":3}]}]})", true);
    row("invalid deep inside a recursive union", u"Expression"_s,
        R"({"terms":[{"terms":[{"oops":1}]}]})", false);
    // OpenAPI 3.1: type lists with null, const, $ref with siblings, $defs.
    row("null in a type list", u"Reading"_s, R"({"unit":"celsius","value":null})", true);
    row("const matched", u"Reading"_s, R"({"unit":"celsius","value":21.5})", true);
    row("const not matched", u"Reading"_s, R"({"unit":"kelvin"})", false);
    row("exclusive minimum (3.1)", u"Reading"_s, R"({"unit":"celsius","level":0})", false);
    row("exclusive maximum (3.1)", u"Reading"_s, R"({"unit":"celsius","level":10})", false);
    row("within exclusive bounds", u"Reading"_s, R"({"unit":"celsius","level":9})", true);
    row("nullable reference as null", u"Reading"_s, R"({"unit":"celsius","previous":null})", true);
    row("nullable reference with a value", u"Reading"_s,
        R"({"unit":"celsius","previous":{"unit":"celsius","note":{"text":"t"}}})", true);
    row("several types", u"Reading"_s, R"({"unit":"celsius","either":3})", true);
    row("reference with sibling properties", u"Labelled"_s, R"({"unit":"celsius","label":"l"})",
        true);
    row("reference with siblings: target's required", u"Labelled"_s, R"({"label":"l"})", false);
    // Names: the wire names stay as written.
    row("odd member names", u"Class"_s,
        R"({"delete":"d","2fa":true,"foo-bar":"1","foo_bar":"2","fooBar":"3","$ref-like":"r",
            "@type":"t","a.b":"ab","with space":"w","größe":1,"isValid":"v","hasX":"h","x":"x",
            "qint64":1,"signals":"s","linux":"l","":"e","quote\"and\\backslash":"q","a*/b":"c"})",
        true);
    row("odd enum value", u"ABC"_s, R"("a*/b")", true);
    // References: other files, escapes, percent-encoding, chains, pointers.
    row("every kind of reference", u"Local"_s,
        R"({"remote":{"e":"x","sibling":{"f":"y"}},"whole":{"f":"z"},"escaped":{"a":"1"},
            "encoded":{"b":"2"},"chained":{"c":3},"pointer":{"d":true}})",
        true);
    row("wrong type through a chain", u"Local"_s, R"({"chained":{"c":"three"}})", false);
    row("reference to a folder allowed from outside", u"Outer"_s,
        R"({"remote":{"e":"x","sibling":{"f":"y"}}})", true);
    row("wrong type in a folder allowed from outside", u"Outer"_s, R"({"remote":{"e":1}})", false);
    row("JSON document", u"Item"_s, R"({"id":1,"label":null})", true);
    row("JSON document, required absent", u"Item"_s, R"({"label":"x"})", false);
}

void tst_GeneratedModels::roundTripAndValidity()
{
    QFETCH(QString, model);
    QFETCH(QJsonValue, input);
    QFETCH(bool, valid);

    QVERIFY2(models().contains(model), qPrintable(model));
    const Outcome outcome = models().value(model)(input);
    QCOMPARE(outcome.json, input);
    QCOMPARE(outcome.valid, valid);
}

void tst_GeneratedModels::absentNullAndDefault()
{
    ObjectModels::Pet pet;
    QVERIFY(!pet.isSet());
    QVERIFY(!pet.hasNickname());
    QCOMPARE(pet.nickname(), u"Rex"_s);
    QCOMPARE(pet.age(), 1);
    QCOMPARE(pet.vaccinated(), false);
    // A default is what the getter gives; it is never written.
    QCOMPARE(pet.asJsonObject(), QJsonObject());

    pet.fromJsonObject(object(R"({"tag":null,"age":7})"));
    QVERIFY(pet.isSet());
    QVERIFY(pet.hasTag());
    QVERIFY(pet.isTagNull());
    QCOMPARE(pet.tag(), QString());
    QCOMPARE(pet.age(), 7);

    pet.setTag(u"t"_s);
    QVERIFY(!pet.isTagNull());
    pet.clearAge();
    QCOMPARE(pet.asJsonObject(), object(R"({"tag":"t"})"));
    pet.setTagNull();
    QCOMPARE(pet.asJsonObject(), object(R"({"tag":null})"));
    pet.clearTag();
    QVERIFY(!pet.hasTag());
    QVERIFY(!pet.isSet());
}

void tst_GeneratedModels::scalarTypes()
{
    ObjectModels::Pet pet;
    pet.fromJsonObject(object(R"({"id":9007199254740993,"born":"2020-01-02",
        "seen":"2020-01-02T03:04:05Z","chip":"YWJj","weight":1.5,
        "owner":{"name":"o","phones":["1"]},"tags":[["a","b"]],"scores":{"x":3},
        "anything":"free","settings":{"k":1}})"));
    QCOMPARE(pet.id(), Q_INT64_C(9007199254740993));
    QCOMPARE(pet.born(), QDate(2020, 1, 2));
    QCOMPARE(pet.seen(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::UTC));
    QCOMPARE(pet.chip(), QByteArray("abc"));
    QCOMPARE(pet.weight(), 1.5f);
    QCOMPARE(pet.owner().name(), u"o"_s);
    QCOMPARE(pet.owner().phones(), QStringList{ u"1"_s });
    QCOMPARE(pet.tags(), (QList<QStringList>{ { u"a"_s, u"b"_s } }));
    QCOMPARE(pet.scores().value(u"x"_s), 3);
    QCOMPARE(pet.anything(), QJsonValue(u"free"_s));
    QCOMPARE(pet.settings(), object(R"({"k":1})"));

    ObjectModels::Pet built;
    built.setChip(QByteArray("abc"));
    built.setBorn(QDate(2021, 2, 3));
    ObjectModels::PetOwner owner;
    owner.setName(u"n"_s);
    built.setOwner(owner);
    QCOMPARE(built.asJsonObject(),
             object(R"({"chip":"YWJj","born":"2021-02-03","owner":{"name":"n"}})"));
}

void tst_GeneratedModels::readOnlyLeftOutOfRequests()
{
    ObjectModels::Pet pet;
    pet.setId(5);
    pet.setName(u"Rex"_s);
    pet.setSecret(u"s"_s);
    QCOMPARE(pet.asJsonObject(), object(R"({"id":5,"name":"Rex","secret":"s"})"));
    QCOMPARE(pet.requestJsonObject(), object(R"({"name":"Rex","secret":"s"})"));
}

void tst_GeneratedModels::otherMembers()
{
    ObjectModels::Strict strict;
    strict.setOtherMembers(object(R"({"a":"ignored","b":2})"));
    QCOMPARE(strict.otherMembers(), object(R"({"b":2})"));
    QVERIFY(!strict.isValid());
    strict.setA(u"x"_s);
    QCOMPARE(strict.asJsonObject(), object(R"({"a":"x","b":2})"));

    // A member that did not decode is kept until it is set.
    ObjectModels::Pet pet;
    pet.fromJsonObject(object(R"({"id":"one","name":"Rex"})"));
    QVERIFY(!pet.hasId());
    QVERIFY(!pet.isValid());
    pet.setId(1);
    QVERIFY(pet.isValid());
    QCOMPARE(pet.asJsonObject(), object(R"({"id":1,"name":"Rex"})"));
}

void tst_GeneratedModels::enumValues()
{
    using EnumModels::Status;
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::InStock)), QJsonValue(u"in-stock"_s));
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::Value3d)), QJsonValue(u"3d"_s));
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::Empty)), QJsonValue(u""_s));
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::Class)), QJsonValue(u"class"_s));

    Status status;
    QVERIFY(!status.isSet());
    QVERIFY(!status.isValid());
    QVERIFY(Velmora::fromStringValue(u"pending"_s, status));
    QCOMPARE(status.value(), Status::Value::Pending);
    QVERIFY(status.isValid());
    QVERIFY(Velmora::fromStringValue(u"lost"_s, status));
    QVERIFY(status.isSet());
    QVERIFY(!status.isValid());
    QCOMPARE(Velmora::toStringValue(status), u"lost"_s);
    status.fromJson(QString());
    QVERIFY(!status.isSet());

    using EnumModels::Priority;
    Priority priority(Priority::Value::ValueMinus1);
    QCOMPARE(Velmora::toJsonValue(priority), QJsonValue(-1));
    QCOMPARE(Velmora::toStringValue(priority), u"-1"_s);
    priority.fromJson(u"2"_s);
    QCOMPARE(priority.value(), Priority::Value::Value2);
    QCOMPARE(Velmora::toJsonValue(priority), QJsonValue(2));

    EnumModels::Order order;
    order.setSize(EnumModels::OrderSize::Value::L);
    order.setChannelNull();
    QCOMPARE(order.asJsonObject(), object(R"({"size":"L","channel":null})"));
}

void tst_GeneratedModels::discriminatedUnion()
{
    using namespace CompositionModels;
    AnyPet pet;
    pet.fromJsonObject(object(R"({"petType":"kitty","lives":9})"));
    QCOMPARE(pet.kind(), AnyPet::Kind::Cat);
    QVERIFY(pet.isCat());
    QVERIFY(!pet.isDog());
    QCOMPARE(pet.cat().lives(), 9);

    Dog dog;
    dog.setPetType(u"Dog"_s);
    dog.setBark(u"woof"_s);
    pet.setDog(dog);
    QCOMPARE(pet.kind(), AnyPet::Kind::Dog);
    QVERIFY(!pet.isCat());
    QCOMPARE(pet.asJsonObject(), object(R"({"petType":"Dog","bark":"woof"})"));

    pet.fromJsonObject(object(R"({"petType":"Fish"})"));
    QCOMPARE(pet.kind(), AnyPet::Kind::None);
    QVERIFY(pet.isSet());
    QVERIFY(!pet.isValid());
}

void tst_GeneratedModels::baseWithDiscriminator()
{
    using namespace CompositionModels;
    Animal animal;
    animal.fromJsonObject(object(R"({"petType":"Cat","lives":3})"));
    QVERIFY(animal.isValid());
    QVERIFY(animal.isCat());
    QVERIFY(!animal.isDog());
    // The subtype's members travel in the base as undescribed ones.
    QCOMPARE(animal.otherMembers(), object(R"({"lives":3})"));
    const Cat cat = animal.toCat();
    QCOMPARE(cat.lives(), 3);
    QCOMPARE(cat.petType(), u"Cat"_s);

    animal.setPetType(u"Dog"_s);
    QVERIFY(animal.isDog());
    QVERIFY(!animal.isCat());
}

void tst_GeneratedModels::unionsWithoutDiscriminator()
{
    using namespace CompositionModels;
    Shape shape;
    shape.fromJsonObject(object(R"({"side":2})"));
    QCOMPARE(shape.kind(), Shape::Kind::Square);
    QCOMPARE(shape.square().side(), 2.0);

    Scalar scalar;
    Velmora::fromJsonValue(scalar, json("7"));
    QCOMPARE(scalar.kind(), Scalar::Kind::Integer);
    QCOMPARE(scalar.integer(), 7);
    QCOMPARE(Velmora::toStringValue(scalar), u"7"_s);
    QVERIFY(Velmora::fromStringValue(u"ab"_s, scalar));
    QCOMPARE(scalar.kind(), Scalar::Kind::Text);
    QCOMPARE(scalar.text(), u"ab"_s);

    Contact contact;
    contact.fromJsonObject(object(R"({"name":"a","age":3})"));
    QVERIFY(contact.isNamed());
    QVERIFY(contact.isAged());
    QCOMPARE(contact.aged().age(), 3);
    Contact built;
    Named named;
    named.setName(u"n"_s);
    Aged aged;
    aged.setAge(4);
    built.setNamed(named);
    built.setAged(aged);
    QCOMPARE(built.asJsonObject(), object(R"({"name":"n","age":4})"));
}

void tst_GeneratedModels::recursiveValuesAreIndependentCopies()
{
    using RecursiveModels::TreeNode;
    TreeNode leaf;
    leaf.setValue(u"leaf"_s);
    TreeNode root;
    root.setValue(u"root"_s);
    root.setChildren({ leaf });
    root.setParent(leaf);

    TreeNode copy = root;
    TreeNode changedLeaf = copy.children().first();
    changedLeaf.setValue(u"changed"_s);
    copy.setChildren({ changedLeaf });
    QCOMPARE(root.children().first().value(), u"leaf"_s);
    QCOMPARE(copy.children().first().value(), u"changed"_s);
    QCOMPARE(root.asJsonObject(),
             object(R"({"value":"root","children":[{"value":"leaf"}],"parent":{"value":"leaf"}})"));

    RecursiveModels::Folder folder;
    RecursiveModels::File file;
    file.setName(u"f"_s);
    folder.setFiles({ file });
    file.setFolder(folder);
    QCOMPARE(file.asJsonObject(), object(R"({"name":"f","folder":{"files":[{"name":"f"}]}})"));
}

void tst_GeneratedModels::namesOnTheWire()
{
    NamesOddThings::Class model;
    model.setDelete_(u"d"_s);
    model.setProperty2fa(true);
    model.setFooBar(u"1"_s);
    model.setFooBar2(u"2"_s);
    model.setFooBar3(u"3"_s);
    model.setGrU00F6U00DFE(4);
    model.setIsValid_(u"v"_s);
    model.setProperty(u"empty"_s);
    model.setQuoteAndBackslash(u"q"_s);
    model.setAB2(u"c"_s);
    QCOMPARE(model.asJsonObject(),
             object(R"({"delete":"d","2fa":true,"foo-bar":"1","foo_bar":"2","fooBar":"3",
                        "größe":4,"isValid":"v","":"empty","quote\"and\\backslash":"q",
                        "a*/b":"c"})"));
    QVERIFY(model.isValid());

    // Schema names that clash with Qt's or with each other stay apart.
    NamesOddThings::QString2 text;
    text.setText(u"t"_s);
    NamesOddThings::Pet2 upper;
    NamesOddThings::Pet lower;
    NamesOddThings::Schema3DPoint point;
    point.setX(1.0);
    QCOMPARE(point.asJsonObject(), object(R"({"x":1})"));
    Q_UNUSED(upper);
    Q_UNUSED(lower);
    // File names that a file system would refuse get another name; the
    // classes keep theirs.
    NamesOddThings::Con device;
    device.setId(1);
    NamesOddThings::
            AVeryLongSchemaNameThatGoesOnAndOnBeyondWhatAFileSystemWouldAcceptForAFileNameIfItWereRepeatedAFewTimesAVeryLongSchemaNameThatGoesOnAndOn
                    longName;
    longName.setId(2);
    QCOMPARE(device.asJsonObject(), object(R"({"id":1})"));
    QCOMPARE(longName.asJsonObject(), object(R"({"id":2})"));
}

void tst_GeneratedModels::conversionsOfTheLibrary()
{
    ObjectModels::Pet pet;
    QVERIFY(!Velmora::fromStringValue(u"not json"_s, pet));
    QVERIFY(Velmora::fromStringValue(u"{\"id\":2,\"name\":\"Rex\"}"_s, pet));
    QCOMPARE(pet.id(), 2);
    QCOMPARE(Velmora::toStringValue(pet), u"{\"id\":2,\"name\":\"Rex\"}"_s);
    // fromJsonValue reports what isValid() says.
    QVERIFY(!Velmora::fromJsonValue(pet, json(R"({"name":"Rex"})")));
    QVERIFY(Velmora::fromByteArray(QByteArray(R"({"id":3,"name":"Rex"})"), pet));
    QCOMPARE(pet.id(), 3);
    // A JSON value of another shape leaves the model as it was.
    QVERIFY(!Velmora::fromJsonValue(pet, json("[1]")));
    QCOMPARE(pet.id(), 3);
}

QTEST_APPLESS_MAIN(tst_GeneratedModels)
#include "tst_generatedmodels.moc"
