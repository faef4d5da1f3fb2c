#ifndef VELBASEAPI_P_H
#define VELBASEAPI_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of the base API object. It may change from version to version without
// notice.
//

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestworker.h>
#include <Velmora/velserverconfiguration.h>

#include "velpendingcalls_p.h"

#include <QtCore/qdir.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtNetwork/qnetworkrequestfactory.h>

QT_BEGIN_NAMESPACE
class QNetworkReply;
class QRestAccessManager;
QT_END_NAMESPACE

namespace Velmora {

class VelBaseApiPrivate
{
public:
    QMap<QString, qsizetype> serverIndices;
    QMap<QString, QList<VelServerConfiguration>> operationServers;
    QMap<QString, QString> apiKeys;
    QMap<QNetworkReply *, VelBaseApi::VelCallerInfo> callerInfos;
    QString bearerToken;
    QString username;
    QString password;
    QString workingDirectory = QDir::currentPath();
    // Never null once the API object is constructed; ownership runs through
    // QObject parenthood, not through this pointer.
    QRestAccessManager *restAccessManager = nullptr;
    QNetworkRequestFactory requestFactory;
    bool responseCompressionEnabled = false;
    bool requestCompressionEnabled = false;
    qint64 maxDecodedSize = VelHttpRequestWorker::DefaultMaxDecodedSize;
    qint64 maxReceivedFileSize = VelHttpRequestWorker::DefaultMaxReceivedFileSize;
    // Credentials of HTTP schemes other than basic and bearer, by scheme name.
    QMap<QString, QString> httpCredentials;
    QList<VelSecurityScheme> defaultSecurity;
    bool crossOriginRedirectCredentialsEnabled = false;

    // The calls sent through VelApiDispatcher that have not finished. It goes
    // with this record, at the start of the API object's destruction, while
    // the replies and the contexts still live; it reads no other field.
    VelPendingCalls pendingCalls;

    static VelBaseApiPrivate *get(VelBaseApi *api) { return api->d.get(); }
};

} // namespace Velmora

#endif // VELBASEAPI_P_H
