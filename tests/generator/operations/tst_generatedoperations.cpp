// The operations generated from wiretest.yaml, called against the local test
// server: what reaches the server, and what the callback gets back.
#include <WireTest/wiretest.h>

#include "calloutcome.h"
#include "filecontent.h"
#include "multipartbody.h"
#include "testhttpserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qtest.h>

#include <functional>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace VelmoraTest;
using Velmora::VelApiCall;

namespace {

template<typename Result>
using Outcome = CallOutcome<Result>;
using NoResultOutcome = CallOutcome<>;

// The content type is a parameter here because the error and failure tests send a JSON body under
// another type to see it refused. As in the reason phrase, only 200 is told apart from other
// statuses.
HttpResponse json(const QByteArray &body, int status = 200,
                  const QByteArray &contentType = "application/json")
{
    HttpResponse response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Status";
    response.headers = { { "Content-Type", contentType } };
    response.body = body;
    return response;
}

// The usual answer for operations without a result: the call succeeds with nothing to decode, so
// the test can look at the request alone.
HttpResponse noContent()
{
    return HttpResponse::withStatus(204, "No Content");
}

// The structure of getItem's optional parameters lives beside the class and
// keeps clear of the model that has its name; the class names it after the
// method.
static_assert(std::is_same_v<WireTest::ParamsApi::GetItemParameters,
                             WireTest::ParamsApiGetItemParameters2>);
// The name without the suffix belongs to a model, a VelObject. That is the name the structure
// above has to avoid, which is why it ends in 2.
static_assert(std::is_base_of_v<Velmora::VelObject, WireTest::ParamsApiGetItemParameters>);

// The inline schemas of shared components are named after the component,
// whichever operation uses it first; every operation that uses it has the
// one class.
using UnavailableError = std::optional<WireTest::UnavailableResponse>;
// The call inside decltype is not evaluated, so the default-constructed VelApiCall costs nothing
// and the check is made at compile time. Three accessors in two API classes must return the same
// type.
static_assert(std::is_same_v<decltype(WireTest::ParamsApi::clashingNamesError(VelApiCall())),
                             UnavailableError>);
static_assert(std::is_same_v<decltype(WireTest::ParamsApi::sendCookiesError(VelApiCall())),
                             UnavailableError>);
static_assert(std::is_same_v<decltype(WireTest::ResponsesApi::checkItemError(VelApiCall())),
                             UnavailableError>);
// The same rule for a shared parameter: both operations that take order use one enum class, so a
// value made for one fits the other.
static_assert(std::is_same_v<decltype(WireTest::ParamsApi::ClashingNamesParameters::order),
                             Velmora::VelOptional<WireTest::OrderParameter>>);
static_assert(std::is_same_v<decltype(WireTest::ParamsApi::SendCookiesParameters::order),
                             Velmora::VelOptional<WireTest::OrderParameter>>);
// And for a shared response header, whose inline schema becomes a class named after the header
// component.
static_assert(std::is_same_v<decltype(WireTest::ResponsesApi::CheckItemResponseHeaders::retryAfter),
                             Velmora::VelOptional<WireTest::RetryAfterHeader>>);
static_assert(std::is_base_of_v<Velmora::VelObject, WireTest::NoteRequest>);
// The inline schema of a body sent another way is named as that method is.
static_assert(std::is_base_of_v<Velmora::VelObject, WireTest::SubmitChoiceRequestAsMultipart>);

} // namespace

// bodilessStatuses_data has a column of this type, and QTest stores columns by meta type. The
// macro specializes a Qt template, so it has to stand outside the namespaces.
Q_DECLARE_METATYPE(VelmoraTest::HttpResponse)

class tst_GeneratedOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void queryHeaderAndCookieParameters_data();
    void queryHeaderAndCookieParameters();
    void invalidHeaderValueIsNotSent_data();
    void invalidHeaderValueIsNotSent();
    void pathStyles();
    void pathParameterIsPercentEncoded();
    void jsonBody_data();
    void jsonBody();
    void optionalBodyLeftOut();
    void formBody();
    void multipartBody();
    void unionBodies_data();
    void unionBodies();
    void parameterNames();
    void explodedCookies();
    void binaryBody_data();
    void binaryBody();
    void textBodyAndResult();
    void bodyMediaTypeChoice_data();
    void bodyMediaTypeChoice();
    void security_data();
    void security();
    void credentialsThatCannotBeSent_data();
    void credentialsThatCannotBeSent();
    void recordHidesCredentialsOfAFailedCall();
    void redirectsKeepCredentialsWithinTheOrigin_data();
    void redirectsKeepCredentialsWithinTheOrigin();
    void operationWithoutSecurity();
    void servers();
    void responses();
    void receivedFile_data();
    void receivedFile();
    void typedErrorBody();
    void errorBodyOnlyWhenDocumented_data();
    void errorBodyOnlyWhenDocumented();
    void bodilessStatuses_data();
    void bodilessStatuses();
    void textAndBinaryErrorBodies();
    void responseHeaders_data();
    void responseHeaders();
    void failures_data();
    void failures();
    void networkErrors_data();
    void networkErrors();
    void destroyedApiObject();
    void deprecatedOperationWarnsCallers();

private:
    // Points an API object at this test's server by filling in the origin variable of the
    // described server URL. It needs the port of the running server, so it comes after init().
    // QCOMPARE returns from this helper only: on a mismatch the test is marked as failed, but the
    // caller goes on.
    template<typename Api>
    void prepare(Api &api)
    {
        QCOMPARE(api.setServerVariableForAll(u"origin"_s,
                                             u"http://127.0.0.1:%1"_s.arg(server->port())),
                 Velmora::VelBaseApi::ServerError::NoError);
    }

    // Replaced for each test function and each data row, so recorded requests, the prepared
    // response and the port do not carry over.
    std::unique_ptr<TestHttpServer> server;
};

// QTest runs this before each row. The new server starts with no requests, which lets the tests
// compare requests().size() with absolute numbers.
void tst_GeneratedOperations::init()
{
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->start());
}

// The "connection refused" row has stopped the server already, so stop() is called a second time
// there and must accept that.
void tst_GeneratedOperations::cleanup()
{
    server->stop();
    server.reset();
}

using ParameterSetter = std::function<void(WireTest::ParamsApi::GetItemParameters &)>;

// Each setter fills one optional parameter and leaves the others unset, so the expected target
// shows the serialization of that parameter alone. An empty headerName means the row has no header
// to compare.
void tst_GeneratedOperations::queryHeaderAndCookieParameters_data()
{
    QTest::addColumn<ParameterSetter>("set");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("headerName");
    QTest::addColumn<QByteArray>("headerValue");

    // The baseline: with nothing set, the path has no question mark and no query.
    QTest::newRow("none") << ParameterSetter([](auto &) {}) << "/api/items/7"_ba
                          << ""_ba
                          << ""_ba;
    QTest::newRow("$ref'd integer")
            << ParameterSetter([](auto &p) { p.limit = 25; }) << "/api/items/7?limit=25"_ba
            << ""_ba
            << ""_ba;
    // The comma that separates items stays literal, while a comma inside an item is encoded: "a b"
    // and "c,d" become a%20b,c%2Cd. The server can split first and decode afterwards.
    QTest::newRow("form, not exploded") << ParameterSetter([](auto &p) {
        p.tags = QStringList{ u"a b"_s, u"c,d"_s };
    }) << "/api/items/7?tags=a%20b,c%2Cd"_ba
                                        << ""_ba
                                        << ""_ba;
    // Exploded means one name=value pair per item, in list order.
    QTest::newRow("form, exploded") << ParameterSetter([](auto &p) {
        p.ids = { 1, 2, 3 };
    }) << "/api/items/7?ids=1&ids=2&ids=3"_ba
                                    << ""_ba
                                    << ""_ba;
    // The parameter is set but has no items. With explode there is no item to write a pair for, so
    // the target equals that of the unset parameter.
    QTest::newRow("empty array sends nothing")
            << ParameterSetter([](auto &p) { p.ids = QList<qint64>(); }) << "/api/items/7"_ba
            << ""_ba
            << ""_ba;
    // Here the delimiter is itself a space, which a URL cannot hold, so it appears as %20 between
    // x and y.
    QTest::newRow("spaceDelimited") << ParameterSetter([](auto &p) {
        p.spaced = QStringList{ u"x"_s, u"y"_s };
    }) << "/api/items/7?spaced=x%20y"_ba
                                    << ""_ba
                                    << ""_ba;
    // The pipe is percent-encoded as well, to %7C.
    QTest::newRow("pipeDelimited") << ParameterSetter([](auto &p) {
        p.piped = QStringList{ u"x"_s, u"y"_s };
    }) << "/api/items/7?piped=x%7Cy"_ba
                                   << ""_ba
                                   << ""_ba;
    // One pair per key, with the brackets encoded as %5B and %5D. QMap iterates in key order, so a
    // comes before b although b is listed first.
    QTest::newRow("deepObject") << ParameterSetter([](auto &p) {
        p.filter = QMap<QString, QString>{ { u"b"_s, u"2"_s }, { u"a"_s, u"1 x"_s } };
    }) << "/api/items/7?filter%5Ba%5D=1%20x&filter%5Bb%5D=2"_ba
                                << ""_ba
                                << ""_ba;
    // The slash, question mark, colon and at sign go out as they are. The space is not a reserved
    // character and is still encoded.
    QTest::newRow("allowReserved keeps reserved characters")
            << ParameterSetter([](auto &p) { p.raw = u"a/b?c:d@e f"_s; })
            << "/api/items/7?raw=a/b?c:d@e%20f"_ba
            << ""_ba
            << ""_ba;
    // The parameter is described by a media type instead of a style, so the whole model is written
    // as compact JSON and then percent-encoded. name is not set and does not appear: {"id":3}.
    QTest::newRow("content-based JSON") << ParameterSetter([](auto &p) {
        WireTest::Item item;
        item.setId(3);
        p.where = item;
    }) << "/api/items/7?where=%7B%22id%22%3A3%7D"_ba
                                        << ""_ba
                                        << ""_ba;
    // The parameter is declared for the path, not for the operation, and still belongs to the
    // operation's structure. It travels in a header, so the target stays bare.
    QTest::newRow("path-level header")
            << ParameterSetter([](auto &p) { p.trace = u"t-1"_s; }) << "/api/items/7"_ba
            << "trace"_ba
            << "t-1"_ba;
    // The simple style joins the items with a comma and no space. The member is xColors, the
    // header X-Colors.
    QTest::newRow("header array, simple") << ParameterSetter([](auto &p) {
        p.xColors = QStringList{ u"red"_s, u"blue"_s };
    }) << "/api/items/7"_ba
                                          << "X-Colors"_ba
                                          << "red,blue"_ba;
    // The value is percent-encoded, so "s 1" is sent as s%201.
    QTest::newRow("cookie") << ParameterSetter([](auto &p) { p.session = u"s 1"_s; })
                            << "/api/items/7"_ba
                            << "Cookie"_ba
                            << "session=s%201"_ba;
}

