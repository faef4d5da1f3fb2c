#ifndef VELMORA_GENERATOR_OPERATIONPLAN_H
#define VELMORA_GENERATOR_OPERATIONPLAN_H

#include "modelplan.h"

#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <vector>

namespace Velmora::Generator {

// One variable of a server URL template (OpenAPI Specification, "Server
// Variable Object").
struct ServerVariablePlan
{
    QString name;
    QString defaultValue;
    QString description;
    QStringList enumValues;
};

// One server an operation may be sent to. A relative URL (such as /v2) is
// written as {origin}/v2 with the variable origin, which the caller sets to
// where the description is served.
struct ServerPlan
{
    QString urlTemplate;
    QString description;
    std::vector<ServerVariablePlan> variables;
};

// One parameter of an operation (OpenAPI Specification, "Parameter Object").
struct ParameterPlan
{
    enum class Location { Path, Query, Header, Cookie };

    QString name; // as on the wire
    QString identifier; // the C++ argument or member
    Location location = Location::Query;
    bool required = false;
    QString style;
    bool explode = false;
    bool allowReserved = false;
    // Set for a parameter described by `content`: the value is sent as the
    // text of this media type (JSON) instead of in a style.
    QString contentMediaType;
    // Set for a Swagger 2.0 collectionFormat that no style says (tsv, say):
    // the items go as one value, joined with this text.
    QString delimiter;
    ValueFacts facts;
    QString description;
    bool deprecated = false;
};

// The word of a parameter's location: path, query, header or cookie.
inline QString locationName(ParameterPlan::Location location)
{
    switch (location) {
    case ParameterPlan::Location::Path:
        return QStringLiteral("path");
    case ParameterPlan::Location::Query:
        return QStringLiteral("query");
    case ParameterPlan::Location::Header:
        return QStringLiteral("header");
    case ParameterPlan::Location::Cookie:
        return QStringLiteral("cookie");
    }
    return QString();
}

// How one property of a form or multipart body is sent: the "Encoding
// Object" of the OpenAPI Specification. The properties themselves are those
// of the body's model.
struct EncodingPlan
{
    QString contentType; // empty for the default of the property's type
    QString style = QStringLiteral("form");
    bool explode = true;
    bool allowReserved = false;
    // As ParameterPlan::delimiter.
    QString delimiter;
};

// The request body of an operation (OpenAPI Specification, "Request Body
// Object"), in the media type the operation sends.
struct BodyPlan
{
    enum class Kind { None, Json, FormUrlEncoded, Multipart, Binary, Text };

    Kind kind = Kind::None;
    QString mediaType;
    // Further media types of the same kind the caller may send instead.
    QStringList alternativeMediaTypes;
    bool required = false;
    QString identifier = QStringLiteral("body");
    ValueFacts facts;
    QString description;
    // Form and multipart bodies: the encoding of properties, by JSON name.
    QMap<QString, EncodingPlan> encodings;
};

// What a response of one status carries.
struct ResponsePlan
{
    enum class Kind { None, Json, Text, Binary };

    QString status; // 200, 2XX or default
    Kind kind = Kind::None;
    QStringList mediaTypes;
    ValueFacts facts;
    QString description;
};

// A security scheme an operation may apply (OpenAPI Specification,
// "Security Scheme Object").
struct SecuritySchemePlan
{
    // In the order of VelSecurityScheme::Kind.
    enum class Kind { ApiKeyHeader, ApiKeyQuery, ApiKeyCookie, Basic, Bearer, Http, MutualTls };

    QString name; // the scheme's name under components/securitySchemes
    Kind kind = Kind::Bearer;
    // apiKey: the header, query or cookie name; http other than basic and
    // bearer: the authentication scheme as the description writes it.
    QString parameterName;
};

// A response status as it stands in generated names: a code or range as
// written (404, 4XX), Default for default.
inline QString statusName(const QString &status)
{
    return status == QLatin1String("default") ? QStringLiteral("Default") : status.toUpper();
}

struct OperationPlan
{
    QString key; // the operationId, or the method name when there is none
    QString method; // upper case
    QString path;
    QString identifier; // lower camel case: the method name
    QString origin; // file and JSON pointer
    QStringList tags; // every tag, in the order of the description
    QString summary;
    QString description;
    bool deprecated = false;

    std::vector<ParameterPlan> parameters;
    BodyPlan body;
    // The body in the first media type of each other kind the description
    // offers (form, multipart, text, binary beside JSON, say): each becomes
    // a method of its own, the operation's name followed by As and the kind.
    std::vector<BodyPlan> bodyVariants;
    // Set on such a method: the operation it sends another way. It shares
    // the operation's key, servers and error accessors.
    QString variantOf;

    // The response that makes the typed result, the successful responses
    // without content (2xx ones documented without, and 204, 205 and 304,
    // which never carry any), and the documented error responses.
    ResponsePlan success;
    QStringList emptySuccessStatuses;
    std::vector<ResponsePlan> errors;

    // Alternatives of requirements: each a list of scheme indexes (all of
    // them apply); an empty alternative is the optional {}; no alternatives
    // at all: the operation is sent without credentials.
    std::vector<QList<int>> security;
    // The description declares no security at all (no schemes, no
    // requirements): the operation applies the API object's default
    // security (VelSecurityScheme::applyDefaultSecurity()).
    bool defaultSecurity = false;

    // Index into ApiPlan::serverLists.
    int servers = 0;

    // The headers documented for its responses (OpenAPI Specification,
    // "Header Object"), each once by name, Content-Type left out; the
    // location is Header, the style simple. A type the header text does not
    // convert into (objects, binary) is taken as the text.
    std::vector<ParameterPlan> responseHeaders;

    // The namespace-level structure of the optional parameters (the class
    // holds an alias named after the method), when the operation has any.
    QString parametersName;
    // The namespace-level structure of the response headers, when any.
    QString responseHeadersName;

    // Whether the operation takes a parameters structure: optional
    // parameters, an optional body or a choice of the body's media type.
    bool hasOptionalPart() const
    {
        for (const ParameterPlan &parameter : parameters) {
            if (!parameter.required)
                return true;
        }
        return (body.kind != BodyPlan::Kind::None && !body.required)
               || !body.alternativeMediaTypes.isEmpty();
    }
};

// One generated API class: the operations of one tag.
struct ApiClassPlan
{
    QString name;
    QString fileBaseName;
    // The member function of the client object that hands the class out:
    // the tag in lower camel case.
    QString accessor;
    QString tag;
    QString description;
    std::vector<OperationPlan> operations;
};

struct ApiPlan
{
    std::vector<ApiClassPlan> classes;
    std::vector<SecuritySchemePlan> schemes;
    // Distinct lists of servers, shared by the operations that use them.
    std::vector<std::vector<ServerPlan>> serverLists;
    // The client object, which shares its settings with an object of every
    // class (Client, numbered when a model or class has the name).
    QString clientName;
    QString clientFileBaseName;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_OPERATIONPLAN_H
