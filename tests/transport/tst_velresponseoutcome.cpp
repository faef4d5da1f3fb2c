/*
 * Checks that a received HTTP body ends in the expected outcome, return value, map entry and files
 * on disk, whether parseResponse decodes it in memory or a download attached to the reply streams
 * it to disk. A test, or its table function, describes the answer as a StreamedResponse; receive()
 * has the local server send it, attaches a download on the streamed road, waits for the end and
 * calls parseResponse. Tests about timing or ownership call send() and drive the reply themselves.
 * Rows share the server and the network manager, while init() and cleanup() give each row its own
 * directory and an empty map. Replies are deleted by sending the deferred-delete events by hand,
 * so anything needed from a reply or its download has to be read before that.
 */
#include <QtTest/QTest>
#include <QtTest/QSignalSpy>

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qpointer.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

#include <Velmora/velbaseapi.h>
#include <Velmora/velhttpfiledownload.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestworker.h>

#include "filecontent.h"
#include "messagecapture.h"
#include "streaminghttpserver.h"
#include "zlibreference.h"

#include <memory>

using namespace Qt::StringLiterals;
using Velmora::VelBaseApi;
using Velmora::VelHttpFileDownload;
using Velmora::VelHttpFileElement;
using Velmora::VelHttpRequestWorker;
using VelmoraTest::gzipReference;
using VelmoraTest::HeaderList;
using VelmoraTest::MessageCapture;
using VelmoraTest::readFile;
using VelmoraTest::StreamedResponse;
using VelmoraTest::zlibReference;
using Files = QMap<QString, VelHttpFileElement>;
using Outcome = VelHttpRequestWorker::ResponseOutcome;

// The two roads a received file can take: decoded in memory by parseResponse,
// or streamed to disk by a download attached right after the request left.
enum class Road { InMemory, Streamed };
// The data tables hold these types as columns, which QTest stores through the meta-type system.
// The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Outcome::Status)
Q_DECLARE_METATYPE(VelmoraTest::StreamedResponse)

namespace {

// Larger than one decoding step, not a multiple of it, and compressible
// enough that a cut in the middle of the stream falls in the middle of data.
QByteArray payload()
{
    // The text depends on nothing but the loop, so a test can call payload() again to get the
    // expected content instead of carrying it along. The multiplication scatters the numbers:
    // record 1 holds 7919, and record 13 holds 13 * 7919 = 102947, reduced to 2944.
    QByteArray data;
    // The size is tested before a record is added, so the data ends with a whole record a few
    // bytes past 200000. Limits of 100000 bytes and a disk of 128 KiB in the tests below rely on
    // it being larger than they are.
    for (int i = 0; data.size() < 200000; ++i)
        data += "record " + QByteArray::number(i * 7919 % 100003) + " of the report\n";
    return data;
}

// The bytes split at the given offsets, each piece sent on its own.
QList<QByteArray> splitAt(const QByteArray &data, const QList<qsizetype> &offsets)
{
    // The offsets are positions in the whole data, not lengths, and must ascend and stay within
    // it, since sliced() does not accept a negative length or a range past the end. Splitting
    // "abcdef" at { 2, 4 } gives "ab", "cd" and "ef".
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype offset : offsets) {
        pieces.append(data.sliced(from, offset - from));
        from = offset;
    }
    // The rest after the last offset is appended even when it is empty, so n offsets give n + 1
    // pieces. Without offsets the whole data is one piece.
    pieces.append(data.sliced(from));
    return pieces;
}

// An answer that names its file report.bin as an attachment, which makes the received file a
// lasting one. Tests change single fields of the result afterwards, so this sets just the common
// part.
StreamedResponse fileResponse(const QByteArray &body, const HeaderList &extraHeaders = {})
{
    StreamedResponse response;
    response.headers = { { "Content-Type", "application/octet-stream" },
                         { "Content-Disposition", "attachment; filename=report.bin" } };
    // The extra headers come after the two above and do not replace them. A test that needs
    // another Content-Disposition assigns the whole list anew.
    response.headers += extraHeaders;
    // Three pieces of nearly equal size: 10 bytes are cut at 3 and 6 into 3, 3 and 4 bytes. An
    // empty body gives three empty pieces, which is why the empty case in completeBody_data()
    // clears the list.
    response.pieces = splitAt(body, { body.size() / 3, 2 * body.size() / 3 });
    return response;
}

// Differs from payload() in content and length, so a look at report.bin tells whether the earlier
// file was kept, replaced or cut off.
const QByteArray EarlierContent = "the earlier, good report";

} // namespace

// QTest runs init() and cleanup() around each data row, not just around each function, so the two
// roads of a test never see each other's files. A failed QCOMPARE or QVERIFY returns from the
// function it stands in and no further, which decides how the helpers below are written and where
// they are called.
class tst_VelResponseOutcome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void completeBody_data();
    void completeBody();
    void failedTransferLeavesFiles_data();
    void failedTransferLeavesFiles();
    void sizeLimit_data();
    void sizeLimit();
    void storedSizeLimitAndDefault();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void unusableNameFallsBack_data();
    void unusableNameFallsBack();
    void sameNameOnBothRoads_data();
    void sameNameOnBothRoads();
    void secondParseDestroysNothing_data();
    void secondParseDestroysNothing();
    void unwritableWorkingDirectory_data();
    void unwritableWorkingDirectory();
    void diskFull_data();
    void diskFull();
    void symbolicLinkIsReplacedNotFollowed_data();
    void symbolicLinkIsReplacedNotFollowed();
    void abortedDownload();
    void parseBeforeTheDownloadHearsOfTheEnd();
    void downloadFillsItsOwnMap();
    void multipartStaysInTheReply();
    void unsupportedCodingIsStoredAsReceived();
    void progressAndCounts();

private:
    // What one call of receive() brought back. The received files are not part of it: they go to
    // the map the caller passed and to the working directory.
    struct Received
    {
        // Filled by parseResponse, or by receive() itself when the reply did not finish in time.
        Outcome outcome;
        // The return value of parseResponse. It is empty when the body was streamed to a file, but
        // a multipart body comes back here on the streamed road too.
        QByteArray body;
        // The warnings logged between the sending of the request and the deletion of the reply, in
        // full, so a test can demand that there were none.
        QStringList warnings;
    };
    void addRoadColumn();
    void addRoads(const char *name, const std::function<void(QTestData &)> &row);
    QNetworkReply *send(const StreamedResponse &response);
    Received receive(Road road, const StreamedResponse &response, Files *files,
                     qint64 limit = VelHttpRequestWorker::DefaultMaxDecodedSize,
                     const QString &workingDirectory = QString(),
                     qint64 fileLimit = VelHttpRequestWorker::DefaultMaxReceivedFileSize);
    QStringList filesOnDisk(const QString &directory = QString()) const;
    bool plantEarlierFile();
    void expectEarlierFileKept();

    // Holds one response at a time, set anew before each request. It is started once and serves
    // the whole run.
    VelmoraTest::StreamingHttpServer m_server;
    QNetworkAccessManager m_manager;
    // Replaced for each row. A pointer is used so that cleanup() can choose the moment at which
    // the directory and its content are removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The map that most receiving calls fill. Temporary elements in it own their file on disk, so
    // clearing the map can delete files.
    Files m_files;
};

