#ifndef VELBASEAPI_P_H
#define VELBASEAPI_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of the base API object. It may change from version to version without
// notice.
//

#include <Velmora/velbaseapi.h>

#include "velapisettings_p.h"
#include "velpendingcalls_p.h"

#include <QtCore/qmap.h>

#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace Velmora {

class VelBaseApiPrivate
{
public:
    // Shared with the other API objects of a generated client.
    std::shared_ptr<VelApiSettings> settings;
    QMap<QNetworkReply *, VelBaseApi::VelCallerInfo> callerInfos;

    // The calls sent through this API object by VelApiDispatcher that have
    // not finished. It goes with this record, at the start of the API
    // object's destruction, while the replies and the contexts still live;
    // it reads no other field. Another object sharing the settings keeps its
    // own calls.
    VelPendingCalls pendingCalls;

    static VelBaseApiPrivate *get(VelBaseApi *api) { return api->d.get(); }
};

} // namespace Velmora

#endif // VELBASEAPI_P_H
