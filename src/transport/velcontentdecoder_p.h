#ifndef VELCONTENTDECODER_P_H
#define VELCONTENTDECODER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience of
// the response parser, the received-file download, their autotests and fuzz
// targets, and may change from version to version without notice.
//

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qbytearrayview.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

#include <functional>
#include <memory>
#include <vector>

namespace Velmora {

// Undoes the content codings of a response body incrementally: the body may
// arrive in pieces of any size, split anywhere, and the decoded bytes leave
// through a sink as they are produced. Unlike the one-shot decompressData,
// it tells a complete stream from one that is cut short, corrupt or has a
// missing or wrong trailer.
//
// The codings of a Content-Encoding value are undone from the last to the
// first; "identity" and empty names are skipped; any other name than gzip
// or deflate is logged as unsupported and left in place. Each gzip or
// deflate stage accepts a zlib or a gzip stream, as decompressData does,
// and ignores bytes after the end of its stream. A value that names more
// than eight gzip or deflate codings fails at once.
//
// Decoding stops with TooLarge before the decoded body grows past the
// limit given at construction, and with TooExpanded before a stack of two
// or more codings expands the body more than MaxStackExpansion times its
// coded size. No single deflate stream can expand further (a match of 258
// bytes takes at least two bits), so only a stack built to multiply the
// expansion, a decompression bomb, ever reaches that. The first
// StackExpansionFloor decoded bytes are never held to the ratio.
class VELMORA_AUTOTEST_EXPORT VelContentDecoder
{
public:
    enum class Status { Decoding, Complete, Corrupt, CutShort, TooLarge, TooExpanded, Stopped };

    static constexpr qint64 MaxStackExpansion = 1032;
    static constexpr qint64 StackExpansionFloor = qint64(1) << 20;

    // Receives each piece of decoded output; returning false stops decoding
    // (for example at a failed write).
    using Sink = std::function<bool(QByteArrayView)>;

    // A negative maxDecodedSize means no limit on the decoded size.
    explicit VelContentDecoder(QByteArrayView contentEncoding, qint64 maxDecodedSize = -1);
    ~VelContentDecoder();
    VelContentDecoder(const VelContentDecoder &) = delete;
    VelContentDecoder &operator=(const VelContentDecoder &) = delete;

    // Whether any coding is undone at all; without one, the bytes pass
    // through unchanged.
    bool decodes() const;

    // Decodes the next piece of the body. False once decoding has failed
    // or the sink has stopped it; later calls then do nothing.
    bool feed(QByteArrayView input, const Sink &sink);
    // Declares the end of the body: every stream must have ended by then.
    // An empty body counts as a complete, empty one.
    bool finish();

    Status status() const { return m_status; }
    qint64 maxDecodedSize() const { return m_maxDecodedSize; }
    // Changes the limit; meant for before the first feed().
    void setMaxDecodedSize(qint64 maxDecodedSize) { m_maxDecodedSize = maxDecodedSize; }
    // The body bytes fed so far, and the decoded bytes handed to the sink.
    qint64 bytesFed() const { return m_bytesFed; }
    qint64 bytesDecoded() const { return m_bytesDecoded; }
    // Says what went wrong, naming the coding; empty while all is well.
    QString errorString() const { return m_error; }

private:
    struct Stage;
    bool feedStage(qsizetype index, QByteArrayView input, const Sink &sink);
    bool admits(qsizetype size);
    QString stackedCodings() const;
    bool failCorrupt(const Stage &stage, int status);
    bool fail(Status status, const QString &error);

    std::vector<std::unique_ptr<Stage>> m_stages;
    qint64 m_maxDecodedSize = -1;
    qint64 m_bytesFed = 0;
    qint64 m_bytesDecoded = 0;
    bool m_tooManyCodings = false;
    Status m_status = Status::Decoding;
    QString m_error;
};

} // namespace Velmora

#endif // VELCONTENTDECODER_P_H
