#ifndef VELOBJECT_H
#define VELOBJECT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

#include <memory>

namespace Velmora {

// Base of generated model classes. It keeps the model's content as a JSON
// object and gives every virtual operation a default, so a model that only
// stores its JSON needs no overrides. The conversion functions reach models
// only through these virtual operations.
//
// Each instance owns its own QJsonObject; copies allocate a new one. A
// moved-from instance holds none and may only be assigned to or destroyed.
class VELMORA_EXPORT VelObject
{
public:
    VelObject();
    VelObject(const VelObject &other);
    VelObject(VelObject &&other) noexcept;
    VelObject &operator=(const VelObject &other);
    VelObject &operator=(VelObject &&other) noexcept;

    virtual ~VelObject();

    // A copy of the held object.
    virtual QJsonObject asJsonObject() const;
    // The held object as compact JSON text; {} when empty.
    virtual QString asJson() const;
    // Replaces the content by the object the text holds. Text that is not a
    // JSON object document leaves the content empty, silently.
    virtual void fromJson(const QString &json);
    virtual void fromJsonObject(const QJsonObject &json);
    // True once the held object has at least one member.
    virtual bool isSet() const;
    // Always true; generated models override it with their own checks.
    virtual bool isValid() const;

private:
    std::unique_ptr<QJsonObject> jsonObject;
};

// Base of generated enum classes: no state, and every operation is the
// generated class's. The conversion functions call the first four; their
// results, if a generated class gives them any, are not used.
//
// isSet() and isValid() are never called by the library. They belong to the
// generated enum: isSet() tells whether a value has been given at all (an
// enum parsed from absent or empty input is not set), isValid() whether the
// held value is one of the enumeration's values.
class VELMORA_EXPORT VelEnum
{
public:
    VelEnum() = default;
    VelEnum(const VelEnum &) = default;
    VelEnum(VelEnum &&) = default;
    VelEnum &operator=(const VelEnum &) = default;
    VelEnum &operator=(VelEnum &&) = default;

    virtual ~VelEnum();

    virtual QJsonValue asJsonValue() const = 0;
    virtual QString asJson() const = 0;
    virtual void fromJson(const QString &json) = 0;
    virtual void fromJsonValue(const QJsonValue &json) = 0;
    virtual bool isSet() const = 0;
    virtual bool isValid() const = 0;
};

} // namespace Velmora

#endif // VELOBJECT_H
