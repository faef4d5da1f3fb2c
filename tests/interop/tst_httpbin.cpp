// The library against httpbin: requests built by the library as httpbin
// parsed them, and httpbin's responses as the library decoded them.

#include "filecontent.h"
#include "httpbin.h"
#include "qtversionbehaviour.h"

#include <Velmora/velsecurityscheme.h>

#include <Velmora/velconversion.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace Velmora;
using namespace VelmoraInterop;
using VelmoraTest::writeFile;

namespace {

using Variables = QList<std::pair<QString, QString>>;

// A parameter value in its style, with the name part and without the
// prefix: the library's style texts and serializeJsonValue, as generated
// operations use them.
QString serializeParameter(const QJsonValue &value, std::string_view style, const QString &name,
                           SerializationFlags flags)
{
    // The flag has to be set before the suffix, assignment operator and delimiter are looked up,
    // because all three are chosen from the flags. The data rows therefore name only explode and
    // encoding, and whether the value is an object is read off the value itself.
    if (value.isObject())
        flags |= ObjectValue;
    SerializationOptions options;
    options.style = std::string(style);
    options.prefix = getParamStylePrefix(style);
    options.suffix = getParamStyleSuffix(style, name, flags);
    options.assignOperator = getParamStyleAssignOperator(style, flags);
    options.delimiter = getParamStyleDelimiter(style, flags);
    options.flags = flags;
    return serializeJsonValue(value, options);
}

} // namespace

// The data tables have a column of this type, which QtTest stores and fetches by its meta type.
Q_DECLARE_METATYPE(SerializationFlags)

class tst_Httpbin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void multipartUpload();
    void formUrlEncoded_data();
    void formUrlEncoded();
    void queryStyles_data();
    void queryStyles();
    void queryVariables();
    void pathStyles_data();
    void pathStyles();
    void mergedHeaders();
    void mergedCookies();
    void compressedResponses_data();
    void compressedResponses();
    void compressedRequest();
    void receivedFile_data();
    void receivedFile();
    void credentials_data();
    void credentials();
    void errorStatus_data();
    void errorStatus();
    void transferTimeout();

private:
    // Read once, when the test object is constructed, and only queried afterwards. Each test
    // builds its own HttpbinApi from it, so headers, credentials and compression switches set in
    // one test do not reach the next.
    Httpbin m_httpbin;
    // Deleted with its content when the test object goes; the tests write into subdirectories of
    // it.
    QTemporaryDir m_dir;
};

void tst_Httpbin::initTestCase()
{
    // A skip in initTestCase() skips every test function, so none of them has to ask whether a
    // server is there.
    if (!m_httpbin.isRunning())
        QSKIP(qPrintable(m_httpbin.skipReason()));
    QVERIFY(m_dir.isValid());
}

// QtTest clears the warning setting after a test function, so it is made here, in the slot that
// runs before each of them, and not once in initTestCase().
void tst_Httpbin::init()
{
    // Every call, the timed-out one included, must pass in silence.
    QTest::failOnWarning();
}

