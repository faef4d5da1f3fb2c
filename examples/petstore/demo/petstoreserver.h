#ifndef PETSTORE_DEMO_PETSTORESERVER_H
#define PETSTORE_DEMO_PETSTORESERVER_H

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qhttpheaders.h>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

namespace PetstoreDemo {

// A small in-memory implementation of petstore.yaml on 127.0.0.1, so that
// the demo needs nothing but itself. It speaks HTTP/1.1 with persistent
// connections and Content-Length bodies, undoes a gzip request body, gzips
// JSON responses for clients that accept it, and checks the credentials of
// each operation's security scheme:
//   api_key     header api_key: demo-api-key
//   bearerAuth  Authorization: Bearer demo-token
//   basicAuth   user demo, password secret
// It starts with three pets (ids 1 to 3).
class PetstoreServer : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView ApiKey{ "demo-api-key" };
    static constexpr QLatin1StringView BearerToken{ "demo-token" };
    static constexpr QLatin1StringView Username{ "demo" };
    static constexpr QLatin1StringView Password{ "secret" };

    struct Request
    {
        QByteArray method;
        QByteArray path; // percent-encoded, as sent
        QByteArray query;
        QHttpHeaders headers;
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QHttpHeaders headers;
        QByteArray body;
    };

    explicit PetstoreServer(QObject *parent = nullptr);
    ~PetstoreServer() override;

    // Listens on 127.0.0.1 with a port the system chooses.
    bool start();
    quint16 port() const;
    QString errorString() const;

private:
    struct Image
    {
        QByteArray data;
        QByteArray mimeType;
        QString fileName;
    };
    struct Connection;

    void accept();
    void read(Connection *connection);
    bool takeRequest(Connection *connection, Request &request);
    void respond(QTcpSocket *socket, const Request &request, Response response);

    Response route(const Request &request);
    Response addPet(const Request &request);
    Response findByStatus(const Request &request) const;
    Response findByTags(const Request &request) const;
    Response search(const Request &request) const;
    Response getPet(qint64 id) const;
    Response updatePet(qint64 id, const Request &request);
    Response deletePet(qint64 id);
    Response uploadImage(qint64 id, const Request &request);
    Response downloadImage(qint64 id) const;
    Response petList(const QList<QJsonObject> &pets) const;

    QTcpServer *m_server = nullptr;
    QList<Connection *> m_connections;
    QMap<qint64, QJsonObject> m_pets;
    QMap<qint64, Image> m_images;
    qint64 m_nextId = 1;
};

} // namespace PetstoreDemo

#endif // PETSTORE_DEMO_PETSTORESERVER_H
