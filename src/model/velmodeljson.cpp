/*
 * Holds the helpers for reading, writing and checking the JSON of models. ObjectWriter merges two
 * sets of stored members into an object: its constructor opens the object, storedBefore() and then
 * storedAt() are called for each key in ascending order, and finish() writes the rest and closes
 * it. The path functions build the place names that the reason functions put before their texts,
 * and MemberCheck uses both to report the first member that breaks its rule. The remaining
 * functions map enum values to list positions and back, remove members by key, count code points
 * and test multiples.
 */
#include <Velmora/velmodeljson.h>

#include <QtCore/qjsondocument.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Velmora::ModelJson {

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only arrays and objects: a scalar is written as
    // the one element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    // Compact output has no line break, so the first and last bytes are the brackets: ["a"] leaves
    // "a" with its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

// The added brackets let a scalar parse as well, since a document needs an array or object at its
// root. They also let 1,2 and an empty text through the parser, as two elements and none, which
// the size check then refuses. The error is set only on failure.
std::optional<QJsonValue> parseJson(const QByteArray &text, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[") + text + QByteArray("]"), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isArray() || document.array().size() != 1) {
        error = u"not one JSON value"_s;
        return std::nullopt;
    }
    return document.array().first();
}

// The member's text starts with the quote before its key.
void readOtherMember(VelOtherMembers &others, VelJsonReader &reader, QByteArrayView key)
{
    // Stepping back one byte requires that key is a view into the text being read, right behind
    // its opening quote. The value must lie in the same buffer, because the range appended below
    // runs from that quote to the end of the value, colon and spacing included.
    const char *start = key.data() - 1;
    const QByteArrayView value = reader.skipValue();
    if (reader.hasFailed())
        return;
    others.appendReceived(QByteArrayView(start, value.data() + value.size()));
}

// The iterators are taken from the arguments, so both objects must stay alive and unchanged until
// finish().
ObjectWriter::ObjectWriter(VelJsonWriter &writer, const QJsonObject &others,
                           const QJsonObject &rejected)
    : writer(writer),
      others(others),
      rejected(rejected),
      other(others.constBegin()),
      rejection(rejected.constBegin())
{
    writer.beginObject();
    hasOther = nextStored(otherKey, others, other);
    hasRejected = nextStored(rejectedKey, rejected, rejection);
}

// Loads the key at it, when it is not at the end of stored.
bool ObjectWriter::nextStored(QString &key, const QJsonObject &stored,
                              QJsonObject::const_iterator &it)
{
    // At the end the key keeps its old text, so otherKey and rejectedKey mean something only while
    // hasOther and hasRejected are true.
    if (it == stored.constEnd())
        return false;
    key = it.key();
    return true;
}

void ObjectWriter::writeOther()
{
    writer.key(QStringView(otherKey));
    writer.writeValue(other.value());
    hasOther = nextStored(otherKey, others, ++other);
}

void ObjectWriter::writeRejected()
{
    writer.key(QStringView(rejectedKey));
    writer.writeValue(rejection.value());
    hasRejected = nextStored(rejectedKey, rejected, ++rejection);
}

// Merges the two stored objects, both in key order, up to key; a key in
// both is written with its rejected value, which replaced the other one in
// the model's QJsonObject.
void ObjectWriter::storedBefore(QLatin1StringView key)
{
    // A null key sets no upper bound. With a and d in others, b and d in rejected, and the key c,
    // this writes a and b and stops; a later call without a bound skips the d of others and writes
    // the rejected d.
    for (;;) {
        const bool otherFirst = hasOther && (key.isNull() || otherKey.compare(key) < 0);
        const bool rejectedFirst = hasRejected && (key.isNull() || rejectedKey.compare(key) < 0);
        if (otherFirst && rejectedFirst) {
            const int order = otherKey.compare(rejectedKey);
            if (order < 0) {
                writeOther();
            } else {
                if (order == 0)
                    hasOther = nextStored(otherKey, others, ++other);
                writeRejected();
            }
        } else if (otherFirst) {
            writeOther();
        } else if (rejectedFirst) {
            writeRejected();
        } else {
            return;
        }
    }
}

