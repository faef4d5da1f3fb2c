/*
 * Holds a category as two optional fields and converts it to and from JSON through the helpers
 * readField and writeField. Getters fall back to 0 or an empty string, so only the has methods
 * tell an absent field from such a value.
 */
#include "category.h"

#include "modeljson.h"

#include <QtCore/qjsondocument.h>

using namespace Qt::StringLiterals;

namespace Petstore {

qint64 Category::id() const
{
    return m_id.value_or(0);
}

void Category::setId(qint64 id)
{
    m_id = id;
}

bool Category::hasId() const
{
    return m_id.has_value();
}

QString Category::name() const
{
    return m_name.value_or(QString());
}

void Category::setName(const QString &name)
{
    m_name = name;
}

bool Category::hasName() const
{
    return m_name.has_value();
}

QJsonObject Category::asJsonObject() const
{
    QJsonObject json;
    writeField(json, "id"_L1, m_id);
    writeField(json, "name"_L1, m_name);
    return json;
}

QString Category::asJson() const
{
    return QString::fromUtf8(QJsonDocument(asJsonObject()).toJson(QJsonDocument::Compact));
}

void Category::fromJson(const QString &json)
{
    // Text that does not parse becomes an empty object: both fields end up unset, yet isValid()
    // returns true.
    fromJsonObject(QJsonDocument::fromJson(json.toUtf8()).object());
}

void Category::fromJsonObject(const QJsonObject &json)
{
    m_valid = readField(json, "id"_L1, m_id);
    m_valid &= readField(json, "name"_L1, m_name);
}

bool Category::isSet() const
{
    return m_id || m_name;
}

bool Category::isValid() const
{
    return m_valid;
}

} // namespace Petstore
