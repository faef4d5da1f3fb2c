#include "velpendingcalls_p.h"

#include <QtCore/qmetaobject.h>
#include <QtNetwork/qnetworkreply.h>

using namespace Qt::StringLiterals;

namespace Velmora {

// Nothing of the API object but this registry is gone yet. The callbacks
// run queued: the caller learns of the end of its call from the event loop,
// never from inside the destructor that ended it. A context that is the API
// object itself is going too, so its callbacks are only released.
VelPendingCalls::~VelPendingCalls()
{
    for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
        PendingCall &pending = *it;
        for (const QMetaObject::Connection &connection : std::as_const(pending.connections))
            QObject::disconnect(connection);
        pending.call.setNetworkError(QNetworkReply::OperationCanceledError,
                                     u"Operation canceled"_s);
        pending.call.setFailure(
                VelApiCall::Failure::ApiObjectDestroyed,
                u"The API object was destroyed before the call of %1 finished"_s.arg(
                        pending.call.operation()));
        if (pending.caller.context != m_owner)
            deliverQueued(pending.caller, pending.call);
        it.key()->deleteLater();
        if (pending.handle)
            pending.handle->deleteLater();
    }
}

void VelPendingCalls::insert(QObject *owner, QNetworkReply *reply, PendingCall call)
{
    m_owner = owner;
    m_calls.insert(reply, std::move(call));
}

std::optional<VelPendingCalls::PendingCall> VelPendingCalls::take(QNetworkReply *reply)
{
    const auto it = m_calls.find(reply);
    if (it == m_calls.end())
        return std::nullopt;
    std::optional<PendingCall> pending(std::move(*it));
    m_calls.erase(it);
    // Nothing of the reply reaches the call any more, from either of its
    // replies.
    for (const QMetaObject::Connection &connection : std::as_const(pending->connections))
        QObject::disconnect(connection);
    return pending;
}

VelPendingCalls::PendingCall *VelPendingCalls::find(QNetworkReply *reply)
{
    const auto it = m_calls.find(reply);
    return it == m_calls.end() ? nullptr : &*it;
}

void VelPendingCalls::noteActivity(QNetworkReply *reply)
{
    const auto it = m_calls.find(reply);
    if (it != m_calls.end())
        it->sinceActivity.restart();
}

void VelPendingCalls::deliver(const VelBaseApi::VelCallerInfo &caller, VelApiCall &call)
{
    if (!caller.slotObject || !caller.context)
        return;
    void *argv[] = { nullptr, &call };
    caller.slotObject->call(caller.context.data(), argv);
}

// The posted event holds the only other reference to the callback: when the
// context goes before the event is delivered, Qt deletes the event and the
// callback with it.
void VelPendingCalls::deliverQueued(const VelBaseApi::VelCallerInfo &caller, const VelApiCall &call)
{
    QObject *context = caller.context.data();
    if (!context || !caller.slotObject)
        return;
    QMetaObject::invokeMethod(
            context, [caller, call = VelApiCall(call)]() mutable { deliver(caller, call); },
            Qt::QueuedConnection);
}

} // namespace Velmora