void tst_VelResponseOutcome::initTestCase()
{
    // Makes the type known at run time before the first table is built.
    qRegisterMetaType<Road>();
    QVERIFY(m_server.start());
}

void tst_VelResponseOutcome::init()
{
    // A fresh, empty directory for the row, so that filesOnDisk() shows exactly what this row left
    // behind.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_VelResponseOutcome::cleanup()
{
    // The elements go first: a temporary one removes its file when it is released, and that should
    // happen while the directory still exists.
    m_files.clear();
    m_dir.reset();
}

// The table of a test that takes each road once and nothing else.
void tst_VelResponseOutcome::addRoadColumn()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("in memory") << Road::InMemory;
    QTest::newRow("streamed") << Road::Streamed;
}

// Adds the same case once for each road, with the road in front of the name. The road must be the
// first column of the table, because it is put in before row() appends the values of the remaining
// columns in their declared order. The callback runs before this returns, so it may capture local
// variables by reference.
void tst_VelResponseOutcome::addRoads(const char *name, const std::function<void(QTestData &)> &row)
{
    row(QTest::addRow("in memory: %s", name) << Road::InMemory);
    row(QTest::addRow("streamed: %s", name) << Road::Streamed);
}

// The request names its own Accept-Encoding, so the body arrives exactly as
// the server sent it.
QNetworkReply *tst_VelResponseOutcome::send(const StreamedResponse &response)
{
    // The response is set before the request leaves, since the server answers with whatever it
    // holds at that time.
    m_server.setResponse(response);
    QNetworkRequest request(m_server.url(u"/download"_s));
    // Qt decodes a compressed body by itself only when it has added this header on its own. Set by
    // hand, it leaves the coded bytes and the Content-Encoding header to the code under test.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    return m_manager.get(request);
}

// Takes the road a generated operation takes: attach a download right after
// sending (when streamed), wait for the end, parse with the outcome.
tst_VelResponseOutcome::Received tst_VelResponseOutcome::receive(Road road,
                                                                 const StreamedResponse &response,
                                                                 Files *files, qint64 limit,
                                                                 const QString &workingDirectory,
                                                                 qint64 fileLimit)
{
    // An empty argument stands for the directory of the row. Tests pass another one to reach a
    // deep path, a path that cannot exist or a full disk.
    const QString directory = workingDirectory.isEmpty() ? m_dir->path() : workingDirectory;
    Received received;
    // Created before the request is sent, so that warnings from attaching, streaming and parsing
    // are all caught.
    const MessageCapture capture;
    QNetworkReply *reply = send(response);
    // The download belongs to the reply and goes with it, so a guarded pointer is used. It stays
    // null on the in-memory road, and the comparison further down is then skipped.
    QPointer<VelHttpFileDownload> download;
    if (road == Road::Streamed)
        download = VelHttpFileDownload::attach(reply, directory, nullptr, fileLimit);
    // Waiting runs the event loop, which the server and the client in this process both need to
    // make progress.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000)) {
        // Nothing else would delete a reply that never reached parseResponse.
        delete reply;
        received.outcome.reason = u"<the reply did not finish>"_s;
        // No caller of receive() expects this status, so a timeout fails the first comparison of
        // the test instead of passing for a real result.
        received.outcome.status = Outcome::AlreadyParsed;
        return received;
    }
    // The download was attached with a null map, so on the streamed road too it is this call that
    // enters the file into the caller's map. Both limits are passed on both roads, which lets a
    // test check which of them applies.
    received.body = VelHttpRequestWorker::parseResponse(QRestReply(reply), directory, files,
                                                        received.outcome, limit, fileLimit);
    // The download and parseResponse must agree on the status. A difference is added to the
    // reason, where completeBody(), which demands an empty reason, fails on it and prints it.
    if (download && download->isFinished()) {
        const Outcome own = download->outcome();
        if (own.status != received.outcome.status)
            received.outcome.reason += u" <the download says otherwise>"_s;
    }
    // A deleteLater() waits for control to return to an event loop, which does not happen inside a
    // test function. Sending the events here deletes the reply and its download now, before the
    // test looks at the directory.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Read after the deletion, so that warnings given while the objects go away are counted as
    // well.
    received.warnings = capture.texts(QtWarningMsg);
    return received;
}

QStringList tst_VelResponseOutcome::filesOnDisk(const QString &directory) const
{
    // Hidden and system entries are listed too, so a leftover part file with a leading dot or a
    // dangling link shows up instead of passing unseen.
    return QDir(directory.isEmpty() ? m_dir->path() : directory)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A good report of the same name that an earlier call received, held by the
// map alone: released, it would take its file with it.
bool tst_VelResponseOutcome::plantEarlierFile()
{
    // The result is returned rather than checked here, since a QVERIFY in this helper would leave
    // only the helper and let the test run on without its file.
    if (!VelmoraTest::writeFile(m_dir->filePath(u"report.bin"_s), EarlierContent))
        return false;
    VelHttpFileElement earlier(m_dir->filePath(u"report.bin"_s));
    // A temporary element makes a wrong removal visible on disk: if a failed transfer dropped or
    // overwrote the map entry, report.bin would vanish and expectEarlierFileKept() would notice.
    // The local copy ends with this function, which leaves the map as the holder.
    earlier.setTemporary(true);
    m_files.insert(u"report.bin"_s, earlier);
    return true;
}

// A good report of the same name waits on disk and in the map.
void tst_VelResponseOutcome::expectEarlierFileKept()
{
    // A failed comparison returns from this helper and not from the test that called it, so it is
    // called as the last statement. The exact list also rules out part files beside the earlier
    // report.
    QCOMPARE(filesOnDisk(), QStringList{ u"report.bin"_s });
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), EarlierContent);
    QCOMPARE(m_files.keys(), QStringList{ u"report.bin"_s });
    QCOMPARE(m_files.first().filename(), m_dir->filePath(u"report.bin"_s));
}

