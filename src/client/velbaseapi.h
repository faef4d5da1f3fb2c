#ifndef VELBASEAPI_H
#define VELBASEAPI_H

#include <Velmora/velmora_global.h>
#include <Velmora/velsecurityscheme.h>
#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include <QtCore/qanystringview.h>
#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkrequestfactory.h>
#include <QtNetwork/qsslconfiguration.h>

#include <chrono>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QNetworkReply;
class QNetworkRequest;
class QRestAccessManager;
QT_END_NAMESPACE

/*!
    \file velbaseapi.h
    Velmora::VelBaseApi, the base of every generated API class.
*/

namespace Velmora {

class VelBaseApiPrivate;
class VelHttpRequestInput;

/*!
    \class Velmora::VelBaseApi
    The base of every generated API class: one client of one API.

    It owns the network access objects all requests of the API go through,
    the request factory with the settings common to them (base URL,
    transfer timeout, SSL configuration, common headers), the credentials and
    switches that generated operations read, the servers of every operation,
    and the registry in which pending calls park their callbacks.

    The library never calls an operation's steps itself: generated code
    drives them in the order of the overview page. A generated operation
    makes its server the base URL with setBaseServerUrl(), describes the
    request in a VelHttpRequestInput, lets
    VelHttpRequestWorker::getNetworkRequest() build the request from
    networkRequestFactory() and the compression switches, sends it with
    execute(), parks its callback with setCallerInfo() and, when the reply
    has finished, takes it back with takeCallerInfo() and decodes the reply
    with VelHttpRequestWorker::parseResponse():

    \code
    VelHttpRequestInput input(u"/pet/42"_s, u"GET"_s);
    input.headers().append("api_key"_L1, apiKey(u"api_key"_s).value_or(QString()));

    setBaseServerUrl(u"getPetById"_s);
    QByteArray body;
    QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(),
            requestCompressionEnabled());
    QNetworkReply *reply = execute(input, request, body);
    if (!reply)
        return; // no usable access manager: report the failure to the caller
    setCallerInfo(reply, { context, slotObject });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const VelCallerInfo caller = takeCallerInfo(reply);
        const QByteArray bytes = VelHttpRequestWorker::parseResponse(
                QRestReply(reply), workingDirectory(), nullptr);
        // convert bytes with fromByteArray() and run caller.slotObject in caller.context
    });
    \endcode

    Credentials are kept, never applied here: the API keys, HTTP
    credentials, bearer token, user name and password are handed back by
    their getters, and the generated operation puts them where its security
    scheme says (VelSecurityScheme). The library never logs them; the
    dispatcher hides them from every VelApiCall and keeps them from other
    origins when a call is redirected
    (setCrossOriginRedirectCredentialsEnabled()).

    Ownership: the object owns its private state and, as their QObject
    parent, the QNetworkAccessManager and QRestAccessManager its constructor
    creates; they die with it, or earlier when setRestAccessManager()
    replaces them. A manager handed in by the caller keeps its own parent.
    Replies are children of the network access manager;
    VelHttpRequestWorker::parseResponse() schedules each for deletion.

    Threads: the object takes no locks. Call it, its access managers and
    its replies from the thread it lives in.

    Sharing: an API object made with the protected constructor
    VelBaseApi(VelBaseApi &, QObject *) uses the settings of another: the
    servers of every operation, the credentials, the access manager, the
    request factory (base URL, timeout, SSL configuration, common headers),
    the working directory, the size limit and the switches. A setting made
    through any of them is seen by all. Each keeps its own pending calls:
    destroying one finishes only the calls sent through it. A generated
    client object (\c Petstore::Client) shares its settings this way with
    the API object of every tag it hands out.

    The settings, their getters and the server operations are public slots,
    so an application can also reach them by name through Qt's meta-object
    system (QMetaObject::invokeMethod()); setServersForOperation(),
    setBaseServerUrl(), execute(), setCallerInfo() and takeCallerInfo() are
    not. The class has no signals or properties.

    \sa VelHttpRequestInput, VelHttpRequestWorker, VelServerConfiguration
*/
class VELMORA_EXPORT VelBaseApi : public QObject
{
    Q_OBJECT

public:
    /*!
        The result code of the server operations, VelServerVariable::ServerError.
    */
    using ServerError = VelServerVariable::ServerError;

