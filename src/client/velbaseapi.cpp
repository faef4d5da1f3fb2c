#include "velbaseapi_p.h"

#include <Velmora/velhttprequestinput.h>

#include <QtCore/qlogging.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtNetwork/qrestaccessmanager.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// Appends value for key to the common headers unless one of the values
// already held for key is the same text; a new value replaces the old ones.
template<typename Key>
void addCommonHeader(QNetworkRequestFactory &factory, Key key, QAnyStringView value)
{
    QHttpHeaders headers = factory.commonHeaders();
    const QList<QByteArray> existing = headers.values(key);
    for (const QByteArray &held : existing) {
        if (QAnyStringView::equal(value, QLatin1StringView(held)))
            return;
    }
    headers.replaceOrAppend(key, value);
    factory.setCommonHeaders(headers);
}

// The value stored under key, also when it is empty; nothing when key was
// never set.
std::optional<QString> storedValue(const QMap<QString, QString> &values, const QString &key)
{
    const auto it = values.constFind(key);
    if (it == values.cend())
        return std::nullopt;
    return *it;
}

// Why url cannot be a base URL; empty when it can. An empty URL is taken:
// it goes back to the registered servers.
QString baseUrlRefusal(const QUrl &url)
{
    if (url.isEmpty())
        return QString();
    if (!url.isValid())
        return u"it is not a valid URL"_s;
    const QString scheme = url.scheme();
    if ((scheme != "http"_L1 && scheme != "https"_L1) || url.host().isEmpty())
        return u"it needs the scheme http or https and a host"_s;
    if (!url.userInfo().isEmpty())
        return u"it carries a user name or password, which setUsername() and setPassword() "
               "keep"_s;
    if (url.hasQuery() || url.hasFragment())
        return u"a base URL cannot carry a query or a fragment"_s;
    return QString();
}

// The base URL in place of the scheme, host and port of server, the
// server's path after its own unless it is dropped. Both paths are joined
// encoded, so that an encoded delimiter in either stays one.
QUrl joinedBaseUrl(const QUrl &base, const QUrl &server, VelBaseApi::DocumentedPath documentedPath)
{
    if (documentedPath == VelBaseApi::DocumentedPath::Drop || server.path().isEmpty())
        return base;
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    QUrl joined = base;
    joined.setPath(path + server.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    return joined;
}

} // namespace

VelBaseApi::VelBaseApi(QObject *parent) : QObject(parent), d(std::make_unique<VelBaseApiPrivate>())
{
    d->settings = std::make_shared<VelApiSettings>();
    d->settings->owner = this;
    auto *networkAccessManager = new QNetworkAccessManager(this);
    d->settings->restAccessManager = new QRestAccessManager(networkAccessManager, this);
}

VelBaseApi::VelBaseApi(VelBaseApi &settingsOf, QObject *parent)
    : QObject(parent), d(std::make_unique<VelBaseApiPrivate>())
{
    d->settings = settingsOf.d->settings;
}

// The private record goes first and deletes no manager; the managers this
// object created die with it as its children.
VelBaseApi::~VelBaseApi() = default;

bool VelBaseApi::setBaseUrl(const QUrl &url, DocumentedPath documentedPath)
{
    const QString refusal = baseUrlRefusal(url);
    if (!refusal.isEmpty()) {
        const QUrl shown
                = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
        qWarning("The base URL %s was not taken: %s; the servers stay as they were.",
                 qPrintable(shown.toDisplayString()), qPrintable(refusal));
        return false;
    }
    d->settings->baseUrl = url;
    d->settings->documentedPath = documentedPath;
    d->settings->joinedServerUrl.clear();
    d->settings->joinedBaseUrl.clear();
    return true;
}

QUrl VelBaseApi::baseUrl() const
{
    return d->settings->baseUrl;
}

void VelBaseApi::setServersForOperation(const QString &operation,
                                        const QList<VelServerConfiguration> &servers)
{
    d->settings->operationServers.insert(operation, servers);
    d->settings->serverIndices.insert(operation, 0);
}

void VelBaseApi::setBaseServerUrl(const QString &operation)
{
    VelApiSettings &settings = *d->settings;
    const QList<VelServerConfiguration> servers = settings.operationServers.value(operation);
    const qsizetype index = settings.serverIndices.value(operation, 0);
    const bool selected = index >= 0 && index < servers.size();
    if (!settings.baseUrl.isEmpty()) {
        const QUrl server = selected ? servers.at(index).url() : QUrl();
        if (settings.joinedBaseUrl.isEmpty() || settings.joinedServerUrl != server) {
            settings.joinedServerUrl = server;
            settings.joinedBaseUrl
                    = joinedBaseUrl(settings.baseUrl, server, settings.documentedPath);
        }
        settings.requestFactory.setBaseUrl(settings.joinedBaseUrl);
        return;
    }
    // An operation never registered, or registered without servers, has
    // nothing to send to; the base URL of earlier calls stays.
    if (!selected) {
        qWarning("No server is selected for the operation %s.", qPrintable(operation));
        return;
    }
    d->settings->requestFactory.setBaseUrl(servers.at(index).url());
}

