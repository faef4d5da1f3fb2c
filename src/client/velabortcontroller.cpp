#include <Velmora/velabortcontroller.h>

#include <atomic>

namespace Velmora {

class VelAbortControllerPrivate
{
public:
    // Atomic: abort() may come from another thread than the calls' checks.
    std::atomic<bool> aborted{ false };
};

VelAbortController::VelAbortController(QObject *parent)
    : QObject(parent), d(std::make_unique<VelAbortControllerPrivate>())
{
}

VelAbortController::~VelAbortController() = default;

bool VelAbortController::isAborted() const
{
    return d->aborted.load();
}

void VelAbortController::abort()
{
    if (d->aborted.exchange(true))
        return;
    Q_EMIT aborted();
}

} // namespace Velmora
