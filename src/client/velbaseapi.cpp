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

} // namespace

VelBaseApi::VelBaseApi(QObject *parent) : QObject(parent), d(std::make_unique<VelBaseApiPrivate>())
{
    auto *networkAccessManager = new QNetworkAccessManager(this);
    d->restAccessManager = new QRestAccessManager(networkAccessManager, this);
}

// The private record goes first and deletes no manager; the managers this
// object created die with it as its children.
VelBaseApi::~VelBaseApi() = default;

void VelBaseApi::setServersForOperation(const QString &operation,
                                        const QList<VelServerConfiguration> &servers)
{
    d->operationServers.insert(operation, servers);
    d->serverIndices.insert(operation, 0);
}

void VelBaseApi::setBaseServerUrl(const QString &operation)
{
    const QList<VelServerConfiguration> servers = d->operationServers.value(operation);
    const qsizetype index = d->serverIndices.value(operation, 0);
    // An operation never registered, or registered without servers, has
    // nothing to send to; the base URL of earlier calls stays.
    if (index < 0 || index >= servers.size()) {
        qWarning("No server is selected for the operation %s.", qPrintable(operation));
        return;
    }
    d->requestFactory.setBaseUrl(servers.at(index).url());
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
    QRestAccessManager *manager = d->restAccessManager;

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
    return d->maxDecodedSize;
}

void VelBaseApi::setMaxDecodedSize(qint64 bytes)
{
    d->maxDecodedSize = bytes;
}

qint64 VelBaseApi::maxReceivedFileSize() const
{
    return d->maxReceivedFileSize;
}

void VelBaseApi::setMaxReceivedFileSize(qint64 bytes)
{
    d->maxReceivedFileSize = bytes;
}

void VelBaseApi::setHttpCredential(const QString &schemeName, const QString &credential)
{
    d->httpCredentials.insert(schemeName, credential);
}

std::optional<QString> VelBaseApi::httpCredential(const QString &schemeName) const
{
    return storedValue(d->httpCredentials, schemeName);
}

void VelBaseApi::setDefaultSecurity(const QList<VelSecurityScheme> &schemes)
{
    d->defaultSecurity = schemes;
}

QList<VelSecurityScheme> VelBaseApi::defaultSecurity() const
{
    return d->defaultSecurity;
}

void VelBaseApi::setCrossOriginRedirectCredentialsEnabled(bool enabled)
{
    d->crossOriginRedirectCredentialsEnabled = enabled;
}

bool VelBaseApi::crossOriginRedirectCredentialsEnabled() const
{
    return d->crossOriginRedirectCredentialsEnabled;
}

QStringList VelBaseApi::operations() const
{
    return d->operationServers.keys();
}

QList<VelServerConfiguration> VelBaseApi::serverConfigurations(const QString &operation) const
{
    return d->operationServers.value(operation);
}

VelBaseApi::ServerError VelBaseApi::setServerVariable(const QString &operation,
                                                      qsizetype serverIndex,
                                                      const QString &variable, const QString &value)
{
    const auto it = d->operationServers.find(operation);
    if (it == d->operationServers.end())
        return VelServerVariable::OperationNotFound;
    if (serverIndex < 0 || serverIndex >= it->size())
        return VelServerVariable::ServerIndexNotFound;
    // Lists handed out earlier share the configuration and keep the old
    // value: the write detaches the stored one.
    return (*it)[serverIndex].setVariableValue(variable, value);
}

VelBaseApi::ServerError VelBaseApi::setServer(const QString &operation, qsizetype serverIndex)
{
    const auto it = d->operationServers.constFind(operation);
    if (it == d->operationServers.cend())
        return VelServerVariable::OperationNotFound;
    if (serverIndex < 0 || serverIndex >= it->size())
        return VelServerVariable::ServerIndexNotFound;
    d->serverIndices.insert(operation, serverIndex);
    return VelServerVariable::NoError;
}

std::optional<qsizetype> VelBaseApi::activeServer(const QString &operation) const
{
    const auto it = d->serverIndices.constFind(operation);
    if (it == d->serverIndices.cend())
        return std::nullopt;
    return *it;
}

void VelBaseApi::setApiKey(const QString &apiKeyName, const QString &apiKey)
{
    d->apiKeys.insert(apiKeyName, apiKey);
}

std::optional<QString> VelBaseApi::apiKey(const QString &name) const
{
    return storedValue(d->apiKeys, name);
}

void VelBaseApi::setBearerToken(const QString &token)
{
    d->bearerToken = token;
}

QString VelBaseApi::bearerToken() const
{
    return d->bearerToken;
}

void VelBaseApi::setUsername(const QString &username)
{
    d->username = username;
}

QString VelBaseApi::username() const
{
    return d->username;
}

void VelBaseApi::setPassword(const QString &password)
{
    d->password = password;
}

QString VelBaseApi::password() const
{
    return d->password;
}

void VelBaseApi::setTimeOut(std::chrono::milliseconds timeOut)
{
    d->requestFactory.setTransferTimeout(timeOut);
}

void VelBaseApi::setSslConfiguration(QSslConfiguration config)
{
    d->requestFactory.setSslConfiguration(config);
}

QSslConfiguration VelBaseApi::sslConfiguration() const
{
    return d->requestFactory.sslConfiguration();
}

void VelBaseApi::setWorkingDirectory(const QString &path)
{
    d->workingDirectory = path;
}

QString VelBaseApi::workingDirectory() const
{
    return d->workingDirectory;
}

// Only managers whose parent is this object are deleted. The network access
// manager of the old manager is kept when the new manager still uses it:
// deleting it would leave the new manager sending through a dead object.
void VelBaseApi::setRestAccessManager(QRestAccessManager *ram)
{
    if (ram == d->restAccessManager)
        return;
    if (!ram) {
        qCritical("QRestAccessManager cannot be nullptr.");
        return;
    }

    QRestAccessManager *oldManager = d->restAccessManager;
    QNetworkAccessManager *oldNetworkManager = oldManager->networkAccessManager();
    const bool deleteManager = oldManager->parent() == this;
    const bool deleteNetworkManager = oldNetworkManager && oldNetworkManager->parent() == this
                                      && oldNetworkManager != ram->networkAccessManager();

    if (deleteManager)
        delete oldManager;
    if (deleteNetworkManager)
        delete oldNetworkManager;
    d->restAccessManager = ram;
}

QRestAccessManager *VelBaseApi::restAccessManager() const
{
    return d->restAccessManager;
}

void VelBaseApi::setNetworkRequestFactory(QNetworkRequestFactory factory)
{
    d->requestFactory = std::move(factory);
}

QNetworkRequestFactory VelBaseApi::networkRequestFactory() const
{
    return d->requestFactory;
}

void VelBaseApi::setHeader(QHttpHeaders::WellKnownHeader key, QAnyStringView value)
{
    addCommonHeader(d->requestFactory, key, value);
}

void VelBaseApi::setHeader(QAnyStringView key, QAnyStringView value)
{
    addCommonHeader(d->requestFactory, key, value);
}

void VelBaseApi::setRequestCompressionEnabled(bool enabled)
{
    d->requestCompressionEnabled = enabled;
}

bool VelBaseApi::requestCompressionEnabled() const
{
    return d->requestCompressionEnabled;
}

void VelBaseApi::setResponseCompressionEnabled(bool enabled)
{
    d->responseCompressionEnabled = enabled;
}

bool VelBaseApi::responseCompressionEnabled() const
{
    return d->responseCompressionEnabled;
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
