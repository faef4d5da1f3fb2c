// The example's generated client against httpbin's /anything, which answers
// every path and verb with what it received: each operation's parameters,
// bodies and credentials as a server written elsewhere parsed them.

#include "httpbin.h"

#include <Petstore/client.h>
#include <Petstore/updatepetwithformrequest.h>
#include <Petstore/uploadfilerequest.h>

#include <Velmora/velhttprequestworker.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Petstore;
using namespace Velmora;
using namespace VelmoraInterop;

namespace {

// What an operation's callback received.
struct Outcome
{
    // Set last in the callbacks, after call and file, since operations() waits for it and then
    // reads the rest.
    bool done = false;
    VelApiCall call;
    VelHttpFileElement file;
};

using Invocation = std::function<void(PetApi &, QObject *, Outcome &)>;

// Callbacks that only record the call; the results are not what httpbin
// sends back.
auto recordCall(Outcome &outcome)
{
    // The outcome is captured by reference and has to outlive the callback; operations() keeps it
    // as a local while it waits.
    return [&outcome](const VelApiCall &call) {
        outcome.call = call;
        outcome.done = true;
    };
}

// Serves twice in the addPet row, as the pet that is sent and as the JSON expected inside the gzip
// body, so both sides change together. No id is set on the pet itself, only on its category.
Pet samplePet()
{
    Category dogs;
    dogs.setId(7);
    dogs.setName(u"Dogs"_s);
    Pet pet;
    pet.setName(u"Bella"_s);
    pet.setCategory(dogs);
    pet.setPhotoUrls({ u"https://example.org/bella.jpg"_s });
    pet.setTags({ u"friendly"_s });
    pet.setStatus(PetStatus::Value::Available);
    return pet;
}

} // namespace

Q_DECLARE_METATYPE(Invocation)

class tst_PetApiHttpbin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void operations_data();
    void operations();
    void callbackDroppedWithItsContext();

private:
    std::unique_ptr<Client> makeApi() const;

    Httpbin m_httpbin;
    QTemporaryDir m_dir;
    QString m_uploadPath;
    // The first bytes are not UTF-8, so httpbin returns the file base64-encoded as a data: URL.
    // The space after the last escape also ends it, as a hex escape takes in all hex digits that
    // follow.
    QByteArray m_upload = "\xff\xd8\xff\xe0 not quite a JPEG"_ba;
};

// Checks for the server and writes the file that the uploadFile row sends. The QFile closes, and
// so flushes, when this function returns, before any row opens the path.
void tst_PetApiHttpbin::initTestCase()
{
    if (!m_httpbin.isRunning())
        QSKIP(qPrintable(m_httpbin.skipReason()));
    QVERIFY(m_dir.isValid());
    m_uploadPath = m_dir.filePath(u"bella.jpg"_s);
    QFile upload(m_uploadPath);
    QVERIFY(upload.open(QIODevice::WriteOnly));
    QCOMPARE(upload.write(m_upload), m_upload.size());
}

void tst_PetApiHttpbin::init()
{
    QTest::failOnWarning();
}

// Every operation goes to httpbin's /anything/v2, which stands in for the
// petstore's /v2; the credentials are those the generated code applies.
std::unique_ptr<Client> tst_PetApiHttpbin::makeApi() const
{
    // The base URL keeps the path of the document's server: /anything/v2.
    auto api = std::make_unique<Client>();
    QUrl base = m_httpbin.url();
    base.setPath(u"/anything"_s);
    // A refused base URL gives a null client; both tests check for it before using the pointer.
    if (!api->setBaseUrl(base))
        return nullptr;
    // All kinds of credentials are set together, so the rows also show which one an operation
    // picks: the API key for getPetById, the bearer token for addPet, user name and password for
    // deletePet.
    api->setApiKey(u"api_key"_s, u"k-123"_s);
    api->setBearerToken(u"tok-9"_s);
    api->setUsername(u"user"_s);
    api->setPassword(u"passwd"_s);
    // Set for every operation, so that the searchPets row can show its cookie parameter being
    // added to this one instead of replacing it.
    api->setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"theme=dark"_s);
    api->setRequestCompressionEnabled(true);
    api->setResponseCompressionEnabled(true);
    api->setWorkingDirectory(m_dir.path());
    return api;
}

