/*
 * Checks VelHttpRequestWorker::parseResponse by what can be seen from outside: the body it
 * returns, the file it writes into the working directory, the entry it puts into the caller's map
 * and the messages it logs. Most tests build an HttpResponse and pass it to receive(), which has
 * m_server answer a real request, waits for the reply, parses it and then carries out the pending
 * deletions. The table-driven tests get their rows from the matching _data slot and run once per
 * row. State lives in the fixture: init() makes a new directory before each run, and cleanup()
 * empties the map before that directory goes away. The server keeps the response it was last
 * given, so a response must be set before its request is sent.
 */
#include <QtTest/QTest>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qpointer.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qrestreply.h>

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestworker.h>

#include "filecontent.h"
#include "messagecapture.h"
#include "qtversionbehaviour.h"
#include "testhttpserver.h"
#include "zlibreference.h"

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using Velmora::VelHttpFileElement;
using Velmora::VelHttpRequestWorker;
using VelmoraTest::gzipReference;
using VelmoraTest::HeaderList;
using VelmoraTest::HttpResponse;
using VelmoraTest::MessageCapture;
using VelmoraTest::readFile;
using VelmoraTest::zlibReference;
using Files = QMap<QString, VelHttpFileElement>;

namespace {

// Larger than one 8 KiB decoding buffer, and not a multiple of its size.
QByteArray payload()
{
    // The loop stops at the first line that reaches 20000 bytes. Lines are 22, 23 or 24 bytes long
    // depending on the digits of i, so 10 * 22 + 90 * 23 + 738 * 24 gives 20002 bytes, which is
    // two full 8 KiB buffers and a part of a third.
    QByteArray data;
    for (int i = 0; data.size() < 20000; ++i)
        data += "line " + QByteArray::number(i) + " of the payload\n";
    return data;
}

HttpResponse responseWith(const HeaderList &headers, const QByteArray &body)
{
    HttpResponse response;
    response.headers = headers;
    response.body = body;
    return response;
}

HttpResponse fileResponse(const QByteArray &disposition, const QByteArray &body)
{
    // Uses a fixed, neutral media type, so that tests built on this differ only in the disposition
    // and the body.
    return responseWith({ { "Content-Type", "application/octet-stream" },
                          { "Content-Disposition", disposition } },
                        body);
}

} // namespace

// Fixture shared by the tests. QTest finds the private slots through the meta-object, calls init()
// and cleanup() around every data row, and takes a slot ending in _data as the row source for the
// slot of the same name without that ending.
class tst_VelResponseParsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contentCodings_data();
    void contentCodings();
    void codingsAreUndoneFromLastToFirst();
    void mediaType_data();
    void mediaType();
    void fileName_data();
    void fileName();
    void nullFilesMap();
    void multipartIsNotStored_data();
    void multipartIsNotStored();
    void errorStatusIsStored();
    void timedOutReplyIsParsedInSilence();
    void secondResponseReplacesEntry_data();
    void secondResponseReplacesEntry();
    void unwritableFileStillEntered_data();
    void unwritableFileStillEntered();
    void emptyWorkingDirectory();
    void nullNetworkReply();
    void replyIsDeletedLater_data();
    void replyIsDeletedLater();

private:
    // Returns a finished reply that the caller has to get rid of, normally by passing it to
    // parseResponse(), or null if it did not finish in time. An HTTP error status still counts as
    // finished.
    QNetworkReply *finishedReply(const HttpResponse &response);
    // An empty optional means that no reply arrived, while an empty byte array is a result of
    // parsing. Tests therefore check the optional before they look at the body.
    std::optional<QByteArray> receive(const HttpResponse &response, Files *files,
                                      const QString &workingDirectory);
    // An overload rather than a default argument, because a default argument cannot refer to the
    // member m_dir.
    std::optional<QByteArray> receive(const HttpResponse &response, Files *files)
    {
        return receive(response, files, m_dir->path());
    }
    QStringList writtenFiles() const;

    VelmoraTest::TestHttpServer m_server;
    QNetworkAccessManager m_manager;
    // Replaced for every data row, so the names that writtenFiles() lists come from the current
    // row alone.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the received elements between calls. Dropping an entry that is marked temporary also
    // removes its file, so the moment this map is cleared matters.
    Files m_files;
};

