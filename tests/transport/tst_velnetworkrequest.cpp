/*
 * Checks how VelHttpRequestWorker::getNetworkRequest turns a VelHttpRequestInput into a
 * QNetworkRequest and a body. Table-driven tests inspect the returned request, the body and the
 * input that the call has changed; others pass the result on to send, which posts or gets it from
 * a test server and returns what arrived there. An input has to be filled completely before
 * getNetworkRequest runs, and send needs that same input afterwards, because a multipart upload is
 * held in the input and not in the body. The tests share one server, one network manager and one
 * temporary directory, so they depend on init to empty the server's record of requests before each
 * row.
 */
#include <QtTest/QTest>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequestfactory.h>
#include <QtNetwork/qrestaccessmanager.h>

#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>

#include "filecontent.h"
#include "multipartbody.h"
#include "sampledata.h"
#include "testhttpserver.h"
#include "velhttprequestinput_p.h"
#include "zlibreference.h"

#include <optional>

#ifdef Q_OS_LINUX
#    include <fcntl.h>
#    include <sys/resource.h>
#    include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using Velmora::VelHttpFileElement;
using Velmora::VelHttpRequestInput;
using Velmora::VelHttpRequestInputPrivate;
using Velmora::VelHttpRequestWorker;
using VelmoraTest::HeaderList;
using VelmoraTest::writeFile;
using Layout = VelHttpRequestInput::VariableLayout;

namespace {

// Expected when the factory sets no user agent. An input's own value does not replace it but is
// joined behind it, so the text has to match the worker's default exactly.
const QByteArray DefaultUserAgent = "Stavrikon/6.11.1/brelm"_ba;
// Expected as the default Content-Type of a GET, even without a body, and of a POST marked as form
// data.
const QByteArray FormType = "application/x-www-form-urlencoded"_ba;

// Appending keeps repeated names as separate entries, so { "X-Multi", "a" } and { "X-Multi", "b" }
// reach the worker as two values that it has to combine itself.
QHttpHeaders toHeaders(const HeaderList &list)
{
    QHttpHeaders headers;
    for (const auto &[name, value] : list)
        headers.append(name, value);
    return headers;
}

// Adds form-encoded variables (they land in the encoded query) and then
// sets the layout under test.
void addQueryVariables(VelHttpRequestInput &input, const HeaderList &variables, Layout layout)
{
    // The form layout must be in force while the variables are added. Setting the tested layout
    // last lets a test hand over an Unresolved layout together with an encoded query that is
    // already filled.
    input.setVariableLayout(VelHttpRequestInput::FormUrlEncoded);
    for (const auto &[name, value] : variables)
        input.addVariable(QString::fromUtf8(name), QString::fromUtf8(value));
    input.setVariableLayout(layout);
}

// Shows which upload files a multipart object really holds, by the names of its open child files.
QStringList childFileNames(const QObject *parent)
{
    QStringList names;
    for (const QFile *file : parent->findChildren<QFile *>(Qt::FindDirectChildrenOnly)) {
        // A QFile that failed to open is not listed even if it is still a child, so an empty
        // result means that no file is open, not that there is no QFile.
        if (file->isOpen())
            names.append(file->fileName());
    }
    return names;
}

} // namespace

// The members live as long as the whole run; single rows are separated only by init and by the
// fresh input that each test builds.
class tst_VelNetworkRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void layoutResolution_data();
    void layoutResolution();
    void queryString_data();
    void queryString();
    void body_data();
    void body();
    void headerMerge_data();
    void headerMerge();
    void emptyCookie();
    void multipartObject();
    void multipartFileCannotOpen();
    void getHttpFileElement_data();
    void getHttpFileElement();

    void multipartOnTheWire_data();
    void multipartOnTheWire();
    void compressedBodyOnTheWire();
    void headersOnTheWire();
    void queryAndFormOnTheWire();
    void encodedPathOnTheWire_data();
    void encodedPathOnTheWire();

private:
    // Builds a new factory on each call, so common headers given to one test cannot reach the
    // next.
    QNetworkRequestFactory factory(const HeaderList &commonHeaders = {}) const;
    // Returns a default-constructed request when sending fails, which the callers notice through
    // their own checks.
    VelmoraTest::HttpRequest send(VelHttpRequestInput &input, QNetworkRequest request,
                                  const QByteArray &body);

    VelmoraTest::TestHttpServer server;
    // Must stay above restManager, which keeps a pointer to it: members are constructed in this
    // order and destroyed in reverse.
    QNetworkAccessManager networkManager;
    QRestAccessManager restManager{ &networkManager };
    // Removes itself and the files below it when the test object is destroyed.
    QTemporaryDir dir;
};

// A failed check here stops the test functions from running at all, so they can rely on the server
// and the files without testing for them again.
void tst_VelNetworkRequest::initTestCase()
{
    QVERIFY(server.start());
    QVERIFY(dir.isValid());
    // The directory has to exist before report.pdf is written into it. Tests also offer the
    // directory itself as an upload that must be left out.
    QVERIFY(QDir(dir.path()).mkpath(u"in"_s));
    QVERIFY(writeFile(dir.filePath(u"in/report.pdf"_s), "%PDF-1.7 report"_ba));
    // The multipart test calls textLikeBytes(70000) again to get the expected content, so the
    // function has to give the same bytes each time for one length.
    QVERIFY(writeFile(dir.filePath(u"notes.txt"_s), VelmoraTest::textLikeBytes(70000)));
}