void tst_VelResponseOutcome::completeBody_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<StreamedResponse>("response");

    // The body column holds the decoded content that is expected, whatever coding the response
    // carries.
    const QByteArray data = payload();
    const QByteArray small = "a small report, split at every byte of its stream\n";
    // The body given here is the coded one, as it goes over the wire, and the splits are offsets
    // into it. They replace the thirds that fileResponse() chose.
    const auto add = [&](const char *name, const QByteArray &body, const HeaderList &coding,
                         const QList<qsizetype> &splits, bool chunked) {
        StreamedResponse response = fileResponse(body, coding);
        response.pieces = splitAt(body, splits);
        response.chunked = chunked;
        addRoads(name, [&](QTestData &row) { row << data << response; });
    };
    const HeaderList gzip{ { "Content-Encoding", "gzip" } };
    const HeaderList deflate{ { "Content-Encoding", "deflate" } };
    const QByteArray gz = gzipReference(data);
    add("plain, Content-Length", data, {}, { 1000, 150000 }, false);
    add("plain, chunked", data, {}, { 1, 65536 }, true);
    // A gzip header without optional fields has 10 bytes, so cuts at 1, 3 and 9 leave the decoder
    // with an unfinished header three times.
    add("gzip, split inside the gzip header", gz, gzip, { 1, 3, 9 }, false);
    // The gzip trailer has 8 bytes, 4 of CRC and 4 of length. A cut 7 bytes before the end falls
    // after the first CRC byte, and one 2 bytes before the end falls in the middle of the length.
    add("gzip, chunked, split in the trailer", gz, gzip, { gz.size() - 7, gz.size() - 2 }, true);
    // The zlib header has exactly 2 bytes, so the first piece carries a complete header and no
    // data at all.
    add("deflate, split after the zlib header", zlibReference(data), deflate, { 2, 100 }, false);
    // Content-Encoding lists the codings in the order in which they were applied, so deflate is
    // the outer one and has to be undone first. That is why the gzip stream is what gets wrapped
    // here.
    add("deflate on top of gzip", zlibReference(gz), { { "Content-Encoding", "gzip, deflate" } },
        { 5, 500 }, true);
    // Names of codings are compared without regard to case, and identity changes nothing: the body
    // is stored as sent.
    add("identity named", data, { { "Content-Encoding", "Identity" } }, { 7 }, false);

    // One piece per byte would be far too slow for payload(), so this case uses the small text.
    // Each state of the decoder, including header and trailer, meets the end of its input.
    StreamedResponse everyByte = fileResponse({}, gzip);
    const QByteArray smallGz = gzipReference(small);
    everyByte.pieces.clear();
    for (char byte : smallGz)
        everyByte.pieces.append(QByteArray(1, byte));
    everyByte.pauseMs = 2;
    addRoads("gzip, one byte at a time", [&](QTestData &row) { row << small << everyByte; });

    // No byte at all is not a truncated gzip stream: the transfer counts as complete and leaves an
    // empty file.
    StreamedResponse empty = fileResponse({}, gzip);
    empty.pieces.clear();
    addRoads("empty body announced as gzip", [&](QTestData &row) { row << QByteArray() << empty; });
}

void tst_VelResponseOutcome::completeBody()
{
    QFETCH(Road, road);
    QFETCH(QByteArray, body);
    QFETCH(StreamedResponse, response);

    const Received received = receive(road, response, &m_files);
    QCOMPARE(received.outcome.status, Outcome::Complete);
    QCOMPARE(received.outcome.reason, QString());
    // An ordinary transfer logs nothing, so a new warning in the code under test fails here.
    QCOMPARE(received.warnings, QStringList());
    // In memory the body comes back; streamed, it went to the file only.
    QCOMPARE(received.body, road == Road::InMemory ? body : QByteArray());
    QCOMPARE(m_files.keys(), QStringList{ u"report.bin"_s });
    QCOMPARE(m_files.first().filename(), m_dir->filePath(u"report.bin"_s));
    QCOMPARE(m_files.first().mimeType(), u"application/octet-stream"_s);
    // The attachment disposition makes the file a lasting one. Were it temporary, clearing the map
    // would delete it.
    QVERIFY(!m_files.first().isTemporary());
    // The exact list shows that whatever was written on the way to the final file is gone.
    QCOMPARE(filesOnDisk(), QStringList{ u"report.bin"_s });
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), body);
}

void tst_VelResponseOutcome::failedTransferLeavesFiles_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<StreamedResponse>("response");
    QTest::addColumn<Outcome::Status>("status");
    QTest::addColumn<QString>("reason");

    // Coded once and then damaged in different places, so each row differs from a good stream in
    // one respect.
    const QByteArray gz = gzipReference(payload());
    const HeaderList gzip{ { "Content-Encoding", "gzip" } };
    const auto add = [&](const char *name, const StreamedResponse &response, Outcome::Status status,
                         const QString &reason) {
        addRoads(name, [&](QTestData &row) { row << response << status << reason; });
    };

    add("gzip cut in the middle", fileResponse(gz.first(gz.size() / 2), gzip),
        Outcome::DecodingFailed, u"The gzip body is cut short"_s);
    // All the data decodes, and just the closing 8 bytes are missing. The end of the data must
    // therefore not be taken for the end of the stream.
    add("gzip without its trailer", fileResponse(gz.first(gz.size() - 8), gzip),
        Outcome::DecodingFailed, u"The gzip body is cut short"_s);
    QByteArray wrongCrc = gz;
    // The CRC fills the bytes from size - 8 to size - 5, so size - 6 lies inside it. The XOR with
    // a value other than zero changes the byte for certain, whatever it was.
    wrongCrc[wrongCrc.size() - 6] = char(wrongCrc.at(wrongCrc.size() - 6) ^ 0x55);
    add("gzip with a wrong CRC", fileResponse(wrongCrc, gzip), Outcome::DecodingFailed,
        u"The gzip body is corrupt: incorrect data check"_s);
    QByteArray wrongLength = gz;
    // The length fills the last 4 bytes, lowest byte first, so size - 2 is its third byte.
    // Flipping the lowest bit there puts the length off by 65536, while the CRC before it still
    // matches and lets the decoder get as far as the length check.
    wrongLength[wrongLength.size() - 2] = char(wrongLength.at(wrongLength.size() - 2) ^ 0x01);
    add("gzip with a wrong length", fileResponse(wrongLength, gzip), Outcome::DecodingFailed,
        u"The gzip body is corrupt: incorrect length check"_s);
    QByteArray corrupt = gz;
    // Overwrites data behind the header, so decoding starts well and fails later. Which message
    // zlib gives depends on where it stumbles, so the expected reason ends in a wildcard.
    for (qsizetype i = 100; i < 400; ++i)
        corrupt[i] = char(i * 37);
    add("corrupt gzip", fileResponse(corrupt, gzip), Outcome::DecodingFailed,
        u"The gzip body is corrupt: *"_s);
    // The text begins with "re" and not with the two bytes that mark a gzip stream, so it is
    // refused at the start and not stored undecoded.
    add("not gzip at all", fileResponse(payload(), gzip), Outcome::DecodingFailed,
        u"The gzip body is corrupt: incorrect header check"_s);
    const QByteArray zlib = zlibReference(payload());
    // A zlib stream ends with a checksum of 4 bytes. Without the last of them the data is complete
    // but not confirmed, and that counts as cut short.
    add("deflate cut short",
        fileResponse(zlib.first(zlib.size() - 1), { { "Content-Encoding", "deflate" } }),
        Outcome::DecodingFailed, u"The deflate body is cut short"_s);

    // The header alone decides this row: 1000 codings are named and more than 8 are refused,
    // although the body is coded just once.
    const QByteArray endless = QByteArrayList(1000, "gzip").join(", ");
    add("codings without end", fileResponse(gz, { { "Content-Encoding", endless } }),
        Outcome::DecodingFailed, u"The body names more than 8 gzip or deflate codings"_s);

    StreamedResponse closed = fileResponse(payload());
    closed.pieces = { payload().first(50000) };
    // The length of the whole body is announced while 50000 bytes are sent, so the client can tell
    // that the connection closed too early.
    closed.announcedLength = payload().size();
    closed.closeEarly = true;
    add("connection closed mid-body", closed, Outcome::NetworkError, u"*closed*"_s);
    StreamedResponse closedChunked = closed;
    closedChunked.chunked = true;
    // The empty reason leaves the text unchecked, and the status alone is compared.
    add("connection closed mid-body, chunked", closedChunked, Outcome::NetworkError, QString());
    // This stream is incomplete both for the network and for the decoder. The network error is the
    // one that must be reported, not a gzip body cut short.
    StreamedResponse closedGzip = fileResponse(gz.first(gz.size() / 2), gzip);
    closedGzip.announcedLength = gz.size();
    closedGzip.closeEarly = true;
    add("connection closed mid-body, gzip", closedGzip, Outcome::NetworkError, u"*closed*"_s);
}