    /*!
        The context object and callback of a pending call, as generated code
        parks them under the call's reply with setCallerInfo().

        Copies share the callback, which lives until the last copy is gone;
        the library never invokes it.
    */
    struct VelCallerInfo
    {
        /*!
            The object in whose context the callback is to run; it becomes
            null when that object is destroyed.
        */
        QPointer<QObject> context;
        /*!
            The callback, a reference-counted handle on Qt's slot object;
            empty in a default VelCallerInfo.
        */
        QtPrivate::SlotObjSharedPtr slotObject;
    };

    /*!
        What setBaseUrl() does with the path of an operation's server.
    */
    enum class DocumentedPath {
        /*! The base URL's path is followed by the path of the server's URL:
            a server https://api.example.com/v2 with the base URL
            http://127.0.0.1:4010 sends to http://127.0.0.1:4010/v2/... */
        Keep,
        /*! The server's path is left out: requests go to the base URL's
            path, for a server (such as a mock) that serves the operations'
            paths from its root. */
        Drop,
    };

    /*!
        Constructs an API object with the QObject parent \a parent, which may
        be null.

        It creates a QNetworkAccessManager and a QRestAccessManager on it as
        its children, takes the process's current directory at this moment
        as working directory, and starts with a default request factory, no
        servers, no credentials and both compression switches off.
    */
    explicit VelBaseApi(QObject *parent = nullptr);
    /*!
        Destroys the API object, its settings and the registry of pending
        calls (releasing their callbacks), then the access managers it owns.

        An object that shares its settings with others (see the protected
        constructor) finishes only its own pending calls; the settings go
        with the last of them.
    */
    ~VelBaseApi() override;

    /*!
        Sends the calls of every operation to \a url instead of the scheme,
        host and port of the operation's selected server, and returns true;
        with Keep for \a documentedPath (the default) the path of the
        server's URL follows the path of \a url, with Drop it is left out.

        \code
        // The description's server is https://api.example.com/v2:
        api.setBaseUrl(QUrl(u"http://127.0.0.1:4010"_s));  // http://127.0.0.1:4010/v2/...
        \endcode

        The registered servers, their selection and variables stay as they
        are (serverConfigurations() still lists them) and give the path; an
        operation without a server is sent to \a url alone. An empty URL
        goes back to the servers themselves.

        A URL that is not an absolute http or https URL with a host, or that
        carries a user name, password, query or fragment, is not taken: the
        function returns false, the base URL stays as it was, and the
        warning "The base URL %s was not taken: ..." says why (without the
        refused parts). Credentials belong in setUsername() and
        setPassword(), where every VelApiCall hides them.

        \note This is no slot: it is not part of the meta-object.
        \sa baseUrl()
    */
    bool setBaseUrl(const QUrl &url, DocumentedPath documentedPath = DocumentedPath::Keep);

    /*!
        The URL set with setBaseUrl(); empty while the servers are used as
        registered.
    */
    QUrl baseUrl() const;

    /*!
        Registers \a servers as the servers of \a operation and selects the
        first, index 0.

        A list registered earlier for the same operation is replaced and its
        selection reset. An empty list is accepted: the operation is then
        known but has no server to select.
    */
    void setServersForOperation(const QString &operation,
                                const QList<VelServerConfiguration> &servers);
    /*!
        Makes the selected server of \a operation the base URL of the request
        factory, so that requests built from networkRequestFactory() from now
        on go to it.

        The URL is the server's VelServerConfiguration::url() with the
        variable values of this moment; copies of the factory taken earlier
        keep the old base URL. When \a operation was never registered or has
        no servers, the base URL stays as it was and the warning "No server
        is selected for the operation %s." names the operation.
    */
    void setBaseServerUrl(const QString &operation);

