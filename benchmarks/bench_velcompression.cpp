// Throughput of compressData (gzip, level 7) and decompressData beside a
// direct zlib call with the same parameters and room for the whole output,
// on text-like and random data. After the runs a summary prints, per case,
// the throughput of both and their ratio (library / zlib): the median of
// the repetitions and the best of them. Decompression is also shown beside
// zlib stepping through the same 8192 bytes of output space per call.
//
//   bench_velcompression --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <Velmora/velhttprequestworker.h>

#include "sampledata.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Velmora::VelHttpRequestWorker;

namespace {

// Used both for the sample sizes and to turn bytes per second into the MiB/s of the summary.
constexpr qsizetype MiB = 1 << 20;
constexpr int Level = 7;

enum class Kind { Text, Random };

const char *kindName(Kind kind)
{
    return kind == Kind::Text ? "text" : "random";
}

// zlib takes non-const pointers, even for input it only reads. constData() never detaches, so
// writing through the result is valid only for an array that shares its data with no other; the
// output buffers below are freshly allocated for that reason.
Bytef *bytes(const QByteArray &data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
}

// Makes the data for a pair of kind and size on first use and keeps it until exit, so the cases
// for that pair work on the same bytes. The returned reference stays valid while other pairs are
// added, because std::map does not move its elements.
const QByteArray &sample(Kind kind, qsizetype size)
{
    static std::map<std::pair<Kind, qsizetype>, QByteArray> cache;
    QByteArray &entry = cache[{ kind, size }];
    if (entry.isEmpty()) {
        entry = kind == Kind::Text ? VelmoraTest::textLikeBytes(size)
                                   : VelmoraTest::randomBytes(size);
    }
    return entry;
}

// The library's own gzip output is the input of every decompression case, so library and zlib
// decode an identical stream. It is built on first use, which must stay outside the timed loop.
const QByteArray &gzipped(Kind kind, qsizetype size)
{
    static std::map<std::pair<Kind, qsizetype>, QByteArray> cache;
    QByteArray &entry = cache[{ kind, size }];
    if (entry.isEmpty())
        entry = VelHttpRequestWorker::compressData(sample(kind, size), Level,
                                                   VelHttpRequestWorker::Gzip);
    return entry;
}

// The reference: one deflate call over the whole input into a buffer with
// room for the whole stream, the parameters of compressData for gzip.
QByteArray zlibCompress(const QByteArray &data)
{
    z_stream stream = {};
    // 31 is 15 + 16: a 32 KiB window (2^15) plus a gzip header and trailer. 8 is zlib's default
    // memory level.
    deflateInit2(&stream, Level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the parameters set by deflateInit2, so it has to follow it. With
    // that much room the single Z_FINISH call below can end the stream, without a loop.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = bytes(data);
    // zlib counts in uInt, usually 32 bits, so this one-call form needs sizes that fit; the
    // largest case, 64 MiB, is 67,108,864 bytes.
    stream.avail_in = uInt(data.size());
    stream.next_out = bytes(out);
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // avail_out is now the unused room, so the difference is the stream's length: a bound of 1000
    // with 400 left gives 600 bytes.
    out.resize(out.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// The reference: inflate with windowBits 47 over the whole input into a
// buffer of the known decoded size.
QByteArray zlibDecompress(const QByteArray &stream, qsizetype decodedSize)
{
    z_stream z = {};
    // 47 is 15 + 32: the largest window, with the gzip or zlib header detected automatically.
    inflateInit2(&z, 47);
    QByteArray out(decodedSize, Qt::Uninitialized);
    z.next_in = bytes(stream);
    z.avail_in = uInt(stream.size());
    z.next_out = bytes(out);
    z.avail_out = uInt(out.size());
    // Ends at the end of the stream, on an error or when the buffer is full. None of these is
    // reported here; a short or wrong result shows up in the comparison made by measure().
    while (inflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_out != 0) { }
    out.resize(out.size() - qsizetype(z.avail_out));
    inflateEnd(&z);
    return out;
}

// zlib alone stepping through 8192 bytes of output space per call (the
// granularity whose results decompressData reproduces), into a buffer of the
// known decoded size: what decoding in such steps costs zlib itself.
QByteArray zlibDecompressInSteps(const QByteArray &stream, qsizetype decodedSize)
{
    constexpr uInt step = 8192;
    z_stream z = {};
    inflateInit2(&z, 47);
    // The extra step keeps the last call inside the buffer. 1 MiB is exactly 128 steps of 8192, so
    // the 128th call leaves no room unused and the loop makes a 129th, which starts at offset
    // decodedSize and still offers 8192 bytes.
    QByteArray out(decodedSize + step, Qt::Uninitialized);
    z.next_in = bytes(stream);
    z.avail_in = uInt(stream.size());
    qsizetype size = 0;
    do {
        z.next_out = bytes(out) + size;
        z.avail_out = step;
        // Negative codes include Z_BUF_ERROR, returned when no progress is possible. The break
        // comes before size grows, so output of a failed call is not counted.
        if (inflate(&z, Z_NO_FLUSH) < 0)
            break;
        // A full step adds 8192 and continues the loop; a call that leaves room unused is the last
        // one.
        size += step - z.avail_out;
    } while (z.avail_out == 0);
    out.resize(size);
    inflateEnd(&z);
    return out;
}

// Runs work once untimed and compares the result, so a wrong result is reported as an error
// instead of a speed. For compression this demands that the library's stream equals zlib's byte
// for byte. The bytes argument is the uncompressed size in both directions, which makes the rates
// comparable.
void measure(benchmark::State &state, const std::function<QByteArray()> &work, qsizetype bytes,
             const QByteArray &expected)
{
    if (work() != expected) {
        state.SkipWithError("result differs from the expected bytes");
        return;
    }
    for (auto _ : state) {
        // The result is created and destroyed inside the loop, so allocating and freeing the
        // output counts towards the time.
        QByteArray result = work();
        benchmark::DoNotOptimize(result.constData());
        benchmark::ClobberMemory();
    }
    // Sets the bytes_per_second counter that SummaryReporter reads; 10 iterations over 1 MiB count
    // as 10,485,760 bytes.
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Collects bytes per second per benchmark name for the closing summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Keeps the usual console table; the collection below comes on top of it.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With repetitions the library also reports aggregates such as mean and median; taking
            // them in would distort the medians computed here. Failed runs carry no usable rate.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto counter = run.counters.find("bytes_per_second");
            if (counter != run.counters.end())
                rates[run.run_name.function_name].push_back(counter->second.value);
        }
    }

    void printSummary(const std::vector<std::string> &cases) const
    {
        std::printf("\nThroughput in MiB/s (medians of the repetitions); ratio = library / zlib\n");
        std::printf("%-24s %10s %10s %8s %8s %12s %10s\n", "case", "library", "zlib", "ratio",
                    "best", "zlib 8KiB", "ratio");
        for (const std::string &name : cases) {
            const auto library = rates.find(name + "/library");
            const auto zlib = rates.find(name + "/zlib");
            // A case whose library or zlib runs were filtered out or failed has no ratio and gets
            // no row.
            if (library == rates.end() || zlib == rates.end())
                continue;
            const double libraryMedian = median(library->second);
            const double zlibMedian = median(zlib->second);
            // Compares the fastest run of each side, which need not be from the same repetition.
            const double best = *std::max_element(library->second.begin(), library->second.end())
                                / *std::max_element(zlib->second.begin(), zlib->second.end());
            std::printf("%-24s %10.1f %10.1f %8.3f %8.3f", name.c_str(), libraryMedian / MiB,
                        zlibMedian / MiB, libraryMedian / zlibMedian, best);
            // Only decompression registers this variant, so compression rows end after the "best"
            // column.
            const auto steps = rates.find(name + "/zlib-8KiB-steps");
            if (steps != rates.end()) {
                const double stepsMedian = median(steps->second);
                std::printf(" %12.1f %10.3f", stepsMedian / MiB, libraryMedian / stepsMedian);
            }
            std::printf("\n");
        }
        std::printf("best = best library run / best zlib run; the last two columns compare with\n"
                    "zlib given the same 8192 bytes of output space per inflate call.\n");
    }

private:
    // Takes a copy, so sorting leaves the stored rates in run order. The list must not be empty,
    // which holds because a key in rates is created together with its first value. For example, 3,
    // 1, 2 gives 2, and 1, 2, 3, 4 gives 2.5.
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> rates;
};

// Returns the case names without the road suffix. printSummary() appends "/library", "/zlib" and
// "/zlib-8KiB-steps" to find the rates, so the suffixes here and there must stay the same.
std::vector<std::string> registerBenchmarks()
{
    std::vector<std::string> cases;
    for (Kind kind : { Kind::Text, Kind::Random }) {
        for (qsizetype size : { 1 * MiB, 64 * MiB }) {
            // Gives names such as "compress/text/64MiB/library" once the prefix and road are
            // added.
            const std::string suffix
                    = std::string(kindName(kind)) + '/' + std::to_string(size / MiB) + "MiB";
            const std::string compress = "compress/" + suffix;
            const std::string decompress = "decompress/" + suffix;
            cases.push_back(compress);
            cases.push_back(decompress);

            // The lambdas run after this function has returned, so they capture kind and size by
            // value. Sample data and expected result are prepared when the benchmark runs, before
            // its timed loop.
            benchmark::RegisterBenchmark((compress + "/library").c_str(),
                                         [kind, size](benchmark::State &state) {
                                             const QByteArray &data = sample(kind, size);
                                             measure(
                                                     state,
                                                     [&] {
                                                         return VelHttpRequestWorker::compressData(
                                                                 data, Level,
                                                                 VelHttpRequestWorker::Gzip);
                                                     },
                                                     size, zlibCompress(data));
                                         })
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((compress + "/zlib").c_str(),
                                         [kind, size](benchmark::State &state) {
                                             const QByteArray &data = sample(kind, size);
                                             measure(
                                                     state, [&] { return zlibCompress(data); },
                                                     size, zlibCompress(data));
                                         })
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                    (decompress + "/library").c_str(),
                    [kind, size](benchmark::State &state) {
                        // The stream comes from compressData and the decoded result is checked
                        // against the original sample, so the check covers a full round trip.
                        const QByteArray &stream = gzipped(kind, size);
                        measure(
                                state,
                                [&] {
                                    return VelHttpRequestWorker::decompressData(
                                            stream, VelHttpRequestWorker::Gzip);
                                },
                                size, sample(kind, size));
                    })
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                    (decompress + "/zlib-8KiB-steps").c_str(),
                    [kind, size](benchmark::State &state) {
                        const QByteArray &stream = gzipped(kind, size);
                        measure(
                                state, [&] { return zlibDecompressInSteps(stream, size); }, size,
                                sample(kind, size));
                    })
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((decompress + "/zlib").c_str(),
                                         [kind, size](benchmark::State &state) {
                                             const QByteArray &stream = gzipped(kind, size);
                                             measure(
                                                     state,
                                                     [&] { return zlibDecompress(stream, size); },
                                                     size, sample(kind, size));
                                         })
                    ->Unit(benchmark::kMillisecond);
        }
    }
    return cases;
}

} // namespace

int main(int argc, char **argv)
{
    // Registration must precede the run, and the summary must follow it, since the reporter fills
    // its rates while the benchmarks execute.
    const std::vector<std::string> cases = registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over ends the program before a long
    // run starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(cases);
    benchmark::Shutdown();
    return 0;
}
