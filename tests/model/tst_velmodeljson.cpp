/*
 * Tests the helpers that move model members between C++ values and JSON and that word the reason
 * when a value does not fit. A value of the wrong shape leaves its member absent and goes into a
 * separate object of rejected values, from which the later checks build texts such as Pet.tags[1]:
 * 7 where a string is expected. Qt Test fills the table of a function ending in _data first, then
 * runs the test of the same name once for each row. Rows are kept apart by building the models and
 * JSON objects anew in the test body.
 */
#include <QtTest/QTest>

#include <Velmora/velboxedmodelmember.h>
#include <Velmora/velmodeljson.h>
#include <Velmora/velmodelmember.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

using namespace Qt::StringLiterals;
namespace ModelJson = Velmora::ModelJson;
using Velmora::VelBoxedModelMember;
using Velmora::VelModelMember;

namespace {

// A model that says why it is not valid, as generated ones do.
class Named : public Velmora::VelObject
{
public:
    bool isValid() const override { return !name.isEmpty(); }
    // The path names the place of this model in its parent. With the path Team.members[1] the
    // result is Team.members[1].name followed by the text; with an empty path the model name
    // "Named" takes its place.
    QString invalidReason(const QString &path = QString()) const
    {
        return isValid() ? QString()
                         : ModelJson::memberReason(path, "Named", "name",
                                                   "absent where it is required");
    }
    QString name;
};

// A model without invalidReason().
class Plain : public Velmora::VelObject
{
public:
    // Never valid, so a check that reaches such a model has to report it, and without a reason
    // from the model it must fall back on a general text.
    bool isValid() const override { return false; }
};

Named named(const QString &name)
{
    Named model;
    model.name = name;
    return model;
}

} // namespace

class tst_VelModelJson : public QObject
{
    Q_OBJECT

private slots:
    void jsonTextRoundTrip_data();
    void jsonTextRoundTrip();
    void parseJsonRefuses_data();
    void parseJsonRefuses();
    void takeAndPut_data();
    void takeAndPut();
    void boxedMemberCopiesShareValue();
    void decodeLeavesTargetOnMismatch();
    void schemaChecks();
    void describedValues_data();
    void describedValues();
    void reasons_data();
    void reasons();
    void memberChecks_data();
    void memberChecks();
    void rejectedAndUndescribedMembers();
    void enumerationValues_data();
    void enumerationValues();
};

void tst_VelModelJson::jsonTextRoundTrip_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("string") << QJsonValue(u"a \"b\""_s) << R"("a \"b\"")"_ba;
    QTest::newRow("integer") << QJsonValue(42) << "42"_ba;
    QTest::newRow("fraction") << QJsonValue(1.5) << "1.5"_ba;
    QTest::newRow("boolean") << QJsonValue(false) << "false"_ba;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "null"_ba;
    QTest::newRow("array") << QJsonValue(QJsonArray{ 1, u"x"_s }) << R"([1,"x"])"_ba;
    QTest::newRow("object") << QJsonValue(QJsonObject{ { u"k"_s, true } }) << R"({"k":true})"_ba;
}

void tst_VelModelJson::jsonTextRoundTrip()
{
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, text);

    // The text has to match byte for byte, so the writer must be compact: no spaces after a comma
    // or colon.
    QCOMPARE(ModelJson::jsonText(value), text);
    QString error;
    // Bare scalars such as 42 or null must parse too, not just arrays and objects. JSON null gives
    // a filled optional holding a null value, which is why success is tested apart from the value.
    const std::optional<QJsonValue> parsed = ModelJson::parseJson(text, error);
    QVERIFY(parsed);
    QCOMPARE(*parsed, value);
    QCOMPARE(error, QString());
}

void tst_VelModelJson::parseJsonRefuses_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    // Put between brackets, 1,2 would be a valid array of two items. As a text of its own it holds
    // more than one value and must be refused.
    QTest::newRow("two values") << "1,2"_ba;
    QTest::newRow("truncated object") << R"({"a":)"_ba;
    QTest::newRow("bare word") << "nope"_ba;
    QTest::newRow("closing bracket smuggled in") << "1],[2"_ba;
}

