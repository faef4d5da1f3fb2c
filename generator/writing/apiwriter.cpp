#include "apiwriter.h"

#include "clientwriter.h"
#include "cppliterals.h"
#include "cpptypes.h"
#include "includelayout.h"
#include "modelwriter.h"

#include "../planning/identifiers.h"
#include "../planning/modelplanner.h"

#include <QtCore/qset.h>

#include <algorithm>

namespace Velmora::Generator {

namespace {

// The statement that joins the items of json with delimiter (a Swagger 2.0
// collectionFormat that no style says) into the value `joined`.
QString joinedItemsStatement(const QString &indent, const QString &json, const QString &delimiter)
{
    return wrappedCall(indent,
                       QStringLiteral("const QJsonValue joined = "
                                      "Velmora::VelParameterWriter::joinedItems"),
                       { json, stringLiteral(delimiter) }, QStringLiteral(";"))
           + QStringLiteral("\n");
}

const QString nl = QStringLiteral("\n");

bool hasHeaderParameter(const OperationPlan &operation)
{
    return std::any_of(
            operation.parameters.begin(), operation.parameters.end(),
            [](const ParameterPlan &p) { return p.location == ParameterPlan::Location::Header; });
}

// What the class comment says about credentials.
QString credentialsProse(const ApiClassPlan &api)
{
    const auto undeclared
            = [](const OperationPlan &operation) { return operation.defaultSecurity; };
    QString prose;
    if (std::any_of(api.operations.begin(), api.operations.end(), undeclared)) {
        prose = QStringLiteral("The description declares no security. Every operation that "
                               "does not say otherwise sends the credentials of the schemes set "
                               "with setDefaultSecurity() or, without them, the bearer token of "
                               "setBearerToken() as an Authorization header, else HTTP basic "
                               "from setUsername() and setPassword().");
    } else {
        prose = QStringLiteral("Credentials come from setApiKey() (under the name of the "
                               "security scheme), setHttpCredential() (HTTP schemes other than "
                               "basic and bearer, under the name of the security scheme), "
                               "setBearerToken() (bearer, OAuth 2 and OpenID Connect), "
                               "setUsername() with setPassword() (basic) and the local "
                               "certificate of setSslConfiguration() (mutual TLS). An operation "
                               "applies the first alternative of its security requirements "
                               "whose credentials are all set, and nothing when none is.");
    }
    return prose
           + QStringLiteral(" A credential that cannot be sent in a header fails the call with "
                            "VelApiCall::Failure::InvalidRequest. Credentials are never logged, "
                            "every VelApiCall hides them, and a redirect to another origin goes "
                            "on without them.\n\n");
}

// Whether the operation can refuse to send a call: a header parameter or a
// credential that is not a valid header value.
bool mayRefuseHeaders(const OperationPlan &operation)
{
    return hasHeaderParameter(operation) || !operation.security.empty()
           || operation.defaultSecurity;
}

// True when no line of code passes the column limit.
bool fitsColumnLimit(const QString &code)
{
    const QStringList lines = code.split(u'\n');
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString &line) { return line.size() <= columnLimit; });
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString byteStyle(const QString &style)
{
    return byteLiteral(style.toUtf8());
}

// A braced list on one line: "{ a, b }", or "{}" when empty.
QString bracedList(const QStringList &items)
{
    return items.isEmpty()
                   ? QStringLiteral("{}")
                   : QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

QString stringList(const QStringList &items)
{
    QStringList literals;
    for (const QString &item : items)
        literals.append(stringLiteral(item));
    return bracedList(literals);
}

// A Doxygen block of prose (escaped) followed by command lines (\a,
// \deprecated, \sa), both wrapped to the column limit.
QString apiComment(const QString &prose, const QString &indent, const QStringList &commands)
{
    const QString block = docComment(prose, indent, {}, commands);
    return block.isEmpty() ? indent + QStringLiteral("/*!\n") + indent + QStringLiteral("*/\n")
                           : block;
}

// The alias of an operation's parameters structure in its class.
QString parametersAlias(const OperationPlan &operation)
{
    return capitalized(operation.identifier) + QStringLiteral("Parameters");
}

// Required parameters in call order: path parameters in the order of the
// path, then the others in the order of the description.
std::vector<const ParameterPlan *> requiredParameters(const OperationPlan &operation)
{
    std::vector<const ParameterPlan *> list;
    for (const ParameterPlan &p : operation.parameters) {
        if (p.required && p.location == ParameterPlan::Location::Path)
            list.push_back(&p);
    }
    std::stable_sort(list.begin(), list.end(), [&](const ParameterPlan *a, const ParameterPlan *b) {
        return operation.path.indexOf(u'{' + a->name + u'}')
               < operation.path.indexOf(u'{' + b->name + u'}');
    });
    for (const ParameterPlan &p : operation.parameters) {
        if (p.required && p.location != ParameterPlan::Location::Path)
            list.push_back(&p);
    }
    return list;
}

// Names in the anonymous namespace of a class's source carry the class
// name: the sources of several classes may share one translation unit.
QString schemeVariable(const QString &className, int index)
{
    return QStringLiteral("%1Scheme%2").arg(memberIdentifier(className)).arg(index + 1);
}

QString serverListFunction(const QString &className, int index)
{
    return QStringLiteral("%1Servers%2").arg(memberIdentifier(className)).arg(index + 1);
}

// Whether the result of the operation names a model, which its class
// header only declares.
bool resultNamesModel(const OperationPlan &operation)
{
    QList<int> models;
    if (operation.success.kind == ResponsePlan::Kind::Json)
        collectModels(operation.success.facts.type, models);
    return !models.isEmpty();
}

bool hasTemplatedFuture(const ApiClassPlan &api)
{
    return std::any_of(api.operations.begin(), api.operations.end(), resultNamesModel);
}

} // namespace

ApiWriter::ApiWriter(const ModelPlan &models, const ApiPlan &plan, const QString &sourceName,
                     int operationsPerClass)
    : models(models), plan(plan), sourceName(sourceName), operationsPerClass(operationsPerClass)
{
    // The classes of a chain are named after the class, clear of every name
    // the namespace already holds.
    QSet<QString> taken{ plan.clientName };
    for (const ClassPlan &model : models.classes)
        taken.insert(model.name);
    for (const ApiClassPlan &api : plan.classes) {
        taken.insert(api.name);
        for (const OperationPlan &operation : api.operations)
            taken << operation.parametersName << operation.responseHeadersName;
    }
    for (const ApiClassPlan &api : plan.classes)
        chains.push_back(chainOf(api, taken));
}

ApiWriter::Chain ApiWriter::chainOf(const ApiClassPlan &api, const QSet<QString> &taken) const
{
    Chain chain;
    const size_t count = api.operations.size();
    const size_t limit = size_t(qMax(1, operationsPerClass));
    if (count <= limit) {
        chain.names.append(api.name);
        chain.operationsPerClass = qMax<size_t>(1, count);
        return chain;
    }
    const size_t classes = (count + limit - 1) / limit;
    chain.operationsPerClass = (count + classes - 1) / classes;
    const auto namesFrom = [&](const QString &stem) {
        QStringList names;
        for (size_t i = 1; i < classes; ++i)
            names.append(stem + QString::number(i));
        return names;
    };
    const auto clear = [&](const QStringList &names) {
        return std::none_of(names.cbegin(), names.cend(),
                            [&](const QString &name) { return taken.contains(name); });
    };
    QString stem = api.name + QStringLiteral("Operations");
    for (int n = 2; !clear(namesFrom(stem)); ++n)
        stem = api.name + QStringLiteral("Operations%1_").arg(n);
    chain.names = namesFrom(stem);
    chain.names.append(api.name);
    return chain;
}

const ApiWriter::Chain &ApiWriter::chain(const ApiClassPlan &api) const
{
    return chains[size_t(&api - plan.classes.data())];
}

QString ApiWriter::ownerClass(const ApiClassPlan &api, const OperationPlan &operation) const
{
    // Called for the operations of api itself, never for copies.
    const Chain &classes = chain(api);
    const size_t index = size_t(&operation - api.operations.data());
    Q_ASSERT(index < api.operations.size());
    return classes.names[qsizetype(index / classes.operationsPerClass)];
}

QMap<QString, QByteArray> ApiWriter::files() const
{
    QMap<QString, QByteArray> files;
    const auto insert = [&](const QString &name, const QString &text) {
        files.insert(generatedPath(models.cppNamespace, name), text.toUtf8());
    };
    for (const ApiClassPlan &api : plan.classes) {
        insert(api.fileBaseName + QStringLiteral(".h"), header(api));
        insert(classHeaderName(api), classHeader(api));
        for (int part = 1; part <= partCount(api); ++part) {
            const QString name = part == 1 ? api.fileBaseName + QStringLiteral(".cpp")
                                           : api.fileBaseName + QStringLiteral("_%1.cpp").arg(part);
            insert(name, source(api, part));
            if (!operationsWithParameters(api, part).empty())
                insert(parametersHeaderName(api, part), parametersHeader(api, part));
        }
    }
    return files;
}

int ApiWriter::partCount(const ApiClassPlan &api)
{
    return qMax(1, int((api.operations.size() + operationsPerSource - 1) / operationsPerSource));
}

std::pair<size_t, size_t> ApiWriter::partRange(const ApiClassPlan &api, int part)
{
    const size_t first = size_t(part - 1) * size_t(operationsPerSource);
    return { first, std::min(api.operations.size(), first + size_t(operationsPerSource)) };
}

QString ApiWriter::classHeaderName(const ApiClassPlan &api)
{
    return api.fileBaseName + QStringLiteral("_class.h");
}

QString ApiWriter::parametersHeaderName(const ApiClassPlan &api, int part)
{
    return part == 1 ? api.fileBaseName + QStringLiteral("_types.h")
                     : api.fileBaseName + QStringLiteral("_types_%1.h").arg(part);
}

std::vector<const OperationPlan *> ApiWriter::operationsWithParameters(const ApiClassPlan &api,
                                                                       int part)
{
    std::vector<const OperationPlan *> list;
    const auto [first, last] = partRange(api, part);
    for (size_t i = first; i < last; ++i) {
        if (api.operations[i].hasOptionalPart() || !api.operations[i].responseHeaders.empty())
            list.push_back(&api.operations[i]);
    }
    return list;
}

QList<int> ApiWriter::usedModels(const ApiClassPlan &api, int firstPart, int lastPart,
                                 bool parametersOnly) const
{
    QList<int> used;
    const size_t first = partRange(api, firstPart).first;
    const size_t last = partRange(api, lastPart).second;
    for (size_t i = first; i < last; ++i) {
        const OperationPlan &operation = api.operations[i];
        for (const ParameterPlan &p : operation.parameters) {
            if (!parametersOnly || !p.required)
                collectModels(p.facts.type, used);
        }
        if (!parametersOnly || !operation.body.required)
            collectModels(operation.body.facts.type, used);
        for (const ParameterPlan &header : operation.responseHeaders)
            collectModels(header.facts.type, used);
        if (parametersOnly)
            continue;
        collectFieldModels(operation.body, used);
        collectModels(operation.success.facts.type, used);
        for (const ResponsePlan &error : operation.errors)
            collectModels(error.facts.type, used);
    }
    return used;
}

void ApiWriter::collectFieldModels(const BodyPlan &body, QList<int> &used) const
{
    // The fields of a form or multipart body are read from the models its
    // value holds: the alternatives of unions and the properties of objects.
    if (body.kind != BodyPlan::Kind::FormUrlEncoded && body.kind != BodyPlan::Kind::Multipart)
        return;
    QList<int> pending;
    collectModels(body.facts.type, pending);
    QSet<int> seen;
    while (!pending.isEmpty()) {
        const int index = pending.takeLast();
        if (seen.contains(index))
            continue;
        seen.insert(index);
        collectModels(TypeRef::modelType(index), used);
        const ClassPlan &model = models.classes[size_t(index)];
        for (const PropertyPlan &property : model.properties)
            collectModels(property.facts.type, used);
        for (const AlternativePlan &alternative : model.alternatives)
            collectModels(alternative.type, pending);
    }
}

QByteArray ApiWriter::addToUmbrella(const QByteArray &umbrella) const
{
    QByteArray includes;
    for (const ApiClassPlan &api : plan.classes)
        includes += includeLine(models.cppNamespace, api.fileBaseName + QStringLiteral(".h"))
                            .toUtf8();
    const qsizetype end = umbrella.lastIndexOf("\n#endif");
    if (end < 0 || includes.isEmpty())
        return umbrella + includes;
    QByteArray text = umbrella;
    text.insert(end, includes);
    return text;
}

QString ApiWriter::cppType(const TypeRef &type) const
{
    // Qualified: a nested name of the API class must not hide a model.
    return cppTypeName(type, [this](int model) {
        return QStringLiteral("::%1::%2")
                .arg(models.cppNamespace, models.classes[size_t(model)].name);
    });
}

QString ApiWriter::parameterType(const TypeRef &type) const
{
    return argumentType(type, cppType(type));
}

QString ApiWriter::resultType(const OperationPlan &operation) const
{
    switch (operation.success.kind) {
    case ResponsePlan::Kind::None:
        return QString();
    case ResponsePlan::Kind::Json:
        return cppType(operation.success.facts.type);
    case ResponsePlan::Kind::Text:
        return QStringLiteral("QString");
    case ResponsePlan::Kind::Binary:
        return QStringLiteral("Velmora::VelHttpFileElement");
    }
    return QString();
}

QString ApiWriter::bodyType(const BodyPlan &body) const
{
    switch (body.kind) {
    case BodyPlan::Kind::Text:
        return QStringLiteral("QString");
    case BodyPlan::Kind::Binary:
        return QStringLiteral("Velmora::VelBinaryContent");
    default:
        return cppType(body.facts.type);
    }
}

QString ApiWriter::parametersStruct(const ApiClassPlan &api, const OperationPlan &operation) const
{
    QString out = apiComment(
            QStringLiteral("The optional parameters of %1::%2(), also named %1::%3. A member left "
                           "unset sends nothing.")
                    .arg(api.name, operation.identifier, parametersAlias(operation)),
            QString(), {});
    out += QStringLiteral("struct %1\n{\n").arg(operation.parametersName);
    for (const ParameterPlan &p : operation.parameters) {
        if (p.required)
            continue;
        QString prose
                = QStringLiteral("The %1 parameter %2.").arg(locationName(p.location), p.name);
        if (!p.description.isEmpty())
            prose += u' ' + p.description;
        out += apiComment(prose, QStringLiteral("    "),
                          deprecationNote(p.deprecated, QStringLiteral("parameter")));
        out += QStringLiteral("    Velmora::VelOptional<%1> %2;\n")
                       .arg(cppType(p.facts.type), p.identifier);
    }
    const BodyPlan &body = operation.body;
    if (body.kind != BodyPlan::Kind::None && !body.required) {
        out += apiComment(
                body.description.isEmpty()
                        ? QStringLiteral("The request body, sent as %1.").arg(body.mediaType)
                        : body.description,
                QStringLiteral("    "), {});
        out += QStringLiteral("    Velmora::VelOptional<%1> %2;\n")
                       .arg(bodyType(body), body.identifier);
    }
    if (!body.alternativeMediaTypes.isEmpty()) {
        out += apiComment(
                QStringLiteral("The media type the body is sent as: %1 (when empty), or "
                               "one of %2.")
                        .arg(body.mediaType, body.alternativeMediaTypes.join(QStringLiteral(", "))),
                QStringLiteral("    "), {});
        out += QStringLiteral("    QString contentType;\n");
    }
    out += QStringLiteral("};\n\n");
    return out;
}

QString ApiWriter::operationDeclaration(const OperationPlan &operation) const
{
    QStringList arguments, forwarded;
    QStringList commands;
    for (const ParameterPlan *p : requiredParameters(operation)) {
        arguments.append(parameterType(p->facts.type) + p->identifier);
        forwarded.append(p->identifier);
        QString line = QStringLiteral("\\a %1: the %2 parameter %3.")
                               .arg(p->identifier, locationName(p->location),
                                    escapedCommentText(p->name));
        if (!p->description.isEmpty())
            line += u' ' + escapedCommentText(p->description.simplified());
        commands.append(line);
    }
    const BodyPlan &body = operation.body;
    if (body.kind != BodyPlan::Kind::None && body.required) {
        const QString type = bodyType(body);
        arguments.append(QStringLiteral("const %1 &%2").arg(type, body.identifier));
        forwarded.append(body.identifier);
        commands.append(QStringLiteral("\\a %1: the request body, sent as %2.")
                                .arg(body.identifier, escapedCommentText(body.mediaType)));
    }
    const bool optional = operation.hasOptionalPart();
    if (optional) {
        arguments.append(QStringLiteral("const %1 &parameters").arg(parametersAlias(operation)));
        commands.append(QStringLiteral("\\a parameters: the optional parameters; an overload "
                                       "without them sends none."));
    }
    const QString result = resultType(operation);
    const QString optionsLine = QStringLiteral(
            "\\a options: headers, a transfer timeout or an abort controller for this call "
            "alone (Velmora::VelCallOptions).");
    QStringList callbackCommands = commands;
    callbackCommands.append(
            result.isEmpty()
                    ? QStringLiteral("\\a callback takes <tt>const Velmora::VelApiCall &amp;</tt> "
                                     "(or nothing): the operation has no result.")
                    : QStringLiteral("\\a callback takes <tt>const Velmora::VelApiCall &amp;</tt> "
                                     "and <tt>const %1 &amp;</tt> (or fewer leading arguments); "
                                     "the result is default-constructed unless the call "
                                     "succeeded.")
                              .arg(escapedCommentText(result)));
    callbackCommands.append(optionsLine);
    callbackCommands.append(
            QStringLiteral("\\return the reply, for progress and abort(); null when "
                           "the request could not be sent (the callback then says so)."));
    callbackCommands.append(deprecationNote(operation.deprecated, QStringLiteral("operation")));
    QStringList futureCommands = commands;
    futureCommands.append(optionsLine);
    futureCommands.append(QStringLiteral(
            "\\return the future of the call: it finishes exactly once, in the thread of this "
            "object, with the record of the call and the result; cancelling it aborts the call."));
    futureCommands.append(deprecationNote(operation.deprecated, QStringLiteral("operation")));
    QString prose = operation.summary;
    if (!operation.description.isEmpty())
        prose += (prose.isEmpty() ? QString() : QStringLiteral("\n\n")) + operation.description;
    if (!operation.variantOf.isEmpty())
        prose = QStringLiteral("Calls %1() with the request body sent as %2 instead; the "
                               "documented errors are read with the accessors of %1().")
                        .arg(operation.variantOf, body.mediaType);
    prose += (prose.isEmpty() ? QString() : QStringLiteral("\n\n")) + operation.method + u' '
             + operation.path;
    // A result that names a model is only declared in this header: the
    // future's result type is then the parameter of a template, complete
    // where a caller uses it, and a header that never calls it pays nothing.
    const bool templatedFuture = resultNamesModel(operation);
    const QString futureProse
            = QStringLiteral(
                      "The call of %1() that returns a future instead of taking a callback%2. "
                      "Its Velmora::VelResult holds the Velmora::VelApiCall record and the "
                      "result, default-constructed unless the call succeeded.\n\n%3 %4")
                      .arg(operation.identifier,
                           templatedFuture
                                   ? QStringLiteral(" (the template parameter Result is the "
                                                    "result's type: leave it as it is)")
                                   : QString(),
                           operation.method, operation.path);

    const QString makeCallback
            = result.isEmpty()
                      ? QStringLiteral("Velmora::VelApiDispatcher::makeCallbackWithoutResult")
                      : QStringLiteral("Velmora::VelApiDispatcher::makeCallback<%1>").arg(result);
    // Every overload calls the Impl method: the ones without parameters
    // pass none, so that this header needs only the structure's name.
    const QString indent = QStringLiteral("        ");
    const auto implArguments
            = [&](const QString &parameters, const QString &context, const QString &callback) {
                  QStringList list = forwarded;
                  if (optional)
                      list.append(parameters);
                  list << QStringLiteral("options") << context << callback;
                  return list;
              };
    const auto callBody = [&](const QString &parameters) {
        return wrappedCall(indent, QStringLiteral("auto *callbackObject = ") + makeCallback,
                           { QStringLiteral("std::forward<Functor>(callback)") },
                           QStringLiteral(";"))
               + nl
               + wrappedCall(indent, QStringLiteral("return %1Impl").arg(operation.identifier),
                             implArguments(parameters, QStringLiteral("context"),
                                           QStringLiteral("callbackObject")),
                             QStringLiteral(";"));
    };
    const QString futureResult = templatedFuture    ? QStringLiteral("Result")
                                 : result.isEmpty() ? QStringLiteral("void")
                                                    : result;
    const auto futureBody = [&](const QString &parameters) {
        QString code;
        if (templatedFuture) {
            code += wrappedCall(indent, QStringLiteral("static_assert"),
                                { QStringLiteral("std::is_same_v<Result, %1>").arg(result),
                                  QStringLiteral("\"%1() gives %2\"")
                                          .arg(operation.identifier, result) },
                                QStringLiteral(";"))
                    + nl;
        }
        code += indent
                + QStringLiteral("Velmora::VelFutureCall<%1> call(this);\n").arg(futureResult);
        code += wrappedCall(indent,
                            QStringLiteral("return call.start(%1Impl").arg(operation.identifier),
                            implArguments(parameters, QStringLiteral("call.context()"),
                                          QStringLiteral("call.callback()")),
                            QStringLiteral(");"));
        return code;
    };

    // A deprecated operation warns its callers; the overloads call the Impl
    // method, never each other, so the header itself stays silent.
    const QString attribute
            = operation.deprecated ? QStringLiteral(
                      "    [[deprecated(\"The OpenAPI description marks this operation "
                      "deprecated\")]]\n")
                                   : QString();
    const QString optionsArgument
            = QStringLiteral("const Velmora::VelCallOptions &options = Velmora::VelCallOptions()");
    const auto callbackOverload = [&](const QStringList &leading, const QString &parameters) {
        QStringList list = leading;
        list << QStringLiteral("const QObject *context") << QStringLiteral("Functor &&callback")
             << optionsArgument;
        return QStringLiteral("    template<typename Functor>\n%1%2\n    {\n%3\n    }\n")
                .arg(attribute,
                     wrappedCall(QStringLiteral("    "),
                                 QStringLiteral("QNetworkReply *") + operation.identifier, list,
                                 QString()),
                     callBody(parameters));
    };
    const auto futureOverload = [&](const QStringList &leading, const QString &parameters) {
        QStringList list = leading;
        list << optionsArgument;
        const QString head
                = templatedFuture
                          ? QStringLiteral("    template<typename Result = %1>\n").arg(result)
                          : QString();
        return QStringLiteral("%1%2%3\n    {\n%4\n    }\n")
                .arg(head, attribute,
                     wrappedCall(
                             QStringLiteral("    "),
                             QStringLiteral("QFuture<Velmora::VelResult<%1>> ").arg(futureResult)
                                     + operation.identifier,
                             list, QString()),
                     futureBody(parameters));
    };
    QStringList shortArguments = arguments;
    if (optional)
        shortArguments.removeLast();

    QString out = apiComment(prose, QStringLiteral("    "), callbackCommands);
    out += callbackOverload(arguments, QStringLiteral("&parameters"));
    if (optional) {
        out += QStringLiteral("    /*! Calls %1() without optional parameters. */\n")
                       .arg(operation.identifier);
        out += callbackOverload(shortArguments, QStringLiteral("nullptr"));
    }
    out += apiComment(futureProse, QStringLiteral("    "), futureCommands);
    out += futureOverload(arguments, QStringLiteral("&parameters"));
    if (optional) {
        out += QStringLiteral("    /*! Calls %1() without optional parameters, for a future. */\n")
                       .arg(operation.identifier);
        out += futureOverload(shortArguments, QStringLiteral("nullptr"));
    }
    return out + nl;
}

QString ApiWriter::responseHeadersStruct(const ApiClassPlan &api,
                                         const OperationPlan &operation) const
{
    QString out = apiComment(
            QStringLiteral("The headers documented for the responses of %1::%2(), also named "
                           "%1::%3ResponseHeaders, as %1::%2ResponseHeaders() reads them from a "
                           "call. A member is set when the response carried the header and its "
                           "value converted.")
                    .arg(api.name, operation.identifier, capitalized(operation.identifier)),
            QString(), {});
    out += QStringLiteral("struct %1\n{\n").arg(operation.responseHeadersName);
    for (const ParameterPlan &header : operation.responseHeaders) {
        QString prose = QStringLiteral("The response header %1.").arg(header.name);
        if (!header.description.isEmpty())
            prose += u' ' + header.description;
        out += apiComment(prose, QStringLiteral("    "),
                          deprecationNote(header.deprecated, QStringLiteral("header")));
        out += QStringLiteral("    Velmora::VelOptional<%1> %2;\n")
                       .arg(cppType(header.facts.type), header.identifier);
    }
    out += apiComment(QStringLiteral("The names of the documented headers the response carried "
                                     "with a value that does not convert; their members are "
                                     "unset."),
                      QStringLiteral("    "), {});
    out += QStringLiteral("    QStringList invalid;\n};\n\n");
    return out;
}

QString ApiWriter::responseHeadersReader(const ApiClassPlan &api, const OperationPlan &operation,
                                         bool declaration) const
{
    if (operation.responseHeaders.empty())
        return QString();
    const QString type = capitalized(operation.identifier) + QStringLiteral("ResponseHeaders");
    const QString name = operation.identifier + QStringLiteral("ResponseHeaders");
    if (declaration) {
        return apiComment(QStringLiteral("The documented headers of the response of a call of "
                                         "%1(), in their types; none are set when the call "
                                         "brought no response.")
                                  .arg(operation.identifier),
                          QStringLiteral("    "), {})
               + wrappedCall(QStringLiteral("    "), QStringLiteral("static %1 %2").arg(type, name),
                             { QStringLiteral("const Velmora::VelApiCall &call") },
                             QStringLiteral(";\n"))
               + nl;
    }
    QString out
            = wrappedCall(
                      QString(),
                      QStringLiteral("%1::%2 %1::%3").arg(ownerClass(api, operation), type, name),
                      { QStringLiteral("const Velmora::VelApiCall &call") }, QString())
              + QStringLiteral("\n{\n    %1 headers;\n").arg(type);
    for (const ParameterPlan &header : operation.responseHeaders) {
        out += wrappedCall(QStringLiteral("    "),
                           QStringLiteral("Velmora::VelResponseDecoder::readResponseHeader"),
                           { QStringLiteral("call"), stringLiteral(header.name),
                             QStringLiteral("headers.") + header.identifier,
                             QStringLiteral("headers.invalid") },
                           QStringLiteral(";"))
               + nl;
    }
    return out + QStringLiteral("    return headers;\n}\n\n");
}

QString ApiWriter::errorAccessors(const ApiClassPlan &api, const OperationPlan &operation,
                                  bool declaration) const
{
    // One accessor per distinct error type: NameError for the first, and
    // NameErrorStatus for a status whose body has another type. A JSON body
    // is decoded into its type, a text body is its UTF-8 text, any other
    // body its bytes.
    struct Accessor
    {
        QString type;
        QString read;
        QStringList statuses;
        QStringList mediaTypes;
    };
    std::vector<Accessor> accessors;
    for (const ResponsePlan &error : operation.errors) {
        Accessor accessor;
        switch (error.kind) {
        case ResponsePlan::Kind::Text:
            accessor = { QStringLiteral("QString"),
                         QStringLiteral("Velmora::VelResponseDecoder::errorText"),
                         {},
                         {} };
            break;
        case ResponsePlan::Kind::Binary:
            accessor = { QStringLiteral("QByteArray"),
                         QStringLiteral("Velmora::VelResponseDecoder::errorBytes"),
                         {},
                         {} };
            break;
        default:
            accessor.type = cppType(error.facts.type);
            accessor.read = QStringLiteral("Velmora::VelResponseDecoder::errorBody<%1>")
                                    .arg(accessor.type);
            break;
        }
        const auto known = std::find_if(accessors.begin(), accessors.end(), [&](const Accessor &a) {
            return a.type == accessor.type && a.read == accessor.read;
        });
        Accessor &into = known != accessors.end() ? *known : accessor;
        into.statuses.append(error.status);
        for (const QString &mediaType : error.mediaTypes) {
            if (!into.mediaTypes.contains(mediaType))
                into.mediaTypes.append(mediaType);
        }
        if (known == accessors.end())
            accessors.push_back(accessor);
    }
    QString out;
    for (size_t i = 0; i < accessors.size(); ++i) {
        const Accessor &accessor = accessors[i];
        const QString name = i == 0 ? operation.identifier + QStringLiteral("Error")
                                    : operation.identifier + QStringLiteral("Error")
                                              + statusName(accessor.statuses.front());
        if (declaration) {
            out += apiComment(
                    QStringLiteral("The body of a documented error response of %1 (status %2, "
                                   "%3): present when the call ended with such a status and "
                                   "media type and the body converts%4.")
                            .arg(operation.identifier, accessor.statuses.join(QStringLiteral(", ")),
                                 accessor.mediaTypes.join(QStringLiteral(", ")),
                                 accessor.read.contains(QLatin1String("errorBody"))
                                         ? QStringLiteral(" into a valid value")
                                         : QString()),
                    QStringLiteral("    "), {});
            out += wrappedCall(
                           QStringLiteral("    "),
                           QStringLiteral("static std::optional<%1> %2").arg(accessor.type, name),
                           { QStringLiteral("const Velmora::VelApiCall &call") },
                           QStringLiteral(";\n"))
                   + nl;
        } else {
            out += wrappedCall(QString(),
                               QStringLiteral("std::optional<%1> %2::%3")
                                       .arg(accessor.type, ownerClass(api, operation), name),
                               { QStringLiteral("const Velmora::VelApiCall &call") }, QString())
                   + QStringLiteral("\n{\n")
                   + wrappedCall(QStringLiteral("    "), QStringLiteral("return ") + accessor.read,
                                 { QStringLiteral("call"), stringList(accessor.statuses),
                                   stringList(accessor.mediaTypes) },
                                 QStringLiteral(";"))
                   + QStringLiteral("\n}\n\n");
        }
    }
    return out;
}

QString ApiWriter::headerStart(const QString &guard) const
{
    return QStringLiteral("// Generated by velmora-generate from %1.\n"
                          "// Do not edit: changes are lost when the client is generated "
                          "again.\n#ifndef %2\n#define %2\n\n")
            .arg(escapedCommentText(sourceName), guard);
}

QString ApiWriter::includeLines(const QStringList &first, const QList<int> &used) const
{
    QStringList names;
    for (int index : used)
        names.append(models.classes[size_t(index)].fileBaseName + QStringLiteral(".h"));
    std::sort(names.begin(), names.end());
    QString out;
    for (const QString &name : first + names)
        out += includeLine(models.cppNamespace, name);
    return out;
}

QString ApiWriter::header(const ApiClassPlan &api) const
{
    // The header a user includes: the class and the complete types of
    // everything its operations take and return.
    const QString name = api.fileBaseName + QStringLiteral(".h");
    QString out = headerStart(includeGuard(models.cppNamespace, name));
    QStringList first{ classHeaderName(api) };
    for (int part = 1; part <= partCount(api); ++part) {
        if (!operationsWithParameters(api, part).empty())
            first.append(parametersHeaderName(api, part));
    }
    out += includeLines(first, usedModels(api, 1, partCount(api), false));
    return out + QStringLiteral("\n#endif // %1\n").arg(includeGuard(models.cppNamespace, name));
}

QString ApiWriter::parametersHeader(const ApiClassPlan &api, int part) const
{
    const QString name = parametersHeaderName(api, part);
    QString out = headerStart(includeGuard(models.cppNamespace, name));
    const QString modelIncludes = includeLines({}, usedModels(api, part, part, true));
    if (!modelIncludes.isEmpty())
        out += modelIncludes + nl;
    QSet<QString> headers{ QStringLiteral("Velmora/veloptional.h") };
    for (const OperationPlan *operation : operationsWithParameters(api, part)) {
        for (const ParameterPlan &p : operation->parameters) {
            if (!p.required)
                addTypeHeaders(p.facts.type, headers);
        }
        if (operation->body.kind != BodyPlan::Kind::None && !operation->body.required)
            addBodyHeaders(operation->body, headers);
        if (!operation->body.alternativeMediaTypes.isEmpty())
            headers.insert(QStringLiteral("QtCore/qstring.h"));
        for (const ParameterPlan &header : operation->responseHeaders)
            addTypeHeaders(header.facts.type, headers);
        if (!operation->responseHeaders.empty())
            headers.insert(QStringLiteral("QtCore/qstringlist.h"));
    }
    out += includeBlock(headers) + nl;
    out += QStringLiteral("namespace %1 {\n\n").arg(models.cppNamespace);
    for (const OperationPlan *operation : operationsWithParameters(api, part)) {
        if (operation->hasOptionalPart())
            out += parametersStruct(api, *operation);
        if (!operation->responseHeaders.empty())
            out += responseHeadersStruct(api, *operation);
    }
    return out
           + QStringLiteral("} // namespace %1\n\n#endif // %2\n")
                     .arg(models.cppNamespace, includeGuard(models.cppNamespace, name));
}

void ApiWriter::addBodyHeaders(const BodyPlan &body, QSet<QString> &headers) const
{
    switch (body.kind) {
    case BodyPlan::Kind::Text:
        headers.insert(QStringLiteral("QtCore/qstring.h"));
        break;
    case BodyPlan::Kind::Binary:
        headers.insert(QStringLiteral("Velmora/velbinarycontent.h"));
        break;
    default:
        addTypeHeaders(body.facts.type, headers);
        break;
    }
}

QSet<QString> ApiWriter::classHeaderIncludes(const ApiClassPlan &api) const
{
    // QString for setServerVariableForAll(), the rest for the declarations of
    // the operations, their results and their error accessors.
    QSet<QString> headers{
        QStringLiteral("Velmora/velapicall.h"),    QStringLiteral("Velmora/velapidispatcher.h"),
        QStringLiteral("Velmora/velbaseapi.h"),    QStringLiteral("Velmora/velcalloptions.h"),
        QStringLiteral("Velmora/velfuturecall.h"), QStringLiteral("Velmora/velresult.h"),
        QStringLiteral("QtCore/qfuture.h"),        QStringLiteral("QtCore/qstring.h")
    };
    for (const OperationPlan &operation : api.operations) {
        for (const ParameterPlan *p : requiredParameters(operation))
            addTypeHeaders(p->facts.type, headers);
        if (operation.body.kind != BodyPlan::Kind::None && operation.body.required)
            addBodyHeaders(operation.body, headers);
        const auto addResponse = [&](const ResponsePlan &response) {
            switch (response.kind) {
            case ResponsePlan::Kind::None:
                break;
            case ResponsePlan::Kind::Json:
                addTypeHeaders(response.facts.type, headers);
                break;
            case ResponsePlan::Kind::Text:
                headers.insert(QStringLiteral("QtCore/qstring.h"));
                break;
            case ResponsePlan::Kind::Binary:
                headers.insert(&response == &operation.success
                                       ? QStringLiteral("Velmora/velhttpfileelement.h")
                                       : QStringLiteral("QtCore/qbytearray.h"));
                break;
            }
        };
        addResponse(operation.success);
        for (const ResponsePlan &error : operation.errors)
            addResponse(error);
    }
    return headers;
}

int ApiWriter::errorAccessorCount(const ApiClassPlan &api)
{
    int count = 0;
    for (const OperationPlan &operation : api.operations)
        count += int(operation.errors.size());
    return count;
}

std::pair<size_t, size_t> ApiWriter::classRange(const ApiClassPlan &api, int index) const
{
    const size_t per = chain(api).operationsPerClass;
    const size_t first = size_t(index) * per;
    return { std::min(api.operations.size(), first), std::min(api.operations.size(), first + per) };
}

QString ApiWriter::baseClass(const ApiClassPlan &api, int index) const
{
    return index == 0 ? QStringLiteral("Velmora::VelBaseApi") : chain(api).names[index - 1];
}

QString ApiWriter::aliasMembers(const ApiClassPlan &api, size_t first, size_t last) const
{
    QString out;
    for (size_t i = first; i < last; ++i) {
        const OperationPlan &operation = api.operations[i];
        if (operation.hasOptionalPart())
            out += QStringLiteral("    /*! The optional parameters of %1(). */\n"
                                  "    using %2 = %3;\n")
                           .arg(operation.identifier, parametersAlias(operation),
                                operation.parametersName);
        if (!operation.responseHeaders.empty())
            out += QStringLiteral("    /*! The documented response headers of %1(). */\n"
                                  "    using %2ResponseHeaders = %3;\n")
                           .arg(operation.identifier, capitalized(operation.identifier),
                                operation.responseHeadersName);
    }
    return out;
}

QString ApiWriter::operationMembers(const ApiClassPlan &api, size_t first, size_t last) const
{
    QString out;
    for (size_t i = first; i < last; ++i) {
        const OperationPlan &operation = api.operations[i];
        out += operationDeclaration(operation);
        out += errorAccessors(api, operation, true);
        out += responseHeadersReader(api, operation, true);
    }
    return out;
}

QString ApiWriter::implDeclarations(const ApiClassPlan &api, size_t first, size_t last) const
{
    QString out;
    for (size_t i = first; i < last; ++i) {
        const OperationPlan &operation = api.operations[i];
        out += wrappedCall(QStringLiteral("    "),
                           QStringLiteral("QNetworkReply *%1Impl").arg(operation.identifier),
                           implParameters(operation), QStringLiteral(";"))
               + nl;
    }
    return out;
}

QString ApiWriter::chainClass(const ApiClassPlan &api, int index) const
{
    const QString name = chain(api).names[index];
    const QString base = baseClass(api, index);
    const auto [first, last] = classRange(api, index);
    QString out = apiComment(
            QStringLiteral("The operations %1() to %2() of %3, share %4 of %5: %3 derives from "
                           "this class. Name %3, not this class.")
                    .arg(api.operations[first].identifier, api.operations[last - 1].identifier,
                         api.name)
                    .arg(index + 1)
                    .arg(chain(api).names.size()),
            QString(), {});
    out += QStringLiteral("class %1 : public %2\n{\npublic:\n").arg(name, base);
    const QString aliases = aliasMembers(api, first, last);
    if (!aliases.isEmpty())
        out += aliases + nl;
    out += operationMembers(api, first, last);
    // An empty constructor on one line where it fits, as clang-format
    // writes it.
    const auto constructor = [&](const QString &head, const QString &arguments) {
        const QString line = QStringLiteral("    %1 : %2(%3) { }\n").arg(head, base, arguments);
        return fitsColumnLimit(line) ? line
                                     : QStringLiteral("    %1\n        : %2(%3)\n    {\n    }\n")
                                               .arg(head, base, arguments);
    };
    out += QStringLiteral("protected:\n"
                          "    /*! Creates the share of the operations; \\a parent owns it. */\n");
    out += constructor(QStringLiteral("explicit %1(QObject *parent)").arg(name),
                       QStringLiteral("parent"));
    if (!plan.clientName.isEmpty()) {
        out += QStringLiteral(
                "    /*! Creates the share that uses the settings of \\a client. */\n");
        out += constructor(
                QStringLiteral("%1(Velmora::VelBaseApi &client, QObject *parent)").arg(name),
                QStringLiteral("client, parent"));
    }
    out += QStringLiteral("\nprivate:\n") + implDeclarations(api, first, last);
    return out + QStringLiteral("};\n\n");
}

QString ApiWriter::classHeader(const ApiClassPlan &api) const
{
    // The class alone: the models and parameter structures its declarations
    // name are declared, not defined, so that every generated source reads
    // only the definitions its own operations use. Aliases of a model
    // cannot be declared ahead and are included.
    const QString name = classHeaderName(api);
    QString out = headerStart(includeGuard(models.cppNamespace, name));
    QList<int> aliases;
    QStringList declarations;
    for (int index : usedModels(api, 1, partCount(api), false)) {
        const ClassPlan &model = models.classes[size_t(index)];
        if (model.kind == ClassPlan::Kind::Alias)
            aliases.append(index);
        else
            declarations.append(QStringLiteral("class %1;\n").arg(model.name));
    }
    std::sort(declarations.begin(), declarations.end());
    for (const OperationPlan &operation : api.operations) {
        if (operation.hasOptionalPart())
            declarations.append(QStringLiteral("struct %1;\n").arg(operation.parametersName));
        if (!operation.responseHeaders.empty())
            declarations.append(QStringLiteral("struct %1;\n").arg(operation.responseHeadersName));
    }
    const QString aliasIncludes = includeLines({}, aliases);
    if (!aliasIncludes.isEmpty())
        out += aliasIncludes + nl;
    out += includeBlock(classHeaderIncludes(api)) + nl;
    QStringList standard{ QStringLiteral("utility") };
    if (errorAccessorCount(api) > 0)
        standard.prepend(QStringLiteral("optional"));
    if (hasTemplatedFuture(api))
        standard.append(QStringLiteral("type_traits"));
    for (const QString &header : std::as_const(standard))
        out += QStringLiteral("#include <%1>\n").arg(header);
    out += nl;
    out += QStringLiteral("QT_BEGIN_NAMESPACE\nclass QNetworkReply;\nQT_END_NAMESPACE\n\n");
    out += QStringLiteral("namespace %1 {\n\n").arg(models.cppNamespace);
    if (!declarations.isEmpty())
        out += declarations.join(QString()) + nl;

    QString prose = api.tag.isEmpty()
                            ? QStringLiteral("The operations of the description that have no tag.")
                            : QStringLiteral("The operations of tag %1.").arg(api.tag);
    if (!api.description.isEmpty())
        prose += QStringLiteral("\n\n") + api.description;
    prose += QStringLiteral(
            "\n\nUsed on its own, one object is one client of the API: it holds the servers of "
            "every "
            "operation, the credentials and the switches (kept by VelBaseApi) and sends every "
            "call through its own access manager. Every operation is asynchronous, in two "
            "forms. One takes a context object and a callback, and the callback runs exactly "
            "once while the context lives, in the thread of this object, with a VelApiCall "
            "(what was sent, what came back, why it failed) and the typed result, "
            "default-constructed unless the call succeeded; a null context stands for this "
            "object. The other returns a QFuture of a Velmora::VelResult, the record and the "
            "result, which finishes exactly once in the thread of this object; cancelling it "
            "aborts the call. Both take Velmora::VelCallOptions as their last argument: headers, "
            "a transfer timeout or an abort controller for one call. When this object is "
            "destroyed with calls pending, each callback whose context is another object runs "
            "once, queued, with VelApiCall::Failure::ApiObjectDestroyed, and so does each "
            "future; callbacks whose context is this object are released without running.\n\n"
            "A server whose URL the description gives relative to itself (or no server at all) "
            "has the variable origin: set it to the scheme, host and port the description is "
            "served from, for example with setServerVariableForAll(\"origin\", "
            "\"https://api.example.com\").");
    if (!plan.clientName.isEmpty()) {
        prose.insert(prose.lastIndexOf(QStringLiteral("Used on its own")),
                     QStringLiteral("%1::%2() hands out the object of this class that shares the "
                                    "settings of the client object %1 with the other "
                                    "classes.\n\n")
                             .arg(plan.clientName, api.accessor));
    }
    prose.insert(prose.indexOf(QStringLiteral("A server whose URL")), credentialsProse(api));
    const QStringList &classes = chain(api).names;
    if (classes.size() > 1) {
        prose += QStringLiteral("\n\nThe class has so many operations that they are declared in "
                                "shares, in the classes %1 to %2 it derives from, which a "
                                "compiler reads faster than one class; their members are the "
                                "members of this class.")
                         .arg(classes.front(), classes[classes.size() - 2]);
    }
    for (int i = 0; i + 1 < classes.size(); ++i)
        out += chainClass(api, i);
    const auto [first, last] = classRange(api, int(classes.size()) - 1);
    out += apiComment(prose, QString(), { QStringLiteral("\\sa Velmora::VelApiDispatcher") });
    out += QStringLiteral("class %1 : public %2\n{\npublic:\n")
                   .arg(api.name, baseClass(api, int(classes.size()) - 1));
    out += aliasMembers(api, first, last);
    out += nl;
    out += QStringLiteral("    /*! Creates the client with its servers; \\a parent owns it. */\n"
                          "    explicit %1(QObject *parent = nullptr);\n\n")
                   .arg(api.name);
    out += setServerVariableForAllMember();
    out += operationMembers(api, first, last);
    out += QStringLiteral("private:\n");
    out += hiddenBaseMembers();
    if (!plan.clientName.isEmpty()) {
        out += QStringLiteral("    // The client object makes one that shares its settings.\n"
                              "    friend class %1;\n"
                              "    %2(Velmora::VelBaseApi &client, QObject *parent);\n\n")
                       .arg(plan.clientName, api.name);
    }
    out += implDeclarations(api, first, last);
    out += QStringLiteral("};\n\n} // namespace %1\n\n#endif // %2\n")
                   .arg(models.cppNamespace, includeGuard(models.cppNamespace, name));
    return out;
}

QString ApiWriter::serverListCode(const QString &className, int index) const
{
    QString out = QStringLiteral("QList<Velmora::VelServerConfiguration> %1()\n{\n    return {\n")
                          .arg(serverListFunction(className, index));
    for (const ServerPlan &server : plan.serverLists[size_t(index)]) {
        out += QStringLiteral("        Velmora::VelServerConfiguration(\n                %1, %2,\n"
                              "                {\n")
                       .arg(stringLiteral(server.urlTemplate), stringLiteral(server.description));
        const QString indent(26, u' ');
        const QString head = QStringLiteral("Velmora::VelServerVariable");
        for (const ServerVariablePlan &v : server.variables) {
            out += QStringLiteral("                        { %1,\n").arg(stringLiteral(v.name));
            const QStringList texts{ stringLiteral(v.description), stringLiteral(v.defaultValue) };
            QString call = wrappedCall(indent, head,
                                       texts
                                               + QStringList{ QStringLiteral("QSet<QString>")
                                                              + stringList(v.enumValues) },
                                       QStringLiteral(" },"));
            if (!fitsColumnLimit(call) && !v.enumValues.isEmpty()) {
                // The set of values wrapped on lines of its own.
                const QString inner = indent + QString(8, u' ');
                QStringList values;
                for (const QString &value : v.enumValues)
                    values.append(stringLiteral(value));
                call = indent + head + QStringLiteral("(\n")
                       + wrappedList(inner, QString(), QString(), QStringLiteral(","), texts,
                                     QString())
                       + nl
                       + wrappedList(inner, QStringLiteral("QSet<QString>"), QStringLiteral("{ "),
                                     QStringLiteral(" }"), values, QStringLiteral(") },"));
            }
            out += call + nl;
        }
        out += QStringLiteral("                }),\n");
    }
    return out + QStringLiteral("    };\n}\n\n");
}

QString ApiWriter::parameterCode(const QString &className, const OperationPlan &operation) const
{
    QString out;
    // The path, literal pieces and parameters in turn.
    QString path = operation.path;
    // A literal, or the arguments of a pathParameter() call.
    struct Piece
    {
        QString literal;
        QStringList arguments;
    };
    std::vector<Piece> pieces;
    qsizetype at = 0;
    while (at < path.size()) {
        const qsizetype open = path.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : path.indexOf(u'}', open);
        if (open < 0 || close < 0) {
            pieces.push_back({ stringLiteral(path.mid(at)), {} });
            break;
        }
        if (open > at)
            pieces.push_back({ stringLiteral(path.mid(at, open - at)), {} });
        const QString name = path.mid(open + 1, close - open - 1);
        const auto parameter = std::find_if(
                operation.parameters.begin(), operation.parameters.end(),
                [&](const ParameterPlan &p) {
                    return p.location == ParameterPlan::Location::Path && p.name == name;
                });
        if (parameter == operation.parameters.end()) {
            pieces.push_back({ stringLiteral(path.mid(open, close - open + 1)), {} });
        } else {
            pieces.push_back(
                    { QString(),
                      { QStringLiteral("Velmora::ModelJson::encode(%1)").arg(parameter->identifier),
                        byteStyle(parameter->style), stringLiteral(parameter->name),
                        boolText(parameter->explode) } });
        }
        at = close + 1;
    }
    if (pieces.empty())
        pieces.push_back({ QStringLiteral("QString()"), {} });
    // On one line when it fits, else a piece per line.
    const QString pathCall = QStringLiteral("Velmora::VelParameterWriter::pathParameter");
    QStringList expressions;
    for (const Piece &piece : pieces) {
        expressions.append(piece.arguments.isEmpty()
                                   ? piece.literal
                                   : pathCall + u'(' + piece.arguments.join(QStringLiteral(", "))
                                             + u')');
    }
    const QString oneLine = QStringLiteral("    const QString path = %1;")
                                    .arg(expressions.join(QStringLiteral(" + ")));
    if (oneLine.size() <= columnLimit) {
        out += oneLine + nl;
    } else {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const QString indent = i == 0 ? QStringLiteral("    ") : QString(12, u' ');
            const QString lead
                    = i == 0 ? QStringLiteral("const QString path = ") : QStringLiteral("+ ");
            const QString tail = i + 1 == pieces.size() ? QStringLiteral(";") : QString();
            out += (pieces[i].arguments.isEmpty()
                            ? indent + lead + pieces[i].literal + tail
                            : wrappedCall(indent, lead + pathCall, pieces[i].arguments, tail))
                   + nl;
        }
    }
    out += QStringLiteral("    QString query;\n    QHttpHeaders headers;\n");
    if (mayRefuseHeaders(operation))
        out += QStringLiteral("    QString headerError;\n");
    if (!operation.success.mediaTypes.isEmpty())
        out += wrappedCall(
                       QStringLiteral("    "), QStringLiteral("headers.append"),
                       { QStringLiteral("QHttpHeaders::WellKnownHeader::Accept"),
                         stringLiteral(operation.success.mediaTypes.join(QStringLiteral(", "))) },
                       QStringLiteral(";"))
               + nl;
    for (const ParameterPlan &p : operation.parameters) {
        if (p.location == ParameterPlan::Location::Path)
            continue;
        const QString value
                = p.required ? p.identifier : QStringLiteral("*parameters.") + p.identifier;
        // Items joined into one value first, in a block of their own.
        const bool joined = !p.delimiter.isEmpty();
        QString json = joined ? QStringLiteral("joined")
                              : QStringLiteral("Velmora::ModelJson::encode(%1)").arg(value);
        if (!p.contentMediaType.isEmpty())
            json = QStringLiteral("QJsonValue(QString::fromUtf8(Velmora::ModelJson::jsonText(%1)))")
                           .arg(json);
        QString function;
        QStringList arguments;
        switch (p.location) {
        case ParameterPlan::Location::Query:
            function = QStringLiteral("Velmora::VelParameterWriter::appendQueryParameter");
            arguments << QStringLiteral("query") << json
                      << byteStyle(p.contentMediaType.isEmpty() ? p.style : QStringLiteral("form"))
                      << stringLiteral(p.name) << boolText(p.explode) << boolText(p.allowReserved);
            break;
        case ParameterPlan::Location::Header:
            // A value the network stack refuses stops the call: see the
            // headerError check after the parameters.
            function = QStringLiteral("Velmora::VelParameterWriter::addHeaderParameter");
            arguments << QStringLiteral("headers") << stringLiteral(p.name) << json
                      << boolText(p.explode) << QStringLiteral("headerError");
            break;
        case ParameterPlan::Location::Cookie:
            function = QStringLiteral("Velmora::VelParameterWriter::addCookieParameter");
            arguments << QStringLiteral("headers") << stringLiteral(p.name) << json
                      << boolText(p.explode);
            break;
        case ParameterPlan::Location::Path:
            break;
        }
        const QString indent
                = p.required && !joined ? QStringLiteral("    ") : QStringLiteral("        ");
        if (!p.required)
            out += QStringLiteral("    if (parameters.%1)%2\n")
                           .arg(p.identifier, joined ? QStringLiteral(" {") : QString());
        else if (joined)
            out += QStringLiteral("    {\n");
        if (joined)
            out += joinedItemsStatement(indent,
                                        QStringLiteral("Velmora::ModelJson::encode(%1)").arg(value),
                                        p.delimiter);
        out += wrappedCall(indent, function, arguments, QStringLiteral(";")) + nl;
        if (joined)
            out += QStringLiteral("    }\n");
    }
    // The media type of a body other than form data, which the library
    // labels itself.
    const BodyPlan &body = operation.body;
    if (body.kind == BodyPlan::Kind::Json || body.kind == BodyPlan::Kind::Text
        || body.kind == BodyPlan::Kind::Binary) {
        QString contentType = stringLiteral(body.mediaType);
        if (!body.alternativeMediaTypes.isEmpty())
            contentType = QStringLiteral("parameters.contentType.isEmpty() ? %1 : "
                                         "parameters.contentType")
                                  .arg(contentType);
        if (!body.required)
            out += QStringLiteral("    if (parameters.%1)\n").arg(body.identifier);
        out += wrappedCall(body.required ? QStringLiteral("    ") : QStringLiteral("        "),
                           QStringLiteral("headers.append"),
                           { QStringLiteral("QHttpHeaders::WellKnownHeader::ContentType"),
                             contentType },
                           QStringLiteral(";"))
               + nl;
    }
    if (!operation.security.empty()) {
        // Each alternative is a list of schemes; {} is the one without any.
        QStringList alternatives;
        for (const QList<int> &alternative : operation.security) {
            QStringList schemes;
            for (int index : alternative)
                schemes.append(u'&' + schemeVariable(className, index));
            alternatives.append(bracedList(schemes));
        }
        // A credential that cannot be sent stops the call, as a header
        // parameter does.
        const QString head = QStringLiteral("Velmora::VelSecurityScheme::applySecurity");
        QString call = wrappedCall(QStringLiteral("    "), head,
                                   { QStringLiteral("*this"), bracedList(alternatives),
                                     QStringLiteral("query"), QStringLiteral("headers"),
                                     QStringLiteral("headerError") },
                                   QStringLiteral(";"));
        if (!fitsColumnLimit(call)) {
            // The alternatives wrapped on lines of their own.
            const QString inner(12, u' ');
            call = QStringLiteral("    ") + head + QStringLiteral("(\n") + inner
                   + QStringLiteral("*this,\n")
                   + wrappedList(inner, QString(), QStringLiteral("{ "), QStringLiteral(" }"),
                                 alternatives, QStringLiteral(","))
                   + nl + inner + QStringLiteral("query, headers, headerError);");
        }
        out += call + nl;
    } else if (operation.defaultSecurity) {
        // The description declares no security: what the caller set for
        // every call.
        out += wrappedCall(QStringLiteral("    "),
                           QStringLiteral("Velmora::VelSecurityScheme::applyDefaultSecurity"),
                           { QStringLiteral("*this"), QStringLiteral("query"),
                             QStringLiteral("headers"), QStringLiteral("headerError") },
                           QStringLiteral(";"))
               + nl;
    }
    return out;
}

