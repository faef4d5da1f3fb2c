/*
 * Keeps a pet's fields as optionals and converts them to and from JSON with the shared field
 * helpers. Getters return a default for an absent field, while the has methods and asJsonObject()
 * keep the difference visible. Reading records whether the conversions succeeded, and isValid()
 * combines that with the presence of the required fields.
 */
#include "pet.h"

#include "modeljson.h"

#include <QtCore/qjsondocument.h>

using namespace Qt::StringLiterals;

namespace Petstore {

qint64 Pet::id() const
{
    return m_id.value_or(0);
}

void Pet::setId(qint64 id)
{
    m_id = id;
}

bool Pet::hasId() const
{
    return m_id.has_value();
}

Category Pet::category() const
{
    return m_category.value_or(Category());
}

void Pet::setCategory(const Category &category)
{
    m_category = category;
}

bool Pet::hasCategory() const
{
    return m_category.has_value();
}

QString Pet::name() const
{
    return m_name.value_or(QString());
}

void Pet::setName(const QString &name)
{
    m_name = name;
}

bool Pet::hasName() const
{
    return m_name.has_value();
}

QStringList Pet::photoUrls() const
{
    return m_photoUrls.value_or(QStringList());
}

void Pet::setPhotoUrls(const QStringList &photoUrls)
{
    m_photoUrls = photoUrls;
}

bool Pet::hasPhotoUrls() const
{
    return m_photoUrls.has_value();
}

QStringList Pet::tags() const
{
    return m_tags.value_or(QStringList());
}

void Pet::setTags(const QStringList &tags)
{
    m_tags = tags;
}

bool Pet::hasTags() const
{
    return m_tags.has_value();
}

PetStatus Pet::status() const
{
    return m_status.value_or(PetStatus());
}

void Pet::setStatus(const PetStatus &status)
{
    m_status = status;
}

bool Pet::hasStatus() const
{
    return m_status.has_value();
}

QJsonObject Pet::asJsonObject() const
{
    QJsonObject json;
    writeField(json, "id"_L1, m_id);
    writeField(json, "category"_L1, m_category);
    writeField(json, "name"_L1, m_name);
    writeField(json, "photoUrls"_L1, m_photoUrls);
    writeField(json, "tags"_L1, m_tags);
    writeField(json, "status"_L1, m_status);
    return json;
}

QString Pet::asJson() const
{
    return QString::fromUtf8(QJsonDocument(asJsonObject()).toJson(QJsonDocument::Compact));
}

void Pet::fromJson(const QString &json)
{
    // Unparsable text becomes an empty object, which clears the pet and leaves it invalid for want
    // of a name.
    fromJsonObject(QJsonDocument::fromJson(json.toUtf8()).object());
}

// Replaces the pet instead of merging: readField resets each field first, so a status set earlier
// is lost when the JSON has none.
void Pet::fromJsonObject(const QJsonObject &json)
{
    // Every field is read, also after a failure, so that the model holds
    // all that did convert.
    bool converted = readField(json, "id"_L1, m_id);
    converted &= readField(json, "category"_L1, m_category);
    converted &= readField(json, "name"_L1, m_name);
    converted &= readField(json, "photoUrls"_L1, m_photoUrls);
    converted &= readField(json, "tags"_L1, m_tags);
    converted &= readField(json, "status"_L1, m_status);
    m_fieldsConverted = converted;
}

bool Pet::isSet() const
{
    // Presence counts, not content: an id of 0 or an empty tag list makes the pet set.
    return m_id || m_category || m_name || m_photoUrls || m_tags || m_status;
}

bool Pet::isValid() const
{
    // An empty name or list satisfies the requirement, an absent one does not. The setters leave
    // m_fieldsConverted alone, so after a failed read the pet stays invalid until another read
    // succeeds.
    return m_fieldsConverted && m_name && m_photoUrls;
}

} // namespace Petstore
