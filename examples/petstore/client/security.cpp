/*
 * Copies credentials held by the API object into the headers of one request, appending without
 * replacing earlier entries.
 */
#include "security.h"

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>

using namespace Qt::StringLiterals;
using namespace Velmora;

namespace Petstore {

void applyApiKeyAuth(VelHttpRequestInput &input, const VelBaseApi &api)
{
    // Only an absent key skips the header; a present but empty one is still sent.
    if (const std::optional<QString> key = api.apiKey(u"api_key"_s))
        input.headers().append("api_key"_L1, *key);
}

void applyBearerAuth(VelHttpRequestInput &input, const VelBaseApi &api)
{
    if (!api.bearerToken().isEmpty())
        input.headers().append(QHttpHeaders::WellKnownHeader::Authorization,
                               "Bearer "_L1 + api.bearerToken());
}

void applyBasicAuth(VelHttpRequestInput &input, const VelBaseApi &api)
{
    // The user name alone decides: "ann" with an empty password still sends "ann:", encoded as
    // YW5uOg==.
    if (api.username().isEmpty())
        return;
    const QByteArray credentials = (api.username() + u':' + api.password()).toUtf8();
    input.headers().append(QHttpHeaders::WellKnownHeader::Authorization,
                           "Basic "_ba + credentials.toBase64());
}

} // namespace Petstore