QString ApiWriter::fieldCode(const OperationPlan &operation, const QString &body,
                             const QString &indent) const
{
    const BodyPlan &plan_ = operation.body;
    if (plan_.facts.type.kind != TypeRef::Kind::Model)
        return freeFormFieldCode(plan_, body, indent);
    return modelFieldCode(plan_, plan_.facts.type.model, body, indent);
}

QString ApiWriter::freeFormFieldCode(const BodyPlan &body, const QString &object,
                                     const QString &indent) const
{
    const QString inner = indent + QStringLiteral("    ");
    const QString statement
            = body.kind == BodyPlan::Kind::Multipart
                      ? wrappedCall(inner, QStringLiteral("Velmora::VelFormDataWriter::addField"),
                                    { QStringLiteral("input"), QStringLiteral("it.key()"),
                                      QStringLiteral("it.value()"), QStringLiteral("QString()") },
                                    QStringLiteral(";"))
                      : wrappedCall(inner,
                                    QStringLiteral("Velmora::VelParameterWriter::"
                                                   "appendFormParameter"),
                                    { QStringLiteral("form"), QStringLiteral("it.value()"),
                                      QStringLiteral("\"form\""), QStringLiteral("it.key()"),
                                      QStringLiteral("true"), QStringLiteral("false") },
                                    QStringLiteral(";"));
    return indent + QStringLiteral("for (auto it = %1.begin(); it != %1.end(); ++it)\n").arg(object)
           + statement + nl;
}