void tst_VelResponseParsing::initTestCase()
{
    // A failure here makes QTest skip the test functions, which would otherwise each wait for a
    // server that is not there.
    QVERIFY(m_server.start());
}

void tst_VelResponseParsing::init()
{
    // Has to be repeated for each run, since QTest forgets the setting when a test function ends.
    // Warnings that a test expects must be announced with ignoreMessage() or captured.
    QTest::failOnWarning();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_VelResponseParsing::cleanup()
{
    // The map goes first: temporary elements remove their files when they are destroyed, and this
    // way the directory still exists when they do.
    m_files.clear();
    m_dir.reset();
    m_server.clearRequests();
}

// The request names its own Accept-Encoding, so the access manager hands the
// body over exactly as the server sent it.
QNetworkReply *tst_VelResponseParsing::finishedReply(const HttpResponse &response)
{
    // Must come before the request is sent, because the server would otherwise answer with the
    // response of an earlier test.
    m_server.setResponse(response);
    QNetworkRequest request(m_server.url(u"/download"_s));
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    QNetworkReply *reply = m_manager.get(request);
    // qWaitFor() runs the event loop, which both the access manager and the reply need to make
    // progress. The limit of 10 seconds turns a hanging request into a null result instead of a
    // stuck test run.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) {
        delete reply;
        return nullptr;
    }
    return reply;
}

std::optional<QByteArray> tst_VelResponseParsing::receive(const HttpResponse &response,
                                                          Files *files,
                                                          const QString &workingDirectory)
{
    QNetworkReply *reply = finishedReply(response);
    if (!reply)
        return std::nullopt;
    // QRestReply only wraps the pointer and does not own the reply. The reply is released by
    // parseResponse(), which schedules its deletion; replyIsDeletedLater() checks that.
    const QByteArray body
            = VelHttpRequestWorker::parseResponse(QRestReply(reply), workingDirectory, files);
    // Delivers the scheduled deletion now, as a test function does not return to an event loop
    // between two calls. Without this, replies would pile up while a test runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return body;
}

