/*
 * Hides credentials in the texts kept about a call and takes them off requests. The constructor
 * turns the keys, tokens and passwords of the settings into a list of byte and text forms, each
 * paired with a mask, and sorts it once. After that the list is only read: the hiding functions
 * replace each form by its mask, while the others look for a form and report it or drop the header
 * or query parameter around it. Some headers are also recognised by name, so they are handled even
 * when their value matches no form.
 */
#include "velsecrets_p.h"

#include "velapisettings_p.h"

#include <QtCore/qbytearraylist.h>
#include <QtNetwork/qnetworkrequest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

bool carriesCredential(QLatin1StringView name)
{
    return name.compare("authorization"_L1, Qt::CaseInsensitive) == 0
           || name.compare("proxy-authorization"_L1, Qt::CaseInsensitive) == 0;
}

// Cookie is listed here but not in carriesCredential(): it must not follow a redirect, yet it has
// no scheme word to keep, so hiding masks just the forms found inside it.
bool isOriginBound(QLatin1StringView name)
{
    return name.compare("authorization"_L1, Qt::CaseInsensitive) == 0
           || name.compare("cookie"_L1, Qt::CaseInsensitive) == 0;
}

// "Bearer tok-9" becomes "Bearer *****": the scheme says which credential
// was sent, the rest is the credential.
QByteArray withoutCredential(QByteArrayView value)
{
    // Without a space there is no scheme word to keep, so start is 0 and the whole value is
    // masked: "tok-9" becomes "*****".
    const qsizetype space = value.indexOf(' ');
    const qsizetype start = space < 0 ? 0 : space + 1;
    return value.first(start).toByteArray() + QByteArray(value.size() - start, '*');
}

// How QUrl shows a percent-encoded query value in the text of a URL, as in
// the error strings of Qt's replies ("Error transferring http://...").
QString shownInQuery(const QString &encoded)
{
    // The dummy key makes the value a query of its own, and mid(2) drops "k=" again. Qt itself
    // thus decides what is decoded: "a%20b" comes back as "a b".
    QUrl url;
    url.setQuery(u"k="_s + encoded);
    return url.query(QUrl::PrettyDecoded).mid(2);
}

// Guards toLatin1(), which cannot represent characters above 0xFF. A secret such as "é" is C3 A9
// in UTF-8 but E9 in Latin-1, so add() stores both byte forms.
bool isLatin1(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
}

// The name is copied: replacing the entry may reallocate what a view of it
// points into.
QByteArray nameAt(const QHttpHeaders &headers, qsizetype i)
{
    return QByteArray(headers.nameAt(i).data(), headers.nameAt(i).size());
}

} // namespace

VelSecrets::VelSecrets(const VelApiSettings &api)
{
    for (const QString &key : api.apiKeys)
        add(key);
    for (const QString &credential : api.httpCredentials)
        add(credential);
    add(api.bearerToken);
    add(api.password);
    // Base64 runs over the user name and password together, so the password's own form would not
    // be found in the result.
    if (!api.username.isEmpty()) {
        const QString basic
                = QString::fromLatin1((api.username + u':' + api.password).toUtf8().toBase64());
        addForm(basic, QByteArray(basic.size(), '*'));
    }
    // Must follow the last addition, because replacing goes through the list in order. With "abc"
    // and "ab" stored, taking "ab" first would turn "abc" into "**c".
    std::sort(forms.begin(), forms.end(),
              [](const Form &a, const Form &b) { return a.bytes.size() > b.bytes.size(); });
}

void VelSecrets::add(const QString &secret)
{
    // An empty form is contained in every text, so holdsOne() would report a credential
    // everywhere.
    if (secret.isEmpty())
        return;
    // The mask follows the typed secret, not the form: "a b" and its encoded "a%20b" both become
    // three stars.
    const QByteArray mask(secret.size(), '*');
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    addForm(secret, mask);
    addForm(encoded, mask);
    addForm(shownInQuery(encoded), mask);
    // A header value goes out as the Latin-1 of its text.
    if (isLatin1(secret) && secret.toLatin1() != secret.toUtf8())
        forms.append({ secret.toLatin1(), secret, mask });
}