    /*!
        Sends \a request with the HTTP method of \a input and returns the
        reply, or null when the access manager gives none.

        "GET", "HEAD" and "DELETE" are sent without a body; "POST" and "PUT"
        with the body, and any other method (compared exactly, so "PATCH"
        or a lower-case "get") as a custom verb with the body. The body is
        the multipart body of \a input when
        VelHttpRequestInput::hasMultiPart() is true, otherwise \a body.

        Once there is a reply, it owns the multipart body, whatever the
        method: \a input holds none afterwards and may be destroyed. With a
        null reply the input keeps the body. \a request and \a body are not
        changed, and no setting of the API object other than the access
        manager is read: compression, credentials and headers must already be
        in \a request and \a body. Network and protocol errors arrive through
        the reply.
    */
    QNetworkReply *execute(VelHttpRequestInput &input, QNetworkRequest &request, QByteArray &body);
    /*!
        Parks a copy of \a info under \a reply until takeCallerInfo() asks for
        it; an entry already stored for \a reply is replaced and its callback
        released.

        Nothing removes an entry when its reply is destroyed: take it back
        when the reply has finished, or it stays until the API object goes.
        Replies are compared by address only; a null reply is an ordinary
        key.
    */
    void setCallerInfo(QNetworkReply *reply, const VelCallerInfo &info);
    /*!
        Removes the entry of \a reply from the registry and returns it.

        Returns a default VelCallerInfo (null context, empty callback), and
        changes nothing, when \a reply has no entry, for instance when it has
        been taken already.
    */
    VelCallerInfo takeCallerInfo(QNetworkReply *reply);

    /*!
        The largest body, in bytes, that a response of this API is decoded to
        in memory; VelHttpRequestWorker::DefaultMaxDecodedSize unless set.
        Generated operations pass it to VelHttpRequestWorker::parseResponse()
        unless a call names its own. Negative means no limit.

        \note This is no slot: it is not part of the meta-object.
        \sa setMaxDecodedSize()
    */
    qint64 maxDecodedSize() const;

    /*!
        Sets the maximum decoded size of responses to \a bytes (negative for
        no limit). Streamed received files (VelHttpFileDownload) are bounded
        by maxReceivedFileSize() instead.

        \sa maxDecodedSize()
    */
    void setMaxDecodedSize(qint64 bytes);

    /*!
        The largest file, in decoded bytes, that a response of this API is
        received into; VelHttpRequestWorker::DefaultMaxReceivedFileSize
        (1 TiB) unless set. Negative means no limit.

        Generated operations that return a file pass it to the
        VelHttpFileDownload that streams the body to disk and to
        VelHttpRequestWorker::parseResponse(); past it the call fails with
        VelApiCall::Failure::BodyTooLarge and leaves no file behind.

        \note This is no slot: it is not part of the meta-object.
        \sa setMaxReceivedFileSize()
    */
    qint64 maxReceivedFileSize() const;

    /*!
        Sets the maximum size of received files to \a bytes (negative for no
        limit). It holds for every response whose headers arrive after this
        call.

        \sa maxReceivedFileSize()
    */
    void setMaxReceivedFileSize(qint64 bytes);

    /*!
        Stores \a credential for the HTTP authentication scheme of the
        security scheme named \a schemeName, replacing an earlier one.

        It is for the schemes of type http other than basic and bearer (for
        example "scheme: OAuth"): the operations that require such a scheme
        send "Authorization: <scheme> <credential>", the scheme word as the
        description writes it (VelSecurityScheme::Kind::Http). The library
        keeps the credential and hides it from every VelApiCall like the
        other credentials.

        \note This is no slot: it is not part of the meta-object.
        \sa httpCredential(), setApiKey()
    */
    void setHttpCredential(const QString &schemeName, const QString &credential);