// Sends two text fields and three files in one multipart body and checks that httpbin sorts them
// into its form and files members with their content unchanged.
void tst_Httpbin::multipartUpload()
{
    const QByteArray text = "first line\nsecond line with ümlaut\n";
    const QByteArray json = R"({"kind":"report","pages":3})";
    QByteArray binary;
    // Since 7 and 256 have no common factor, every 256 bytes hold each byte value once, zero and
    // line breaks included. The sequence 126, 133 near the start is already invalid UTF-8, which
    // is what makes httpbin answer with a data: URL.
    for (int i = 0; i < 4096; ++i)
        binary.append(char(i * 7 % 256));
    const QString dir = m_dir.filePath(u"multipart"_s);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(writeFile(dir + u"/notes.txt"_s, text));
    QVERIFY(writeFile(dir + u"/report.json"_s, json));
    QVERIFY(writeFile(dir + u"/blob.bin"_s, binary));

    VelHttpRequestInput input(u"/post"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    input.setIsFormData(true);
    input.addVariable(u"title"_s, u"Quarterly report"_s);
    input.addVariable(u"city"_s, u"Zürich & Genève"_s);
    input.addFile(u"notes"_s, dir + u"/notes.txt"_s, u"text/plain"_s);
    input.addFile(u"report"_s, dir + u"/report.json"_s, u"application/json"_s);
    input.addFile(u"blob"_s, dir + u"/blob.bin"_s, QString());

    HttpbinApi api(m_httpbin);
    const Exchange exchange = api.call(input);
    // finished comes first: an Exchange from a call without a reply still holds NoError, so the
    // next comparison alone would pass.
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.error, QNetworkReply::NoError);
    QCOMPARE(exchange.status, 200);

    const QJsonObject echo = exchange.json();
    // QJsonObject keeps its keys sorted, so the order in which the fields were added does not
    // matter to the text comparison.
    QCOMPARE(jsonText(echo.value("form"_L1)),
             jsonText(QJsonObject{ { "title"_L1, u"Quarterly report"_s },
                                   { "city"_L1, u"Zürich & Genève"_s } }));
    const QJsonObject files = echo.value("files"_L1).toObject();
    // The keys come out sorted, not in the order of the addFile() calls. For blob, the check
    // further down also fixes the media type, as dataUrlBytes() returns nothing unless it is
    // application/octet-stream.
    QCOMPARE(files.keys(), QStringList({ u"blob"_s, u"notes"_s, u"report"_s }));
    QCOMPARE(files.value("notes"_L1).toString(), QString::fromUtf8(text));
    QCOMPARE(files.value("report"_L1).toString(), QString::fromUtf8(json));
    // Bytes that are not UTF-8 come back base64-encoded, unchanged.
    QCOMPARE(dataUrlBytes(files.value("blob"_L1).toString()), binary);
    QVERIFY(echo.value("headers"_L1)
                    .toObject()
                    .value("Content-Type"_L1)
                    .toString()
                    .startsWith("multipart/form-data; boundary="_L1));
}

// Each row holds raw text and the form httpbin should have parsed from it, so a row passes only if
// encoding and decoding cancel out exactly.
void tst_Httpbin::formUrlEncoded_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QJsonObject>("form");

    QTest::newRow("spaces") << Variables{ { u"greeting"_s, u"hello big world"_s } }
                            << jsonObject(R"({"greeting":"hello big world"})");
    // An unescaped plus sign means a space in this encoding: sent as it is, 1+1=2 would come back
    // as "1 1=2".
    QTest::newRow("plus sign") << Variables{ { u"sum"_s, u"1+1=2"_s } }
                               << jsonObject(R"({"sum":"1+1=2"})");
    // Left unescaped, the ampersand would end the value at "salt" and start a second variable
    // named pepper.
    QTest::newRow("ampersand") << Variables{ { u"pair"_s, u"salt&pepper"_s } }
                               << jsonObject(R"({"pair":"salt&pepper"})");
    QTest::newRow("non-ASCII text") << Variables{ { u"name"_s, u"Grüße aus Köln, 東京"_s } }
                                    << QJsonObject{ { "name"_L1, u"Grüße aus Köln, 東京"_s } };
    QTest::newRow("reserved characters in the name")
            << Variables{ { u"first name&more"_s, u"x=y"_s } }
            << jsonObject(R"({"first name&more":"x=y"})");
    // httpbin gathers repeated names in an array, so this row fails if the second tag replaces the
    // first or the order changes.
    QTest::newRow("a name added twice")
            << Variables{ { u"tag"_s, u"a b"_s }, { u"tag"_s, u"c+d"_s } }
            << jsonObject(R"({"tag":["a b","c+d"]})");
}

void tst_Httpbin::formUrlEncoded()
{
    QFETCH(Variables, variables);
    QFETCH(QJsonObject, form);

    VelHttpRequestInput input(u"/post"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::FormUrlEncoded);
    input.setIsFormData(true);
    // The variables are a list of pairs and not a map, because a map would drop one of two equal
    // names and lose the order.
    for (const auto &[name, value] : variables)
        input.addVariable(name, value);

    HttpbinApi api(m_httpbin);
    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    const QJsonObject echo = exchange.json();
    QCOMPARE(jsonText(echo.value("form"_L1)), jsonText(form));
    // The comparison is exact, so a charset parameter after the media type would fail it.
    QCOMPARE(echo.value("headers"_L1).toObject().value("Content-Type"_L1).toString(),
             u"application/x-www-form-urlencoded"_s);
}

