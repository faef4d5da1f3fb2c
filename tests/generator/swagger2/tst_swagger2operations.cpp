// The operations generated from swagger2wire.yaml, a Swagger 2.0
// description, called against the local test server: every collectionFormat,
// body parameters, formData as a form and as multipart with a file,
// responses received as files, errors and response headers, and security.
#include <Swagger2Wire/swagger2wire.h>

#include "calloutcome.h"
#include "filecontent.h"
#include "multipartbody.h"
#include "testhttpserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace VelmoraTest;
using namespace Swagger2Wire;
using Velmora::VelApiCall;

namespace {

// What a call leaves behind for the test: record() gives the callback to pass to an operation, and
// afterwards calls holds how often it ran, call the finished call and result the decoded value.
template<typename Result>
using Outcome = CallOutcome<Result>;
using NoResultOutcome = CallOutcome<>;

// Only 200 gets the reason "OK"; other statuses, 201 included, get the placeholder "Status". Tests
// that need another phrase or no body use HttpResponse::withStatus() instead.
HttpResponse answer(int status, const QByteArray &body,
                    const QByteArray &contentType = "application/json")
{
    HttpResponse response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Status";
    response.headers = { { "Content-Type", contentType } };
    response.body = body;
    return response;
}

using ParameterSetter = std::function<void(ParamsApi::GetItemParameters &)>;
// One operation wrapped so that a data row can carry it. The API object, the context and the
// outcome are passed in when the test runs, because they don't exist yet while the rows are built.
// The reply is returned so that the test can check that a request was started.
template<typename Api>
using Call = std::function<QNetworkReply *(Api &, QObject *, NoResultOutcome &)>;
using BodyCall = Call<BodiesApi>;
using AuthCall = Call<AuthApi>;

} // namespace

// The function types are used as data columns, which go through Qt's meta-type system. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ParameterSetter)
Q_DECLARE_METATYPE(BodyCall)
Q_DECLARE_METATYPE(AuthCall)

class tst_Swagger2Operations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // so a row starts with a new server and sees no response or request of the row before it.
    void init();
    void cleanup();

    void collectionFormats_data();
    void collectionFormats();
    void responses_data();
    void responses();
    void bodyParameters_data();
    void bodyParameters();
    void formBody();
    void multipartBodyWithAFile();
    void receivedFiles_data();
    void receivedFiles();
    void security_data();
    void security();

private:
    template<typename Api>
    void prepare(Api &api)
    {
        // The description has no host: its base path is served from where
        // the description is, the variable origin.
        QCOMPARE(api.setServerVariableForAll(u"origin"_s,
                                             u"http://127.0.0.1:%1"_s.arg(server->port())),
                 Velmora::VelBaseApi::ServerError::NoError);
    }

    // Owned by the fixture and replaced for each row; it is null outside init() and cleanup().
    std::unique_ptr<TestHttpServer> server;
};

void tst_Swagger2Operations::init()
{
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->start());
}

// Runs after a failed check as well, so the server is stopped even when a test function returned
// early.
void tst_Swagger2Operations::cleanup()
{
    server->stop();
    server.reset();
}

