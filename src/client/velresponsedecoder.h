#ifndef VELRESPONSEDECODER_H
#define VELRESPONSEDECODER_H

#include <Velmora/velapicall.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velmodeljson.h>
#include <Velmora/velmora_global.h>
#include <Velmora/veloptional.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <optional>
#include <type_traits>

namespace Velmora {

/*!
    \class Velmora::VelResponseDecoder
    Converts the response of a finished call into the result of its
    operation: JSON into a model or another typed value, text into a
    QString, a received file into a VelHttpFileElement; and the body of a
    documented error response into its model, its text or its bytes; and
    the documented headers of a response into their types.

    Status patterns are those of the OpenAPI Specification's "Responses
    Object": a status code ("404"), a range ("4XX", either case) or
    "default", which matches any status. The "empty statuses" of an
    operation are the successful ones documented without content: a
    response with such a status and no body converts into a
    default-constructed result. So does a 204 (No Content) or 205 (Reset
    Content) response, which never carries content (RFC 9110), whatever the
    operation documents for it.

    A conversion that fails records why on the VelApiCall with
    VelApiCall::setFailure(): VelApiCall::Failure::UnexpectedContentType for
    a media type the operation does not accept,
    VelApiCall::Failure::UndecodableBody for a body that does not parse or
    has the wrong shape, VelApiCall::Failure::InvalidModel for a model that
    is not valid. The reasons name the operation and the result's type;
    that of an invalid model also the first member that failed, with its
    path, and why ("The response of getVideo is not a valid Video:
    Video.category: null where a value is required").
    Nothing is logged. The class cannot be instantiated.

    \sa VelJsonResult, VelTextResult, VelFileResult, VelApiDispatcher
*/
class VELMORA_EXPORT VelResponseDecoder
{
public:
    /*! The class only holds static functions. */
    VelResponseDecoder() = delete;

    /*!
        Returns \c true when \a status matches \a pattern: a status code, a
        range such as "4XX", or "default".
    */
    static bool statusMatches(int status, const QString &pattern);

    /*! Returns \c true when \a status matches one of \a patterns. */
    static bool statusMatchesAny(int status, const QStringList &patterns);

    /*!
        Converts the JSON body of \a call into \a result. The media type
        must be one of \a mediaTypes, the body one JSON value of the shape
        of \c T, and every model in it valid; \a typeName names \c T in the
        reasons of failures. A status of \a emptyStatuses without a body
        leaves \a result as it is.

        \return \c false, with the failure recorded on \a call, when the
        body does not convert.
    */
    template<typename T>
    static bool decodeJson(VelApiCall &call, T &result, const QStringList &mediaTypes,
                           const QStringList &emptyStatuses, const QString &typeName)
    {
        if (isEmptyResponse(call, emptyStatuses))
            return true;
        if (!call.checkMediaType(mediaTypes))
            return false;
        QString error;
        switch (ModelJson::decodeJsonText(result, call.responseBody(), error)) {
        case ModelJson::DecodeResult::NotJson:
            failNotJson(call, error);
            return false;
        case ModelJson::DecodeResult::WrongShape:
            failWrongShape(call, typeName);
            return false;
        case ModelJson::DecodeResult::Decoded:
            break;
        }
        if (!ModelJson::isValidValue(result)) {
            failInvalidModel(call, typeName, ModelJson::invalidReason(result, typeName));
            return false;
        }
        return true;
    }

    /*!
        Converts the text body of \a call, decoded as UTF-8, into \a result.
        The media type must be one of \a mediaTypes; a status of
        \a emptyStatuses without a body leaves \a result as it is.

        \return \c false, with the failure recorded on \a call, when the
        media type is not accepted.
    */
    static bool decodeText(VelApiCall &call, QString &result, const QStringList &mediaTypes,
                           const QStringList &emptyStatuses);

    /*!
        Hands over the file that the body of \a call was received into (in
        the working directory of the API object, named by its
        Content-Disposition) as \a result. A status of \a emptyStatuses
        without a file leaves \a result as it is.

        \return \c false, with VelApiCall::Failure::UndecodableBody recorded
        on \a call, when no file arrived.
    */
    static bool decodeFile(VelApiCall &call, VelHttpFileElement &result,
                           const QStringList &emptyStatuses);

