#ifndef ZLIBREFERENCE_H
#define ZLIBREFERENCE_H

#include <QtCore/qbytearray.h>

#include <optional>

namespace VelmoraTest {

// zlib's window bits for its two framed stream formats.
constexpr int ZlibWindowBits = 15;
constexpr int GzipWindowBits = 31;

// The stream zlib itself produces in one deflate call with the whole input
// and room for all output, so that tests of the library's compression and
// decoding never depend on the library's own compression. windowBits picks
// the format (negative for raw deflate); a non-empty dictionary is set
// before the call. A failure gives a text in angle brackets that no valid
// stream equals.
QByteArray zlibDeflate(const QByteArray &data, int level, int windowBits,
                       const QByteArray &dictionary = {});

// zlibDeflate at zlib's default level, as a gzip or as a zlib stream: the
// bodies of Content-Encoding gzip and deflate.
QByteArray gzipReference(const QByteArray &data);
QByteArray zlibReference(const QByteArray &data);

// Decodes exactly one complete stream of the format windowBits names;
// nothing when the stream is invalid, cut short or followed by more bytes.
std::optional<QByteArray> zlibInflate(const QByteArray &stream, int windowBits);

} // namespace VelmoraTest

#endif // ZLIBREFERENCE_H
