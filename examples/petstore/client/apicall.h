#ifndef PETSTORE_APICALL_H
#define PETSTORE_APICALL_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qnetworkreply.h>

namespace Petstore {

// One finished call of an operation, as its callback receives it: what went
// out and what came back. Every callback gets one, whatever happened, so a
// failure always reaches the caller with its network error and HTTP status.
struct ApiCall
{
    QString operation; // the operationId, e.g. "getPetById"
    QString method; // the HTTP verb
    QUrl url; // the URL the request went to
    QHttpHeaders requestHeaders; // as the request carried them
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    int httpStatus = 0; // 0 when no HTTP response arrived
    QHttpHeaders responseHeaders;
    QByteArray responseBody; // after undoing the content codings
    bool resultDecoded = false; // the body converted into the operation's result
    QString errorString; // why the call failed; empty on success

    // A network-level success with a 2xx status whose body converted.
    bool isSuccess() const { return errorString.isEmpty(); }
};

} // namespace Petstore

#endif // PETSTORE_APICALL_H