void tst_GeneratedOperations::queryHeaderAndCookieParameters()
{
    QFETCH(ParameterSetter, set);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, headerName);
    QFETCH(QByteArray, headerValue);

    // The same answer serves each row; what differs is the request the setter leads to.
    server->setResponse(json(R"({"id":7,"name":"seven"})"));
    WireTest::ParamsApi api;
    prepare(api);
    WireTest::ParamsApi::GetItemParameters parameters;
    set(parameters);
    Outcome<WireTest::Item> outcome;
    // The third argument is the context object of the callback. The call returns at once, and the
    // wait below runs the event loop until the callback has been recorded.
    api.getItem(7, parameters, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QCOMPARE(outcome.result.name(), u"seven"_s);

    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.method, "GET"_ba);
    // The raw target is compared, not a decoded path, because the rows are about the exact
    // encoding.
    QCOMPARE(request.target, target);
    QCOMPARE(request.header("Accept"), "application/json"_ba);
    // header() is asked only when the row names a header; the rows about the query leave the name
    // empty.
    if (!headerName.isEmpty())
        QCOMPARE(request.header(headerName), headerValue);
    // The operation has security: [], the global API key is not sent.
    QVERIFY(!request.hasHeader("X-Api-Key"));
}

// The second column is the name as sent, X-Colors and not xColors, since the failure reason uses
// that name.
void tst_GeneratedOperations::invalidHeaderValueIsNotSent_data()
{
    QTest::addColumn<ParameterSetter>("set");
    QTest::addColumn<QString>("parameter");

    // CR LF ends a header line, so a value sent like this would turn its second half into a header
    // of its own.
    QTest::newRow("CR LF in a string")
            << ParameterSetter([](auto &p) { p.trace = u"t-1\r\nX-Injected: 1"_s; }) << u"trace"_s;
    QTest::newRow("LF alone") << ParameterSetter([](auto &p) { p.trace = u"t\n1"_s; })
                              << u"trace"_s;
    // The check has to cover the items of an array, not just plain strings: the first item is
    // fine, the second is broken.
    QTest::newRow("line break in an array item") << ParameterSetter([](auto &p) {
        p.xColors = QStringList{ u"red"_s, u"bl\r\nue"_s };
    }) << u"X-Colors"_s;
    // The trace value is valid, so the reason must name the second header and not simply the first
    // one that is set.
    QTest::newRow("second of two headers") << ParameterSetter([](auto &p) {
        p.trace = u"fine"_s;
        p.xColors = QStringList{ u"\n"_s };
    }) << u"X-Colors"_s;
}

void tst_GeneratedOperations::invalidHeaderValueIsNotSent()
{
    QFETCH(ParameterSetter, set);
    QFETCH(QString, parameter);

    // The first call must not use this response. It is there for the second call at the end, which
    // is sent.
    server->setResponse(json(R"({"id":7,"name":"seven"})"));
    WireTest::ParamsApi api;
    prepare(api);
    WireTest::ParamsApi::GetItemParameters parameters;
    set(parameters);
    Outcome<WireTest::Item> outcome;
    // The call is refused before a network request exists, so there is no reply object to return.
    // The caller still gets its callback, once, through the event loop.
    QNetworkReply *reply = api.getItem(7, parameters, this, outcome.record());
    QVERIFY(!reply);
    // The callback runs from the event loop, not inside the call.
    QCOMPARE(outcome.calls, 0);
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.call.failure(), VelApiCall::Failure::InvalidRequest);
    QCOMPARE(outcome.call.failureReason(),
             u"The request of getItem was not sent: the value of header parameter %1 is not a "
             "valid HTTP header value"_s.arg(parameter));
    // Operation and HTTP method are on the record even though nothing was sent, so a log of the
    // failure can still tell which call it was. The HTTP status stays 0.
    QCOMPARE(outcome.call.operation(), u"getItem"_s);
    QCOMPARE(outcome.call.method(), u"GET"_s);
    QCOMPARE(outcome.call.httpStatus(), 0);
    QVERIFY(!outcome.result.hasId());

    // Nothing reached the server, and the next call goes out as usual.
    QTest::qWait(50);
    // The 50 ms of event loop before this would reveal a second callback or a late request.
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(server->requests().size(), 0);
    int calls = 0;
    // This overload has no parameter structure. It uses the same API object, to show that a
    // refused call leaves the object usable.
    api.getItem(7, this, [&](const VelApiCall &) { ++calls; });
    QTRY_COMPARE(calls, 1);
    QCOMPARE(server->requests().size(), 1);
}

// One call covers three styles of array and object in the path. The map is written in key order, x
// before y.
void tst_GeneratedOperations::pathStyles()
{
    server->setResponse(noContent());
    WireTest::ParamsApi api;
    prepare(api);
    NoResultOutcome outcome;
    // The label array {a,b} becomes .a,b with a leading dot. The matrix array {c,d} becomes
    // ;matrix=c,d with its name once. The exploded object becomes ;x=1;y=2, where the keys take
    // the place of the parameter name.
    api.pathStyles({ u"a"_s, u"b"_s }, { u"c"_s, u"d"_s }, { { u"x"_s, 1 }, { u"y"_s, 2 } }, this,
                   outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QCOMPARE(server->lastRequest().target, "/api/styles/.a,b/;matrix=c,d/;x=1;y=2"_ba);
}

// The callback here takes the call alone and merely counts, since the request path is what
// matters. The enum value Fancy is written as fancy, without the quotes a JSON string would have.
void tst_GeneratedOperations::pathParameterIsPercentEncoded()
{
    server->setResponse(noContent());
    WireTest::AuthApi api;
    prepare(api);
    int calls = 0;
    // An enum path parameter: its JSON text, percent-encoded.
    api.secureCall(WireTest::Kind2(WireTest::Kind2::Value::Fancy), this,
                   [&](const VelApiCall &) { ++calls; });
    QTRY_COMPARE(calls, 1);
    QCOMPARE(server->lastRequest().path(), "/api/secure/fancy"_ba);
}

// An empty contentType leaves the choice to the generated default. A set one replaces the header,
// while the body is the same JSON in both rows.
void tst_GeneratedOperations::jsonBody_data()
{
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("sentType");
    QTest::newRow("JSON first") << QString() << "application/json"_ba;
    QTest::newRow("caller chooses +json")
            << u"application/merge-patch+json"_s << "application/merge-patch+json"_ba;
}

void tst_GeneratedOperations::jsonBody()
{
    QFETCH(QString, contentType);
    QFETCH(QByteArray, sentType);

    // The response has a kind that the request does not send. The check of kind_() below can
    // therefore pass only if the result was decoded from the response and not taken from the
    // argument.
    server->setResponse(json(R"({"id":11,"name":"new","kind":"plain"})", 201));
    WireTest::BodiesApi api;
    prepare(api);
    // createItem is under the global API key requirement, so the key is set before the call and
    // looked for in the request afterwards.
    api.setApiKey(u"headerKey"_s, u"k-123"_s);
    WireTest::Item item;
    item.setId(11);
    item.setName(u"new"_s);
    WireTest::BodiesApi::CreateItemParameters parameters;
    parameters.contentType = contentType;
    Outcome<WireTest::Item> outcome;
    api.createItem(item, parameters, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    // The operation counts 201 as a success and decodes its body, just as it would a 200.
    QCOMPARE(outcome.call.httpStatus(), 201);
    QCOMPARE(outcome.result.kind_().value(), WireTest::Kind2::Value::Plain);

    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.method, "POST"_ba);
    QCOMPARE(request.path(), "/api/items"_ba);
    QCOMPARE(request.header("Content-Type"), sentType);
    // Members that were not set are left out, so there is no kind and no null. id precedes name.
    QCOMPARE(request.body, R"({"id":11,"name":"new"})"_ba);
    // The global requirement: the API key in its header, hidden in the record.
    QCOMPARE(request.header("X-Api-Key"), "k-123"_ba);
    // The request carried the real key, as just checked; the record kept for the caller must not
    // contain it.
    QVERIFY(!outcome.call.requestHeaders().value("X-Api-Key").contains("k-123"));
}

// The overload without a parameter structure has nowhere to pass a body, so the PUT goes out
// empty. The result type is QString, whose default is the empty string expected below.
void tst_GeneratedOperations::optionalBodyLeftOut()
{
    server->setResponse(noContent());
    WireTest::BodiesApi api;
    prepare(api);
    Outcome<QString> outcome;
    // replaceItems is deprecated: calling it on purpose.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    api.replaceItems(this, outcome.record());
    // The warning is switched off for the one call only, so other deprecated calls in this
    // function would still be reported.
    QT_WARNING_POP
    QTRY_COMPARE(outcome.calls, 1);
    // 204 is documented without content: a success with an empty result.
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QVERIFY(outcome.result.isEmpty());
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.method, "PUT"_ba);
    QVERIFY(request.body.isEmpty());
}