// The args column is what httpbin makes of the query after decoding. Numbers therefore appear as
// strings, and a list joined with commas stays one string, as httpbin does not split it.
void tst_Httpbin::queryStyles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<SerializationFlags>("flags");
    QTest::addColumn<QJsonObject>("args");

    const QJsonArray colors{ u"blue"_s, u"black"_s, u"brown"_s };
    // Stored sorted by key, so this object is serialized as B, G, R whatever the order here; a row
    // below expects "B,150,G,200,R,100".
    const QJsonObject rgb{ { "R"_L1, 100 }, { "G"_L1, 200 }, { "B"_L1, 150 } };
    const SerializationFlags encode = PercentEncode;
    // With Explode each element gets its own pair, color=blue&color=black&color=brown, which
    // httpbin reports as an array. Without it there is one pair whose value is the joined list.
    const SerializationFlags explode = Explode | PercentEncode;

    QTest::newRow("form, exploded array")
            << u"form"_s << u"color"_s << QJsonValue(colors) << explode
            << jsonObject(R"({"color":["blue","black","brown"]})");
    QTest::newRow("form array") << u"form"_s << u"color"_s << QJsonValue(colors) << encode
                                << jsonObject(R"({"color":"blue,black,brown"})");
    // An exploded object loses the parameter name: its members become parameters of their own,
    // B=150&G=200&R=100, and color appears nowhere.
    QTest::newRow("form, exploded object") << u"form"_s << u"color"_s << QJsonValue(rgb) << explode
                                           << jsonObject(R"({"B":"150","G":"200","R":"100"})");
    QTest::newRow("form object") << u"form"_s << u"color"_s << QJsonValue(rgb) << encode
                                 << jsonObject(R"({"color":"B,150,G,200,R,100"})");
    QTest::newRow("spaceDelimited array")
            << u"spaceDelimited"_s << u"color"_s << QJsonValue(colors) << encode
            << jsonObject(R"({"color":"blue black brown"})");
    QTest::newRow("pipeDelimited array") << u"pipeDelimited"_s << u"color"_s << QJsonValue(colors)
                                         << encode << jsonObject(R"({"color":"blue|black|brown"})");
    QTest::newRow("deepObject")
            << u"deepObject"_s << u"color"_s << QJsonValue(rgb) << explode
            << jsonObject(R"({"color[B]":"150","color[G]":"200","color[R]":"100"})");
    // Several of these characters have a meaning in a URL: & would start another parameter, #
    // would cut off the rest and + would be read as a space.
    QTest::newRow("reserved characters in a value")
            << u"form"_s << u"q"_s << QJsonValue(u"a b&c=d+e/f?g#h"_s) << explode
            << jsonObject(R"({"q":"a b&c=d+e/f?g#h"})");
    QTest::newRow("non-ASCII elements")
            << u"form"_s << u"city"_s << QJsonValue(QJsonArray{ u"Zürich"_s, u"東京"_s }) << explode
            << QJsonObject{ { "city"_L1, QJsonArray{ u"Zürich"_s, u"東京"_s } } };
    // The two elements come back as what looks like three. Once decoded, an element's own comma is
    // the same as the delimiter, and the row records that result.
    QTest::newRow("delimiter inside an element")
            << u"form"_s << u"tags"_s << QJsonValue(QJsonArray{ u"a,b"_s, u"c"_s }) << encode
            << jsonObject(R"({"tags":"a,b,c"})");
}

void tst_Httpbin::queryStyles()
{
    QFETCH(QString, style);
    QFETCH(QString, name);
    QFETCH(QJsonValue, value);
    QFETCH(SerializationFlags, flags);
    QFETCH(QJsonObject, args);

    // The style functions take a std::string_view, so the text has to live in a local for as long
    // as they use it.
    const std::string styleName = style.toStdString();
    VelHttpRequestInput input(u"/get"_s + getParamStylePrefix(styleName)
                                      + serializeParameter(value, styleName, name, flags),
                              u"GET"_s);
    HttpbinApi api(m_httpbin);
    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    // The whole args object is compared, so a stray extra parameter fails the row as well as a
    // missing one.
    QCOMPARE(jsonText(exchange.json().value("args"_L1)), jsonText(args));
}

