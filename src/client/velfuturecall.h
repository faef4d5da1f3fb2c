#ifndef VELFUTURECALL_H
#define VELFUTURECALL_H

#include <Velmora/velapicall.h>
#include <Velmora/velapidispatcher.h>
#include <Velmora/velmora_global.h>
#include <Velmora/velresult.h>

#include <QtCore/qfuture.h>
#include <QtCore/qpromise.h>

#include <type_traits>
#include <utility>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

/*!
    \file velfuturecall.h
    Velmora::VelFutureCall, which turns one call of a generated operation
    into a QFuture.
*/

namespace Velmora {

class VelBaseApi;

/*!
    \class Velmora::VelFutureCallBase
    What VelFutureCall shares for every result type: the object that watches
    the future, in the API object's thread.

    It is the context of the call's callback: not the API object, so that a
    call pending when the API object is destroyed still finishes its future
    (with VelApiCall::Failure::ApiObjectDestroyed, from the event loop). It
    aborts the call's reply when the future is cancelled, and goes away once
    the future has finished.
*/
class VELMORA_EXPORT VelFutureCallBase
{
public:
    /*!
        The context object to hand to the operation with the callback.
    */
    const QObject *context() const { return m_watch; }

protected:
    /*!
        Constructs the base without a watching object; watch() makes it.
    */
    VelFutureCallBase() = default;
    /*!
        Makes the object that watches \a future in the thread of \a api.
    */
    void watch(VelBaseApi *api, const QFuture<void> &future);
    /*!
        Lets a cancellation of the future abort \a reply, the reply of the
        call; nothing when \a reply is null (a call not sent, which finishes
        the future from the event loop).
    */
    void setReply(QNetworkReply *reply);
    /*!
        Ends the watching object \a watch before its future finishes: at
        once when that is safe, otherwise from the event loop.
    */
    static void release(QObject *watch);

private:
    QObject *m_watch = nullptr;
};

/*!
    \class Velmora::VelFutureCall
    Turns one call of a generated operation with the result \c Result (void
    for none) into a QFuture<VelResult<Result>>.

    A generated operation makes one, sends the call with context() and
    callback() as its context object and callback, and returns start() with
    the reply:

    \code
    Velmora::VelFutureCall<Pet> call(this);
    return call.start(getPetByIdImpl(petId, options, call.context(), call.callback()));
    \endcode

    The future finishes exactly once, in the thread of the API object, with
    the record and the value the callback would have received: on success,
    on every failure, and with VelApiCall::Failure::ApiObjectDestroyed when
    the API object is destroyed first. QFuture::cancel() aborts the call;
    the future is then cancelled and, as Qt keeps no result in a cancelled
    future, holds none (an abort through VelAbortController instead
    finishes it with a VelResult whose failure is
    VelApiCall::Failure::Cancelled).
*/
template<typename Result>
class VelFutureCall : public VelFutureCallBase
{
public:
    /*!
        Prepares a call of an operation of \a api.
    */
    explicit VelFutureCall(VelBaseApi *api)
    {
        m_future = m_promise.future();
        watch(api, QFuture<void>(m_future));
        m_promise.start();
    }

    /*!
        The callback to hand to the operation, once: it finishes the future
        with what the call brought. The operation takes ownership of it.
    */
    QtPrivate::QSlotObjectBase *callback()
    {
        Finish finish{ std::move(m_promise), const_cast<QObject *>(context()) };
        if constexpr (std::is_void_v<Result>)
            return VelApiDispatcher::makeCallbackWithoutResult(std::move(finish));
        else
            return VelApiDispatcher::makeCallback<Result>(std::move(finish));
    }

    /*!
        Returns the future of the call whose reply is \a reply (null for a
        call that was not sent).
    */
    QFuture<VelResult<Result>> start(QNetworkReply *reply)
    {
        setReply(reply);
        return m_future;
    }

private:
    // Owns the promise and the watching object: a callback released without
    // running (its event loop gone) still finishes the future, cancelled,
    // and leaves nothing behind.
    struct Finish
    {
        QPromise<VelResult<Result>> promise;
        QObject *watch = nullptr;

        Finish(QPromise<VelResult<Result>> &&promise, QObject *watch)
            : promise(std::move(promise)), watch(watch)
        {
        }
        Finish(Finish &&other) noexcept
            : promise(std::move(other.promise)), watch(std::exchange(other.watch, nullptr))
        {
        }
        ~Finish()
        {
            if (watch)
                release(watch);
        }
        Finish(const Finish &) = delete;
        Finish &operator=(const Finish &) = delete;
        Finish &operator=(Finish &&) = delete;

        template<typename... Value>
        void operator()(const VelApiCall &call, const Value &...value)
        {
            // The watching object goes first: the future's end is no news
            // to it.
            release(std::exchange(watch, nullptr));
            promise.addResult(VelResult<Result>(call, value...));
            promise.finish();
        }
    };

    QPromise<VelResult<Result>> m_promise;
    QFuture<VelResult<Result>> m_future;
};

} // namespace Velmora

#endif // VELFUTURECALL_H
