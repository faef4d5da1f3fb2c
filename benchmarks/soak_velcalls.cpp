// Soak and fault program for the whole road of a call: an API object
// derived from VelBaseApi builds each request with getNetworkRequest, sends
// it with execute, parks its callback with setCallerInfo, takes it back when
// the reply finishes and parses the response with the outcome. It prints
// figures, it asserts nothing; the last line says whether every count came
// out as expected.
//
//   soak_velcalls [--calls N] [--fault-runs N]
//
// Soak: N calls (default 100,000) with 64 and with 1,000 in flight, printing
// the resident memory after a warm-up and at the end, and the callbacks run.
// Faults: each row of the fault table (default 200 runs per row), counting
// callbacks (exactly once per call), replies and callbacks released, and the
// received files left on disk (only complete transfers may leave one).

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttpfiledownload.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>
#include <Velmora/velserverconfiguration.h>

#include "processmemory.h"
#include "streaminghttpserver.h"
#include "zlibreference.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtCore/qtimer.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Velmora;
using VelmoraTest::StreamedResponse;
using Outcome = VelHttpRequestWorker::ResponseOutcome;

namespace {

// What the program counts across all calls.
struct Counts
{
    // Counted on entry to fetch(), before the request goes out, so a call that execute() refuses
    // shows up as a missing callback.
    qint64 started = 0;
    qint64 callbacks = 0;
    qint64 callbacksCreated = 0;
    qint64 callbacksReleased = 0;
    qint64 repliesCreated = 0;
    qint64 repliesReleased = 0;
    QMap<Outcome::Status, qint64> outcomes;
};

// Cumulative over the whole program. A section that needs its own figures copies this first and
// works with the differences.
Counts counts;
qint64 warningsLogged = 0;

// The fault rows make the library warn by design; the program counts the
// warnings instead of printing them.
void countMessage(QtMsgType type, const QMessageLogContext &, const QString &)
{
    // The comparison adds 1 for a warning and 0 for other types, which are dropped unprinted.
    warningsLogged += type == QtWarningMsg;
}

// A callback that counts its own release, as a generated operation's slot
// object holding a user's lambda would be released.
struct Callback
{
    // Copies of a Callback share one Release through the shared_ptr, so copying leaves the created
    // count alone and the released count rises only when the last copy goes.
    struct Release
    {
        Release() { ++counts.callbacksCreated; }
        ~Release() { ++counts.callbacksReleased; }
    };
    std::shared_ptr<Release> release = std::make_shared<Release>();
    std::function<void(const Outcome &)> done;
    void operator()(const Outcome &outcome) const
    {
        ++counts.callbacks;
        ++counts.outcomes[outcome.status];
        // done is empty in a default Callback, and calling an empty std::function would throw.
        if (done)
            done(outcome);
    }
};

// One operation on the library's building blocks, step by step in the order
// generated code takes them (VelApiDispatcher takes the same steps).
class SoakApi : public VelBaseApi
{
public:
    explicit SoakApi(const QUrl &server, QObject *parent = nullptr) : VelBaseApi(parent)
    {
        setServersForOperation(u"fetch"_s, { VelServerConfiguration(server.toString(), {}, {}) });
        setResponseCompressionEnabled(true);
    }

    // Issues one call and returns its reply, or null when execute() yields none; the callback is
    // then dropped without running.
    QNetworkReply *fetch(const QString &path, bool receivesFile, bool streamed,
                         const QObject *context, Callback callback)
    {
        ++counts.started;
        setBaseServerUrl(u"fetch"_s);
        VelHttpRequestInput input(path, u"GET"_s);
        QByteArray body;
        QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
                input, body, networkRequestFactory(), responseCompressionEnabled(),
                requestCompressionEnabled());
        QNetworkReply *reply = execute(input, request, body);
        if (!reply)
            return nullptr;
        ++counts.repliesCreated;
        // Connected without a context object, so the release is counted even when the API object
        // is already gone.
        QObject::connect(reply, &QObject::destroyed, [] { ++counts.repliesReleased; });
        if (streamed)
            VelHttpFileDownload::attach(reply, workingDirectory());