void tst_VelModelJson::parseJsonRefuses()
{
    QFETCH(QByteArray, text);

    QString error;
    // A refusal has two parts: the empty optional and a message in error. Callers can show the
    // message, so it may not be left empty.
    QVERIFY(!ModelJson::parseJson(text, error));
    QVERIFY(!error.isEmpty());
}

void tst_VelModelJson::takeAndPut_data()
{
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QList<qint64>>("value");
    QTest::addColumn<QJsonObject>("rejected");

    // The key "ids" is missing here. The unrelated member "other" must survive the call to take(),
    // and the member must end up absent with an empty list as its value.
    QTest::newRow("absent") << QJsonObject{ { u"other"_s, 1 } } << true << false << QList<qint64>()
                            << QJsonObject();
    QTest::newRow("null") << QJsonObject{ { u"ids"_s, QJsonValue::Null } } << false << true
                          << QList<qint64>() << QJsonObject();
    QTest::newRow("value") << QJsonObject{ { u"ids"_s, QJsonArray{ 1, 2 } } } << false << false
                           << QList<qint64>{ 1, 2 } << QJsonObject();
    // One bad item rejects the whole list: the 1 that would fit is not kept in the member. The raw
    // array goes under its key into the rejected object, and the member counts as absent.
    QTest::newRow("wrong shape kept aside")
            << QJsonObject{ { u"ids"_s, QJsonArray{ 1, u"two"_s } } } << true << false
            << QList<qint64>() << QJsonObject{ { u"ids"_s, QJsonArray{ 1, u"two"_s } } };
}

void tst_VelModelJson::takeAndPut()
{
    QFETCH(QJsonObject, input);
    QFETCH(bool, absent);
    QFETCH(bool, null);
    QFETCH(QList<qint64>, value);
    QFETCH(QJsonObject, rejected);

    VelModelMember<QList<qint64>> member;
    // Starting from a value shows that take() resets the member. Without it, a take() that did
    // nothing would still pass the row "absent".
    member.set({ 9 });
    QJsonObject members = input;
    QJsonObject kept;
    ModelJson::take(member, members, u"ids"_s, kept);
    QCOMPARE(member.isAbsent(), absent);
    QCOMPARE(member.isNull(), null);
    QCOMPARE(member.hasValue(), !absent && !null);
    QCOMPARE(member.value(), value);
    QCOMPARE(kept, rejected);
    // The key is consumed in all four rows, also when its value was null or rejected. What stays
    // in members is what the model did not know.
    QVERIFY(!members.contains(u"ids"_s));

    // Written back, the member gives what it took; what was rejected stays apart.
    QJsonObject written;
    ModelJson::put(member, written, u"ids"_s, false);
    // The expected output is the input without what the member could not carry. For { "ids": [1,2]
    // } that is the same object; for the absent and rejected rows it is empty, while a null is
    // written back as null.
    QJsonObject expected = input;
    expected.remove(u"other"_s);
    if (!rejected.isEmpty())
        expected.remove(u"ids"_s);
    QCOMPARE(written, expected);

    // The ASCII key of a generated model gives the same.
    VelModelMember<QList<qint64>> byName;
    byName.set({ 9 });
    QJsonObject membersByName = input;
    QJsonObject keptByName;
    ModelJson::take(byName, membersByName, "ids", keptByName);
    QCOMPARE(byName.isAbsent(), absent);
    QCOMPARE(byName.isNull(), null);
    QCOMPARE(byName.value(), value);
    QCOMPARE(keptByName, rejected);
    // Both forms of the key must leave the same rest, so in the row "absent" the member "other" is
    // still there in both objects.
    QCOMPARE(membersByName, members);
    QJsonObject writtenByName;
    ModelJson::put(byName, writtenByName, "ids", false);
    QCOMPARE(writtenByName, expected);
}

