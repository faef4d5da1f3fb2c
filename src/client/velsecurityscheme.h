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
    setHttpCredential(), setBearerToken(), setUsername(), setPassword(), the
    local certificate of setSslConfiguration()); a scheme only says how to
    send them. Generated code defines one constant scheme per security
    scheme of the description and passes the security requirements of each
    operation to applySecurity(); an operation of a description that
    declares no security at all calls applyDefaultSecurity().

    A credential that cannot be sent as it is, such as an API key for a
    header that holds a line break or a character outside Latin-1, is never
    left out quietly: applySecurity() reports it, and the generated operation
    fails the call with VelApiCall::Failure::InvalidRequest without sending
    anything. The reason names the scheme, never the credential.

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
        Http, //!< Another HTTP authentication scheme: "Authorization: <parameterName()> <credential>".
        MutualTls, //!< A TLS client certificate; nothing goes into the request itself.
    };

    /*!
        Constructs a scheme of \a kind named \a name, the name of the
        security scheme in the description.

        An API key scheme reads its key from the API object under \a name
        (VelBaseApi::apiKey()) and sends it as the header, query parameter or
        cookie \a parameterName. An Http scheme reads its credential under
        \a name (VelBaseApi::httpCredential()) and sends it in the
        Authorization header after the authentication scheme
        \a parameterName, such as "OAuth" or "Digest"; without
        \a parameterName the credential is the whole value of the header.
        The other kinds read the API object's bearer token, user name and
        password, or SSL configuration, and use \a name only to name the
        scheme in the reason of a credential that cannot be sent.
    */
    VelSecurityScheme(Kind kind, const QString &name = QString(),
                      const QString &parameterName = QString());

    /*! Returns where the scheme puts its credential. */
    Kind kind() const { return schemeKind; }
    /*! Returns the name of the scheme, under which the API object keeps an API key or credential. */
    QString name() const { return keyName; }
    /*!
        Returns the header, query parameter or cookie that carries an API
        key, or the HTTP authentication scheme of Kind::Http.
    */
    QString parameterName() const { return wireName; }

    /*!
        Returns \c true when \a api holds the credential this scheme sends:
        an API key stored under name() (an empty key counts), a non-empty
        credential stored under name() (Http), a non-empty user name
        (Basic), a non-empty bearer token (Bearer), or a local certificate in
        the SSL configuration (MutualTls).
    */
    bool hasCredentials(const VelBaseApi &api) const;

    /*!
        Adds the credential of \a api for this scheme to \a query (an API
        key in the query, in style form, percent-encoded) or to \a headers
        (an API key header or cookie, "Authorization: Basic ...",
        "Authorization: Bearer ..." or the Authorization header of another
        HTTP scheme). A MutualTls scheme adds nothing: the certificate goes
        with the TLS handshake. Call it only when hasCredentials() is
        \c true.

        Returns \c false, adding nothing, when the credential cannot be sent
        as it is: a header value (an API key in a header, a bearer token, an
        Http credential) must consist of Latin-1 characters other than
        control characters, without white space at either end; an HTTP
        basic user name must not contain a colon, and neither it nor the
        password a control character (RFC 7617). \a error then receives a
        reason naming the scheme, unless it holds one already. Query and
        cookie values are percent-encoded and always sent.
    */
    bool applyCredentials(const VelBaseApi &api, QString &query, QHttpHeaders &headers,
                          QString &error) const;

    /*!
        Applies the first of \a alternatives whose credentials \a api holds,
        every scheme of it (the OpenAPI Specification's "Security
        Requirement Object": the schemes of one requirement all apply, the
        requirements are alternatives). An empty alternative (the optional
        \c {}) applies nothing. When no alternative can be met, nothing is
        applied and the server decides.

        Returns \c false when a credential of the chosen alternative cannot
        be sent (see applyCredentials()), with the reason in \a error; the
        request must then not be sent. Generated operations fail the call
        with that reason.
    */
    static bool applySecurity(
            const VelBaseApi &api,
            std::initializer_list<std::initializer_list<const VelSecurityScheme *>> alternatives,
            QString &query, QHttpHeaders &headers, QString &error);

    /*!
        Applies the credentials of an operation whose description declares
        no security at all (no security schemes and no requirements): the
        schemes set with VelBaseApi::setDefaultSecurity(), all of them, when
        \a api holds the credentials of every one; without such schemes, the
        bearer token when one is set ("Authorization: Bearer ..."), else HTTP
        basic when a user name is set. So setBearerToken() takes effect for
        such a description too.

        Returns \c false when a credential cannot be sent, as
        applySecurity() does.
    */
    static bool applyDefaultSecurity(const VelBaseApi &api, QString &query, QHttpHeaders &headers,
                                     QString &error);

private:
    Kind schemeKind;
    QString keyName;
    QString wireName;
};

} // namespace Velmora

#endif // VELSECURITYSCHEME_H