        VelCallerInfo caller;
        caller.context = const_cast<QObject *>(context);
        // The callback moves into a slot object, whose ownership passes from the unique to the
        // shared pointer. It is destroyed when the last holder lets go, and that is what
        // callbacksReleased observes.
        caller.slotObject = QtPrivate::SlotObjSharedPtr(QtPrivate::SlotObjUniquePtr(
                QtPrivate::makeCallableObject<void (*)(const Outcome &)>(std::move(callback))));
        setCallerInfo(reply, caller);
        // With this as the context, deleting the API object cuts the connection, so a call still
        // pending then runs no callback.
        connect(reply, &QNetworkReply::finished, this, [this, reply, receivesFile] {
            // The local info keeps the slot object alive until the handler returns, hence
            // throughout the callback's own run.
            const VelCallerInfo info = takeCallerInfo(reply);
            QMap<QString, VelHttpFileElement> files;
            Outcome outcome;
            VelHttpRequestWorker::parseResponse(QRestReply(reply), workingDirectory(),
                                                receivesFile ? &files : nullptr, outcome,
                                                maxDecodedSize());
            if (info.slotObject && info.context) {
                // Qt's slot convention: argv[0] is the place for a return value, null here because
                // the callback returns void, and pointers to the arguments follow from argv[1].
                void *argv[] = { nullptr, &outcome };
                info.slotObject->call(info.context.data(), argv);
            }
        });
        return reply;
    }
};

const QByteArray Json = R"({"id": 4, "name": "Bella", "status": "available", "tags": ["dog"]})"
                        "\n";

// Runs calls until total have finished, keeping inFlight of them pending.
void soak(SoakApi &api, qint64 total, qint64 inFlight)
{
    QEventLoop loop;
    qint64 issued = 0;
    qint64 finished = 0;
    // A named std::function, so that the callback created inside can call it again. The references
    // captured here hold because loop.exec() keeps soak() from returning until the last call has
    // finished.
    std::function<void()> issue = [&] {
        Callback callback;
        callback.done = [&](const Outcome &) {
            ++finished;
            // Each finished call issues the next, which keeps the number in flight level. With
            // total 100,000 and inFlight 64, the first 64 start together, 99,936 follow one per
            // finish, and the last 64 drain until finished equals total.
            if (issued < total)
                issue();
            else if (finished == total)
                loop.quit();
        };
        ++issued;
        api.fetch(u"/json"_s, false, false, &api, std::move(callback));
    };
    // The smaller number wins, so a total of 10 with 64 in flight starts only 10 calls.
    for (qint64 i = 0; i < qMin(total, inFlight); ++i)
        issue();
    loop.exec();
}

void printSoak(const QUrl &url, qint64 calls, qint64 inFlight)
{
    SoakApi api(url);
    const Counts before = counts;
    // Up to 2,000 warm-up calls let one-time allocations happen before the first reading, so that
    // they do not appear as growth.
    soak(api, qMin<qint64>(calls, 2000), inFlight);
    // Carries out pending deleteLater requests now; objects still waiting for deletion would
    // otherwise count in the reading below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 warmKiB = VelmoraBenchmark::statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    soak(api, calls, inFlight);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 endKiB = VelmoraBenchmark::statusKiB("VmRSS");
    // The callback figures include the warm-up, the rate does not: 100,000 calls print as 102,000
    // of 102,000. Where statusKiB() returns -1 for both readings, the growth shows as +0.0.
    std::printf("%6lld in flight: %lld calls in %.1f s (%.0f calls/s); resident memory after "
                "warm-up %.1f MiB, at the end %.1f MiB (%+.1f MiB); callbacks %lld of %lld\n",
                inFlight, calls, seconds, calls / seconds, warmKiB / 1024.0, endKiB / 1024.0,
                (endKiB - warmKiB) / 1024.0, counts.callbacks - before.callbacks,
                counts.started - before.started);
}

// faultTable() fills rows by position, so the order of these members must match its initialisers.
struct FaultRow
{
    const char *name;
    StreamedResponse response;
    bool receivesFile = true;
    bool streamed = false;
    Outcome::Status expected = Outcome::Complete;
    enum class Twist { None, Timeout, Abort, DeleteApi, ParseTwice } twist = Twist::None;
};

