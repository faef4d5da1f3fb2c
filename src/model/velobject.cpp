#include <Velmora/velobject.h>

#include <QtCore/qjsondocument.h>

namespace Velmora {

// An empty QJsonObject holds no data, so a model allocates nothing until
// content is given to it.
VelObject::VelObject() = default;

VelObject::VelObject(const VelObject &other) = default;

VelObject::VelObject(VelObject &&other) noexcept = default;

// QJsonObject shares the source's data and releases the old content after.
VelObject &VelObject::operator=(const VelObject &other)
{
    if (this != &other)
        jsonObject = other.jsonObject;
    return *this;
}

// QJsonObject's move assignment swaps; the source is emptied here, so that
// the old content is released now. Assigning an object to itself by move
// keeps its content.
VelObject &VelObject::operator=(VelObject &&other) noexcept
{
    if (this != &other) {
        jsonObject = std::move(other.jsonObject);
        other.jsonObject = QJsonObject();
    }
    return *this;
}

VelObject::~VelObject() = default;

QJsonObject VelObject::asJsonObject() const
{
    return jsonObject;
}

QString VelObject::asJson() const
{
    return QString::fromUtf8(QJsonDocument(jsonObject).toJson(QJsonDocument::Compact));
}

void VelObject::fromJson(const QString &json)
{
    QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8()).object();
    jsonObject.swap(parsed);
}

void VelObject::fromJsonObject(const QJsonObject &json)
{
    jsonObject = json;
}

bool VelObject::isSet() const
{
    return !jsonObject.isEmpty();
}

bool VelObject::isValid() const
{
    return true;
}

} // namespace Velmora
