// The example's client object against Stoplight Prism mocking petstore.yaml. Prism
// validates every request against the document, answering 422 with the
// violations when one does not match it and 401 when its security is
// missing; otherwise it answers with the document's examples, which each
// operation must decode into its model.

#include <prismmock.h>

#include <Petstore/client.h>
#include <Petstore/updatepetwithformrequest.h>
#include <Petstore/uploadfilerequest.h>

#include <Velmora/velapicall.h>
#include <Velmora/velhttpfileelement.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Petstore;
using namespace Velmora;
using namespace VelmoraPrism;

namespace {

// The record every callback receives. Only this alias and observe() depend
// on its type.
using CallRecord = VelApiCall;

// What the test checks of a finished call.
struct Observed
{
    QString operation;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    int httpStatus = 0;
    QHttpHeaders responseHeaders;
    QByteArray responseBody;
    bool resultDecoded = false;
    QString errorString;
};

// Takes the values out of the call, so that a test can read them after run() has destroyed the
// client that made it.
Observed observe(const CallRecord &call)
{
    Observed observed;
    observed.operation = call.operation();
    observed.networkError = call.networkError();
    observed.httpStatus = call.httpStatus();
    observed.responseHeaders = call.responseHeaders();
    observed.responseBody = call.responseBody();
    observed.resultDecoded = call.isSuccess();
    observed.errorString = call.failureReason();
    return observed;
}

// What an operation's callback received; the typed result as JSON, null
// when the result was default-constructed.
struct Outcome
{
    // Set last by the callbacks, and what run() waits for: once it is true the other fields are
    // filled in.
    bool done = false;
    Observed call;
    QJsonValue result;
};

// Null marks a pet without content, which keeps "no result" apart from a decoded object.
QJsonValue resultJson(const Pet &pet)
{
    return pet.isSet() ? QJsonValue(pet.asJsonObject()) : QJsonValue();
}

QJsonValue resultJson(const QList<Pet> &pets)
{
    // An empty list counts as no result as well. The list operations here expect TwoPets, so an
    // empty answer cannot pass for theirs.
    if (pets.isEmpty())
        return {};
    QJsonArray array;
    for (const Pet &pet : pets)
        array.append(pet.asJsonObject());
    return array;
}

// A received file as its path and its bytes.
QJsonValue resultJson(const VelHttpFileElement &file)
{
    if (!file.isSet())
        return {};
    // The path is made absolute to match the one operationCases() builds. Latin-1 maps each byte
    // to one character, so the contents can be compared as text without losing a byte. The file is
    // read while the callback runs.
    return QJsonObject{ { "file"_L1, QFileInfo(file.filename()).absoluteFilePath() },
                        { "bytes"_L1, QString::fromLatin1(file.loadFromLocalFile()) } };
}

// Result has to be named by the caller, as in capture<Pet>(outcome), since it cannot be deduced
// from the argument. The callback keeps a reference, so outcome must stay alive until the call has
// finished.
template<typename Result>
auto capture(Outcome &outcome)
{
    return [&outcome](const CallRecord &call, const Result &result) {
        outcome.call = observe(call);
        outcome.result = resultJson(result);
        outcome.done = true;
    };
}

// For an operation without a result.
auto captureCall(Outcome &outcome)
{
    // Leaves the result null, which is what the deletePet row expects.
    return [&outcome](const CallRecord &call) {
        outcome.call = observe(call);
        outcome.done = true;
    };
}

QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Text with no array at the top gives an object, and an empty one if the text cannot be
    // parsed.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Gives both sides of a comparison as text, so that a failed test prints the JSON itself. Objects
// keep their keys sorted, so the order of members in the examples does not matter.
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A document holds only an array or an object, so a single value is wrapped in an array: null
    // becomes [null].
    return QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
}

// The examples of petstore.yaml that Prism answers with: schema Pet's, and
// TwoPets for the operations that return a list.
const char *const Bella = R"({"id":4,"category":{"id":1,"name":"Dogs"},"name":"Bella",
    "photoUrls":["https://petstore.example/photos/bella.jpg"],"tags":["friendly","small"],
    "status":"available"})";
const char *const TwoPets = R"([{"id":1,"category":{"id":2,"name":"Cats"},"name":"Rex",
    "photoUrls":[],"tags":["indoor"],"status":"sold"},
    {"id":4,"category":{"id":1,"name":"Dogs"},"name":"Bella",
    "photoUrls":["https://petstore.example/photos/bella.jpg"],"tags":["friendly","small"],
    "status":"available"}])";