QStringList tst_VelResponseParsing::writtenFiles() const
{
    // Hidden and system entries are included so that an unexpected file such as one with a leading
    // dot is noticed, and directories are listed too. The result holds bare names, sorted by name,
    // which lets tests compare it with a fixed list.
    return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void tst_VelResponseParsing::contentCodings_data()
{
    // The columns are the extra response headers, the body as sent, the body expected after
    // decoding and the warnings expected on the way.
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArrayList>("warnings");

    const QByteArray data = payload();
    QTest::newRow("no coding") << HeaderList() << data << data << QByteArrayList();
    QTest::newRow("gzip") << HeaderList{ { "Content-Encoding", "gzip" } } << gzipReference(data)
                          << data << QByteArrayList();
    QTest::newRow("deflate") << HeaderList{ { "Content-Encoding", "deflate" } }
                             << zlibReference(data) << data << QByteArrayList();
    // Content-Encoding names the codings in the order they were applied. For "gzip, deflate" the
    // zlib layer is therefore the outer one and has to be removed first.
    QTest::newRow("gzip, then deflate")
            << HeaderList{ { "Content-Encoding", "gzip, deflate" } }
            << zlibReference(gzipReference(data)) << data << QByteArrayList();
    QTest::newRow("coding names in upper case")
            << HeaderList{ { "Content-Encoding", "GZIP,DEFLATE" } }
            << zlibReference(gzipReference(data)) << data << QByteArrayList();
    QTest::newRow("identity in mixed case")
            << HeaderList{ { "Content-Encoding", "IdEnTiTy" } } << data << data << QByteArrayList();
    QTest::newRow("identity between codings")
            << HeaderList{ { "Content-Encoding", "gzip , Identity,deflate" } }
            << zlibReference(gzipReference(data)) << data << QByteArrayList();
    // Splitting "gzip, ," at the commas leaves two blank names after gzip. They are passed over
    // without a warning.
    QTest::newRow("empty coding") << HeaderList{ { "Content-Encoding", "gzip, ," } }
                                  << gzipReference(data) << data << QByteArrayList();
    // An unsupported coding is reported and skipped, and the body goes on unchanged. The row sends
    // plain data, so plain data comes back.
    QTest::newRow("br") << HeaderList{ { "Content-Encoding", "br" } } << data << data
                        << QByteArrayList{ "Unsupported Content-Encoding: \"br\"" };
    // The body carries only the gzip layer. Skipping br must not end the decoding, or the gzip
    // data would be returned as it is.
    QTest::newRow("br on top of gzip")
            << HeaderList{ { "Content-Encoding", "gzip, br" } } << gzipReference(data) << data
            << QByteArrayList{ "Unsupported Content-Encoding: \"br\"" };
    QTest::newRow("parameter after the coding") << HeaderList{ { "Content-Encoding", "gzip;q=1" } }
                                                << gzipReference(data) << data << QByteArrayList();
    // Reading stops at the first semicolon, so "gzip;q=1, br" yields just gzip. The empty warning
    // list proves that br was never looked at.
    QTest::newRow("codings after a parameter are not read")
            << HeaderList{ { "Content-Encoding", "gzip;q=1, br" } } << gzipReference(data) << data
            << QByteArrayList();
    QTest::newRow("lower-case header name") << HeaderList{ { "content-encoding", "gzip" } }
                                            << gzipReference(data) << data << QByteArrayList();
    // Header names are matched without regard to case, so these are two entries of one header.
    // Were the first one read as well, br would cause a warning and fail the row.
    QTest::newRow("later entry wins")
            << HeaderList{ { "Content-Encoding", "br" }, { "content-encoding", "gzip" } }
            << gzipReference(data) << data << QByteArrayList();
    // A body that does not decode is a failure: nothing is returned and no
    // file is written.
    QTest::newRow("body that does not decode")
            << HeaderList{ { "Content-Encoding", "gzip" } } << data << QByteArray()
            << QByteArrayList{ "Response body does not decode: \"The gzip body is corrupt: "
                               "incorrect header check\"" };
}

void tst_VelResponseParsing::contentCodings()
{
    QFETCH(HeaderList, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArrayList, warnings);

    // QTest also fails a test when an announced message does not appear, so this checks that each
    // warning is really given, not merely that it is tolerated.
    for (const QByteArray &warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    // Gives the file a known name, and "attachment" keeps it from being temporary. QFETCH made a
    // local copy, so the row itself is not changed.
    headers.emplaceBack("Content-Disposition", "attachment; filename=body.bin");
    const auto result = receive(responseWith(headers, body), &m_files);
    QVERIFY(result);
    QCOMPARE(*result, expected);
    // The decoded body is what the received file holds.
    if (warnings.isEmpty() || !expected.isEmpty())
        QCOMPARE(readFile(m_dir->filePath(u"body.bin"_s)), expected);
    else
        QVERIFY(writtenFiles().isEmpty());
}

void tst_VelResponseParsing::codingsAreUndoneFromLastToFirst()
{
    std::optional<QByteArray> result;
    QStringList messages;
    {
        // ignoreMessage() accepts messages in whatever order they come, so the texts are captured
        // to check their sequence. The capture lives in its own block and its texts are copied out
        // before it ends.
        const MessageCapture capture;
        // Working from the end of the list, x-last is reported, gzip is undone to give "abc", and
        // x-first is reported. The unknown names on both sides of gzip make the direction visible
        // in the messages.
        result = receive(responseWith({ { "Content-Encoding", "x-first, gzip, x-last" } },
                                      gzipReference("abc")),
                         nullptr);
        messages = capture.texts();
    }

    QVERIFY(result);
    QCOMPARE(*result, "abc"_ba);
    QCOMPARE(messages, QStringList({ u"Unsupported Content-Encoding: \"x-last\""_s,
                                     u"Unsupported Content-Encoding: \"x-first\""_s }));
}

void tst_VelResponseParsing::mediaType_data()
{
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<QString>("mimeType");

    // The type is cut at the first semicolon, trimmed and lower-cased: "Text/Plain; charset=UTF-8"
    // becomes "text/plain".
    QTest::newRow("parameters dropped, lower-cased")
            << HeaderList{ { "Content-Type", "Text/Plain; charset=UTF-8" } } << u"text/plain"_s;
    QTest::newRow("white space around")
            << HeaderList{ { "Content-Type", "application/pdf ;x=y" } } << u"application/pdf"_s;
    QTest::newRow("lower-case header name")
            << HeaderList{ { "content-type", "image/png" } } << u"image/png"_s;
    QTest::newRow("two entries, the later wins")
            << HeaderList{ { "Content-Type", "text/html" },
                           { "Content-Type", "Application/JSON; charset=utf-8" } }
            << u"application/json"_s;
    QTest::newRow("UTF-8 bytes") << HeaderList{ { "Content-Type", "application/x-caf\xc3\xa9" } }
                                 << u"application/x-caf\u00e9"_s;
    // Without the header the entry is still made, with an empty media type and no guessed default.
    QTest::newRow("no Content-Type") << HeaderList() << QString();
}

void tst_VelResponseParsing::mediaType()
{
    QFETCH(HeaderList, headers);
    QFETCH(QString, mimeType);

    // A fixed name gives the check below a known key to look up in the map.
    headers.emplaceBack("Content-Disposition", "attachment; filename=typed");
    const auto result = receive(responseWith(headers, "content"), &m_files);
    QVERIFY(result);
    QCOMPARE(*result, "content"_ba);
    QCOMPARE(m_files.value(u"typed"_s).mimeType(), mimeType);
}

void tst_VelResponseParsing::fileName_data()
{
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<QString>("fileName"); // empty: a fresh UUID
    QTest::addColumn<bool>("temporary");

    // Covers the common case of a single Content-Disposition header. Rows with no header, two
    // headers or another spelling of its name are added by hand further down.
    auto row = [](const char *name, const QByteArray &disposition, const QString &fileName,
                  bool temporary) {
        QTest::newRow(name) << HeaderList{ { "Content-Disposition", disposition } } << fileName
                            << temporary;
    };
    // Of the dispositions tried here, only "attachment" gives a lasting file. The others, and a
    // response without the header, give a temporary one.
    row("attachment", "attachment; filename=report.pdf", u"report.pdf"_s, false);
    row("inline", "inline; filename=report.pdf", u"report.pdf"_s, true);
    // The extended filename* parameter takes precedence over the plain one wherever it stands, as
    // this row and the next show with both orders.
    row("extended name after plain name",
        "attachment; filename=a.txt; filename*=UTF-8''b%C3%A9.txt", u"b\u00e9.txt"_s, false);
    row("extended name before plain name", "attachment; filename*=UTF-8''b.txt; filename=a.txt",
        u"b.txt"_s, false);
    // Only the part after the last slash is kept, so "../../etc/passwd" becomes "passwd" and the
    // file stays inside the working directory.
    row("relative path", "attachment; filename=../../etc/passwd", u"passwd"_s, false);
    // A pair of dots is replaced by two underscores even when it is just the start of a longer
    // name.
    row("dot pair", "attachment; filename=..hidden", u"__hidden"_s, false);
    row("reserved character", "attachment; filename=what?.txt", u"what_.txt"_s, false);
    // The character set has to be spelled "UTF-8"; with "utf8" the name is dropped and a generated
    // one is used.
    row("unknown character set", "attachment; filename*=utf8''x.txt", QString(), false);
    // "%61" decodes to a single byte, which cannot form a UTF-16 code unit, so there is no usable
    // name.
    row("odd utf-16 length", "attachment; filename*=utf-16''%61", QString(), false);
    row("name ending in a slash", "attachment; filename=dir/", QString(), false);
    row("quoted semicolon", "attachment; filename=\"a;b.txt\"", u"a;b.txt"_s, false);
    // Percent escapes are decoded in the plain parameter too, and before the path is cut:
    // "..%2F..%2Fx%5Cy" becomes "../../x\y" and then "x\y". Cutting first would let encoded
    // slashes through. A backslash does not count as a separator.
    row("encoded separators", "attachment; filename=..%2F..%2Fx%5Cy", u"x\\y"_s, false);
    row("encoded two dots", "attachment; filename=%2E%2E", u"__"_s, false);
    row("encoded single dot", "inline; filename*=UTF-8''.", u"_"_s, true);
    // After decoding, NUL, line feed and DEL each become one underscore, so "a%00b%0A%7F" ends as
    // "a_b__".
    row("encoded NUL and control bytes", "attachment; filename=a%00b%0A%7F", u"a_b__"_s, false);
    const QString utf16Name = u"\u00e9t\u00e9"_s;
    // Three characters of two bytes each give the length of 6. The bytes are in the host's order
    // with no byte order mark; on a little-endian machine the encoded value is "%E9%00t%00%E9%00".
    row("utf-16 name",
        "attachment; filename*=utf-16''"
                + QByteArray(reinterpret_cast<const char *>(utf16Name.utf16()), 6)
                          .toPercentEncoding(),
        utf16Name, false);
    row("backslash after the last slash", "attachment; filename=a/b\\c", u"b\\c"_s, false);
    row("other disposition", "form-data; name=f; filename=x.bin", u"x.bin"_s, true);
    row("disposition without name", "attachment", QString(), false);
    QTest::newRow("no Content-Disposition") << HeaderList() << QString() << true;
    QTest::newRow("lower-case header name")
            << HeaderList{ { "content-disposition", "attachment; filename=lower.txt" } }
            << u"lower.txt"_s << false;
    // The later entry replaces the earlier one as a whole: both the name and the temporary state
    // come from it.
    QTest::newRow("two entries, the later wins")
            << HeaderList{ { "Content-Disposition", "attachment; filename=first.txt" },
                           { "Content-Disposition", "inline; filename=second.txt" } }
            << u"second.txt"_s << true;
}

void tst_VelResponseParsing::fileName()
{
    QFETCH(HeaderList, headers);
    QFETCH(QString, fileName);
    QFETCH(bool, temporary);

    headers.emplaceBack("Content-Type", "text/plain");
    const auto result = receive(responseWith(headers, "file content"), &m_files);
    QVERIFY(result);
    QCOMPARE(*result, "file content"_ba);

    // The size is checked first because firstKey() and first() must not be called on an empty map.
    QCOMPARE(m_files.size(), 1);
    const QString key = m_files.firstKey();
    // The key cannot be compared directly, as a row with an empty fileName expects a generated
    // name that differs on every run.
    QVERIFY2(VelmoraTest::isReceivedName(key, fileName), qPrintable(key));
    // This copy stays alive during the checks below, which read the file of a temporary element
    // before it is removed.
    const VelHttpFileElement element = m_files.first();
    QCOMPARE(element.filename(), m_dir->path() + u'/' + key);
    QCOMPARE(element.isTemporary(), temporary);
    QCOMPARE(element.mimeType(), u"text/plain"_s);
    QCOMPARE(writtenFiles(), QStringList{ key });
    QCOMPARE(readFile(element.filename()), "file content"_ba);
}

void tst_VelResponseParsing::nullFilesMap()
{
    const auto result = receive(fileResponse("attachment; filename=x.txt", "body"), nullptr);
    QVERIFY(result);
    QCOMPARE(*result, "body"_ba);
    // Without a map there is nobody to own the file, so none is written even though the response
    // names one. The body is returned all the same.
    QVERIFY(writtenFiles().isEmpty());
}

void tst_VelResponseParsing::multipartIsNotStored_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("stored");

    QTest::newRow("multipart/form-data") << "multipart/form-data"_ba << false;
    QTest::newRow("mixed case with a boundary")
            << "Multipart/Form-Data; boundary=\"xyz\""_ba << false;
    QTest::newRow("other multipart type") << "multipart/mixed; boundary=xyz"_ba << true;
}

void tst_VelResponseParsing::multipartIsNotStored()
{
    QFETCH(QByteArray, contentType);
    QFETCH(bool, stored);

    // The entry is put in beforehand to show that parsing leaves existing entries alone. No file
    // is created for it, which is why writtenFiles() does not list "earlier" in either case.
    const VelHttpFileElement earlier(m_dir->filePath(u"earlier"_s));
    m_files.insert(u"earlier"_s, earlier);
    const auto result
            = receive(responseWith({ { "Content-Type", contentType },
                                     { "Content-Disposition", "attachment; filename=parts" } },
                                   "--xyz--"),
                      &m_files);
    QVERIFY(result);
    QCOMPARE(*result, "--xyz--"_ba);
    if (stored) {
        QCOMPARE(m_files.keys(), QStringList({ u"earlier"_s, u"parts"_s }));
        QCOMPARE(writtenFiles(), QStringList{ u"parts"_s });
    } else {
        // For multipart/form-data the body is returned but neither saved nor entered, and this
        // holds with mixed case and a boundary parameter. The multipart/mixed row shows that other
        // multipart types are stored like ordinary files.
        QCOMPARE(m_files.keys(), QStringList{ u"earlier"_s });
        QCOMPARE(m_files.first(), earlier);
        QVERIFY(writtenFiles().isEmpty());
    }
}

void tst_VelResponseParsing::errorStatusIsStored()
{
    HttpResponse response = fileResponse("attachment; filename=missing.txt", "no such thing");
    // The status plays no part in storing: the body of a 404 is returned, saved and entered just
    // like that of a successful response.
    response.status = 404;
    response.reason = "Not Found";
    const auto result = receive(response, &m_files);
    QVERIFY(result);
    QCOMPARE(*result, "no such thing"_ba);
    QCOMPARE(m_files.keys(), QStringList{ u"missing.txt"_s });
    QCOMPARE(readFile(m_dir->filePath(u"missing.txt"_s)), "no such thing"_ba);
}

void tst_VelResponseParsing::timedOutReplyIsParsedInSilence()
{
    // A reply that timed out is closed: it has no body, and parsing it must
    // not make Qt warn about reading a closed device (init() fails on any
    // warning).
    m_server.setResponse(HttpResponse::neverRespond());
    QNetworkRequest request(m_server.url(u"/slow"_s));
    // finishedReply() sets no transfer timeout, so this test sends its own request. The 100 ms
    // limit ends the transfer long before the 10 seconds of the wait run out.
    request.setTransferTimeout(std::chrono::milliseconds(100));
    QNetworkReply *reply = m_manager.get(request);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    QCOMPARE(reply->error(), VelmoraTest::transferTimeoutError());

    const QByteArray body
            = VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(), nullptr);
    QVERIFY(body.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_VelResponseParsing::secondResponseReplacesEntry_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");

    // The four rows combine both kinds of element as the old and the new entry, because destroying
    // a replaced temporary element can remove a file at the very path the new one uses.
    QTest::newRow("attachment over attachment") << "attachment"_ba
                                                << "attachment"_ba;
    QTest::newRow("temporary over temporary") << "inline"_ba
                                              << "inline"_ba;
    QTest::newRow("attachment over temporary") << "inline"_ba
                                               << "attachment"_ba;
    QTest::newRow("temporary over attachment") << "attachment"_ba
                                               << "inline"_ba;
}

void tst_VelResponseParsing::secondResponseReplacesEntry()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);

    const QString path = m_dir->filePath(u"same.txt"_s);
    QVERIFY(receive(fileResponse(first + "; filename=same.txt", "first body"), &m_files));
    QCOMPARE(readFile(path), "first body"_ba);

    // The map holds the only copy of the first element.
    QVERIFY(receive(fileResponse(second + "; filename=same.txt", "second"), &m_files));
    QCOMPARE(m_files.keys(), QStringList{ u"same.txt"_s });
    const bool temporary = second != "attachment";
    QCOMPARE(m_files.first().isTemporary(), temporary);
    QCOMPARE(m_files.first().filename(), path);
    QCOMPARE(readFile(path), "second"_ba);

    // A temporary file lives as long as the entry, an attachment longer.
    m_files.clear();
    QCOMPARE(QFile::exists(path), !temporary);
}