void tst_Httpbin::queryVariables()
{
    // Variables encoded as a form and then laid into the query string of a
    // GET, after the query the URL already has.
    VelHttpRequestInput input(u"/get?fixed=1"_s, u"GET"_s);
    // Both variables are added under the form layout, which has to escape the name "a b" and the
    // value "x+y&z"; the switch to QueryString afterwards decides where they go. setIsFormData()
    // is not called here, unlike in formUrlEncoded().
    input.setVariableLayout(VelHttpRequestInput::FormUrlEncoded);
    input.addVariable(u"a b"_s, u"x+y&z"_s);
    input.addVariable(u"city"_s, u"Genève"_s);
    input.setVariableLayout(VelHttpRequestInput::QueryString);

    HttpbinApi api(m_httpbin);
    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    // fixed has to survive beside the two variables with its value still 1, which it would not if
    // they were joined to the existing query by a second question mark.
    QCOMPARE(jsonText(exchange.json().value("args"_L1)),
             jsonText(QJsonObject{ { "a b"_L1, u"x+y&z"_s },
                                   { "city"_L1, u"Genève"_s },
                                   { "fixed"_L1, u"1"_s } }));
}

// The path column is the decoded path. The styles differ in how they mark the elements: simple
// only separates them with commas, label puts a dot before each element of an exploded array, and
// matrix writes a semicolon and the parameter name.
void tst_Httpbin::pathStyles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<SerializationFlags>("flags");
    QTest::addColumn<QString>("path");

    const QJsonArray colors{ u"blue"_s, u"black"_s };
    const QJsonObject rgb{ { "R"_L1, 100 }, { "G"_L1, 200 } };
    const SerializationFlags encode = PercentEncode;
    const SerializationFlags explode = Explode | PercentEncode;

    QTest::newRow("simple value with reserved characters")
            << u"simple"_s << QJsonValue(u"a b;c"_s) << encode << u"/anything/a b;c"_s;
    QTest::newRow("simple array") << u"simple"_s << QJsonValue(colors) << encode
                                  << u"/anything/blue,black"_s;
    QTest::newRow("simple, exploded object")
            << u"simple"_s << QJsonValue(rgb) << explode << u"/anything/G=200,R=100"_s;
    QTest::newRow("label, exploded array")
            << u"label"_s << QJsonValue(colors) << explode << u"/anything/.blue.black"_s;
    QTest::newRow("matrix, exploded array") << u"matrix"_s << QJsonValue(colors) << explode
                                            << u"/anything/;color=blue;color=black"_s;
    // Not exploded, the object keeps the name color once and its members turn into one flat comma
    // list; the exploded array in the row above repeats ;color= for each element.
    QTest::newRow("matrix object")
            << u"matrix"_s << QJsonValue(rgb) << encode << u"/anything/;color=G,200,R,100"_s;
}

void tst_Httpbin::pathStyles()
{
    QFETCH(QString, style);
    QFETCH(QJsonValue, value);
    QFETCH(SerializationFlags, flags);
    QFETCH(QString, path);

    const std::string styleName = style.toStdString();
    VelHttpRequestInput input(u"/anything/"_s + getParamStylePrefix(styleName)
                                      + serializeParameter(value, styleName, u"color"_s, flags),
                              u"GET"_s);
    HttpbinApi api(m_httpbin);
    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    // The URL httpbin reports is decoded fully before the comparison, so an escaped and a literal
    // semicolon are accepted alike. The test checks the structure of the path, not the choice of
    // escapes.
    QCOMPARE(QUrl(exchange.json().value("url"_L1).toString()).path(QUrl::FullyDecoded), path);
}

// X-Tag is set on the API object and again on the request, while the other two headers exist on
// one side only. This tells merging apart from replacing.
void tst_Httpbin::mergedHeaders()
{
    HttpbinApi api(m_httpbin);
    api.setHeader(u"X-Tag"_s, u"common"_s);
    api.setHeader(u"X-Common-Only"_s, u"1"_s);
    VelHttpRequestInput input(u"/headers"_s, u"GET"_s);
    input.headers().append("X-Tag"_L1, "call"_L1);
    input.headers().append("X-Call-Only"_L1, "2"_L1);

    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    const QJsonObject headers = exchange.json().value("headers"_L1).toObject();
    // The two values are joined in one list with the API object's value first.
    QCOMPARE(headers.value("X-Tag"_L1).toString(), u"common, call"_s);
    QCOMPARE(headers.value("X-Common-Only"_L1).toString(), u"1"_s);
    QCOMPARE(headers.value("X-Call-Only"_L1).toString(), u"2"_s);
    QCOMPARE(headers.value("User-Agent"_L1).toString(), u"Stavrikon/6.11.1/brelm"_s);
    // Response compression was not switched on for this object, so the request asks for identity,
    // as the false rows of compressedResponses() do.
    QCOMPARE(headers.value("Accept-Encoding"_L1).toString(), u"identity"_s);
}

