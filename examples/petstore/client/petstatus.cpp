/*
 * Converts a status between its enum value and its schema string. Both readers end in one of three
 * states, and the writers produce text only for Valid.
 */
#include "petstatus.h"

using namespace Qt::StringLiterals;

namespace Petstore {

namespace {

// Indexed by Value, so the order must match the enum: Pending is 1 and gives "pending".
constexpr QLatin1StringView Names[] = { "available"_L1, "pending"_L1, "sold"_L1 };

} // namespace

PetStatus::PetStatus(Value value) : m_state(State::Valid), m_value(value) { }

PetStatus::Value PetStatus::value() const
{
    return m_value;
}

void PetStatus::setValue(Value value)
{
    m_state = State::Valid;
    m_value = value;
}

QJsonValue PetStatus::asJsonValue() const
{
    return isValid() ? QJsonValue(asJson()) : QJsonValue();
}

QString PetStatus::asJson() const
{
    return isValid() ? QString(Names[m_value]) : QString();
}

void PetStatus::fromJson(const QString &json)
{
    // Assumes no match first, so "Sold" with a capital ends Unknown while m_value keeps its
    // earlier value.
    m_state = json.isEmpty() ? State::Unset : State::Unknown;
    for (int i = 0; i < int(std::size(Names)); ++i) {
        if (json == Names[i]) {
            setValue(Value(i));
            return;
        }
    }
}

void PetStatus::fromJsonValue(const QJsonValue &json)
{
    if (json.isString())
        fromJson(json.toString());
    else
        m_state = json.isNull() || json.isUndefined() ? State::Unset : State::Unknown;
}

bool PetStatus::isSet() const
{
    return m_state != State::Unset;
}

bool PetStatus::isValid() const
{
    return m_state == State::Valid;
}

} // namespace Petstore
