/*
 * Checks that VelContentDecoder undoes gzip and deflate body codings piece by piece, and that it
 * ends with the right status and message when a body is damaged, too large or expands too much.
 * Table rows go through decode(), which feeds a fresh decoder and hands back the collected output,
 * status and error. The same body is decoded at several piece sizes, so a verdict that depends on
 * where the input was split fails the test. sinkStopsDecoding() drives the decoder directly,
 * because the sink in decode() never refuses data.
 */
#include <QtTest/QTest>

#include "velcontentdecoder_p.h"
#include "zlibreference.h"

#include <QtCore/qregularexpression.h>

using namespace Qt::StringLiterals;
using Velmora::VelContentDecoder;
using VelmoraTest::gzipReference;
using VelmoraTest::zlibReference;
using Status = VelContentDecoder::Status;

// Registers Status with the meta-type system that QTest::addColumn and QFETCH work through. The
// macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(VelContentDecoder::Status)

namespace {

// Repeatable text of at least 150000 bytes whose numbers jump about (0, 4738, ...), so it
// compresses like real content and not like a run of equal bytes. The product i * 104729 stays
// within int for the roughly 12600 lines made here; it would overflow past i = 20505, so a much
// larger size needs a wider type.
QByteArray text()
{
    QByteArray data;
    for (int i = 0; data.size() < 150000; ++i)
        data += "entry " + QByteArray::number(i * 104729 % 99991) + '\n';
    return data;
}

struct Result
{
    QByteArray output;
    Status status = Status::Decoding;
    QString error;
};

// A body of zeros under the given codings, the first applied first: each
// layer of deflate shrinks zeros about a thousand times.
QByteArray zerosCoded(qsizetype size, int layers)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < layers; ++i)
        body = VelmoraTest::zlibDeflate(body, 9, VelmoraTest::GzipWindowBits);
    return body;
}

// Feeds the body in pieces of the given size (the whole body when 0).
Result decode(const QByteArray &coding, const QByteArray &body, qsizetype pieceSize,
              qint64 limit = -1)
{
    VelContentDecoder decoder(coding, limit);
    Result result;
    // Returning true asks for more output. A false return is what ends decoding in
    // sinkStopsDecoding().
    const auto sink = [&result](QByteArrayView piece) {
        result.output.append(piece);
        return true;
    };
    const qsizetype step = pieceSize > 0 ? pieceSize : qMax<qsizetype>(body.size(), 1);
    bool ok = true;
    // The last piece is shortened with qMin because sliced() must not reach past the end: 20 bytes
    // in steps of 7 go in as 7, 7 and 6. An empty body makes no feed call at all, which leaves the
    // verdict to finish().
    for (qsizetype at = 0; ok && at < body.size(); at += step)
        ok = decoder.feed(QByteArrayView(body).sliced(at, qMin(step, body.size() - at)), sink);
    // finish() tells a complete body from one cut short. It is skipped after a failed feed, whose
    // status and error are the ones to report.
    if (ok)
        decoder.finish();
    result.status = decoder.status();
    result.error = decoder.errorString();
    return result;
}

} // namespace

class tst_VelContentDecoder : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void sinkStopsDecoding();
    void limits_data();
    void limits();
};

