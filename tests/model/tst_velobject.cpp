/*
 * Checks the JSON behaviour of VelObject and the interface that VelEnum leaves to its subclasses.
 * Content goes in through fromJsonObject() or fromJson(), and is read back through asJsonObject()
 * and asJson(). Two rules run through the tests: setting content replaces what was there, and an
 * object counts as set when it holds members. Copies and moves are followed by a change to one
 * side and a look at the other. The two local classes stand in for generated ones, and count
 * destructions in an int that belongs to the test.
 */
#include <QtTest/QTest>

#include <Velmora/velobject.h>

#include <QtCore/qjsonarray.h>

#include <memory>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;
using Velmora::VelEnum;
using Velmora::VelObject;

namespace {

QJsonObject objectWith(const QString &key, const QJsonValue &value)
{
    QJsonObject object;
    object.insert(key, value);
    return object;
}

// Counts its destruction, to show that deleting through the base reaches it.
class CountedModel : public VelObject
{
public:
    // The counter is borrowed, so the int must outlive the model: the destructor still writes to
    // it.
    explicit CountedModel(int *destroyed) : destroyed(destroyed) { }
    ~CountedModel() override { ++*destroyed; }
    // Differs from VelObject, which is valid when empty, so a false answer through a base pointer
    // proves that the override ran.
    bool isValid() const override { return false; }

private:
    int *destroyed;
};

// An enum as a generated class writes it: one value, set or not.
class Colour : public VelEnum
{
public:
    // Without a counter the destructor counts nothing. A copy takes the pointer along, so each
    // copy made from a counting object would add one more when it dies.
    explicit Colour(int *destroyed = nullptr) : destroyed(destroyed) { }
    ~Colour() override
    {
        if (destroyed)
            ++*destroyed;
    }
    // An unset value gives an empty JSON string here, not null.
    QJsonValue asJsonValue() const override { return QJsonValue(value); }
    QString asJson() const override { return value; }
    void fromJson(const QString &json) override { value = json; }
    // toString() gives an empty string for a JSON value that is not a string, so a number or null
    // leaves the enum unset.
    void fromJsonValue(const QJsonValue &json) override { value = json.toString(); }
    bool isSet() const override { return !value.isEmpty(); }
    // Narrower than isSet(): "green" is set but not valid, and an empty value is neither.
    bool isValid() const override { return value == u"red" || value == u"blue"; }

private:
    QString value;
    int *destroyed;
};

} // namespace

class tst_VelObject : public QObject
{
    Q_OBJECT

private slots:
    void defaultConstructed();
    void fromJsonObject();
    void asJsonIsCompact_data();
    void asJsonIsCompact();
    void fromJson_data();
    void fromJson();
    void copiesAreIndependent();
    void selfAssignmentKeepsContent();
    void moveLeavesSourceAssignable();
    void derivedOperationsReachedThroughBase();
    void enumBase();
};

void tst_VelObject::defaultConstructed()
{
    const VelObject object;
    QCOMPARE(object.asJson(), u"{}"_s);
    QVERIFY(object.asJsonObject().isEmpty());
    // Set and valid are separate questions: an object without members is not set, yet it is valid.
    QVERIFY(!object.isSet());
    QVERIFY(object.isValid());
}

void tst_VelObject::fromJsonObject()
{
    VelObject object;
    object.fromJsonObject(objectWith(u"name"_s, u"Rex"_s));
    QVERIFY(object.isSet());
    QCOMPARE(object.asJson(), uR"({"name":"Rex"})"_s);
    QCOMPARE(object.asJsonObject(), objectWith(u"name"_s, u"Rex"_s));

    // The content is replaced, not merged.
    object.fromJsonObject(objectWith(u"age"_s, 3));
    QCOMPARE(object.asJsonObject(), objectWith(u"age"_s, 3));
    // Taking an empty object makes the model unset again, so isSet() follows the content and not
    // whether a setter has been called.
    object.fromJsonObject(QJsonObject());
    QVERIFY(!object.isSet());
    QCOMPARE(object.asJson(), u"{}"_s);
}

void tst_VelObject::asJsonIsCompact_data()
{
    QTest::addColumn<QJsonObject>("content");
    QTest::addColumn<QString>("expected");

    // QJsonObject keeps its keys sorted, so "inner" is expected before "list" although it is
    // inserted after it.
    QJsonObject nested;
    nested.insert(u"list"_s, QJsonArray{ 1, 2.5, true, QJsonValue() });
    nested.insert(u"inner"_s, objectWith(u"k"_s, u"a b"_s));
    QTest::newRow("nested array and object")
            << nested << uR"({"inner":{"k":"a b"},"list":[1,2.5,true,null]})"_s;
    QTest::newRow("non-ASCII text decoded from UTF-8")
            << objectWith(u"w\u00f6rd"_s, u"\u20ac"_s) << u"{\"w\u00f6rd\":\"\u20ac\"}"_s;
}

void tst_VelObject::asJsonIsCompact()
{
    QFETCH(QJsonObject, content);
    QFETCH(QString, expected);
    VelObject object;
    object.fromJsonObject(content);
    QCOMPARE(object.asJson(), expected);
}

