#ifndef VELBASEAPI_H
#define VELBASEAPI_H

#include <Velmora/velmora_global.h>
#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include <QtCore/qanystringview.h>
#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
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

namespace Velmora {

class VelBaseApiPrivate;
class VelHttpRequestInput;

// The base of every generated API class: one client of one API. It owns the
// network access objects all requests of the API go through, the request
// factory with the settings common to them, the credentials and switches
// that generated operations read, the servers of every operation, and the
// registry in which pending calls park their callbacks.
class VELMORA_EXPORT VelBaseApi : public QObject
{
    Q_OBJECT

public:
    using ServerError = VelServerVariable::ServerError;

    // The context object and callback of a pending call. Copies share the
    // callback, which lives until the last copy is gone.
    struct VelCallerInfo
    {
        QPointer<QObject> context;
        QtPrivate::SlotObjSharedPtr slotObject;
    };

    explicit VelBaseApi(QObject *parent = nullptr);
    ~VelBaseApi() override;

    void setServersForOperation(const QString &operation,
                                const QList<VelServerConfiguration> &servers);
    void setBaseServerUrl(const QString &operation);

    QNetworkReply *execute(VelHttpRequestInput &input, QNetworkRequest &request, QByteArray &body);
    void setCallerInfo(QNetworkReply *reply, const VelCallerInfo &info);
    VelCallerInfo takeCallerInfo(QNetworkReply *reply);

public Q_SLOTS:
    QStringList operations() const;
    QList<VelServerConfiguration> serverConfigurations(const QString &operation) const;
    ServerError setServerVariable(const QString &operation, qsizetype serverIndex,
                                  const QString &variable, const QString &value);
    ServerError setServer(const QString &operation, qsizetype serverIndex);
    std::optional<qsizetype> activeServer(const QString &operation) const;

    void setApiKey(const QString &apiKeyName, const QString &apiKey);
    std::optional<QString> apiKey(const QString &name) const;
    void setBearerToken(const QString &token);
    QString bearerToken() const;
    void setUsername(const QString &username);
    QString username() const;
    void setPassword(const QString &password);
    QString password() const;
    void setTimeOut(std::chrono::milliseconds timeOut);
    void setSslConfiguration(QSslConfiguration config);
    QSslConfiguration sslConfiguration() const;
    void setWorkingDirectory(const QString &path);
    QString workingDirectory() const;

    void setRestAccessManager(QRestAccessManager *ram);
    QRestAccessManager *restAccessManager() const;
    void setNetworkRequestFactory(QNetworkRequestFactory factory);
    QNetworkRequestFactory networkRequestFactory() const;

    void setHeader(QHttpHeaders::WellKnownHeader key, QAnyStringView value);
    void setHeader(QAnyStringView key, QAnyStringView value);
    void setRequestCompressionEnabled(bool enabled);
    bool requestCompressionEnabled() const;
    void setResponseCompressionEnabled(bool enabled);
    bool responseCompressionEnabled() const;

    QString errorString(ServerError error) const;

private:
    Q_DISABLE_COPY_MOVE(VelBaseApi)

    // The dispatcher of generated operations keeps its pending calls in the
    // private record.
    friend class VelBaseApiPrivate;

    std::unique_ptr<VelBaseApiPrivate> d;
};

} // namespace Velmora

#endif // VELBASEAPI_H
