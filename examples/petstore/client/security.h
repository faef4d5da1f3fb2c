#ifndef PETSTORE_SECURITY_H
#define PETSTORE_SECURITY_H

namespace Velmora {
class VelBaseApi;
class VelHttpRequestInput;
} // namespace Velmora

namespace Petstore {

// The security schemes of the API description. The API object keeps the
// credentials (setApiKey, setBearerToken, setUsername, setPassword) but
// never puts them on a request: each operation applies the schemes it
// requires with these functions. A credential that was never set adds
// nothing, and the server's refusal reaches the caller as an error.

// Scheme api_key: the key named "api_key" in the header api_key.
void applyApiKeyAuth(Velmora::VelHttpRequestInput &input, const Velmora::VelBaseApi &api);
// Scheme bearerAuth: "Authorization: Bearer <token>".
void applyBearerAuth(Velmora::VelHttpRequestInput &input, const Velmora::VelBaseApi &api);
// Scheme basicAuth: "Authorization: Basic <base64 of user:password>".
void applyBasicAuth(Velmora::VelHttpRequestInput &input, const Velmora::VelBaseApi &api);

} // namespace Petstore

#endif // PETSTORE_SECURITY_H
