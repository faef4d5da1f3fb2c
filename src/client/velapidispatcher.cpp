#include <Velmora/velapidispatcher.h>

#include "velbaseapi_p.h"
#include "velpendingcalls_p.h"
#include "velredirectguard_p.h"
#include "velsecrets_p.h"

#include <Velmora/velabortcontroller.h>
#include <Velmora/velbaseapi.h>
#include <Velmora/velcalloptions.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttpfiledownload.h>
#include <Velmora/velhttprequestworker.h>

#include <QtCore/qbytearraylist.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>
#include <QtNetwork/qrestaccessmanager.h>
#include <QtNetwork/qrestreply.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Velmora {

namespace {

using PendingCall = VelPendingCalls::PendingCall;

// What was sent, as the callback may see it.
VelApiCall requestRecord(const VelSecrets &secrets, const QString &operation, const QString &method,
                         const QNetworkRequest &request)
{
    VelApiCall call;
    call.setOperation(operation);
    call.setMethod(method);
    call.setUrl(secrets.hiddenIn(request.url()));
    call.setRequestHeaders(secrets.hiddenIn(request.headers()));
    return call;
}

// The texts Qt and the parser wrote about the response: Qt's error string of
// a reply names its URL, query credentials included.
void hideSecrets(VelApiCall &call, const VelSecrets &secrets)
{
    if (secrets.isEmpty())
        return;
    call.setNetworkError(call.networkError(), secrets.hiddenIn(call.networkErrorString()));
    call.setFailure(call.failure(), secrets.hiddenIn(call.failureReason()));
}

// Qt versions that end a transfer timeout with OperationCanceledError, as
// the caller's abort() ends a reply, are told apart by the reply's silence:
// Qt's own timer fires after the transfer timeout without upload or
// download progress, give or take the few percent a coarse timer may run
// early.
bool endedByTransferTimeout(QNetworkReply::NetworkError error, const PendingCall &pending)
{
    if (error == QNetworkReply::TimeoutError)
        return true;
    if (error != QNetworkReply::OperationCanceledError || pending.transferTimeout <= 0ms)
        return false;
    return pending.sinceActivity.elapsed() * 10 >= pending.transferTimeout.count() * 9;
}

// Statuses whose responses never carry content (RFC 9110, sections 15.3.5,
// 15.3.6, 15.4.5).
bool isBodilessStatus(int status)
{
    return status == 204 || status == 205 || status == 304;
}

// The network part of the outcome and the failure it makes. A timeout or a
// cancellation decides before the status: a reply aborted after its headers
// carries the status of a response that never completed.
void recordOutcome(VelApiCall &call, QNetworkReply &reply, const PendingCall &pending)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    call.setHttpStatus(status);
    call.setResponseHeaders(reply.headers());
    // A redirect the dispatcher refused has its failure already; the reply
    // was aborted for it.
    if (!call.isSuccess())
        return;

    QNetworkReply::NetworkError error = reply.error();
    QString errorString = error == QNetworkReply::NoError ? QString() : reply.errorString();
    const bool timedOut = endedByTransferTimeout(error, pending);
    if (timedOut && error != QNetworkReply::TimeoutError) {
        error = QNetworkReply::TimeoutError;
        errorString = u"Operation timed out"_s;
    }
    call.setNetworkError(error, errorString);

    const QString &operation = call.operation();
    if (timedOut) {
        call.setFailure(VelApiCall::Failure::Timeout,
                        u"The call of %1 timed out: no data arrived for %2 ms"_s.arg(operation).arg(
                                qint64(pending.transferTimeout.count())));
    } else if (error == QNetworkReply::OperationCanceledError) {
        call.setFailure(VelApiCall::Failure::Cancelled,
                        u"The call of %1 was cancelled"_s.arg(operation));
    } else if (status == 304 && error == QNetworkReply::NoError
               && pending.options.testFlag(VelApiDispatcher::NotModifiedIsSuccess)) {
        return;
    } else if (status != 0 && (status < 200 || status > 299)) {
        call.setFailure(VelApiCall::Failure::HttpStatus, u"HTTP status %1"_s.arg(status));
    } else if (error != QNetworkReply::NoError) {
        call.setFailure(VelApiCall::Failure::NetworkError, errorString);
    }
}