    /*!
        The credential stored for the security scheme named \a schemeName
        with setHttpCredential(); no value when none was set.
    */
    std::optional<QString> httpCredential(const QString &schemeName) const;

    /*!
        Sets the schemes that the operations of a description without any
        security (no security schemes, no requirements) apply to every call,
        all of them together, to \a schemes. Their credentials come from
        this object as for any scheme: setApiKey() under the scheme's name,
        setHttpCredential(), setBearerToken(), setUsername() and
        setPassword(). They are hidden from every VelApiCall and kept from
        other origins on redirects like the credentials of declared schemes.

        \code
        api.setDefaultSecurity({ Velmora::VelSecurityScheme(
                Velmora::VelSecurityScheme::Kind::ApiKeyHeader, u"key"_s, u"X-Api-Key"_s) });
        api.setApiKey(u"key"_s, key);
        \endcode

        Without default schemes (the default) such operations send the bearer
        token when one is set, else HTTP basic when a user name is set;
        operations of a description that declares security apply its
        requirements and never these.

        \note This is no slot: it is not part of the meta-object.
        \sa VelSecurityScheme::applyDefaultSecurity()
    */
    void setDefaultSecurity(const QList<VelSecurityScheme> &schemes);

    /*!
        The schemes set with setDefaultSecurity(); empty unless set.
    */
    QList<VelSecurityScheme> defaultSecurity() const;

    /*!
        Sets whether a call that is redirected to another origin (another
        scheme, host or port) takes its credentials along, to \a enabled;
        off by default.

        When off, a redirect within the origin of the request is followed
        with everything the request carried, and a redirect to another
        origin is followed without the Authorization and Cookie headers,
        without headers that hold a credential of this object (API keys in
        headers) and without query parameters that hold one, as a browser
        does. When on, every redirect keeps them. In either case a redirect
        from https to http is not followed (Qt's
        QNetworkRequest::NoLessSafeRedirectPolicy), and a redirect policy
        the caller chose for the access manager or the request factory
        decides instead.

        \note This is no slot: it is not part of the meta-object.
        \sa crossOriginRedirectCredentialsEnabled()
    */
    void setCrossOriginRedirectCredentialsEnabled(bool enabled);

    /*!
        Whether redirects to another origin keep the call's credentials;
        false unless set.
    */
    bool crossOriginRedirectCredentialsEnabled() const;

public Q_SLOTS:
    /*!
        The names of all operations with registered servers, in ascending
        order; empty before setServersForOperation() is called.
    */
    QStringList operations() const;
    /*!
        A copy of the servers registered for \a operation; empty for an
        operation without servers.

        The copy does not see later changes made through
        setServerVariable().
    */
    QList<VelServerConfiguration> serverConfigurations(const QString &operation) const;
    /*!
        Sets the server variable \a variable of the server at \a serverIndex of
        \a operation to \a value.

        The server need not be the selected one, and the selection does not
        change; the base URL changes only with the next setBaseServerUrl().

        \return VelServerVariable::NoError when the value was stored,
        otherwise, checked in this order and with nothing changed:
        VelServerVariable::OperationNotFound when \a operation has no
        registered servers, VelServerVariable::ServerIndexNotFound when
        \a serverIndex is outside its list,
        VelServerVariable::ServerVariableNotFound when the server has no
        such variable, and VelServerVariable::EnumValueNotFound when
        \a value is not among the variable's allowed values.
    */
    ServerError setServerVariable(const QString &operation, qsizetype serverIndex,
                                  const QString &variable, const QString &value);
    /*!
        Selects the server at \a serverIndex for \a operation.

        The base URL changes only with the next setBaseServerUrl().

        \return VelServerVariable::NoError when the server was selected;
        VelServerVariable::OperationNotFound when \a operation has no
        registered servers, VelServerVariable::ServerIndexNotFound when
        \a serverIndex is negative or not smaller than the number of its
        servers (so an operation with an empty list accepts no index). On
        failure the selection stays.
    */
    ServerError setServer(const QString &operation, qsizetype serverIndex);
    /*!
        The index of the selected server of \a operation; no value when
        servers were never registered for it.
    */
    std::optional<qsizetype> activeServer(const QString &operation) const;

