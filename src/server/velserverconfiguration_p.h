#ifndef VELSERVERCONFIGURATION_P_H
#define VELSERVERCONFIGURATION_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of the server configuration implementation. It may change from version
// to version without notice.
//

#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include <QtCore/qmap.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

namespace Velmora {

class VelServerConfigurationPrivate : public QSharedData
{
public:
    QString urlTemplate;
    QString description;
    QMap<QString, VelServerVariable> variables;
};

} // namespace Velmora

#endif // VELSERVERCONFIGURATION_P_H