// A response the parser could not take whole fails a call that had not
// failed already; an error status keeps its own failure.
void recordParseOutcome(VelApiCall &call, const VelHttpRequestWorker::ResponseOutcome &outcome)
{
    using Outcome = VelHttpRequestWorker::ResponseOutcome;
    if (!call.isSuccess())
        return;
    switch (outcome.status) {
    case Outcome::Complete:
    case Outcome::AlreadyParsed:
        return;
    case Outcome::NetworkError:
        call.setFailure(VelApiCall::Failure::NetworkError, outcome.reason);
        return;
    case Outcome::DecodingFailed:
        call.setFailure(VelApiCall::Failure::UndecodableBody, outcome.reason);
        return;
    case Outcome::SizeLimitExceeded:
        call.setFailure(VelApiCall::Failure::BodyTooLarge, outcome.reason);
        return;
    case Outcome::FileNotWritten:
        call.setFailure(VelApiCall::Failure::FileNotWritten, outcome.reason);
        return;
    }
}

// The one place where a finished reply is parsed: content codings undone, a
// received file entered, the reply scheduled for deletion. Only a call that
// has not failed goes into a file; an error body stays in memory for the
// caller to read.
void readResponse(VelBaseApi &api, QNetworkReply *reply, VelApiCall &call,
                  VelApiDispatcher::Options options)
{
    QMap<QString, VelHttpFileElement> files;
    // A bodiless status has no file to receive.
    const bool intoFiles = options.testFlag(VelApiDispatcher::ReceivesFiles)
                           && !isBodilessStatus(call.httpStatus())
                           && (call.isSuccess() || VelHttpFileDownload::attachedTo(reply));
    VelHttpRequestWorker::ResponseOutcome outcome;
    call.setResponseBody(VelHttpRequestWorker::parseResponse(
            QRestReply(reply), api.workingDirectory(), intoFiles ? &files : nullptr, outcome,
            api.maxDecodedSize(), api.maxReceivedFileSize()));
    recordParseOutcome(call, outcome);
    if (call.isSuccess() && !files.isEmpty())
        call.setReceivedFiles(files);
}

// A file-returning call streams its body to disk from the moment a success
// status is known; an error status leaves the body in memory for the caller.
void streamSuccessfulBody(VelBaseApi *api, QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299 && !isBodilessStatus(status)
        && !VelHttpFileDownload::attachedTo(reply))
        VelHttpFileDownload::attach(reply, api->workingDirectory(), nullptr,
                                    api->maxReceivedFileSize());
}

// Nothing touches the API object after the callback: the callback may
// delete it. The reply the caller holds, when the call went on in another
// after a redirect, goes with the call.
void finishCall(VelBaseApi *api, QNetworkReply *reply)
{
    std::optional<PendingCall> pending = VelBaseApiPrivate::get(api)->pendingCalls.take(reply);
    if (!pending)
        return;
    const VelBaseApi::VelCallerInfo caller = api->takeCallerInfo(reply);
    VelApiCall call = std::move(pending->call);
    recordOutcome(call, *reply, *pending);
    readResponse(*api, reply, call, pending->options);
    hideSecrets(call, pending->secrets);
    const QPointer<QNetworkReply> handle = pending->handle;
    pending.reset();
    VelPendingCalls::deliver(caller, call);
    if (handle)
        handle->deleteLater();
}

// A reply deleted before it finished (by its caller, or with a replaced
// access manager) ends its call as cancelled. The callback runs queued: the
// deletion may be under way inside the caller's own code.
void abandonCall(VelBaseApi *api, QNetworkReply *reply)
{
    std::optional<PendingCall> pending = VelBaseApiPrivate::get(api)->pendingCalls.take(reply);
    if (!pending)
        return;
    const VelBaseApi::VelCallerInfo caller = api->takeCallerInfo(reply);
    VelApiCall &call = pending->call;
    call.setNetworkError(QNetworkReply::OperationCanceledError, u"Operation canceled"_s);
    call.setFailure(VelApiCall::Failure::Cancelled,
                    u"The reply of %1 was deleted before it finished"_s.arg(call.operation()));
    VelPendingCalls::deliverQueued(caller, call);
}