void tst_VelNetworkRequest::init()
{
    // QTest drops these patterns at the end of each test function, so they are set again here.
    // From now on a warning fails the test unless ignoreMessage has announced it first.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    // send accepts a result only if the server has recorded exactly one request, so leftovers from
    // an earlier row would make it fail.
    server.clearRequests();
}

// The base path "/api" is joined with the input's URL, which is why "/items" is expected at the
// server as "/api/items".
QNetworkRequestFactory tst_VelNetworkRequest::factory(const HeaderList &commonHeaders) const
{
    QNetworkRequestFactory factory(server.url(u"/api"_s));
    factory.setCommonHeaders(toHeaders(commonHeaders));
    return factory;
}

// Sends as the API object does: the multipart object when the input holds
// one (the reply becomes its parent), otherwise the body; GET sends none.
VelmoraTest::HttpRequest tst_VelNetworkRequest::send(VelHttpRequestInput &input,
                                                     QNetworkRequest request,
                                                     const QByteArray &body)
{
    QNetworkReply *reply = nullptr;
    // This branch comes first, so a body built for a GET is ignored. The comparison is
    // case-sensitive: "get" would be posted.
    if (input.httpMethod() == "GET"_L1) {
        reply = restManager.get(request);
    } else if (input.hasMultiPart()) {
        reply = restManager.post(request, input.multiPart());
        // The reply exists only after the post, so the hand-over cannot come earlier. The network
        // manager does not take ownership, and the object has to live until the upload is
        // finished; as a child it is deleted with the reply.
        input.takeMultiPart()->setParent(reply);
    } else {
        reply = restManager.post(request, body);
    }
    // Deletes the reply, and a multipart object below it, on every way out of the function. Direct
    // deletion works because the wait has returned and no slot of the reply is running.
    const std::unique_ptr<QNetworkReply> owner(reply);
    // Waiting this way keeps the event loop running, without which the reply would never finish.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
        qWarning("no reply from the test server"); // fails the test through failOnWarning
        return {};
    }
    // A second request, for example from a resend, counts as a failure too. No warning is given
    // here; the caller sees an empty request and fails on its own comparison.
    if (reply->error() != QNetworkReply::NoError || server.requests().size() != 1)
        return {};
    return server.lastRequest();
}

void tst_VelNetworkRequest::layoutResolution_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<Layout>("resolved");

    const Layout unresolved = VelHttpRequestInput::Unresolved;
    QTest::newRow("GET") << u"GET"_s << unresolved << VelHttpRequestInput::QueryString;
    QTest::newRow("HEAD") << u"HEAD"_s << unresolved << VelHttpRequestInput::QueryString;
    QTest::newRow("POST") << u"POST"_s << unresolved << VelHttpRequestInput::FormUrlEncoded;
    QTest::newRow("PUT") << u"PUT"_s << unresolved << VelHttpRequestInput::FormUrlEncoded;
    QTest::newRow("DELETE") << u"DELETE"_s << unresolved << VelHttpRequestInput::FormUrlEncoded;
    // The method is compared with case, so "get" is not taken for GET and falls to the form layout
    // like the other methods.
    QTest::newRow("lower-case get")
            << u"get"_s << unresolved << VelHttpRequestInput::FormUrlEncoded;
    // Only Unresolved is replaced. A layout that was set explicitly stays, even one that is
    // unusual for the method.
    QTest::newRow("chosen layout stays") << u"GET"_s << VelHttpRequestInput::MultipartFormData
                                         << VelHttpRequestInput::MultipartFormData;
}

void tst_VelNetworkRequest::layoutResolution()
{
    QFETCH(QString, method);
    QFETCH(Layout, layout);
    QFETCH(Layout, resolved);

    VelHttpRequestInput input(u"/items"_s, method);
    input.setVariableLayout(layout);
    // Starts non-empty to show that the call resets its output even when there is nothing to send;
    // otherwise a reused byte array would carry old data into the next request.
    QByteArray body = "stale"_ba;
    // The first flag asks for compressed responses and sets Accept-Encoding; the second one allows
    // compression of the request body.
    VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
    // The resolved layout is written back into the input, so a later call on the same input finds
    // it already chosen.
    QCOMPARE(input.variableLayout(), resolved);
    QCOMPARE(body, QByteArray());
}

void tst_VelNetworkRequest::queryString_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<HeaderList>("variables");
    // How often getNetworkRequest runs on the same input.
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("expectedUrl");
    QTest::addColumn<QByteArray>("expectedTarget");

    // Covers the characters that matter in a query: the space becomes "+", while the literal "+"
    // and "&" become %2B and %26, giving a+b=x%2By%26z&n=1.
    const HeaderList twoItems = { { "a b", "x+y&z" }, { "n", "1" } };
    // Without variables no bare question mark is added.
    QTest::newRow("no query leaves the URL")
            << u"/items"_s << HeaderList() << 1 << u"/items"_s << "/api/items"_ba;
    QTest::newRow("query after a question mark")
            << u"/items"_s << twoItems << 1 << u"/items?a+b=x%2By%26z&n=1"_s
            << "/api/items?a+b=x%2By%26z&n=1"_ba;
    // The URL already contains a question mark, so the variables follow after "&" instead of a
    // second "?".
    QTest::newRow("query on a URL that already has one")
            << u"/items?x=1"_s << twoItems << 1 << u"/items?x=1&a+b=x%2By%26z&n=1"_s
            << "/api/items?x=1&a+b=x%2By%26z&n=1"_ba;
    // The call stores the extended URL in the input. The first call makes "/items?n=1" of
    // "/items", and the second one starts from that and gives "/items?n=1&n=1", so an input should
    // be built only once per request.
    QTest::newRow("second call appends the query again")
            << u"/items"_s << HeaderList{ { "n", "1" } } << 2 << u"/items?n=1&n=1"_s
            << "/api/items?n=1&n=1"_ba;
}