void tst_VelModelJson::boxedMemberCopiesShareValue()
{
    VelBoxedModelMember<QString> member;
    QVERIFY(member.isAbsent());
    member.set(u"a"_s);
    // Changes to a copy must not reach the original: the copy turns to "b" and then to null, while
    // member still holds "a".
    VelBoxedModelMember<QString> copy = member;
    copy.set(u"b"_s);
    QCOMPARE(member.value(), u"a"_s);
    QCOMPARE(copy.value(), u"b"_s);
    copy.setNull();
    QVERIFY(copy.isNull());
    QVERIFY(member.hasValue());
}

void tst_VelModelJson::decodeLeavesTargetOnMismatch()
{
    QMap<QString, qint64> map{ { u"kept"_s, 1 } };
    // The entry "a" would fit, but "b" is a string where an integer is needed. Decoding must fail
    // as a whole, without leaving the map cleared or half filled.
    QVERIFY(!ModelJson::decode(map, QJsonObject{ { u"a"_s, 1 }, { u"b"_s, u"x"_s } }));
    QCOMPARE(map, (QMap<QString, qint64>{ { u"kept"_s, 1 } }));
    // Success replaces the old content and does not merge into it, so "kept" is gone afterwards.
    QVERIFY(ModelJson::decode(map, QJsonObject{ { u"a"_s, 1 } }));
    QCOMPARE(map, (QMap<QString, qint64>{ { u"a"_s, 1 } }));

    QByteArray bytes = "kept"_ba;
    // An empty string is a proper value for bytes: decode() returns true and the old content is
    // cleared, unlike the mismatch above, which keeps it.
    QVERIFY(ModelJson::decode(bytes, QJsonValue(u""_s)));
    QCOMPARE(bytes, QByteArray());
    QCOMPARE(ModelJson::encode(QMap<QString, qint64>{ { u"a"_s, 1 } }),
             QJsonValue(QJsonObject{ { u"a"_s, 1 } }));
}

void tst_VelModelJson::schemaChecks()
{
    // A character outside the Basic Multilingual Plane is one code point.
    QCOMPARE(ModelJson::codePoints(u"a\U0001F600b"_s), 3);
    // A null string counts as having no characters.
    QCOMPARE(ModelJson::codePoints(QString()), 0);
    // In doubles 0.3 / 0.1 gives slightly less than 3, so an exact test for a whole quotient would
    // fail here; some tolerance is needed.
    QVERIFY(ModelJson::isMultipleOf(0.3, 0.1));
    QVERIFY(ModelJson::isMultipleOf(-12, 4));
    QVERIFY(!ModelJson::isMultipleOf(10, 3));
    QVERIFY(ModelJson::hasUniqueItems(QList<qint64>{ 1, 2, 3 }));
    // The equal items are not neighbours, so comparing each item with the next one would miss
    // them.
    QVERIFY(!ModelJson::hasUniqueItems(QStringList{ u"a"_s, u"b"_s, u"a"_s }));
    // The text is compared as parsed JSON, so the space after the comma makes no difference. A
    // text that does not parse, as in the next check, counts as unequal.
    QVERIFY(ModelJson::equalsJson(QList<qint64>{ 1, 2 }, "[1, 2]"));
    QVERIFY(!ModelJson::equalsJson(u"x"_s, "not json"));
    QCOMPARE(ModelJson::fromJsonText<QList<qint64>>("[4, 5]"), (QList<qint64>{ 4, 5 }));
    // The text is valid JSON but holds a string, so nothing can be decoded and the result is the
    // default value 0.
    QCOMPARE(ModelJson::fromJsonText<qint64>("\"no number\""), 0);
}