// The request's own transfer timeout, or the access manager's default for
// requests without one.
std::chrono::milliseconds transferTimeoutOf(const VelBaseApi &api, const QNetworkRequest &request)
{
    const std::chrono::milliseconds own = request.transferTimeoutAsDuration();
    if (own > 0ms)
        return own;
    const QNetworkAccessManager *manager = api.restAccessManager()->networkAccessManager();
    return manager ? manager->transferTimeoutAsDuration() : 0ms;
}

// The caller of a call: its context object (the API object for a null
// context) and its handler, owned from here on.
VelBaseApi::VelCallerInfo callerOf(VelBaseApi *api, const QObject *context,
                                   QtPrivate::QSlotObjectBase *handler)
{
    VelBaseApi::VelCallerInfo caller;
    caller.context = context ? const_cast<QObject *>(context) : api;
    caller.slotObject = QtPrivate::SlotObjSharedPtr(QtPrivate::SlotObjUniquePtr(handler));
    return caller;
}

void redirectCall(VelBaseApi *api, QNetworkReply *reply, const QUrl &target);

void watchReply(VelBaseApi *api, QNetworkReply *reply, PendingCall &pending)
{
    pending.connections[0] = QObject::connect(reply, &QNetworkReply::finished, api,
                                              [api, reply] { finishCall(api, reply); });
    pending.connections[1] = QObject::connect(reply, &QObject::destroyed, api,
                                              [api, reply] { abandonCall(api, reply); });
    if (pending.redirects) {
        pending.connections[5] = QObject::connect(
                reply, &QNetworkReply::redirected, api,
                [api, reply](const QUrl &target) { redirectCall(api, reply, target); });
    }
    if (pending.options.testFlag(VelApiDispatcher::ReceivesFiles)) {
        pending.connections[4]
                = QObject::connect(reply, &QNetworkReply::metaDataChanged, api,
                                   [api, reply] { streamSuccessfulBody(api, reply); });
    }
    if (pending.transferTimeout <= 0ms)
        return;
    // A finishing reply reports its final progress once more, after it is
    // marked finished: that is no transfer.
    auto noteActivity = [api, reply] {
        if (!reply->isFinished())
            VelBaseApiPrivate::get(api)->pendingCalls.noteActivity(reply);
    };
    pending.connections[2]
            = QObject::connect(reply, &QNetworkReply::downloadProgress, api, noteActivity);
    pending.connections[3]
            = QObject::connect(reply, &QNetworkReply::uploadProgress, api, noteActivity);
}

// The reply the caller holds stays the call's handle after the call went on
// in next: its abort() cancels the call, deleting it abandons the call, and
// the progress of next arrives through it.
void watchHandle(VelBaseApi *api, QNetworkReply *handle, QNetworkReply *next, PendingCall &pending)
{
    const QPointer<QNetworkReply> current(next);
    pending.connections[6] = QObject::connect(handle, &QNetworkReply::finished, api, [current] {
        if (current)
            current->abort();
    });
    pending.connections[7] = QObject::connect(handle, &QObject::destroyed, api, [api, current] {
        if (!current)
            return;
        abandonCall(api, current);
        current->abort();
        current->deleteLater();
    });
    pending.connections[8] = QObject::connect(next, &QNetworkReply::downloadProgress, handle,
                                              &QNetworkReply::downloadProgress);
    pending.connections[9] = QObject::connect(next, &QNetworkReply::uploadProgress, handle,
                                              &QNetworkReply::uploadProgress);
}