QString ApiWriter::modelFieldCode(const BodyPlan &body, int model, const QString &value,
                                  const QString &indent) const
{
    const ClassPlan &c = models.classes[size_t(model)];
    switch (c.kind) {
    case ClassPlan::Kind::Object:
        return propertyFieldCode(body, c, value, indent, {});
    case ClassPlan::Kind::OneOf:
    case ClassPlan::Kind::AnyOf:
        return unionFieldCode(body, c, value, indent, {});
    default:
        // Not an object: the planner has warned that it sends no field.
        return QString();
    }
}

QString ApiWriter::propertyFieldCode(const BodyPlan &body, const ClassPlan &model,
                                     const QString &value, const QString &indent,
                                     const QMap<QString, QString> &guards) const
{
    const bool multipart = body.kind == BodyPlan::Kind::Multipart;
    const QString inner = indent + QStringLiteral("    ");
    QString out;
    for (const PropertyPlan &property : model.properties) {
        if (property.facts.readOnly)
            continue;
        const EncodingPlan encoding = body.encodings.value(property.jsonName);
        const QString getter = QStringLiteral("%1.%2()").arg(value, property.identifier);
        const TypeRef &type = property.facts.type;
        const QString encoded = QStringLiteral("Velmora::ModelJson::encode(%1, true)").arg(getter);
        const bool files = multipart
                           && (type.kind == TypeRef::Kind::Binary
                               || (type.kind == TypeRef::Kind::Array
                                   && type.element->kind == TypeRef::Kind::Binary));
        // Items joined into one value first, in the block of the field.
        const bool joined = !encoding.delimiter.isEmpty() && !files;
        const QString json = joined ? QStringLiteral("joined") : encoded;
        QString statement;
        if (multipart && type.kind == TypeRef::Kind::Binary) {
            statement = wrappedCall(inner, QStringLiteral("Velmora::VelFormDataWriter::addFile"),
                                    { QStringLiteral("input"), stringLiteral(property.jsonName),
                                      getter, stringLiteral(encoding.contentType) },
                                    QStringLiteral(";"));
        } else if (multipart && type.kind == TypeRef::Kind::Array
                   && type.element->kind == TypeRef::Kind::Binary) {
            statement
                    = inner
                      + QStringLiteral("for (const Velmora::VelHttpFileElement &file : %1)\n")
                                .arg(getter)
                      + wrappedCall(inner + QStringLiteral("    "),
                                    QStringLiteral("Velmora::VelFormDataWriter::addFile"),
                                    { QStringLiteral("input"), stringLiteral(property.jsonName),
                                      QStringLiteral("file"), stringLiteral(encoding.contentType) },
                                    QStringLiteral(";"));
        } else if (multipart) {
            statement = wrappedCall(inner, QStringLiteral("Velmora::VelFormDataWriter::addField"),
                                    { QStringLiteral("input"), stringLiteral(property.jsonName),
                                      json, stringLiteral(encoding.contentType) },
                                    QStringLiteral(";"));
        } else {
            statement = wrappedCall(
                    inner, QStringLiteral("Velmora::VelParameterWriter::appendFormParameter"),
                    { QStringLiteral("form"), json, byteStyle(encoding.style),
                      stringLiteral(property.jsonName), boolText(encoding.explode),
                      boolText(encoding.allowReserved) },
                    QStringLiteral(";"));
        }
        QString condition
                = QStringLiteral("%1.has%2()").arg(value, capitalized(property.identifier));
        if (guards.contains(property.jsonName))
            condition += QStringLiteral(" && ") + guards.value(property.jsonName);
        out += wrappedList(indent, QStringLiteral("if "), QStringLiteral("("), QStringLiteral(")"),
                           { condition }, joined ? QStringLiteral(" {") : QString())
               + nl;
        if (joined)
            out += joinedItemsStatement(inner, encoded, encoding.delimiter) + statement + nl
                   + indent + QStringLiteral("}\n");
        else
            out += statement + nl;
    }
    return out;
}

