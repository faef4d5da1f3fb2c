#ifndef VELHTTPFILEELEMENT_P_H
#define VELHTTPFILEELEMENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of VelHttpFileElement. It may change from version to version without
// notice.
//

#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

namespace Velmora {

class VelHttpFileElementPrivate : public QSharedData
{
public:
    VelHttpFileElementPrivate() = default;
    explicit VelHttpFileElementPrivate(const QString &localFilename) : localFilename(localFilename)
    {
    }
    // A detached copy carries every field, the temporary flag included, so
    // that it removes the file as well when it goes.
    VelHttpFileElementPrivate(const VelHttpFileElementPrivate &other) = default;
    ~VelHttpFileElementPrivate();

    VelHttpFileElementPrivate &operator=(const VelHttpFileElementPrivate &) = delete;

    QString variableName;
    QString localFilename;
    QString mimeType;
    bool isTemporary = false;
};

} // namespace Velmora

#endif // VELHTTPFILEELEMENT_P_H