// Each row sets only the parameters it is about and gives the complete query expected. An empty
// query therefore means that nothing may be sent there, and an empty header name means that no
// header is compared.
void tst_Swagger2Operations::collectionFormats_data()
{
    QTest::addColumn<ParameterSetter>("set");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("headerName");
    QTest::addColumn<QByteArray>("headerValue");

    // The comma that separates items stays literal, while a comma inside an item is escaped: "a b"
    // and "c,d" become a%20b,c%2Cd, which still splits into two items.
    QTest::newRow("csv, the default") << ParameterSetter([](auto &p) {
        p.csv = QStringList{ u"a b"_s, u"c,d"_s };
    }) << "csv=a%20b,c%2Cd"_ba
                                      << ""_ba
                                      << ""_ba;
    // The separator is itself a space, so it appears as %20 between x and y.
    QTest::newRow("ssv") << ParameterSetter([](auto &p) {
        p.ssv = QStringList{ u"x"_s, u"y"_s };
    }) << "ssv=x%20y"_ba
                         << ""_ba
                         << ""_ba;
    // The first item has a space of its own, which shows the two apart: %20 belongs to the item
    // and %09 is the separator.
    QTest::newRow("tsv, separated by tabs") << ParameterSetter([](auto &p) {
        p.tsv = QStringList{ u"x y"_s, u"z"_s };
    }) << "tsv=x%20y%09z"_ba
                                            << ""_ba
                                            << ""_ba;
    // The list is set but empty. The parameter is left out altogether, without even a bare "tsv=".
    QTest::newRow("tsv of no items sends nothing")
            << ParameterSetter([](auto &p) { p.tsv = QStringList(); }) << ""_ba
            << ""_ba
            << ""_ba;
    QTest::newRow("pipes") << ParameterSetter([](auto &p) {
        p.pipes = QStringList{ u"x"_s, u"y"_s };
    }) << "pipes=x%7Cy"_ba
                           << ""_ba
                           << ""_ba;
    // No joining here: the name is repeated for each item, in the order of the list.
    QTest::newRow("multi") << ParameterSetter([](auto &p) {
        p.multi = QList<qint64>{ 1, 2, 3 };
    }) << "multi=1&multi=2&multi=3"_ba
                           << ""_ba
                           << ""_ba;
    // Header values are joined without percent-encoding, so the comma arrives as it is, and in the
    // next row the tab does too.
    QTest::newRow("header csv") << ParameterSetter([](auto &p) {
        p.xCodes = QList<qint64>{ 4, 5 };
    }) << ""_ba
                                << "X-Codes"_ba
                                << "4,5"_ba;
    QTest::newRow("header tsv") << ParameterSetter([](auto &p) {
        p.xWords = QStringList{ u"one"_s, u"two"_s };
    }) << ""_ba
                                << "X-Words"_ba
                                << "one\ttwo"_ba;
    QTest::newRow("a header of the path")
            << ParameterSetter([](auto &p) { p.xTrace = u"t-1"_s; }) << ""_ba
            << "X-Trace"_ba
            << "t-1"_ba;
    // The expected query starts with flag although limit is set first, so the order doesn't follow
    // the assignments. A flag of false is a value that was set and must be sent, not treated as
    // absent.
    QTest::newRow("parameters of the root and of another file") << ParameterSetter([](auto &p) {
        p.limit = 5;
        p.offset = 10;
        p.flag = false;
    }) << "flag=false&limit=5&offset=10"_ba
                                                                << ""_ba
                                                                << ""_ba;
}

// The path, the response and the success checks are the same for every row; only the setter and
// the expected query or header change.
void tst_Swagger2Operations::collectionFormats()
{
    QFETCH(ParameterSetter, set);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, headerName);
    QFETCH(QByteArray, headerValue);

    server->setResponse(answer(200, R"({"id":7,"name":"seven"})"));
    ParamsApi api;
    prepare(api);
    ParamsApi::GetItemParameters parameters;
    set(parameters);
    Outcome<Item> outcome;
    api.getItem(7, parameters, this, outcome.record());
    // The call finishes in the event loop, which QTRY_COMPARE keeps running until the callback has
    // been counted. Nothing in outcome may be read before this line.
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QCOMPARE(outcome.result.name(), u"seven"_s);

    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.path(), "/v1/items/7"_ba);
    // Compared in full and for header rows too, so a parameter that nobody set would fail the test
    // by turning up here.
    QCOMPARE(request.query(), query);
    if (!headerName.isEmpty())
        QCOMPARE(request.header(headerName), headerValue);
    // security: [] on the operation: the global key is not asked for.
    QVERIFY(!request.hasHeader("X-Api-Key"));
}

// The status also tells the test which error accessor to use: 404 has a type of its own, and other
// statuses fall to the default response.
void tst_Swagger2Operations::responses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("404, a response of another file") << 404 << R"({"name":"nine"})"_ba << u"nine"_s;
    QTest::newRow("500, the default response of the root")
            << 500 << R"({"message":"broken"})"_ba << u"broken"_s;
}