void tst_VelNetworkRequest::queryString()
{
    QFETCH(QString, url);
    QFETCH(HeaderList, variables);
    QFETCH(int, calls);
    QFETCH(QString, expectedUrl);
    QFETCH(QByteArray, expectedTarget);

    VelHttpRequestInput input(url, u"GET"_s);
    // Unresolved with GET becomes the query string layout inside the call.
    addQueryVariables(input, variables, VelHttpRequestInput::Unresolved);
    QByteArray body;
    QNetworkRequest request;
    for (int i = 0; i < calls; ++i)
        request = VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
    // Reads the URL stored in the input, where the query was appended; the returned request is
    // checked separately below.
    QCOMPARE(VelHttpRequestInputPrivate::get(input)->url, expectedUrl);
    QCOMPARE(body, QByteArray());
    // Scheme and authority are cut off so that the comparison does not depend on the server's host
    // and port.
    QCOMPARE(request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), expectedTarget);
}

void tst_VelNetworkRequest::body_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<HeaderList>("variables");
    QTest::addColumn<QByteArray>("requestBody");
    // In these rows form data gets the form Content-Type and is never compressed; without the flag
    // a POST or PUT carries no default Content-Type.
    QTest::addColumn<bool>("isFormData");
    QTest::addColumn<bool>("compression");
    QTest::addColumn<HeaderList>("commonHeaders");
    QTest::addColumn<HeaderList>("inputHeaders");
    QTest::addColumn<QByteArray>("expectedBody"); // "<gzip>" for the gzip of requestBody
    QTest::addColumn<QByteArray>("contentType"); // null: no Content-Type on the request
    QTest::addColumn<QByteArray>("contentEncoding");

    const Layout unresolved = VelHttpRequestInput::Unresolved;
    const Layout form = VelHttpRequestInput::FormUrlEncoded;
    const Layout multipart = VelHttpRequestInput::MultipartFormData;
    const HeaderList variables = { { "a", "1" }, { "b", "x y" } };
    const HeaderList none;
    const QByteArray raw = VelmoraTest::textLikeBytes(30000);
    // A marker, not data: body() replaces it with the compressed form of the row's own request
    // body.
    const QByteArray gzip = "<gzip>"_ba;
    // A null array means that the header must be missing. An empty but non-null one would mean a
    // header with an empty value.
    const QByteArray absent;

    QTest::newRow("GET without body: default content type")
            << u"GET"_s << unresolved << none << QByteArray() << false << true << none << none
            << QByteArray() << FormType << absent;
    QTest::newRow("GET with the input's content type")
            << u"GET"_s << unresolved << none << QByteArray() << false << true << none
            << HeaderList{ { "Content-Type", "application/json" } } << QByteArray()
            << "application/json"_ba << absent;
    // Unlike other headers, the factory's Content-Type is neither kept nor joined: "text/plain" is
    // gone from the result.
    QTest::newRow("factory content type replaced by the default")
            << u"GET"_s << unresolved << none << QByteArray() << false << true
            << HeaderList{ { "Content-Type", "text/plain" } } << none << QByteArray() << FormType
            << absent;
    QTest::newRow("form body from the variables")
            << u"POST"_s << unresolved << variables << QByteArray() << true << false << none << none
            << "a=1&b=x+y"_ba << FormType << absent;
    // Compression is on, but it applies to a raw request body only, so the encoded variables go
    // out as they are and no Content-Encoding is set.
    QTest::newRow("form body is never compressed")
            << u"POST"_s << unresolved << variables << QByteArray() << false << true << none << none
            << "a=1&b=x+y"_ba << absent << absent;
    // A non-empty request body wins over the encoded variables; the two are not joined.
    QTest::newRow("raw body replaces the form variables")
            << u"POST"_s << form << variables << "raw"_ba << true << false << none << none
            << "raw"_ba << FormType << absent;
    // Raw body, no form data and compression on: the combination that compresses the body and also
    // announces it.
    QTest::newRow("raw body compressed") << u"POST"_s << form << none << raw << false << true
                                         << none << none << gzip << absent << "gzip"_ba;
    QTest::newRow("raw body of form data not compressed")
            << u"POST"_s << form << none << raw << true << true << none << none << raw << FormType
            << absent;
    QTest::newRow("raw body with compression off")
            << u"PUT"_s << form << none << raw << false << false << none << none << raw << absent
            << absent;
    // The network manager adds the Content-Type with the boundary when it posts the multipart
    // object, and does so only if the request has none. The body stays empty because the content
    // is in that object.
    QTest::newRow("multipart: no content type")
            << u"POST"_s << multipart << variables << QByteArray() << false << true << none << none
            << QByteArray() << absent << absent;
    // A "multipart/form-data" without a boundary would stop the network manager from adding its
    // own, and the receiver could not split the parts.
    QTest::newRow("multipart: input and factory content types removed")
            << u"POST"_s << multipart << variables << QByteArray() << false << true
            << HeaderList{ { "Content-Type", "text/plain" } }
            << HeaderList{ { "Content-Type", "multipart/form-data" } } << QByteArray() << absent
            << absent;
    // The raw body is still compressed into the output, but the multipart object is what gets
    // sent, and that is not compressed. A Content-Encoding header would describe the wrong data.
    QTest::newRow("multipart: raw body beside it announces no coding")
            << u"POST"_s << multipart << variables << raw << false << true << none << none << gzip
            << absent << absent;
}