void tst_GeneratedOperations::formBody()
{
    // The response has neither body nor content type; its status alone has to decide the success.
    server->setResponse(HttpResponse::withStatus(202, "Accepted"));
    WireTest::BodiesApi api;
    prepare(api);
    WireTest::SubmitFormRequest form;
    // The name holds spaces and an ampersand because both have a meaning in a form: a space
    // becomes + and the ampersand %26, so it cannot be mistaken for the separator of fields.
    form.setName(u"Rex & Co"_s);
    form.setCount(2);
    // With explode off the two colors share one field. The comma between them stays literal:
    // colors=red,green.
    form.setColors({ u"red"_s, u"green"_s });
    NoResultOutcome outcome;
    api.submitForm(form, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    // 2XX matches 202.
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
    // Properties in the model's order, spaces as +; colors with its encoding
    // (explode: false).
    QCOMPARE(request.body, "name=Rex+%26+Co&count=2&colors=red,green"_ba);
}

void tst_GeneratedOperations::multipartBody()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(u"portrait.png"_s);
    // The part is filled from a file on disk. The directory object removes its contents when it
    // goes out of scope, so it is declared at function level and the file exists for as long as
    // the call runs.
    QVERIFY(writeFile(path, QByteArray(70000, 'p')));

    server->setResponse(json(R"({"id":5})"));
    WireTest::BodiesApi api;
    prepare(api);
    WireTest::UploadFilesRequest body;
    body.setNote(u"summer"_s);
    WireTest::Item meta;
    meta.setId(5);
    body.setMeta(meta);
    // The element is given a path, not bytes. Both the part's file name and its content have to
    // come from that file.
    body.setFile(Velmora::VelHttpFileElement(path));
    body.setTags({ u"sea"_s, u"sun & sand"_s });
    body.setScores({ 3, 4 });
    WireTest::Item point;
    point.setId(8);
    // meta is used a second time, as the last point. {"id":5} is therefore expected both in the
    // meta part and in the second points part.
    body.setPoints({ point, meta });
    Outcome<WireTest::Item> outcome;
    api.uploadFiles(body, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));

    // Parsing gives no value if the request is not well-formed multipart; the QVERIFY stops the
    // test before the parts are used.
    const std::optional<QList<MultipartPart>> parts = parseMultipartRequest(server->lastRequest());
    QVERIFY(parts);
    // A multimap, since tags, scores and points come in several parts of one name. It is used for
    // the file part, which occurs once.
    QMultiMap<QByteArray, MultipartPart> byName;
    for (const MultipartPart &part : *parts)
        byName.insert(part.name, part);
    // Returns the bodies of the parts that match both name and content type, in the order
    // received. A part sent with the wrong type is missing from the list, so the comparisons check
    // the type too.
    const auto bodies = [&](const QByteArray &name, const QByteArray &contentType) {
        QList<QByteArray> list;
        for (const MultipartPart &part : *parts) {
            if (part.name == name && part.contentType == contentType)
                list.append(part.body);
        }
        return list;
    };
    // One part each for note, meta and file, and two each for tags, scores and points: 3 + 6 = 9.
    QCOMPARE(parts->size(), 9);
    QCOMPARE(bodies("note", "text/plain"), QList<QByteArray>{ "summer" });
    QCOMPARE(bodies("meta", "application/json"), QList<QByteArray>{ R"({"id":5})" });
    // An array is one part per item, in order: strings as text, items of an
    // encoding's JSON content type and objects as JSON.
    QCOMPARE(bodies("tags", "text/plain"), (QList<QByteArray>{ "sea", "sun & sand" }));
    QCOMPARE(bodies("scores", "application/json"), (QList<QByteArray>{ "3", "4" }));
    QCOMPARE(bodies("points", "application/json"),
             (QList<QByteArray>{ R"({"id":8})", R"({"id":5})" }));
    // The file name is the last component only; the temporary directory is not sent. The content
    // is nothing but the letter p, so image/png cannot have been recognized from the bytes.
    QCOMPARE(byName.value("file").filename, "portrait.png"_ba);
    QCOMPARE(byName.value("file").contentType, "image/png"_ba);
    QCOMPARE(byName.value("file").body, QByteArray(70000, 'p'));
}

using ChoiceSender = std::function<void(WireTest::BodiesApi &, QObject *, NoResultOutcome &)>;

// Wraps a body in a sender, so that rows calling different generated methods can share one column
// type. The body is captured by value because the locals of the data function are gone by the time
// the row runs.
ChoiceSender asForm(const WireTest::SubmitChoiceRequest &body)
{
    return [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
        api.submitChoice(body, context, outcome.record());
    };
}

// The same for the operation whose body is a union that can hold another union.
ChoiceSender asNested(const WireTest::NestedChoice &body)
{
    return [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
        api.submitNestedChoice(body, context, outcome.record());
    };
}

// The same for the multipart way of submitChoice. It is a method of its own with a body class of
// its own, because that media type has another schema.
ChoiceSender asMultipart(const WireTest::SubmitChoiceRequestAsMultipart &body)
{
    return [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
        api.submitChoiceAsMultipart(body, context, outcome.record());
    };
}

// A body whose schema is a oneOf (form) or an anyOf (multipart) is written
// from the alternative it holds, field by field as that alternative's
// properties are; of an anyOf holding several, each member once.
void tst_GeneratedOperations::unionBodies_data()
{
    // A row fills either form or parts. An empty parts list tells unionBodies() to compare the raw
    // form body.
    QTest::addColumn<ChoiceSender>("send");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QList<QByteArray>>("parts"); // name=body of each part, in order

    WireTest::ByName byName;
    byName.setName(u"Rex & Co"_s);
    byName.setNote(u"by name"_s);
    WireTest::ByCode byCode;
    byCode.setCode(42);
    WireTest::Tagged tagged;
    tagged.setTags({ u"a"_s, u"b"_s });
    tagged.setNote(u"tagged"_s);
    // This alternative has no note, so the multipart row that uses it has to take the note from
    // the other one.
    WireTest::ByName unnoted;
    unnoted.setName(u"plain"_s);
    const QByteArray form = "application/x-www-form-urlencoded";
    const QByteArray multipart = "multipart/form-data";

    WireTest::SubmitChoiceRequest first, second, neither;
    first.setByName(byName);
    second.setByCode(byCode);
    // The object matches neither alternative. It is read from JSON because the setters can only
    // store a known alternative; the union keeps the members it received and the form is written
    // from them.
    neither.fromJson(uR"({"other":"x y"})"_s);
    QTest::newRow("form, first alternative")
            << asForm(first) << form << "name=Rex+%26+Co&note=by+name"_ba << QList<QByteArray>();
    QTest::newRow("form, second alternative")
            << asForm(second) << form << "code=42"_ba << QList<QByteArray>();
    QTest::newRow("form, a value of no alternative is sent as received")
            << asForm(neither) << form << "other=x+y"_ba << QList<QByteArray>();
    // A union within a union: the fields of the innermost alternative held;
    // one that holds the outer union again goes member by member.
    WireTest::NameOrNested nameOrNested;
    nameOrNested.setByName(byName);
    // NestedChoice holds a NameOrNested, which holds a ByName. The fields appear flat in the form,
    // with no trace of the two wrappers.
    WireTest::NestedChoice nested;
    nested.setNameOrNested(nameOrNested);
    QTest::newRow("form, union within a union")
            << asNested(nested) << form << "name=Rex+%26+Co&note=by+name"_ba << QList<QByteArray>();
    WireTest::NestedChoice inner, outer;
    // The value is built from the inside out: a NestedChoice with the code, a NameOrNested around
    // it, and another NestedChoice around that. The types refer to each other, but the value has
    // an end, so writing it finishes at the innermost alternative with code=42.
    inner.setByCode(byCode);
    WireTest::NameOrNested holdingItsOwner;
    holdingItsOwner.setNestedChoice(inner);
    outer.setNameOrNested(holdingItsOwner);
    QTest::newRow("form, union holding the union that holds it")
            << asNested(outer) << form << "code=42"_ba << QList<QByteArray>();

    WireTest::SubmitChoiceRequestAsMultipart one, both, partly;
    // An array takes one part per item, so two tags and a note make three parts.
    one.setTagged(tagged);
    // Both alternatives have a note. Members are written alternative by alternative and a name
    // already written is skipped: the note is "by name" from the first, and "tagged" does not
    // appear.
    both.setByName(byName);
    both.setTagged(tagged);
    // The first alternative writes only name. The note is then still open and comes from the
    // second, after its tags.
    partly.setByName(unnoted);
    partly.setTagged(tagged);
    QTest::newRow("multipart, one alternative held")
            << asMultipart(one) << multipart << QByteArray()
            << QList<QByteArray>{ "tags=a", "tags=b", "note=tagged" };
    QTest::newRow("multipart, both held: a shared member once")
            << asMultipart(both) << multipart << QByteArray()
            << QList<QByteArray>{ "name=Rex & Co", "note=by name", "tags=a", "tags=b" };
    QTest::newRow("multipart, both held: a member the first lacks from the second")
            << asMultipart(partly) << multipart << QByteArray()
            << QList<QByteArray>{ "name=plain", "tags=a", "tags=b", "note=tagged" };
}

