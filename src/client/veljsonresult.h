#ifndef VELJSONRESULT_H
#define VELJSONRESULT_H

#include <Velmora/velapicall.h>
#include <Velmora/velresponsedecoder.h>

#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

namespace Velmora {

/*!
    \class Velmora::VelJsonResult
    The conversion of a JSON response into a result of type \c T, in the
    form VelApiDispatcher::sendWithCallbackObject() calls it.

    One type serves every operation with that result, so that a large API
    instantiates the dispatcher once per result type rather than once per
    operation. The members are filled with aggregate initialization:
    \code
    Velmora::VelJsonResult<Pet>{ { u"application/json"_s }, {}, u"Pet"_s }
    \endcode

    \sa VelResponseDecoder::decodeJson(), VelTextResult, VelFileResult
*/
template<typename T>
struct VelJsonResult
{
    /*! The media types the response may have. */
    QStringList mediaTypes;
    /*! The successful statuses whose response has no content. */
    QStringList emptyStatuses;
    /*! The name of \c T in the reasons of failures. */
    QString typeName;

    /*!
        Converts the body of \a call into \a result.
        \return \c false, with the failure recorded on \a call, when it does
        not convert.
    */
    bool operator()(VelApiCall &call, T &result) const
    {
        return VelResponseDecoder::decodeJson(call, result, mediaTypes, emptyStatuses, typeName);
    }
};

} // namespace Velmora

#endif // VELJSONRESULT_H
