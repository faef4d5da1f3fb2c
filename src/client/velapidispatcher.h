#ifndef VELAPIDISPATCHER_H
#define VELAPIDISPATCHER_H

#include <Velmora/velapicall.h>
#include <Velmora/velcalloptions.h>
#include <Velmora/velmora_global.h>

#include <QtCore/qflags.h>
#include <QtCore/qobject.h>
#include <QtCore/qstring.h>

#include <type_traits>
#include <utility>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Velmora {

class VelBaseApi;
class VelHttpRequestInput;

/*!
    Sends one call of a generated operation and finishes it: the steps every
    operation shares, from the selected server to the callback.

    A generated operation serializes its parameters, describes the request in
    a VelHttpRequestInput (credentials included) and hands it to send(). The
    dispatcher then, in this order: makes the operation's selected server the
    base URL of the API object's request factory
    (VelBaseApi::setBaseServerUrl()); builds the request and its body with
    VelHttpRequestWorker::getNetworkRequest() from the factory and the
    compression switches of that moment; sends them with
    VelBaseApi::execute(); parks the context object and callback under the
    reply with VelBaseApi::setCallerInfo(). When the reply has finished it
    takes the callback back with VelBaseApi::takeCallerInfo(), decodes the
    response with VelHttpRequestWorker::parseResponse(), fills a VelApiCall,
    converts the body into the operation's result and runs the callback.

    What a caller can rely on:
    - The callback runs at most once, in the thread of the API object (the
        context object must live there too), and only while its context
        object lives. A null context stands for the API object itself. A
        callback whose context is destroyed first never runs; it is released
        with the call, so nothing it holds leaks.
    - While its context lives, the callback runs exactly once: on success,
        on an HTTP error status, on a network error, on a transfer timeout
        (reported as VelApiCall::Failure::Timeout with
        QNetworkReply::TimeoutError on every supported Qt version), after
        abort() on the reply (VelApiCall::Failure::Cancelled; also, queued,
        when the reply is deleted before it finished, for example with a
        replaced access manager), when the body does not convert, and when
        the request could not be sent at all.
    - When the API object is destroyed with calls pending, the callback of
        each pending call whose context is another object runs once, queued
        (from the event loop, never inside the destructor), with
        VelApiCall::Failure::ApiObjectDestroyed and
        QNetworkReply::OperationCanceledError. The replies are deleted. A
        callback whose context is the API object itself is released without
        running. To destroy the API object from inside a callback, use
        QObject::deleteLater(): Qt does not allow deleting the owner of a
        reply while that reply emits finished.
    - When the request could not be sent (the access manager returned no
        reply), send() returns null and the callback runs queued with
        VelApiCall::Failure::NetworkError.
    - A call that the operation refuses before sending, because its
        arguments do not make a valid request, goes through
        rejectWithHandler(): nothing is sent, null is returned and the
        callback runs queued with VelApiCall::Failure::InvalidRequest.
    - The options of one call (VelCallOptions) go into a copy of the
        request factory for that call alone. A header of theirs that is not
        valid in HTTP fails the call unsent with
        VelApiCall::Failure::InvalidRequest, and an abort controller that
        has aborted already with VelApiCall::Failure::Cancelled, both queued
        as for rejectWithHandler(). VelAbortController::abort() aborts the
        reply of every pending call started with it, in the reply's thread.
    - Each API object keeps its own pending calls, also when it shares its
        settings with others (a generated client object and the API objects
        of its tags).

    The returned reply is for progress signals and abort(); it is deleted
    after the call has finished, so keep it in a QPointer if it is used
    later. A transfer timeout is told from the caller's abort() on Qt
    versions that end both with QNetworkReply::OperationCanceledError by the
    time since the last upload or download activity of the reply: a reply
    cancelled after more than nine tenths of the transfer timeout without
    any data is reported as timed out.

    Redirects: a call whose request carries credentials (an Authorization
    or Cookie header, or a credential of the API object in a header or the
    query) follows a redirect within its origin with everything, and one to
    another origin (scheme, host or port) in a new request without the
    Authorization and Cookie headers and without the headers and query
    parameters that hold a credential; the method and body stay for 307
    and 308, otherwise a GET goes out, as Qt does it. The reply returned
    stays the handle of the call: abort() on it or its deletion cancels the
    call, and the progress of the new request arrives through it. A
    redirect from https to http, and a 307 or 308 to another origin with a
    multipart body (which cannot be read twice), are not followed: the call
    fails with VelApiCall::Failure::NetworkError and
    QNetworkReply::InsecureRedirectError or
    QNetworkReply::ContentReSendError. VelBaseApi::setCrossOriginRedirectCredentialsEnabled()
    lets every redirect keep the credentials; a redirect policy of the
    caller's own on the access manager or the request factory decides
    instead of this.

    Nothing is logged; credentials never reach the VelApiCall.

    \sa VelApiCall, VelBaseApi
*/
class VELMORA_EXPORT VelApiDispatcher
{
public:
    /*!
        What the dispatcher does with the response beyond decoding it.
    */
    enum Option {
        NoOption = 0x0, //!< The body stays in memory.
        ReceivesFiles = 0x1, //!< A successful body is streamed into the working directory.
        /*!
            A 304 (Not Modified), the answer to a conditional request that
            the operation documents, is a success without content rather
            than VelApiCall::Failure::HttpStatus.
        */
        NotModifiedIsSuccess = 0x2,
    };
    //! A combination of Option values.
    Q_DECLARE_FLAGS(Options, Option)