void tst_GeneratedOperations::unionBodies()
{
    QFETCH(ChoiceSender, send);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, form);
    QFETCH(QList<QByteArray>, parts);

    server->setResponse(noContent());
    WireTest::BodiesApi api;
    prepare(api);
    NoResultOutcome outcome;
    // The row's sender chooses the operation and passes the body; from here on the rows are
    // treated alike.
    send(api, this, outcome);
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const HttpRequest request = server->lastRequest();
    // Only the start is compared, because a multipart content type goes on with a boundary
    // parameter that differs from request to request.
    QVERIFY2(request.header("Content-Type").startsWith(contentType),
             request.header("Content-Type").constData());
    // A form row ends here: its body is one string and there are no parts to take apart.
    if (parts.isEmpty()) {
        QCOMPARE(request.body, form);
        return;
    }
    const std::optional<QList<MultipartPart>> received = parseMultipartRequest(request);
    QVERIFY(received);
    // Each part is reduced to name=body, so a single list comparison checks names, contents, order
    // and the absence of repeated members.
    QList<QByteArray> seen;
    for (const MultipartPart &part : *received)
        seen.append(part.name + '=' + part.body);
    QCOMPARE(seen, parts);
}

// Names of parameters that meet each other (id in the path and the query) or
// the names of the method (callback, input, body) carry their location;
// each still reaches the server under its own name.
void tst_GeneratedOperations::parameterNames()
{
    server->setResponse(json(R"({"id":7})"));
    WireTest::ParamsApi api;
    prepare(api);
    // The structure has queryId and queryBody where the plain names are taken: id is also in the
    // path, and body is the argument for the request body. filter and order meet nothing and keep
    // their names.
    WireTest::ParamsApi::ClashingNamesParameters parameters;
    parameters.queryId = u"q"_s;
    parameters.queryBody = u"b"_s;
    // A JSON object as a query value is written as compact JSON and percent-encoded: {"k":1}
    // becomes %7B%22k%22%3A1%7D.
    parameters.filter = QJsonObject{ { u"k"_s, 1 } };
    parameters.order = WireTest::OrderParameter(WireTest::OrderParameter::Value::Desc);
    WireTest::NoteRequest note;
    note.setText(u"t"_s);
    Outcome<WireTest::Item> outcome;
    // The required values are plain arguments: the path id 7, the query callback "cb", the header
    // input "h-1" and the body. The optional ones are in the structure, and the recorder at the
    // end is the real callback.
    api.clashingNames(7, u"cb"_s, u"h-1"_s, note, parameters, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.path(), "/api/clashes/7"_ba);
    // The query does not list required values first: callback, a plain argument, stands between
    // the optional id and body. The id here is q, while the path carries 7.
    QCOMPARE(request.query(), "id=q&callback=cb&body=b&filter=%7B%22k%22%3A1%7D&order=desc"_ba);
    QCOMPARE(request.header("input"), "h-1"_ba);
    QCOMPARE(request.body, R"({"text":"t"})"_ba);
}

// Exploded form cookies, several in one parameter, go out once each.
void tst_GeneratedOperations::explodedCookies()
{
    server->setResponse(noContent());
    WireTest::ParamsApi api;
    prepare(api);
    WireTest::ParamsApi::SendCookiesParameters parameters;
    // One parameter of each shape: a string, an array and an object.
    parameters.primitive = u"blue"_s;
    parameters.array = QStringList{ u"blue"_s, u"black"_s };
    WireTest::SendCookiesObject object;
    object.setName(u"Rex"_s);
    object.setDescription(u"dog"_s);
    parameters.object = object;
    NoResultOutcome outcome;
    api.sendCookies(parameters, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    // The cookies share a single header. The array repeats its name for each item. The object
    // contributes its members under their own names, description before name although name was set
    // first, and its parameter name is not sent.
    QCOMPARE(server->lastRequest().headerValues("Cookie"),
             QList<QByteArray>{
                     "primitive=blue; array=blue; array=black; description=dog; name=Rex" });
}

void tst_GeneratedOperations::binaryBody_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("bytes") << false;
    QTest::newRow("file") << true;
}

void tst_GeneratedOperations::binaryBody()
{
    QFETCH(bool, fromFile);
    // The length is given because the first byte is zero and would end a C string at once. Four
    // escaped bytes and the seven characters of " binary" make 11.
    const QByteArray bytes("\x00\x01\x02\xff binary", 11);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(u"blob.bin"_s);
    // The file is written for both rows, although the "bytes" row does not read it.
    QVERIFY(writeFile(path, bytes));

    server->setResponse(noContent());
    WireTest::BodiesApi api;
    prepare(api);
    // A compressed body would not equal the bytes compared below.
    api.setRequestCompressionEnabled(false);
    NoResultOutcome outcome;
    // One content type covers both sources. The operation is called in the same way, and the
    // expected request is identical whether the bytes are in memory or in a file.
    const Velmora::VelBinaryContent content
            = fromFile ? Velmora::VelBinaryContent(Velmora::VelHttpFileElement(path))
                       : Velmora::VelBinaryContent(bytes);
    api.putBlob(content, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QCOMPARE(server->lastRequest().header("Content-Type"), "application/octet-stream"_ba);
    QCOMPARE(server->lastRequest().body, bytes);
}

void tst_GeneratedOperations::textBodyAndResult()
{
    // The answer declares UTF-8, and its two characters outside ASCII show whether the result was
    // decoded with it.
    server->setResponse(HttpResponse::ok("echo: grüß", "text/plain; charset=utf-8"));
    WireTest::BodiesApi api;
    prepare(api);
    // Compression is off here too, so that the recorded body can be compared with plain text.
    api.setRequestCompressionEnabled(false);
    Outcome<QString> outcome;
    api.postNote(u"grüß"_s, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QCOMPARE(outcome.result, u"echo: grüß"_s);
    QCOMPARE(server->lastRequest().header("Content-Type"), "text/plain"_ba);
    // The text goes out as UTF-8, while the content type is sent without a charset parameter.
    QCOMPARE(server->lastRequest().body, u"grüß"_s.toUtf8());
}

using CredentialSetter = std::function<void(Velmora::VelBaseApi &)>;

using RecordSender = std::function<void(WireTest::BodiesApi &, QObject *, NoResultOutcome &)>;

void tst_GeneratedOperations::bodyMediaTypeChoice_data()
{
    // The senders call four generated methods of the one operation, one for each media type. A row
    // gives the exact content type and body that its method must produce.
    QTest::addColumn<RecordSender>("send");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    // The ampersand and spaces in the name tell the two encodings of this item apart: JSON keeps
    // them, the form writes four+%26+more. The lambdas copy the item, which is a local of this
    // function.
    WireTest::Item item;
    item.setId(4);
    item.setName(u"four & more"_s);
    QTest::newRow("JSON by default") << RecordSender(
            [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
                api.postRecord(item, context, outcome.record());
            }) << "application/json"_ba
                                     << R"({"id":4,"name":"four & more"})"_ba;
    QTest::newRow("form") << RecordSender(
            [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
                api.postRecordAsForm(item, context, outcome.record());
            }) << "application/x-www-form-urlencoded"_ba
                          << "id=4&name=four+%26+more"_ba;
    // The u-umlaut is two bytes in UTF-8, c3 bc, so four characters arrive as five bytes.
    QTest::newRow("text") << RecordSender(
            [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
                api.postRecordAsText(u"f\u00fcnf"_s, context, outcome.record());
            }) << "text/plain"_ba
                          << "f\xc3\xbcnf"_ba;
    // The explicit length of 2 keeps the leading zero byte, here and in the expected value.
    QTest::newRow("binary") << RecordSender(
            [=](WireTest::BodiesApi &api, QObject *context, NoResultOutcome &outcome) {
                api.postRecordAsBinary(QByteArray("\x00\xff", 2), context, outcome.record());
            }) << "application/octet-stream"_ba
                            << QByteArray("\x00\xff", 2);
}

void tst_GeneratedOperations::bodyMediaTypeChoice()
{
    QFETCH(RecordSender, send);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    server->setResponse(noContent());
    WireTest::BodiesApi api;
    prepare(api);
    api.setRequestCompressionEnabled(false);
    NoResultOutcome outcome;
    send(api, this, outcome);
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    // Every way is the one operation, on its servers.
    QCOMPARE(outcome.call.operation(), u"postRecord"_s);
    // The method name differs from row to row, but method and path on the wire are the same; only
    // type and body tell the four ways apart.
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.method, "POST"_ba);
    QCOMPARE(request.target, "/api/records"_ba);
    QCOMPARE(request.header("Content-Type"), contentType);
    QCOMPARE(request.body, body);
}

void tst_GeneratedOperations::security_data()
{
    // The setter works on the common base class of the API objects, where the credentials are
    // kept. An empty column means that this place must have no credential, so each row also checks
    // the places it does not use.
    QTest::addColumn<CredentialSetter>("set");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("apiKeyHeader");

    // The security list of the operation contains an empty requirement, so a call without
    // credentials is allowed and is sent bare.
    QTest::newRow("optional {}: nothing set, nothing sent")
            << CredentialSetter([](auto &) {}) << ""_ba
            << ""_ba
            << ""_ba
            << ""_ba;
    // These two schemes form one alternative and are applied together. The parameter is called key
    // and the cookie token, unlike the schemes queryKey and cookieKey. The space in the query key
    // is encoded.
    QTest::newRow("query and cookie key together") << CredentialSetter([](auto &api) {
        api.setApiKey(u"queryKey"_s, u"q 1"_s);
        api.setApiKey(u"cookieKey"_s, u"c1"_s);
    }) << "key=q%201"_ba
                                                   << ""_ba
                                                   << "token=c1"_ba
                                                   << ""_ba;
    // The cookie key is missing, so the alternative that needs both keys is not met and the query
    // key is not sent either. The bearer token meets an alternative by itself and is used.
    QTest::newRow("half an alternative is not applied") << CredentialSetter([](auto &api) {
        api.setApiKey(u"queryKey"_s, u"q1"_s);
        api.setBearerToken(u"tK9z"_s);
    }) << ""_ba
                                                        << "Bearer tK9z"_ba
                                                        << ""_ba
                                                        << ""_ba;
    // User name and password are joined with a colon and then Base64-encoded, as HTTP basic
    // authentication requires. The plus binds tighter than the stream operator, so this forms one
    // column.
    QTest::newRow("basic") << CredentialSetter([](auto &api) {
        api.setUsername(u"ann"_s);
        api.setPassword(u"s3cret"_s);
    }) << ""_ba
                           << "Basic " + "ann:s3cret"_ba.toBase64() << ""_ba
                           << ""_ba;
    QTest::newRow("bearer, also for oauth2 and openIdConnect")
            << CredentialSetter([](auto &api) { api.setBearerToken(u"tK9z"_s); }) << ""_ba
            << "Bearer tK9z"_ba
            << ""_ba
            << ""_ba;
    // The scheme is set by its name in the description, signed, while the header begins with its
    // HTTP scheme, OAuth. The text of the credential follows unchanged, quotes included.
    QTest::newRow("an HTTP scheme of its own name, together with a header key")
            << CredentialSetter([](auto &api) {
                   api.setHttpCredential(u"signed"_s, u"oauth_signature=\"s1g\""_s);
                   api.setApiKey(u"headerKey"_s, u"hk"_s);
               })
            << ""_ba
            << "OAuth oauth_signature=\"s1g\""_ba
            << ""_ba
            << "hk"_ba;
    // The header key is valid only together with the signed credential. By itself it meets
    // nothing, so the call falls back to the empty requirement and does not send it.
    QTest::newRow("the header key alone does not meet that alternative")
            << CredentialSetter([](auto &api) { api.setApiKey(u"headerKey"_s, u"hk"_s); }) << ""_ba
            << ""_ba
            << ""_ba
            << ""_ba;
}

void tst_GeneratedOperations::security()
{
    QFETCH(CredentialSetter, set);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, cookie);
    QFETCH(QByteArray, apiKeyHeader);

    server->setResponse(noContent());
    WireTest::AuthApi api;
    prepare(api);
    set(api);
    NoResultOutcome outcome;
    api.secureCall(WireTest::Kind2(WireTest::Kind2::Value::Plain), this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    const HttpRequest request = server->lastRequest();
    // The whole query is compared, so a stray key would fail the row even under another name.
    QCOMPARE(request.query(), query);
    QCOMPARE(request.header("Authorization"), authorization);
    QCOMPARE(request.header("Cookie"), cookie);
    QCOMPARE(request.header("X-Api-Key"), apiKeyHeader);
    // The record never shows a credential.
    const QByteArray recorded = outcome.call.url().toEncoded()
                                + outcome.call.requestHeaders().combinedValue("Authorization")
                                + outcome.call.requestHeaders().combinedValue("Cookie")
                                + outcome.call.requestHeaders().combinedValue("X-Api-Key");
    // The list joins the secrets of the rows, so each row is also checked for the values of the
    // others. The query key is listed in its encoded form, because the recorded URL is read
    // encoded.
    for (const QByteArray &secret :
         { "q%201"_ba, "c1"_ba, "tK9z"_ba, "s3cret"_ba, "s1g"_ba, "hk"_ba })
        QVERIFY2(!recorded.contains(secret), recorded.constData());
}

void tst_GeneratedOperations::credentialsThatCannotBeSent_data()
{
    QTest::addColumn<CredentialSetter>("set");
    QTest::addColumn<QString>("reason");

    // The common end of two reasons. %1 takes the name of the header, which depends on where the
    // scheme sends its credential.
    const QString cannot = u" cannot be sent in the %1 header: only Latin-1 characters other than "
                           "control characters can, without white space at either end"_s;
    // The umlaut is within Latin-1 and would be accepted; the euro sign is outside it and makes
    // the key unusable. The signed credential is set as well, because without it the header key
    // would not be considered.
    QTest::newRow("a header key outside Latin-1, the one alternative met")
            << CredentialSetter([](auto &api) {
                   api.setHttpCredential(u"signed"_s, u"sig"_s);
                   api.setApiKey(u"headerKey"_s, u"schlüssel€"_s);
               })
            << u"the API key of security scheme headerKey"_s + cannot.arg(u"X-Api-Key"_s);
    // CR and LF are control characters, so the token falls under the same rule and the same
    // wording.
    QTest::newRow("a bearer token with a line break")
            << CredentialSetter([](auto &api) { api.setBearerToken(u"tK9z\r\nX-Injected: 1"_s); })
            << u"the bearer token of security scheme bearer"_s + cannot.arg(u"Authorization"_s);
    // Basic authentication splits user name and password at the first colon, so "ann:root" would
    // arrive as the user ann with a password that starts with root. No password is needed to reach
    // this check.
    QTest::newRow("a basic user name with a colon")
            << CredentialSetter([](auto &api) { api.setUsername(u"ann:root"_s); })
            << u"the user name of security scheme basic contains a colon, which HTTP basic "
               "authentication cannot send"_s;
}

// A credential that cannot go out as it is fails the call, queued, before
// anything is sent, and the reason names the scheme.
void tst_GeneratedOperations::credentialsThatCannotBeSent()
{
    QFETCH(CredentialSetter, set);
    QFETCH(QString, reason);

    WireTest::AuthApi api;
    prepare(api);
    set(api);
    NoResultOutcome outcome;
    // No response is prepared, as no request may arrive. As for an invalid parameter, the reply is
    // null and the callback comes later through the event loop.
    QNetworkReply *reply = api.secureCall(WireTest::Kind2(WireTest::Kind2::Value::Plain), this,
                                          outcome.record());
    QVERIFY(!reply);
    QCOMPARE(outcome.calls, 0);
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.call.failure(), VelApiCall::Failure::InvalidRequest);
    QCOMPARE(outcome.call.failureReason(), u"The request of secureCall was not sent: "_s + reason);
    QCOMPARE(outcome.call.operation(), u"secureCall"_s);
    // Gives a request that was sent by mistake time to arrive before the server's list is checked.
    QTest::qWait(50);
    QCOMPARE(server->requests().size(), 0);
}

