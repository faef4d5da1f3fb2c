#ifndef VELMEDIATYPE_P_H
#define VELMEDIATYPE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It holds what the call record
// and the response decoder share about media types. It may change from
// version to version without notice.
//

#include <QtCore/qstringview.h>

namespace Velmora {

// Whether the media type actual of a response is the one accepted names:
// "image/*" accepts every image type, "*/*" everything. Both sides are
// lower case, without parameters.
inline bool mediaTypeMatches(QStringView accepted, QStringView actual)
{
    if (accepted == u"*/*")
        return true;
    if (accepted.endsWith(u"/*"))
        return actual.startsWith(accepted.chopped(1));
    return accepted == actual;
}

} // namespace Velmora

#endif // VELMEDIATYPE_P_H