// A redirect to another origin: Qt is not let to follow it with the
// credentials; a request to the target without them carries the call on.
void carryOn(VelBaseApi *api, QNetworkReply *reply, const QUrl &target, int status)
{
    VelBaseApiPrivate *d = VelBaseApiPrivate::get(api);
    std::optional<PendingCall> pending = d->pendingCalls.take(reply);
    const VelRedirectGuard guard = *pending->redirects;
    pending->redirects.reset();
    pending->handle = reply;
    QNetworkRequest request = guard.requestTo(target, status, pending->secrets);
    QByteArray body = guard.bodyFor(status);
    VelHttpRequestInput input(QString(), QString::fromLatin1(guard.methodFor(status)));
    QNetworkReply *next = api->execute(input, request, body);
    const VelBaseApi::VelCallerInfo caller = api->takeCallerInfo(reply);
    if (!next) {
        pending->call.setNetworkError(QNetworkReply::UnknownNetworkError,
                                      u"The request could not be sent"_s);
        pending->call.setFailure(
                VelApiCall::Failure::NetworkError,
                u"The call of %1 was redirected to another origin, and the "
                "request there could not be sent"_s.arg(pending->call.operation()));
        VelPendingCalls::deliverQueued(caller, pending->call);
        reply->deleteLater();
        return;
    }
    api->setCallerInfo(next, caller);
    pending->sinceActivity.restart();
    watchReply(api, next, *pending);
    watchHandle(api, reply, next, *pending);
    d->pendingCalls.insert(api, next, std::move(*pending));
}

void redirectCall(VelBaseApi *api, QNetworkReply *reply, const QUrl &target)
{
    PendingCall *pending = VelBaseApiPrivate::get(api)->pendingCalls.find(reply);
    if (!pending || !pending->redirects)
        return;
    using Decision = VelRedirectGuard::Decision;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const Decision decision = pending->redirects->decide(target, status);
    switch (decision) {
    case Decision::Follow:
        pending->redirects->noteFollowed();
        Q_EMIT reply->redirectAllowed();
        return;
    case Decision::GoOnWithoutCredentials:
        carryOn(api, reply, target, status);
        return;
    case Decision::RefuseLessSafe:
    case Decision::RefuseResend:
        break;
    }
    // The refusal is the call's failure; aborting the reply finishes it.
    const bool lessSafe = decision == Decision::RefuseLessSafe;
    pending->call.setNetworkError(
            lessSafe ? QNetworkReply::InsecureRedirectError : QNetworkReply::ContentReSendError,
            lessSafe ? u"Insecure redirect"_s : u"The request body cannot be sent again"_s);
    pending->call.setFailure(
            VelApiCall::Failure::NetworkError,
            VelRedirectGuard::refusal(decision, pending->call.operation(), target, status));
    reply->abort();
}

// Puts the headers and the transfer timeout of one call into factory, a
// copy of the API object's: a header of the call takes the place of the
// common header of its name. Returns why the call cannot be sent, or
// nothing.
QString applyCallOptions(QNetworkRequestFactory &factory, const VelCallOptions &callOptions)
{
    if (callOptions.transferTimeout() > 0ms)
        factory.setTransferTimeout(callOptions.transferTimeout());
    const QList<std::pair<QString, QString>> headers = callOptions.headers();
    if (headers.isEmpty())
        return QString();
    QHttpHeaders common = factory.commonHeaders();
    for (const auto &[name, value] : headers) {
        if (!common.replaceOrAppend(name, value)) {
            return u"the header %1 given for this call is not a valid HTTP header"_s.arg(
                    name.simplified());
        }
    }
    factory.setCommonHeaders(common);
    return QString();
}