// Qt's error text of a failed call names the URL, query key and all, and the
// cookie key goes out percent-encoded: the record shows neither.
void tst_GeneratedOperations::recordHidesCredentialsOfAFailedCall()
{
    // The status makes the call fail, and only then does the record have an error text from Qt in
    // which the URL appears.
    server->setResponse(json(R"({"code":404})", 404));
    WireTest::AuthApi api;
    prepare(api);
    // The keys contain characters whose encoded and decoded forms differ, such as a space, an
    // ampersand, an equals sign and one outside ASCII. A search for a single spelling would miss
    // the others.
    api.setApiKey(u"queryKey"_s, u"qk 1&=€"_s);
    api.setApiKey(u"cookieKey"_s, u"ck;2 =ü"_s);
    NoResultOutcome outcome;
    api.secureCall(WireTest::Kind2(WireTest::Kind2::Value::Plain), this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);

    const HttpRequest request = server->lastRequest();
    // Shows first that the real keys were sent, encoded. Without that, their absence from the
    // record would prove nothing.
    QCOMPARE(request.query(), "key=qk%201%26%3D%E2%82%AC"_ba);
    QCOMPARE(request.header("Cookie"), "token=ck%3B2%20%3D%C3%BC"_ba);
    const VelApiCall &call = outcome.call;
    QCOMPARE(call.failure(), VelApiCall::Failure::HttpStatus);
    // The text must still have the URL up to "?key=": the value is hidden, and the rest of the
    // message stays useful.
    QVERIFY2(call.networkErrorString().contains(u"/api/secure/plain?key="_s),
             qPrintable(call.networkErrorString()));
    // Collects the places where a key could appear. The URL is taken in its readable and in its
    // fully encoded form, since each writes the same key differently.
    const QString texts = call.networkErrorString() + call.failureReason() + call.url().toString()
                          + call.url().toString(QUrl::FullyEncoded)
                          + QString::fromUtf8(call.requestHeaders().combinedValue("Cookie"));
    // Besides the plain and the encoded spelling, the list has mixed ones: a readable URL shows
    // %20 as a space but keeps %26, which gives "qk 1%26".
    for (const QString &secret :
         { u"qk 1&=€"_s, u"qk%201"_s, u"qk 1%26"_s, u"ck;2 =ü"_s, u"ck%3B2"_s, u"ck;2%20"_s })
        QVERIFY2(!texts.contains(secret), qPrintable(texts));
    QCOMPARE(call.url().path(), u"/api/secure/plain"_s);
}

void tst_GeneratedOperations::redirectsKeepCredentialsWithinTheOrigin_data()
{
    // An origin is scheme, host and port. Both servers run on the local host, so a second server
    // on its own port is enough to be another origin.
    QTest::addColumn<bool>("otherOrigin");
    QTest::newRow("within the origin: kept") << false;
    QTest::newRow("to another port: dropped") << true;
}

