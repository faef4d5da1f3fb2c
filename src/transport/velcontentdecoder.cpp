#include "velcontentdecoder_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qstringlist.h>

#include <zlib.h>

namespace Velmora {

using namespace Qt::StringLiterals;

namespace {

// Output room per inflate call, held by each stage: large enough that
// zlib's per-call cost vanishes.
constexpr qsizetype OutputStep = 65536;
// Real responses carry one coding, rarely two. Each stage holds a zlib
// state and its output room and the stages call each other in turn, so a
// header that names codings without end must not make as many.
constexpr qsizetype MaxStages = 8;

// A header value without its parameters.
QByteArrayView beforeParameters(QByteArrayView value)
{
    const qsizetype end = value.indexOf(';');
    return end < 0 ? value : value.first(end);
}

bool isZlibCoding(QByteArrayView coding)
{
    return coding.compare("gzip", Qt::CaseInsensitive) == 0
           || coding.compare("deflate", Qt::CaseInsensitive) == 0;
}

} // namespace

// One coding to undo: a zlib inflate stream that takes a zlib or a gzip
// header, as decompressData does.
struct VelContentDecoder::Stage
{
    explicit Stage(QByteArrayView coding) : name(QString::fromLatin1(coding).toLower())
    {
        initialised = inflateInit2(&stream, 15 + 32) == Z_OK;
    }
    ~Stage()
    {
        if (initialised)
            inflateEnd(&stream);
    }

    QString name;
    z_stream stream = {};
    std::unique_ptr<unsigned char[]> output = std::make_unique<unsigned char[]>(OutputStep);
    bool initialised = false;
    bool ended = false;
    bool receivedInput = false;
};

VelContentDecoder::VelContentDecoder(QByteArrayView contentEncoding, qint64 maxDecodedSize)
    : m_maxDecodedSize(maxDecodedSize)
{
    const QList<QByteArray> codings = beforeParameters(contentEncoding).toByteArray().split(',');
    for (auto it = codings.crbegin(); it != codings.crend(); ++it) {
        const QByteArray coding = it->trimmed();
        if (coding.isEmpty() || coding.compare("identity", Qt::CaseInsensitive) == 0)
            continue;
        if (!isZlibCoding(coding))
            qWarning() << "Unsupported Content-Encoding:" << coding;
        else if (qsizetype(m_stages.size()) < MaxStages)
            m_stages.push_back(std::make_unique<Stage>(coding));
        else
            m_tooManyCodings = true;
    }
    if (m_tooManyCodings) {
        fail(Status::Corrupt,
             u"The body names more than %1 gzip or deflate codings"_s.arg(MaxStages));
    }
}

VelContentDecoder::~VelContentDecoder() = default;

bool VelContentDecoder::decodes() const
{
    return !m_stages.empty() || m_tooManyCodings;
}

bool VelContentDecoder::feed(QByteArrayView input, const Sink &sink)
{
    if (m_status != Status::Decoding)
        return false;
    if (input.isEmpty())
        return true;
    m_bytesFed += input.size();
    return feedStage(0, input, sink);
}

bool VelContentDecoder::finish()
{
    if (m_status != Status::Decoding)
        return m_status == Status::Complete;
    // A stage that saw no input at all stands for an empty body: nothing was
    // coded, so nothing is missing.
    for (const auto &stage : m_stages) {
        if (stage->receivedInput && !stage->ended)
            return fail(Status::CutShort, u"The %1 body is cut short"_s.arg(stage->name));
    }
    m_status = Status::Complete;
    return true;
}

// Hands input to the stage at index, and what it decodes on to the next
// stage; past the last stage, to the sink.
bool VelContentDecoder::feedStage(qsizetype index, QByteArrayView input, const Sink &sink)
{
    if (index == qsizetype(m_stages.size())) {
        if (!admits(input.size()))
            return false;
        if (!sink(input))
            return fail(Status::Stopped, QString());
        m_bytesDecoded += input.size();
        return true;
    }
    Stage &stage = *m_stages[size_t(index)];
    if (!stage.initialised)
        return fail(Status::Corrupt,
                    u"The %1 body cannot be decoded: zlib did not start"_s.arg(stage.name));
    // Bytes after the end of a stream are ignored, as decompressData does.
    if (stage.ended || input.isEmpty())
        return true;
    stage.receivedInput = true;

    unsigned char *output = stage.output.get();
    qsizetype offset = 0;
    while (offset < input.size() && !stage.ended) {
        const qsizetype piece = qMin<qsizetype>(input.size() - offset, 0x40000000);
        stage.stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data() + offset));
        stage.stream.avail_in = uInt(piece);
        // inflate returns when the input is used up, the output room is
        // full or the stream has ended.
        do {
            stage.stream.next_out = output;
            stage.stream.avail_out = uInt(OutputStep);
            const int status = inflate(&stage.stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return failCorrupt(stage, status);
            const qsizetype produced = OutputStep - qsizetype(stage.stream.avail_out);
            const QByteArrayView decoded(reinterpret_cast<const char *>(output), produced);
            if (produced > 0 && !feedStage(index + 1, decoded, sink))
                return false;
            stage.ended = status == Z_STREAM_END;
            if (status == Z_BUF_ERROR && stage.stream.avail_in > 0)
                return failCorrupt(stage, status);
        } while (!stage.ended && stage.stream.avail_out == 0);
        offset += piece - qsizetype(stage.stream.avail_in);
    }
    return true;
}

// The ratio is checked against the body fed so far, so a body split into
// small pieces may stop a little sooner than one fed at once, never later.
bool VelContentDecoder::admits(qsizetype size)
{
    const qint64 decoded = m_bytesDecoded + size;
    if (m_maxDecodedSize >= 0 && decoded > m_maxDecodedSize) {
        return fail(Status::TooLarge,
                    u"The decoded body exceeds the limit of %1 bytes"_s.arg(m_maxDecodedSize));
    }
    if (m_stages.size() > 1 && decoded > StackExpansionFloor
        && decoded > MaxStackExpansion * m_bytesFed) {
        return fail(Status::TooExpanded,
                    u"The stacked codings %1 expand the body more than %2 times: %3 bytes "
                    "decoded from %4"_s.arg(stackedCodings())
                            .arg(MaxStackExpansion)
                            .arg(decoded)
                            .arg(m_bytesFed));
    }
    return true;
}

// The codings as the header names them: the stage undone first is the one
// applied last.
QString VelContentDecoder::stackedCodings() const
{
    QStringList names;
    for (auto it = m_stages.crbegin(); it != m_stages.crend(); ++it)
        names.append((*it)->name);
    return names.join(u", "_s);
}

bool VelContentDecoder::failCorrupt(const Stage &stage, int status)
{
    QString reason;
    if (status == Z_NEED_DICT)
        reason = u"it needs a preset dictionary"_s;
    else if (stage.stream.msg)
        reason = QString::fromLatin1(stage.stream.msg);
    else
        reason = u"zlib status %1"_s.arg(status);
    return fail(Status::Corrupt, u"The %1 body is corrupt: %2"_s.arg(stage.name, reason));
}

bool VelContentDecoder::fail(Status status, const QString &error)
{
    m_status = status;
    m_error = error;
    return false;
}

} // namespace Velmora
