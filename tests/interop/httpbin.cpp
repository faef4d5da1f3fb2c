/*
 * Finds the local httpbin server through files in a state directory and sends it requests the way
 * the library's own operations do, so that tests can compare both ends. Httpbin reads the port or
 * a skip reason once, HttpbinApi turns that port into the server of its single operation, and
 * call() builds the request, sends it and runs the event loop until an Exchange is filled. An
 * Exchange with finished unset means that no reply was started or none came in time, so callers
 * check that flag first. The free functions convert JSON and data: URLs for comparison.
 */
#include "httpbin.h"

#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>
#include <Velmora/velserverconfiguration.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtNetwork/qrestreply.h>
#include <QtTest/qtest.h>

using namespace Qt::StringLiterals;
using namespace Velmora;

namespace VelmoraInterop {

namespace {

const QString Operation = u"httpbin"_s;

// Long enough for httpbin on a loaded CI machine; the calls themselves take
// milliseconds.
constexpr int ReplyTimeoutMs = 30000;

// A file that is missing, unreadable or blank gives the same empty result, so the caller cannot
// tell these apart.
QByteArray readStateFile(const QString &name)
{
    QFile file(QDir(QStringLiteral(VELMORA_HTTPBIN_STATE_DIR)).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

Httpbin::Httpbin()
{
    const QByteArray unavailable = readStateFile(u"unavailable"_s);
    if (!unavailable.isEmpty()) {
        m_skipReason = u"httpbin is not available: "_s + QString::fromUtf8(unavailable);
        return;
    }
    // toUShort() gives 0 for empty text, for text that is no number and for values above 65535, so
    // 0 can stand for no server.
    m_port = readStateFile(u"port"_s).toUShort();
    if (m_port == 0) {
        m_skipReason = u"httpbin is not running: run this test through ctest, whose fixture "
                       "\"httpbin\" starts it"_s;
    }
}

QUrl Httpbin::url(const QString &path) const
{
    // The port goes in first and the path last, so a percent sequence in the path is never taken
    // for a place marker.
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path));
}

QJsonObject Exchange::json() const
{
    return QJsonDocument::fromJson(body).object();
}

HttpbinApi::HttpbinApi(const Httpbin &httpbin, QObject *parent) : VelBaseApi(parent)
{
    setServersForOperation(
            Operation,
            { VelServerConfiguration(
                    u"http://127.0.0.1:{port}"_s, u"httpbin"_s,
                    { { u"port"_s,
                        VelServerVariable(u"port"_s, QString::number(httpbin.url().port()),
                                          {}) } }) });
}

Exchange HttpbinApi::call(VelHttpRequestInput &input, bool receivesFile)
{
    setBaseServerUrl(Operation);
    QByteArray body;
    QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(),
            requestCompressionEnabled());
    QNetworkReply *reply = execute(input, request, body);
    if (!reply)
        return {};

    Exchange exchange;
    VelCallerInfo caller;
    caller.context = this;
    caller.slotObject = QtPrivate::SlotObjSharedPtr(
            QtPrivate::SlotObjUniquePtr(QtPrivate::makeCallableObject<void (*)(const Exchange &)>(
                    [&exchange](const Exchange &received) { exchange = received; })));
    setCallerInfo(reply, caller);

    connect(reply, &QNetworkReply::finished, this, [this, reply, receivesFile] {
        const VelCallerInfo parked = takeCallerInfo(reply);
        Exchange received;
        received.finished = true;
        received.error = reply->error();
        received.errorString = reply->errorString();
        received.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        received.headers = reply->headers();
        received.body = VelHttpRequestWorker::parseResponse(
                QRestReply(reply), workingDirectory(), receivesFile ? &received.files : nullptr);
        if (parked.slotObject && parked.context) {
            // Slot object arguments follow Qt's meta-call layout: element 0 is for the return
            // value, unused here, and element 1 points to the first argument.
            void *argv[] = { nullptr, &received };
            parked.slotObject->call(parked.context.data(), argv);
        }
    });

    // The callback refers to this frame: a reply that outlasts the wait
    // loses its callback before it is aborted.
    if (!QTest::qWaitFor([&exchange] { return exchange.finished; }, ReplyTimeoutMs)) {
        takeCallerInfo(reply);
        // abort() emits finished() at once, so the handler has to be disconnected first or it
        // would run during the abort.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    return exchange;
}

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A QJsonDocument holds only an object or an array, so 5 has to be written as [5].
    return QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
}

QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

QByteArray dataUrlBytes(const QString &dataUrl)
{
    const QString prefix = u"data:application/octet-stream;base64,"_s;
    if (!dataUrl.startsWith(prefix))
        return {};
    return QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1());
}

} // namespace VelmoraInterop