// One cookie comes from the API object and two from separate Cookie entries on the request.
// httpbin must find three cookies, which takes a semicolon between them; the comma that joins
// X-Tag in mergedHeaders() would not do.
void tst_Httpbin::mergedCookies()
{
    HttpbinApi api(m_httpbin);
    api.setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"theme=dark"_s);
    VelHttpRequestInput input(u"/cookies"_s, u"GET"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::Cookie, "session=abc123"_L1);
    input.headers().append(QHttpHeaders::WellKnownHeader::Cookie, "lang=de"_L1);

    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    QCOMPARE(jsonText(exchange.json().value("cookies"_L1)),
             jsonText(jsonObject(R"({"lang":"de","session":"abc123","theme":"dark"})")));
}

// The switch only changes what the request asks for: the same compressed answer has to be decoded
// with it on and with it off.
void tst_Httpbin::compressedResponses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("compressionEnabled");
    QTest::addColumn<QString>("acceptEncoding");

    QTest::newRow("gzip, compression asked for") << u"/gzip"_s << true << u"gzip, deflate"_s;
    QTest::newRow("gzip, identity asked for") << u"/gzip"_s << false << u"identity"_s;
    QTest::newRow("deflate, compression asked for") << u"/deflate"_s << true << u"gzip, deflate"_s;
    QTest::newRow("deflate, identity asked for") << u"/deflate"_s << false << u"identity"_s;
}

void tst_Httpbin::compressedResponses()
{
    QFETCH(QString, path);
    QFETCH(bool, compressionEnabled);
    QFETCH(QString, acceptEncoding);

    HttpbinApi api(m_httpbin);
    api.setResponseCompressionEnabled(compressionEnabled);
    VelHttpRequestInput input(path, u"GET"_s);
    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);

    // httpbin compresses whatever was asked for; the library undoes the
    // coding the response names.
    const QString coding = path.mid(1);
    // The path without its slash is also the name of the coding, /gzip giving gzip. The header is
    // still there although the body has already been decoded.
    QCOMPARE(QString::fromLatin1(
                     exchange.headers.value(QHttpHeaders::WellKnownHeader::ContentEncoding)),
             coding);
    const QJsonObject echo = exchange.json();
    // httpbin marks its answer with gzipped or deflated. A body left compressed would parse to an
    // empty object, and the value here would then be undefined instead of true.
    QCOMPARE(echo.value(coding == "gzip"_L1 ? "gzipped"_L1 : "deflated"_L1), QJsonValue(true));
    QCOMPARE(echo.value("headers"_L1).toObject().value("Accept-Encoding"_L1).toString(),
             acceptEncoding);
}

void tst_Httpbin::compressedRequest()
{
    const QByteArray body = R"({"name":"Bella","note":"gzip über the wire"})";
    HttpbinApi api(m_httpbin);
    api.setRequestCompressionEnabled(true);
    VelHttpRequestInput input(u"/anything"_s, u"POST"_s);
    input.headers().append(QHttpHeaders::WellKnownHeader::ContentType, "application/json"_L1);
    input.setRequestBody(body);

    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    const QJsonObject echo = exchange.json();
    QCOMPARE(echo.value("headers"_L1).toObject().value("Content-Encoding"_L1).toString(),
             u"gzip"_s);
    // httpbin does not undo request codings: it returns the gzip stream it
    // received, which must decode to the body.
    const QByteArray received = dataUrlBytes(echo.value("data"_L1).toString());
    // A gzip stream begins with these two bytes. Checking them first also catches an empty result,
    // which dataUrlBytes() gives when the answer is not a data: URL.
    QVERIFY(received.startsWith("\x1f\x8b"));
    QCOMPARE(VelHttpRequestWorker::decompressData(received, VelHttpRequestWorker::Gzip), body);
}