// The same pet as Bella but without an id, which is left unset.
Pet samplePet()
{
    Category dogs;
    dogs.setId(1);
    dogs.setName(u"Dogs"_s);
    Pet pet;
    pet.setName(u"Bella"_s);
    pet.setCategory(dogs);
    pet.setPhotoUrls({ u"https://petstore.example/photos/bella.jpg"_s });
    pet.setTags({ u"friendly"_s, u"small"_s });
    pet.setStatus(PetStatus::Value::Available);
    return pet;
}

using Invocation = std::function<void(PetApi &, Outcome &)>;

// One call of an operation that Prism must accept.
struct OperationCase
{
    // Name of the data row. Several rows may share an operation, so this and not the operation
    // tells them apart.
    const char *row;
    QString operation;
    Invocation invoke;
    int status;
    QJsonValue result;
};

// Bits that can be combined: 1, 2 and 4 add up to 7. Taking one away from all, as in
// AllCredentials & ~ApiKey, leaves 6, which is Bearer and Basic.
enum Credential { NoCredentials = 0, ApiKey = 1, Bearer = 2, Basic = 4, AllCredentials = 7 };

constexpr int ReplyTimeoutMs = 30000;

} // namespace

// Needed for the column that carries the call itself from the data functions to the tests.
Q_DECLARE_METATYPE(Invocation)

class tst_PetstorePrism : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void everyOperationIsChecked();
    void operations_data();
    void operations();
    void refusals_data();
    void refusals();

private:
    QList<OperationCase> operationCases() const;
    std::unique_ptr<Client> makeApi(int credentials) const;
    Outcome run(const Invocation &invocation, int credentials) const;

    // Reads the state directory when the test object is constructed, so the server must have been
    // started before this program.
    PrismMock m_prism{ QStringLiteral(VELMORA_PRISM_STATE_DIR) };
    // Receives the upload and the downloaded file, and is removed with its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_uploadPath;
};

void tst_PetstorePrism::initTestCase()
{
    // A skip in initTestCase() skips all test functions, so without a server the program reports
    // the reason instead of a row of timeouts.
    if (!m_prism.isRunning())
        QSKIP(qPrintable(m_prism.skipReason()));
    QVERIFY(m_dir.isValid());
    // The upload lies beside the working directory, where downloadImage
    // writes its answer under the same name.
    m_uploadPath = m_dir.filePath(u"upload/bella.ppm"_s);
    QVERIFY(QDir(m_dir.path()).mkdir(u"upload"_s));
    // Closed by its destructor at the end of this function, which also writes out what is
    // buffered; the upload rows then find the whole file.
    QFile upload(m_uploadPath);
    QVERIFY(upload.open(QIODevice::WriteOnly));
    QVERIFY(upload.write("P3 1 1 255 200 120 40\n") > 0);
}

void tst_PetstorePrism::init()
{
    // Lasts for one test function run only, so it is renewed here before each of them. It also
    // turns the warning that run() gives after a timeout into a failure.
    QTest::failOnWarning();
}

// Prism serves the document's paths from its root: it does not take the
// base path /v2 of the document's server, so every operation goes to
// Prism's root. Request compression stays off: the document does not say
// that the server accepts a coded request body, and Prism does not.
std::unique_ptr<Client> tst_PetstorePrism::makeApi(int credentials) const
{
    // A new client for each call, so no credential or setting carries over from one row to the
    // next.
    auto api = std::make_unique<Client>();
    api->setBaseUrl(QUrl(u"http://127.0.0.1:%1"_s.arg(m_prism.port())),
                    VelBaseApi::DocumentedPath::Drop);
    // Each bit is tested on its own. A credential whose bit is missing is not set at all, which is
    // how the refusal rows provoke a 401.
    if (credentials & ApiKey)
        api->setApiKey(u"api_key"_s, u"k-123"_s);
    if (credentials & Bearer)
        api->setBearerToken(u"tok-9"_s);
    if (credentials & Basic) {
        api->setUsername(u"user"_s);
        api->setPassword(u"passwd"_s);
    }
    // A cookie common to all requests. The searchPets row adds its session cookie to it, and both
    // have to arrive.
    api->setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"theme=dark"_s);
    api->setResponseCompressionEnabled(true);
    // A downloaded file lands here; the downloadImage row expects its path in this directory.
    api->setWorkingDirectory(m_dir.path());
    return api;
}

