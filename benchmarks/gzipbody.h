#ifndef GZIPBODY_H
#define GZIPBODY_H

#include <QtCore/qbytearray.h>

namespace VelmoraBenchmark {

// A gzip stream of count copies of unit at the given level and memory level
// (zlib's, 1 to 9), built without holding the decoded body: the bodies of
// gigabytes the benchmarks send.
QByteArray gzipRepeated(const QByteArray &unit, qint64 count, int level, int memLevel = 8);

} // namespace VelmoraBenchmark

#endif // GZIPBODY_H