// Each row carries a function that starts one operation, and the request httpbin should report for
// it. The answer describes that request, so for the operations that expect a model decoded is
// false: the exchange succeeds, but the answer must be rejected as a result.
void tst_PetApiHttpbin::operations_data()
{
    QTest::addColumn<Invocation>("invocation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    // Members of httpbin's answer that must be as given; for "headers" only
    // the headers listed.
    QTest::addColumn<QJsonObject>("echo");
    // For a gzip body, which httpbin returns as received: the JSON it holds.
    QTest::addColumn<QJsonObject>("gzipBody");
    // Whether httpbin's answer converts into the operation's result.
    QTest::addColumn<bool>("decoded");

    // The empty args object is compared too, so the key must travel in the header and not in the
    // query.
    QTest::newRow("getPetById: path parameter, API key")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   api.getPetById(42, context, recordCall(outcome));
               })
            << u"GET"_s << u"/anything/v2/pet/42"_s
            << jsonObject(R"({"args":{},"headers":{"Api-Key":"k-123",
                             "Accept":"application/json","Accept-Encoding":"gzip, deflate",
                             "Cookie":"theme=dark"}})")
            << QJsonObject() << false;
    QTest::newRow("findPetsByStatus: query array, form, exploded")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   PetApi::FindPetsByStatusParameters parameters;
                   parameters.status = QList<PetStatus>{ PetStatus::Value::Available,
                                                         PetStatus::Value::Sold };
                   api.findPetsByStatus(parameters, context, recordCall(outcome));
               })
            << u"GET"_s << u"/anything/v2/pet/findByStatus"_s
            << jsonObject(R"({"args":{"status":["available","sold"]}})") << QJsonObject() << false;
    // This array is not exploded: both tags share one parameter, joined by a comma, and httpbin
    // reports a single string.
    QTest::newRow("findPetsByTags: query array, form; header parameter")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   PetApi::FindPetsByTagsParameters parameters;
                   parameters.tags = QStringList{ u"small dog"_s, u"indoor"_s };
                   parameters.xCorrelationId = u"req-1"_s;
                   api.findPetsByTags(parameters, context, recordCall(outcome));
               })
            << u"GET"_s << u"/anything/v2/pet/findByTags"_s
            << jsonObject(R"({"args":{"tags":"small dog,indoor"},
                             "headers":{"X-Correlation-Id":"req-1"}})")
            << QJsonObject() << false;
    // Each map entry becomes a parameter of its own, filter[name] and filter[status]. The
    // ampersand in "Rex & co" has to be escaped or it would end the value.
    QTest::newRow("searchPets: deepObject; cookie parameter")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   PetApi::SearchPetsParameters parameters;
                   parameters.filter = QMap<QString, QString>{ { u"name"_s, u"Rex & co"_s },
                                                               { u"status"_s, u"available"_s } };
                   parameters.session = u"abc"_s;
                   api.searchPets(parameters, context, recordCall(outcome));
               })
            << u"GET"_s << u"/anything/v2/pet/search"_s
            << jsonObject(R"({"args":{"filter[name]":"Rex & co","filter[status]":"available"},
                             "headers":{"Cookie":"theme=dark; session=abc"}})")
            << QJsonObject() << false;
    // The empty form shows that httpbin did not take the body for form data. The pet cannot be
    // read in the answer directly, because the body is compressed; operations() unpacks it and
    // compares it.
    QTest::newRow("addPet: JSON body, gzip, bearer token")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   api.addPet(samplePet(), context, recordCall(outcome));
               })
            << u"POST"_s << u"/anything/v2/pet"_s
            << jsonObject(R"({"form":{},"headers":{"Authorization":"Bearer tok-9",
                             "Content-Type":"application/json","Content-Encoding":"gzip"}})")
            << samplePet().asJsonObject() << false;
    QTest::newRow("updatePetWithForm: form-urlencoded body")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   UpdatePetWithFormRequest form;
                   form.setName(u"Bella Mae"_s);
                   form.setStatus(PetStatus::Value::Sold);
                   PetApi::UpdatePetWithFormParameters parameters;
                   parameters.body = form;
                   api.updatePetWithForm(42, parameters, context, recordCall(outcome));
               })
            << u"POST"_s << u"/anything/v2/pet/42"_s
            << jsonObject(R"({"form":{"name":"Bella Mae","status":"sold"},
                             "headers":{"Authorization":"Bearer tok-9",
                             "Content-Type":"application/x-www-form-urlencoded"}})")
            << QJsonObject() << false;
    // The lambda captures this because the path is filled in by initTestCase(). The type set on
    // the file shows up again in the data: URL, and the expected text is computed from m_upload,
    // so the bytes are checked as well.
    QTest::newRow("uploadFile: multipart with a file and a field")
            << Invocation([this](PetApi &api, QObject *context, Outcome &outcome) {
                   VelHttpFileElement file(m_uploadPath);
                   file.setMimeType(u"image/jpeg"_s);
                   UploadFileRequest upload;
                   upload.setAdditionalMetadata(u"portrait, 2024"_s);
                   upload.setFile(file);
                   PetApi::UploadFileParameters parameters;
                   parameters.body = upload;
                   api.uploadFile(42, parameters, context, recordCall(outcome));
               })
            << u"POST"_s << u"/anything/v2/pet/42/uploadImage"_s
            << QJsonObject{ { "form"_L1, jsonObject(R"({"additionalMetadata":"portrait, 2024"})") },
                            { "files"_L1,
                              QJsonObject{ { "file"_L1, u"data:image/jpeg;base64,"_s
                                                                + QString::fromLatin1(
                                                                        m_upload.toBase64()) } } },
                            { "headers"_L1, jsonObject(R"({"Authorization":"Bearer tok-9"})") } }
            << QJsonObject() << false;
    // The result is a file, which any bytes can be, so httpbin's JSON counts as a success here.
    // The callback takes the file as a second argument, so recordCall() does not fit.
    QTest::newRow("downloadImage: a file without Content-Disposition")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   api.downloadImage(
                           42, context,
                           [&outcome](const VelApiCall &call, const VelHttpFileElement &file) {
                               outcome.call = call;
                               outcome.file = file;
                               outcome.done = true;
                           });
               })
            << u"GET"_s << u"/anything/v2/pet/42/image"_s
            << jsonObject(R"({"headers":{"Api-Key":"k-123","Accept":"application/octet-stream"}})")
            << QJsonObject() << true;
    // Here the Authorization header must use the Basic scheme, although the client holds a bearer
    // token too.
    QTest::newRow("deletePet: basic authentication")
            << Invocation([](PetApi &api, QObject *context, Outcome &outcome) {
                   api.deletePet(42, context, recordCall(outcome));
               })
            << u"DELETE"_s << u"/anything/v2/pet/42"_s
            << jsonObject(R"({"headers":{"Authorization":"Basic dXNlcjpwYXNzd2Q="}})")
            << QJsonObject() << true;
}