QString ApiWriter::unionFieldCode(const BodyPlan &body, const ClassPlan &model,
                                  const QString &value, const QString &indent,
                                  QSet<const ClassPlan *> expanding) const
{
    expanding.insert(&model);
    // The fields of the alternative held (oneOf), or of every alternative
    // held (anyOf, each member once: the first alternative held that has it
    // sends it). A value that matches no alternative is sent as received,
    // member by member.
    const bool oneOf = model.kind == ClassPlan::Kind::OneOf;
    const QString inner = indent + QStringLiteral("    ");
    QString out;
    QStringList tests;
    // For anyOf: by member, the tests that an earlier alternative sends it.
    QMap<QString, QStringList> earlier;
    for (const AlternativePlan &alternative : model.alternatives) {
        const QString test
                = QStringLiteral("%1.is%2()").arg(value, capitalized(alternative.identifier));
        const QString local = alternative.identifier + QStringLiteral("Value");
        QString declaration
                = inner
                  + QStringLiteral("const %1 %2 = %3.%4();")
                            .arg(cppType(alternative.type), local, value, alternative.identifier);
        if (!fitsColumnLimit(declaration))
            declaration = inner
                          + QStringLiteral("const %1 %2\n").arg(cppType(alternative.type), local)
                          + inner
                          + QStringLiteral("        = %1.%2();").arg(value, alternative.identifier);
        declaration += nl;
        QString fields;
        const TypeRef &type = alternative.type;
        if (type.kind == TypeRef::Kind::JsonObject) {
            fields = declaration + freeFormFieldCode(body, local, inner);
        } else if (type.kind == TypeRef::Kind::Model) {
            const ClassPlan &held = models.classes[size_t(type.model)];
            if (held.kind == ClassPlan::Kind::Object) {
                QMap<QString, QString> guards;
                for (const PropertyPlan &property : held.properties) {
                    QStringList others;
                    for (const QString &other : earlier.value(property.jsonName))
                        others.append(QStringLiteral("!(%1)").arg(other));
                    if (!others.isEmpty())
                        guards.insert(property.jsonName, others.join(QStringLiteral(" && ")));
                    if (!oneOf)
                        earlier[property.jsonName].append(
                                QStringLiteral("%1 && %2.%3().has%4()")
                                        .arg(test, value, alternative.identifier,
                                             capitalized(property.identifier)));
                }
                fields = declaration + propertyFieldCode(body, held, local, inner, guards);
            } else if ((held.kind == ClassPlan::Kind::OneOf || held.kind == ClassPlan::Kind::AnyOf)
                       && !expanding.contains(&held)) {
                fields = declaration + unionFieldCode(body, held, local, inner, expanding);
            } else if (held.kind == ClassPlan::Kind::OneOf || held.kind == ClassPlan::Kind::AnyOf) {
                // A union that holds itself: its value member by member.
                fields = inner
                         + QStringLiteral(
                                   "const QJsonObject %1 = Velmora::ModelJson::encode(%2.%3(), "
                                   "true).toObject();\n")
                                   .arg(local, value, alternative.identifier)
                         + freeFormFieldCode(body, local, inner);
            }
        }
        tests.append(test);
        if (fields.isEmpty())
            continue;
        out += oneOf && out.isEmpty() ? indent + QStringLiteral("if (%1) {\n").arg(test)
               : oneOf                ? indent + QStringLiteral("} else if (%1) {\n").arg(test)
                                      : indent + QStringLiteral("if (%1) {\n").arg(test);
        out += fields;
        if (!oneOf)
            out += indent + QStringLiteral("}\n");
    }
    QStringList none;
    for (const QString &test : std::as_const(tests))
        none.append(u'!' + test);
    const QString fallback
            = inner
              + QStringLiteral("const QJsonObject fields = Velmora::ModelJson::encode(%1, true)"
                               ".toObject();\n")
                        .arg(value)
              + freeFormFieldCode(body, QStringLiteral("fields"), inner);
    if (oneOf && !out.isEmpty())
        return out + indent + QStringLiteral("} else {\n") + fallback + indent
               + QStringLiteral("}\n");
    return out
           + wrappedList(indent, QStringLiteral("if "), QStringLiteral("("), QStringLiteral(") {"),
                         { none.join(QStringLiteral(" && ")) }, QString())
           + nl + fallback + indent + QStringLiteral("}\n");
}

