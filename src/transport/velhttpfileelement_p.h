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

#include <memory>

namespace Velmora {

// Removes a temporary file when the last record that holds it as temporary
// goes. Records detached from one another share one owner, so a setter on a
// copy never removes the file while another element still relies on it.
class VelTemporaryFileOwner
{
public:
    explicit VelTemporaryFileOwner(const QString &path) : path(path) { }
    ~VelTemporaryFileOwner();

    VelTemporaryFileOwner(const VelTemporaryFileOwner &) = delete;
    VelTemporaryFileOwner &operator=(const VelTemporaryFileOwner &) = delete;

    const QString path;
    bool armed = true;
};

class VelHttpFileElementPrivate : public QSharedData
{
public:
    VelHttpFileElementPrivate() = default;
    explicit VelHttpFileElementPrivate(const QString &localFilename) : localFilename(localFilename)
    {
    }
    // A detached copy carries every field, the temporary flag included, and
    // shares the owner of the temporary file.
    VelHttpFileElementPrivate(const VelHttpFileElementPrivate &other) = default;
    ~VelHttpFileElementPrivate() = default;

    VelHttpFileElementPrivate &operator=(const VelHttpFileElementPrivate &) = delete;

    QString variableName;
    QString localFilename;
    QString mimeType;
    bool isTemporary = false;
    std::shared_ptr<VelTemporaryFileOwner> temporaryFile; // set while isTemporary is true
};

} // namespace Velmora

#endif // VELHTTPFILEELEMENT_P_H
