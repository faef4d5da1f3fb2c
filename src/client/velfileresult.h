#ifndef VELFILERESULT_H
#define VELFILERESULT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qstringlist.h>

namespace Velmora {

class VelApiCall;
class VelHttpFileElement;

/*!
    \class Velmora::VelFileResult
    The conversion of a binary response, received into a file, into a
    VelHttpFileElement, in the form VelApiDispatcher::sendWithCallbackObject()
    calls it with VelApiDispatcher::ReceivesFiles.

    \sa VelResponseDecoder::decodeFile(), VelJsonResult, VelTextResult
*/
struct VELMORA_EXPORT VelFileResult
{
    /*! The successful statuses whose response has no content. */
    QStringList emptyStatuses;

    /*!
        Hands over the file received for \a call as \a result.
        \return \c false, with the failure recorded on \a call, when none
        arrived.
    */
    bool operator()(VelApiCall &call, VelHttpFileElement &result) const;
};

} // namespace Velmora

#endif // VELFILERESULT_H
