#ifndef VELABORTCONTROLLER_H
#define VELABORTCONTROLLER_H

#include <Velmora/velmora_global.h>

#include <QtCore/qobject.h>

#include <memory>

/*!
    \file velabortcontroller.h
    Velmora::VelAbortController, which aborts the calls started with it.
*/

namespace Velmora {

class VelAbortControllerPrivate;

/*!
    \class Velmora::VelAbortController
    Aborts every call started with it: hand it to the calls through
    VelCallOptions::setAbortController() and call abort() when they are no
    longer wanted (a page closed, a search typed over).

    \code
    auto *controller = new Velmora::VelAbortController(this);
    Velmora::VelCallOptions options;
    options.setAbortController(controller);
    client.pet().findPetsByStatus(parameters, options);
    client.store().getInventory(options);
    ...
    controller->abort(); // both end with VelApiCall::Failure::Cancelled
    \endcode

    Each call still finishes exactly once: its callback runs, or its future
    finishes, with VelApiCall::Failure::Cancelled (calls that have finished
    already are left as they are). A controller that has aborted stays
    aborted: a call started with it later is not sent and fails the same
    way, from the event loop. Use a new controller for new calls.

    abort() may be called from any thread; the calls end in the threads of
    their API objects.
*/
class VELMORA_EXPORT VelAbortController : public QObject
{
    Q_OBJECT

public:
    /*!
        Constructs a controller that has not aborted, with the QObject parent
        \a parent.
    */
    explicit VelAbortController(QObject *parent = nullptr);
    /*!
        Destroys the controller; the calls started with it go on.
    */
    ~VelAbortController() override;

    /*!
        Whether abort() was called.
    */
    bool isAborted() const;

public Q_SLOTS:
    /*!
        Aborts every pending call started with this controller and keeps
        the controller aborted. Calling it again does nothing.
    */
    void abort();

Q_SIGNALS:
    /*!
        Emitted once, by the first abort().
    */
    void aborted();

private:
    Q_DISABLE_COPY_MOVE(VelAbortController)

    std::unique_ptr<VelAbortControllerPrivate> d;
};

} // namespace Velmora

#endif // VELABORTCONTROLLER_H
