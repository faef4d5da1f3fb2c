#ifndef VELSERVERVARIABLE_H
#define VELSERVERVARIABLE_H

#include <Velmora/velmora_global.h>

#include <QtCore/qmetatype.h>
#include <QtCore/qset.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

/*!
    \file velservervariable.h
    Velmora::VelServerVariable, one variable of a server URL template, and
    the result codes of every server operation.
*/

namespace Velmora {

class VelServerVariablePrivate;

/*!
    \class Velmora::VelServerVariable
    One variable of a server URL template: its current value, a description
    and the set of values it may take.

    An OpenAPI description gives each server variable a default value and,
    optionally, an enumeration of allowed values; generated API classes build
    one VelServerVariable per variable and put them into a
    VelServerConfiguration. An empty set of allowed values allows every
    value.

    VelServerVariable is an implicitly shared value class: copies share one
    record until one of them is changed, so copying is cheap and a change to
    a copy never shows in the original. Copies that share a record may be
    copied and destroyed in different threads; one object must not be used
    from two threads at once.

    \sa VelServerConfiguration, VelBaseApi::setServerVariable()
*/
class VELMORA_EXPORT VelServerVariable
{
public:
    /*!
        The result of every server operation of the library.

        VelServerVariable::setValue(), VelServerConfiguration::setVariableValue()
        and the server operations of VelBaseApi return it; VelBaseApi::errorString()
        gives a text for each code. Success is 0 and every failure negative,
        so a caller may test for failure with `result < 0`.
    */
    enum ServerError : int {
        //! Success: the value was stored or the server selected.
        NoError = 0,
        //! The server has no variable of that name; nothing changed.
        ServerVariableNotFound = -1,
        //! The value is not among the variable's allowed values; the old value stays.
        EnumValueNotFound = -2,
        //! The API object has no server list for that operation.
        OperationNotFound = -3,
        //! The server index is outside the operation's server list.
        ServerIndexNotFound = -4,
    };

    /*!
        Constructs a variable with a null value, a null description and no
        allowed values, so that every value is accepted.
    */
    VelServerVariable();
    /*!
        Constructs a variable described by \a description whose current value
        is the default \a value and whose allowed values are \a enumValues
        (an empty set allows every value).

        Note the order of the arguments: the description comes first. The
        default value is taken as given even when it is not among
        \a enumValues; VelServerConfiguration::url() then reports it with a
        warning each time it expands the template.
    */
    VelServerVariable(const QString &description, const QString &value,
                      const QSet<QString> &enumValues);
    /*!
        Constructs a copy of \a other that shares its record.
    */
    VelServerVariable(const VelServerVariable &other);
    /*!
        Constructs a variable that takes over the record of \a other.

        The moved-from \a other holds no record afterwards: it may only be
        assigned to or destroyed.
    */
    VelServerVariable(VelServerVariable &&other) noexcept;
    /*!
        Makes this variable share the record of \a other and returns a
        reference to it.
    */
    VelServerVariable &operator=(const VelServerVariable &other);
    /*!
        Exchanges the records of this variable and \a other and returns a
        reference to this variable.
    */
    VelServerVariable &operator=(VelServerVariable &&other) noexcept;
    /*!
        Destroys the variable; the record goes with its last holder.
    */
    ~VelServerVariable();

    /*!
        Exchanges the records of this variable and \a other; never fails.
    */
    void swap(VelServerVariable &other) noexcept { d.swap(other.d); }

    /*!
        Sets the current value to \a value when the variable allows it.

        \return #NoError when the value was stored, #EnumValueNotFound when
        the set of allowed values is not empty and does not contain \a value
        (an exact, case-sensitive match); the variable is then unchanged.
        With an empty set every value, the empty text included, is stored.
    */
    ServerError setValue(const QString &value);
    /*!
        The current value: the default given to the constructor until
        setValue() stores another.
    */
    QString value() const;
    /*!
        The description given to the constructor.
    */
    QString description() const;
    /*!
        The values the variable may take; empty when every value is allowed.
    */
    QSet<QString> enumValues() const;

private:
    friend VELMORA_EXPORT bool comparesEqual(const VelServerVariable &lhs,
                                             const VelServerVariable &rhs);

    QSharedDataPointer<VelServerVariablePrivate> d;
};

/*!
    \relates VelServerVariable
    Returns whether \a lhs and \a rhs have equal values, descriptions and
    sets of allowed values.

    Strings compare as QString does (a null text equals an empty one); the
    allowed values compare as sets, whatever the order in which they were
    inserted.
*/
VELMORA_EXPORT bool comparesEqual(const VelServerVariable &lhs, const VelServerVariable &rhs);
/*!
    \relates VelServerVariable
    Returns whether \a lhs and \a rhs are equal, as comparesEqual() decides.
*/
inline bool operator==(const VelServerVariable &lhs, const VelServerVariable &rhs)
{
    return comparesEqual(lhs, rhs);
}
/*!
    \relates VelServerVariable
    Returns whether \a lhs and \a rhs differ, as comparesEqual() decides.
*/
inline bool operator!=(const VelServerVariable &lhs, const VelServerVariable &rhs)
{
    return !comparesEqual(lhs, rhs);
}

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelServerVariable)
Q_DECLARE_METATYPE(Velmora::VelServerVariable)

#endif // VELSERVERVARIABLE_H