Outcome tst_PetstorePrism::run(const Invocation &invocation, int credentials) const
{
    // Must live until the wait is over, since the call in flight belongs to its API object.
    const std::unique_ptr<Client> api = makeApi(credentials);
    Outcome outcome;
    invocation(api->pet(), outcome);
    // Runs the event loop while waiting, without which no reply could arrive, and returns as soon
    // as the callback has set done.
    if (!QTest::qWaitFor([&outcome] { return outcome.done; }, ReplyTimeoutMs))
        qWarning("no answer from Prism within %d ms; its log: %s", ReplyTimeoutMs,
                 qPrintable(m_prism.logPath()));
    // After a timeout this comes back with done still false, so callers check done before they
    // look at anything else.
    return outcome;
}

QList<OperationCase> tst_PetstorePrism::operationCases() const
{
    // A local copy for the lambdas to capture by value, so the stored calls hold the path itself
    // and no pointer to the test object.
    const QString uploadPath = m_uploadPath;
    // Used twice: operations_data() makes a test row of each entry, and everyOperationIsChecked()
    // collects their operation names. A new operation therefore needs one entry here and nothing
    // else. The expected results are the document's fixed examples and do not depend on what a
    // call sends; the request itself is judged by Prism's validation.
    return {
        { "getPetById: path parameter, API key in a header", u"getPetById"_s,
          [](PetApi &api, Outcome &outcome) { api.getPetById(4, &api, capture<Pet>(outcome)); },
          200, json(Bella) },
        { "findPetsByStatus: query array, form, exploded", u"findPetsByStatus"_s,
          [](PetApi &api, Outcome &outcome) {
              // Exploded, so each value repeats the name: status=available&status=sold.
              PetApi::FindPetsByStatusParameters parameters;
              parameters.status
                      = QList<PetStatus>{ PetStatus::Value::Available, PetStatus::Value::Sold };
              api.findPetsByStatus(parameters, &api, capture<QList<Pet>>(outcome));
          },
          200, json(TwoPets) },
        { "findPetsByTags: query array, form, not exploded; header parameter", u"findPetsByTags"_s,
          [](PetApi &api, Outcome &outcome) {
              PetApi::FindPetsByTagsParameters parameters;
              // Not exploded, so a comma separates the values. The comma inside "indoor, quiet"
              // must be encoded, or the two tags would read as three.
              parameters.tags = QStringList{ u"small dog"_s, u"indoor, quiet"_s };
              parameters.xCorrelationId = u"req-1"_s;
              api.findPetsByTags(parameters, &api, capture<QList<Pet>>(outcome));
          },
          200, json(TwoPets) },
        { "searchPets: deepObject query; cookie parameter beside a common cookie", u"searchPets"_s,
          [](PetApi &api, Outcome &outcome) {
              PetApi::SearchPetsParameters parameters;
              // Each entry goes out under its own bracketed name, such as filter[category]. The
              // ampersand in "Dogs & Cats" must be encoded, since a bare one would end the
              // parameter.
              parameters.filter = QMap<QString, QString>{ { u"category"_s, u"Dogs & Cats"_s },
                                                          { u"status"_s, u"available"_s } };
              // Travels in the Cookie header, beside the theme cookie that makeApi() sets.
              parameters.session = u"7f3a-demo"_s;
              api.searchPets(parameters, &api, capture<QList<Pet>>(outcome));
          },
          200, json(TwoPets) },
        { "addPet: JSON body, bearer token", u"addPet"_s,
          [](PetApi &api, Outcome &outcome) {
              api.addPet(samplePet(), &api, capture<Pet>(outcome));
          },
          200, json(Bella) },
        { "updatePetWithForm: form-urlencoded body", u"updatePetWithForm"_s,
          [](PetApi &api, Outcome &outcome) {
              // The answer is still the example named Bella, not "Bella Mae": the mock stores
              // nothing, and this row tests the encoding of the form.
              UpdatePetWithFormRequest form;
              form.setName(u"Bella Mae"_s);
              form.setStatus(PetStatus::Value::Sold);
              PetApi::UpdatePetWithFormParameters parameters;
              parameters.body = form;
              api.updatePetWithForm(4, parameters, &api, capture<Pet>(outcome));
          },
          200, json(Bella) },
        { "uploadFile: multipart with a field and a file", u"uploadFile"_s,
          [uploadPath](PetApi &api, Outcome &outcome) {
              // The file is given by its path, so it must still exist when the call is made;
              // initTestCase() wrote it.
              VelHttpFileElement file(uploadPath);
              file.setMimeType(u"image/x-portable-pixmap"_s);
              UploadFileRequest upload;
              upload.setAdditionalMetadata(u"portrait, summer 2024"_s);
              upload.setFile(file);
              PetApi::UploadFileParameters parameters;
              parameters.body = upload;
              api.uploadFile(4, parameters, &api, capture<Pet>(outcome));
          },
          200, json(Bella) },
        { "downloadImage: a file named by Content-Disposition", u"downloadImage"_s,
          [](PetApi &api, Outcome &outcome) {
              // The file name comes from the answer and the directory from the client. It has the
              // same name as the upload, which lies one directory deeper and so is not
              // overwritten.
              api.downloadImage(4, &api, capture<VelHttpFileElement>(outcome));
          },
          200,
          QJsonObject{ { "file"_L1, QDir(m_dir.path()).absoluteFilePath(u"bella.ppm"_s) },
                       { "bytes"_L1, u"P3 1 1 255 200 120 40\n"_s } } },
        // Optional parameters and bodies left out send nothing for them.
        { "findPetsByStatus without a status", u"findPetsByStatus"_s,
          [](PetApi &api, Outcome &outcome) {
              // The overload without a parameters object, which sends no status at all.
              api.findPetsByStatus(&api, capture<QList<Pet>>(outcome));
          },
          200, json(TwoPets) },
        { "findPetsByTags without tags or correlation id", u"findPetsByTags"_s,
          [](PetApi &api, Outcome &outcome) {
              api.findPetsByTags(&api, capture<QList<Pet>>(outcome));
          },
          200, json(TwoPets) },
        { "searchPets without a filter or session", u"searchPets"_s,
          [](PetApi &api, Outcome &outcome) { api.searchPets(&api, capture<QList<Pet>>(outcome)); },
          200, json(TwoPets) },
        { "updatePetWithForm without a body", u"updatePetWithForm"_s,
          [](PetApi &api, Outcome &outcome) {
              api.updatePetWithForm(4, &api, capture<Pet>(outcome));
          },
          200, json(Bella) },
        { "updatePetWithForm with neither field", u"updatePetWithForm"_s,
          [](PetApi &api, Outcome &outcome) {
              PetApi::UpdatePetWithFormParameters parameters;
              // Not the same as the row before: the body is present here but has no field set,
              // whereas there no body was given.
              parameters.body = UpdatePetWithFormRequest();
              api.updatePetWithForm(4, parameters, &api, capture<Pet>(outcome));
          },
          200, json(Bella) },
        { "uploadFile with the file alone", u"uploadFile"_s,
          [uploadPath](PetApi &api, Outcome &outcome) {
              UploadFileRequest upload;
              // Leaves out the other field and sets no MIME type, unlike the fuller uploadFile
              // row.
              upload.setFile(VelHttpFileElement(uploadPath));
              PetApi::UploadFileParameters parameters;
              parameters.body = upload;
              api.uploadFile(4, parameters, &api, capture<Pet>(outcome));
          },
          200, json(Bella) },
        { "deletePet: basic authentication, no content", u"deletePet"_s,
          [](PetApi &api, Outcome &outcome) { api.deletePet(4, &api, captureCall(outcome)); }, 204,
          QJsonValue() },
    };
}

