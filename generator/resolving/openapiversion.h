#ifndef VELMORA_GENERATOR_OPENAPIVERSION_H
#define VELMORA_GENERATOR_OPENAPIVERSION_H

#include <optional>

namespace Velmora::Generator {

class DocumentSet;

// The version an OpenAPI description declares in its `openapi` field, or
// 2.0 for a Swagger 2.0 description (`swagger: "2.0"`).
struct OpenApiVersion
{
    int major = 3;
    int minor = 0;

    bool isSwagger2() const { return major == 2; }

    // OpenAPI 3.1 and later take schemas as JSON Schema 2020-12: `type`
    // lists, `const`, `$ref` with sibling keywords, `$defs`.
    bool schemasAreJsonSchema() const { return minor >= 1; }
};

// Reads the version of the root document; reports a missing or unsupported
// version and then gives nothing.
std::optional<OpenApiVersion> checkOpenApiVersion(DocumentSet &documents);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_OPENAPIVERSION_H
