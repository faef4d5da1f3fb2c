/*
 * Forwards the call, with its list of content-free statuses, to VelResponseDecoder::decodeFile()
 * and returns its verdict.
 */
#include <Velmora/velfileresult.h>

#include <Velmora/velresponsedecoder.h>

namespace Velmora {

bool VelFileResult::operator()(VelApiCall &call, VelHttpFileElement &result) const
{
    return VelResponseDecoder::decodeFile(call, result, emptyStatuses);
}

} // namespace Velmora
