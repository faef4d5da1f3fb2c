#include <Velmora/velsecurityscheme.h>

#include <Velmora/velbaseapi.h>
#include <Velmora/velparameterwriter.h>

#include <QtNetwork/qhttpheaders.h>

namespace Velmora {

VelSecurityScheme::VelSecurityScheme(Kind kind, const QString &name, const QString &parameterName)
    : schemeKind(kind), keyName(name), wireName(parameterName)
{
}

bool VelSecurityScheme::hasCredentials(const VelBaseApi &api) const
{
    switch (schemeKind) {
    case Kind::ApiKeyHeader:
    case Kind::ApiKeyQuery:
    case Kind::ApiKeyCookie:
        return api.apiKey(keyName).has_value();
    case Kind::Basic:
        return !api.username().isEmpty();
    case Kind::Bearer:
        return !api.bearerToken().isEmpty();
    }
    return false;
}

void VelSecurityScheme::applyCredentials(const VelBaseApi &api, QString &query,
                                         QHttpHeaders &headers) const
{
    switch (schemeKind) {
    case Kind::ApiKeyHeader:
        headers.append(wireName, api.apiKey(keyName).value_or(QString()));
        break;
    case Kind::ApiKeyQuery:
        VelParameterWriter::appendQueryParameter(query, api.apiKey(keyName).value_or(QString()),
                                                 "form", wireName, true, false);
        break;
    case Kind::ApiKeyCookie:
        VelParameterWriter::addCookieParameter(headers, wireName,
                                               api.apiKey(keyName).value_or(QString()), true);
        break;
    case Kind::Basic:
        headers.append(QHttpHeaders::WellKnownHeader::Authorization,
                       QByteArray("Basic ")
                               + (api.username() + u':' + api.password()).toUtf8().toBase64());
        break;
    case Kind::Bearer:
        headers.append(QHttpHeaders::WellKnownHeader::Authorization,
                       QByteArray("Bearer ") + api.bearerToken().toUtf8());
        break;
    }
}

void VelSecurityScheme::applySecurity(
        const VelBaseApi &api,
        std::initializer_list<std::initializer_list<const VelSecurityScheme *>> alternatives,
        QString &query, QHttpHeaders &headers)
{
    for (const auto &alternative : alternatives) {
        bool complete = true;
        for (const VelSecurityScheme *scheme : alternative)
            complete = complete && scheme->hasCredentials(api);
        if (!complete)
            continue;
        for (const VelSecurityScheme *scheme : alternative)
            scheme->applyCredentials(api, query, headers);
        return;
    }
}

} // namespace Velmora