// Passes the stored values of key, writing the one that counts when write.
void ObjectWriter::storedAt(QLatin1StringView key, bool write)
{
    // Only the front key of each object is compared, so storedBefore() must have run with the same
    // key to bring a match to the front.
    const bool atRejected = hasRejected && rejectedKey == key;
    const bool atOther = hasOther && otherKey == key;
    // The rejected value counts when both objects have the key; the other is passed over so that
    // the key is not written twice.
    if (atRejected && atOther)
        hasOther = nextStored(otherKey, others, ++other);
    if (atRejected) {
        if (write)
            writeRejected();
        else
            hasRejected = nextStored(rejectedKey, rejected, ++rejection);
    } else if (atOther) {
        if (write)
            writeOther();
        else
            hasOther = nextStored(otherKey, others, ++other);
    }
}

void ObjectWriter::finish()
{
    // The null view lifts the bound, so everything still stored is written before the object
    // closes.
    storedBefore(QLatin1StringView());
    writer.endObject();
}

QString itemPath(const QString &path, qsizetype index)
{
    return path + u'[' + QString::number(index) + u']';
}

// The key is quoted and escaped as JSON, so one that holds a bracket or quote stays readable: the
// key a] under Pet.map gives Pet.map["a]"].
QString entryPath(const QString &path, const QString &key)
{
    return path + u'[' + QString::fromUtf8(jsonText(key)) + u']';
}

// An empty path means the outermost model, which goes by its class name; deeper down the path
// already says where the model is. So name becomes Pet.name at the top and Pet.owner.name below
// Pet.owner.
QString modelPath(const QString &path, const char *className)
{
    return path.isEmpty() ? QString::fromUtf8(className) : path;
}

QString memberPath(const QString &path, const char *className, const char *member)
{
    return memberPath(path, className, QString::fromUtf8(member));
}

QString memberPath(const QString &path, const char *className, const QString &member)
{
    return modelPath(path, className) + u'.' + member;
}

QString memberReason(const QString &path, const char *className, const char *member,
                     const char *why)
{
    return memberReason(path, className, QString::fromUtf8(member), why);
}

QString memberReason(const QString &path, const char *className, const QString &member,
                     const char *why)
{
    return memberPath(path, className, member) + u": "_s + QString::fromUtf8(why);
}

// Arrays and objects are only summarized and long strings cut, to keep the reason short. The limit
// counts UTF-16 units before escaping, so escapes can make the result longer.
QString describeJson(const QJsonValue &json)
{
    constexpr qsizetype longest = 40;
    switch (json.type()) {
    case QJsonValue::Object:
        return u"an object"_s;
    case QJsonValue::Array: {
        const qsizetype size = json.toArray().size();
        return size == 1 ? u"an array of 1 item"_s : u"an array of %1 items"_s.arg(size);
    }
    case QJsonValue::String: {
        const QString text = json.toString();
        if (text.size() <= longest)
            return QString::fromUtf8(jsonText(text));
        // Cut at a code point, never between the halves of a surrogate pair.
        qsizetype cut = longest;
        // If unit 40 is the first half of a pair, 39 units are kept.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        const QString quoted = QString::fromUtf8(jsonText(text.left(cut)));
        // The closing quote is taken off and set again behind the ellipsis, so the mark stands
        // inside the quotes.
        return quoted.left(quoted.size() - 1) + u"\u2026\""_s;
    }
    case QJsonValue::Undefined:
        return u"nothing"_s;
    default:
        return QString::fromUtf8(jsonText(json));
    }
}

QString reasonText(const QString &path, const QString &subject, const char *why)
{
    return path + u": "_s + subject + u' ' + QString::fromUtf8(why);
}

// Gives, for example: Pet.age: "x" where a number is expected.
QString mismatchText(const QJsonValue &json, const QString &path, const char *expected)
{
    return reasonText(path, describeJson(json),
                      (QByteArray("where ") + expected + " is expected").constData());
}

// When member is not among the rejected values, reason receives an undefined value.
QString rejectedReason(const QJsonObject &rejected, const QString &path, const char *className,
                       const char *member, QString (*reason)(const QJsonValue &, const QString &))
{
    const QString name = QString::fromUtf8(member);
    return reason(rejected.value(name), memberPath(path, className, name));
}

// rules[i] describes members[i]. Neither array carries its length, so the caller must keep them
// parallel and give reason() a range within both.
MemberCheck::MemberCheck(const MemberRule *rules, const VelModelMemberState *const *members,
                         const QJsonObject &rejected, const QString &path, const char *className)
    : rules(rules), members(members), rejected(rejected), path(path), className(className)
{
}