void VelSecrets::addForm(const QString &form, const QByteArray &mask)
{
    const QByteArray bytes = form.toUtf8();
    // An ASCII secret such as "abc" looks the same typed, encoded and displayed, and is stored
    // once.
    const bool known = std::any_of(forms.cbegin(), forms.cend(),
                                   [&bytes](const Form &f) { return f.bytes == bytes; });
    if (!known)
        forms.append({ bytes, form, mask });
}

bool VelSecrets::holdsOne(QByteArrayView text) const
{
    return std::any_of(forms.cbegin(), forms.cend(),
                       [text](const Form &form) { return text.contains(form.bytes); });
}

bool VelSecrets::replaceIn(QByteArray &text) const
{
    bool found = false;
    for (const Form &form : forms) {
        if (text.contains(form.bytes)) {
            text.replace(form.bytes, form.mask);
            found = true;
        }
    }
    return found;
}

QString VelSecrets::hiddenIn(QString text) const
{
    for (const Form &form : forms)
        text.replace(form.text, QLatin1StringView(form.mask));
    return text;
}

QUrl VelSecrets::hiddenIn(QUrl url) const
{
    // The password is masked whole, whether or not it matches a form.
    if (!url.password().isEmpty())
        url.setPassword(QString(url.password().size(), u'*'));
    if (!url.hasQuery())
        return url;
    // Fully encoded text is plain ASCII, so the conversion to Latin-1 loses nothing.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (replaceIn(query))
        url.setQuery(QString::fromLatin1(query));
    return url;
}

QHttpHeaders VelSecrets::hiddenIn(QHttpHeaders headers) const
{
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (carriesCredential(headers.nameAt(i))) {
            const QByteArray name = nameAt(headers, i);
            headers.replace(i, QLatin1StringView(name), withoutCredential(headers.valueAt(i)));
            continue;
        }
        QByteArray value = headers.valueAt(i).toByteArray();
        if (replaceIn(value)) {
            const QByteArray name = nameAt(headers, i);
            headers.replace(i, QLatin1StringView(name), value);
        }
    }
    return headers;
}

bool VelSecrets::areCarriedBy(const QNetworkRequest &request) const
{
    const QHttpHeaders headers = request.headers();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (isOriginBound(headers.nameAt(i)) || holdsOne(headers.valueAt(i)))
            return true;
    }
    return holdsOne(request.url().query(QUrl::FullyEncoded).toUtf8());
}

// The query is taken apart as it is encoded, so that what stays goes on
// exactly as it was.
QUrl VelSecrets::withoutCredentials(const QUrl &url) const
{
    if (!url.hasQuery())
        return url;
    QByteArrayList kept;
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    // With "sec" as a credential, "a=1&k=sec&b=2" becomes "a=1&b=2".
    for (const QByteArray &item : query.split('&')) {
        if (!holdsOne(item))
            kept.append(item);
    }
    QUrl result = url;
    // A null string removes the query together with its "?".
    if (kept.isEmpty())
        result.setQuery(QString());
    else
        result.setQuery(QString::fromUtf8(kept.join('&')));
    return result;
}

QHttpHeaders VelSecrets::withoutCredentials(QHttpHeaders headers) const
{
    // Runs backwards because removeAt() shifts the later entries down; going forwards would skip
    // the one after each removal.
    for (qsizetype i = headers.size() - 1; i >= 0; --i) {
        if (carriesCredential(headers.nameAt(i)) && !isOriginBound(headers.nameAt(i)))
            continue; // Proxy-Authorization is for the proxy, wherever the request goes
        if (isOriginBound(headers.nameAt(i)) || holdsOne(headers.valueAt(i)))
            headers.removeAt(i);
    }
    return headers;
}

} // namespace Velmora
