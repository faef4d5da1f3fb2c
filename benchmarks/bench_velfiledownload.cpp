// Memory and speed of received files: a 1 GiB body, plain and gzip, from a
// local server, received once by a raw QNetworkReply -> QFile loop and once
// by a VelHttpFileDownload attached to the reply, in turns within one run.
// Printed per road: the peak resident memory above the resident memory just
// before the request, the throughput in decoded MiB per second, the CPU time
// of the whole process, and the download's ratios to the raw loop. The
// goals are a growth under 64 MiB and at least 0.9 of the raw loop's
// throughput.
//
//   bench_velfiledownload [--size MiB] [--rounds N] [--directory DIR]
//                         [--road raw|download] [--body plain|gzip]
//
// Both roads read through the same 4 MiB read buffer of the reply. The raw
// loop reads into one room of that size and writes each read as it comes;
// it lets the network stack undo gzip itself (it asks for it, and its guard
// against decompression bombs is switched off). The download asks for
// "gzip, deflate" as generated operations do and decodes the body as it
// streams to disk. The server runs in a thread of this process and sends
// the plain body from one 1 MiB block, the gzip body from memory (about
// 3 MiB for 1 GiB of repetitive text); what it holds is included in the
// figures of both roads alike. Files go to a temporary directory (in
// --directory, the system's temporary folder unless given) and are checked,
// then removed. --road and --body run one road or one body alone, for a
// profiler. Linux only: the memory figures come from /proc/self/status.

#include <Velmora/velhttpfiledownload.h>
#include <Velmora/velhttprequestworker.h>

#include "gzipbody.h"
#include "processmemory.h"
#include "serverthread.h"
#include "streaminghttpserver.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qcryptographichash.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
using Velmora::VelHttpFileDownload;
using VelmoraBenchmark::resetPeak;
using VelmoraBenchmark::statusKiB;
using VelmoraTest::StreamedResponse;

namespace {

constexpr qint64 MiB = 1 << 20;
// The read buffer a download gives its reply unless one is set; the raw
// loop gets the same, so that both let the same amount wait in memory.
constexpr qint64 ReadBufferSize = 4 * MiB;

// Text-like lines whose period divides the block, so that every block is
// the same and deflate finds long matches, as in real exports.
QByteArray block()
{
    QByteArray line = "{\"id\": 1234567, \"name\": \"sample\", \"tags\": [\"a\", \"b\"]}\n";
    line.resize(64, ' ');
    line[63] = '\n';
    return line.repeated(MiB / 64);
}

double processCpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Figures
{
    double seconds = 0;
    double cpuSeconds = 0; // of the whole process: both roads share its threads
    qint64 peakGrowthKiB = 0;
    qint64 fileSize = 0;
    bool fileRight = false;
};

// Whether the file is count copies of unit.
bool isRepeated(const QString &path, const QByteArray &unit, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != unit.size() * count)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        if (file.read(unit.size()) != unit)
            return false;
    }
    return true;
}

// Runs the event loop until the reply has finished, sampling the resident
// memory meanwhile; returns the peak above the baseline.
qint64 waitSampling(QNetworkReply *reply, qint64 baselineKiB)
{
    const bool peakReset = resetPeak();
    qint64 peakKiB = baselineKiB;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peakKiB = std::max(peakKiB, statusKiB("VmRSS")); });
    sampler.start(5);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    sampler.stop();
    if (peakReset)
        peakKiB = std::max(peakKiB, statusKiB("VmHWM"));
    return peakKiB - baselineKiB;
}

Figures rawLoop(QNetworkAccessManager &manager, const QUrl &url, const QString &path)
{
    Figures figures;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return figures;
    const qint64 baselineKiB = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuSeconds();
    QNetworkRequest request(url);
    // The network stack's own guard against decompression bombs would stop
    // a 1 GiB body of 1 MiB on the wire; the raw loop trusts the server.
    request.setDecompressedSafetyCheckThreshold(-1);
    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(ReadBufferSize);
    QByteArray room(ReadBufferSize, Qt::Uninitialized);
    const auto drain = [&file, &room, reply] {
        qint64 count = 0;
        while ((count = reply->read(room.data(), room.size())) > 0)
            file.write(room.constData(), count);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, drain);
    figures.peakGrowthKiB = waitSampling(reply, baselineKiB);
    drain();
    file.close();
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.cpuSeconds = processCpuSeconds() - cpuStart;
    figures.fileSize = reply->error() == QNetworkReply::NoError ? file.size() : -1;
    delete reply;
    return figures;
}

