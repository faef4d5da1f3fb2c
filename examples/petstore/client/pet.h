#ifndef PETSTORE_PET_H
#define PETSTORE_PET_H

#include "category.h"
#include "petstatus.h"

#include <Velmora/velobject.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <optional>

namespace Petstore {

// Schema Pet; name and photoUrls are required. As in Category, the fields
// are typed members and the virtual operations of VelObject convert them.
class Pet : public Velmora::VelObject
{
public:
    qint64 id() const;
    void setId(qint64 id);
    bool hasId() const;

    Category category() const;
    void setCategory(const Category &category);
    bool hasCategory() const;

    QString name() const;
    void setName(const QString &name);
    bool hasName() const;

    QStringList photoUrls() const;
    void setPhotoUrls(const QStringList &photoUrls);
    bool hasPhotoUrls() const;

    QStringList tags() const;
    void setTags(const QStringList &tags);
    bool hasTags() const;

    PetStatus status() const;
    void setStatus(const PetStatus &status);
    bool hasStatus() const;

    QJsonObject asJsonObject() const override;
    QString asJson() const override;
    void fromJson(const QString &json) override;
    void fromJsonObject(const QJsonObject &json) override;
    // True when at least one field is set.
    bool isSet() const override;
    // True when the required fields are present and every field of the last
    // JSON read converted; the library's fromJsonValue reports this.
    bool isValid() const override;

private:
    std::optional<qint64> m_id;
    std::optional<Category> m_category;
    std::optional<QString> m_name;
    std::optional<QStringList> m_photoUrls;
    std::optional<QStringList> m_tags;
    std::optional<PetStatus> m_status;
    bool m_fieldsConverted = true;
};

} // namespace Petstore

#endif // PETSTORE_PET_H
