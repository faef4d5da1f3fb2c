#ifndef VELPENDINGCALLS_P_H
#define VELPENDINGCALLS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of VelApiDispatcher and VelBaseApi. It may change from version to version
// without notice.
//

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velbaseapi.h>

#include "velredirectguard_p.h"
#include "velsecrets_p.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qhash.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>

#include <array>
#include <chrono>
#include <optional>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Velmora {

// The calls that VelApiDispatcher sent through one API object and that have
// not finished yet. The API object's private record holds it, so it goes at
// the start of the API object's destruction, before the access managers and
// their replies: each pending call is then finished with
// Failure::ApiObjectDestroyed, queued to its context.
class VelPendingCalls
{
public:
    struct PendingCall
    {
        VelApiCall call; // the request side, filled when it was sent
        VelBaseApi::VelCallerInfo caller;
        VelApiDispatcher::Options options;
        std::chrono::milliseconds transferTimeout{ 0 };
        QElapsedTimer sinceActivity; // since sending, or the last data either way
        // Of the reply: finished, destroyed, download and upload progress,
        // meta data, redirected; of the caller's reply after a redirect to
        // another origin: finished, destroyed, and the two progress relays.
        std::array<QMetaObject::Connection, 10> connections;

        // The credentials of the moment the call was sent: what its record
        // hides and what a redirect to another origin leaves behind.
        VelSecrets secrets;
        // Set while the dispatcher decides the call's redirects itself.
        std::optional<VelRedirectGuard> redirects;
        // The reply the caller holds, once the call goes on in another one
        // after a redirect to another origin.
        QPointer<QNetworkReply> handle;
    };

    VelPendingCalls() = default;
    ~VelPendingCalls();
    Q_DISABLE_COPY_MOVE(VelPendingCalls)

    void insert(QObject *owner, QNetworkReply *reply, PendingCall call);
    // Takes the call of reply out and cuts every connection it made.
    std::optional<PendingCall> take(QNetworkReply *reply);
    PendingCall *find(QNetworkReply *reply);
    void noteActivity(QNetworkReply *reply);

    // Runs the handler of caller with call now, when its context lives.
    static void deliver(const VelBaseApi::VelCallerInfo &caller, VelApiCall &call);
    // The same from the event loop of the context's thread.
    static void deliverQueued(const VelBaseApi::VelCallerInfo &caller, const VelApiCall &call);

private:
    QObject *m_owner = nullptr;
    QHash<QNetworkReply *, PendingCall> m_calls;
};

} // namespace Velmora

#endif // VELPENDINGCALLS_P_H