    /*!
        Sends the call of \a operation that \a input describes through \a api
        and returns its reply, or null when it could not be sent.

        \a callback is a function or lambda taking `const VelApiCall &` and
        `const Result &`, or fewer leading arguments. \a convert turns the
        decoded response into the result: it is called as
        `bool convert(VelApiCall &call, Result &result)`, only when the call
        has not failed so far (a 2xx status without network error, or a 304
        with NotModifiedIsSuccess). It
        returns false when the body does not make a result, after recording
        the failure with VelApiCall::setFailure() (when it records none, the
        failure is VelApiCall::Failure::UndecodableBody). On any failure the
        callback receives a default-constructed \c Result, never a result
        that looks like a success.

        With ReceivesFiles in \a options a successful response is streamed into
        a file in the working directory of \a api as it arrives (a
        VelHttpFileDownload is attached once a 2xx status other than 204 and
        205, which carry no content, is known) and
        reaches the callback as VelApiCall::receivedFiles(); the body of an
        error status stays in memory. The file is there only when the call
        succeeded: a transfer that breaks off or a body that does not decode
        leaves none, and a file that cannot be written is
        VelApiCall::Failure::FileNotWritten. A body decoded in memory is
        bounded by VelBaseApi::maxDecodedSize(), a received file by
        VelBaseApi::maxReceivedFileSize() (both as they are when the
        response arrives); past either, or when a stack of codings expands
        the body further than one coding can, the call fails with
        VelApiCall::Failure::BodyTooLarge.

        \a callOptions add headers, a transfer timeout or an abort controller
        to this call alone (see VelCallOptions): a header that is not valid
        in HTTP fails the call unsent with VelApiCall::Failure::InvalidRequest,
        and a controller that has aborted already with
        VelApiCall::Failure::Cancelled, both queued as for rejectWithHandler().

        \a api must not be null. \a input is consumed: a multipart body passes
        to the reply.
    */
    template<typename Result, typename Functor, typename Convert>
    static QNetworkReply *send(VelBaseApi *api, const QString &operation,
                               VelHttpRequestInput &input, const QObject *context,
                               Functor &&callback, Convert &&convert, Options options = NoOption,
                               const VelCallOptions &callOptions = VelCallOptions())
    {
        static_assert(!std::is_member_function_pointer_v<std::decay_t<Functor>>,
                      "The callback must be a function or a lambda");
        using Prototype = void (*)(const VelApiCall &, const Result &);
        return sendWithCallbackObject<Result>(
                api, operation, input, context,
                QtPrivate::makeCallableObject<Prototype>(std::forward<Functor>(callback)),
                std::forward<Convert>(convert), options, callOptions);
    }

    /*!
        The form of send() for an operation whose body is compiled apart from
        its callback's type: \a callback is a slot object made with
        makeCallback() (that is,
        `QtPrivate::makeCallableObject<void (*)(const VelApiCall &, const Result &)>()`)
        from a function or lambda. The dispatcher takes ownership of it.
        Otherwise as send().
    */
    template<typename Result, typename Convert>
    static QNetworkReply *sendWithCallbackObject(VelBaseApi *api, const QString &operation,
                                                 VelHttpRequestInput &input, const QObject *context,
                                                 QtPrivate::QSlotObjectBase *callback,
                                                 Convert &&convert, Options options = NoOption,
                                                 const VelCallOptions &callOptions
                                                 = VelCallOptions())
    {
        return sendWithHandler(api, operation, input, context,
                               resultHandler<Result>(callback, std::forward<Convert>(convert)),
                               options, callOptions);
    }

    /*!
        Sends the call of an operation without a result (no content, or a
        result the caller reads from the VelApiCall itself). \a callback
        takes `const VelApiCall &` or nothing. Otherwise as send().
    */
    template<typename Functor>
    static QNetworkReply *sendWithoutResult(VelBaseApi *api, const QString &operation,
                                            VelHttpRequestInput &input, const QObject *context,
                                            Functor &&callback, Options options = NoOption,
                                            const VelCallOptions &callOptions = VelCallOptions())
    {
        static_assert(!std::is_member_function_pointer_v<std::decay_t<Functor>>,
                      "The callback must be a function or a lambda");
        using Prototype = void (*)(const VelApiCall &);
        return sendWithHandler(
                api, operation, input, context,
                QtPrivate::makeCallableObject<Prototype>(std::forward<Functor>(callback)), options,
                callOptions);
    }