// The expected file name is the decoded one. temporary says whether the file should vanish with
// its element: only the inline row expects that, the attachment rows keep theirs.
void tst_Httpbin::receivedFile_data()
{
    QTest::addColumn<QString>("disposition");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("temporary");

    QTest::newRow("plain name") << u"attachment; filename=report.txt"_s << u"report.txt"_s << false;
    QTest::newRow("quoted plain name")
            << u"attachment; filename=\"annual report.txt\""_s << u"annual report.txt"_s << false;
    // In the extended form the charset comes first, then an optional language, then the
    // percent-encoded name: %C3%A9 is é in UTF-8.
    QTest::newRow("extended name")
            << u"attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.txt"_s << u"résumé.txt"_s << false;
    QTest::newRow("both forms, extended wins")
            << u"attachment; filename=resume.txt; filename*=UTF-8''r%C3%A9sum%C3%A9.txt"_s
            << u"résumé.txt"_s << false;
    // %A3 is the pound sign in ISO-8859-1 but not valid UTF-8 on its own, so the declared charset
    // has to be used. The language tag is not part of the name.
    QTest::newRow("Latin-1 extended name")
            << u"attachment; filename*=iso-8859-1'en'%A3%20rates.txt"_s << u"£ rates.txt"_s
            << false;
    QTest::newRow("inline, temporary")
            << u"inline; filename=preview.txt"_s << u"preview.txt"_s << true;
}

void tst_Httpbin::receivedFile()
{
    QFETCH(QString, disposition);
    QFETCH(QString, fileName);
    QFETCH(bool, temporary);

    // Each row gets its own directory: two rows expect résumé.txt, and in a shared directory the
    // second would meet the file the first left behind.
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    HttpbinApi api(m_httpbin);
    api.setWorkingDirectory(dir);
    // /response-headers turns query parameters into response headers. The disposition is
    // percent-encoded once more for the trip, %C3 becoming %25C3, so that httpbin's decoding
    // restores the escapes the header must still contain.
    VelHttpRequestInput input(u"/response-headers?"_s
                                      + serializeParameter(disposition, "form",
                                                           u"Content-Disposition"_s,
                                                           Explode | PercentEncode),
                              u"GET"_s);
    // Passing true makes call() hand a file map to parseResponse(). The result is not const
    // because the element is taken out of it below.
    Exchange exchange = api.call(input, true);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, 200);
    // httpbin answers with the headers it set, the disposition among them.
    QCOMPARE(exchange.json().value("Content-Disposition"_L1).toString(), disposition);

    QCOMPARE(exchange.files.keys(), QStringList{ fileName });
    const QString path = dir + u'/' + fileName;
    {
        // take() removes the element from the map and leaves this local as the sole copy; with
        // value(), the copy in the map would keep a temporary file alive beyond the block.
        const VelHttpFileElement file = exchange.files.take(fileName);
        QCOMPARE(file.filename(), path);
        QCOMPARE(file.isTemporary(), temporary);
        // The type matches the JSON httpbin sent and not the .txt ending of the name.
        QCOMPARE(file.mimeType(), u"application/json"_s);
        QCOMPARE(file.loadFromLocalFile(), exchange.body);
    }
    // The last copy of the element is gone: a temporary file with it, an
    // attachment stays.
    QCOMPARE(QFile::exists(path), !temporary);
}