    /*!
        Stores the API key \a apiKey under the name \a apiKeyName, replacing
        the key of that name if there is one; names are case-sensitive.

        The library does not send it: the generated operation of a scheme
        of type apiKey reads it with apiKey() and puts it where the scheme
        says (a key for a header must be Latin-1 text without control
        characters, or the call fails unsent).
    */
    void setApiKey(const QString &apiKeyName, const QString &apiKey);
    /*!
        The API key stored under \a name; no value when none was set, an
        empty text when an empty key was set.
    */
    std::optional<QString> apiKey(const QString &name) const;
    /*!
        Stores the bearer token \a token for the operations of an HTTP bearer,
        OAuth 2.0 or OpenID Connect scheme, and for the operations of a
        description that declares no security at all (see
        setDefaultSecurity()); the library itself does not send it.
    */
    void setBearerToken(const QString &token);
    /*!
        The stored bearer token; null until setBearerToken() is called.
    */
    QString bearerToken() const;
    /*!
        Stores the user name \a username for the operations of an HTTP basic
        scheme (and of a description without security when no bearer token
        is set); the library itself does not send it. HTTP basic cannot send
        a user name with a colon: such a call fails unsent.
    */
    void setUsername(const QString &username);
    /*!
        The stored user name; null until setUsername() is called.
    */
    QString username() const;
    /*!
        Stores the password \a password for the operations of an HTTP basic
        scheme; the library does not send it.
    */
    void setPassword(const QString &password);
    /*!
        The stored password; null until setPassword() is called.
    */
    QString password() const;
    /*!
        Sets the transfer timeout of every request built from the request
        factory from now on to \a timeOut; zero sets none of its own, leaving
        the access manager's (by default none).

        A request that transfers no data for that long is aborted: its reply
        finishes with QNetworkReply::OperationCanceledError on Qt 6.8 and
        QNetworkReply::TimeoutError on later Qt versions. The value is read
        back from networkRequestFactory().
    */
    void setTimeOut(std::chrono::milliseconds timeOut);
    /*!
        Sets the SSL configuration of every request built from the request
        factory from now on to \a config.
    */
    void setSslConfiguration(QSslConfiguration config);
    /*!
        The SSL configuration of the request factory.
    */
    QSslConfiguration sslConfiguration() const;
    /*!
        Sets the directory into which received files are written to
        \a path, as given: it is neither checked nor created.

        Generated operations pass it to VelHttpRequestWorker::parseResponse().
    */
    void setWorkingDirectory(const QString &path);
    /*!
        The directory into which received files are written; by default the
        process's current directory when the object was constructed.
    */
    QString workingDirectory() const;

    /*!
        Makes \a ram the access manager through which execute() sends.

        The old manager is deleted when this object is its parent, and so is
        its QNetworkAccessManager when this object is that one's parent and
        \a ram does not use it; managers with another parent are left alone.
        \a ram is not re-parented: whoever created it keeps it. Passing the
        current manager changes nothing. Passing null changes nothing either
        and logs the critical message "QRestAccessManager cannot be nullptr."
    */
    void setRestAccessManager(QRestAccessManager *ram);
    /*!
        The access manager through which execute() sends; never null.
    */
    QRestAccessManager *restAccessManager() const;
    /*!
        Replaces the request factory as a whole by \a factory.

        The base URL, transfer timeout, SSL configuration and common headers
        set earlier through this object are replaced by those of
        \a factory; the credentials, working directory and compression
        switches stay.
    */
    void setNetworkRequestFactory(QNetworkRequestFactory factory);
    /*!
        A copy of the request factory, to hand to
        VelHttpRequestWorker::getNetworkRequest(); later changes to this
        object do not reach the copy.
    */
    QNetworkRequestFactory networkRequestFactory() const;