void tst_GeneratedOperations::redirectsKeepCredentialsWithinTheOrigin()
{
    QFETCH(bool, otherOrigin);

    // Started in both rows, though the first row does not send it anything; this keeps the setup
    // below free of branches.
    TestHttpServer other;
    QVERIFY(other.start());
    other.setResponse(noContent());
    // The place the redirect leads to: the second server, or the one that sends the redirect.
    TestHttpServer &target = otherOrigin ? other : *server;
    server->setHandler([&target](const HttpRequest &request) {
        // In the row that stays within the origin, this server also receives /landing. It has to
        // answer that with 204; another redirect would go round in a circle.
        if (request.path() != "/api/secure/plain")
            return noContent();
        HttpResponse response = HttpResponse::withStatus(302, "Found");
        response.headers.append({ "Location", target.url(u"/landing"_s).toEncoded() });
        return response;
    });
    WireTest::AuthApi api;
    prepare(api);
    api.setBearerToken(u"tK9z"_s);
    // The signed scheme needs the header key beside it, which is not set here. The bearer token is
    // therefore the credential expected at the landing page.
    api.setHttpCredential(u"signed"_s, u"s1g"_s);
    NoResultOutcome outcome;
    api.secureCall(WireTest::Kind2(WireTest::Kind2::Value::Plain), this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    // The record has the status of the last response, 204, and not the 302 on the way.
    QCOMPARE(outcome.call.httpStatus(), 204);
    const HttpRequest landing = target.lastRequest();
    QCOMPARE(landing.path(), "/landing"_ba);
    // The redirected request arrives in both rows; only the Authorization header depends on the
    // origin.
    QCOMPARE(landing.header("Authorization"), otherOrigin ? ""_ba : "Bearer tK9z"_ba);
}

void tst_GeneratedOperations::operationWithoutSecurity()
{
    // Untagged and without operationId: DefaultApi::getPing, under the
    // global requirement.
    server->setResponse(json(R"({"pong":true})"));
    WireTest::DefaultApi api;
    prepare(api);
    // The global requirement needs the header key, which is looked for in the request at the end.
    api.setApiKey(u"headerKey"_s, u"k"_s);
    Outcome<WireTest::GetPingResponse> outcome;
    api.getPing(this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    QVERIFY(outcome.result.pong());
    QCOMPARE(outcome.call.operation(), u"getPing"_s);
    QCOMPARE(server->lastRequest().header("X-Api-Key"), "k"_ba);
}

void tst_GeneratedOperations::servers()
{
    // The configurations are read and changed on the object alone. Nothing is sent, so prepare()
    // is not needed and the origin can be seen unfilled.
    WireTest::DefaultApi api;
    // The document's relative server /api, with the origin to be supplied.
    const QList<Velmora::VelServerConfiguration> ping = api.serverConfigurations(u"getPing"_s);
    QCOMPARE(ping.size(), 1);
    QCOMPARE(ping.first().urlTemplate(), u"{origin}/api"_s);
    // An operation's own servers with variables, defaults and enums.
    QList<Velmora::VelServerConfiguration> regional = api.serverConfigurations(u"regional"_s);
    QCOMPARE(regional.size(), 1);
    // With nothing set, the defaults fill the template: region eu and port 80.
    QCOMPARE(regional.first().url(), QUrl(u"http://eu.example.test:80/r"_s));
    // The index 0 picks the operation's first server. The region is an enum, so mars is refused
    // with an error the caller can test for, while us is accepted.
    QCOMPARE(api.setServerVariable(u"regional"_s, 0, u"region"_s, u"mars"_s),
             Velmora::VelBaseApi::ServerError::EnumValueNotFound);
    QCOMPARE(api.setServerVariable(u"regional"_s, 0, u"region"_s, u"us"_s),
             Velmora::VelBaseApi::ServerError::NoError);
    // The list is a copy made before the change, so it has to be fetched again to show the new
    // region.
    regional = api.serverConfigurations(u"regional"_s);
    QCOMPARE(regional.first().url(), QUrl(u"http://us.example.test:80/r"_s));
    // The variable port is the regional server's only: set everywhere it is.
    QCOMPARE(api.setServerVariableForAll(u"port"_s, QString::number(server->port())),
             Velmora::VelBaseApi::ServerError::NoError);
    // The region set before is still us: setting one variable leaves the others alone.
    regional = api.serverConfigurations(u"regional"_s);
    QCOMPARE(regional.first().url(), QUrl(u"http://us.example.test:%1/r"_s.arg(server->port())));
    // A name that no server uses is an error, not a silent success. prepare() relies on this: it
    // would fail if the description had no origin variable.
    QCOMPARE(api.setServerVariableForAll(u"nothing"_s, u"x"_s),
             Velmora::VelBaseApi::ServerError::ServerVariableNotFound);
}

void tst_GeneratedOperations::responses()
{
    HttpResponse response = json(R"({"id":7})");
    // The header is not part of the description. It is read from the call record by name, next to
    // the decoded result.
    response.headers.append(std::pair<QByteArray, QByteArray>("X-Rate", "42"));
    server->setResponse(response);
    WireTest::ParamsApi api;
    prepare(api);
    Outcome<WireTest::Item> outcome;
    api.getItem(7, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.call.isSuccess());
    QCOMPARE(outcome.result.id(), 7);
    // A member absent from the JSON stays unset in the model, which is different from an empty
    // name.
    QVERIFY(!outcome.result.hasName());
    QCOMPARE(outcome.call.responseHeaders().value("X-Rate"), "42"_ba);
}

void tst_GeneratedOperations::receivedFile_data()
{
    // Zero tells the test to leave the API object's limit alone.
    QTest::addColumn<qint64>("fileLimit"); // 0: the default
    QTest::addColumn<bool>("received");

    QTest::newRow("within the default limit") << qint64(0) << true;
    QTest::newRow("past the limit set on the API object") << qint64(8) << false;
}

// The limit of received files set on the API object reaches the call.
void tst_GeneratedOperations::receivedFile()
{
    QFETCH(qint64, fileLimit);
    QFETCH(bool, received);

    QTemporaryDir directory;
    // The content has 15 bytes: one escaped byte, PNG, and the eleven characters of " fake image".
    // That is more than the limit of 8 in the second row.
    const QByteArray png("\x89PNG fake image", 15);
    HttpResponse response = json(png, 200, "image/png");
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                              R"(attachment; filename="pic.png")"));
    server->setResponse(response);
    WireTest::ResponsesApi api;
    prepare(api);
    // The received file goes to this directory. It is new and empty, so whatever is found in it
    // afterwards comes from this call.
    api.setWorkingDirectory(directory.path());
    if (fileLimit > 0) {
        api.setMaxReceivedFileSize(fileLimit);
        // This has to be announced before the call. It keeps the expected warning out of the log
        // and also makes the test fail if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Decoded response body exceeds the limit of 8 bytes");
    }
    Outcome<Velmora::VelHttpFileElement> outcome;
    api.getBlob(this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    if (!received) {
        QCOMPARE(outcome.call.failure(), VelApiCall::Failure::BodyTooLarge);
        QVERIFY(outcome.result.filename().isEmpty());
        // A refused file must leave nothing behind, so hidden entries count as well. Only the two
        // dot entries are ignored.
        QVERIFY(QDir(directory.path())
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        return;
    }
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    // The name comes from the Content-Disposition header and is placed in the working directory.
    // The bytes are then read back from disk.
    QCOMPARE(outcome.result.filename(), QDir(directory.path()).filePath(u"pic.png"_s));
    QCOMPARE(outcome.result.loadFromLocalFile(), png);
}

void tst_GeneratedOperations::typedErrorBody()
{
    server->setResponse(json(R"({"code":404,"message":"no item 9"})", 404));
    WireTest::ParamsApi api;
    prepare(api);
    Outcome<WireTest::Item> outcome;
    api.getItem(9, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.call.failure(), VelApiCall::Failure::HttpStatus);
    QCOMPARE(outcome.call.httpStatus(), 404);
    QVERIFY(!outcome.result.hasId());
    // The accessor is static and needs just the call record, so an error body can be decoded after
    // the callback, without the API object.
    const std::optional<WireTest::Problem> problem
            = WireTest::ParamsApi::getItemError(outcome.call);
    QVERIFY(problem);
    QCOMPARE(problem->message(), u"no item 9"_s);

    // default covers every other status of createItem.
    server->setResponse(json(R"({"code":1})", 500, "application/problem+json"));
    WireTest::BodiesApi bodies;
    prepare(bodies);
    // This recorder takes no result, while jsonBody() uses one with an Item for the same
    // operation: the callback may leave the result out.
    NoResultOutcome created;
    bodies.createItem(WireTest::Item(), this, created.record());
    QTRY_COMPARE(created.calls, 1);
    QCOMPARE(created.call.failure(), VelApiCall::Failure::HttpStatus);
    // The 500 is not listed by itself and its type is application/problem+json, yet the accessor
    // decodes it into the same Problem class as the 404 above.
    const std::optional<WireTest::Problem> serverError
            = WireTest::BodiesApi::createItemError(created.call);
    QVERIFY(serverError);
    QCOMPARE(serverError->code(), 1);
}

// An error accessor hands out a body only when it has the documented media
// type and decodes into a valid model.
void tst_GeneratedOperations::errorBodyOnlyWhenDocumented_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("present");

    QTest::newRow("documented") << R"({"code":404})"_ba
                                << "application/json"_ba << true;
    // The bytes equal those of the first row, so the content type alone decides that no Problem is
    // returned.
    QTest::newRow("another media type, a proxy's page") << R"({"code":404})"_ba
                                                        << "text/html"_ba << false;
    // The JSON is well-formed and has a known member, but code is required. The accessor returns
    // nothing rather than a half-filled model.
    QTest::newRow("a required member missing") << R"({"message":"gone"})"_ba
                                               << "application/json"_ba << false;
}

void tst_GeneratedOperations::errorBodyOnlyWhenDocumented()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, present);

    server->setResponse(json(body, 404, contentType));
    WireTest::ParamsApi api;
    prepare(api);
    Outcome<WireTest::Item> outcome;
    api.getItem(9, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    // The failure kind is the same in each row. A body that cannot be decoded does not turn the
    // HTTP error into another failure.
    QCOMPARE(outcome.call.failure(), VelApiCall::Failure::HttpStatus);
    const std::optional<WireTest::Problem> problem
            = WireTest::ParamsApi::getItemError(outcome.call);
    QCOMPARE(problem.has_value(), present);
    if (present)
        QCOMPARE(problem->code(), 404);
    // The body stays on the record either way.
    QCOMPARE(outcome.call.responseBody(), body);
}