QList<FaultRow> faultTable()
{
    // 19 bytes repeated 4,000 times give 76,000 bytes, the full length that the cut and
    // early-closed rows fall short of.
    const QByteArray report = QByteArray("line of the report\n").repeated(4000);
    const QByteArray gz = VelmoraTest::gzipReference(report);
    auto file = [](const QByteArray &body, bool gzip) {
        StreamedResponse response;
        response.headers = { { "Content-Type", "application/octet-stream" },
                             { "Content-Disposition", "attachment; filename=report.txt" } };
        if (gzip)
            response.headers.emplaceBack("Content-Encoding", "gzip");
        // Both halves use the same split point, so an odd size loses nothing: 5 bytes go out as 2
        // and 3.
        response.pieces = { body.first(body.size() / 2), body.sliced(body.size() / 2) };
        response.pauseMs = 1;
        return response;
    };
    QList<FaultRow> rows;
    // Each fault appears once per road, in memory and streamed. Nine faults make 18 rows, or 3,600
    // calls at 200 runs per row.
    for (bool streamed : { false, true }) {
        rows.append({ "complete gzip file", file(gz, true), true, streamed });
        rows.append({ "gzip cut in the middle", file(gz.first(gz.size() / 2), true), true, streamed,
                      Outcome::DecodingFailed });
        QByteArray corrupt = gz;
        // Writing detaches corrupt from gz, which later rows still need intact. Bytes 20 to 59 lie
        // behind the fixed 10-byte gzip header, so the damage does not touch the format's
        // signature. Byte 20, for example, becomes 620 modulo 256, which is 108.
        for (qsizetype i = 20; i < 60; ++i)
            corrupt[i] = char(i * 31);
        rows.append(
                { "corrupt gzip", file(corrupt, true), true, streamed, Outcome::DecodingFailed });
        // The last 8 bytes of a gzip stream hold the checksum and the length. Without them the
        // data is all there but cannot be verified, and that must count as a failure.
        rows.append({ "gzip without trailer", file(gz.first(gz.size() - 8), true), true, streamed,
                      Outcome::DecodingFailed });
        // Announces 76,000 bytes but holds only 25,333, uncompressed, so the shortfall has to be
        // noticed from the transfer and not by a decoder.
        StreamedResponse closed = file(report.first(report.size() / 3), false);
        closed.announcedLength = report.size();
        closed.closeEarly = true;
        rows.append(
                { "connection closed mid-body", closed, true, streamed, Outcome::NetworkError });
        StreamedResponse slow = file(report, false);
        // Far longer than the 50 ms timeout and the 5 ms timers in runFaultRow(), so that those
        // strike while the response is still incomplete.
        slow.pauseMs = 3000;
        rows.append({ "transfer timeout", slow, true, streamed, Outcome::NetworkError,
                      FaultRow::Twist::Timeout });
        rows.append({ "aborted by the caller", slow, true, streamed, Outcome::NetworkError,
                      FaultRow::Twist::Abort });
        // The expected outcome matters only if a callback runs, and here a single callback already
        // makes the row WRONG.
        rows.append({ "API object deleted with the call pending", slow, true, streamed,
                      Outcome::Complete, FaultRow::Twist::DeleteApi });
        rows.append({ "parsed twice", file(gz, true), true, streamed, Outcome::Complete,
                      FaultRow::Twist::ParseTwice });
    }
    return rows;
}

