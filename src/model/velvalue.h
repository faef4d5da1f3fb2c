#ifndef VELVALUE_H
#define VELVALUE_H

#include <Velmora/velmora_global.h>

#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

/*!
    \file velvalue.h
    Velmora::VelValue, the base of generated models whose JSON value is not
    always an object.
*/

namespace Velmora {

/*!
    \class Velmora::VelValue
    The base of generated models whose JSON value may be of several types:
    a oneOf or anyOf with an alternative that is not an object (a string or
    an object, a number or a list, ...) and an OpenAPI 3.1 list of types
    such as `type: [string, number]`.

    Such a model cannot be a VelObject, whose JSON is always an object, and
    it is not an enumeration either: it holds a value of one of its
    alternatives, not one of a list of values. VelValue gives it the
    interface of a JSON value of any type, through which the conversion
    functions (toJsonValue(), toStringValue(), fromJsonValue(),
    fromStringValue(), fromByteArray()) reach it; code that treats every
    VelEnum as an enumeration never takes a union for one.

    VelValue has no state; every operation belongs to the generated class.
    The conversions into a VelValue report success whatever the model does
    with its input; the generated class keeps a value that matches none of
    its alternatives as received and reports it by isValid().

    \sa VelObject, VelEnum
*/
class VELMORA_EXPORT VelValue
{
public:
    /*! Constructs the base of a value model; it holds nothing. */
    VelValue() = default;
    /*! Constructs a copy of the base; it holds nothing. */
    VelValue(const VelValue &) = default;
    /*! Constructs the base from a moved one; it holds nothing. */
    VelValue(VelValue &&) = default;
    /*! Assigns the base, which holds nothing, and returns a reference to it. */
    VelValue &operator=(const VelValue &) = default;
    /*! Assigns the base, which holds nothing, and returns a reference to it. */
    VelValue &operator=(VelValue &&) = default;

    /*!
        Destroys the value.
    */
    virtual ~VelValue();

    /*!
        The JSON form of the held value; undefined when nothing is held.

        toJsonValue(const VelValue &) returns it unchanged.
    */
    virtual QJsonValue asJsonValue() const = 0;
    /*!
        The text form of the held value, as it goes into a parameter.

        toStringValue(const VelValue &) returns it unchanged.
    */
    virtual QString asJson() const = 0;
    /*!
        Sets the value from its text form \a json.

        fromStringValue() and fromByteArray() call it and report success.
    */
    virtual void fromJson(const QString &json) = 0;
    /*!
        Sets the value from its JSON form \a json, of any JSON type.

        fromJsonValue() calls it and reports success.
    */
    virtual void fromJsonValue(const QJsonValue &json) = 0;
    /*!
        Whether a value is held, one that matches an alternative or not.

        The library never calls it.
    */
    virtual bool isSet() const = 0;
    /*!
        Whether the held value matches an alternative and is valid there.

        ModelJson::isValidValue() calls it.
    */
    virtual bool isValid() const = 0;
};

} // namespace Velmora

#endif // VELVALUE_H
