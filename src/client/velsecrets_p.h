#ifndef VELSECRETS_P_H
#define VELSECRETS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of VelApiDispatcher. It may change from version to version without
// notice.
//

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>

QT_BEGIN_NAMESPACE
class QNetworkRequest;
QT_END_NAMESPACE

namespace Velmora {

class VelApiSettings;

// The credentials an API object held when a call was sent, in every form in
// which the library puts them on the wire or Qt shows them in a text: as
// typed (UTF-8, and Latin-1 as header values carry them), percent-encoded
// as query and cookie values are written, as QUrl shows such a value in the
// text of a URL (Qt's error strings), and base64 as HTTP basic sends the
// user name and password. It hides them in the texts of a call's record and
// takes them off a request that is redirected to another origin.
class VelSecrets
{
public:
    VelSecrets() = default;
    explicit VelSecrets(const VelApiSettings &api);

    bool isEmpty() const { return forms.isEmpty(); }

    // Each form of a credential replaced by as many "*" as the credential
    // has characters. Authorization and Proxy-Authorization keep only their
    // scheme word, whatever they hold.
    QString hiddenIn(QString text) const;
    QUrl hiddenIn(QUrl url) const;
    QHttpHeaders hiddenIn(QHttpHeaders headers) const;

    // Whether request carries something meant for its origin only: an
    // Authorization or Cookie header, or a credential in a header or in
    // the query.
    bool areCarriedBy(const QNetworkRequest &request) const;
    // url without the query parameters that hold a credential.
    QUrl withoutCredentials(const QUrl &url) const;
    // headers without Authorization, Cookie and the headers that hold a
    // credential.
    QHttpHeaders withoutCredentials(QHttpHeaders headers) const;

private:
    struct Form
    {
        QByteArray bytes;
        QString text;
        QByteArray mask; // as many "*" as the credential has characters
    };

    bool holdsOne(QByteArrayView text) const;
    bool replaceIn(QByteArray &text) const;
    void add(const QString &secret);
    void addForm(const QString &form, const QByteArray &mask);

    QList<Form> forms; // longest first, so that a form containing another is hidden whole
};

} // namespace Velmora

#endif // VELSECRETS_P_H