// Strings are quoted and cut after 40 UTF-16 units, with the ellipsis inside the quotes. In the
// row "cut before a pair", the 39 x are followed by a pair at units 40 and 41; a cut at 40 would
// split it, so the text ends after 39. Arrays and objects are described by kind, not printed,
// which keeps a message short whatever the input.
void tst_VelModelJson::describedValues_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QString>("description");

    QTest::newRow("string") << QJsonValue(u"a \"b\""_s) << uR"("a \"b\"")"_s;
    QTest::newRow("string of 40 characters")
            << QJsonValue(QString(40, u'x')) << u'"' + QString(40, u'x') + u'"';
    QTest::newRow("longer string cut short")
            << QJsonValue(QString(41, u'x')) << u'"' + QString(40, u'x') + u"\u2026\""_s;
    // A cut between the halves of a surrogate pair would leave half a
    // character.
    QTest::newRow("cut before a pair") << QJsonValue(QString(39, u'x') + u"\U0001F600y"_s)
                                       << u'"' + QString(39, u'x') + u"\u2026\""_s;
    // The expected text holds a backslash and the letter n, not a line break, so a description
    // stays on one line.
    QTest::newRow("control character") << QJsonValue(u"a\nb"_s) << uR"("a\nb")"_s;
    QTest::newRow("integer") << QJsonValue(41) << u"41"_s;
    QTest::newRow("fraction") << QJsonValue(2.5) << u"2.5"_s;
    QTest::newRow("boolean") << QJsonValue(false) << u"false"_s;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"null"_s;
    QTest::newRow("object") << QJsonValue(QJsonObject{ { u"a"_s, 1 } }) << u"an object"_s;
    QTest::newRow("array of one") << QJsonValue(QJsonArray{ 1 }) << u"an array of 1 item"_s;
    QTest::newRow("array") << QJsonValue(QJsonArray{ 1, 2, 3 }) << u"an array of 3 items"_s;
    QTest::newRow("nothing") << QJsonValue(QJsonValue::Undefined) << u"nothing"_s;
}

void tst_VelModelJson::describedValues()
{
    QFETCH(QJsonValue, json);
    QFETCH(QString, description);
    QCOMPARE(ModelJson::describeJson(json), description);
}

// The helpers run here, while the table is filled; reasons() just compares the finished texts.
// With an empty path a text starts with the model name, otherwise with the path, and the model
// name is then left out.
void tst_VelModelJson::reasons_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");

    // Stands for what take() sets aside: raw values under their JSON keys. Several hold a good
    // item before the bad one, so the search has to go past the first item to the one that does
    // not fit.
    const QJsonObject rejected{ { u"tags"_s, QJsonArray{ u"a"_s, 7 } },
                                { u"scores"_s, QJsonObject{ { u"x"_s, u"high"_s } } },
                                { u"grid"_s, QJsonArray{ QJsonArray{ 1 }, QJsonArray{ 2, true } } },
                                { u"id"_s, u"one"_s },
                                { u"born"_s, u"yesterday"_s } };
    QTest::newRow("member absent")
            << ModelJson::memberReason(QString(), "Pet", "id", "absent where it is required")
            << u"Pet.id: absent where it is required"_s;
    QTest::newRow("member of a nested model")
            << ModelJson::memberReason(u"Pet.owner"_s, "User", "name",
                                       "null where a value is required")
            << u"Pet.owner.name: null where a value is required"_s;
    QTest::newRow("scalar of the wrong type")
            << ModelJson::typeMismatch<qint64>(rejected, QString(), "Pet", "id")
            << u"Pet.id: \"one\" where an integer is expected"_s;
    QTest::newRow("date that does not parse")
            << ModelJson::typeMismatch<QDate>(rejected, QString(), "Pet", "born")
            << u"Pet.born: \"yesterday\" where a date string (YYYY-MM-DD) is expected"_s;
    QTest::newRow("item of a list")
            << ModelJson::typeMismatch<QStringList>(rejected, QString(), "Pet", "tags")
            << u"Pet.tags[1]: 7 where a string is expected"_s;
    // The search goes down one level per list type. [1] fits, and in [2, true] the item at 1 does
    // not, which gives the path grid[1][1].
    QTest::newRow("item of a nested list")
            << ModelJson::typeMismatch<QList<QList<qint32>>>(rejected, QString(), "Pet", "grid")
            << u"Pet.grid[1][1]: true where a 32-bit integer is expected"_s;
    QTest::newRow("entry of a map")
            << ModelJson::typeMismatch<QMap<QString, double>>(rejected, QString(), "Pet", "scores")
            << u"Pet.scores[\"x\"]: \"high\" where a number is expected"_s;
    // The outer value already has the wrong kind, so the text describes the array as a whole and
    // names no item.
    QTest::newRow("list instead of a map")
            << ModelJson::typeMismatch<QMap<QString, double>>(rejected, QString(), "Pet", "tags")
            << u"Pet.tags: an array of 2 items where an object is expected"_s;
    QTest::newRow("value beyond a constraint") << ModelJson::valueReason(
            QString(), "Pet", "age", qint64(41), "is above the maximum 40")
                                               << u"Pet.age: 41 is above the maximum 40"_s;
    // The item at 0 is valid and is passed over. For the item at 1 the path Team.members[1] is
    // handed to Named::invalidReason(), which adds .name and its own text.
    QTest::newRow("model in a list, with its own reason")
            << ModelJson::invalidReason(QList<Named>{ named(u"a"_s), named(QString()) },
                                        u"Team.members"_s)
            << u"Team.members[1].name: absent where it is required"_s;
    // Plain has no invalidReason(), so the general text is used, still with the key of the entry
    // in the path.
    QTest::newRow("model in a map, without a reason of its own")
            << ModelJson::invalidReason(QMap<QString, Plain>{ { u"k"_s, Plain() } }, u"Box"_s)
            << u"Box[\"k\"]: the value is not valid"_s;
    QTest::newRow("valid values") << ModelJson::invalidReason(QList<Named>{ named(u"a"_s) },
                                                              u"Team"_s)
                                  << QString();
}

