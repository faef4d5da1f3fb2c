/*
 * Decides which credentials of an API object a request carries and writes them into its query
 * string and headers. Alternatives are tried in order, and the first whose schemes all find a
 * credential is applied in full; if there is none, the request stays as it is and still counts as
 * sendable. Values bound for a header are checked before they are appended, and a refusal travels
 * back as false with a reason in the error string that all steps share. A result of true therefore
 * means that the request may go on, not that a credential was added.
 */
#include <Velmora/velsecurityscheme.h>

#include <Velmora/velbaseapi.h>
#include <Velmora/velparameterwriter.h>

#include <QtNetwork/qhttpheaders.h>
#include <QtNetwork/qsslcertificate.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

bool isWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// What a header value can hold (RFC 9110, "Field Values"): visible
// characters, spaces and tabs between them, and the octets above 0x7F,
// which Qt sends as the Latin-1 characters they are. Control characters of
// either range never go out; white space at either end would be trimmed.
bool isSendableInHeader(QStringView value)
{
    // front() and back() need at least one character, hence the test for empty. An empty value
    // passes both checks, so an API key stored empty goes out as an empty header value.
    if (!value.isEmpty() && (isWhiteSpace(value.front()) || isWhiteSpace(value.back())))
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return code == u'\t' || (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff);
    });
}

// HTTP basic uses this instead of isSendableInHeader(), because base64 turns any text into ASCII.
// A "€" in a password is therefore accepted, while a tab, which may stand inside a plain header
// value, is refused.
bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
    });
}

// "the API key of security scheme api_key", or without a scheme name
// "the API key".
QString credentialOf(const QString &what, const QString &scheme)
{
    // One arg() call fills both markers in a single pass, so a "%1" inside an inserted text stays
    // as it is.
    return scheme.isEmpty() ? what : u"%1 of security scheme %2"_s.arg(what, scheme);
}

bool refuse(QString &error, const QString &reason)
{
    // Keeps the first reason when several schemes of one requirement fail. The constant false lets
    // callers refuse and return in one statement.
    if (error.isEmpty())
        error = reason;
    return false;
}

QString unsendableInHeader(const QString &credential, const QString &header)
{
    return u"%1 cannot be sent in the %2 header: only Latin-1 characters other than control "
           "characters can, without white space at either end"_s.arg(credential, header);
}

bool appendHeader(QHttpHeaders &headers, const QString &name, const QString &value,
                  const QString &credential, QString &error)
{
    // The value is checked first, so that when append() fails below, the reason can blame the
    // header name.
    if (!isSendableInHeader(value))
        return refuse(error, unsendableInHeader(credential, name));
    if (!headers.append(name, value))
        return refuse(error, u"%1 cannot be sent: %2 is not a valid HTTP header name"_s.arg(
                                     credential, name));
    return true;
}

// HTTP basic (RFC 7617): "user-id ':' password", base64 of their UTF-8.
bool appendBasic(const VelBaseApi &api, QHttpHeaders &headers, const QString &scheme,
                 QString &error)
{
    const QString username = api.username();
    const QString password = api.password();
    // The receiver splits at the first colon: user name "a:b" with password "c" would be read as
    // user "a" with password "b:c". A colon in the password does no harm and is not refused.
    if (username.contains(u':')) {
        return refuse(error,
                      u"%1 contains a colon, which HTTP basic authentication cannot send"_s.arg(
                              credentialOf(u"the user name"_s, scheme)));
    }
    if (hasControlCharacter(username) || hasControlCharacter(password)) {
        return refuse(error,
                      u"%1 contains a control character, which HTTP basic authentication "
                      "cannot send"_s.arg(credentialOf(u"the user name or password"_s, scheme)));
    }
    // User name "ab" and password "c" give "ab:c" and the header value "Basic YWI6Yw==".
    const QByteArray encoded = (username + u':' + password).toUtf8().toBase64();
    headers.append(QHttpHeaders::WellKnownHeader::Authorization, "Basic "_ba + encoded);
    return true;
}

} // namespace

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
    case Kind::Http:
        return !api.httpCredential(keyName).value_or(QString()).isEmpty();
    case Kind::MutualTls:
        // applyCredentials() adds nothing for this kind, but the answer still matters: a
        // requirement of a certificate and an API key is passed over when the certificate is
        // missing, even if the key is set.
        return !api.sslConfiguration().localCertificate().isNull();
    }
    // Reached only by a value outside the enumeration. False makes applySecurity() pass over the
    // alternative.
    return false;
}