    /*!
        Returns the body of a documented error response as a \c T: present
        when \a call ended with an HTTP status outside 2xx that one of
        \a statuses matches, the response has one of \a mediaTypes (as
        VelApiCall::checkMediaType() compares them), and its body is JSON of
        the shape of \c T in which every model is valid. A body that is
        something else, such as a proxy's HTML page, gives nothing.
    */
    template<typename T>
    static std::optional<T> errorBody(const VelApiCall &call, const QStringList &statuses,
                                      const QStringList &mediaTypes)
    {
        if (!isErrorResponse(call, statuses, mediaTypes))
            return std::nullopt;
        QString error;
        T value{};
        if (ModelJson::decodeJsonText(value, call.responseBody(), error)
                    != ModelJson::DecodeResult::Decoded
            || !ModelJson::isValidValue(value))
            return std::nullopt;
        return value;
    }

    /*!
        Returns the body of a documented text error response, decoded as
        UTF-8: present when \a call ended with an HTTP status outside 2xx
        that one of \a statuses matches and the response has one of
        \a mediaTypes.
    */
    static std::optional<QString> errorText(const VelApiCall &call, const QStringList &statuses,
                                            const QStringList &mediaTypes);

    /*!
        Returns the bytes of a documented error response of a media type
        that is neither JSON nor text: present when \a call ended with an
        HTTP status outside 2xx that one of \a statuses matches and the
        response has one of \a mediaTypes.
    */
    static std::optional<QByteArray> errorBytes(const VelApiCall &call, const QStringList &statuses,
                                                const QStringList &mediaTypes);

    /*!
        Converts \a text, the value of a response header in style
        \c simple, into \a value: a string as it is, a VelEnum when it is
        one of the enum's values, a VelValue when it matches one of its
        alternatives, a date-time with the offset of the text, another
        scalar as fromStringValue() reads it.

        \return \c false when the text does not convert.
    */
    template<typename T>
    static bool headerValue(const QString &text, T &value)
    {
        if constexpr (std::is_same_v<T, QString>) {
            value = text;
            return true;
        } else if constexpr (std::is_base_of_v<VelEnum, T> || std::is_base_of_v<VelValue, T>) {
            return fromStringValue(text, value) && value.isValid();
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            // As in a JSON body: the offset of the text is kept.
            return fromJsonValue(value, QJsonValue(text)) && value.isValid();
        } else {
            return fromStringValue(text, value);
        }
    }

    /*!
        Converts an array header in style \c simple, its items separated by
        commas, into \a values; an empty text is an empty array.

        \return \c false when an item does not convert.
    */
    template<typename T>
    static bool headerValue(const QString &text, QList<T> &values)
    {
        values.clear();
        if (text.isEmpty())
            return true;
        const QStringList items = text.split(u',');
        for (const QString &item : items) {
            T value{};
            if (!headerValue(item.trimmed(), value))
                return false;
            values.append(value);
        }
        return true;
    }

    /*!
        Reads the response header \a name of \a call into \a target with
        headerValue() when the response carried it, several fields of the
        name joined by commas. A value that does not convert leaves
        \a target unset and adds \a name to \a invalid.
    */
    template<typename T>
    static void readResponseHeader(const VelApiCall &call, const QString &name,
                                   VelOptional<T> &target, QStringList &invalid)
    {
        const std::optional<QString> text = responseHeaderText(call, name);
        if (!text)
            return;
        T value{};
        if (headerValue(*text, value))
            target = value;
        else
            invalid.append(name);
    }

private:
    static std::optional<QString> responseHeaderText(const VelApiCall &call, const QString &name);
    static bool isEmptyStatus(int status, const QStringList &emptyStatuses);
    static bool isEmptyResponse(const VelApiCall &call, const QStringList &emptyStatuses);
    static bool isErrorResponse(const VelApiCall &call, const QStringList &statuses,
                                const QStringList &mediaTypes);
    static void failNotJson(VelApiCall &call, const QString &error);
    static void failWrongShape(VelApiCall &call, const QString &typeName);
    static void failInvalidModel(VelApiCall &call, const QString &typeName, const QString &why);
};

} // namespace Velmora

#endif // VELRESPONSEDECODER_H