void tst_VelModelJson::reasons()
{
    QFETCH(QString, reason);
    QFETCH(QString, expected);
    QCOMPARE(reason, expected);
}

namespace {

// The members of a model Pet, in the order of its schema: a required
// integer, an optional list that may be null, a required free-form value
// (any JSON decodes into it) and an optional string with a non-ASCII name.
struct PetMembers
{
    VelModelMember<qint64> id;
    VelModelMember<QStringList> tags;
    VelModelMember<QJsonValue> any;
    VelModelMember<QString> name;
};

enum class State { Absent, Null, Value };

// State::Absent changes nothing, so the member passed in must be newly made. The number 7 has no
// meaning beyond being a valid value.
void setState(VelModelMember<qint64> &member, State state)
{
    if (state == State::Null)
        member.setNull();
    else if (state == State::Value)
        member.set(7);
}

} // namespace

// The columns "id", "tagsNull" and "anyPresent" set the state of the members, "rejected" holds the
// values set aside, and "from" is the index of the first member to check. The string member is
// left absent in every row, which its rule allows.
void tst_VelModelJson::memberChecks_data()
{
    QTest::addColumn<State>("id");
    QTest::addColumn<bool>("tagsNull");
    QTest::addColumn<bool>("anyPresent");
    QTest::addColumn<QJsonObject>("rejected");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("expected");

    const QJsonObject none;
    QTest::newRow("valid") << State::Value << true << true << none << QString() << 0 << QString();
    QTest::newRow("required absent") << State::Absent << false << true << none << QString() << 0
                                     << u"Pet.id: absent where it is required"_s;
    QTest::newRow("null where not allowed") << State::Null << false << true << none << QString()
                                            << 0 << u"Pet.id: null where a value is required"_s;
    // A rejected member is also absent, so both reasons apply. The rejected value must be looked
    // at first, because it tells more than "absent" does.
    QTest::newRow("rejected before absent")
            << State::Absent << false << true << QJsonObject{ { u"id"_s, u"one"_s } } << QString()
            << 0 << u"Pet.id: \"one\" where an integer is expected"_s;
    // The list is optional and absent, which alone would be valid; the rejected value is what
    // makes the model invalid.
    QTest::newRow("rejected item of a list")
            << State::Value << false << true
            << QJsonObject{ { u"tags"_s, QJsonArray{ u"a"_s, 2 } } } << QString() << 0
            << u"Pet.tags[1]: 2 where a string is expected"_s;
    // Three members are at fault here: id is null, tags was rejected and any is absent. The one
    // that comes first in the rules is reported.
    QTest::newRow("first member wins")
            << State::Null << false << false << QJsonObject{ { u"tags"_s, QJsonArray{ 2 } } }
            << QString() << 0 << u"Pet.id: null where a value is required"_s;
    // Starting at 1 passes over the null id. The absent tags is optional, so the first fault in
    // the range is any, at index 2.
    QTest::newRow("range after the first member")
            << State::Null << false << false << none << QString() << 1
            << u"Pet.any: absent where it is required"_s;
    // The rule for any has no mismatch function, so the entry in rejected is ignored and the
    // member is reported as absent.
    QTest::newRow("a free-form value is never rejected")
            << State::Value << false << false << QJsonObject{ { u"any"_s, 1 } } << QString() << 0
            << u"Pet.any: absent where it is required"_s;
    QTest::newRow("non-ASCII name")
            << State::Value << false << true << QJsonObject{ { u"pr\u00e9nom"_s, 3 } } << QString()
            << 0 << u"Pet.pr\u00e9nom: 3 where a string is expected"_s;
    QTest::newRow("nested path") << State::Absent << false << true << none << u"Shop.pets[0]"_s << 0
                                 << u"Shop.pets[0].id: absent where it is required"_s;
}