// None of these is a success, and none writes a file or replaces the good
// one of the same name that a earlier call received.
void tst_VelResponseOutcome::failedTransferLeavesFiles()
{
    QFETCH(Road, road);
    QFETCH(StreamedResponse, response);
    QFETCH(Outcome::Status, status);
    QFETCH(QString, reason);

    QVERIFY(plantEarlierFile());
    const Received received = receive(road, response, &m_files);
    QCOMPARE(received.outcome.status, status);
    // The expected reason may hold wildcards, which the conversion leaves without anchors; they
    // are added below so that the whole text has to match. A star in this conversion does not
    // match a slash, so a reason with a path in it needs another pattern.
    if (!reason.isEmpty()) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
                reason, QRegularExpression::UnanchoredWildcardConversion));
        QVERIFY2(QRegularExpression(u'^' + pattern.pattern() + u'$')
                         .match(received.outcome.reason)
                         .hasMatch(),
                 qPrintable(received.outcome.reason));
    }
    // A failed decoding is logged once, with the same reason in quotes, and gives back no body. A
    // network error is logged by nobody, because the caller finds it in the reply.
    if (status == Outcome::DecodingFailed) {
        QVERIFY(received.body.isEmpty());
        QCOMPARE(received.warnings, QStringList{ u"Response body does not decode: \"%1\""_s.arg(
                                            received.outcome.reason) });
    } else {
        QCOMPARE(received.warnings, QStringList());
    }
    expectEarlierFileKept();
}

void tst_VelResponseOutcome::sizeLimit_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("withinLimit");

    // The limit counts decoded bytes. Here 1 MiB is far above the size on the wire and far below
    // the 64 MiB it decodes to, so only a count kept while decoding can stop it.
    QTest::newRow("bomb stops at the limit") << Road::InMemory << qint64(1 << 20) << false;
    // The body decodes to 67108864 bytes and the limit is 67108863. Together with the next row
    // this fixes the limit as inclusive: reaching it is allowed, passing it is not.
    QTest::newRow("one byte over the limit")
            << Road::InMemory << qint64(64 * 1024 * 1024 - 1) << false;
    QTest::newRow("exactly at the limit") << Road::InMemory << qint64(64 * 1024 * 1024) << true;
    // A negative limit switches the check off.
    QTest::newRow("no limit") << Road::InMemory << qint64(-1) << true;
    // A streamed file is never held in memory as a whole, so it has a limit of its own, which is
    // left at its default here.
    QTest::newRow("streamed files are not held to the in-memory limit")
            << Road::Streamed << qint64(1 << 20) << true;
}

// 64 MiB of zeros travel as about 64 KiB of gzip.
void tst_VelResponseOutcome::sizeLimit()
{
    QFETCH(Road, road);
    QFETCH(qint64, limit);
    QFETCH(bool, withinLimit);

    const QByteArray zeros(64 * 1024 * 1024, '\0');
    StreamedResponse bomb = fileResponse(gzipReference(zeros), { { "Content-Encoding", "gzip" } });
    // Guards the premise of the table: if the coded body were larger than 1 MiB, the first row
    // could not tell a limit on decoded bytes from one on received bytes.
    QVERIFY(bomb.bodySize() < 100 * 1024);
    const Received received = receive(road, bomb, &m_files, limit);
    if (withinLimit) {
        QCOMPARE(received.outcome.status, Outcome::Complete);
        // The size is compared instead of the content, which would mean reading 64 MiB back into
        // memory.
        QCOMPARE(QFileInfo(m_dir->filePath(u"report.bin"_s)).size(), zeros.size());
        return;
    }
    QCOMPARE(received.outcome.status, Outcome::SizeLimitExceeded);
    QCOMPARE(received.outcome.reason,
             u"The decoded body exceeds the limit of %1 bytes"_s.arg(limit));
    QCOMPARE(received.warnings,
             QStringList{ u"Decoded response body exceeds the limit of %1 bytes"_s.arg(limit) });
    QVERIFY(received.body.isEmpty());
    // Over the limit nothing may remain, neither a map entry nor a file with the part that was
    // decoded before the stop.
    QVERIFY(m_files.isEmpty());
    QVERIFY(filesOnDisk().isEmpty());
}

// The limit an API object stores, handed to parseResponse here by hand, and
// the default of the form without a limit. That the object's own calls apply
// its limit is tested by tst_VelApiDispatcher::decodedSizeLimit.
void tst_VelResponseOutcome::storedSizeLimitAndDefault()
{
    VelBaseApi api;
    QCOMPARE(api.maxDecodedSize(), VelHttpRequestWorker::DefaultMaxDecodedSize);
    QCOMPARE(VelHttpRequestWorker::DefaultMaxDecodedSize, qint64(256) * 1024 * 1024);
    // Chosen below the 5000 bytes of the body that follows, so that the stored value and not the
    // default of 256 MiB must be what stops it.
    api.setMaxDecodedSize(4096);
    QCOMPARE(api.maxDecodedSize(), 4096);
    // Not reachable by name: the meta-object keeps its slots.
    QCOMPARE(api.metaObject()->indexOfMethod("setMaxDecodedSize(qint64)"), -1);

    // No map is passed, so just the limit and the status play a role. The coded body is tiny,
    // which again leaves the decoded size as the thing that is measured.
    const Received received = receive(
            Road::InMemory,
            fileResponse(gzipReference(QByteArray(5000, 'x')), { { "Content-Encoding", "gzip" } }),
            nullptr, api.maxDecodedSize());
    QCOMPARE(received.outcome.status, Outcome::SizeLimitExceeded);
    // The three-argument form keeps the default limit: 5000 bytes decode.
    m_server.setResponse(
            fileResponse(gzipReference(QByteArray(5000, 'x')), { { "Content-Encoding", "gzip" } }));
    QNetworkRequest request(m_server.url(u"/again"_s));
    request.setRawHeader("Accept-Encoding", "gzip");
    QNetworkReply *reply = m_manager.get(request);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    QCOMPARE(VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(), nullptr),
             QByteArray(5000, 'x'));
    // Deletes the reply before the test goes on, as receive() does for its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The limit of received files likewise.
    QCOMPARE(api.maxReceivedFileSize(), VelHttpRequestWorker::DefaultMaxReceivedFileSize);
    QCOMPARE(VelHttpRequestWorker::DefaultMaxReceivedFileSize, qint64(1) << 40);
    // The value for no limit is stored as it is and not clamped to zero or to the default.
    api.setMaxReceivedFileSize(-1);
    QCOMPARE(api.maxReceivedFileSize(), -1);
    QCOMPARE(api.metaObject()->indexOfMethod("setMaxReceivedFileSize(qint64)"), -1);
}

