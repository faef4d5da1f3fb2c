/*
 * Decides what becomes of a redirect of a call that carries credentials, and builds the request
 * that continues the call at another origin. isNeededFor() is static, so it can be asked before a
 * guard exists; decide() then judges a target against the URL of the first request. After
 * GoOnWithoutCredentials, requestTo(), methodFor() and bodyFor() need the same status, since
 * keepsMethod() decides for all three whether the body survives. refusal() words the two refusals.
 */
#include "velredirectguard_p.h"

#include "velsecrets_p.h"

#include <QtNetwork/qnetworkaccessmanager.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// RFC 6454, "Origin": scheme, host and port, the port a scheme implies
// included.
bool haveSameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) {
        return url.scheme() == "https"_L1 ? 443 : url.scheme() == "http"_L1 ? 80 : -1;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QString originOf(const QUrl &url)
{
    // Leaves scheme, host and port, so that the reason of a failure repeats no user name, path or
    // query of the target.
    return url
            .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                      | QUrl::RemoveFragment)
            .toString();
}

} // namespace

bool VelRedirectGuard::isNeededFor(const QNetworkRequest &request,
                                   const QNetworkAccessManager *manager, const VelSecrets &secrets,
                                   bool crossOriginAllowed)
{
    if (crossOriginAllowed)
        return false;
    // The request's own attribute wins over the manager's policy; with neither, Qt's default
    // stands.
    const QVariant own = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    const int policy = own.isValid() ? own.toInt()
                       : manager     ? int(manager->redirectPolicy())
                                     : int(QNetworkRequest::NoLessSafeRedirectPolicy);
    return policy == QNetworkRequest::NoLessSafeRedirectPolicy && secrets.areCarriedBy(request);
}

VelRedirectGuard::VelRedirectGuard(const QNetworkRequest &request, const QByteArray &method,
                                   const QByteArray &body, bool multiPart)
    : original(request), method(method), body(body), multiPart(multiPart)
{
}

VelRedirectGuard::Decision VelRedirectGuard::decide(const QUrl &target, int status) const
{
    const QUrl &origin = original.url();
    // Has to come before the origin test: different schemes also mean different origins, so this
    // redirect would otherwise go on as a new request.
    if (origin.scheme() == "https"_L1 && target.scheme() == "http"_L1)
        return Decision::RefuseLessSafe;
    if (haveSameOrigin(origin, target))
        return Decision::Follow;
    // A multipart call redirected with 303 may go on, as its body is dropped; 307 and 308 would
    // need the body again.
    if (multiPart && keepsMethod(status))
        return Decision::RefuseResend;
    return Decision::GoOnWithoutCredentials;
}

QNetworkRequest VelRedirectGuard::requestTo(const QUrl &target, int status,
                                            const VelSecrets &secrets) const
{
    QNetworkRequest next = original;
    next.setUrl(secrets.withoutCredentials(target));
    QHttpHeaders headers = secrets.withoutCredentials(original.headers());
    // The body is dropped for these statuses, so the fields describing it must not go out with the
    // bodiless request.
    if (!keepsMethod(status)) {
        headers.removeAll(QHttpHeaders::WellKnownHeader::ContentType);
        headers.removeAll(QHttpHeaders::WellKnownHeader::ContentLength);
        headers.removeAll(QHttpHeaders::WellKnownHeader::ContentEncoding);
    }
    next.setHeaders(headers);
    // Nothing of the credentials is left: Qt follows the next redirects
    // itself, within what is left of the number allowed.
    next.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::NoLessSafeRedirectPolicy);
    // With 50 allowed and 2 followed, 50 - 2 - 1 leaves 47, the 1 being this redirect; qMax()
    // keeps the count from going negative.
    next.setMaximumRedirectsAllowed(qMax(0, original.maximumRedirectsAllowed() - followed - 1));
    return next;
}

QByteArray VelRedirectGuard::methodFor(int status) const
{
    if (keepsMethod(status) || method == "HEAD")
        return method;
    return "GET"_ba;
}

QByteArray VelRedirectGuard::bodyFor(int status) const
{
    return keepsMethod(status) ? body : QByteArray();
}

QString VelRedirectGuard::refusal(Decision decision, const QString &operation, const QUrl &target,
                                  int status)
{
    if (decision == Decision::RefuseLessSafe) {
        return u"The call of %1 was redirected from https to http (%2); the redirect was not "
               "followed"_s.arg(operation, originOf(target));
    }
    // Any decision but RefuseLessSafe ends here, so the text fits only when the caller passes a
    // refusal.
    return u"The call of %1 was redirected with status %2 to another origin (%3), where its "
           "multipart body would have to be sent again without its credentials; the redirect "
           "was not followed"_s.arg(operation)
                   .arg(status)
                   .arg(originOf(target));
}

} // namespace Velmora
