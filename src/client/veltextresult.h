#ifndef VELTEXTRESULT_H
#define VELTEXTRESULT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

namespace Velmora {

class VelApiCall;

/*!
    \class Velmora::VelTextResult
    The conversion of a text response into a QString, in the form
    VelApiDispatcher::sendWithCallbackObject() calls it.

    \sa VelResponseDecoder::decodeText(), VelJsonResult, VelFileResult
*/
struct VELMORA_EXPORT VelTextResult
{
    /*! The media types the response may have. */
    QStringList mediaTypes;
    /*! The successful statuses whose response has no content. */
    QStringList emptyStatuses;

    /*!
        Converts the body of \a call, decoded as UTF-8, into \a result.
        \return \c false, with the failure recorded on \a call, when the
        media type is not accepted.
    */
    bool operator()(VelApiCall &call, QString &result) const;
};

} // namespace Velmora

#endif // VELTEXTRESULT_H
