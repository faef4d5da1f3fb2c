// Memory of a multipart upload: a large file goes through getNetworkRequest
// and VelBaseApi::execute to the local test server, which counts and
// discards the body. Reported is the process's peak resident memory above
// its resident memory just before the request was built. The server runs in
// this process too; what it holds (the socket's read buffer) is included.
//
//   bench_velmultipartupload
//
// The file is created sparse in a temporary directory and removed after the
// run. Linux only: the figures come from /proc/self/status.

#include <benchmark/benchmark.h>

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>

#include "processmemory.h"
#include "testhttpserver.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>
#include <QtNetwork/qnetworkreply.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using Velmora::VelBaseApi;
using Velmora::VelHttpRequestInput;
using Velmora::VelHttpRequestWorker;
using VelmoraBenchmark::resetPeak;
using VelmoraBenchmark::statusKiB;

namespace {

constexpr qint64 MiB = 1 << 20;

bool createSparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

// Builds and sends one multipart request with the file; returns the reply
// once it has finished.
QNetworkReply *upload(VelBaseApi &api, const QNetworkRequestFactory &factory, const QString &path)
{
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    input.addVariable(u"note"_s, u"large upload"_s);
    input.addFile(u"file"_s, path, u"application/octet-stream"_s);
    QByteArray body;
    QNetworkRequest request
            = VelHttpRequestWorker::getNetworkRequest(input, body, factory, false, false);
    QNetworkReply *reply = api.execute(input, request, body);
    if (!reply)
        return nullptr;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply;
}

void multipartUpload(benchmark::State &state)
{
    const qint64 fileSize = state.range(0) * MiB;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"upload.bin"_s);
    const QString warmUpPath = dir.filePath(u"warm-up.bin"_s);
    if (!dir.isValid() || !createSparseFile(path, fileSize)
        || !createSparseFile(warmUpPath, 64 * 1024)) {
        state.SkipWithError("cannot create the upload file");
        return;
    }

    VelmoraTest::TestHttpServer server;
    server.setKeepBodies(false);
    if (!server.start()) {
        state.SkipWithError("cannot start the test server");
        return;
    }
    VelBaseApi api;
    QNetworkRequestFactory factory = api.networkRequestFactory();
    factory.setBaseUrl(server.url());
    // The first request starts the network stack's threads and connections;
    // they belong to the baseline, not to the upload.
    delete upload(api, factory, warmUpPath);

    qint64 baselineKiB = 0;
    qint64 peakKiB = 0;
    qint64 received = 0;
    for (auto _ : state) {
        server.clearRequests();
        baselineKiB = statusKiB("VmRSS");
        const bool peakReset = resetPeak();
        peakKiB = baselineKiB;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { peakKiB = std::max(peakKiB, statusKiB("VmRSS")); });
        sampler.start(5);

        QNetworkReply *reply = upload(api, factory, path);
        sampler.stop();
        if (peakReset)
            peakKiB = std::max(peakKiB, statusKiB("VmHWM"));
        received = server.totalBodyBytes();
        const bool ok = reply && reply->error() == QNetworkReply::NoError && received > fileSize;
        delete reply;
        if (!ok) {
            state.SkipWithError("the upload did not arrive complete");
            return;
        }
    }
    state.counters["file_MiB"] = double(fileSize) / MiB;
    state.counters["received_MiB"] = double(received) / MiB;
    state.counters["baseline_rss_MiB"] = double(baselineKiB) / 1024;
    state.counters["peak_above_baseline_MiB"] = double(peakKiB - baselineKiB) / 1024;
    state.SetBytesProcessed(state.iterations() * received);
}

} // namespace

BENCHMARK(multipartUpload)
        ->ArgName("MiB")
        ->Arg(64)
        ->Arg(256)
        ->Arg(1024)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