// Checks the half-open range from..to and stops at the first broken rule; an empty string means
// that none was found.
QString MemberCheck::reason(qsizetype from, qsizetype to) const
{
    for (qsizetype i = from; i < to; ++i) {
        QString why = memberReason(rules[i], *members[i]);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QString MemberCheck::memberReason(const MemberRule &rule, const VelModelMemberState &member) const
{
    // The rejected value is looked at first, because its reason can describe what was received,
    // while the state checks below can only say absent or null.
    if (rule.mismatch && !rejected.isEmpty()) {
        const QString name = QString::fromUtf8(rule.name);
        const auto found = rejected.constFind(name);
        if (found != rejected.constEnd())
            return rule.mismatch(found.value(), memberPath(path, className, name));
    }
    // Absent and null are separate: a required nullable member may be null but not absent, an
    // optional one that is not nullable the reverse. The ModelJson qualifier is needed because the
    // method of the same name hides the free functions.
    if (rule.required && member.isAbsent())
        return ModelJson::memberReason(path, className, QString::fromUtf8(rule.name),
                                       "absent where it is required");
    if (!rule.nullable && member.isNull())
        return ModelJson::memberReason(path, className, QString::fromUtf8(rule.name),
                                       "null where a value is required");
    return QString();
}

// Returns the position in texts, the first one for a duplicate, and -1 both for an unknown text
// and for a value that is no string.
int enumIndex(const QJsonValue &json, std::initializer_list<QByteArrayView> texts)
{
    if (!json.isString())
        return -1;
    const QString text = json.toString();
    int index = 0;
    for (const QByteArrayView candidate : texts) {
        if (QAnyStringView::equal(text, QUtf8StringView(candidate)))
            return index;
        ++index;
    }
    return -1;
}

int enumIndex(const QJsonValue &json, std::initializer_list<qint64> numbers)
{
    if (!json.isDouble())
        return -1;
    const double number = json.toDouble();
    int index = 0;
    for (const qint64 candidate : numbers) {
        // The comparison is by value, so 2.0 matches the candidate 2 and 2.5 matches none.
        if (number == double(candidate))
            return index;
        ++index;
    }
    return -1;
}

// The way back from enumIndex(): with two texts, 1 writes the second and -1 makes json undefined,
// while 2 leaves json as it was.
void setEnumJson(QJsonValue &json, int index, std::initializer_list<QByteArrayView> texts)
{
    if (index == -1)
        json = QJsonValue(QJsonValue::Undefined);
    else if (index >= 0 && size_t(index) < texts.size())
        json = QJsonValue(QString::fromUtf8(texts.begin()[index]));
}

void setEnumJson(QJsonValue &json, int index, std::initializer_list<qint64> numbers)
{
    if (index == -1)
        json = QJsonValue(QJsonValue::Undefined);
    else if (index >= 0 && size_t(index) < numbers.size())
        json = QJsonValue(numbers.begin()[index]);
}

void forgetRejected(QJsonObject &rejected, QByteArrayView key)
{
    // Spares converting the key in the usual case of nothing rejected.
    if (!rejected.isEmpty())
        rejected.remove(QString::fromUtf8(key));
}

QJsonObject withoutMembers(const QJsonObject &members, std::initializer_list<QByteArrayView> keys)
{
    // The copy is implicitly shared and detaches on change, so members keeps its content.
    QJsonObject others = members;
    for (const QByteArrayView key : keys) {
        if (others.isEmpty())
            break;
        others.remove(QString::fromUtf8(key));
    }
    return others;
}

qint64 codePoints(const QString &text)
{
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once and a lone half counts as one too: a letter followed by an
        // emoji outside the basic plane has size 3 and gives 2.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool isMultipleOf(double value, double divisor)
{
    const double quotient = value / divisor;
    // Decimal fractions are rarely exact in binary: 0.3 / 0.1 falls just short of 3 and must still
    // pass. The tolerance is 1e-9, scaled up with quotients above 1. A zero divisor leads to NaN
    // here, and the comparison is then false.
    return std::abs(quotient - std::round(quotient)) <= 1e-9 * std::max(1.0, std::abs(quotient));
}

} // namespace Velmora::ModelJson