void tst_VelNetworkRequest::body()
{
    QFETCH(QString, method);
    QFETCH(Layout, layout);
    QFETCH(HeaderList, variables);
    QFETCH(QByteArray, requestBody);
    QFETCH(bool, isFormData);
    QFETCH(bool, compression);
    QFETCH(HeaderList, commonHeaders);
    QFETCH(HeaderList, inputHeaders);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contentEncoding);

    VelHttpRequestInput input(u"/items"_s, method);
    // Multipart variables are added with the multipart layout already set. Through
    // addQueryVariables they would end up in the encoded query instead.
    if (layout == VelHttpRequestInput::MultipartFormData) {
        input.setVariableLayout(layout);
        for (const auto &[name, value] : std::as_const(variables))
            input.addVariable(QString::fromUtf8(name), QString::fromUtf8(value));
    } else {
        addQueryVariables(input, variables, layout);
    }
    input.setRequestBody(requestBody);
    input.setIsFormData(isFormData);
    input.setHeaders(toHeaders(inputHeaders));

    QByteArray body;
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, factory(commonHeaders), true, compression);
    // Byte equality holds only while getNetworkRequest passes the same arguments to compressData.
    // Whether the result can be unpacked is checked in compressedBodyOnTheWire.
    if (expectedBody == "<gzip>")
        QCOMPARE(body,
                 VelHttpRequestWorker::compressData(requestBody, 7, VelHttpRequestWorker::Gzip));
    else
        QCOMPARE(body, expectedBody);
    // rawHeader returns an empty array both for a missing header and for an empty one, so presence
    // is checked on its own.
    QCOMPARE(request.hasRawHeader("Content-Type"), !contentType.isNull());
    QCOMPARE(request.rawHeader("Content-Type"), contentType);
    QCOMPARE(request.hasRawHeader("Content-Encoding"), !contentEncoding.isNull());
    QCOMPARE(request.rawHeader("Content-Encoding"), contentEncoding);
}