// Sends the request with the verb the input names, through the public
// callback-less forms of the manager. The reply, once there is one, owns a
// multipart body whatever the verb, so the body lives exactly as long as
// the request that may still be reading it.
QNetworkReply *VelBaseApi::execute(VelHttpRequestInput &input, QNetworkRequest &request,
                                   QByteArray &body)
{
    const bool multiPart = input.hasMultiPart();
    const QString method = input.httpMethod();
    const QByteArray &data = body;
    QRestAccessManager *manager = d->settings->restAccessManager;

    QNetworkReply *reply = nullptr;
    if (method == "GET"_L1) {
        reply = manager->get(request);
    } else if (method == "HEAD"_L1) {
        reply = manager->head(request);
    } else if (method == "DELETE"_L1) {
        reply = manager->deleteResource(request);
    } else if (method == "POST"_L1) {
        reply = multiPart ? manager->post(request, input.multiPart())
                          : manager->post(request, data);
    } else if (method == "PUT"_L1) {
        reply = multiPart ? manager->put(request, input.multiPart()) : manager->put(request, data);
    } else {
        const QByteArray verb = method.toLatin1();
        reply = multiPart ? manager->sendCustomRequest(request, verb, input.multiPart())
                          : manager->sendCustomRequest(request, verb, data);
    }

    if (reply && multiPart) {
        if (QHttpMultiPart *part = input.takeMultiPart())
            part->setParent(reply);
    }
    return reply;
}

void VelBaseApi::setCallerInfo(QNetworkReply *reply, const VelCallerInfo &info)
{
    d->callerInfos.insert(reply, info);
}

VelBaseApi::VelCallerInfo VelBaseApi::takeCallerInfo(QNetworkReply *reply)
{
    return d->callerInfos.take(reply);
}

qint64 VelBaseApi::maxDecodedSize() const
{
    return d->settings->maxDecodedSize;
}

void VelBaseApi::setMaxDecodedSize(qint64 bytes)
{
    d->settings->maxDecodedSize = bytes;
}

qint64 VelBaseApi::maxReceivedFileSize() const
{
    return d->settings->maxReceivedFileSize;
}

void VelBaseApi::setMaxReceivedFileSize(qint64 bytes)
{
    d->settings->maxReceivedFileSize = bytes;
}

void VelBaseApi::setHttpCredential(const QString &schemeName, const QString &credential)
{
    d->settings->httpCredentials.insert(schemeName, credential);
}

std::optional<QString> VelBaseApi::httpCredential(const QString &schemeName) const
{
    return storedValue(d->settings->httpCredentials, schemeName);
}

void VelBaseApi::setDefaultSecurity(const QList<VelSecurityScheme> &schemes)
{
    d->settings->defaultSecurity = schemes;
}

QList<VelSecurityScheme> VelBaseApi::defaultSecurity() const
{
    return d->settings->defaultSecurity;
}

void VelBaseApi::setCrossOriginRedirectCredentialsEnabled(bool enabled)
{
    d->settings->crossOriginRedirectCredentialsEnabled = enabled;
}

bool VelBaseApi::crossOriginRedirectCredentialsEnabled() const
{
    return d->settings->crossOriginRedirectCredentialsEnabled;
}

QStringList VelBaseApi::operations() const
{
    return d->settings->operationServers.keys();
}

QList<VelServerConfiguration> VelBaseApi::serverConfigurations(const QString &operation) const
{
    return d->settings->operationServers.value(operation);
}

VelBaseApi::ServerError VelBaseApi::setServerVariable(const QString &operation,
                                                      qsizetype serverIndex,
                                                      const QString &variable, const QString &value)
{
    const auto it = d->settings->operationServers.find(operation);
    if (it == d->settings->operationServers.end())
        return VelServerVariable::OperationNotFound;
    if (serverIndex < 0 || serverIndex >= it->size())
        return VelServerVariable::ServerIndexNotFound;
    // Lists handed out earlier share the configuration and keep the old
    // value: the write detaches the stored one.
    return (*it)[serverIndex].setVariableValue(variable, value);
}

VelBaseApi::ServerError VelBaseApi::setServer(const QString &operation, qsizetype serverIndex)
{
    const auto it = d->settings->operationServers.constFind(operation);
    if (it == d->settings->operationServers.cend())
        return VelServerVariable::OperationNotFound;
    if (serverIndex < 0 || serverIndex >= it->size())
        return VelServerVariable::ServerIndexNotFound;
    d->settings->serverIndices.insert(operation, serverIndex);
    return VelServerVariable::NoError;
}

std::optional<qsizetype> VelBaseApi::activeServer(const QString &operation) const
{
    const auto it = d->settings->serverIndices.constFind(operation);
    if (it == d->settings->serverIndices.cend())
        return std::nullopt;
    return *it;
}

void VelBaseApi::setApiKey(const QString &apiKeyName, const QString &apiKey)
{
    d->settings->apiKeys.insert(apiKeyName, apiKey);
}