QString ApiWriter::bodyCode(const OperationPlan &operation) const
{
    const BodyPlan &body = operation.body;
    if (body.kind == BodyPlan::Kind::None)
        return QStringLiteral("    input.setHeaders(headers);\n");
    const QString value = body.required ? body.identifier
                                        : QStringLiteral("(*parameters.%1)").arg(body.identifier);
    QString out;
    if (!body.required)
        out += QStringLiteral("    if (parameters.%1) {\n").arg(body.identifier);
    const QString indent = body.required ? QStringLiteral("    ") : QStringLiteral("        ");
    const auto line = [&](const QString &statement) { out += indent + statement + nl; };
    // The fields of an optional body are read through a reference named as
    // a required body is.
    const auto formValue = [&] {
        if (!body.required)
            line(QStringLiteral("const %1 &%2 = %3;")
                         .arg(bodyType(body), body.identifier, value.mid(1, value.size() - 2)));
        return body.identifier;
    };
    switch (body.kind) {
    case BodyPlan::Kind::Json:
        out += wrappedCall(indent, QStringLiteral("input.setRequestBody"),
                           { QStringLiteral("Velmora::ModelJson::jsonBytes(%1, true)").arg(value) },
                           QStringLiteral(";"))
               + nl;
        break;
    case BodyPlan::Kind::Text:
        line(QStringLiteral("input.setRequestBody(%1.toUtf8());").arg(value));
        break;
    case BodyPlan::Kind::Binary:
        line(QStringLiteral("input.setRequestBody(%1.bytes());").arg(value));
        break;
    case BodyPlan::Kind::FormUrlEncoded:
        // Spaces as +, as the library's own form layout writes them; the
        // layout gives the Content-Type application/x-www-form-urlencoded.
        line(QStringLiteral("QString form;"));
        out += fieldCode(operation, formValue(), indent);
        line(QStringLiteral("form.replace(QLatin1String(\"%20\"), QLatin1String(\"+\"));"));
        line(QStringLiteral(
                "input.setVariableLayout(Velmora::VelHttpRequestInput::FormUrlEncoded);"));
        line(QStringLiteral("input.setIsFormData(true);"));
        line(QStringLiteral("input.setRequestBody(form.toUtf8());"));
        break;
    case BodyPlan::Kind::Multipart:
        // The network stack gives the Content-Type with the boundary.
        line(QStringLiteral(
                "input.setVariableLayout(Velmora::VelHttpRequestInput::MultipartFormData);"));
        line(QStringLiteral("input.setIsFormData(true);"));
        out += fieldCode(operation, formValue(), indent);
        break;
    case BodyPlan::Kind::None:
        break;
    }
    if (!body.required)
        out += QStringLiteral("    }\n");
    out += QStringLiteral("    input.setHeaders(headers);\n");
    return out;
}