void tst_VelContentDecoder::streams_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QByteArray>("output"); // checked when complete
    QTest::addColumn<QString>("error");

    const QByteArray data = text();
    const QByteArray gz = gzipReference(data);
    QTest::newRow("gzip") << "gzip"_ba << gz << Status::Complete << data << QString();
    QTest::newRow("zlib stream named gzip")
            << "gzip"_ba << zlibReference(data) << Status::Complete << data << QString();
    QTest::newRow("gzip stream named deflate")
            << "deflate"_ba << gz << Status::Complete << data << QString();
    QTest::newRow("bytes after the stream are ignored")
            << "gzip"_ba << gz + "trailing junk" << Status::Complete << data << QString();
    QTest::newRow("only the first member counts")
            << "gzip"_ba << gz + gzipReference("second") << Status::Complete << data << QString();
    // An identity coding and the empty element after the comma both count as no coding, so the
    // bytes come out as they went in.
    QTest::newRow("no coding passes bytes through")
            << "identity, "_ba
            << "plain"_ba << Status::Complete << "plain"_ba << QString();
    QTest::newRow("empty body") << "gzip"_ba << QByteArray() << Status::Complete << QByteArray()
                                << QString();
    QTest::newRow("four bytes") << "gzip"_ba << gz.first(4) << Status::CutShort << QByteArray()
                                << u"The gzip body is cut short"_s;
    // Chopping four bytes removes just the checksum that ends a zlib stream. All 65536 bytes, one
    // full decoding step, can then be produced although the stream never reaches its end, and that
    // must still be reported as cut short.
    QTest::newRow("cut at a decoding step")
            << "deflate"_ba << zlibReference(QByteArray(65536, 'a')).chopped(4) << Status::CutShort
            << QByteArray() << u"The deflate body is cut short"_s;
    // Negative window bits make zlib write a bare deflate stream, with neither header nor
    // checksum. The decoder must reject it, not guess the format.
    QTest::newRow("raw deflate without header")
            << "deflate"_ba << VelmoraTest::zlibDeflate(data, 6, -15) << Status::Corrupt
            << QByteArray() << u"The deflate body is corrupt: incorrect header check"_s;
    QTest::newRow("preset dictionary")
            << "deflate"_ba << VelmoraTest::zlibDeflate(data, 6, 15, "dictionary")
            << Status::Corrupt << QByteArray()
            << u"The deflate body is corrupt: it needs a preset dictionary"_s;
    // Codings are listed in the order they were applied, so the last one is undone first. Here the
    // outer deflate layer is whole and the gzip stream inside it lacks its last byte; the message
    // has to name gzip, the layer that failed.
    QTest::newRow("inner coding cut short")
            << "gzip, deflate"_ba << zlibReference(gz.chopped(1)) << Status::CutShort
            << QByteArray() << u"The gzip body is cut short"_s;
    // The lambda is called on the spot and wraps the text once for each of the eight names in the
    // list.
    QTest::newRow("eight codings") << QByteArrayList(8, "deflate").join(',') << [&] {
        QByteArray body = data;
        for (int i = 0; i < 8; ++i)
            body = zlibReference(body);
        return body;
    }() << Status::Complete << data << QString();
}

// Every split gives the same verdict and bytes as decoding at once.
void tst_VelContentDecoder::streams()
{
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, body);
    QFETCH(Status, status);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);

    for (qsizetype pieceSize : { 0, 1, 7, 8192, 65537 }) {
        const Result result = decode(coding, body, pieceSize);
        QCOMPARE(result.status, status);
        QCOMPARE(result.error, error);
        // A failing body may already have handed some bytes to the sink before the fault showed,
        // so output is compared for complete bodies only.
        if (status == Status::Complete)
            QCOMPARE(result.output, output);
    }
}

void tst_VelContentDecoder::sinkStopsDecoding()
{
    VelContentDecoder decoder("gzip");
    qsizetype taken = 0;
    const auto sink = [&taken](QByteArrayView piece) {
        taken += piece.size();
        return taken < 100000;
    };
    QVERIFY(!decoder.feed(gzipReference(text()), sink));
    QCOMPARE(decoder.status(), Status::Stopped);
    QVERIFY(!decoder.feed("more", sink)); // stays stopped
    QVERIFY(!decoder.finish());
    // Proves that decoding ended early. With full pieces of 65536 bytes the sink would refuse at
    // 131072, still below the 150000 or more that text() holds.
    QVERIFY(taken < text().size());
}