// Statuses that never carry content are successes with a default result,
// a 204 even where the description gives it content and a 304 the
// operation documents; an error body of a shared response is its class.
void tst_GeneratedOperations::bodilessStatuses_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<VelApiCall::Failure>("failure");
    QTest::addColumn<qint64>("id");

    // An empty body declared as JSON. Parsed like other responses it would fail, so the status has
    // to be looked at first.
    HttpResponse noContentAsJson = noContent();
    noContentAsJson.headers = { { "Content-Type", "application/json" } };
    // The one row with content, for contrast: here the id comes from the body. In the others 0
    // stands for a default result.
    QTest::newRow("200 with the item")
            << json(R"({"id":3})") << VelApiCall::Failure::None << qint64(3);
    QTest::newRow("204 described with content")
            << noContentAsJson << VelApiCall::Failure::None << qint64(0);
    QTest::newRow("205, undocumented, carries none either")
            << HttpResponse::withStatus(205, "Reset Content") << VelApiCall::Failure::None
            << qint64(0);
    QTest::newRow("304 documented") << HttpResponse::withStatus(304, "Not Modified")
                                    << VelApiCall::Failure::None << qint64(0);
    // The failing row: its body is decoded by the error accessor, and the result stays at its
    // default.
    QTest::newRow("503 of the shared response")
            << json(R"({"retryIn":30})", 503) << VelApiCall::Failure::HttpStatus << qint64(0);
}

void tst_GeneratedOperations::bodilessStatuses()
{
    QFETCH(HttpResponse, response);
    QFETCH(VelApiCall::Failure, failure);
    QFETCH(qint64, id);

    // Added to each row, so that the header is read from successes, from statuses without content
    // and from the error alike.
    response.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "soon"));
    server->setResponse(response);
    WireTest::ResponsesApi api;
    prepare(api);
    WireTest::ResponsesApi::CheckItemParameters parameters;
    // The quotes are part of an entity tag and must reach the server unchanged.
    parameters.ifNoneMatch = u"\"v1\""_s;
    Outcome<WireTest::Item> outcome;
    api.checkItem(3, parameters, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.call.failure(), failure);
    QCOMPARE(outcome.call.httpStatus(), response.status);
    QCOMPARE(outcome.result.id(), id);
    // An id of 0 could also have been received; hasId() makes sure that the member was not set at
    // all.
    QCOMPARE(outcome.result.hasId(), id != 0);
    QCOMPARE(server->lastRequest().header("If-None-Match"), "\"v1\""_ba);
    const WireTest::ResponsesApi::CheckItemResponseHeaders headers
            = WireTest::ResponsesApi::checkItemResponseHeaders(outcome.call);
    // Retry-After is an enum for this operation, whereas getQuota reads a header of the same name
    // as a number.
    QCOMPARE(headers.retryAfter->value(), WireTest::RetryAfterHeader::Value::Soon);
    const std::optional<WireTest::UnavailableResponse> unavailable
            = WireTest::ResponsesApi::checkItemError(outcome.call);
    // Only the 503 is documented with this body. For the successes, the accessor must return
    // nothing.
    QCOMPARE(unavailable.has_value(), response.status == 503);
    if (unavailable)
        QCOMPARE(unavailable->retryIn(), 30);
}

void tst_GeneratedOperations::textAndBinaryErrorBodies()
{
    WireTest::ResponsesApi api;
    prepare(api);
    // Sends one getQuota call against the given response and returns its record. The record is
    // returned by value, so it can be inspected after the local outcome is gone.
    const auto call = [&](const HttpResponse &response) {
        server->setResponse(response);
        Outcome<WireTest::Item> outcome;
        api.getQuota(this, outcome.record());
        // On failure QTRY_COMPARE executes a plain return, which does not compile in a lambda that
        // returns a VelApiCall. The inner lambda returns nothing, so the macro can be used there.
        [&] { QTRY_COMPARE(outcome.calls, 1); }();
        return outcome.call;
    };

    // The last three bytes are the UTF-8 form of U+231B, which the decoded text must contain as
    // one character.
    HttpResponse slowDown = HttpResponse::withStatus(429, "Too Many Requests",
                                                     "try again in a minute \xe2\x8c\x9b");
    slowDown.headers = { { "Content-Type", "text/plain; charset=utf-8" }, { "Retry-After", "60" } };
    const VelApiCall limited = call(slowDown);
    QCOMPARE(limited.failure(), VelApiCall::Failure::HttpStatus);
    QCOMPARE(WireTest::ResponsesApi::getQuotaError(limited),
             std::optional<QString>(u"try again in a minute \u231b"_s));
    // The 429 is text and the 503 is binary, so each has an accessor with its own type. Each
    // accessor must ignore the other's status.
    QVERIFY(!WireTest::ResponsesApi::getQuotaError503(limited));
    // The headers of an error response are read the same way.
    QCOMPARE(WireTest::ResponsesApi::getQuotaResponseHeaders(limited).retryAfter.has_value(), true);
    QCOMPARE(*WireTest::ResponsesApi::getQuotaResponseHeaders(limited).retryAfter, 60);

    // The ten bytes include a zero, so the length is explicit. The line breaks and the zero also
    // show that the body is not treated as text on the way.
    const QByteArray picture("\x89PNG\r\n\x1a\n\x00\x01", 10);
    HttpResponse down = HttpResponse::withStatus(503, "Service Unavailable", picture);
    down.headers = { { "Content-Type", "image/png" } };
    const VelApiCall unavailable = call(down);
    QCOMPARE(unavailable.httpStatus(), 503);
    QCOMPARE(WireTest::ResponsesApi::getQuotaError503(unavailable),
             std::optional<QByteArray>(picture));
    QVERIFY(!WireTest::ResponsesApi::getQuotaError(unavailable));

    // An undocumented status and a success give no error body.
    const VelApiCall teapot = call(HttpResponse::withStatus(418, "Teapot", "short and stout"));
    QVERIFY(!WireTest::ResponsesApi::getQuotaError(teapot));
    QVERIFY(!WireTest::ResponsesApi::getQuotaError503(teapot));
    const VelApiCall fine = call(json(R"({"id":1})"));
    QVERIFY2(fine.isSuccess(), qPrintable(fine.failureReason()));
    QVERIFY(!WireTest::ResponsesApi::getQuotaError(fine));
}

using HeaderCheck = std::function<void(const WireTest::ResponsesApi::GetQuotaResponseHeaders &)>;

void tst_GeneratedOperations::responseHeaders_data()
{
    // The second column lists the headers that came but did not convert. An absent header is not
    // in it, so a caller can tell "not sent" from "not readable". The check is a function because
    // the headers have different types.
    QTest::addColumn<HeaderList>("headers");
    QTest::addColumn<QStringList>("invalid");
    QTest::addColumn<HeaderCheck>("check");

    QTest::newRow("every header converts")
            << HeaderList{ { "X-Rate-Limit", "42" },
                           { "X-Expires", "2026-12-22T08:30:00+01:00" },
                           { "X-Tags", "red, green,blue" },
                           { "X-Mode", "fancy" },
                           { "X-Ratio", "0.25" } }
            << QStringList() << HeaderCheck([](const auto &headers) {
                   QCOMPARE(*headers.xRateLimit, 42);
                   // QDateTime compares points in time, and 08:30 at +01:00 is 07:30 UTC. The
                   // offset is not part of that comparison, so the next check makes sure it was
                   // kept: one hour is 3600 seconds.
                   QCOMPARE(*headers.xExpires,
                            QDateTime(QDate(2026, 12, 22), QTime(7, 30), QTimeZone::UTC));
                   QCOMPARE(headers.xExpires->offsetFromUtc(), 3600);
                   // The space after the first comma is not part of the item: " green" is read as
                   // green.
                   QCOMPARE(*headers.xTags, QStringList({ u"red"_s, u"green"_s, u"blue"_s }));
                   QCOMPARE(headers.xMode->value(), WireTest::Kind2::Value::Fancy);
                   QCOMPARE(*headers.xRatio, 0.25);
                   QVERIFY(!headers.retryAfter);
               });
    // Without headers each member is unset and the invalid list is empty: a missing header is not
    // an error.
    QTest::newRow("none sent") << HeaderList() << QStringList()
                               << HeaderCheck([](const auto &headers) {
                                      QVERIFY(!headers.xRateLimit);
                                      QVERIFY(!headers.xExpires);
                                      QVERIFY(!headers.xTags);
                                      QVERIFY(!headers.xMode);
                                      QVERIFY(!headers.xRatio);
                                  });
    // Each of the first four values has the wrong form for its type: a word for a number, a date
    // and an enum value, and a fraction for a decimal number. X-Tags is an array of strings and
    // accepts even the empty value.
    QTest::newRow("values that do not convert")
            << HeaderList{ { "X-Rate-Limit", "many" },
                           { "X-Expires", "soon" },
                           { "X-Mode", "weird" },
                           { "X-Ratio", "1/4" },
                           { "X-Tags", "" } }
            << QStringList{ u"X-Rate-Limit"_s, u"X-Expires"_s, u"X-Mode"_s, u"X-Ratio"_s }
            << HeaderCheck([](const auto &headers) {
                   QVERIFY(!headers.xRateLimit);
                   QVERIFY(!headers.xExpires);
                   QVERIFY(!headers.xMode);
                   QVERIFY(!headers.xRatio);
                   // An empty array header is an empty array.
                   QVERIFY(headers.xTags);
                   QVERIFY(headers.xTags->isEmpty());
               });
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. It must be reported as
    // invalid and not wrap round to 0. The two X-Tags fields are read as one list, in the order
    // sent.
    QTest::newRow("out of range, repeated fields")
            << HeaderList{ { "X-Rate-Limit", "4294967296" }, { "X-Tags", "a" }, { "X-Tags", "b" } }
            << QStringList{ u"X-Rate-Limit"_s } << HeaderCheck([](const auto &headers) {
                   QVERIFY(!headers.xRateLimit);
                   QCOMPARE(*headers.xTags, QStringList({ u"a"_s, u"b"_s }));
               });
}

