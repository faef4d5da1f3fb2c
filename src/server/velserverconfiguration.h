#ifndef VELSERVERCONFIGURATION_H
#define VELSERVERCONFIGURATION_H

#include <Velmora/velmora_global.h>
#include <Velmora/velservervariable.h>

#include <QtCore/qmap.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>

namespace Velmora {

class VelServerConfigurationPrivate;

// One server an operation may be sent to: a URL template whose {name}
// placeholders are filled from the named variables. Copies share one record
// until one of them is changed.
class VELMORA_EXPORT VelServerConfiguration
{
public:
    VelServerConfiguration();
    VelServerConfiguration(const QString &urlTemplate, const QString &description,
                           const QMap<QString, VelServerVariable> &variables);
    VelServerConfiguration(const VelServerConfiguration &other);
    VelServerConfiguration(VelServerConfiguration &&other) noexcept;
    VelServerConfiguration &operator=(const VelServerConfiguration &other);
    VelServerConfiguration &operator=(VelServerConfiguration &&other) noexcept;
    ~VelServerConfiguration();

    void swap(VelServerConfiguration &other) noexcept { d.swap(other.d); }

    QString urlTemplate() const;
    QUrl url() const;
    VelServerVariable::ServerError setVariableValue(const QString &name, const QString &value);

private:
    friend VELMORA_EXPORT bool comparesEqual(const VelServerConfiguration &lhs,
                                             const VelServerConfiguration &rhs);

    QSharedDataPointer<VelServerConfigurationPrivate> d;
};

VELMORA_EXPORT bool comparesEqual(const VelServerConfiguration &lhs,
                                  const VelServerConfiguration &rhs);
inline bool operator==(const VelServerConfiguration &lhs, const VelServerConfiguration &rhs)
{
    return comparesEqual(lhs, rhs);
}
inline bool operator!=(const VelServerConfiguration &lhs, const VelServerConfiguration &rhs)
{
    return !comparesEqual(lhs, rhs);
}

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelServerConfiguration)
Q_DECLARE_METATYPE(Velmora::VelServerConfiguration)

#endif // VELSERVERCONFIGURATION_H