void tst_VelObject::fromJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("object") << uR"({"a": 1})"_s << objectWith(u"a"_s, 1);
    QTest::newRow("object surrounded by white space")
            << u" \n{\"b\":\"\u00e9\"}\t"_s << objectWith(u"b"_s, u"\u00e9"_s);
    QTest::newRow("empty object") << u"{}"_s << QJsonObject();
    // This row and the next two are well-formed JSON without an object at the top. They must end
    // like the broken text below: with no members.
    QTest::newRow("array") << u"[1, 2]"_s << QJsonObject();
    QTest::newRow("number") << u"42"_s << QJsonObject();
    QTest::newRow("null") << u"null"_s << QJsonObject();
    QTest::newRow("broken JSON") << uR"({"a": )"_s << QJsonObject();
    QTest::newRow("empty text") << QString() << QJsonObject();
}

void tst_VelObject::fromJson()
{
    QFETCH(QString, text);
    QFETCH(QJsonObject, expected);

    VelObject object;
    // Gives the object content first, so that the rows expecting an empty object show that
    // fromJson() cleared it, rather than that nothing happened.
    object.fromJsonObject(objectWith(u"old"_s, true));
    object.fromJson(text);
    QCOMPARE(object.asJsonObject(), expected);
}

void tst_VelObject::copiesAreIndependent()
{
    VelObject source;
    source.fromJsonObject(objectWith(u"a"_s, 1));

    VelObject copy(source);
    copy.fromJsonObject(objectWith(u"b"_s, 2));
    QCOMPARE(source.asJsonObject(), objectWith(u"a"_s, 1));

    VelObject assigned;
    assigned = source;
    QCOMPARE(assigned.asJsonObject(), objectWith(u"a"_s, 1));
    // The other direction: this time the source changes, and neither the assigned object nor the
    // copy may follow.
    source.fromJsonObject(objectWith(u"c"_s, 3));
    QCOMPARE(assigned.asJsonObject(), objectWith(u"a"_s, 1));
    QCOMPARE(copy.asJsonObject(), objectWith(u"b"_s, 2));
}

void tst_VelObject::selfAssignmentKeepsContent()
{
    VelObject object;
    object.fromJsonObject(objectWith(u"a"_s, 1));
    // A second name for the same object, so both assignments below have their own target as the
    // source.
    VelObject &same = object;

    object = same;
    QCOMPARE(object.asJsonObject(), objectWith(u"a"_s, 1));
    // A move that cleared its source after taking the content would leave the object empty here.
    object = std::move(same);
    QCOMPARE(object.asJsonObject(), objectWith(u"a"_s, 1));
}

void tst_VelObject::moveLeavesSourceAssignable()
{
    // Held by pointer so that the test can destroy the source while the objects filled from it are
    // still alive.
    auto source = std::make_unique<VelObject>();
    source->fromJsonObject(objectWith(u"a"_s, 1));

    VelObject moved(std::move(*source));
    QCOMPARE(moved.asJsonObject(), objectWith(u"a"_s, 1));

    // A moved-from object takes a copy or a move and is whole again.
    *source = moved;
    QCOMPARE(source->asJsonObject(), objectWith(u"a"_s, 1));

    VelObject target;
    target.fromJsonObject(objectWith(u"old"_s, 0));
    target = std::move(*source);
    QCOMPARE(target.asJsonObject(), objectWith(u"a"_s, 1));

    VelObject other;
    other.fromJsonObject(objectWith(u"b"_s, 2));
    *source = std::move(other);
    QCOMPARE(source->asJsonObject(), objectWith(u"b"_s, 2));

    // Destroying moved-from objects is harmless.
    VelObject emptied(std::move(*source));
    // The moved-from source goes first and the content is read afterwards, so a target that still
    // leaned on its source would show up.
    source.reset();
    QCOMPARE(emptied.asJsonObject(), objectWith(u"b"_s, 2));
}

void tst_VelObject::derivedOperationsReachedThroughBase()
{
    int destroyed = 0;
    // The pointer is of the base type, so reset() reaches ~CountedModel() only through a virtual
    // destructor.
    std::unique_ptr<VelObject> model = std::make_unique<CountedModel>(&destroyed);
    QVERIFY(!model->isValid());
    model->fromJson(uR"({"x":1})"_s);
    QCOMPARE(model->asJson(), uR"({"x":1})"_s);
    model.reset();
    QCOMPARE(destroyed, 1);
}

void tst_VelObject::enumBase()
{
    static_assert(std::is_abstract_v<VelEnum>);
    static_assert(std::has_virtual_destructor_v<VelEnum>);
    static_assert(std::is_copy_constructible_v<Colour> && std::is_copy_assignable_v<Colour>);
    // A class with virtual functions and no data takes one pointer, the one to its virtual table;
    // a data member added to VelEnum would break this.
    static_assert(sizeof(VelEnum) == sizeof(void *), "VelEnum has no state of its own");

    int destroyed = 0;
    std::unique_ptr<VelEnum> colour = std::make_unique<Colour>(&destroyed);
    QVERIFY(!colour->isSet());
    colour->fromJson(u"red"_s);
    QVERIFY(colour->isSet());
    QVERIFY(colour->isValid());
    QCOMPARE(colour->asJson(), u"red"_s);
    // A value outside the known ones is kept and given back as it came; only isValid() reports it.
    colour->fromJsonValue(QJsonValue(u"green"_s));
    QCOMPARE(colour->asJsonValue(), QJsonValue(u"green"_s));
    QVERIFY(!colour->isValid());
    colour.reset();
    QCOMPARE(destroyed, 1);
}

// Runs the tests with a QCoreApplication and no GUI. The .moc file is included because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_VelObject)
#include "tst_velobject.moc"
