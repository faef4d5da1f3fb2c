/*
 * Keeps a variable's value, description and allowed values in one reference-counted record. Const
 * getters read it in place, while setValue() first gives the object a record of its own.
 */
#include "velservervariable_p.h"

namespace Velmora {

VelServerVariable::VelServerVariable() : d(new VelServerVariablePrivate) { }

VelServerVariable::VelServerVariable(const QString &description, const QString &value,
                                     const QSet<QString> &enumValues)
    : d(new VelServerVariablePrivate)
{
    // The default value is taken as given, even outside the allowed set:
    // url() reports such a value every time it is used.
    d->value = value;
    d->description = description;
    d->enumValues = enumValues;
}

VelServerVariable::VelServerVariable(const VelServerVariable &other) = default;

VelServerVariable::VelServerVariable(VelServerVariable &&other) noexcept = default;

VelServerVariable &VelServerVariable::operator=(const VelServerVariable &other) = default;

VelServerVariable &VelServerVariable::operator=(VelServerVariable &&other) noexcept
{
    swap(other);
    return *this;
}

// Defaulted here, where the record type is complete, because dropping the last reference deletes
// it.
VelServerVariable::~VelServerVariable() = default;

VelServerVariable::ServerError VelServerVariable::setValue(const QString &value)
{
    // Non-const access through d detaches a shared record before the check, so even a refused
    // value unshares it. With "80" and "443" allowed, "8080" returns here.
    if (!d->enumValues.isEmpty() && !d->enumValues.contains(value))
        return EnumValueNotFound;
    d->value = value;
    return NoError;
}

QString VelServerVariable::value() const
{
    return d->value;
}

QString VelServerVariable::description() const
{
    return d->description;
}

QSet<QString> VelServerVariable::enumValues() const
{
    return d->enumValues;
}

bool comparesEqual(const VelServerVariable &lhs, const VelServerVariable &rhs)
{
    // Copies still sharing one record are equal without comparing strings and sets.
    if (lhs.d == rhs.d)
        return true;
    return lhs.d->value == rhs.d->value && lhs.d->description == rhs.d->description
           && lhs.d->enumValues == rhs.d->enumValues;
}

} // namespace Velmora
