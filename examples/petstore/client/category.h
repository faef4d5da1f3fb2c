#ifndef PETSTORE_CATEGORY_H
#define PETSTORE_CATEGORY_H

#include <Velmora/velobject.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>

#include <optional>

namespace Petstore {

// Schema Category. Fields live as typed members; the JSON form exists only
// while converting, through the virtual operations of VelObject, which is
// how the library reaches every model. A field never given stays absent
// from the JSON.
class Category : public Velmora::VelObject
{
public:
    qint64 id() const;
    void setId(qint64 id);
    bool hasId() const;

    QString name() const;
    void setName(const QString &name);
    bool hasName() const;

    QJsonObject asJsonObject() const override;
    QString asJson() const override;
    void fromJson(const QString &json) override;
    void fromJsonObject(const QJsonObject &json) override;
    // True when at least one field is set.
    bool isSet() const override;
    // False when the last JSON read held a field of the wrong type.
    bool isValid() const override;

private:
    std::optional<qint64> m_id;
    std::optional<QString> m_name;
    bool m_valid = true;
};

} // namespace Petstore

#endif // PETSTORE_CATEGORY_H