QString ApiWriter::decodeCode(const OperationPlan &operation) const
{
    const ResponsePlan &success = operation.success;
    const QString empty = stringList(operation.emptySuccessStatuses);
    // The statement that defines decodeResult, the conversion of the body.
    const auto decoder = [](const QString &type, const QStringList &members) {
        return wrappedList(QStringLiteral("    "),
                           QStringLiteral("const %1 decodeResult").arg(type), QStringLiteral("{ "),
                           QStringLiteral(" }"), members, QStringLiteral(";"))
               + nl;
    };
    switch (success.kind) {
    case ResponsePlan::Kind::Json: {
        const QString type = cppType(success.facts.type);
        const QString shown = type.startsWith(QLatin1String("::"))
                                      ? type.section(QLatin1String("::"), -1)
                                      : type;
        return decoder(QStringLiteral("Velmora::VelJsonResult<%1>").arg(type),
                       { stringList(success.mediaTypes), empty, stringLiteral(shown) });
    }
    case ResponsePlan::Kind::Text:
        return decoder(QStringLiteral("Velmora::VelTextResult"),
                       { stringList(success.mediaTypes), empty });
    case ResponsePlan::Kind::Binary:
        return decoder(QStringLiteral("Velmora::VelFileResult"), { empty });
    case ResponsePlan::Kind::None:
        break;
    }
    return QString();
}

