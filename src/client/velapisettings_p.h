#ifndef VELAPISETTINGS_P_H
#define VELAPISETTINGS_P_H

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
#include <Velmora/velsecurityscheme.h>
#include <Velmora/velserverconfiguration.h>

#include <QtCore/qdir.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qnetworkrequestfactory.h>

QT_BEGIN_NAMESPACE
class QObject;
class QRestAccessManager;
QT_END_NAMESPACE

namespace Velmora {

// What every call of an API object reads: the servers of its operations,
// the credentials, the request factory and the switches. A standalone API
// object has a record of its own; the API objects of one generated client
// share the client's, so that a setting made through any of them is seen by
// all.
class VelApiSettings
{
public:
    QMap<QString, qsizetype> serverIndices;
    QMap<QString, QList<VelServerConfiguration>> operationServers;
    QMap<QString, QString> apiKeys;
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
    // Takes the place of the scheme, host and port of every operation's
    // server when valid (VelBaseApi::setBaseUrl()).
    QUrl baseUrl;
    VelBaseApi::DocumentedPath documentedPath = VelBaseApi::DocumentedPath::Keep;
    // The server URL last joined with baseUrl and the URL that gave, so that
    // the calls of one server do not join the two again; empty after
    // setBaseUrl().
    QUrl joinedServerUrl;
    QUrl joinedBaseUrl;

    // The API object whose constructor made this record and the access
    // managers, their parent. It outlives every other object that shares
    // the record.
    QObject *owner = nullptr;
};

} // namespace Velmora

#endif // VELAPISETTINGS_P_H