void tst_VelModelJson::memberChecks()
{
    QFETCH(State, id);
    QFETCH(bool, tagsNull);
    QFETCH(bool, anyPresent);
    QFETCH(QJsonObject, rejected);
    QFETCH(QString, path);
    QFETCH(int, from);
    QFETCH(QString, expected);

    static constexpr ModelJson::MemberRule rules[] = {
        { "id", &ModelJson::mismatchReason<qint64>, true, false },
        { "tags", &ModelJson::mismatchReason<QStringList>, false, true },
        { "any", nullptr, true, false },
        { "pr\xc3\xa9nom", &ModelJson::mismatchReason<QString>, false, false },
    };
    PetMembers pet;
    setState(pet.id, id);
    if (tagsNull)
        pet.tags.setNull();
    if (anyPresent)
        pet.any.set(QJsonValue(true));
    // The members have different types and are passed by their common base, which carries the
    // state. The order must be that of rules, since a rule and its member are matched by index.
    const Velmora::VelModelMemberState *const members[]
            = { &pet.id, &pet.tags, &pet.any, &pet.name };
    const ModelJson::MemberCheck check(rules, members, rejected, path, "Pet");
    // The end of the range is exclusive: 4 is the number of rules, and equal bounds make an empty
    // range.
    QCOMPARE(check.reason(from, 4), expected);
    // An empty range checks nothing.
    QCOMPARE(check.reason(from, from), QString());
}

void tst_VelModelJson::rejectedAndUndescribedMembers()
{
    QJsonObject rejected{ { u"id"_s, u"one"_s }, { u"pr\u00e9nom"_s, 3 } };
    // Removes the entry of one key and leaves the others. A key that is not there, or an object
    // that is already empty, is accepted without effect.
    ModelJson::forgetRejected(rejected, "id");
    QCOMPARE(rejected, (QJsonObject{ { u"pr\u00e9nom"_s, 3 } }));
    ModelJson::forgetRejected(rejected, "missing");
    QCOMPARE(rejected.size(), 1);
    ModelJson::forgetRejected(rejected, "pr\xc3\xa9nom");
    QVERIFY(rejected.isEmpty());
    ModelJson::forgetRejected(rejected, "id");
    QVERIFY(rejected.isEmpty());

    const QJsonObject members{
        { u"id"_s, 1 }, { u"extra"_s, true }, { u"pr\u00e9nom"_s, 2 }, { u"zz"_s, QJsonArray{} }
    };
    // Names that do not occur, such as "absent", are skipped. The result is a new object, so
    // members can be used again below, and an empty list of names gives back all of it.
    QCOMPARE(ModelJson::withoutMembers(members, { "id", "pr\xc3\xa9nom", "absent" }),
             (QJsonObject{ { u"extra"_s, true }, { u"zz"_s, QJsonArray{} } }));
    QCOMPARE(ModelJson::withoutMembers(members, {}), members);
    QVERIFY(ModelJson::withoutMembers(QJsonObject(), { "id" }).isEmpty());
}