// The parameters of an operation's Impl method: required parameters, a
// required body, the optional parameters, the context and the callback.
QStringList ApiWriter::implParameters(const OperationPlan &operation) const
{
    QStringList arguments;
    for (const ParameterPlan *p : requiredParameters(operation))
        arguments.append(parameterType(p->facts.type) + p->identifier);
    if (operation.body.kind != BodyPlan::Kind::None && operation.body.required)
        arguments.append(QStringLiteral("const %1 &%2")
                                 .arg(bodyType(operation.body), operation.body.identifier));
    // A null parameters structure sends no optional parameters.
    if (operation.hasOptionalPart())
        arguments.append(QStringLiteral("const %1 *given").arg(parametersAlias(operation)));
    arguments << QStringLiteral("const Velmora::VelCallOptions &callOptions")
              << QStringLiteral("const QObject *context")
              << QStringLiteral("QtPrivate::QSlotObjectBase *callback");
    return arguments;
}

QString ApiWriter::operationDefinition(const ApiClassPlan &api, const OperationPlan &operation,
                                       const QString &prefix) const
{
    const QStringList arguments = implParameters(operation);
    QString out = QStringLiteral("// %1 %2 (%3)\n")
                          .arg(operation.method, escapedCommentText(operation.path),
                               escapedCommentText(operation.origin));
    out += wrappedCall(QString(),
                       QStringLiteral("QNetworkReply *%1::%2Impl")
                               .arg(ownerClass(api, operation), operation.identifier),
                       arguments, QString())
           + QStringLiteral("\n{\n");
    if (operation.hasOptionalPart())
        out += QStringLiteral("    const %1 parameters = given ? *given : %1();\n")
                       .arg(parametersAlias(operation));
    out += parameterCode(prefix, operation);
    const QString key = stringLiteral(operation.key);
    const QString result = resultType(operation);
    if (mayRefuseHeaders(operation)) {
        // A header value the network stack refuses fails the call unsent.
        const QString reject = result.isEmpty()
                                       ? QStringLiteral("rejectWithHandler")
                                       : QStringLiteral("rejectWithCallbackObject<%1>").arg(result);
        out += QStringLiteral("    if (!headerError.isEmpty())\n");
        out += wrappedCall(QStringLiteral("        "),
                           QStringLiteral("return Velmora::VelApiDispatcher::") + reject,
                           { QStringLiteral("this"), key, stringLiteral(operation.method),
                             QStringLiteral("headerError"), QStringLiteral("context"),
                             QStringLiteral("callback") },
                           QStringLiteral(";"))
               + nl;
    }
    out += QStringLiteral("    Velmora::VelHttpRequestInput input(path + query, %1);\n")
                   .arg(stringLiteral(operation.method));
    out += bodyCode(operation);
    QStringList optionList;
    if (operation.success.kind == ResponsePlan::Kind::Binary)
        optionList.append(QStringLiteral("Velmora::VelApiDispatcher::ReceivesFiles"));
    if (operation.emptySuccessStatuses.contains(QLatin1String("304")))
        optionList.append(QStringLiteral("Velmora::VelApiDispatcher::NotModifiedIsSuccess"));
    if (optionList.isEmpty())
        optionList.append(QStringLiteral("Velmora::VelApiDispatcher::NoOption"));
    QString options = optionList.front();
    if (optionList.size() > 1) {
        out += QStringLiteral("    const Velmora::VelApiDispatcher::Options options\n"
                              "            = %1;\n")
                       .arg(optionList.join(QStringLiteral("\n              | ")));
        options = QStringLiteral("options");
    }
    if (result.isEmpty()) {
        out += wrappedCall(QStringLiteral("    "),
                           QStringLiteral("return Velmora::VelApiDispatcher::sendWithHandler"),
                           { QStringLiteral("this"), key, QStringLiteral("input"),
                             QStringLiteral("context"), QStringLiteral("callback"), options,
                             QStringLiteral("callOptions") },
                           QStringLiteral(";"))
               + nl;
    } else {
        out += decodeCode(operation);
        out += wrappedCall(QStringLiteral("    "),
                           QStringLiteral(
                                   "return Velmora::VelApiDispatcher::sendWithCallbackObject<%1>")
                                   .arg(result),
                           { QStringLiteral("this"), key, QStringLiteral("input"),
                             QStringLiteral("context"), QStringLiteral("callback"),
                             QStringLiteral("decodeResult"), options,
                             QStringLiteral("callOptions") },
                           QStringLiteral(";"))
               + nl;
    }
    return out + QStringLiteral("}\n\n");
}