void tst_PetApiHttpbin::operations()
{
    QFETCH(Invocation, invocation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, echo);
    QFETCH(QJsonObject, gzipBody);
    QFETCH(bool, decoded);

    const std::unique_ptr<Client> api = makeApi();
    QVERIFY(api);
    // Locals are destroyed in reverse order, so if the wait fails, the context goes before the
    // client, and a reply still running has no live context left for a callback that refers to
    // outcome.
    QObject context;
    Outcome outcome;
    invocation(api->pet(), &context, outcome);
    // Processes events until the callback has run; on a timeout the macro leaves the function, so
    // nothing below sees an empty outcome.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 30000);

    const VelApiCall &call = outcome.call;
    // These hold in every row, the undecodable ones included: transport and HTTP succeeded, and
    // only the conversion may fail.
    QCOMPARE(call.networkError(), QNetworkReply::NoError);
    QCOMPARE(call.httpStatus(), 200);
    QCOMPARE(call.method(), method);
    // An answer that is not the operation's result makes the call fail, with
    // the reason, rather than hand over an empty model as if it were one.
    const bool unconverted = call.failure() == VelApiCall::Failure::UndecodableBody
                             || call.failure() == VelApiCall::Failure::InvalidModel;
    QCOMPARE(unconverted, !decoded);
    QCOMPARE(call.isSuccess(), decoded);
    QCOMPARE(call.failureReason().isEmpty(), decoded);

    // A file-returning operation streams its body into the received file.
    const QByteArray answerBody = call.receivedFiles().isEmpty()
                                          ? call.responseBody()
                                          : call.receivedFiles().first().loadFromLocalFile();
    const QJsonObject answer = QJsonDocument::fromJson(answerBody).object();
    QCOMPARE(answer.value("method"_L1).toString(), method);
    QCOMPARE(QUrl(answer.value("url"_L1).toString()).path(), path);
    // Checks only the members a row names. Those other than headers are compared whole, so an
    // empty args or form means that nothing may be there.
    for (auto it = echo.constBegin(); it != echo.constEnd(); ++it) {
        if (it.key() != "headers"_L1) {
            QCOMPARE(jsonText(answer.value(it.key())), jsonText(it.value()));
            continue;
        }
        const QJsonObject headers = answer.value("headers"_L1).toObject();
        const QJsonObject expected = it.value().toObject();
        // Compared one by one, because httpbin also lists headers the row does not mention, such
        // as Host.
        for (auto header = expected.constBegin(); header != expected.constEnd(); ++header)
            QCOMPARE(headers.value(header.key()).toString(), header.value().toString());
    }
    // Left empty, the column switches this check off. Otherwise both JSON texts are written from
    // parsed objects, so key order and spacing in the sent body do not matter.
    if (!gzipBody.isEmpty()) {
        const QByteArray received = dataUrlBytes(answer.value("data"_L1).toString());
        const QByteArray body
                = VelHttpRequestWorker::decompressData(received, VelHttpRequestWorker::Gzip);
        QCOMPARE(jsonText(QJsonDocument::fromJson(body).object()), jsonText(gzipBody));
    }
    if (outcome.file.isSet()) {
        // No Content-Disposition: a temporary file under a fresh name in the
        // working directory, holding the body, which is not kept in memory too.
        QCOMPARE(QFileInfo(outcome.file.filename()).absolutePath(),
                 QDir(m_dir.path()).absolutePath());
        QVERIFY(outcome.file.isTemporary());
        QCOMPARE(outcome.file.loadFromLocalFile(), answerBody);
        QCOMPARE(call.responseBody(), QByteArray());
    }
}

void tst_PetApiHttpbin::callbackDroppedWithItsContext()
{
    // A callback whose context object is gone when the reply finishes is
    // dropped; the reply is still parsed and deleted.
    const std::unique_ptr<Client> api = makeApi();
    QVERIFY(api);
    auto context = std::make_unique<QObject>();
    bool called = false;
    // No event loop runs between this line and the reset below, so the callback cannot be
    // delivered while the context still exists.
    QNetworkReply *reply = api->pet().getPetById(1, context.get(), [&called] { called = true; });
    QVERIFY(reply);
    // Has to be connected before events are processed, or the destruction could be missed.
    QSignalSpy destroyed(reply, &QObject::destroyed);
    context.reset();
    // Waiting for the reply's destruction, not for a fixed time, gives the next check its meaning:
    // by then the reply has finished and can no longer trigger the callback.
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.size(), 1, 30000);
    QVERIFY(!called);
}

QTEST_GUILESS_MAIN(tst_PetApiHttpbin)
#include "tst_petapihttpbin.moc"
