#ifndef PROCESSMEMORY_H
#define PROCESSMEMORY_H

#include <QtCore/qbytearrayview.h>

namespace VelmoraBenchmark {

// A field of /proc/self/status in KiB (VmRSS, VmHWM), or -1 where there is
// no such file (Linux only).
qint64 statusKiB(QByteArrayView field);

// Resets the peak resident memory (VmHWM) to the current resident memory.
bool resetPeak();

} // namespace VelmoraBenchmark

#endif // PROCESSMEMORY_H