void tst_PetstorePrism::everyOperationIsChecked()
{
    QStringList checked;
    for (const OperationCase &row : operationCases())
        checked.append(row.operation);
    // The names the generated class itself reports. Comparing whole lists works both ways: an
    // operation without a row fails, and so does a row whose name the class does not know.
    QStringList operations = PetApi().operations();
    operations.sort();
    checked.sort();
    // Operations such as findPetsByStatus have more than one row but count once here.
    checked.removeDuplicates();
    QCOMPARE(checked, operations);
}

void tst_PetstorePrism::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Invocation>("invocation");
    QTest::addColumn<int>("status");
    // The typed result as JSON: the document's example Prism answers with.
    QTest::addColumn<QJsonValue>("result");

    for (const OperationCase &row : operationCases())
        QTest::newRow(row.row) << row.operation << row.invoke << row.status << row.result;
}

void tst_PetstorePrism::operations()
{
    QFETCH(QString, operation);
    QFETCH(Invocation, invocation);
    QFETCH(int, status);
    QFETCH(QJsonValue, result);

    // Sends all credentials with each operation, so that none is refused for want of the one it
    // requires.
    const Outcome outcome = run(invocation, AllCredentials);
    QVERIFY(outcome.done);
    const Observed &call = outcome.call;
    const QString findings = PrismMock::findings(call.responseHeaders, call.responseBody);
    // Checked before the status, so that a failure shows Prism's explanation rather than a bare
    // difference between two numbers.
    QVERIFY2(findings.isEmpty(),
             qPrintable(u"Prism found fault with %1:\n%2\n(Prism's log: %3)"_s.arg(
                     operation, findings, m_prism.logPath())));
    QCOMPARE(call.operation, operation);
    QCOMPARE(call.networkError, QNetworkReply::NoError);
    QCOMPARE(call.httpStatus, status);
    // A 200 is not enough: the body must also have been decoded into the operation's type. The
    // reason given by the call is printed if not.
    QVERIFY2(call.resultDecoded, qPrintable(call.errorString));
    QCOMPARE(call.errorString, QString());
    // Compared as text through jsonText(), so an operation without a result compares [null] with
    // [null].
    QCOMPARE(jsonText(outcome.result), jsonText(result));
}