std::optional<QString> VelBaseApi::apiKey(const QString &name) const
{
    return storedValue(d->settings->apiKeys, name);
}

void VelBaseApi::setBearerToken(const QString &token)
{
    d->settings->bearerToken = token;
}

QString VelBaseApi::bearerToken() const
{
    return d->settings->bearerToken;
}

void VelBaseApi::setUsername(const QString &username)
{
    d->settings->username = username;
}

QString VelBaseApi::username() const
{
    return d->settings->username;
}

void VelBaseApi::setPassword(const QString &password)
{
    d->settings->password = password;
}

QString VelBaseApi::password() const
{
    return d->settings->password;
}

void VelBaseApi::setTimeOut(std::chrono::milliseconds timeOut)
{
    d->settings->requestFactory.setTransferTimeout(timeOut);
}

void VelBaseApi::setSslConfiguration(QSslConfiguration config)
{
    d->settings->requestFactory.setSslConfiguration(config);
}

QSslConfiguration VelBaseApi::sslConfiguration() const
{
    return d->settings->requestFactory.sslConfiguration();
}

void VelBaseApi::setWorkingDirectory(const QString &path)
{
    d->settings->workingDirectory = path;
}

QString VelBaseApi::workingDirectory() const
{
    return d->settings->workingDirectory;
}

// Only managers whose parent is the owner of the settings are deleted. The network access
// manager of the old manager is kept when the new manager still uses it:
// deleting it would leave the new manager sending through a dead object.
void VelBaseApi::setRestAccessManager(QRestAccessManager *ram)
{
    if (ram == d->settings->restAccessManager)
        return;
    if (!ram) {
        qCritical("QRestAccessManager cannot be nullptr.");
        return;
    }

    // The owner of the settings is this object, or the one whose settings
    // it shares: the parent of the managers it made.
    const QObject *owner = d->settings->owner;
    QRestAccessManager *oldManager = d->settings->restAccessManager;
    QNetworkAccessManager *oldNetworkManager = oldManager->networkAccessManager();
    const bool deleteManager = oldManager->parent() == owner;
    const bool deleteNetworkManager = oldNetworkManager && oldNetworkManager->parent() == owner
                                      && oldNetworkManager != ram->networkAccessManager();

    if (deleteManager)
        delete oldManager;
    if (deleteNetworkManager)
        delete oldNetworkManager;
    d->settings->restAccessManager = ram;
}

QRestAccessManager *VelBaseApi::restAccessManager() const
{
    return d->settings->restAccessManager;
}

void VelBaseApi::setNetworkRequestFactory(QNetworkRequestFactory factory)
{
    d->settings->requestFactory = std::move(factory);
}

QNetworkRequestFactory VelBaseApi::networkRequestFactory() const
{
    return d->settings->requestFactory;
}

void VelBaseApi::setHeader(QHttpHeaders::WellKnownHeader key, QAnyStringView value)
{
    addCommonHeader(d->settings->requestFactory, key, value);
}

void VelBaseApi::setHeader(QAnyStringView key, QAnyStringView value)
{
    addCommonHeader(d->settings->requestFactory, key, value);
}

void VelBaseApi::setRequestCompressionEnabled(bool enabled)
{
    d->settings->requestCompressionEnabled = enabled;
}

bool VelBaseApi::requestCompressionEnabled() const
{
    return d->settings->requestCompressionEnabled;
}

void VelBaseApi::setResponseCompressionEnabled(bool enabled)
{
    d->settings->responseCompressionEnabled = enabled;
}

bool VelBaseApi::responseCompressionEnabled() const
{
    return d->settings->responseCompressionEnabled;
}

QString VelBaseApi::errorString(ServerError error) const
{
    switch (error) {
    case VelServerVariable::NoError:
        return QString::fromLatin1("No Error");
    case VelServerVariable::ServerVariableNotFound:
        return QString::fromLatin1("Server Variable Not Found");
    case VelServerVariable::EnumValueNotFound:
        return QString::fromLatin1("Enum Value Not Found");
    case VelServerVariable::OperationNotFound:
        return QString::fromLatin1("Operation Not Found");
    case VelServerVariable::ServerIndexNotFound:
        return QString::fromLatin1("Server Index Not Found");
    }
    // Reachable through the meta-object system, which passes any integer.
    return QString::fromLatin1("Unknown Error");
}

VelBaseApi::ServerError setServerVariableForAll(VelBaseApi &api, const QString &variable,
                                                const QString &value)
{
    using ServerError = VelBaseApi::ServerError;
    ServerError outcome = ServerError::ServerVariableNotFound;
    const QStringList operations = api.operations();
    for (const QString &operation : operations) {
        const std::optional<qsizetype> server = api.activeServer(operation);
        if (!server)
            continue;
        const ServerError result = api.setServerVariable(operation, *server, variable, value);
        if (result == ServerError::EnumValueNotFound)
            return result;
        if (result == ServerError::NoError)
            outcome = result;
    }
    return outcome;
}

} // namespace Velmora
