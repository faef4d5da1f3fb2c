#ifndef VELPARAMETERWRITER_H
#define VELPARAMETERWRITER_H

#include <Velmora/velmora_global.h>

#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

#include <string_view>

QT_BEGIN_NAMESPACE
class QHttpHeaders;
QT_END_NAMESPACE

namespace Velmora {

/*!
    \class Velmora::VelParameterWriter
    Writes the parameters of a generated operation in their OpenAPI styles:
    path segments, query and form text, header and cookie values.

    The functions build on serializeJsonValue() and the texts of the
    getParamStyle functions, and add what the OpenAPI Specification asks of
    each parameter location ("Parameter Object", "Style Values"): the prefix
    of label and matrix path segments, the separators between query or form
    parameters, percent-encoding of names and values, allowReserved, and the
    rule that a value which sends nothing (null, an empty array or an empty
    object) leaves its parameter out. Values are the JSON form of the typed
    parameter, as Velmora::ModelJson::encode() gives it.

    The functions are reentrant and log nothing; the class cannot be
    instantiated.

    \sa serializeJsonValue(), VelSecurityScheme
*/
class VELMORA_EXPORT VelParameterWriter
{
public:
    /*! The class only holds static functions. */
    VelParameterWriter() = delete;

    /*!
        How the names and values of a parameter are encoded.
    */
    enum class Encoding {
        None, //!< Written as they are (header values).
        Percent, //!< Percent-encoded (path, query, cookie and form values).
        AllowReserved, //!< Percent-encoded except for the reserved characters of RFC 3986.
    };

    /*!
        Returns \c true when \a value sends nothing: null, undefined, an
        empty array or an empty object.
    */
    static bool isEmptyValue(const QJsonValue &value);

    /*!
        Returns \a value written in \a style with \a explode, starting with
        the name part of the style for parameter \a name (for form and
        deepObject) and without the style's prefix, encoded as \a encoding
        says. An object value is written with the object texts of the style.
    */
    static QString styled(const QJsonValue &value, std::string_view style, const QString &name,
                          bool explode, Encoding encoding);

    /*!
        Returns the elements of the array \a value as one string, their
        texts joined with \a delimiter, for a collection whose format has
        no OpenAPI style: Swagger 2.0's \c tsv (tab-separated), or \c ssv
        and \c pipes where a style cannot say them (in a header or a path).
        The string is then written as a single value by the functions
        below, so the delimiter is percent-encoded wherever values are.

        An element's text is the one serializeJsonValue() writes: a string
        as it is, a number or boolean as its text, a nested array or object
        as compact JSON, null as nothing. An empty array stays an empty
        array (it sends nothing), and any other value is returned
        unchanged.
    */
    static QJsonValue joinedItems(const QJsonValue &value, const QString &delimiter);

    /*!
        Returns the path segment of parameter \a name with \a value in
        \a style (simple, label or matrix) with \a explode, percent-encoded
        and with the prefix of its style ("." for label, ";" for matrix). A
        value that sends nothing gives only the prefix, and for matrix the
        parameter name.
    */
    static QString pathParameter(const QJsonValue &value, std::string_view style,
                                 const QString &name, bool explode);

    /*!
        Appends parameter \a name with \a value in \a style with \a explode
        to the query text \a query: "?" before the first parameter, "&"
        between parameters. With \a allowReserved the reserved characters of
        RFC 3986 in the value stay as they are; the name and everything else
        are percent-encoded. A value that sends nothing is left out.
    */
    static void appendQueryParameter(QString &query, const QJsonValue &value,
                                     std::string_view style, const QString &name, bool explode,
                                     bool allowReserved);

    /*!
        Appends field \a name with \a value in \a style with \a explode to
        the form-urlencoded text \a form, with "&" between fields and no
        leading separator; otherwise as appendQueryParameter().
    */
    static void appendFormParameter(QString &form, const QJsonValue &value, std::string_view style,
                                    const QString &name, bool explode, bool allowReserved);

    /*!
        Appends header parameter \a name with \a value in style simple with
        \a explode to \a headers, unencoded. A value that sends nothing is
        left out and counts as written.

        \return \c false when \a headers refuses the name or the value (for
        example a value holding a line break). \a headers is then unchanged
        and, unless it already holds a reason, \a error is set to one that
        names the parameter; the caller must not send the request.
    */
    static bool addHeaderParameter(QHttpHeaders &headers, const QString &name,
                                   const QJsonValue &value, bool explode, QString &error);

    /*!
        Appends cookie parameter \a name with \a value in style form with
        \a explode to \a headers as one Cookie entry, percent-encoded, with
        "; " between the pairs of an exploded object. The library joins
        several Cookie entries into one header when it builds the request.
        A value that sends nothing is left out.
    */
    static void addCookieParameter(QHttpHeaders &headers, const QString &name,
                                   const QJsonValue &value, bool explode);
};

} // namespace Velmora

#endif // VELPARAMETERWRITER_H