// Rows that expect 401 have an empty answer, which credentials() takes as a sign not to compare
// the body.
void tst_Httpbin::credentials_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("status");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<QJsonObject>("answer");

    QTest::newRow("basic, right password")
            << u"/basic-auth/user/passwd"_s << u"user"_s << u"passwd"_s << QString() << 200
            << QNetworkReply::NoError << jsonObject(R"({"authenticated":true,"user":"user"})");
    // The path spells user and password in percent-encoded UTF-8, %C3%B6 for ö and %C3%9F for ß,
    // while the answer is expected to hold the decoded user name.
    QTest::newRow("basic, non-ASCII password")
            << u"/basic-auth/j%C3%B6rg/gr%C3%BC%C3%9Fe"_s << u"jörg"_s << u"grüße"_s << QString()
            << 200 << QNetworkReply::NoError
            << QJsonObject{ { "authenticated"_L1, true }, { "user"_L1, u"jörg"_s } };
    QTest::newRow("basic, wrong password")
            << u"/basic-auth/user/passwd"_s << u"user"_s << u"wrong"_s << QString() << 401
            << QNetworkReply::AuthenticationRequiredError << QJsonObject();
    QTest::newRow("basic, no credentials")
            << u"/basic-auth/user/passwd"_s << QString() << QString() << QString() << 401
            << QNetworkReply::AuthenticationRequiredError << QJsonObject();
    QTest::newRow("bearer token") << u"/bearer"_s << QString() << QString() << u"t0ken-42"_s << 200
                                  << QNetworkReply::NoError
                                  << jsonObject(R"({"authenticated":true,"token":"t0ken-42"})");
    QTest::newRow("no bearer token") << u"/bearer"_s << QString() << QString() << QString() << 401
                                     << QNetworkReply::AuthenticationRequiredError << QJsonObject();
}

void tst_Httpbin::credentials()
{
    QFETCH(QString, path);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, token);
    QFETCH(int, status);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(QJsonObject, answer);

    HttpbinApi api(m_httpbin);
    api.setUsername(username);
    api.setPassword(password);
    api.setBearerToken(token);
    VelHttpRequestInput input(path, u"GET"_s);
    // The API object only keeps the credentials; the example's generated code
    // puts them on the request.
    using Scheme = Velmora::VelSecurityScheme;
    const Scheme scheme{ path.startsWith("/basic-auth"_L1) ? Scheme::Kind::Basic
                                                           : Scheme::Kind::Bearer,
                         QString(), QString() };
    // Basic and bearer credentials travel in the Authorization header, so the query text is only
    // here because applySecurity() takes one.
    QString query;
    QString refusal;
    // This has to happen before call(), which builds the request from the input's headers. It must
    // succeed even in the rows without credentials: the request still goes out, and the refusal
    // with 401 comes from httpbin.
    QVERIFY(Scheme::applySecurity(api, { { &scheme } }, query, input.headers(), refusal));

    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, status);
    QCOMPARE(exchange.error, error);
    if (!answer.isEmpty())
        QCOMPARE(jsonText(exchange.json()), jsonText(answer));
}

// Qt turns HTTP error statuses into network errors. Each row pins one such pair, two from the 4xx
// range and two from the 5xx range.
void tst_Httpbin::errorStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    QTest::newRow("404") << 404 << QNetworkReply::ContentNotFoundError;
    QTest::newRow("409") << 409 << QNetworkReply::ContentConflictError;
    QTest::newRow("500") << 500 << QNetworkReply::InternalServerError;
    QTest::newRow("503") << 503 << QNetworkReply::ServiceUnavailableError;
}

// An HTTP error still counts as a finished exchange: the status is kept next to the network error,
// and the error text must not be empty.
void tst_Httpbin::errorStatus()
{
    QFETCH(int, status);
    QFETCH(QNetworkReply::NetworkError, error);

    HttpbinApi api(m_httpbin);
    VelHttpRequestInput input(u"/status/%1"_s.arg(status), u"GET"_s);
    const Exchange exchange = api.call(input);
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.status, status);
    QCOMPARE(exchange.error, error);
    QVERIFY(!exchange.errorString.isEmpty());
}

void tst_Httpbin::transferTimeout()
{
    // httpbin answers /delay/3 after three seconds; the transfer timeout of
    // the request factory ends the call long before.
    HttpbinApi api(m_httpbin);
    api.setTimeOut(250ms);
    VelHttpRequestInput input(u"/delay/3"_s, u"GET"_s);
    const Exchange exchange = api.call(input);
    // It is the reply itself that ends here, well inside the 30000 ms call() waits, so its
    // finished() signal arrives and the flag is set.
    QVERIFY(exchange.finished);
    QCOMPARE(exchange.error, VelmoraTest::transferTimeoutError());
    // No response was received, so the status attribute is an invalid QVariant, which converts to
    // 0.
    QCOMPARE(exchange.status, 0);
    QVERIFY(exchange.body.isEmpty());
}

// Creates a QCoreApplication, whose event loop the network replies need, without requiring a
// display.
QTEST_GUILESS_MAIN(tst_Httpbin)
#include "tst_httpbin.moc"