    /*!
        Adds the common header \a key with the value \a value to every
        request built from the request factory from now on.

        When the headers already hold \a value for \a key (exact,
        case-sensitive comparison), nothing changes; otherwise \a value
        replaces the values held for \a key.
    */
    void setHeader(QHttpHeaders::WellKnownHeader key, QAnyStringView value);
    /*!
        Adds the common header named \a key with the value \a value; the same
        as the overload taking a QHttpHeaders::WellKnownHeader.
    */
    void setHeader(QAnyStringView key, QAnyStringView value);
    /*!
        Sets whether generated operations send a raw request body
        gzip-compressed, announced by "Content-Encoding: gzip", to
        \a enabled; off by default.

        The library only keeps the switch; operations pass it to
        VelHttpRequestWorker::getNetworkRequest(). Form bodies are never
        compressed.
    */
    void setRequestCompressionEnabled(bool enabled);
    /*!
        Whether a raw request body is sent gzip-compressed.
    */
    bool requestCompressionEnabled() const;
    /*!
        Sets whether generated operations accept compressed responses to
        \a enabled; off by default.

        When on, requests carry "Accept-Encoding: gzip, deflate", otherwise
        "Accept-Encoding: identity"; VelHttpRequestWorker::parseResponse()
        undoes whatever coding the response announces. The library only keeps
        the switch; operations pass it to
        VelHttpRequestWorker::getNetworkRequest().
    */
    void setResponseCompressionEnabled(bool enabled);
    /*!
        Whether compressed responses are accepted.
    */
    bool responseCompressionEnabled() const;

    /*!
        The text of the result code \a error: "No Error", "Server Variable
        Not Found", "Enum Value Not Found", "Operation Not Found" or "Server
        Index Not Found", and "Unknown Error" for any other integer (which
        the meta-object system can pass).
    */
    QString errorString(ServerError error) const;

protected:
    /*!
        Constructs an API object with the QObject parent \a parent that uses
        the settings of \a settingsOf: the servers, credentials, access
        manager, request factory, working directory, size limit and
        switches of either are those of both, and of every other object
        made this way from either.

        It creates no access manager of its own. \a settingsOf must outlive
        the new object: a generated client holds the API objects of its
        tags as members, which go before it. The pending calls stay apart:
        each object finishes its own when it is destroyed.
    */
    VelBaseApi(VelBaseApi &settingsOf, QObject *parent);

private:
    Q_DISABLE_COPY_MOVE(VelBaseApi)

    // The dispatcher of generated operations keeps its pending calls in the
    // private record.
    friend class VelBaseApiPrivate;

    std::unique_ptr<VelBaseApiPrivate> d;
};

/*!
    \relates Velmora::VelBaseApi
    Sets server variable \a variable to \a value in the selected server of
    every operation of \a api whose selected server has that variable, as
    VelBaseApi::setServerVariable() does for one operation.

    \return VelServerVariable::NoError when at least one operation
    took the value; VelServerVariable::EnumValueNotFound, at the
    first operation that refused it, when the value is not one of the
    variable's allowed values (operations before it keep the new value);
    VelServerVariable::ServerVariableNotFound when no selected server
    has the variable.
*/
VELMORA_EXPORT VelBaseApi::ServerError setServerVariableForAll(VelBaseApi &api,
                                                               const QString &variable,
                                                               const QString &value);

} // namespace Velmora

#endif // VELBASEAPI_H
