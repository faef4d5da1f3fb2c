/*
 * Tests a value object made of a description, a current value and a set of allowed values.
 * Construction stores a default without checking it, whereas setValue() refuses a value missing
 * from a non-empty set and reports that through its return code. The remaining tests check that
 * copies, swaps and moves leave other objects intact, and that equality covers all three fields.
 */
#include <QtTest/QTest>

#include <Velmora/velservervariable.h>

using namespace Qt::StringLiterals;
using Velmora::VelServerVariable;

// The slots ending in _data fill the table for the slot of the same name, which then runs once per
// row.
class tst_VelServerVariable : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void construction();
    void setValue_data();
    void setValue();
    void copiesDetachOnWrite();
    void movedFromValueCanBeAssigned();
    void equality_data();
    void equality();
};

void tst_VelServerVariable::init()
{
    // Needed before each test function because the setting ends with the function. No warning is
    // expected anywhere in this class.
    QTest::failOnWarning();
}

void tst_VelServerVariable::construction()
{
    const VelServerVariable empty;
    QVERIFY(empty.value().isNull());
    QVERIFY(empty.description().isNull());
    QVERIFY(empty.enumValues().isEmpty());

    // Description first, then the default value; a default outside the
    // allowed set is kept as given.
    const VelServerVariable port(u"the port"_s, u"9999"_s, { u"80"_s, u"443"_s });
    QCOMPARE(port.description(), u"the port"_s);
    QCOMPARE(port.value(), u"9999"_s);
    QCOMPARE(port.enumValues(), QSet<QString>({ u"443"_s, u"80"_s }));
}

void tst_VelServerVariable::setValue_data()
{
    // The variable under test starts at 80 in each row, so an expected value of 80 means the call
    // was refused.
    QTest::addColumn<QSet<QString>>("allowed");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QString>("expectedValue");

    const QSet<QString> ports = { u"80"_s, u"443"_s };
    QTest::newRow("value in the allowed set")
            << ports << u"443"_s << int(VelServerVariable::NoError) << u"443"_s;
    QTest::newRow("value outside the allowed set")
            << ports << u"8080"_s << int(VelServerVariable::EnumValueNotFound) << u"80"_s;
    // The starting value 80 isn't in this set either, yet it survives the refused call.
    QTest::newRow("allowed values match case-sensitively")
            << QSet<QString>{ u"v1"_s, u"beta"_s } << u"BETA"_s
            << int(VelServerVariable::EnumValueNotFound) << u"80"_s;
    // A set that isn't empty refuses the empty string unless it contains it.
    QTest::newRow("empty value outside the allowed set")
            << ports << QString() << int(VelServerVariable::EnumValueNotFound) << u"80"_s;
    // An empty set means no restriction, not that nothing is allowed.
    QTest::newRow("empty allowed set takes any value")
            << QSet<QString>() << u"anything at all"_s << int(VelServerVariable::NoError)
            << u"anything at all"_s;
    QTest::newRow("empty allowed set takes the empty string")
            << QSet<QString>() << u""_s << int(VelServerVariable::NoError) << u""_s;
}

void tst_VelServerVariable::setValue()
{
    QFETCH(QSet<QString>, allowed);
    QFETCH(QString, newValue);
    QFETCH(int, expectedResult);
    QFETCH(QString, expectedValue);

    VelServerVariable variable(u"description"_s, u"80"_s, allowed);
    QCOMPARE(int(variable.setValue(newValue)), expectedResult);
    QCOMPARE(variable.value(), expectedValue);
    // Neither a successful nor a refused call may touch the allowed set or the description.
    QCOMPARE(variable.enumValues(), allowed);
    QCOMPARE(variable.description(), u"description"_s);
}