void tst_PetstorePrism::refusals_data()
{
    QTest::addColumn<Invocation>("invocation");
    QTest::addColumn<int>("credentials");
    QTest::addColumn<int>("status");
    // A text among Prism's findings that names what was wrong.
    QTest::addColumn<QString>("finding");

    // The bearer token and the basic credentials are still sent, so the 401 shows that they do not
    // make up for the missing key. The expression is already an int, the type of its column; the
    // bare enumerators in the rows below need a cast for that.
    QTest::newRow("getPetById without its API key") << Invocation(
            [](PetApi &api, Outcome &outcome) { api.getPetById(4, &api, capture<Pet>(outcome)); })
                                                    << (AllCredentials & ~ApiKey) << 401
                                                    << u"security requirements"_s;
    QTest::newRow("deletePet without basic credentials") << Invocation(
            [](PetApi &api, Outcome &outcome) { api.deletePet(4, &api, captureCall(outcome)); })
                                                         << int(NoCredentials) << 401
                                                         << u"security requirements"_s;
    QTest::newRow("addPet with a pet that lacks its required members")
            << Invocation([](PetApi &api, Outcome &outcome) {
                   // Has tags but no name, so the client must send it as it is for Prism to find
                   // the fault.
                   Pet incomplete;
                   incomplete.setTags({ u"nameless"_s });
                   api.addPet(incomplete, &api, capture<Pet>(outcome));
               })
            << int(AllCredentials) << 422
            << u"Error at body: Request body must have required property 'name'"_s;
}

// A request Prism refuses reaches the callback once, as a failure that
// keeps Prism's answer: never as a default-constructed success.
void tst_PetstorePrism::refusals()
{
    QFETCH(Invocation, invocation);
    QFETCH(int, credentials);
    QFETCH(int, status);
    QFETCH(QString, finding);

    const Outcome outcome = run(invocation, credentials);
    QVERIFY(outcome.done);
    const Observed &call = outcome.call;
    QCOMPARE(call.httpStatus, status);
    // Qt reports 401 and 422 as network errors too, so a refusal shows in both the status and the
    // error.
    QVERIFY(call.networkError != QNetworkReply::NoError);
    QVERIFY(!call.resultDecoded);
    QVERIFY(!call.errorString.isEmpty());
    // The callback still receives a Pet, but a default-constructed one, which resultJson() turns
    // into null; for deletePet the result was not touched.
    QCOMPARE(jsonText(outcome.result), jsonText(QJsonValue()));
    const QString findings = PrismMock::findings(call.responseHeaders, call.responseBody);
    // Looks for a part of the text, because the findings also hold the status and title and may
    // list more than one violation.
    QVERIFY2(findings.contains(finding), qPrintable(findings));
}

QTEST_GUILESS_MAIN(tst_PetstorePrism)
#include "tst_petstoreprism.moc"
