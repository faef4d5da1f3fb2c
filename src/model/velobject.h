#ifndef VELOBJECT_H
#define VELOBJECT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

/*!
    \file velobject.h
    Velmora::VelObject and Velmora::VelEnum, the bases of generated model and
    enum classes.
*/

namespace Velmora {

/*!
    \class Velmora::VelObject
    The base of generated model classes, one per object schema of the OpenAPI
    description.

    VelObject keeps the model's content as a JSON object and gives every
    virtual operation a default, so a model that only stores its JSON needs
    no overrides; a generated model overrides them to hold typed members.
    The conversion functions (toJsonValue(), toStringValue(),
    fromJsonValue(), fromStringValue(), fromByteArray()) reach models only
    through these virtual operations.

    Each instance has its own content: changing a copy never changes the
    original. The content is held by value, so an empty model allocates
    nothing; models generated from a schema, which hold typed members, never
    pay for it. A moved-from instance is empty and may only be assigned to
    or destroyed. No operation logs or reports errors; an instance may be
    used by one thread at a time, and distinct instances are independent.

    \sa VelEnum
*/
class VELMORA_EXPORT VelObject
{
public:
    /*!
        Constructs a model with an empty JSON object.
    */
    VelObject();
    /*!
        Constructs a model whose content is a copy of the content of
        \a other.
    */
    VelObject(const VelObject &other);
    /*!
        Constructs a model that takes over the content of \a other, which
        is then empty: it may only be assigned to or destroyed.
    */
    VelObject(VelObject &&other) noexcept;
    /*!
        Replaces the content by a copy of the content of \a other and
        returns a reference to this model.

        Self-assignment changes nothing. The copy is made before the old
        content is released.
    */
    VelObject &operator=(const VelObject &other);
    /*!
        Takes over the content of \a other, which is then empty, releases
        the old content and returns a reference to this model.

        Assigning a model to itself by move keeps its content.
    */
    VelObject &operator=(VelObject &&other) noexcept;

    /*!
        Destroys the model and its content.
    */
    virtual ~VelObject();

    /*!
        A copy of the held JSON object.

        toJsonValue(const VelObject &) returns it as a JSON object value.
    */
    virtual QJsonObject asJsonObject() const;
    /*!
        The held object as compact JSON text, without spaces or line breaks;
        `{}` when it is empty.

        toStringValue(const VelObject &) returns it unchanged.
    */
    virtual QString asJson() const;
    /*!
        Replaces the content by the object that the JSON text \a json holds.

        Text that is not a JSON object document (invalid JSON, an array, a
        scalar, an empty text) leaves the content empty, silently. The
        conversion functions check that the text parses before they call
        this, so that they can report failure.
    */
    virtual void fromJson(const QString &json);
    /*!
        Replaces the content by a copy of \a json.

        fromJsonValue(VelObject &, const QJsonValue &) calls it for a JSON
        object and reports isValid() afterwards.
    */
    virtual void fromJsonObject(const QJsonObject &json);
    /*!
        Whether the held object has at least one member.
    */
    virtual bool isSet() const;
    /*!
        Whether the content satisfies the model's constraints; always
        \c true here.

        Generated models override it with the checks of their schema.
        fromJsonValue(VelObject &, const QJsonValue &) returns its result.
    */
    virtual bool isValid() const;

private:
    QJsonObject jsonObject;
};

/*!
    \class Velmora::VelEnum
    The base of generated enum classes, one per enumeration schema of the
    OpenAPI description.

    VelEnum has no state; every operation belongs to the generated class.
    The conversion functions call the first four: asJsonValue() for
    toJsonValue(), asJson() for toStringValue(), fromJson() for
    fromStringValue() and fromByteArray() (with the bytes decoded as UTF-8),
    and fromJsonValue() for fromJsonValue(). The three conversions into an
    enum report success whatever the enum does with its input; a generated
    enum tells an unknown value by isValid().

    \sa VelObject
*/
class VELMORA_EXPORT VelEnum
{
public:
    /*! Constructs the base of an enum; it holds nothing. */
    VelEnum() = default;
    /*! Constructs a copy of the base; it holds nothing. */
    VelEnum(const VelEnum &) = default;
    /*! Constructs the base from a moved one; it holds nothing. */
    VelEnum(VelEnum &&) = default;
    /*! Assigns the base, which holds nothing, and returns a reference to it. */
    VelEnum &operator=(const VelEnum &) = default;
    /*! Assigns the base, which holds nothing, and returns a reference to it. */
    VelEnum &operator=(VelEnum &&) = default;

    /*!
        Destroys the enum.
    */
    virtual ~VelEnum();

    /*!
        The JSON form of the current value.

        toJsonValue(const VelEnum &) returns it unchanged.
    */
    virtual QJsonValue asJsonValue() const = 0;
    /*!
        The text form of the current value.

        toStringValue(const VelEnum &) returns it unchanged.
    */
    virtual QString asJson() const = 0;
    /*!
        Sets the value from its text form \a json.

        fromStringValue() and fromByteArray() call it and report success.
    */
    virtual void fromJson(const QString &json) = 0;
    /*!
        Sets the value from its JSON form \a json.

        fromJsonValue() calls it and reports success.
    */
    virtual void fromJsonValue(const QJsonValue &json) = 0;
    /*!
        Whether a value has been given at all: an enum parsed from absent or
        empty input is not set.

        The library never calls it.
    */
    virtual bool isSet() const = 0;
    /*!
        Whether the held value is one of the enumeration's values.

        The library never calls it.
    */
    virtual bool isValid() const = 0;
};

} // namespace Velmora

#endif // VELOBJECT_H