void tst_VelResponseParsing::unwritableFileStillEntered_data()
{
    QTest::addColumn<QString>("subdirectory");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("nameIsADirectory");

    // In this row the working directory itself does not exist, and the empty listing at the end of
    // the test shows that parsing does not create it.
    QTest::newRow("missing working directory") << u"missing"_s << "x.txt"_ba << false;
    QTest::newRow("a directory holds the name") << QString() << "taken"_ba << true;
}

void tst_VelResponseParsing::unwritableFileStillEntered()
{
    QFETCH(QString, subdirectory);
    QFETCH(QByteArray, name);
    QFETCH(bool, nameIsADirectory);

    const QString workingDirectory
            = subdirectory.isEmpty() ? m_dir->path() : m_dir->filePath(subdirectory);
    // Joined by hand, as the expected message and the element's file name must match this string
    // exactly.
    const QString path = workingDirectory + u'/' + QString::fromLatin1(name);
    if (nameIsADirectory)
        QVERIFY(QDir().mkdir(path));
    // A failed save is logged at debug level and is not an error for the caller: the body is still
    // returned and the entry still made. Code that uses an entry can thus not take it for granted
    // that its file exists.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(u"Failed to create the file \"%1\""_s.arg(path)));
    const auto result = receive(fileResponse("attachment; filename=" + name, "body"), &m_files,
                                workingDirectory);
    QVERIFY(result);
    QCOMPARE(*result, "body"_ba);
    QCOMPARE(m_files.keys(), QStringList{ QString::fromLatin1(name) });
    QCOMPARE(m_files.first().filename(), path);
    // The listing includes directories, so the second row expects the directory made above, still
    // there, and nothing else.
    QCOMPARE(writtenFiles(),
             nameIsADirectory ? QStringList{ QString::fromLatin1(name) } : QStringList());
}

