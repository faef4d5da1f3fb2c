#include <Velmora/velobject.h>

#include <QtCore/qjsondocument.h>

namespace Velmora {

VelObject::VelObject() : jsonObject(std::make_unique<QJsonObject>()) { }

VelObject::VelObject(const VelObject &other)
    : jsonObject(std::make_unique<QJsonObject>(*other.jsonObject))
{
}

VelObject::VelObject(VelObject &&other) noexcept = default;

// The copy is made before the old content is released, so a throwing
// allocation leaves this object as it was.
VelObject &VelObject::operator=(const VelObject &other)
{
    if (this != &other)
        jsonObject = std::make_unique<QJsonObject>(*other.jsonObject);
    return *this;
}

// Assigning an object to itself by move keeps its content.
VelObject &VelObject::operator=(VelObject &&other) noexcept
{
    if (this != &other)
        jsonObject = std::move(other.jsonObject);
    return *this;
}

VelObject::~VelObject() = default;

QJsonObject VelObject::asJsonObject() const
{
    return *jsonObject;
}

QString VelObject::asJson() const
{
    return QString::fromUtf8(QJsonDocument(*jsonObject).toJson(QJsonDocument::Compact));
}

void VelObject::fromJson(const QString &json)
{
    QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8()).object();
    jsonObject->swap(parsed);
}

void VelObject::fromJsonObject(const QJsonObject &json)
{
    *jsonObject = json;
}

bool VelObject::isSet() const
{
    return !jsonObject->isEmpty();
}

bool VelObject::isValid() const
{
    return true;
}

} // namespace Velmora
