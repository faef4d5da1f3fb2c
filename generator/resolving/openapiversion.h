#ifndef VELMORA_GENERATOR_OPENAPIVERSION_H
#define VELMORA_GENERATOR_OPENAPIVERSION_H

#include <optional>

namespace Velmora::Generator {

class DocumentSet;

// The version an OpenAPI description declares in its `openapi` field.
struct OpenApiVersion
{
    int major = 3;
    int minor = 0;

    // OpenAPI 3.1 and later take schemas as JSON Schema 2020-12: `type`
    // lists, `const`, `$ref` with sibling keywords, `$defs`.
    bool schemasAreJsonSchema() const { return minor >= 1; }
};

// Reads the version of the root document; reports a missing or unsupported
// version, or a Swagger 2.0 document, and then gives nothing.
std::optional<OpenApiVersion> checkOpenApiVersion(DocumentSet &documents);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_OPENAPIVERSION_H