bool runFaultRow(const FaultRow &row, const QUrl &url, int runs)
{
    // All runs of a row share this directory, so the file check after the loop sees what any of
    // them left behind.
    QTemporaryDir dir;
    const Counts before = counts;
    qint64 wrongOutcomes = 0;
    qint64 secondParseHarm = 0;
    for (int run = 0; run < runs; ++run) {
        // A fresh API object per run, because the DeleteApi twist destroys it and the timeout
        // setting must not carry over.
        auto api = std::make_unique<SoakApi>(url);
        api->setWorkingDirectory(dir.path());
        if (row.twist == FaultRow::Twist::Timeout)
            api->setTimeOut(std::chrono::milliseconds(50));
        QEventLoop loop;
        bool done = false;
        Callback callback;
        callback.done = [&](const Outcome &outcome) {
            // The counter is stepped only on a mismatch, and its old value is 0 just once, so a
            // row prints its first wrong outcome and merely counts the others.
            if (outcome.status != row.expected && wrongOutcomes++ == 0)
                std::fprintf(stderr, "%s: %d %s\n", row.name, int(outcome.status),
                             qPrintable(outcome.reason));
            done = true;
            loop.quit();
        };
        QObject context;
        QPointer<QNetworkReply> reply
                = api->fetch(u"/fault"_s, row.receivesFile, row.streamed, &context, callback);
        // The replacement creates a Release of its own, so each run adds two to the created count.
        // Both must be gone by the end of the row: 200 runs create and release 400.
        callback = Callback(); // the registry holds the only copy now
        if (row.twist == FaultRow::Twist::ParseTwice && reply) {
            // Slots run in the order they were connected, and fetch() connected its handler first,
            // so this parse is the second one. It must report AlreadyParsed and hand out no files.
            QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                Outcome second;
                QMap<QString, VelHttpFileElement> files;
                VelHttpRequestWorker::parseResponse(QRestReply(reply), dir.path(), &files, second);
                secondParseHarm += second.status != Outcome::AlreadyParsed || !files.isEmpty();
            });
        }
        if (row.twist == FaultRow::Twist::Abort && reply) {
            // With the reply as context, the timer does nothing if the reply is deleted before it
            // fires.
            QTimer::singleShot(5, reply, [reply] { reply->abort(); });
        }
        if (row.twist == FaultRow::Twist::DeleteApi) {
            // No callback will end the loop once the API object is gone, so the timer quits it
            // itself.
            QTimer::singleShot(5, &loop, [&] {
                api.reset();
                loop.quit();
            });
        }
        // A callback that ran before this point has already called quit(), which has no effect on
        // a loop not yet started; exec() would then wait forever.
        if (!done)
            loop.exec();
        // Does nothing after the DeleteApi twist. In other runs the API object goes first, so that
        // deletions it defers are carried out by the next line and enter this row's counts.
        api.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const qint64 calls = counts.started - before.started;
    const qint64 callbacks = counts.callbacks - before.callbacks;
    // Exactly one callback per call, except that deleting the API object must silence them all.
    const qint64 expectedCallbacks = row.twist == FaultRow::Twist::DeleteApi ? 0 : calls;
    // Created minus released within this row: 200 created and 199 released leave 1, which marks
    // the row WRONG.
    const qint64 repliesLeft = (counts.repliesCreated - before.repliesCreated)
                               - (counts.repliesReleased - before.repliesReleased);
    const qint64 callbacksLeft = (counts.callbacksCreated - before.callbacksCreated)
                                 - (counts.callbacksReleased - before.callbacksReleased);
    // Hidden files are listed too, so a leftover whose name starts with a dot does not go
    // unnoticed.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const bool mayLeaveFile
            = row.expected == Outcome::Complete && row.twist != FaultRow::Twist::DeleteApi;
    // A complete row must leave exactly one file, report.txt, however many runs it had. A missing
    // file or a second name fails as much as a leftover in the other rows.
    const bool filesRight = mayLeaveFile ? left == QStringList{ u"report.txt"_s } : left.isEmpty();
    const bool right = callbacks == expectedCallbacks && repliesLeft == 0 && callbacksLeft == 0
                       && wrongOutcomes == 0 && secondParseHarm == 0 && filesRight;
    std::printf("%-9s %-42s %5lld %9lld %13lld %14lld %9lld  %-20s %s\n",
                row.streamed ? "streamed" : "in memory", row.name, calls, callbacks, repliesLeft,
                callbacksLeft, wrongOutcomes + secondParseHarm,
                left.isEmpty() ? "none" : qPrintable(left.join(u", "_s)), right ? "ok" : "WRONG");
    return right;
}

