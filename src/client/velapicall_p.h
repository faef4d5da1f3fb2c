#ifndef VELAPICALL_P_H
#define VELAPICALL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of VelApiCall. It may change from version to version without notice.
//

#include <Velmora/velapicall.h>
#include <Velmora/velhttpfileelement.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {

class VelApiCallPrivate : public QSharedData
{
public:
    QString operation;
    QString method;
    QUrl url;
    QHttpHeaders requestHeaders;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString networkErrorString;
    int httpStatus = 0;
    QHttpHeaders responseHeaders;
    QByteArray responseBody;
    QMap<QString, VelHttpFileElement> receivedFiles;
    VelApiCall::Failure failure = VelApiCall::Failure::None;
    QString failureReason;
};

} // namespace Velmora

#endif // VELAPICALL_P_H
