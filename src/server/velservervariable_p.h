#ifndef VELSERVERVARIABLE_P_H
#define VELSERVERVARIABLE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of the server variable implementation. It may change from version to
// version without notice.
//

#include <Velmora/velservervariable.h>

#include <QtCore/qset.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

namespace Velmora {

class VelServerVariablePrivate : public QSharedData
{
public:
    QString value;
    QString description;
    QSet<QString> enumValues;
};

} // namespace Velmora

#endif // VELSERVERVARIABLE_P_H