// Two calls on one API object: first a success with typed headers, then the row's error. Each has
// its own outcome, so the counts and results don't mix.
void tst_Swagger2Operations::responses()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    ParamsApi api;
    prepare(api);

    // The success with its documented headers.
    HttpResponse success = answer(200, R"({"id":9,"name":"nine","note":null})");
    // Both headers travel as text and are decoded to the types compared below: a number, and a
    // date and time in UTC.
    success.headers.append(std::pair<QByteArray, QByteArray>("X-Rate-Limit", "41"));
    success.headers.append(std::pair<QByteArray, QByteArray>("X-Checked", "2024-05-06T07:08:09Z"));
    server->setResponse(success);
    Outcome<Item> ok;
    api.getItem(9, this, ok.record());
    QTRY_COMPARE(ok.calls, 1);
    QVERIFY2(ok.call.isSuccess(), qPrintable(ok.call.failureReason()));
    QVERIFY(ok.result.isNoteNull());
    // The headers are read from the finished call by a static function, so they needn't be part of
    // the result passed to the callback.
    const ParamsApi::GetItemResponseHeaders headers = ParamsApi::getItemResponseHeaders(ok.call);
    QCOMPARE(*headers.xRateLimit, 41);
    QCOMPARE(*headers.xChecked, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::UTC));

    // Replaces the success response for the next request.
    server->setResponse(answer(status, body));
    Outcome<Item> failed;
    api.getItem(9, this, failed.record());
    QTRY_COMPARE(failed.calls, 1);
    // An error status is reported as a failure of its own kind, and the status stays readable
    // beside it.
    QCOMPARE(failed.call.failure(), VelApiCall::Failure::HttpStatus);
    QCOMPARE(failed.call.httpStatus(), status);
    // Each accessor returns an optional, which is checked before use. The row's text is in name
    // for the 404 and in message for the default response.
    if (status == 404) {
        const std::optional<Missing> missing = ParamsApi::getItemError(failed.call);
        QVERIFY(missing);
        QCOMPARE(missing->name(), error);
    } else {
        const std::optional<Problem> problem = ParamsApi::getItemErrorDefault(failed.call);
        QVERIFY(problem);
        QCOMPARE(problem->message(), error);
    }
}

void tst_Swagger2Operations::bodyParameters_data()
{
    QTest::addColumn<BodyCall>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    // The lambdas below capture the item by value, since this function has returned by the time
    // the test calls them. The id is set on purpose, so that its absence from the expected bodies
    // means something, and the note is an explicit null that must be sent.
    Item item;
    item.setId(3);
    item.setName(u"three"_s);
    item.setNoteNull();
    // A body parameter of the root, referenced: the document's consumes;
    // the read-only id stays out.
    QTest::newRow("a body of the root")
            << BodyCall([item](BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
                   return api.createItem(item, context, outcome.record());
               })
            << "POST"_ba
            << "application/json"_ba
            << R"({"name":"three","note":null})"_ba;
    // The list is encoded as a JSON array, and the read-only id is left out of each element just
    // as it is for a single body. The content type is the operation's, not plain JSON.
    QTest::newRow("a body in the operation's consumes")
            << BodyCall([item](BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
                   return api.patchItems({ item, item }, context, outcome.record());
               })
            << "PATCH"_ba
            << "application/merge-patch+json"_ba
            << R"([{"name":"three","note":null},{"name":"three","note":null}])"_ba;
}