// The controller aborts the call's reply, from the reply's thread whatever
// thread aborts. An abort that came between the check before sending and
// this connection still reaches the reply, from the event loop, so that
// the callback never runs inside the operation.
void abortWith(VelAbortController *controller, QNetworkReply *reply)
{
    QObject::connect(controller, &VelAbortController::aborted, reply, &QNetworkReply::abort);
    if (controller->isAborted())
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace

QNetworkReply *VelApiDispatcher::sendWithHandler(VelBaseApi *api, const QString &operation,
                                                 VelHttpRequestInput &input, const QObject *context,
                                                 QtPrivate::QSlotObjectBase *handler,
                                                 Options options, const VelCallOptions &callOptions)
{
    // The handler has an owner from the first line on, whatever happens next.
    const VelBaseApi::VelCallerInfo caller = callerOf(api, context, handler);

    api->setBaseServerUrl(operation);
    // The switches are read now, so that each call uses the settings of its
    // moment; the call's own options go into a copy of the factory.
    QNetworkRequestFactory factory = api->networkRequestFactory();
    const QString refusal = applyCallOptions(factory, callOptions);
    VelAbortController *controller = callOptions.abortController();
    if (!refusal.isEmpty() || (controller && controller->isAborted())) {
        VelApiCall call;
        call.setOperation(operation);
        call.setMethod(input.httpMethod());
        if (refusal.isEmpty())
            call.setFailure(VelApiCall::Failure::Cancelled,
                            u"The call of %1 was cancelled before it was sent"_s.arg(operation));
        else
            call.setFailure(VelApiCall::Failure::InvalidRequest,
                            u"The request of %1 was not sent: %2"_s.arg(operation, refusal));
        VelPendingCalls::deliverQueued(caller, call);
        return nullptr;
    }
    QByteArray body;
    QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, factory, api->responseCompressionEnabled(),
            api->requestCompressionEnabled());
    VelBaseApiPrivate *d = VelBaseApiPrivate::get(api);
    PendingCall pending;
    pending.secrets = VelSecrets(*d->settings);
    const bool guarded = VelRedirectGuard::isNeededFor(
            request, api->restAccessManager()->networkAccessManager(), pending.secrets,
            d->settings->crossOriginRedirectCredentialsEnabled);
    if (guarded) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
    }

    // The reply's request is the one that goes out: the access manager adds
    // the Content-Type of a multipart body to it.
    const QString method = input.httpMethod();
    const bool multiPart = input.hasMultiPart();
    QNetworkReply *reply = api->execute(input, request, body);
    const QNetworkRequest sent = reply ? reply->request() : request;
    pending.call = requestRecord(pending.secrets, operation, method, sent);
    if (guarded)
        pending.redirects.emplace(sent, method.toLatin1(), body, multiPart);
    pending.options = options;
    pending.transferTimeout = transferTimeoutOf(*api, request);
    if (!reply) {
        pending.call.setNetworkError(QNetworkReply::UnknownNetworkError,
                                     u"The request could not be sent"_s);
        pending.call.setFailure(VelApiCall::Failure::NetworkError,
                                u"The request of %1 could not be sent: the API object has no "
                                "usable network access manager"_s.arg(operation));
        VelPendingCalls::deliverQueued(caller, pending.call);
        return nullptr;
    }

    api->setCallerInfo(reply, caller);
    pending.caller = caller;
    pending.sinceActivity.start();
    watchReply(api, reply, pending);
    d->pendingCalls.insert(api, reply, std::move(pending));
    if (controller)
        abortWith(controller, reply);
    // A reply that ended before anyone could listen still finishes its call,
    // from the event loop like any other.
    if (reply->isFinished())
        QMetaObject::invokeMethod(
                api, [api, reply] { finishCall(api, reply); }, Qt::QueuedConnection);
    return reply;
}

QNetworkReply *VelApiDispatcher::rejectWithHandler(VelBaseApi *api, const QString &operation,
                                                   const QString &method, const QString &reason,
                                                   const QObject *context,
                                                   QtPrivate::QSlotObjectBase *handler)
{
    const VelBaseApi::VelCallerInfo caller = callerOf(api, context, handler);
    VelApiCall call;
    call.setOperation(operation);
    call.setMethod(method);
    call.setFailure(VelApiCall::Failure::InvalidRequest,
                    u"The request of %1 was not sent: %2"_s.arg(operation, reason));
    VelPendingCalls::deliverQueued(caller, call);
    return nullptr;
}

void VelApiDispatcher::markUnconverted(VelApiCall &call)
{
    if (!call.isSuccess())
        return;
    call.setFailure(VelApiCall::Failure::UndecodableBody,
                    u"The response of %1 does not convert into its result"_s.arg(call.operation()));
}

} // namespace Velmora