void tst_VelServerVariable::copiesDetachOnWrite()
{
    VelServerVariable original(u"host"_s, u"a.example"_s, {});
    VelServerVariable copy = original;
    QVERIFY(copy == original);

    // Writes through the copy; the original has to keep a.example.
    QCOMPARE(copy.setValue(u"b.example"_s), VelServerVariable::NoError);
    QCOMPARE(copy.value(), u"b.example"_s);
    QCOMPARE(original.value(), u"a.example"_s);

    VelServerVariable assigned;
    assigned = original;
    // This time the source of the assignment is written, so separation is checked in the other
    // direction too.
    QCOMPARE(original.setValue(u"c.example"_s), VelServerVariable::NoError);
    QCOMPARE(assigned.value(), u"a.example"_s);
    QCOMPARE(original.value(), u"c.example"_s);

    VelServerVariable swapped;
    // After the swap, assigned holds the default-constructed state, hence the null value below.
    swapped.swap(assigned);
    QCOMPARE(swapped.value(), u"a.example"_s);
    QVERIFY(assigned.value().isNull());
}

void tst_VelServerVariable::movedFromValueCanBeAssigned()
{
    VelServerVariable source(u"d"_s, u"v"_s, { u"v"_s });
    VelServerVariable target(std::move(source));
    QCOMPARE(target.value(), u"v"_s);

    // Assigning to the moved-from source has to make it fully usable again.
    source = target;
    QCOMPARE(source.value(), u"v"_s);

    VelServerVariable other(u"d"_s, u"w"_s, {});
    // By now source is a copy of target, so move-assigning to target must not change the value
    // source holds.
    target = std::move(other);
    QCOMPARE(target.value(), u"w"_s);
    QCOMPARE(source.value(), u"v"_s);
}

void tst_VelServerVariable::equality_data()
{
    QTest::addColumn<VelServerVariable>("lhs");
    QTest::addColumn<VelServerVariable>("rhs");
    QTest::addColumn<bool>("equal");

    const VelServerVariable base(u"d"_s, u"v"_s, { u"v"_s, u"w"_s });
    QTest::newRow("same record") << base << base << true;
    // Equal fields are enough; the two objects need not come from the same copy.
    QTest::newRow("same fields, separate records")
            << base << VelServerVariable(u"d"_s, u"v"_s, { u"v"_s, u"w"_s }) << true;

    // The two sets hold the same elements, inserted in opposite orders, and have to compare equal.
    QSet<QString> forward;
    forward.insert(u"a"_s);
    forward.insert(u"b"_s);
    forward.insert(u"c"_s);
    QSet<QString> backward;
    backward.insert(u"c"_s);
    backward.insert(u"b"_s);
    backward.insert(u"a"_s);
    QTest::newRow("allowed values inserted in another order")
            << VelServerVariable(u"d"_s, u"a"_s, forward)
            << VelServerVariable(u"d"_s, u"a"_s, backward) << true;
    // A default-constructed object holds null strings, which QString compares as equal to empty
    // ones.
    QTest::newRow("null and empty strings")
            << VelServerVariable() << VelServerVariable(u""_s, u""_s, {}) << true;
    QTest::newRow("different value")
            << base << VelServerVariable(u"d"_s, u"w"_s, { u"v"_s, u"w"_s }) << false;
    // The descriptions differ in case alone, so the comparison has to be case-sensitive.
    QTest::newRow("different description")
            << base << VelServerVariable(u"D"_s, u"v"_s, { u"v"_s, u"w"_s }) << false;
    // The value v is allowed on both sides; the missing w alone makes them unequal.
    QTest::newRow("different allowed values")
            << base << VelServerVariable(u"d"_s, u"v"_s, { u"v"_s }) << false;
}

void tst_VelServerVariable::equality()
{
    QFETCH(VelServerVariable, lhs);
    QFETCH(VelServerVariable, rhs);
    QFETCH(bool, equal);

    // Swapping the arguments must not change the answer, and both operators have to agree with it.
    QCOMPARE(Velmora::comparesEqual(lhs, rhs), equal);
    QCOMPARE(Velmora::comparesEqual(rhs, lhs), equal);
    QCOMPARE(lhs == rhs, equal);
    QCOMPARE(lhs != rhs, !equal);
}

QTEST_GUILESS_MAIN(tst_VelServerVariable)
#include "tst_velservervariable.moc"
