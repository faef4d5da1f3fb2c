#ifndef VELREDIRECTGUARD_P_H
#define VELREDIRECTGUARD_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of VelApiDispatcher. It may change from version to version without
// notice.
//

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qnetworkrequest.h>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

namespace Velmora {

class VelSecrets;

// The redirects of a call that carries credentials, decided by the
// dispatcher (QNetworkRequest::UserVerifiedRedirectPolicy) where Qt's
// default policy would follow every one with every header. A redirect
// within the origin of the request is followed as Qt follows it, headers
// and all; one from https to http is refused, as Qt's
// NoLessSafeRedirectPolicy refuses it; one to another origin is not
// followed by Qt: the call goes on in a new request to the target without
// the credentials (RFC 9110, "Redirection 3xx": a client that follows a
// redirect to another origin is expected not to send what it had for the
// first one).
class VelRedirectGuard
{
public:
    enum class Decision {
        Follow, // within the origin: Qt goes on with everything
        GoOnWithoutCredentials, // to another origin: a new request without them
        RefuseLessSafe, // https to http
        RefuseResend, // to another origin, with a multipart body to send again
    };

    // Whether the redirects of request, sent through manager, are the
    // dispatcher's to decide: it carries credentials, the caller did not
    // allow them on other origins, and neither the request nor the manager
    // names a policy other than Qt's default.
    static bool isNeededFor(const QNetworkRequest &request, const QNetworkAccessManager *manager,
                            const VelSecrets &secrets, bool crossOriginAllowed);

    VelRedirectGuard(const QNetworkRequest &request, const QByteArray &method,
                     const QByteArray &body, bool multiPart);

    Decision decide(const QUrl &target, int status) const;
    // Counts a redirect that Qt follows.
    void noteFollowed() { ++followed; }

    // The request, method and body that carry the call on to target after
    // a redirect with status: the method and body stay for 307 and 308,
    // otherwise a GET (HEAD stays HEAD) without body goes out; the request
    // keeps its settings and headers but those of the body that is dropped
    // and the credentials of secrets.
    QNetworkRequest requestTo(const QUrl &target, int status, const VelSecrets &secrets) const;
    QByteArray methodFor(int status) const;
    QByteArray bodyFor(int status) const;

    // Why a refused redirect was refused, in a sentence about operation.
    static QString refusal(Decision decision, const QString &operation, const QUrl &target,
                           int status);

private:
    static bool keepsMethod(int status) { return status == 307 || status == 308; }

    QNetworkRequest original;
    QByteArray method;
    QByteArray body;
    bool multiPart = false;
    int followed = 0;
};

} // namespace Velmora

#endif // VELREDIRECTGUARD_P_H