void tst_VelResponseOutcome::fileSizeLimit_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<StreamedResponse>("response");
    QTest::addColumn<qint64>("fileLimit");
    QTest::addColumn<qint64>("memoryLimit");
    QTest::addColumn<QString>("reason"); // a wildcard pattern; empty when the file is written
    QTest::addColumn<QString>("warning");

    const QByteArray data = payload();
    const HeaderList gzip{ { "Content-Encoding", "gzip" } };
    // Most rows leave the in-memory limit at its default, which their content does not reach, so
    // the limit for files is what they test.
    const qint64 memoryLimit = VelHttpRequestWorker::DefaultMaxDecodedSize;
    const auto add = [&](const char *name, const StreamedResponse &response, qint64 fileLimit,
                         const QString &reason, const QString &warning) {
        addRoads(name, [&](QTestData &row) {
            row << response << fileLimit << memoryLimit << reason << warning;
        });
    };

    // 16 MiB of zeros, gzip-coded twice: a few hundred bytes on the wire.
    QByteArray bomb(16 * 1024 * 1024, '\0');
    bomb = VelmoraTest::zlibDeflate(VelmoraTest::zlibDeflate(bomb, 9, VelmoraTest::GzipWindowBits),
                                    9, VelmoraTest::GzipWindowBits);
    // Fed in pieces, the body stops before its last piece has arrived.
    const QString expands = u"The stacked codings gzip, gzip expand the body more than 1032 "
                            "times: * bytes decoded from *"_s;
    // The file limit is 1 TiB here and the body decodes to 16 MiB, so no size limit can stop it.
    // It is the ratio of decoded to received bytes that does.
    add("a gzip, gzip bomb", fileResponse(bomb, { { "Content-Encoding", "gzip, gzip" } }),
        VelHttpRequestWorker::DefaultMaxReceivedFileSize, expands,
        u"Decoded response body expands further than one coding can: \"%1\""_s.arg(expands));
    const QString over = u"The decoded body exceeds the limit of 100000 bytes"_s;
    const QString overWarning = u"Decoded response body exceeds the limit of 100000 bytes"_s;
    // The limit applies to a body without a coding too, where received and written bytes are the
    // same.
    add("an uncoded body past the limit", fileResponse(data), 100000, over, overWarning);
    add("a gzip body past the limit", fileResponse(gzipReference(data), gzip), 100000, over,
        overWarning);
    // The limit equals the decoded size, so the file is written: it may be reached but not passed.
    add("a gzip body exactly at the limit", fileResponse(gzipReference(data), gzip), data.size(),
        QString(), QString());
    // Two codings are not refused as such. Ordinary text stays far below the ratio that stops the
    // bomb.
    add("stacked codings of real content",
        fileResponse(zlibReference(gzipReference(data)),
                     { { "Content-Encoding", "gzip, deflate" } }),
        VelHttpRequestWorker::DefaultMaxReceivedFileSize, QString(), QString());
    add("no limit", fileResponse(data), -1, QString(), QString());

    // The in-memory limit holds for a body decoded in memory, not for one
    // that arrived uncoded, nor for a streamed file.
    addRoads("an uncoded body past the in-memory limit", [&](QTestData &row) {
        row << fileResponse(data) << qint64(-1) << qint64(1000) << QString() << QString();
    });
    // These two rows are added singly because the roads differ: with 1000 bytes as the in-memory
    // limit, the decoded body is refused in memory, while the streamed file completes.
    QTest::newRow("in memory: a gzip body past the in-memory limit")
            << Road::InMemory << fileResponse(gzipReference(data), gzip) << qint64(-1)
            << qint64(1000) << u"The decoded body exceeds the limit of 1000 bytes"_s
            << u"Decoded response body exceeds the limit of 1000 bytes"_s;
    QTest::newRow("streamed: a gzip body past the in-memory limit")
            << Road::Streamed << fileResponse(gzipReference(data), gzip) << qint64(-1)
            << qint64(1000) << QString() << QString();
}

// A received file that would pass its limit, or a body that a stack of
// codings inflates without end, leaves no file and the earlier one of its
// name as it was.
void tst_VelResponseOutcome::fileSizeLimit()
{
    QFETCH(Road, road);
    QFETCH(StreamedResponse, response);
    QFETCH(qint64, fileLimit);
    QFETCH(qint64, memoryLimit);
    QFETCH(QString, reason);
    QFETCH(QString, warning);

    QVERIFY(plantEarlierFile());
    const Received received = receive(road, response, &m_files, memoryLimit, QString(), fileLimit);
    // A row without a reason must replace the earlier report. The planted element was temporary,
    // so this also shows that whatever becomes of it does not take the new file at the same path
    // away.
    if (reason.isEmpty()) {
        QCOMPARE(received.outcome.status, Outcome::Complete);
        QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), payload());
        QCOMPARE(filesOnDisk(), QStringList{ u"report.bin"_s });
        return;
    }
    QCOMPARE(received.outcome.status, Outcome::SizeLimitExceeded);
    const QRegularExpression pattern(
            u'^'
            + QRegularExpression::wildcardToRegularExpression(
                    reason, QRegularExpression::UnanchoredWildcardConversion)
            + u'$');
    QVERIFY2(pattern.match(received.outcome.reason).hasMatch(),
             qPrintable(received.outcome.reason));
    // One warning and no more, so a stop in the middle of the stream is not logged again when the
    // reply is parsed.
    QCOMPARE(received.warnings.size(), 1);
    // The warning is a pattern as well, since it can quote the reason with its byte counts.
    QVERIFY2(QRegularExpression(u'^'
                                + QRegularExpression::wildcardToRegularExpression(
                                        warning, QRegularExpression::UnanchoredWildcardConversion)
                                + u'$')
                     .match(received.warnings.first())
                     .hasMatch(),
             qPrintable(received.warnings.first()));
    QVERIFY(received.body.isEmpty());
    expectEarlierFileKept();
}