bool VelSecurityScheme::applyCredentials(const VelBaseApi &api, QString &query,
                                         QHttpHeaders &headers, QString &error) const
{
    const QString authorization = u"Authorization"_s;
    switch (schemeKind) {
    case Kind::ApiKeyHeader:
        // The fallback to an empty string is not reached after hasCredentials() has returned true;
        // without that check, a missing key would go out as an empty header value.
        return appendHeader(headers, wireName, api.apiKey(keyName).value_or(QString()),
                            credentialOf(u"the API key"_s, keyName), error);
    case Kind::ApiKeyQuery:
        VelParameterWriter::appendQueryParameter(query, api.apiKey(keyName).value_or(QString()),
                                                 "form", wireName, true, false);
        return true;
    case Kind::ApiKeyCookie:
        VelParameterWriter::addCookieParameter(headers, wireName,
                                               api.apiKey(keyName).value_or(QString()), true);
        return true;
    case Kind::Basic:
        return appendBasic(api, headers, keyName, error);
    case Kind::Bearer:
        // The check covers the prefix too. An empty token would leave "Bearer " with a space at
        // its end, which is refused.
        return appendHeader(headers, authorization, u"Bearer "_s + api.bearerToken(),
                            credentialOf(u"the bearer token"_s, keyName), error);
    case Kind::Http: {
        const QString credential = api.httpCredential(keyName).value_or(QString());
        // With "OAuth" as wireName and "x1" as the credential, the value is "OAuth x1"; without a
        // wireName it is "x1".
        return appendHeader(headers, authorization,
                            wireName.isEmpty() ? credential : wireName + u' ' + credential,
                            credentialOf(u"the credential"_s, keyName), error);
    }
    case Kind::MutualTls:
        return true;
    }
    return true;
}

bool VelSecurityScheme::applySecurity(
        const VelBaseApi &api,
        std::initializer_list<std::initializer_list<const VelSecurityScheme *>> alternatives,
        QString &query, QHttpHeaders &headers, QString &error)
{
    for (const auto &alternative : alternatives) {
        // all_of() is true for an empty range, so an empty alternative is chosen as soon as it is
        // reached, and those after it are not tried. It belongs last if credentials are to be
        // preferred.
        const bool complete = std::all_of(
                alternative.begin(), alternative.end(),
                [&api](const VelSecurityScheme *scheme) { return scheme->hasCredentials(api); });
        if (!complete)
            continue;
        bool sendable = true;
        // The call stands before "&& sendable" so that it runs for each scheme even after a
        // failure. What the other schemes added stays in query and headers when false is returned.
        for (const VelSecurityScheme *scheme : alternative)
            sendable = scheme->applyCredentials(api, query, headers, error) && sendable;
        return sendable;
    }
    return true;
}

bool VelSecurityScheme::applyDefaultSecurity(const VelBaseApi &api, QString &query,
                                             QHttpHeaders &headers, QString &error)
{
    // These schemes are known only at run time, whereas applySecurity() takes initializer lists
    // written out in the source, so its selection is repeated here for a single requirement.
    const QList<VelSecurityScheme> schemes = api.defaultSecurity();
    if (!schemes.isEmpty()) {
        const bool complete = std::all_of(
                schemes.begin(), schemes.end(),
                [&api](const VelSecurityScheme &scheme) { return scheme.hasCredentials(api); });
        // Configured schemes replace the fallback below: if one lacks its credential, nothing is
        // added, even when a bearer token is set.
        if (!complete)
            return true;
        bool sendable = true;
        for (const VelSecurityScheme &scheme : schemes)
            sendable = scheme.applyCredentials(api, query, headers, error) && sendable;
        return sendable;
    }
    // Both are built once, on first use, without a name, so a reason says just "the bearer token".
    // Bearer comes first and wins when a user name is set as well.
    static const VelSecurityScheme bearer(Kind::Bearer);
    static const VelSecurityScheme basic(Kind::Basic);
    return applySecurity(api, { { &bearer }, { &basic } }, query, headers, error);
}

} // namespace Velmora
