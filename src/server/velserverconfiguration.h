#ifndef VELSERVERCONFIGURATION_H
#define VELSERVERCONFIGURATION_H

#include <Velmora/velmora_global.h>
#include <Velmora/velservervariable.h>

#include <QtCore/qmap.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>

/*!
    \file velserverconfiguration.h
    Velmora::VelServerConfiguration, one server an operation may be sent to.
*/

namespace Velmora {

class VelServerConfigurationPrivate;

/*!
    \class Velmora::VelServerConfiguration
    One server an operation may be sent to: a URL template whose
    placeholders are filled from named variables.

    This is a Server Object of the OpenAPI description. A placeholder is a
    variable name in braces, as in `https://{host}:{port}/v2`; url()
    replaces each by the current value of the variable of that name.
    Generated API classes build the configurations of every operation and
    register them with VelBaseApi::setServersForOperation(); an application
    changes variables through VelBaseApi::setServerVariable().

    VelServerConfiguration is an implicitly shared value class: copies share
    one record until one of them is changed, so a list of configurations
    handed out by VelBaseApi::serverConfigurations() never sees later
    changes. Copies that share a record may be copied and destroyed in
    different threads; one object must not be used from two threads at
    once.

    \sa VelServerVariable, VelBaseApi::setBaseServerUrl()
*/
class VELMORA_EXPORT VelServerConfiguration
{
public:
    /*!
        Constructs a configuration with a null template, a null description
        and no variables; url() gives an empty URL.
    */
    VelServerConfiguration();
    /*!
        Constructs the server \a urlTemplate, described by \a description,
        whose placeholders are filled from \a variables, keyed by variable
        name.

        The description has no accessor; it takes part only in equality.
    */
    VelServerConfiguration(const QString &urlTemplate, const QString &description,
                           const QMap<QString, VelServerVariable> &variables);
    /*!
        Constructs a copy of \a other that shares its record.
    */
    VelServerConfiguration(const VelServerConfiguration &other);
    /*!
        Constructs a configuration that takes over the record of \a other.

        The moved-from \a other holds no record afterwards: it may only be
        assigned to or destroyed.
    */
    VelServerConfiguration(VelServerConfiguration &&other) noexcept;
    /*!
        Makes this configuration share the record of \a other and returns a
        reference to it.
    */
    VelServerConfiguration &operator=(const VelServerConfiguration &other);
    /*!
        Exchanges the records of this configuration and \a other and returns
        a reference to this configuration.
    */
    VelServerConfiguration &operator=(VelServerConfiguration &&other) noexcept;
    /*!
        Destroys the configuration; the record goes with its last holder.
    */
    ~VelServerConfiguration();

    /*!
        Exchanges the records of this configuration and \a other; never
        fails.
    */
    void swap(VelServerConfiguration &other) noexcept { d.swap(other.d); }

    /*!
        The URL template as given to the constructor, placeholders included.
    */
    QString urlTemplate() const;
    /*!
        The template with the current variable values in place of their
        placeholders, parsed as a QUrl in QUrl::TolerantMode.

        The variables are applied in ascending order of name (case-sensitive),
        each replacing every occurrence of its placeholder in the text the
        earlier ones produced. Values go in as they are: they are not
        percent-encoded and the result is not checked, so a template that
        does not make a valid URL gives whatever QUrl makes of it. A
        placeholder without a variable of that name stays in the text, and
        names match case-sensitively: a variable called Host does not fill
        `{host}`. A value may hold the placeholder of a variable with a
        greater name, which a later step fills; any other placeholder in a
        value stays literal.

        A variable whose value is not among its allowed values is reported on
        every call, whether or not the template uses it, with the warning
        "The variable %s in the server URL has an invalid value %s.", giving
        the name and the value; the value is used all the same. Nothing else
        is logged and the configuration does not change.
    */
    QUrl url() const;
    /*!
        Sets the variable called \a name to \a value when the variable
        allows it.

        \return VelServerVariable::NoError when the value was stored,
        VelServerVariable::ServerVariableNotFound when the configuration has
        no variable called \a name (an exact, case-sensitive match), or
        VelServerVariable::EnumValueNotFound when \a value is not among the
        variable's allowed values. On failure nothing changes. Copies of this
        configuration keep their values either way.
    */
    VelServerVariable::ServerError setVariableValue(const QString &name, const QString &value);

private:
    friend VELMORA_EXPORT bool comparesEqual(const VelServerConfiguration &lhs,
                                             const VelServerConfiguration &rhs);

    QSharedDataPointer<VelServerConfigurationPrivate> d;
};

/*!
    \relates VelServerConfiguration
    Returns whether \a lhs and \a rhs have equal templates, descriptions
    and variables.

    The variables are equal when both have the same names and the variables
    of each name compare equal (see comparesEqual(const VelServerVariable &,
    const VelServerVariable &)); a configuration built with an empty map
    equals one that never had variables.
*/
VELMORA_EXPORT bool comparesEqual(const VelServerConfiguration &lhs,
                                  const VelServerConfiguration &rhs);
/*!
    \relates VelServerConfiguration
    Returns whether \a lhs and \a rhs are equal, as comparesEqual() decides.
*/
inline bool operator==(const VelServerConfiguration &lhs, const VelServerConfiguration &rhs)
{
    return comparesEqual(lhs, rhs);
}
/*!
    \relates VelServerConfiguration
    Returns whether \a lhs and \a rhs differ, as comparesEqual() decides.
*/
inline bool operator!=(const VelServerConfiguration &lhs, const VelServerConfiguration &rhs)
{
    return !comparesEqual(lhs, rhs);
}

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelServerConfiguration)
Q_DECLARE_METATYPE(Velmora::VelServerConfiguration)

#endif // VELSERVERCONFIGURATION_H