// The rows follow one rule: an input item that the factory's value already contains is skipped,
// another one is added behind it, after ", " or, for Cookie, after "; ". User-Agent has a default
// of its own, and Accept-Encoding is replaced outright.
void tst_VelNetworkRequest::headerMerge_data()
{
    QTest::addColumn<HeaderList>("commonHeaders");
    QTest::addColumn<HeaderList>("inputHeaders");
    QTest::addColumn<bool>("responseCompression");
    QTest::addColumn<HeaderList>("expected"); // name and combined value; null: absent

    const bool on = true;
    QTest::newRow("equal value leaves the factory's")
            << HeaderList{ { "X-Tag", "1" } } << HeaderList{ { "X-Tag", "1" } } << on
            << HeaderList{ { "X-Tag", "1" } };
    QTest::newRow("other value joined")
            << HeaderList{ { "X-Tag", "1" } } << HeaderList{ { "X-Tag", "2" } } << on
            << HeaderList{ { "X-Tag", "1, 2" } };
    // "2" occurs in "12" as text but is not one of its items, so a plain substring search would
    // wrongly drop it.
    QTest::newRow("value inside another item is no match")
            << HeaderList{ { "X-Tag", "12" } } << HeaderList{ { "X-Tag", "2" } } << on
            << HeaderList{ { "X-Tag", "12, 2" } };
    // The factory's value is split at the commas before comparing, so "2" is found in "1, 2" and
    // not added again.
    QTest::newRow("value equal to one of several items")
            << HeaderList{ { "X-Tag", "1, 2" } } << HeaderList{ { "X-Tag", "2" } } << on
            << HeaderList{ { "X-Tag", "1, 2" } };
    // An empty value must not leave a dangling separator such as "12, ".
    QTest::newRow("empty value changes nothing")
            << HeaderList{ { "X-Tag", "12" } } << HeaderList{ { "X-Tag", "" } } << on
            << HeaderList{ { "X-Tag", "12" } };
    QTest::newRow("names compared without case")
            << HeaderList{ { "X-Tag", "1" } } << HeaderList{ { "x-tag", "2" } } << on
            << HeaderList{ { "X-Tag", "1, 2" } };
    // Several entries of one name are combined into a single one, even when the factory has none
    // to join them to.
    QTest::newRow("several input values of a new name")
            << HeaderList() << HeaderList{ { "X-Multi", "a" }, { "X-Multi", "b" } } << on
            << HeaderList{ { "X-Multi", "a, b" } };
    QTest::newRow("cookie joined with a semicolon")
            << HeaderList{ { "Cookie", "a=1" } } << HeaderList{ { "Cookie", "b=2" } } << on
            << HeaderList{ { "Cookie", "a=1; b=2" } };
    // "a=1" is a prefix of "a=12" but another cookie value, so both are sent.
    QTest::newRow("cookie a=1 beside a=12")
            << HeaderList{ { "Cookie", "a=12" } } << HeaderList{ { "Cookie", "a=1" } } << on
            << HeaderList{ { "Cookie", "a=12; a=1" } };
    QTest::newRow("cookie already present")
            << HeaderList{ { "Cookie", "a=1; b=2" } } << HeaderList{ { "Cookie", "b=2" } } << on
            << HeaderList{ { "Cookie", "a=1; b=2" } };
    QTest::newRow("two input cookies, none from the factory")
            << HeaderList() << HeaderList{ { "Cookie", "a=1" }, { "Cookie", "b=2" } } << on
            << HeaderList{ { "Cookie", "a=1; b=2" } };
    // An entry may hold several cookies (an exploded form parameter): its
    // items are compared one by one, so none goes out twice.
    QTest::newRow("exploded cookie parameters, none from the factory")
            << HeaderList()
            << HeaderList{ { "Cookie", "primitive=blue" },
                           { "Cookie", "array=blue; array=black" },
                           { "Cookie", "description=dog; name=Rex" } }
            << on
            << HeaderList{
                   { "Cookie",
                     "primitive=blue; array=blue; array=black; description=dog; name=Rex" }
               };
    // The second entry is taken apart: "session=1" is already there and is dropped, while
    // "name=Rex" from the same entry is still added.
    QTest::newRow("entry of several cookies beside the factory's")
            << HeaderList{ { "Cookie", "session=1" } }
            << HeaderList{ { "Cookie", "array=blue; array=black" },
                           { "Cookie", "session=1; name=Rex" } }
            << on << HeaderList{ { "Cookie", "session=1; array=blue; array=black; name=Rex" } };
    // The input splits into "b=2" and "a=1" once the spaces are trimmed. The first is present and
    // the second differs from "a=12", so only "a=1" is added; the factory's own spelling without a
    // space stays untouched.
    QTest::newRow("cookie items compared whole, spaces aside")
            << HeaderList{ { "Cookie", "a=12;b=2" } } << HeaderList{ { "Cookie", "b=2 ;  a=1" } }
            << on << HeaderList{ { "Cookie", "a=12;b=2; a=1" } };
    // The trailing semicolon yields an empty item, which is ignored. With nothing new, the value
    // keeps the factory's order.
    QTest::newRow("cookie entry with nothing new")
            << HeaderList{ { "Cookie", "a=1; b=2" } } << HeaderList{ { "Cookie", "b=2; a=1;" } }
            << on << HeaderList{ { "Cookie", "a=1; b=2" } };
    QTest::newRow("default user agent") << HeaderList() << HeaderList() << on
                                        << HeaderList{ { "User-Agent", DefaultUserAgent } };
    QTest::newRow("input user agent joined to the default")
            << HeaderList() << HeaderList{ { "User-Agent", "probe" } } << on
            << HeaderList{ { "User-Agent", DefaultUserAgent + ", probe" } };
    // The default user agent stands in only when the factory has none; here it is neither used nor
    // joined.
    QTest::newRow("factory user agent kept")
            << HeaderList{ { "User-Agent", "custom/1" } } << HeaderList() << on
            << HeaderList{ { "User-Agent", "custom/1" } };
    // The response compression flag alone decides this header, so neither "zstd" nor "br"
    // survives.
    QTest::newRow("accept-encoding replaced, compression on")
            << HeaderList{ { "Accept-Encoding", "zstd" } }
            << HeaderList{ { "Accept-Encoding", "br" } } << on
            << HeaderList{ { "Accept-Encoding", "gzip, deflate" } };
    QTest::newRow("accept-encoding replaced, compression off")
            << HeaderList() << HeaderList{ { "Accept-Encoding", "br" } } << false
            << HeaderList{ { "Accept-Encoding", "identity" } };
}

void tst_VelNetworkRequest::headerMerge()
{
    QFETCH(HeaderList, commonHeaders);
    QFETCH(HeaderList, inputHeaders);
    QFETCH(bool, responseCompression);
    QFETCH(HeaderList, expected);

    VelHttpRequestInput input(u"/items"_s, u"GET"_s);
    input.setHeaders(toHeaders(inputHeaders));
    QByteArray body;
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, factory(commonHeaders), responseCompression, false);
    // Only the headers named in the row are checked; others that the worker sets do not disturb
    // it.
    for (const auto &[name, value] : std::as_const(expected)) {
        QVERIFY2(request.hasRawHeader(name), name.constData());
        // Expects exactly one entry holding the combined text. Two entries "1" and "2" would fail
        // where "1, 2" is wanted.
        QCOMPARE(request.headers().values(name), QList<QByteArray>{ value });
    }
}

