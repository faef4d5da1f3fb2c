#ifndef DECODINGROADS_H
#define DECODINGROADS_H

#include <Velmora/velmodeljson.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <type_traits>

// The two roads from JSON text to a value of a generated model's type: the
// parsed document (parseJson(), then decode() from the QJsonValue, as the
// response decoder did before) and the reader (decodeJsonText(), straight
// from the bytes), each followed by both ways back to text (jsonText() of
// encode() and the writer's jsonBytes()). Shared by the equivalence tests and
// the fuzz target; header only, so that the fuzz target needs Qt Core alone.
namespace VelmoraTest {

// What one road made of one text, in a form that compares as a whole.
struct DecodingOutcome
{
    int result = -1; // a Velmora::ModelJson::DecodeResult
    QString error; // the parser's message when the text is not JSON
    QByteArray json; // jsonText(encode(value))
    QByteArray written; // jsonBytes(value)
    QByteArray requestJson; // the same, in the request form
    QByteArray requestWritten;
    QByteArray others; // otherMembers() of a model, as text
    bool valid = false; // isValidValue(value)
    QString reason; // invalidReason(value), empty when valid

    bool operator==(const DecodingOutcome &other) const
    {
        return result == other.result && error == other.error && json == other.json
               && written == other.written && requestJson == other.requestJson
               && requestWritten == other.requestWritten && others == other.others
               && valid == other.valid && reason == other.reason;
    }
    bool operator!=(const DecodingOutcome &other) const { return !(*this == other); }

    // Whether the writer wrote what QJsonDocument writes, in both forms.
    bool writesAlike() const { return json == written && requestJson == requestWritten; }

    QByteArray describe() const
    {
        return "result " + QByteArray::number(result) + ", error \"" + error.toUtf8() + "\", valid "
               + (valid ? "true" : "false") + "\n  reason  " + reason.toUtf8() + "\n  json    "
               + json + "\n  written " + written + "\n  request " + requestJson
               + "\n  request written " + requestWritten + "\n  others  " + others;
    }
};

template<typename T, typename = void>
struct HasOtherMembers : std::false_type
{
};
template<typename T>
struct HasOtherMembers<T, std::void_t<decltype(std::declval<const T &>().otherMembers())>>
    : std::true_type
{
};

template<typename T>
DecodingOutcome outcomeOf(const T &value, Velmora::ModelJson::DecodeResult result,
                          const QString &error)
{
    using namespace Velmora::ModelJson;
    DecodingOutcome outcome;
    outcome.result = int(result);
    outcome.error = error;
    outcome.json = jsonText(encode(value));
    outcome.written = jsonBytes(value);
    outcome.requestJson = jsonText(encode(value, true));
    outcome.requestWritten = jsonBytes(value, true);
    if constexpr (HasOtherMembers<T>::value)
        outcome.others = jsonText(value.otherMembers());
    outcome.valid = isValidValue(value);
    outcome.reason = invalidReason(value, QString());
    return outcome;
}

template<typename T>
DecodingOutcome throughDocument(const QByteArray &text)
{
    using namespace Velmora::ModelJson;
    QString error;
    T value{};
    const std::optional<QJsonValue> parsed = parseJson(text, error);
    DecodeResult result = DecodeResult::NotJson;
    if (parsed)
        result = decode(value, *parsed) ? DecodeResult::Decoded : DecodeResult::WrongShape;
    return outcomeOf(value, result, error);
}

template<typename T>
DecodingOutcome throughReader(const QByteArray &text)
{
    QString error;
    T value{};
    const Velmora::ModelJson::DecodeResult result
            = Velmora::ModelJson::decodeJsonText(value, text, error);
    return outcomeOf(value, result, error);
}

} // namespace VelmoraTest

#endif // DECODINGROADS_H