void tst_VelContentDecoder::limits_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("error"); // a wildcard pattern
    QTest::addColumn<qint64>("mostOutput"); // checked when stopped

    const QByteArray data = text();
    const QByteArray gz = gzipReference(data);
    const qint64 floor = VelContentDecoder::StackExpansionFloor;
    const qint64 step = 65536; // the most a stage hands on at once
    QTest::newRow("over the limit")
            << "gzip"_ba << gz << qint64(100000) << Status::TooLarge
            << u"The decoded body exceeds the limit of 100000 bytes"_s << qint64(100000);
    // The limit is inclusive: a body that decodes to exactly that many bytes is complete.
    QTest::newRow("exactly at the limit")
            << "gzip"_ba << gz << qint64(data.size()) << Status::Complete << QString() << qint64(0);
    QTest::newRow("no limit") << "gzip"_ba << gz << qint64(-1) << Status::Complete << QString()
                              << qint64(0);
    QTest::newRow("an uncoded body is measured too")
            << "identity"_ba << data << qint64(1000) << Status::TooLarge
            << u"The decoded body exceeds the limit of 1000 bytes"_s << qint64(1000);
    // 16 MiB of zeros shrink about a thousandfold in each of the two layers, so a tiny body would
    // unfold to the full size. The asterisks stand for the byte counts in the message, and the
    // output bound leaves room for one step beyond the floor.
    QTest::newRow("stacked codings of a bomb")
            << "gzip, gzip"_ba << zerosCoded(16 << 20, 2) << qint64(-1) << Status::TooExpanded
            << u"The stacked codings gzip, gzip expand the body more than 1032 times: * bytes "
               "decoded from *"_s
            << floor + step;
    QTest::newRow("three stacked codings")
            << "gzip, gzip, deflate"_ba << zlibReference(zerosCoded(16 << 20, 2)) << qint64(-1)
            << Status::TooExpanded
            << u"The stacked codings gzip, gzip, deflate expand the body more than 1032 times: "
               "* bytes decoded from *"_s
            << floor + step;
    // A single coding is not held to the expansion check, even for zeros at the highest
    // compression level.
    QTest::newRow("one coding at its largest expansion")
            << "gzip"_ba << zerosCoded(16 << 20, 1) << qint64(-1) << Status::Complete << QString()
            << qint64(0);
    QTest::newRow("stacked codings of real content")
            << "gzip, deflate"_ba << zlibReference(gz) << qint64(-1) << Status::Complete
            << QString() << qint64(0);
    // Output of exactly the floor size passes, however small the coded body is.
    QTest::newRow("stacked codings within the floor")
            << "gzip, gzip"_ba << zerosCoded(floor, 2) << qint64(-1) << Status::Complete
            << QString() << qint64(0);
}

// Decoding stops before the output passes a limit, however the body is
// split; past the limit nothing more reaches the sink.
void tst_VelContentDecoder::limits()
{
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, body);
    QFETCH(qint64, limit);
    QFETCH(Status, status);
    QFETCH(QString, error);
    QFETCH(qint64, mostOutput);

    // The conversion is unanchored, so the ends are added here to make the pattern cover the whole
    // message. An empty pattern then becomes ^$, which fails if a successful decode leaves an
    // error text behind.
    const QRegularExpression pattern(
            u'^'
            + QRegularExpression::wildcardToRegularExpression(
                    error, QRegularExpression::UnanchoredWildcardConversion)
            + u'$');
    for (qsizetype pieceSize : { 0, 7, 65537 }) {
        const Result result = decode(coding, body, pieceSize, limit);
        QCOMPARE(result.status, status);
        QVERIFY2(pattern.match(result.error).hasMatch(), qPrintable(result.error));
        // Rows that complete carry 0 in mostOutput, so that bound is applied to stopped bodies
        // alone. Exact bytes are compared in streams().
        if (status == Status::Complete)
            QVERIFY(!result.output.isEmpty());
        else
            QVERIFY2(result.output.size() <= mostOutput,
                     qPrintable(QString::number(result.output.size())));
    }
}

QTEST_GUILESS_MAIN(tst_VelContentDecoder)
#include "tst_velcontentdecoder.moc"
