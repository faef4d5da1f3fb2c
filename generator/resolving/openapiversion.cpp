/*
 * Reads the version a description declares at its root and decides whether the generator takes it.
 * A `swagger` field is looked at only when there is no `openapi` field, and each refusal is
 * reported at the node that caused it. The root has to be loaded first, since its node is used
 * without a test.
 */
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
            // Compares the text as written, so an unquoted 2.0, which YAML reads as a number,
            // passes like a quoted one.
            if (swagger.node->isScalar() && swagger.node->text == QLatin1String("2.0"))
                return OpenApiVersion{ 2, 0 };
            documents.error(swagger, QStringLiteral("unsupported Swagger version '%1'; this "
                                                    "generator reads Swagger 2.0 and OpenAPI "
                                                    "3.0, 3.1 and 3.2")
                                             .arg(swagger.node->text));
            return std::nullopt;
        }
        documents.error(root, QStringLiteral("the document has no 'openapi' or 'swagger' field; "
                                             "it is not an OpenAPI description"));
        return std::nullopt;
    }
    // Takes 3.0, 3.1.0 and 3.2.0-rc1 but not 3.3 or 3.10: after the one digit only a dot with
    // digits, a hyphen or the end may follow.
    static const QRegularExpression pattern(QStringLiteral("^3\\.([0-2])(\\.[0-9]+)?(-.*)?$"));
    // A sequence or mapping gets an empty match and so falls into the error below.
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
