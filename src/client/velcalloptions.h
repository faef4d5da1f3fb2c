#ifndef VELCALLOPTIONS_H
#define VELCALLOPTIONS_H

#include <Velmora/velmora_global.h>

#include <QtCore/qanystringview.h>
#include <QtCore/qlist.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtNetwork/qhttpheaders.h>

#include <chrono>
#include <utility>

/*!
    \file velcalloptions.h
    Velmora::VelCallOptions, what one call of an operation sends or does
    beyond the settings of its API object.
*/

namespace Velmora {

class VelAbortController;
class VelCallOptionsPrivate;

/*!
    \class Velmora::VelCallOptions
    What one call of an operation sends or does beyond the settings of its
    API object: extra headers, a transfer timeout and an abort controller.

    Every generated operation takes one as its last, optional argument. It
    applies to that call only and never changes the API object:

    \code
    Velmora::VelCallOptions options;
    options.setHeader("Idempotency-Key", key);
    options.setTransferTimeout(std::chrono::seconds(5));
    client.pet().addPet(pet, options).then(this, [](const Velmora::VelResult<Pet> &result) {
        ...
    });
    \endcode

    Headers are added to the common headers of the API object
    (VelBaseApi::setHeader()) for the call, a header of the same name
    (compared without regard to case) taking the place of the common one,
    and go out as the common headers do: the operation's own headers
    (parameters, Accept, credentials) are merged with them, cookies joined.
    A name or value that is not valid in HTTP (a line break, a control
    character) is not dropped: the call is not sent, and it fails with
    VelApiCall::Failure::InvalidRequest naming the header. Like common
    headers, these are not hidden from the VelApiCall record; credentials
    belong in the API object's settings.

    VelCallOptions is an implicitly shared value class; a default-constructed
    one holds no record and costs nothing to pass.

    \sa VelAbortController
*/
class VELMORA_EXPORT VelCallOptions
{
public:
    /*!
        Constructs options that add nothing: no headers, the API object's
        timeout, no abort controller.
    */
    VelCallOptions() noexcept;
    /*!
        Constructs a copy of \a other that shares its record.
    */
    VelCallOptions(const VelCallOptions &other) noexcept;
    /*!
        Constructs options that take over the record of \a other, which is
        left as default-constructed options.
    */
    VelCallOptions(VelCallOptions &&other) noexcept;
    /*!
        Makes these options share the record of \a other and returns a
        reference to them.
    */
    VelCallOptions &operator=(const VelCallOptions &other) noexcept;
    /*!
        Exchanges the records of these options and \a other and returns a
        reference to them.
    */
    VelCallOptions &operator=(VelCallOptions &&other) noexcept;
    /*!
        Destroys the options; the record goes with its last holder.
    */
    ~VelCallOptions();

    /*!
        Exchanges the records of these options and \a other; never fails.
    */
    void swap(VelCallOptions &other) noexcept { d.swap(other.d); }

    /*!
        Sends the header \a name with \a value on the call, replacing a value
        these options hold for that name (names compare without regard to
        case). The text is checked when the call is made.
    */
    void setHeader(QAnyStringView name, QAnyStringView value);
    /*!
        Sends the well-known header \a name with \a value on the call; the
        same as the overload that takes the name as text.
    */
    void setHeader(QHttpHeaders::WellKnownHeader name, QAnyStringView value);
    /*!
        Removes the header \a name from these options (the common header of
        that name, if any, is sent again).
    */
    void removeHeader(QAnyStringView name);
    /*!
        The headers of these options, as name and value, in the order they
        were first set.
    */
    QList<std::pair<QString, QString>> headers() const;

    /*!
        Sets the transfer timeout of the call to \a timeout: the call fails
        with VelApiCall::Failure::Timeout when no data moves for that long.
        Zero (the default) keeps the timeout of the API object
        (VelBaseApi::setTimeOut()).
    */
    void setTransferTimeout(std::chrono::milliseconds timeout);
    /*!
        The transfer timeout of the call; zero for the API object's.
    */
    std::chrono::milliseconds transferTimeout() const;

    /*!
        Lets \a controller abort the call: VelAbortController::abort() ends
        it with VelApiCall::Failure::Cancelled, and a call started with a
        controller that has aborted already is not sent and fails the same
        way. The options do not own the controller; null (the default) sets
        none. A controller destroyed before the call starts counts as none.
    */
    void setAbortController(VelAbortController *controller);
    /*!
        The abort controller of the call; null when none is set or it is
        gone.
    */
    VelAbortController *abortController() const;

private:
    VelCallOptionsPrivate *record();

    QSharedDataPointer<VelCallOptionsPrivate> d;
};

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelCallOptions)

#endif // VELCALLOPTIONS_H