void tst_VelResponseOutcome::unusableNameFallsBack_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("fileName"); // empty: a fresh UUID
    QTest::addColumn<int>("directoryDepth"); // folders of 200 bytes below the working directory
    QTest::addColumn<bool>("qtWarns");

    // 251 + 4 = 255 bytes, the longest file name that common Linux file systems take. The next
    // case puts one more byte in front.
    const QByteArray longest = QByteArray(251, 'n') + ".bin";
    addRoads("255 bytes", [&](QTestData &row) {
        row << "attachment; filename=" + longest << QString::fromLatin1(longest) << 0 << false;
    });
    addRoads("256 bytes", [&](QTestData &row) {
        row << "attachment; filename=n" + longest << QString() << 0 << false;
    });
    // 128 characters, two bytes each in UTF-8.
    addRoads("256 bytes of UTF-8", [&](QTestData &row) {
        row << "attachment; filename*=UTF-8''" + QByteArray("%C3%A9").repeated(128) << QString()
            << 0 << false;
    });
    // The working directory is deep enough that a short name still fits the
    // longest path, a name of 255 bytes no longer: the file system refuses
    // it when the file is moved into place. Qt's QFile::rename() warns as it
    // checks that no file has that name.
    addRoads("past the longest path", [&](QTestData &row) {
        row << "attachment; filename=" + longest << QString() << 19 << true;
    });
}

// A name the file system cannot take gives way to a fresh UUID; the file is
// written all the same, under that name, and nothing else is left behind.
void tst_VelResponseOutcome::unusableNameFallsBack()
{
    QFETCH(Road, road);
    QFETCH(QByteArray, disposition);
    QFETCH(QString, fileName);
    QFETCH(int, directoryDepth);
    QFETCH(bool, qtWarns);

    QString directory = m_dir->path();
    // Each level is named with another letter, from a to s for 19 levels, and stays below 255
    // bytes itself, so the folders can be created one by one.
    for (int i = 0; i < directoryDepth; ++i)
        directory += u'/' + QString(200, QChar(u'a' + i));
    QVERIFY(QDir().mkpath(directory));

    StreamedResponse response = fileResponse(payload());
    // Assigned anew and not extended, since fileResponse() has already named the file report.bin.
    response.headers = { { "Content-Type", "application/octet-stream" },
                         { "Content-Disposition", disposition } };
    const Received received = receive(road, response, &m_files,
                                      VelHttpRequestWorker::DefaultMaxDecodedSize, directory);
    QCOMPARE(received.outcome.status, Outcome::Complete);
    // Compared in both directions: the row that expects Qt's warning must get one, and the others
    // must stay silent. The loop below then accepts no other text than that of stat().
    QCOMPARE(received.warnings.isEmpty(), !qtWarns);
    for (const QString &warning : received.warnings)
        QVERIFY2(warning.startsWith(u"stat() failed for"_s), qPrintable(warning));
    QCOMPARE(m_files.size(), 1);
    const QString key = m_files.firstKey();
    // The name under which the element is entered is either the expected one or, where the
    // expected name is empty, a generated one that cannot be known beforehand.
    QVERIFY2(VelmoraTest::isReceivedName(key, fileName), qPrintable(key));
    QCOMPARE(m_files.first().filename(), directory + u'/' + key);
    QVERIFY(!m_files.first().isTemporary());
    // The refused name must leave no second file behind, such as the data that could not be moved
    // to it.
    QCOMPARE(filesOnDisk(directory), QStringList{ key });
    QCOMPARE(readFile(m_files.first().filename()), payload());
}

void tst_VelResponseOutcome::sameNameOnBothRoads_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("fileName"); // empty: a fresh UUID
    QTest::addColumn<bool>("temporary");

    // An attachment is kept on disk, whereas an inline file belongs to its element and is
    // temporary.
    QTest::newRow("attachment") << "attachment; filename=report.pdf"_ba << u"report.pdf"_s << false;
    QTest::newRow("inline") << "inline; filename=report.pdf"_ba << u"report.pdf"_s << true;
    QTest::newRow("extended name wins")
            << "attachment; filename=a.txt; filename*=UTF-8''b%C3%A9.txt"_ba << u"b\u00e9.txt"_s
            << false;
    // Only the part after the last slash counts, so the name cannot lead out of the working
    // directory.
    QTest::newRow("relative path")
            << "attachment; filename=../../etc/passwd"_ba << u"passwd"_s << false;
    // Each of the two leading dots becomes an underscore, so the file is neither a step upwards
    // nor hidden.
    QTest::newRow("dot pair") << "attachment; filename=..hidden"_ba << u"__hidden"_s << false;
    QTest::newRow("reserved character")
            << "attachment; filename=what?.txt"_ba << u"what_.txt"_s << false;
    QTest::newRow("quoted semicolon")
            << "attachment; filename=\"a;b.txt\""_ba << u"a;b.txt"_s << false;
    // Decoded, the name is ../../x\y. The cut at the last slash comes after the decoding and
    // leaves x\y, in which the backslash is an ordinary character and stays.
    QTest::newRow("encoded separators")
            << "attachment; filename=..%2F..%2Fx%5Cy"_ba << u"x\\y"_s << false;
    // The character set is called UTF-8 with a hyphen. An extended name with an unknown one is not
    // guessed at, and the file gets a UUID.
    QTest::newRow("unknown character set")
            << "attachment; filename*=utf8''x.txt"_ba << QString() << false;
    // Nothing follows the last slash, so no name is left to use.
    QTest::newRow("name ending in a slash") << "attachment; filename=dir/"_ba << QString() << false;
    // Without the header the file gets a UUID and is temporary, as nothing asked for it to be
    // kept.
    QTest::newRow("no Content-Disposition") << QByteArray() << QString() << true;
}

// A download names its file by exactly the rules of parseResponse.
void tst_VelResponseOutcome::sameNameOnBothRoads()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, fileName);
    QFETCH(bool, temporary);

    StreamedResponse response;
    // The mixed case and the parameter are deliberate: the element must report text/plain, in
    // lower case and without the character set.
    response.headers = { { "Content-Type", "Text/Plain; charset=UTF-8" } };
    if (!disposition.isEmpty())
        response.headers.append({ "Content-Disposition", disposition });
    response.pieces = { "file ", "content" };

    // Both roads run in one row, in the same directory, so the first must leave nothing behind
    // that could change the name the second one chooses.
    for (Road road : { Road::InMemory, Road::Streamed }) {
        Files files;
        const Received received = receive(road, response, &files);
        QCOMPARE(received.outcome.status, Outcome::Complete);
        QCOMPARE(files.size(), 1);
        // Copied before the map is cleared, because the name is needed afterwards to remove the
        // file.
        const QString key = files.firstKey();
        QVERIFY2(VelmoraTest::isReceivedName(key, fileName), qPrintable(key));
        QCOMPARE(files.first().filename(), m_dir->path() + u'/' + key);
        QCOMPARE(files.first().isTemporary(), temporary);
        QCOMPARE(files.first().mimeType(), u"text/plain"_s);
        QCOMPARE(readFile(files.first().filename()), "file content"_ba);
        // Releases the elements. A temporary file has to disappear through this alone; a lasting
        // one must still be there, which the successful remove() shows.
        files.clear();
        if (!temporary)
            QVERIFY(QFile::remove(m_dir->path() + u'/' + key));
        QVERIFY(filesOnDisk().isEmpty());
    }
}