QString ApiWriter::constructors(const ApiClassPlan &api, const QString &prefix) const
{
    // The operations of each server list in a table and a loop: one
    // statement per operation makes a function the optimizer of a large API
    // spends minutes on. Both constructors register them, into the settings
    // of the object or, for the client object, into those it shares.
    const QString registration = memberIdentifier(api.name) + QStringLiteral("RegisterServers");
    QString out = QStringLiteral("namespace {\n\nvoid %1(Velmora::VelBaseApi &api)\n{\n")
                          .arg(registration);
    QMap<int, QStringList> keysOfList;
    for (const OperationPlan &operation : api.operations) {
        if (operation.variantOf.isEmpty())
            keysOfList[operation.servers].append(byteLiteral(operation.key.toUtf8()));
    }
    for (auto it = keysOfList.cbegin(); it != keysOfList.cend(); ++it) {
        out += QStringLiteral("    {\n        const QList<Velmora::VelServerConfiguration> "
                              "servers = %1();\n"
                              "        static const char *const operations[] = {\n")
                       .arg(serverListFunction(prefix, it.key()));
        for (const QString &key : it.value())
            out += QStringLiteral("            %1,\n").arg(key);
        out += QStringLiteral(
                "        };\n        for (const char *operation : operations)\n"
                "            api.setServersForOperation(QString::fromUtf8(operation), "
                "servers);\n    }\n");
    }
    out += QStringLiteral("}\n\n} // namespace\n\n");
    const QStringList &classes = chain(api).names;
    const QString base = classes.size() > 1 ? classes[classes.size() - 2]
                                            : QStringLiteral("Velmora::VelBaseApi");
    out += QStringLiteral("%1::%1(QObject *parent) : %3(parent)\n{\n"
                          "    %2(*this);\n}\n\n")
                   .arg(api.name, registration, base);
    if (!plan.clientName.isEmpty()) {
        out += QStringLiteral("%1::%1(Velmora::VelBaseApi &client, QObject *parent)\n"
                              "    : %3(client, parent)\n{\n"
                              "    %2(*this);\n}\n\n")
                       .arg(api.name, registration, base);
    }
    return out;
}

QString ApiWriter::source(const ApiClassPlan &api, int part) const
{
    // Part 1 holds the constructor and the server lists; every part a share
    // of the operations. Names in the anonymous namespace carry the part: a
    // build may compile several parts in one translation unit.
    const auto [first, last] = partRange(api, part);
    const QString prefix = part == 1 ? api.name : api.name + QStringLiteral("Part%1").arg(part);
    QString out = QStringLiteral("// Generated by velmora-generate from %1. Do not edit.\n")
                          .arg(escapedCommentText(sourceName));
    QStringList own{ classHeaderName(api) };
    if (!operationsWithParameters(api, part).empty())
        own.append(parametersHeaderName(api, part));
    out += includeLines(own, usedModels(api, part, part, false)) + nl;
    out += QStringLiteral("#include <Velmora/velapidispatcher.h>\n"
                          "#include <Velmora/velfileresult.h>\n"
                          "#include <Velmora/velformdatawriter.h>\n"
                          "#include <Velmora/velhttprequestinput.h>\n"
                          "#include <Velmora/veljsonresult.h>\n"
                          "#include <Velmora/velmodeljson.h>\n"
                          "#include <Velmora/velparameterwriter.h>\n"
                          "#include <Velmora/velresponsedecoder.h>\n"
                          "#include <Velmora/velsecurityscheme.h>\n"
                          "#include <Velmora/velserverconfiguration.h>\n"
                          "#include <Velmora/velservervariable.h>\n"
                          "#include <Velmora/veltextresult.h>\n\n"
                          "#include <QtCore/qset.h>\n#include <QtNetwork/qhttpheaders.h>\n"
                          "#include <QtNetwork/qnetworkreply.h>\n\n");
    out += QStringLiteral("namespace %1 {\n\n").arg(models.cppNamespace);
    QSet<int> lists, schemes;
    for (size_t i = 0; i < api.operations.size(); ++i) {
        const OperationPlan &operation = api.operations[i];
        if (part == 1)
            lists.insert(operation.servers);
        if (i < first || i >= last)
            continue;
        for (const QList<int> &alternative : operation.security) {
            for (int index : alternative)
                schemes.insert(index);
        }
    }
    if (!lists.isEmpty() || !schemes.isEmpty()) {
        out += QStringLiteral("namespace {\n\n");
        QList<int> sortedLists(lists.cbegin(), lists.cend());
        std::sort(sortedLists.begin(), sortedLists.end());
        for (int index : std::as_const(sortedLists))
            out += serverListCode(prefix, index);
        QList<int> sortedSchemes(schemes.cbegin(), schemes.cend());
        std::sort(sortedSchemes.begin(), sortedSchemes.end());
        for (int index : std::as_const(sortedSchemes)) {
            const SecuritySchemePlan &scheme = plan.schemes[size_t(index)];
            static const char *const kinds[]
                    = { "ApiKeyHeader", "ApiKeyQuery", "ApiKeyCookie", "Basic",
                        "Bearer",       "Http",        "MutualTls" };
            out += QStringLiteral("// Security scheme %1.\n").arg(escapedCommentText(scheme.name));
            out += wrappedList(QString(),
                               QStringLiteral("const Velmora::VelSecurityScheme ")
                                       + schemeVariable(prefix, index),
                               QStringLiteral("{ "), QStringLiteral(" }"),
                               { QStringLiteral("Velmora::VelSecurityScheme::Kind::")
                                         + QLatin1String(kinds[int(scheme.kind)]),
                                 stringLiteral(scheme.name), stringLiteral(scheme.parameterName) },
                               QStringLiteral(";"))
                   + nl;
        }
        if (!sortedSchemes.isEmpty())
            out += nl;
        out += QStringLiteral("} // namespace\n\n");
    }
    if (part == 1)
        out += constructors(api, prefix);
    for (size_t i = first; i < last; ++i) {
        out += operationDefinition(api, api.operations[i], prefix);
        out += errorAccessors(api, api.operations[i], false);
        out += responseHeadersReader(api, api.operations[i], false);
    }
    out += QStringLiteral("} // namespace %1\n").arg(models.cppNamespace);
    return out;
}

void addApiFiles(QMap<QString, QByteArray> &files, const ModelPlan &models, const ApiPlan &plan,
                 const QString &sourceName, int operationsPerClass)
{
    const ApiWriter writer(models, plan, sourceName, operationsPerClass);
    const QString umbrella
            = generatedPath(models.cppNamespace, umbrellaFileName(models.cppNamespace));
    if (files.contains(umbrella))
        files[umbrella] = writer.addToUmbrella(files.value(umbrella));
    files.insert(writer.files());
}

} // namespace Velmora::Generator