// An empty cookie value is still sent as a header, with a warning, and is not silently dropped.
void tst_VelNetworkRequest::emptyCookie()
{
    VelHttpRequestInput input(u"/items"_s, u"GET"_s);
    input.headers().append("Cookie", "");
    QByteArray body;
    // Has to come before the call. It exempts this one warning from failOnWarning and also fails
    // the test if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Setting an empty cookie value");
    const QNetworkRequest request
            = VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
    QVERIFY(request.hasRawHeader("Cookie"));
    QCOMPARE(request.rawHeader("Cookie"), QByteArray());

    const VelmoraTest::HttpRequest received = send(input, request, body);
    QVERIFY(received.hasHeader("Cookie"));
    QCOMPARE(received.header("Cookie"), QByteArray());
}

// The multipart object lives in the input with the upload files as its
// children; a second build replaces it and deletes the first.
void tst_VelNetworkRequest::multipartObject()
{
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    QByteArray body;
    VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
    QVERIFY(input.hasMultiPart()); // no variables and no files: a part-less body still
    QCOMPARE(childFileNames(input.multiPart()), QStringList());

    const QString report = dir.filePath(u"in/report.pdf"_s);
    input.addFile(u"doc"_s, report, u"application/pdf"_s);
    input.addFile(u"doc"_s, dir.filePath(u"in"_s), QString()); // a directory
    // A QPointer becomes null when its object is deleted, so it can show that the first multipart
    // object is really gone and not merely replaced.
    QPointer<QHttpMultiPart> first = input.multiPart();
    VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
    QVERIFY(first.isNull());
    QVERIFY(input.multiPart());
    // The directory is left out without a warning, since init would turn a warning into a failure.
    QCOMPARE(childFileNames(input.multiPart()), QStringList{ report });
}

// A file that passes the checks but fails to open is left out with a
// warning; the rest of the body goes out.
void tst_VelNetworkRequest::multipartFileCannotOpen()
{
#ifndef Q_OS_LINUX
    QSKIP("makes the open fail through the limit of open files (Linux)");
#else
    const QString report = dir.filePath(u"in/report.pdf"_s);
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    input.addVariable(u"note"_s, u"kept"_s);
    input.addFile(u"doc"_s, report, u"application/pdf"_s);

    // With every descriptor below the limit in use, open() fails while the
    // file still exists and is readable. A first build loads the network
    // stack's plugins while descriptors are still free.
    {
        VelHttpRequestInput warmUp(u"/"_s, u"GET"_s);
        QByteArray unused;
        VelHttpRequestWorker::getNetworkRequest(warmUp, unused, factory(), true, false);
    }
    // open() returns the lowest free descriptor, so all smaller ones are in use. If it returns 12,
    // then 0 to 11 are taken, and a limit of 12 leaves none for the next open.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    // A failed open gives -1, which would turn into a huge limit once converted to rlim_t.
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one again without special rights.
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(lowestFree);

    // Registered before the limit drops, and the text has to match exactly, including the two
    // spaces before the quoted path.
    QTest::ignoreMessage(QtWarningMsg,
                         ("Cannot open the file:  \"" + report.toUtf8() + '"').constData());
    QByteArray body;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limited), 0);
    const QNetworkRequest request
            = VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
    // Restored before any other check, because a failing check leaves the function at once and
    // later tests would inherit the limit. send also needs a free descriptor for its socket.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(input.multiPart());
    QCOMPARE(childFileNames(input.multiPart()), QStringList());

    const auto parts = VelmoraTest::parseMultipartRequest(send(input, request, body));
    QVERIFY(parts);
    // Only the variable is left: the file that could not be opened leaves no empty part behind.
    QCOMPARE(parts->size(), 1);
    QCOMPARE(parts->at(0).name, "note"_ba);
#endif
}

void tst_VelNetworkRequest::getHttpFileElement_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // local file name; empty: default element

    // Given out of order on purpose: QMap sorts its keys, so the empty key has to find "a.txt"
    // although "b.txt" was inserted first.
    const QStringList keys = { u"b.txt"_s, u"a.txt"_s, u"c.txt"_s };
    QTest::newRow("empty map, empty key") << QStringList() << QString() << QString();
    QTest::newRow("empty map, some key") << QStringList() << u"a.txt"_s << QString();
    // An empty key selects the first entry of the map instead of being looked up.
    QTest::newRow("empty key: the smallest key") << keys << QString() << u"/in/a.txt"_s;
    QTest::newRow("stored key") << keys << u"c.txt"_s << u"/in/c.txt"_s;
    // Keys are compared with case, so "C.txt" does not find "c.txt".
    QTest::newRow("key differing in case") << keys << u"C.txt"_s << QString();
    QTest::newRow("missing key") << keys << u"d.txt"_s << QString();
}

void tst_VelNetworkRequest::getHttpFileElement()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QMap<QString, VelHttpFileElement> files;
    for (const QString &name : std::as_const(keys)) {
        VelHttpFileElement file(u"/in/"_s + name);
        file.setMimeType(u"text/plain"_s);
        files.insert(name, file);
    }
    const VelHttpFileElement found = VelHttpRequestWorker::getHttpFileElement(files, key);
    // A failed lookup returns a default element and not an error, so callers can tell by isSet.
    if (expected.isEmpty()) {
        QVERIFY(found == VelHttpFileElement());
        QVERIFY(!found.isSet());
    } else {
        QCOMPARE(found.filename(), expected);
        QCOMPARE(found.mimeType(), u"text/plain"_s);
    }
}