void tst_GeneratedOperations::responseHeaders()
{
    QFETCH(HeaderList, headers);
    QFETCH(QStringList, invalid);
    QFETCH(HeaderCheck, check);

    HttpResponse response = json(R"({"id":3})");
    // The headers are appended, because json() has already put Content-Type in the list and the
    // body could not be decoded without it.
    response.headers += headers;
    server->setResponse(response);
    WireTest::ResponsesApi api;
    prepare(api);
    Outcome<WireTest::Item> outcome;
    api.getQuota(this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY2(outcome.call.isSuccess(), qPrintable(outcome.call.failureReason()));
    const WireTest::ResponsesApi::GetQuotaResponseHeaders read
            = WireTest::ResponsesApi::getQuotaResponseHeaders(outcome.call);
    // The lists are compared in order, so the names have to come in the sequence the row gives.
    QCOMPARE(read.invalid, invalid);
    check(read);

    // A call that brought no response has no headers.
    QVERIFY(!WireTest::ResponsesApi::getQuotaResponseHeaders(VelApiCall()).xRateLimit);
}

// The rows are answered with status 200, so each failure comes from the body or its type. reason
// is a part of the full text, since unionized wording around it may differ.
void tst_GeneratedOperations::failures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<VelApiCall::Failure>("failure");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unparseable") << R"({"id":)"_ba
                                 << "application/json"_ba << VelApiCall::Failure::UndecodableBody
                                 << u"The response of getItem is not JSON"_s;
    // The text is valid JSON, but an array where the model is an object. That counts as
    // undecodable, while an object with a bad member, as in the rows below, gives InvalidModel.
    QTest::newRow("not the schema's shape")
            << R"([1,2])"_ba
            << "application/json"_ba << VelApiCall::Failure::UndecodableBody
            << u"does not have the shape of Item"_s;
    // The reason names the first member that failed and why.
    QTest::newRow("missing required member")
            << R"({"name":"x"})"_ba
            << "application/json"_ba << VelApiCall::Failure::InvalidModel
            << u"The response of getItem is not a valid Item: Item.id: absent where it is "
               "required"_s;
    // id is present and valid here, so the reason must pass over it and name kind, with the value
    // that was received.
    QTest::newRow("unknown enum value")
            << R"({"id":1,"kind":"huge"})"_ba
            << "application/json"_ba << VelApiCall::Failure::InvalidModel
            << u"The response of getItem is not a valid Item: Item.kind: \"huge\" is not one of "
               "the listed values"_s;
    // The string is not converted to a number; the reason shows the value and the type that was
    // expected.
    QTest::newRow("member of the wrong type")
            << R"({"id":"one"})"_ba
            << "application/json"_ba << VelApiCall::Failure::InvalidModel
            << u"The response of getItem is not a valid Item: Item.id: \"one\" where an integer "
               "is expected"_s;
    // The body would be a valid item. The content type is checked on its own, and the reason names
    // the one received.
    QTest::newRow("wrong content type")
            << R"({"id":1})"_ba
            << "text/html"_ba << VelApiCall::Failure::UnexpectedContentType << u"text/html"_s;
}

void tst_GeneratedOperations::failures()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(VelApiCall::Failure, failure);
    QFETCH(QString, reason);

    server->setResponse(json(body, 200, contentType));
    WireTest::ParamsApi api;
    prepare(api);
    Outcome<WireTest::Item> outcome;
    api.getItem(1, this, outcome.record());
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.call.failure(), failure);
    QVERIFY2(outcome.call.failureReason().contains(reason),
             qPrintable(outcome.call.failureReason()));
    // Never a default-constructed success, and the body is kept.
    QVERIFY(!outcome.result.hasId());
    // The caller can still look at what was received, even if it could not be parsed.
    QCOMPARE(outcome.call.responseBody(), body);
    // Waits a little longer to see that the failure is reported once and not followed by a second
    // callback.
    QTest::qWait(50);
    QCOMPARE(outcome.calls, 1);
}

void tst_GeneratedOperations::networkErrors_data()
{
    // kind selects the setup in networkErrors(): 0 stops the server, 1 drops the connection, 2
    // lets the time-out expire and 3 aborts the reply.
    QTest::addColumn<int>("kind");
    QTest::addColumn<VelApiCall::Failure>("failure");
    QTest::newRow("connection refused") << 0 << VelApiCall::Failure::NetworkError;
    QTest::newRow("connection dropped") << 1 << VelApiCall::Failure::NetworkError;
    QTest::newRow("timeout") << 2 << VelApiCall::Failure::Timeout;
    QTest::newRow("abort") << 3 << VelApiCall::Failure::Cancelled;
}

void tst_GeneratedOperations::networkErrors()
{
    QFETCH(int, kind);
    QFETCH(VelApiCall::Failure, failure);

    WireTest::ParamsApi api;
    // The API object gets the port while the server still runs. Stopping it afterwards leaves a
    // valid address that nothing listens on.
    prepare(api);
    if (kind == 0)
        server->stop();
    else if (kind == 1)
        server->setResponse(HttpResponse::dropConnection());
    else
        server->setResponse(HttpResponse::neverRespond());
    // The time-out is short only where it is the subject. The 10 seconds elsewhere keep it from
    // ending the call before the failure that the row expects.
    api.setTimeOut(std::chrono::milliseconds(kind == 2 ? 300 : 10000));
    Outcome<WireTest::Item> outcome;
    // A guarded pointer, because the reply is a QObject that can be deleted while the test still
    // holds it. It becomes null in that case, which the check before abort() would notice.
    QPointer<QNetworkReply> reply = api.getItem(1, this, outcome.record());
    if (kind == 3) {
        // Waits until the request has reached the server, so the abort hits a call that is under
        // way.
        QVERIFY(server->waitForRequests(1));
        QVERIFY(reply);
        reply->abort();
    }
    // The default wait of the QTRY macros is 5 seconds; a refused or dropped connection is given
    // twice that.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
    QCOMPARE(outcome.call.failure(), failure);
    QVERIFY(!outcome.call.failureReason().isEmpty());
    QVERIFY(!outcome.result.hasId());
    QTest::qWait(50);
    QCOMPARE(outcome.calls, 1);
}

void tst_GeneratedOperations::destroyedApiObject()
{
    server->setResponse(HttpResponse::neverRespond());
    // Created on the heap so that it can be deleted while its calls are still open.
    auto *api = new WireTest::ParamsApi;
    prepare(*api);
    // The callbacks belong to this object and not to the API object. It outlives the deletion, so
    // they can still be delivered.
    QObject context;
    int calls = 0;
    VelApiCall seen;
    for (int i = 0; i < 5; ++i) {
        api->getItem(i, &context, [&](const VelApiCall &call) {
            ++calls;
            seen = call;
        });
    }
    // The server does not answer, so after this wait the five calls are open together when the API
    // object is deleted.
    QVERIFY(server->waitForRequests(5));
    delete api;
    // Each open call reports exactly once. The calls are not dropped silently, and the second
    // count after the pause shows that none reports again.
    QTRY_COMPARE(calls, 5);
    // seen holds the last callback's record; its failure kind tells the deletion apart from a
    // cancelled call or a network error.
    QCOMPARE(seen.failure(), VelApiCall::Failure::ApiObjectDestroyed);
    QTest::qWait(50);
    QCOMPARE(calls, 5);
}

// A deprecated operation carries [[deprecated]] on every overload (the
// compiler warns its callers; the call itself is in optionalBodyLeftOut),
// and no other operation does.
void tst_GeneratedOperations::deprecatedOperationWarnsCallers()
{
    // Whether a function is deprecated cannot be asked in C++ code, so the test reads the text of
    // the generated header. The macro is a string literal with the client's directory and is
    // joined to the rest of the path at compile time.
    QFile file(QStringLiteral(VELMORA_WIRETEST_CLIENT "/WireTest/bodiesapi_class.h"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Each declaration that follows the attribute, its lines joined.
    QList<QByteArray> deprecated;
    // Both loops advance the same index: the inner one consumes a declaration, and the outer one
    // goes on after its opening brace.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().startsWith("[[deprecated("))
            continue;
        QByteArray declaration;
        // The increment comes first and so steps over the attribute line. Lines are collected
        // until one that holds just the brace, or until the end of the file.
        while (++i < lines.size() && lines.at(i).trimmed() != "{")
            declaration += lines.at(i) + ' ';
        // simplified() turns indentation and line breaks into single spaces. Where a line broke
        // after the opening parenthesis one space remains, hence "replaceItems( const" in two of
        // the expected texts.
        deprecated.append(declaration.simplified());
    }
    // Four overloads: with and without the parameter structure, each once with a callback and once
    // returning a future. The comparison covers the whole list in file order, so a deprecated
    // attribute on another operation of this class would fail it too.
    const QList<QByteArray> expected{
        "QNetworkReply *replaceItems(const ReplaceItemsParameters &parameters, const QObject "
        "*context, Functor &&callback, const Velmora::VelCallOptions &options = "
        "Velmora::VelCallOptions())",
        "QNetworkReply *replaceItems(const QObject *context, Functor &&callback, const "
        "Velmora::VelCallOptions &options = Velmora::VelCallOptions())",
        "QFuture<Velmora::VelResult<QString>> replaceItems( const ReplaceItemsParameters "
        "&parameters, const Velmora::VelCallOptions &options = Velmora::VelCallOptions())",
        "QFuture<Velmora::VelResult<QString>> replaceItems( const Velmora::VelCallOptions "
        "&options = Velmora::VelCallOptions())",
    };
    QCOMPARE(deprecated, expected);
}

QTEST_MAIN(tst_GeneratedOperations)
#include "tst_generatedoperations.moc"
