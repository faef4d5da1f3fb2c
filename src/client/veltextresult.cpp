/*
 * Hands the call and the two configured lists to VelResponseDecoder::decodeText() and returns its
 * result.
 */
#include <Velmora/veltextresult.h>

#include <Velmora/velresponsedecoder.h>

namespace Velmora {

bool VelTextResult::operator()(VelApiCall &call, QString &result) const
{
    return VelResponseDecoder::decodeText(call, result, mediaTypes, emptyStatuses);
}

} // namespace Velmora