// Whatever Content-Type the factory or the input brings, the server must see the one with the
// boundary.
void tst_VelNetworkRequest::multipartOnTheWire_data()
{
    QTest::addColumn<HeaderList>("commonHeaders");
    QTest::addColumn<HeaderList>("inputHeaders");

    QTest::newRow("no content type anywhere") << HeaderList() << HeaderList();
    QTest::newRow("input content type")
            << HeaderList() << HeaderList{ { "Content-Type", "multipart/form-data" } };
    QTest::newRow("factory content type")
            << HeaderList{ { "Content-Type", "application/json" } } << HeaderList();
}

// The server receives a well-formed multipart/form-data body: variables in
// key order with their field types, then the usable files in list order,
// named without directories, each with its content.
void tst_VelNetworkRequest::multipartOnTheWire()
{
    QFETCH(HeaderList, commonHeaders);
    QFETCH(HeaderList, inputHeaders);

    const QString report = dir.filePath(u"in/report.pdf"_s);
    const QString notes = dir.filePath(u"notes.txt"_s);
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    input.setHeaders(toHeaders(inputHeaders));
    // Added before "a" but expected after it, since variables are sent in key order.
    input.addVariable(u"b"_s, u"{\"k\":1}"_s);
    input.addFieldHeaders(u"b"_s, u"application/json"_s);
    input.addVariable(u"a"_s, u"plain ä"_s);
    input.addFile(u"doc"_s, report, u"application/pdf"_s);
    input.addFile(u"doc"_s, dir.filePath(u"in"_s), u"text/plain"_s); // a directory
    // The same file is added again below with a name, so its single appearance in the result shows
    // that the missing name is the reason for leaving it out.
    input.addFile(QString(), notes, u"text/plain"_s); // no variable name
    input.addFile(u"gone"_s, dir.filePath(u"missing.bin"_s), QString()); // no such file
    input.addFile(u"blob"_s, notes, QString());

    QByteArray body;
    // Request compression is on here to show that it does not touch a multipart upload.
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, factory(commonHeaders), true, true);
    const VelmoraTest::HttpRequest received = send(input, request, body);
    // Only the start is compared, because the boundary is generated for each multipart object.
    QVERIFY(received.header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(!received.hasHeader("Content-Encoding"));

    const auto parts = VelmoraTest::parseMultipartRequest(received);
    QVERIFY(parts);
    // Two variables and two of the five files: the directory, the nameless file and the missing
    // file are skipped without a warning.
    QCOMPARE(parts->size(), 4);
    struct Expected
    {
        QByteArray name, filename, contentType, body;
    };
    // A null filename stands for a part without one, as variables have. The last entry was added
    // without a type and is expected as "application/octet-stream".
    const QList<Expected> expected = {
        { "a", {}, "text/plain", "plain ä"_ba }, // the type Qt picks when none is given
        { "b", {}, "application/json", "{\"k\":1}" },
        { "doc", "report.pdf", "application/pdf", "%PDF-1.7 report" },
        { "blob", "notes.txt", "application/octet-stream", VelmoraTest::textLikeBytes(70000) },
    };
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const VelmoraTest::MultipartPart &part = parts->at(i);
        QCOMPARE(part.name, expected.at(i).name);
        QCOMPARE(part.hasFilename(), !expected.at(i).filename.isNull());
        QCOMPARE(part.filename, expected.at(i).filename);
        QCOMPARE(part.contentType, expected.at(i).contentType);
        QVERIFY(part.body == expected.at(i).body);
    }
}

void tst_VelNetworkRequest::compressedBodyOnTheWire()
{
    const QByteArray content = VelmoraTest::textLikeBytes(200000);
    VelHttpRequestInput input(u"/items"_s, u"POST"_s);
    input.setRequestBody(content);
    input.headers().append(QHttpHeaders::WellKnownHeader::ContentType, "application/json");
    QByteArray body;
    // The flags are set opposite to each other, which shows that they work independently: the
    // request is compressed while the response is asked for uncompressed.
    const QNetworkRequest request
            = VelHttpRequestWorker::getNetworkRequest(input, body, factory(), false, true);
    const VelmoraTest::HttpRequest received = send(input, request, body);
    QCOMPARE(received.header("Content-Encoding"), "gzip"_ba);
    QCOMPARE(received.header("Content-Type"), "application/json"_ba);
    QCOMPARE(received.header("Accept-Encoding"), "identity"_ba);
    // Rules out a body that is merely labelled gzip, or one that was only wrapped and did not
    // shrink.
    QVERIFY(received.body.size() < content.size());
    // Decoded by the tests' own zlib helper and not by the worker, so an error in compressData
    // cannot cancel itself out.
    const std::optional<QByteArray> decoded
            = VelmoraTest::zlibInflate(received.body, VelmoraTest::GzipWindowBits);
    QVERIFY(decoded);
    QVERIFY(*decoded == content);
}

