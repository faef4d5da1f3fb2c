#ifndef PETSTORE_PETSTATUS_H
#define PETSTORE_PETSTATUS_H

#include <Velmora/velobject.h>

#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

namespace Petstore {

// Schema PetStatus: a string enumeration. The library converts it only
// through the virtual operations of VelEnum; this class maps them onto the
// three values of the schema.
class PetStatus : public Velmora::VelEnum
{
public:
    enum Value { Available, Pending, Sold };

    PetStatus() = default;
    PetStatus(Value value); // implicit, so that a Value is accepted where a PetStatus is asked

    // Meaningful only when isValid().
    Value value() const;
    void setValue(Value value);

    // The JSON form is the string of the schema ("available"), and so is the
    // text form. An unset or unknown status gives JSON null and empty text.
    QJsonValue asJsonValue() const override;
    QString asJson() const override;
    // Text or JSON outside the enumeration leaves the status set but not
    // valid, so that a model holding it reports itself invalid.
    void fromJson(const QString &json) override;
    void fromJsonValue(const QJsonValue &json) override;
    // Whether a value was given at all, and whether it is one of the schema's.
    bool isSet() const override;
    bool isValid() const override;

private:
    enum class State { Unset, Valid, Unknown };

    State m_state = State::Unset;
    Value m_value = Available;
};

inline bool operator==(const PetStatus &lhs, const PetStatus &rhs)
{
    return lhs.isValid() == rhs.isValid() && lhs.isSet() == rhs.isSet()
           && (!lhs.isValid() || lhs.value() == rhs.value());
}
inline bool operator!=(const PetStatus &lhs, const PetStatus &rhs)
{
    return !(lhs == rhs);
}

} // namespace Petstore

#endif // PETSTORE_PETSTATUS_H
