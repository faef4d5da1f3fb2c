// Memory and reach of decompression bombs against the decoding limits. A
// local server sends two bombs, and each is received the ways a response
// can be received:
//
//   - a 1 MiB gzip body of zeros (about 1 GiB decoded), decoded in memory
//     by parseResponse at the default limit (256 MiB) and at 64 MiB;
//   - a `Content-Encoding: gzip, gzip` body of a few KiB (1 GiB decoded),
//     written as a received file by parseResponse and streamed to disk by a
//     VelHttpFileDownload, at the default limits.
//
// Printed per case: the outcome, the bytes written before it stopped (streamed),
// the peak resident memory above the resident memory just before the body
// was decoded, and that peak as a share of the in-memory limit.
//
//   bench_veldecodelimits [--rounds N]
//
// The server runs in a thread of this process; the bodies it holds and the
// body waiting in the reply belong to the baseline. Linux only: the memory
// figures come from /proc/self/status.

#include <Velmora/velhttpfiledownload.h>
#include <Velmora/velhttprequestworker.h>

#include "gzipbody.h"
#include "processmemory.h"
#include "serverthread.h"
#include "streaminghttpserver.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using Velmora::VelHttpFileDownload;
using Velmora::VelHttpRequestWorker;
using VelmoraBenchmark::resetPeak;
using VelmoraBenchmark::statusKiB;
using VelmoraTest::StreamedResponse;
using Outcome = VelHttpRequestWorker::ResponseOutcome;
using Files = QMap<QString, Velmora::VelHttpFileElement>;

namespace {

constexpr qint64 MiB = 1 << 20;

const char *statusName(Outcome::Status status)
{
    switch (status) {
    case Outcome::Complete:
        return "Complete";
    case Outcome::NetworkError:
        return "NetworkError";
    case Outcome::DecodingFailed:
        return "DecodingFailed";
    case Outcome::SizeLimitExceeded:
        return "SizeLimitExceeded";
    case Outcome::FileNotWritten:
        return "FileNotWritten";
    case Outcome::AlreadyParsed:
        return "AlreadyParsed";
    }
    return "?";
}

enum class Road { InMemory, FileInMemory, Streamed };

struct Figures
{
    Outcome outcome;
    qint64 peakGrowthKiB = 0;
    qint64 bytesWritten = 0;
    qsizetype filesLeft = 0;
};

void waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
}

// The in-memory roads wait for the whole body first, so that only the
// decoding counts; the streamed road decodes while it receives.
Figures receive(QNetworkAccessManager &manager, const QUrl &url, Road road, qint64 limit,
                const QString &directory)
{
    Figures figures;
    Files files;
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    qint64 baselineKiB = statusKiB("VmRSS");
    resetPeak();
    QNetworkReply *reply = manager.get(request);
    VelHttpFileDownload *download = nullptr;
    if (road == Road::Streamed)
        download = VelHttpFileDownload::attach(reply, directory);
    waitFor(reply);
    if (road != Road::Streamed) {
        baselineKiB = statusKiB("VmRSS");
        resetPeak();
    }
    VelHttpRequestWorker::parseResponse(QRestReply(reply), directory,
                                        road == Road::InMemory ? nullptr : &files, figures.outcome,
                                        limit);
    figures.peakGrowthKiB = statusKiB("VmHWM") - baselineKiB;
    if (download)
        figures.bytesWritten = download->bytesWritten();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    files.clear();
    QDir folder(directory);
    const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
    figures.filesLeft = left.size();
    for (const QString &name : left)
        folder.remove(name);
    return figures;
}

void report(const char *name, const Figures &figures, qint64 limit)
{
    std::printf("%-34s %-18s %11.1f %12.1f %9.2f\n", name, statusName(figures.outcome.status),
                double(figures.bytesWritten) / MiB, figures.peakGrowthKiB / 1024.0,
                limit > 0 ? figures.peakGrowthKiB * 1024.0 / double(limit) : 0.0);
    if (!figures.outcome.reason.isEmpty())
        std::printf("    reason: %s\n", qPrintable(figures.outcome.reason));
    if (figures.filesLeft != 0)
        std::printf("    %lld file(s) left in the directory\n", qlonglong(figures.filesLeft));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ u"rounds"_s, u"Runs of each case (default 3)."_s, u"N"_s, u"3"_s });
    parser.process(app);
    const int rounds = std::max(1, parser.value(u"rounds"_s).toInt());

    // zlib at its highest level and memory level: 1 GiB of zeros in about
    // 1 MiB, and that stream gzip-coded again in 2,638 bytes.
    const QByteArray zeros(MiB, '\0');
    const QByteArray bomb = VelmoraBenchmark::gzipRepeated(zeros, 1024, 9, 9);
    const QByteArray stacked = VelmoraBenchmark::gzipRepeated(bomb, 1, 9, 9);
    std::printf("gzip bomb: %lld bytes for 1 GiB; gzip, gzip bomb: %lld bytes for 1 GiB\n",
                qlonglong(bomb.size()), qlonglong(stacked.size()));

    VelmoraBenchmark::ServerThread server;
    const bool listening = server.start([bomb, stacked](const QByteArray &target) {
        StreamedResponse response;
        response.pauseMs = 0;
        response.headers = { { "Content-Type", "application/octet-stream" },
                             { "Content-Disposition", "attachment; filename=bomb.bin" } };
        const bool twice = target.endsWith("stacked");
        response.headers.emplaceBack("Content-Encoding", twice ? "gzip, gzip" : "gzip");
        response.pieces = { twice ? stacked : bomb };
        return response;
    });
    if (!listening) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }

    QTemporaryDir dir;
    QNetworkAccessManager manager;
    // A first exchange starts the network stack's threads: they belong to
    // the baseline.
    receive(manager, server.url(u"/stacked"_s), Road::InMemory, 1024, dir.path());

    const qint64 defaultLimit = VelHttpRequestWorker::DefaultMaxDecodedSize;
    std::printf("\n%-34s %-18s %11s %12s %9s\n", "case", "outcome", "written MiB", "peak +MiB",
                "x limit");
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        report("gzip bomb, in memory, 256 MiB",
               receive(manager, server.url(u"/bomb"_s), Road::InMemory, defaultLimit, dir.path()),
               defaultLimit);
        report("gzip bomb, in memory, 64 MiB",
               receive(manager, server.url(u"/bomb"_s), Road::InMemory, 64 * MiB, dir.path()),
               64 * MiB);
        report("gzip, gzip bomb, file via parse",
               receive(manager, server.url(u"/stacked"_s), Road::FileInMemory, defaultLimit,
                       dir.path()),
               defaultLimit);
        report("gzip, gzip bomb, streamed file",
               receive(manager, server.url(u"/stacked"_s), Road::Streamed, defaultLimit,
                       dir.path()),
               defaultLimit);
    }

    return 0;
}
