// C++20: the futures of the operations generated from wiretest.yaml awaited
// with co_await, through QCoro's QFuture awaiter, against the local test
// server. Calls read one after another, each in the client's thread.

#include <WireTest/client.h>

#include "testhttpserver.h"

#include <Velmora/velresult.h>

#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#ifdef VELMORA_HAVE_QCORO
#    include <qcorofuture.h>
#    include <qcorotask.h>
#endif

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace VelmoraTest;
using Velmora::VelApiCall;
using Velmora::VelResult;

namespace {

#ifdef VELMORA_HAVE_QCORO
// The reason phrase is "OK" for 200 and plain "Status" for other codes. The assignment to headers
// replaces the whole list, so Content-Type is the one header this helper passes on.
HttpResponse json(const QByteArray &body, int status = 200)
{
    HttpResponse response = HttpResponse::withStatus(status, status == 200 ? "OK" : "Status", body);
    response.headers = { { "Content-Type", "application/json" } };
    return response;
}

// Reads an item and stores it again under the next id: two calls of two
// tags, written in the order they happen.
QCoro::Task<QString> copyItem(WireTest::Client &client, qint64 id)
{
    // The coroutine is suspended here until the reply has been read. It holds the client by
    // reference, so the caller must keep the client alive until the task ends.
    const VelResult<WireTest::Item> read = co_await client.params().getItem(id);
    if (!read.isSuccess())
        co_return u"getItem failed: "_s + read.call().failureReason();
    // Copying the item that was read keeps its other members: id 7 with name "seven" is stored as
    // id 8, still named "seven".
    WireTest::Item copy = read.value();
    copy.setId(read.value().id() + 1);
    const VelResult<WireTest::Item> stored = co_await client.bodies().createItem(copy);
    if (!stored.isSuccess())
        co_return u"createItem failed: "_s + stored.call().failureReason();
    co_return u"copied %1 to %2"_s.arg(id).arg(stored.value().id());
}

// A result without a value has just its call record to look at, so the task hands back the failure
// kind.
QCoro::Task<VelApiCall::Failure> checkStyles(WireTest::Client &client)
{
    const QStringList label{ u"a"_s }, matrix{ u"b"_s };
    const QMap<QString, qint64> exploded;
    const VelResult<void> result = co_await client.params().pathStyles(label, matrix, exploded);
    co_return result.call().failure();
}
#endif

} // namespace

// The two tests start a coroutine, let the event loop run until its continuation has stored a
// value in a local optional, then inspect that value.
class tst_GeneratedCoroutine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void awaitInSequence_data();
    void awaitInSequence();
    void awaitWithoutResult();

private:
    std::unique_ptr<WireTest::Client> makeClient() const;

    // One server serves the whole class, so requests recorded by an earlier row stay until
    // clearRequests().
    TestHttpServer server;
};

void tst_GeneratedCoroutine::initTestCase()
{
#ifndef VELMORA_HAVE_QCORO
    // A skip in initTestCase skips the test functions too; otherwise their empty bodies would
    // count as passes.
    QSKIP(VELMORA_QCORO_UNAVAILABLE);
#endif
    QVERIFY(server.start());
}

void tst_GeneratedCoroutine::cleanupTestCase()
{
    server.stop();
}

std::unique_ptr<WireTest::Client> tst_GeneratedCoroutine::makeClient() const
{
    auto client = std::make_unique<WireTest::Client>();
    client->setBaseUrl(server.url());
    client->setApiKey(u"headerKey"_s, u"k-1"_s);
    return client;
}

void tst_GeneratedCoroutine::awaitInSequence_data()
{
    QTest::addColumn<int>("readStatus");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("requests");

    QTest::newRow("both succeed") << 200 << u"copied 7 to 8"_s << 2;
    // The handler gives the GET a 404, copyItem returns at its first check, and the POST is not
    // made: one request.
    QTest::newRow("the first fails, the second is never sent")
            << 404 << u"getItem failed: HTTP status 404"_s << 1;
}

void tst_GeneratedCoroutine::awaitInSequence()
{
#ifdef VELMORA_HAVE_QCORO
    QFETCH(int, readStatus);
    QFETCH(QString, outcome);
    QFETCH(int, requests);

    // Without this the second row would count the two requests of the first as well.
    server.clearRequests();
    server.setHandler([readStatus](const HttpRequest &request) {
        if (request.method == "GET")
            return json(R"({"id":7,"name":"seven"})", readStatus);
        return json(request.body);
    });
    const std::unique_ptr<WireTest::Client> client = makeClient();
    std::optional<QString> result;
    QThread *resumedIn = nullptr;
    copyItem(*client, 7).then([&](const QString &text) {
        // The thread is stored before the result, so it is known once the wait below sees a
        // result.
        resumedIn = QThread::currentThread();
        result = text;
    });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, outcome);
    // The continuation has to run in the test object's thread, which is also where the client was
    // made.
    QCOMPARE(resumedIn, thread());
    QCOMPARE(server.requests().size(), requests);
    if (requests == 2)
        QCOMPARE(server.requests().at(1).body, R"({"id":8,"name":"seven"})"_ba);
#endif
}

void tst_GeneratedCoroutine::awaitWithoutResult()
{
#ifdef VELMORA_HAVE_QCORO
    // The 204 has no body, which suits an operation whose result is void.
    server.setResponse(HttpResponse::withStatus(204, "No Content"));
    const std::unique_ptr<WireTest::Client> client = makeClient();
    std::optional<VelApiCall::Failure> failure;
    checkStyles(*client).then([&](VelApiCall::Failure seen) { failure = seen; });
    QTRY_VERIFY(failure.has_value());
    QCOMPARE(*failure, VelApiCall::Failure::None);
#endif
}

QTEST_MAIN(tst_GeneratedCoroutine)
#include "tst_generatedcoroutine.moc"