// Merges several headers at once and checks the lines that arrive. For X-Tag the factory's "12"
// comes first, then "2" and "1" in the input's order, as neither equals "12".
void tst_VelNetworkRequest::headersOnTheWire()
{
    VelHttpRequestInput input(u"/items"_s, u"GET"_s);
    input.headers().append("X-Tag", "2");
    input.headers().append("X-Tag", "1");
    input.headers().append("Cookie", "b=2");
    input.headers().append("Cookie", "c=3");
    input.headers().append("User-Agent", "probe");
    input.headers().append("Accept-Encoding", "br");
    QByteArray body;
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, factory({ { "X-Tag", "12" }, { "Cookie", "a=1" } }), true, false);
    const VelmoraTest::HttpRequest received = send(input, request, body);
    QCOMPARE(received.method, "GET"_ba);
    // headerValues must give one element, so the values have to arrive as a single header line and
    // not as three.
    QCOMPARE(received.headerValues("X-Tag"), QList<QByteArray>{ "12, 2, 1"_ba });
    QCOMPARE(received.headerValues("Cookie"), QList<QByteArray>{ "a=1; b=2; c=3"_ba });
    QCOMPARE(received.header("User-Agent"), DefaultUserAgent + ", probe");
    QCOMPARE(received.header("Accept-Encoding"), "gzip, deflate"_ba);
    QCOMPARE(received.header("Content-Type"), FormType);
}

void tst_VelNetworkRequest::queryAndFormOnTheWire()
{
    {
        VelHttpRequestInput input(u"/items?x=1"_s, u"GET"_s);
        addQueryVariables(input, { { "a b", "x+y&z" } }, VelHttpRequestInput::Unresolved);
        QByteArray body;
        const QNetworkRequest request
                = VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, false);
        QCOMPARE(send(input, request, body).target, "/api/items?x=1&a+b=x%2By%26z"_ba);
    }
    // Both halves run in one test function, so init does not come between them. Without this the
    // server would hold two requests and the second send would return an empty one.
    server.clearRequests();
    {
        VelHttpRequestInput input(u"/items"_s, u"POST"_s);
        addQueryVariables(input, { { "a b", "x+y&z" }, { "n", "1" } },
                          VelHttpRequestInput::Unresolved);
        input.setIsFormData(true);
        QByteArray body;
        const QNetworkRequest request
                = VelHttpRequestWorker::getNetworkRequest(input, body, factory(), true, true);
        const VelmoraTest::HttpRequest received = send(input, request, body);
        // The same kind of variables as above, but for a POST they go into the body and leave the
        // URL without a query.
        QCOMPARE(received.target, "/api/items"_ba);
        QCOMPARE(received.body, "a+b=x%2By%26z&n=1"_ba);
        QCOMPARE(received.header("Content-Type"), FormType);
        QVERIFY(!received.hasHeader("Content-Encoding"));
    }
}

void tst_VelNetworkRequest::encodedPathOnTheWire_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("target");

    // Decoding would turn this into "/api/pet/a/b", a path with one segment more.
    QTest::newRow("encoded slash stays in its segment")
            << u"/api"_s << u"/pet/a%2Fb"_s << "/api/pet/a%2Fb"_ba;
    QTest::newRow("encoded sub-delimiters stay encoded")
            << u"/api"_s << u"/pet/%5B1%5D%2C2%3D3%2B4%40x"_s
            << "/api/pet/%5B1%5D%2C2%3D3%2B4%40x"_ba;
    // The plain semicolons separate the matrix parameters while %3B belongs to the value of "tag",
    // so each has to keep its form.
    QTest::newRow("matrix style keeps an encoded semicolon in a value")
            << u"/api"_s << u"/pet;id=1;tag=a%3Bb"_s << "/api/pet;id=1;tag=a%3Bb"_ba;
    // "100%2541" stands for the literal text "100%41". Decoding it twice would give "100A", so
    // this row catches a path that is unescaped once too often.
    QTest::newRow("encoded percent, space and UTF-8")
            << u"/api"_s << u"/pet/100%2541%20x%C3%BC"_s << "/api/pet/100%2541%20x%C3%BC"_ba;
    QTest::newRow("query after an encoded path")
            << u"/api"_s << u"/pet/a%2Fb?q=c%2Fd"_s << "/api/pet/a%2Fb?q=c%2Fd"_ba;
    QTest::newRow("encoded slash in the base path")
            << u"/v%2F1"_s << u"/pet/7"_s << "/v%2F1/pet/7"_ba;
    // Exactly one slash is kept at the joint, so "/api/" and "/pet/7" do not give "/api//pet/7";
    // the next row shows that a missing one is inserted.
    QTest::newRow("base with a slash, path with a slash")
            << u"/api/"_s << u"/pet/7"_s << "/api/pet/7"_ba;
    QTest::newRow("neither has a slash") << u"/api"_s << u"pet/7"_s << "/api/pet/7"_ba;
    // Nothing to join, so no trailing slash is added to the base.
    QTest::newRow("empty path keeps the base") << u"/api"_s << QString() << "/api"_ba;
}

void tst_VelNetworkRequest::encodedPathOnTheWire()
{
    // The path goes out as the input spelled it, on every Qt release: a
    // decoded "%2F" would address another resource.
    QFETCH(QString, basePath);
    QFETCH(QString, url);
    QFETCH(QByteArray, target);

    VelHttpRequestInput input(url, u"GET"_s);
    QByteArray body;
    // Builds its factory directly because the base path varies by row, while factory() always uses
    // "/api".
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, QNetworkRequestFactory(server.url(basePath)), true, false);
    QCOMPARE(send(input, request, body).target, target);
}

// Creates a QCoreApplication, which supplies the event loop that the network classes need without
// requiring a display. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_VelNetworkRequest)
#include "tst_velnetworkrequest.moc"
