#include "velserverconfiguration_p.h"

#include <QtCore/qlogging.h>

namespace Velmora {

VelServerConfiguration::VelServerConfiguration() : d(new VelServerConfigurationPrivate) { }

VelServerConfiguration::VelServerConfiguration(const QString &urlTemplate,
                                               const QString &description,
                                               const QMap<QString, VelServerVariable> &variables)
    : d(new VelServerConfigurationPrivate)
{
    d->urlTemplate = urlTemplate;
    d->description = description;
    d->variables = variables;
}

VelServerConfiguration::VelServerConfiguration(const VelServerConfiguration &other) = default;

VelServerConfiguration::VelServerConfiguration(VelServerConfiguration &&other) noexcept = default;

VelServerConfiguration &VelServerConfiguration::operator=(const VelServerConfiguration &other)
        = default;

VelServerConfiguration &VelServerConfiguration::operator=(VelServerConfiguration &&other) noexcept
{
    swap(other);
    return *this;
}

VelServerConfiguration::~VelServerConfiguration() = default;

QString VelServerConfiguration::urlTemplate() const
{
    return d->urlTemplate;
}

// The variables are applied one after the other in ascending order of name,
// each over the text the earlier ones produced. A value may therefore carry
// the placeholder of a variable with a greater name, which a later step
// fills; any other placeholder in a value stays literal. Values go in as
// they are: no percent-encoding, no check of the result.
QUrl VelServerConfiguration::url() const
{
    if (d->variables.isEmpty())
        return QUrl(d->urlTemplate, QUrl::TolerantMode);

    QString text = d->urlTemplate;
    for (auto it = d->variables.cbegin(), end = d->variables.cend(); it != end; ++it) {
        const QString value = it->value();
        const QSet<QString> allowed = it->enumValues();
        // Reported on every expansion, whether or not the template uses the
        // variable; the value is used all the same.
        if (!allowed.isEmpty() && !allowed.contains(value)) {
            qWarning("The variable %s in the server URL has an invalid value %s.",
                     qPrintable(it.key()), qPrintable(value));
        }
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), value);
    }
    return QUrl(text, QUrl::TolerantMode);
}

VelServerVariable::ServerError VelServerConfiguration::setVariableValue(const QString &name,
                                                                        const QString &value)
{
    const auto it = d->variables.find(name);
    if (it == d->variables.end())
        return VelServerVariable::ServerVariableNotFound;
    return it->setValue(value);
}

bool comparesEqual(const VelServerConfiguration &lhs, const VelServerConfiguration &rhs)
{
    if (lhs.d == rhs.d)
        return true;
    return lhs.d->urlTemplate == rhs.d->urlTemplate && lhs.d->description == rhs.d->description
           && lhs.d->variables == rhs.d->variables;
}

} // namespace Velmora