// The two index columns are positions in the lists texts and numbers of enumerationValues(), with
// -1 for no match. Each value is looked up in both lists, so a string must not match a number: "3"
// gives -1 although 3 is listed. Nor may 3.5 be cut to 3.
void tst_VelModelJson::enumerationValues_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<int>("textIndex");
    QTest::addColumn<int>("numberIndex");

    QTest::newRow("first text") << QJsonValue(u"User"_s) << 0 << -1;
    QTest::newRow("non-ASCII text") << QJsonValue(u"gro\u00df"_s) << 2 << -1;
    QTest::newRow("text of another case") << QJsonValue(u"user"_s) << -1 << -1;
    QTest::newRow("prefix of a text") << QJsonValue(u"Us"_s) << -1 << -1;
    QTest::newRow("text with a NUL") << QJsonValue(QString(u"a\0b"_s)) << 3 << -1;
    QTest::newRow("number") << QJsonValue(3) << -1 << 1;
    QTest::newRow("negative number") << QJsonValue(-2) << -1 << 0;
    QTest::newRow("fraction") << QJsonValue(3.5) << -1 << -1;
    QTest::newRow("number as text") << QJsonValue(u"3"_s) << -1 << -1;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1 << -1;
    QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << -1 << -1;
}

void tst_VelModelJson::enumerationValues()
{
    QFETCH(QJsonValue, json);
    QFETCH(int, textIndex);
    QFETCH(int, numberIndex);

    // The length 3 is given because a view made from the bare literal would end at the NUL and
    // hold just "a".
    const auto texts = { QByteArrayView("User"), QByteArrayView("Bot"),
                         QByteArrayView("gro\xc3\x9f"), QByteArrayView("a\0b", 3) };
    // All items need the same type for the list to be deduced. The last one does not fit into 32
    // bits.
    const auto numbers = { qint64(-2), qint64(3), qint64(1) << 40 };
    QCOMPARE(ModelJson::enumIndex(json, texts), textIndex);
    QCOMPARE(ModelJson::enumIndex(json, numbers), numberIndex);

    // Set by its position, the value is the one found there.
    QJsonValue value = json;
    if (textIndex >= 0) {
        ModelJson::setEnumJson(value, textIndex, texts);
        QCOMPARE(value, json);
    }
    if (numberIndex >= 0) {
        ModelJson::setEnumJson(value, numberIndex, numbers);
        QCOMPARE(value, json);
    }
    // A position outside the list leaves the value; -1 removes it.
    ModelJson::setEnumJson(value, 4, texts);
    // The valid positions are 0 to 3 in texts and 0 to 2 in numbers, so 4 and 3 are the first ones
    // past the end. The -7 shows that not every negative position removes the value.
    ModelJson::setEnumJson(value, 3, numbers);
    ModelJson::setEnumJson(value, -7, texts);
    QCOMPARE(value, json);
    // Removed means undefined, not null. Inserting an undefined value into a QJsonObject drops the
    // key, whereas null would be written out.
    ModelJson::setEnumJson(value, -1, numbers);
    QVERIFY(value.isUndefined());
}

QTEST_MAIN(tst_VelModelJson)
#include "tst_velmodeljson.moc"