void tst_VelResponseOutcome::secondParseDestroysNothing_data()
{
    addRoadColumn();
}

void tst_VelResponseOutcome::secondParseDestroysNothing()
{
    QFETCH(Road, road);

    const QByteArray body = payload();
    QNetworkReply *reply = send(fileResponse(body));
    // Attached without a map: parseResponse enters the file, just as on the in-memory road.
    if (road == Road::Streamed)
        VelHttpFileDownload::attach(reply, m_dir->path());
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));

    Outcome first;
    VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(), &m_files, first);
    QCOMPARE(first.status, Outcome::Complete);
    // The reply is still alive, since its deletion waits for the events sent below. Its body has
    // already been consumed, so a second pass that wrote a file again would put an empty one over
    // the good one.
    Outcome second;
    QCOMPARE(
            VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(), &m_files, second),
            QByteArray());
    QCOMPARE(second.status, Outcome::AlreadyParsed);
    // The three-argument form does no harm either.
    QCOMPARE(VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(), &m_files),
             QByteArray());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(m_files.keys(), QStringList{ u"report.bin"_s });
    // Compares the content and not just the name, since an emptied report.bin would still be
    // listed.
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), body);
}

void tst_VelResponseOutcome::unwritableWorkingDirectory_data()
{
    addRoadColumn();
}

// A directory below a regular file cannot be created or written, not even
// by root (which the permission bits would not stop).
void tst_VelResponseOutcome::unwritableWorkingDirectory()
{
    QFETCH(Road, road);

    // The regular file takes the place where a directory would be needed, so every attempt to
    // create something below it fails.
    QVERIFY(VelmoraTest::writeFile(m_dir->filePath(u"plain-file"_s), "x"));
    const QString directory = m_dir->filePath(u"plain-file/reports"_s);
    const Received received = receive(road, fileResponse(payload()), &m_files,
                                      VelHttpRequestWorker::DefaultMaxDecodedSize, directory);
    QCOMPARE(received.outcome.status, Outcome::FileNotWritten);
    QVERIFY2(received.outcome.reason.startsWith(
                     u"Cannot write the received file %1/report.bin: "_s.arg(directory)),
             qPrintable(received.outcome.reason));
    // In memory the decoded body is still returned although it could not be stored. On the
    // streamed road there is no copy to return.
    QCOMPARE(received.body, road == Road::InMemory ? payload() : QByteArray());
    // As before, the element is entered all the same.
    QCOMPARE(m_files.keys(), QStringList{ u"report.bin"_s });
    QCOMPARE(filesOnDisk(), QStringList{ u"plain-file"_s });
}

void tst_VelResponseOutcome::diskFull_data()
{
    addRoadColumn();
}

// A tmpfs of 128 KiB holds the earlier report but not the new one.
void tst_VelResponseOutcome::diskFull()
{
    QFETCH(Road, road);

    const QString mountPoint = m_dir->filePath(u"small"_s);
    // The mount point lies inside the directory of the row, so it is removed with it once the file
    // system is unmounted.
    QVERIFY(QDir().mkpath(mountPoint));
    QProcess mount;
    mount.start(u"mount"_s,
                { u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=128k"_s, u"tmpfs"_s, mountPoint });
    // A missing mount program, a crash and a refusal all lead to a skip of the row, since none of
    // them says anything about the code under test.
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit
        || mount.exitCode() != 0) {
        QSKIP("Cannot mount a small tmpfs here (needs root and a mount namespace that allows "
              "it): the disk-full case is not exercised");
    }
    // Set up after the mount has succeeded, so nothing is unmounted that was not mounted. It also
    // runs when a comparison fails and returns early, and in either case before cleanup() removes
    // the directory around the mount point.
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, { mountPoint }); });

    const QString report = mountPoint + u"/report.bin"_s;
    QVERIFY(VelmoraTest::writeFile(report, EarlierContent));
    // The payload has over 200000 bytes and the file system holds 131072, so the write fails
    // partway and not at the opening of the file.
    const Received received = receive(road, fileResponse(payload()), &m_files,
                                      VelHttpRequestWorker::DefaultMaxDecodedSize, mountPoint);
    QCOMPARE(received.outcome.status, Outcome::FileNotWritten);
    QVERIFY2(received.outcome.reason.contains(u"report.bin"_s),
             qPrintable(received.outcome.reason));
    // The earlier report survives only if the new data was written under another name and that
    // failed before the name was taken over.
    QCOMPARE(readFile(report), EarlierContent);
    // The incomplete data must be removed as well, or it would keep the small disk full.
    QCOMPARE(filesOnDisk(mountPoint), QStringList{ u"report.bin"_s });
}

void tst_VelResponseOutcome::symbolicLinkIsReplacedNotFollowed_data()
{
    addRoadColumn();
}

// A link planted under the name of a received file must not lead the write
// out of the working directory.
void tst_VelResponseOutcome::symbolicLinkIsReplacedNotFollowed()
{
    QFETCH(Road, road);

    // A second directory, so that the target of the link lies outside the one the transfer is
    // meant to write to.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u"precious.txt"_s);
    QVERIFY(VelmoraTest::writeFile(outside, EarlierContent));
    QVERIFY(QFile::link(outside, m_dir->filePath(u"report.bin"_s)));

    const Received received = receive(road, fileResponse(payload()), &m_files);
    QCOMPARE(received.outcome.status, Outcome::Complete);
    // isSymLink() looks at the link and not at its target. Comparing the content alone would not
    // do, since it would also match when read through a link that was followed.
    QVERIFY(!QFileInfo(m_dir->filePath(u"report.bin"_s)).isSymLink());
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), payload());
    QCOMPARE(readFile(outside), EarlierContent);
    QCOMPARE(filesOnDisk(), QStringList{ u"report.bin"_s });
}

