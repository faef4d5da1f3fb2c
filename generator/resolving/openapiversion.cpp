#include "openapiversion.h"

#include "documentset.h"

#include <QtCore/qregularexpression.h>

namespace Velmora::Generator {

std::optional<OpenApiVersion> checkOpenApiVersion(DocumentSet &documents)
{
    const NodeRef root = documents.root();
    if (!root.node->isMapping()) {
        documents.error(root, QStringLiteral("an OpenAPI description must be a mapping (a JSON "
                                             "object) at its top level"));
        return std::nullopt;
    }
    const NodeRef openapi = root.member(QStringLiteral("openapi"));
    if (openapi.isNull()) {
        const NodeRef swagger = root.member(QStringLiteral("swagger"));
        if (!swagger.isNull()) {
            documents.error(swagger, QStringLiteral("this is a Swagger %1 document; only OpenAPI "
                                                    "3.0, 3.1 and 3.2 descriptions are read "
                                                    "(convert it to OpenAPI 3 first)")
                                             .arg(swagger.node->text));
            return std::nullopt;
        }
        documents.error(root, QStringLiteral("the document has no 'openapi' field; it is not an "
                                             "OpenAPI 3 description"));
        return std::nullopt;
    }
    static const QRegularExpression pattern(QStringLiteral("^3\\.([0-2])(\\.[0-9]+)?(-.*)?$"));
    const QRegularExpressionMatch match = openapi.node->isScalar()
                                                  ? pattern.match(openapi.node->text)
                                                  : QRegularExpressionMatch();
    if (!match.hasMatch()) {
        documents.error(openapi, QStringLiteral("unsupported OpenAPI version '%1'; this generator "
                                                "reads 3.0, 3.1 and 3.2")
                                         .arg(openapi.node->text));
        return std::nullopt;
    }
    return OpenApiVersion{ 3, match.captured(1).toInt() };
}

} // namespace Velmora::Generator