Figures download(QNetworkAccessManager &manager, const QUrl &url, const QString &directory)
{
    Figures figures;
    QMap<QString, Velmora::VelHttpFileElement> files;
    const qint64 baselineKiB = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuSeconds();
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    QNetworkReply *reply = manager.get(request);
    VelHttpFileDownload *received = VelHttpFileDownload::attach(reply, directory);
    figures.peakGrowthKiB = waitSampling(reply, baselineKiB);
    Velmora::VelHttpRequestWorker::ResponseOutcome outcome;
    Velmora::VelHttpRequestWorker::parseResponse(QRestReply(reply), directory, &files, outcome);
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.cpuSeconds = processCpuSeconds() - cpuStart;
    Q_UNUSED(received);
    if (outcome.isComplete() && files.size() == 1)
        figures.fileSize = QFile(files.first().filename()).size();
    else
        std::fprintf(stderr, "download failed: %s\n", qPrintable(outcome.reason));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

// The rounds of one road.
struct RoadFigures
{
    QList<double> rates; // MiB/s
    QList<double> cpu; // seconds
    qint64 peakKiB = 0;

    void add(qint64 mebibytes, const Figures &figures)
    {
        rates.append(mebibytes / figures.seconds);
        cpu.append(figures.cpuSeconds);
        peakKiB = std::max(peakKiB, figures.peakGrowthKiB);
    }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ u"size"_s, u"Body size in MiB (default 1024)."_s, u"MiB"_s, u"1024"_s });
    parser.addOption({ u"rounds"_s, u"Turns of each road (default 3)."_s, u"N"_s, u"3"_s });
    parser.addOption({ u"directory"_s,
                       u"Where the files go (default: the system's temporary folder); a tmpfs "
                       "such as /dev/shm leaves the disk out of the figures."_s,
                       u"DIR"_s, QDir::tempPath() });
    parser.addOption({ u"road"_s,
                       u"Only this road: raw or download, for profiling one (default: both, "
                       "in turns)."_s,
                       u"ROAD"_s, u"both"_s });
    parser.addOption({ u"body"_s, u"Only this body: plain or gzip (default: both)."_s, u"BODY"_s,
                       u"both"_s });
    parser.process(app);
    const qint64 blocks = parser.value(u"size"_s).toLongLong();
    const int rounds = parser.value(u"rounds"_s).toInt();
    const QString road = parser.value(u"road"_s);
    const QString body = parser.value(u"body"_s);

    const QByteArray unit = block();
    const QByteArray gzipBody = VelmoraBenchmark::gzipRepeated(unit, blocks, 6);
    std::printf("body: %lld MiB decoded; gzip body %.2f MiB on the wire\n", blocks,
                double(gzipBody.size()) / MiB);

    VelmoraBenchmark::ServerThread server;
    const bool listening = server.start([unit, gzipBody, blocks](const QByteArray &target) {
        StreamedResponse response;
        response.pauseMs = 0;
        response.headers = { { "Content-Type", "application/json" },
                             { "Content-Disposition", "attachment; filename=export.json" } };
        if (target.endsWith("gzip")) {
            response.headers.emplaceBack("Content-Encoding", "gzip");
            for (qsizetype at = 0; at < gzipBody.size(); at += 256 * 1024)
                response.pieces.append(gzipBody.mid(at, 256 * 1024));
        } else {
            response.pieces = { unit };
            response.repeat = blocks;
        }
        return response;
    });
    if (!listening) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }

    QTemporaryDir dir(parser.value(u"directory"_s) + u"/bench_velfiledownload-XXXXXX"_s);
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a folder in %s\n",
                     qPrintable(parser.value(u"directory"_s)));
        return 1;
    }
    QNetworkAccessManager manager;
    // A first small exchange starts the network stack's threads; they belong
    // to the baseline.
    {
        QNetworkReply *warmUp = manager.head(QNetworkRequest(server.url(u"/plain"_s)));
        waitSampling(warmUp, 0);
        delete warmUp;
    }

    std::printf("\n%-6s %-10s %5s %9s %9s %10s %10s\n", "body", "road", "round", "seconds", "CPU s",
                "MiB/s", "peak +MiB");
    const bool runRaw = road != u"download"_s;
    const bool runDownload = road != u"raw"_s;
    bool allRight = true;
    for (const QString &kind : { u"plain"_s, u"gzip"_s }) {
        if (body != u"both"_s && body != kind)
            continue;
        const QUrl url = server.url(u'/' + kind);
        RoadFigures raw, streamed;
        const auto note = [&](RoadFigures &road, const char *name, int round,
                              const Figures &figures, const QString &path) {
            const bool right = isRepeated(path, unit, blocks);
            allRight = allRight && right;
            road.add(blocks, figures);
            std::printf("%-6s %-10s %5d %9.2f %9.2f %10.1f %10.1f%s\n", qPrintable(kind), name,
                        round, figures.seconds, figures.cpuSeconds, blocks / figures.seconds,
                        figures.peakGrowthKiB / 1024.0, right ? "" : "  (file wrong)");
        };
        for (int round = 1; round <= rounds; ++round) {
            // The roads take turns at going first, so that neither always
            // finds the memory the other left behind.
            const QString rawPath = dir.filePath(u"raw.json"_s);
            const QString streamedPath = dir.filePath(u"export.json"_s);
            Figures rawRound, streamedRound;
            if (runRaw && round % 2 == 0)
                rawRound = rawLoop(manager, url, rawPath);
            if (runDownload)
                streamedRound = download(manager, url, dir.path());
            if (runRaw && round % 2 == 1)
                rawRound = rawLoop(manager, url, rawPath);
            if (runRaw)
                note(raw, "raw loop", round, rawRound, rawPath);
            if (runDownload)
                note(streamed, "download", round, streamedRound, streamedPath);
            QFile::remove(rawPath);
            QFile::remove(streamedPath);
        }
        const bool both = runRaw && runDownload;
        std::printf("%-6s medians: raw loop %.1f MiB/s, %.2f CPU s; download %.1f MiB/s, %.2f CPU "
                    "s; throughput ratio %.2f (goal >= 0.9), CPU ratio %.2f; largest growth: raw "
                    "loop %.1f MiB, download %.1f MiB (goal < 64)\n\n",
                    qPrintable(kind), median(raw.rates), median(raw.cpu), median(streamed.rates),
                    median(streamed.cpu), both ? median(streamed.rates) / median(raw.rates) : 0.0,
                    both ? median(streamed.cpu) / median(raw.cpu) : 0.0, raw.peakKiB / 1024.0,
                    streamed.peakKiB / 1024.0);
    }

    std::printf("files on disk %s\n", allRight ? "right" : "WRONG");
    return allRight ? 0 : 1;
}
