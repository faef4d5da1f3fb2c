#ifndef VELHTTPFILEELEMENT_H
#define VELHTTPFILEELEMENT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

namespace Velmora {

class VelHttpFileElementPrivate;

// A file on the local file system: one to upload as a multipart part, one
// received as a response body, or the storage behind a file-typed value.
// Copies share one record; a temporary element removes its file when the
// last copy of its record goes.
class VELMORA_EXPORT VelHttpFileElement
{
public:
    VelHttpFileElement();
    explicit VelHttpFileElement(const QString &localFilename);
    VelHttpFileElement(const VelHttpFileElement &other);
    VelHttpFileElement(VelHttpFileElement &&other) noexcept;
    VelHttpFileElement &operator=(const VelHttpFileElement &other);
    VelHttpFileElement &operator=(VelHttpFileElement &&other) noexcept;
    ~VelHttpFileElement();

    void swap(VelHttpFileElement &other) noexcept { d.swap(other.d); }

    void setVariableName(const QString &name);
    void setMimeType(const QString &mimeType);
    void setTemporary(bool temporary);

    QString variableName() const;
    QString filename() const;
    QString mimeType() const;
    bool isTemporary() const;
    QString requestFilename() const;
    bool isSet() const;

    QByteArray loadFromLocalFile() const;
    bool saveToLocalFile(const QByteArray &data);

    QString asJson() const;
    QJsonValue asJsonValue() const;
    bool fromStringValue(const QString &value);
    bool fromJsonValue(const QJsonValue &value);

private:
    QSharedDataPointer<VelHttpFileElementPrivate> d;
};

VELMORA_EXPORT bool comparesEqual(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs);
inline bool operator==(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs)
{
    return comparesEqual(lhs, rhs);
}
inline bool operator!=(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs)
{
    return !comparesEqual(lhs, rhs);
}

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelHttpFileElement)
Q_DECLARE_METATYPE(Velmora::VelHttpFileElement)

#endif // VELHTTPFILEELEMENT_H