// Starts server in thread and returns a guard that stops and deletes it. The guard refers to
// thread, so the thread object must outlive it; main() declares the thread first for that reason.
template<typename Server>
std::unique_ptr<Server, std::function<void(Server *)>> startInThread(QThread &thread,
                                                                     Server *server, bool &ok)
{
    server->moveToThread(&thread);
    // The thread must run before the blocking call below, which waits until the server's event
    // loop has executed it.
    thread.start();
    QMetaObject::invokeMethod(
            server, [&] { ok = server->start(); }, Qt::BlockingQueuedConnection);
    // The server is stopped and deleted in the thread it lives in. Only then does the thread quit,
    // since the blocking call needs its event loop.
    return { server, [&thread](Server *s) {
                QMetaObject::invokeMethod(
                        s,
                        [s] {
                            s->stop();
                            delete s;
                        },
                        Qt::BlockingQueuedConnection);
                thread.quit();
                thread.wait();
            } };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(countMessage);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
            { u"calls"_s, u"Calls per soak run (default 100000)."_s, u"N"_s, u"100000"_s });
    parser.addOption({ u"fault-runs"_s, u"Runs per fault row (default 200)."_s, u"N"_s, u"200"_s });
    parser.process(app);
    const qint64 calls = parser.value(u"calls"_s).toLongLong();
    const int faultRuns = parser.value(u"fault-runs"_s).toInt();

    const QByteArray json = VelmoraTest::gzipReference(Json);
    auto *soakServer = new VelmoraTest::StreamingHttpServer;
    // Set before the server moves to its thread. The handler ignores the request and holds its own
    // copy of the compressed body.
    soakServer->setHandler([json](const QByteArray &) {
        StreamedResponse response;
        response.headers
                = { { "Content-Type", "application/json" }, { "Content-Encoding", "gzip" } };
        response.pieces = { json };
        response.pauseMs = 0;
        return response;
    });
    QThread soakThread;
    bool ok = false;
    auto soakGuard = startInThread(soakThread, soakServer, ok);
    // The guard exists even when listening failed, so this return still deletes the server and
    // ends the thread.
    if (!ok)
        return 1;
    const QUrl soakUrl = soakServer->url(QString());

    std::printf("Soak: %lld calls through the whole road\n", calls);
    printSoak(soakUrl, calls, 64);
    printSoak(soakUrl, calls, 1000);
    // Evaluated before the fault rows add to the same counters. The last condition demands that
    // each call, warm-up included, ended as Complete.
    const bool soakRight = counts.callbacks == counts.started
                           && counts.repliesCreated == counts.repliesReleased
                           && counts.callbacksReleased == counts.callbacksCreated
                           && counts.outcomes.value(Outcome::Complete) == counts.started;
    std::printf("soak: callbacks %lld of %lld calls, replies released %lld of %lld, callbacks "
                "released %lld: %s\n\n",
                counts.callbacks, counts.started, counts.repliesReleased, counts.repliesCreated,
                counts.callbacksReleased, soakRight ? "ok" : "WRONG");

    auto *faultServer = new VelmoraTest::StreamingHttpServer;
    QThread faultThread;
    auto faultGuard = startInThread(faultThread, faultServer, ok);
    if (!ok)
        return 1;
    std::printf("Faults: %d runs per row\n", faultRuns);
    std::printf("%-9s %-42s %5s %9s %13s %14s %9s  %-20s\n", "road", "row", "calls", "callbacks",
                "replies left", "callbacks left", "wrong", "files left");
    bool faultsRight = true;
    for (const FaultRow &row : faultTable()) {
        // Set in the server's own thread, and blocking, so the row's response is in place before
        // its first call goes out.
        QMetaObject::invokeMethod(
                faultServer, [&] { faultServer->setResponse(row.response); },
                Qt::BlockingQueuedConnection);
        // runFaultRow() stands on the left of &&, so the remaining rows still run after one has
        // failed.
        faultsRight = runFaultRow(row, faultServer->url(QString()), faultRuns) && faultsRight;
    }
    std::printf("\nwarnings logged (decoding failures): %lld\n", warningsLogged);
    std::printf("all counts %s\n", soakRight && faultsRight ? "as expected" : "NOT as expected");
    return soakRight && faultsRight ? 0 : 1;
}