// The answer is a 201, so this also covers a success status other than 200. Both operations share
// the path /v1/items and differ by method.
void tst_Swagger2Operations::bodyParameters()
{
    QFETCH(BodyCall, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    server->setResponse(answer(201, R"({"id":3,"name":"three"})"));
    BodiesApi api;
    prepare(api);
    api.setApiKey(u"headerKey"_s, u"k-1"_s);
    NoResultOutcome outcome;
    // The wrapper returns the operation's reply; a null here would mean that no request was
    // started, and waiting for the callback would be pointless.
    QVERIFY(call(api, this, outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path(), "/v1/items"_ba);
    QCOMPARE(request.header("Content-Type"), contentType);
    // The bytes are compared, not parsed JSON, so an expected body has to match in spacing and
    // member order as well.
    QCOMPARE(request.body, body);
    // The document's security applies.
    QCOMPARE(request.header("X-Api-Key"), "k-1"_ba);
}

// One form covers three array formats side by side. The 204 has no body, and the call must succeed
// without one.
void tst_Swagger2Operations::formBody()
{
    server->setResponse(HttpResponse::withStatus(204, "No Content"));
    BodiesApi api;
    prepare(api);
    SubmitFormRequest form;
    // The ampersand has to be escaped, or it would end the field: "Rex & Co" is sent as
    // Rex+%26+Co.
    form.setName(u"Rex & Co"_s);
    form.setCount(2);
    form.setColors({ u"red"_s, u"green"_s });
    form.setSizes({ 1, 2 });
    // The second item contains a space, so the separator and the content can be told apart: the
    // tab becomes %09 and the space becomes +, giving a%09b+c.
    form.setCodes({ u"a"_s, u"b c"_s });
    NoResultOutcome outcome;
    api.submitForm(form, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.path(), "/v1/forms"_ba);
    QCOMPARE(request.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
    // csv (the default) joined by commas, multi a field per item, tsv by
    // tabs; spaces as +.
    QCOMPARE(request.body,
             "name=Rex+%26+Co&count=2&colors=red,green&sizes=1&sizes=2&codes=a%09b+c"_ba);
}

void tst_Swagger2Operations::multipartBodyWithAFile()
{
    // The directory and its file are deleted when this object goes out of scope, so it has to
    // outlive the upload, which reads from that path.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(u"notes.txt"_s);
    QVERIFY(writeFile(path, QByteArray(50000, 'n')));

    server->setResponse(answer(200, R"({"id":12,"size":50000,"labels":["a","b"]})"));
    BodiesApi api;
    prepare(api);
    UploadFileRequest body;
    // The element is made from the full path, but only the last part, notes.txt, is expected as
    // the filename in the request.
    body.setFile(Velmora::VelHttpFileElement(path));
    body.setNote(u"summer"_s);
    body.setLabels({ u"a"_s, u"b"_s });
    Outcome<Receipt> outcome;
    api.uploadFile(body, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    // The result is a definition of another file.
    QCOMPARE(outcome.result.size(), 50000);

    const HttpRequest request = server->lastRequest();
    // Only the start is compared, as the boundary that follows is not fixed.
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const std::optional<QList<MultipartPart>> parts = parseMultipartRequest(request);
    QVERIFY(parts);
    // Counted on the list before the parts go into the map, because a map would hide two parts
    // with the same name.
    QCOMPARE(parts->size(), 3);
    QMap<QByteArray, MultipartPart> byName;
    for (const MultipartPart &part : *parts)
        byName.insert(part.name, part);
    QCOMPARE(byName.value("file").filename, "notes.txt"_ba);
    QCOMPARE(byName.value("file").body, QByteArray(50000, 'n'));
    QCOMPARE(byName.value("note").body, "summer"_ba);
    // A csv array is one part, its items joined.
    QCOMPARE(byName.value("labels").body, "a,b"_ba);
}

// report chooses the operation: getReport() when true, downloadFile() when false. The Accept
// header expected differs with it, while both responses carry the same bytes and filename.
void tst_Swagger2Operations::receivedFiles_data()
{
    QTest::addColumn<bool>("report");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<QByteArray>("contentType");

    QTest::newRow("application/octet-stream") << false << "application/octet-stream"_ba
                                              << "application/octet-stream"_ba;
    // A file of text: any media type, received as a file all the same.
    QTest::newRow("text/csv") << true << "*/*"_ba
                              << "text/csv"_ba;
}

// The body goes to a file and the result refers to it. The test checks the path and then reads the
// content back.
void tst_Swagger2Operations::receivedFiles()
{
    QFETCH(bool, report);
    QFETCH(QByteArray, accept);
    QFETCH(QByteArray, contentType);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray content("id,total\n7,12\n");
    HttpResponse response = answer(200, content, contentType);
    // The response's own filename decides what the file is called; getReport() is never given a
    // name, yet its file must be report.csv too.
    response.headers.append(std::pair<QByteArray, QByteArray>(
            "Content-Disposition", R"(attachment; filename="report.csv")"));
    server->setResponse(response);
    FilesApi api;
    prepare(api);
    api.setApiKey(u"headerKey"_s, u"k"_s);
    // Received files are stored here. Using the temporary directory keeps them out of the current
    // one and has them removed at the end.
    api.setWorkingDirectory(directory.path());
    Outcome<Velmora::VelHttpFileElement> outcome;
    if (report)
        api.getReport(7, this, outcome.record());
    else
        api.downloadFile(u"report.csv"_s, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QCOMPARE(server->lastRequest().header("Accept"), accept);
    QCOMPARE(outcome.result.filename(), QDir(directory.path()).filePath(u"report.csv"_s));
    QCOMPARE(outcome.result.loadFromLocalFile(), content);

    // The error part below concerns downloadFile() only, so the report row ends here.
    if (report)
        return;
    // Its 404 is a response of another file, in the operation's produces:
    // the bytes of the body.
    server->setResponse(answer(404, "gone", "application/octet-stream"));
    Outcome<Velmora::VelHttpFileElement> missing;
    api.downloadFile(u"gone.csv"_s, this, missing.record());
    QTRY_COMPARE(missing.calls, 1);
    QCOMPARE(missing.call.httpStatus(), 404);
    // The error body is returned as plain bytes in an optional, so an absent error and an empty
    // body remain different results.
    QCOMPARE(FilesApi::downloadFileError(missing.call), std::optional<QByteArray>("gone"));
}

// An empty column is a check as well: that credential must not be in the request. Each row fills
// exactly one of the three columns.
void tst_Swagger2Operations::security_data()
{
    QTest::addColumn<AuthCall>("call");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("apiKey");

    // Basic authentication joins the user name and the password with a colon and encodes the
    // result as Base64.
    QTest::newRow("basic") << AuthCall(
            [](AuthApi &api, QObject *context, NoResultOutcome &outcome) {
                return api.basicCall(context, outcome.record());
            }) << ""_ba
                           << "Basic " + "ann:s3cret"_ba.toBase64() << ""_ba;
    // The key is a query parameter, so the space in its value has to arrive as %20.
    QTest::newRow("apiKey in the query")
            << AuthCall([](AuthApi &api, QObject *context, NoResultOutcome &outcome) {
                   return api.queryKeyCall(context, outcome.record());
               })
            << "key=q%201"_ba
            << ""_ba
            << ""_ba;
    QTest::newRow("oauth2 accessCode: the bearer token")
            << AuthCall([](AuthApi &api, QObject *context, NoResultOutcome &outcome) {
                   return api.oauthCall(context, outcome.record());
               })
            << ""_ba
            << "Bearer tK9z"_ba
            << ""_ba;
    QTest::newRow("the document's apiKey in a header")
            << AuthCall([](AuthApi &api, QObject *context, NoResultOutcome &outcome) {
                   return api.globalKeyCall(context, outcome.record());
               })
            << ""_ba
            << ""_ba
            << "h-1"_ba;
}

// All rows run with the same credentials set, so what differs between the requests comes from the
// operation alone.
void tst_Swagger2Operations::security()
{
    QFETCH(AuthCall, call);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, apiKey);

    server->setResponse(HttpResponse::withStatus(204, "No Content"));
    AuthApi api;
    prepare(api);
    // Every credential is there; each operation sends its own only.
    api.setUsername(u"ann"_s);
    api.setPassword(u"s3cret"_s);
    // The two API keys are told apart by the name of their security scheme. One is sent in the
    // query and the other in the X-Api-Key header.
    api.setApiKey(u"queryKey"_s, u"q 1"_s);
    api.setApiKey(u"headerKey"_s, u"h-1"_s);
    api.setBearerToken(u"tK9z"_s);
    NoResultOutcome outcome;
    QVERIFY(call(api, this, outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const HttpRequest request = server->lastRequest();
    // All three places are compared in each row, so a credential sent in addition to the right one
    // fails the test. A header that wasn't sent has to read as empty.
    QCOMPARE(request.query(), query);
    QCOMPARE(request.header("Authorization"), authorization);
    QCOMPARE(request.header("X-Api-Key"), apiKey);
}

// The tests need an event loop for the network calls but no windows, so a main function without
// the GUI is enough.
QTEST_GUILESS_MAIN(tst_Swagger2Operations)
#include "tst_swagger2operations.moc"
