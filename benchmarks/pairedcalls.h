#ifndef VELMORA_BENCHMARKS_PAIREDCALLS_H
#define VELMORA_BENCHMARKS_PAIREDCALLS_H

#include <QtCore/qglobal.h>

#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QNetworkRequest;
class QObject;
class QRestAccessManager;
QT_END_NAMESPACE

// Calls per second of one road of a call beside the raw QRestAccessManager,
// both talking to the same local server in the same event loop, with 1 and
// with 8 calls in flight. Each iteration runs one batch of each, in turns of
// order, so that both see the same machine: on a busy one the load changes
// from second to second, and the ratio of paired batches is far steadier
// than the ratio of separate runs. After the runs a summary prints the
// median calls per second and CPU time per call of both and their ratios.
namespace PairedCalls {

// Starts one call and runs its argument once, with whether the call
// succeeded, when it has ended.
using Send = std::function<void(std::function<void(bool)>)>;

struct Roads
{
    const char *benchmarkName; // "calls/helper-vs-raw"
    const char *roadName; // the column of the measured road: "helper"
    Send throughRoad;
    Send raw;
};

// Registers the benchmark, runs it with the command line's options and
// prints the summary; the return value of main(). Call it with the
// application object and the local server alive; ready is false when the
// server could not start, and every run then skips with an error.
int run(int argc, char **argv, const Roads &roads, bool ready);
// The same for several roads, each paired with the raw road in a benchmark
// of its own and summarised in a table of its own.
int run(int argc, char **argv, const std::vector<Roads> &roads, bool ready);

// The raw road's call: sends request with GET through raw, with Accept
// application/json and the headers the library puts on every request it
// builds (User-Agent, the default Content-Type, Accept-Encoding), so that
// both roads send the same bytes and the server and the network stack do the
// same work for each: the ratio is then the cost of the road itself. done
// learns whether the reply succeeded with a JSON object whose id is 7.
void sendRawGet(QRestAccessManager &raw, QNetworkRequest request, const QObject *context,
                std::function<void(bool)> done);

} // namespace PairedCalls

#endif // VELMORA_BENCHMARKS_PAIREDCALLS_H
