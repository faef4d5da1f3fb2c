#ifndef VELCALLOPTIONS_P_H
#define VELCALLOPTIONS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of the call options. It may change from version to version without
// notice.
//

#include <Velmora/velabortcontroller.h>
#include <Velmora/velcalloptions.h>

#include <QtCore/qlist.h>
#include <QtCore/qpointer.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

#include <chrono>
#include <utility>

namespace Velmora {

class VelCallOptionsPrivate : public QSharedData
{
public:
    QList<std::pair<QString, QString>> headers;
    std::chrono::milliseconds transferTimeout{ 0 };
    QPointer<VelAbortController> abortController;
};

} // namespace Velmora

#endif // VELCALLOPTIONS_P_H
