#ifndef VELSERVERVARIABLE_H
#define VELSERVERVARIABLE_H

#include <Velmora/velmora_global.h>

#include <QtCore/qmetatype.h>
#include <QtCore/qset.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

namespace Velmora {

class VelServerVariablePrivate;

// One variable of a server URL template: its current value, a description
// and the set of values it may take (an empty set allows every value).
// Copies share one record until one of them is changed.
class VELMORA_EXPORT VelServerVariable
{
public:
    // The result of every server operation.
    enum ServerError : int {
        NoError = 0,
        ServerVariableNotFound = -1,
        EnumValueNotFound = -2,
        OperationNotFound = -3,
        ServerIndexNotFound = -4,
    };

    VelServerVariable();
    VelServerVariable(const QString &description, const QString &value,
                      const QSet<QString> &enumValues);
    VelServerVariable(const VelServerVariable &other);
    VelServerVariable(VelServerVariable &&other) noexcept;
    VelServerVariable &operator=(const VelServerVariable &other);
    VelServerVariable &operator=(VelServerVariable &&other) noexcept;
    ~VelServerVariable();

    void swap(VelServerVariable &other) noexcept { d.swap(other.d); }

    ServerError setValue(const QString &value);
    QString value() const;
    QString description() const;
    QSet<QString> enumValues() const;

private:
    friend VELMORA_EXPORT bool comparesEqual(const VelServerVariable &lhs,
                                             const VelServerVariable &rhs);

    QSharedDataPointer<VelServerVariablePrivate> d;
};

VELMORA_EXPORT bool comparesEqual(const VelServerVariable &lhs, const VelServerVariable &rhs);
inline bool operator==(const VelServerVariable &lhs, const VelServerVariable &rhs)
{
    return comparesEqual(lhs, rhs);
}
inline bool operator!=(const VelServerVariable &lhs, const VelServerVariable &rhs)
{
    return !comparesEqual(lhs, rhs);
}

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelServerVariable)
Q_DECLARE_METATYPE(Velmora::VelServerVariable)

#endif // VELSERVERVARIABLE_H