void tst_VelResponseParsing::emptyWorkingDirectory()
{
    // With no working directory the path starts at the root. The server names
    // /tmp, a directory that always exists, so the save fails and nothing in
    // the root directory is touched, whoever runs the test.
    QVERIFY(QFileInfo(u"/tmp"_s).isDir());
    // An empty directory, a slash and the name "tmp" make "/tmp", so the empty string is not taken
    // to mean the current directory.
    QTest::ignoreMessage(QtDebugMsg, "Failed to create the file \"/tmp\"");
    const auto result
            = receive(fileResponse("attachment; filename=tmp", "body"), &m_files, QString());
    QVERIFY(result);
    QCOMPARE(*result, "body"_ba);
    QCOMPARE(m_files.keys(), QStringList{ u"tmp"_s });
    QCOMPARE(m_files.first().filename(), u"/tmp"_s);
    QVERIFY(!m_files.first().isTemporary());
    QVERIFY(QFileInfo(u"/tmp"_s).isDir());
}

void tst_VelResponseParsing::nullNetworkReply()
{
    // Qt gives this warning itself when a QRestReply is built on a null pointer, so it has to be
    // announced before the object is made.
    QTest::ignoreMessage(QtWarningMsg, "QRestReply: QNetworkReply is nullptr");
    const QRestReply reply(nullptr);
    QVERIFY(VelHttpRequestWorker::parseResponse(reply, m_dir->path(), &m_files).isEmpty());
    QVERIFY(m_files.isEmpty());
    QVERIFY(writtenFiles().isEmpty());
}

