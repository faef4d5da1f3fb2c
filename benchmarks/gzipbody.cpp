/*
 * Feeds the same unit to one deflate stream count times and empties a fixed 4 MiB room into the
 * result after each step, so only compressed bytes pile up.
 */
#include "gzipbody.h"

#include <zlib.h>

namespace VelmoraBenchmark {

QByteArray gzipRepeated(const QByteArray &unit, qint64 count, int level, int memLevel)
{
    z_stream z = {};
    // Adding 16 to the window bits of 15 selects a gzip header and trailer instead of zlib's.
    deflateInit2(&z, level, Z_DEFLATED, 15 + 16, memLevel, Z_DEFAULT_STRATEGY);
    QByteArray out;
    QByteArray room(4 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(unit.constData()));
        z.avail_in = uInt(unit.size());
        const int flush = i + 1 == count ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled room may mean more output is pending, so deflate runs again before
        // the next copy replaces the input.
        do {
            z.next_out = reinterpret_cast<Bytef *>(room.data());
            z.avail_out = uInt(room.size());
            deflate(&z, flush);
            out.append(room.constData(), room.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

} // namespace VelmoraBenchmark