    /*!
        The form of send() that the templates build on: \a handler is a slot
        object called with one argument, a `VelApiCall &`, exactly as the
        callback of send() is called (at most once, in its context). The
        dispatcher takes ownership of \a handler.
    */
    static QNetworkReply *sendWithHandler(VelBaseApi *api, const QString &operation,
                                          VelHttpRequestInput &input, const QObject *context,
                                          QtPrivate::QSlotObjectBase *handler, Options options,
                                          const VelCallOptions &callOptions = VelCallOptions());

    /*!
        Returns the slot object of \a callback for an operation with a result
        of type \c Result, as sendWithCallbackObject() takes it: \a callback is
        a function or lambda taking `const VelApiCall &` and `const Result &`,
        or fewer leading arguments. The caller owns the slot object until it
        passes it on.

        Generated operations make it in their header, where the callback's
        type is known, and hand it to a body compiled once.
    */
    template<typename Result, typename Functor>
    static QtPrivate::QSlotObjectBase *makeCallback(Functor &&callback)
    {
        static_assert(!std::is_member_function_pointer_v<std::decay_t<Functor>>,
                      "The callback must be a function or a lambda");
        using Prototype = void (*)(const VelApiCall &, const Result &);
        return QtPrivate::makeCallableObject<Prototype>(std::forward<Functor>(callback));
    }

    /*!
        Returns the slot object of \a callback for an operation without a
        result, as sendWithHandler() takes it: \a callback takes
        `const VelApiCall &` or nothing. Otherwise as makeCallback().
    */
    template<typename Functor>
    static QtPrivate::QSlotObjectBase *makeCallbackWithoutResult(Functor &&callback)
    {
        static_assert(!std::is_member_function_pointer_v<std::decay_t<Functor>>,
                      "The callback must be a function or a lambda");
        using Prototype = void (*)(const VelApiCall &);
        return QtPrivate::makeCallableObject<Prototype>(std::forward<Functor>(callback));
    }

    /*!
        Fails the call of \a operation without sending anything, for a
        request that cannot be built from the caller's arguments (such as a
        header parameter whose value holds a line break): \a handler runs
        once, queued, with a VelApiCall whose failure is
        VelApiCall::Failure::InvalidRequest and whose reason is
        "The request of <operation> was not sent: <reason>". The record
        holds the operation and \a method; its URL and request headers are
        empty, its network error is QNetworkReply::NoError and its HTTP status
        0. The context rules are those of sendWithHandler(). The dispatcher
        takes ownership of \a handler.

        \return null, as send() does for a request that could not be sent.
    */
    static QNetworkReply *rejectWithHandler(VelBaseApi *api, const QString &operation,
                                            const QString &method, const QString &reason,
                                            const QObject *context,
                                            QtPrivate::QSlotObjectBase *handler);

    /*!
        The form of rejectWithHandler() for an operation with a result of
        type \c Result: \a callback is a slot object made with makeCallback()
        and receives a default-constructed \c Result. The dispatcher takes
        ownership of \a callback.
    */
    template<typename Result>
    static QNetworkReply *rejectWithCallbackObject(VelBaseApi *api, const QString &operation,
                                                   const QString &method, const QString &reason,
                                                   const QObject *context,
                                                   QtPrivate::QSlotObjectBase *callback)
    {
        // A rejected call never succeeds, so the conversion never runs.
        return rejectWithHandler(
                api, operation, method, reason, context,
                resultHandler<Result>(callback, [](VelApiCall &, Result &) { return false; }));
    }

    /*!
        Records on \a call, unless it already failed, that its body does not
        convert into the operation's result: VelApiCall::Failure::UndecodableBody
        with the reason "The response of <operation> does not convert into its
        result".
    */
    static void markUnconverted(VelApiCall &call);

private:
    // The handler that converts the body with convert and calls the
    // callback with the result, default-constructed unless the call
    // succeeded.
    template<typename Result, typename Convert>
    static QtPrivate::QSlotObjectBase *resultHandler(QtPrivate::QSlotObjectBase *callback,
                                                     Convert &&convert)
    {
        QtPrivate::SlotObjSharedPtr user{ QtPrivate::SlotObjUniquePtr(callback) };
        auto finish = [user, convert = std::forward<Convert>(convert)](VelApiCall &call) mutable {
            Result result{};
            if (call.isSuccess() && !convert(call, result)) {
                markUnconverted(call);
                result = Result{};
            }
            void *argv[] = { nullptr, &call, &result };
            user->call(nullptr, argv);
        };
        return QtPrivate::makeCallableObject<void (*)(VelApiCall &)>(std::move(finish));
    }
};

} // namespace Velmora

Q_DECLARE_OPERATORS_FOR_FLAGS(Velmora::VelApiDispatcher::Options)

#endif // VELAPIDISPATCHER_H
