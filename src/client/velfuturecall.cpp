#include <Velmora/velbaseapi.h>
#include <Velmora/velfuturecall.h>

#include <QtCore/qcoreevent.h>
#include <QtCore/qfuturewatcher.h>
#include <QtCore/qthread.h>
#include <QtNetwork/qnetworkreply.h>

namespace Velmora {

namespace {

// Watches the future of one call, in the API object's thread. It knows
// whether it is handling an event of its own, so that it can go at once
// when its call finishes elsewhere (a future it no longer watches posts it
// nothing) and from the event loop when the call finishes inside one of its
// events (a cancellation aborting the reply, a delivery queued to it). A
// callback released in another thread, when its event loop is gone, leaves
// it to its own thread.
class VelFutureWatch : public QFutureWatcher<void>
{
public:
    bool event(QEvent *event) override
    {
        // The event that deletes it: nothing of it is left to touch after.
        if (event->type() == QEvent::DeferredDelete)
            return QFutureWatcher<void>::event(event);
        ++handling;
        const bool handled = QFutureWatcher<void>::event(event);
        if (--handling == 0 && released)
            deleteLater();
        return handled;
    }

    void release()
    {
        if (handling > 0)
            released = true;
        else if (thread() != QThread::currentThread())
            deleteLater();
        else
            delete this;
    }

private:
    int handling = 0;
    bool released = false;
};

} // namespace

void VelFutureCallBase::watch(VelBaseApi *api, const QFuture<void> &future)
{
    auto *watch = new VelFutureWatch;
    if (watch->thread() != api->thread())
        watch->moveToThread(api->thread());
    watch->setFuture(future);
    m_watch = watch;
}

void VelFutureCallBase::setReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    QObject::connect(static_cast<VelFutureWatch *>(m_watch), &QFutureWatcherBase::canceled, reply,
                     &QNetworkReply::abort);
}

void VelFutureCallBase::release(QObject *watch)
{
    static_cast<VelFutureWatch *>(watch)->release();
}

} // namespace Velmora