void tst_VelResponseParsing::replyIsDeletedLater_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QByteArray>("contentType");

    // The rows cover the three ways through storing: no map given, a file stored, and a multipart
    // body left out. The reply has to be released in each of them.
    QTest::newRow("no files map") << false << "text/plain"_ba;
    QTest::newRow("files map") << true << "text/plain"_ba;
    QTest::newRow("multipart response") << true << "multipart/form-data"_ba;
}

void tst_VelResponseParsing::replyIsDeletedLater()
{
    QFETCH(bool, withFiles);
    QFETCH(QByteArray, contentType);

    // QPointer turns null when the object is destroyed, which makes the deletion observable.
    // receive() cannot be used here because it already carries out the deletion before it returns.
    const QPointer<QNetworkReply> reply
            = finishedReply(responseWith({ { "Content-Type", contentType } }, "body"));
    QVERIFY(reply);
    QCOMPARE(VelHttpRequestWorker::parseResponse(QRestReply(reply), m_dir->path(),
                                                 withFiles ? &m_files : nullptr),
             "body"_ba);
    QVERIFY(reply); // still usable until control returns to the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(reply.isNull());
}

// The guiless main creates a QCoreApplication, which supplies the event handling that networking
// needs without a display. The moc file is included below because the class with Q_OBJECT is
// defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_VelResponseParsing)
#include "tst_velresponseparsing.moc"
