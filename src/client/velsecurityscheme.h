#ifndef VELSECURITYSCHEME_H
#define VELSECURITYSCHEME_H

#include <Velmora/velmora_global.h>

#include <QtCore/qstring.h>

#include <initializer_list>

QT_BEGIN_NAMESPACE
class QHttpHeaders;
QT_END_NAMESPACE

namespace Velmora {

class VelBaseApi;

/*!
    \class Velmora::VelSecurityScheme
    A security scheme of an OpenAPI description ("Security Scheme Object"),
    as an operation applies it: where its credential goes and under which
    name the API object keeps it.

    The credentials themselves stay in the VelBaseApi object (setApiKey(),
    setBearerToken(), setUsername(), setPassword()); a scheme only says how
    to send them. Generated code defines one constant scheme per security
    scheme of the description and passes the security requirements of each
    operation to applySecurity().

    Nothing is logged, so no credential ever reaches a log.

    \sa VelBaseApi, VelParameterWriter
*/
class VELMORA_EXPORT VelSecurityScheme
{
public:
    /*!
        Where a scheme puts its credential.
    */
    enum class Kind {
        ApiKeyHeader, //!< An API key in the header parameterName().
        ApiKeyQuery, //!< An API key in the query parameter parameterName().
        ApiKeyCookie, //!< An API key in the cookie parameterName().
        Basic, //!< HTTP basic authentication from the user name and password.
        Bearer, //!< A bearer token: HTTP bearer, OAuth 2.0 and OpenID Connect.
    };

    /*!
        Constructs a scheme of \a kind. An API key scheme reads its key from
        the API object under \a name (VelBaseApi::apiKey()) and sends it as
        the header, query parameter or cookie \a parameterName; the other
        kinds ignore both.
    */
    VelSecurityScheme(Kind kind, const QString &name = QString(),
                      const QString &parameterName = QString());

    /*! Returns where the scheme puts its credential. */
    Kind kind() const { return schemeKind; }
    /*! Returns the name under which the API object keeps an API key. */
    QString name() const { return keyName; }
    /*! Returns the header, query parameter or cookie that carries an API key. */
    QString parameterName() const { return wireName; }

    /*!
        Returns \c true when \a api holds the credential this scheme sends:
        an API key stored under name(), a non-empty user name (Basic) or a
        non-empty bearer token (Bearer).
    */
    bool hasCredentials(const VelBaseApi &api) const;

    /*!
        Adds the credential of \a api for this scheme to \a query (an API
        key in the query, in style form, percent-encoded) or to \a headers
        (an API key header or cookie, "Authorization: Basic ..." or
        "Authorization: Bearer ..."). Call it only when hasCredentials() is
        \c true.
    */
    void applyCredentials(const VelBaseApi &api, QString &query, QHttpHeaders &headers) const;

    /*!
        Applies the first of \a alternatives whose credentials \a api holds,
        every scheme of it (the OpenAPI Specification's "Security
        Requirement Object": the schemes of one requirement all apply, the
        requirements are alternatives). An empty alternative (the optional
        \c {}) applies nothing. When no alternative can be met, nothing is
        applied and the server decides.
    */
    static void applySecurity(
            const VelBaseApi &api,
            std::initializer_list<std::initializer_list<const VelSecurityScheme *>> alternatives,
            QString &query, QHttpHeaders &headers);

private:
    Kind schemeKind;
    QString keyName;
    QString wireName;
};

} // namespace Velmora

#endif // VELSECURITYSCHEME_H