void tst_VelResponseOutcome::abortedDownload()
{
    StreamedResponse slow = fileResponse(payload());
    // Pieces of 1000, 1000 and 1000 bytes and then the rest. With the pauses between them the
    // transfer is still running when the first bytes have been counted.
    slow.pieces = splitAt(payload(), { 1000, 2000, 3000 });
    slow.pauseMs = 200;
    QNetworkReply *reply = send(slow);
    VelHttpFileDownload *download = VelHttpFileDownload::attach(reply, m_dir->path(), &m_files);
    const QPointer<QNetworkReply> guard(reply);
    // The abort has to hit a download that has begun to receive, as there is something to clean up
    // from then on.
    QVERIFY(QTest::qWaitFor([download] { return download->bytesReceived() > 0; }, 10000));
    // Shows that the reply has not ended and been deleted in the meantime. If it has, the reason
    // of the download is printed.
    QVERIFY2(guard, qPrintable(download->outcome().reason));
    reply->abort();
    // abort() emits finished() before it returns, so the download must have ended without another
    // turn of the event loop.
    QVERIFY(download->isFinished());
    QCOMPARE(download->outcome().status, Outcome::NetworkError);
    // Read before the deferred deletion below, which removes both the reply and its download.
    QCOMPARE(download->outcome().reason, reply->errorString());
    QVERIFY(download->file().filename().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_files.isEmpty());
    QVERIFY(filesOnDisk().isEmpty());
}

// The operation's own handler may be connected before the download was
// attached: parseResponse then completes the download itself.
void tst_VelResponseOutcome::parseBeforeTheDownloadHearsOfTheEnd()
{
    const QByteArray gz = gzipReference(payload());
    QNetworkReply *reply = send(fileResponse(gz, { { "Content-Encoding", "gzip" } }));
    Outcome outcome;
    // A value that is not empty, so that the check for an empty body below proves that
    // parseResponse returned one.
    QByteArray body = "untouched";
    bool handled = false;
    bool downloadFinished = false;
    QString fileName;
    VelHttpFileElement file;
    QPointer<VelHttpFileDownload> download;
    // Slots run in the order in which they were connected, so this one is called before the
    // download hears of the end. The download is assigned only afterwards, which works because the
    // slot cannot run before the event loop does.
    connect(reply, &QNetworkReply::finished, this, [&] {
        // A failure here leaves just the lambda. The flag handled then stays false, and the wait
        // below fails the test.
        QVERIFY(!download->isFinished());
        body = VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(), &m_files,
                                                   outcome);
        // The state is copied here, directly after the parse, because the reply and the download
        // with it may be deleted as soon as the event loop goes on.
        downloadFinished = download->isFinished();
        fileName = download->fileName();
        file = download->file();
        handled = true;
    });
    download = VelHttpFileDownload::attach(reply, m_dir->path());
    QCOMPARE(VelHttpFileDownload::attachedTo(reply), download.data());
    // A reply has one download at most: a second attach returns the existing one and its directory
    // is ignored, as the file found in the directory of the row confirms.
    QCOMPARE(VelHttpFileDownload::attach(reply, u"/elsewhere"_s), download.data());
    QVERIFY(QTest::qWaitFor([&] { return handled; }, 10000));

    QCOMPARE(outcome.status, Outcome::Complete);
    QVERIFY(body.isEmpty());
    QVERIFY(downloadFinished);
    QCOMPARE(fileName, u"report.bin"_s);
    // The element the download hands out and the one parseResponse entered into the map are the
    // same.
    QCOMPARE(file, m_files.value(u"report.bin"_s));
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), payload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(download.isNull()); // went with its reply
}

void tst_VelResponseOutcome::downloadFillsItsOwnMap()
{
    QNetworkReply *reply = send(fileResponse(payload()));
    const QPointer<QNetworkReply> guard(reply);
    // With a map given, no parseResponse is needed: the download enters the file itself and also
    // takes over the deletion of the reply.
    VelHttpFileDownload *download = VelHttpFileDownload::attach(reply, m_dir->path(), &m_files);
    QSignalSpy finished(download, &VelHttpFileDownload::finished);
    QVERIFY(finished.wait(10000));
    // Finished is signalled once, even though the end of the reply and the end of writing could
    // each be a reason for it.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(download->outcome().status, Outcome::Complete);
    QCOMPARE(m_files.keys(), QStringList{ u"report.bin"_s });
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), payload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull()); // the download scheduled its reply for deletion
}

void tst_VelResponseOutcome::multipartStaysInTheReply()
{
    StreamedResponse response;
    response.headers = { { "Content-Type", "multipart/form-data; boundary=xyz" },
                         { "Content-Disposition", "attachment; filename=parts" } };
    // A multipart body is not one file but a container of parts, so the download leaves it in the
    // reply and parseResponse returns it whole. The attachment header does not change that.
    response.pieces = { "--xyz\r\n", "\r\nbody\r\n--xyz--" };
    const Received received = receive(Road::Streamed, response, &m_files);
    QCOMPARE(received.outcome.status, Outcome::Complete);
    QCOMPARE(received.body, "--xyz\r\n\r\nbody\r\n--xyz--"_ba);
    QVERIFY(m_files.isEmpty());
    QVERIFY(filesOnDisk().isEmpty());
}

void tst_VelResponseOutcome::unsupportedCodingIsStoredAsReceived()
{
    // A gzip stream labelled br. It must be stored byte for byte, so a decoder that looked at the
    // content instead of the header would be found out.
    const QByteArray gz = gzipReference(payload());
    const Received received
            = receive(Road::Streamed, fileResponse(gz, { { "Content-Encoding", "br" } }), &m_files);
    QCOMPARE(received.outcome.status, Outcome::Complete);
    // The coding is not supported, but the transfer is complete; the warning is the one hint that
    // the file is still coded.
    QCOMPARE(received.warnings, QStringList{ u"Unsupported Content-Encoding: \"br\""_s });
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), gz);
}

void tst_VelResponseOutcome::progressAndCounts()
{
    const QByteArray gz = gzipReference(payload());
    StreamedResponse response = fileResponse(gz, { { "Content-Encoding", "gzip" } });
    // An error status with a coded body, so that status, decoding and counting are checked
    // together.
    response.status = 404;
    response.reason = "Not Found";
    QNetworkReply *reply = send(response);
    VelHttpFileDownload *download = VelHttpFileDownload::attach(reply, m_dir->path(), &m_files);
    // Attached before the event loop runs again, so the spy misses no signal.
    QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
    QSignalSpy finished(download, &VelHttpFileDownload::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(progress.size() >= 1);
    // Progress counts the coded bytes on the wire, so it ends at the size of the gzip stream. So
    // does bytesReceived(), while bytesWritten() counts what was decoded into the file.
    QCOMPARE(progress.constLast().at(0).toLongLong(), gz.size());
    QCOMPARE(download->bytesReceived(), gz.size());
    QCOMPARE(download->bytesWritten(), payload().size());
    // An error status is a complete transfer: its body is the file.
    QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(download->outcome().status, Outcome::Complete);
    QCOMPARE(readFile(m_dir->filePath(u"report.bin"_s)), payload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The network classes need an event loop but no window system, so the test runs on a plain
// QCoreApplication. The moc file is included below because the class with Q_OBJECT is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(tst_VelResponseOutcome)
#include "tst_velresponseoutcome.moc"
