// The client generated from swagger2wire.yaml against Stoplight Prism mocking
// the Swagger 2.0 document itself: Prism reads 2.0 on its own and validates
// every request against it, so each operation called here must pass without
// a finding, and its answer, made by Prism from the document, must convert
// into the result.
#include <Swagger2Wire/swagger2wire.h>

#include <filecontent.h>
#include <prismclients.h>
#include <prismmock.h>

#include <Velmora/velapicall.h>

#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace Swagger2Wire;
using namespace VelmoraPrism;
using Velmora::VelApiCall;
using Velmora::VelHttpFileElement;

namespace {

using Outcome = PrismOutcome;
using Clients = PrismClients;
using Invocation = PrismInvocation;

// The credentials of every scheme of the document.
void setCredentials(Velmora::VelBaseApi &api)
{
    // The whole set is installed for each row of operations_data(), so a row need not say which
    // scheme its operation uses. missingCredentials() is the one caller that goes without it.
    api.setApiKey(u"headerKey"_s, u"k-1"_s);
    api.setApiKey(u"queryKey"_s, u"q-1"_s);
    api.setUsername(u"ann"_s);
    api.setPassword(u"s3cret"_s);
    api.setBearerToken(u"tok-2"_s);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and the class relies on it:
// operations() fills m_called row by row, and everyOperationIsCalled() reads the list afterwards.
// Run by name alone, everyOperationIsCalled() finds the list empty and fails.
class tst_Swagger2Prism : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void operations_data();
    void operations();
    void everyOperationIsCalled();
    void missingCredentials();

private:
    // Makes one call and returns what came of it; credentials selects between setCredentials() and
    // no credentials at all.
    Outcome run(const Invocation &invocation, bool credentials);

    PrismMock m_prism{ QStringLiteral(VELMORA_PRISM_STATE_DIR) };
    // The directory and the upload file in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Empty until initTestCase() has written the file.
    QString m_uploadPath;
    // One entry per row of operations() whose call completed, in row order and possibly with
    // repeats.
    QStringList m_called;
};

// A QSKIP here skips every test function of the class, so a machine where Prism is not running
// reports a skip rather than a row of failures.
void tst_Swagger2Prism::initTestCase()
{
    if (!m_prism.isRunning())
        QSKIP(qPrintable(m_prism.skipReason()));
    QVERIFY(m_dir.isValid());
    m_uploadPath = m_dir.filePath(u"notes.txt"_s);
    // The file must exist before the uploadFile row runs, since that row passes nothing but its
    // path.
    QVERIFY(VelmoraTest::writeFile(m_uploadPath, "some notes"));
}

void tst_Swagger2Prism::init()
{
    // The setting lasts for one test function or row, which is why it is made in init() and not
    // once in initTestCase().
    QTest::failOnWarning();
}

Outcome tst_Swagger2Prism::run(const Invocation &invocation, bool credentials)
{
    // Without credentials a default-made Credentials takes the place of setCredentials, so no key,
    // user name or token is set.
    return callPrism(m_prism, m_dir.path(), invocation,
                     credentials ? setCredentials : PrismClients::Credentials());
}

// Each row stores a function and sends nothing itself. operations() fetches the function and hands
// it to run(), which supplies the clients and the outcome that capture() fills.
void tst_Swagger2Prism::operations_data()
{
    QTest::addColumn<Invocation>("invocation");

    QTest::newRow("getItem, every collectionFormat and location")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   ParamsApi::GetItemParameters parameters;
                   parameters.xTrace = u"t-1"_s;
                   // The first item contains a space: it has to arrive as part of one csv item,
                   // although a space is what separates the items of the ssv list below.
                   parameters.csv = QStringList{ u"a b"_s, u"c"_s };
                   parameters.ssv = QStringList{ u"x"_s, u"y"_s };
                   parameters.tsv = QStringList{ u"x"_s, u"y"_s };
                   parameters.pipes = QStringList{ u"x"_s, u"y"_s };
                   parameters.multi = QList<qint64>{ 1, 2 };
                   // Prism 5.14.2 stops with a TypeError when a header
                   // array of a 2.0 document is absent: both are sent.
                   parameters.xCodes = QList<qint64>{ 3, 4 };
                   parameters.xWords = QStringList{ u"one"_s, u"two"_s };
                   parameters.flag = true;
                   parameters.limit = 5;
                   // Zero is set explicitly, so the parameter is present with the value 0 rather
                   // than left out.
                   parameters.offset = 0;
                   clients.make<ParamsApi>().getItem(7, parameters, nullptr, capture(outcome));
               });
    QTest::newRow("createItem, a body parameter of the root")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   Item item;
                   item.setName(u"one"_s);
                   item.setNote(u"first"_s);
                   clients.make<BodiesApi>().createItem(item, nullptr, capture(outcome));
               });
    QTest::newRow("patchItems, a body in the operation's consumes")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   Item item;
                   item.setName(u"two"_s);
                   clients.make<BodiesApi>().patchItems({ item }, nullptr, capture(outcome));
               });
    QTest::newRow("submitForm, formData as a form")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   SubmitFormRequest form;
                   // The ampersand and the spaces have a meaning of their own in a form body. Sent
                   // unencoded, the ampersand would end the name field after "Rex ".
                   form.setName(u"Rex & Co"_s);
                   form.setCount(3);
                   // No csv or tsv field: Prism 5.14.2 reads a form field of
                   // a 2.0 document as an array only when it is repeated
                   // (multi); the wire test checks the other formats.
                   form.setSizes({ 1, 2 });
                   clients.make<BodiesApi>().submitForm(form, nullptr, capture(outcome));
               });
    QTest::newRow("uploadFile, multipart with a file")
            << Invocation([this](Clients &clients, Outcome &outcome) {
                   UploadFileRequest body;
                   // The lambda captures this and reads the path when the row runs, after
                   // initTestCase() has set it.
                   body.setFile(VelHttpFileElement(m_uploadPath));
                   body.setNote(u"summer"_s);
                   clients.make<BodiesApi>().uploadFile(body, nullptr, capture(outcome));
               });
    QTest::newRow("downloadFile, a file response")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   clients.make<FilesApi>().downloadFile(u"a.bin"_s, nullptr, capture(outcome));
               });
    QTest::newRow("getReport, a file response of text")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   clients.make<FilesApi>().getReport(7, nullptr, capture(outcome));
               });
    QTest::newRow("basicCall") << Invocation([](Clients &clients, Outcome &outcome) {
        clients.make<AuthApi>().basicCall(nullptr, capture(outcome));
    });
    QTest::newRow("queryKeyCall") << Invocation([](Clients &clients, Outcome &outcome) {
        clients.make<AuthApi>().queryKeyCall(nullptr, capture(outcome));
    });
    QTest::newRow("oauthCall") << Invocation([](Clients &clients, Outcome &outcome) {
        clients.make<AuthApi>().oauthCall(nullptr, capture(outcome));
    });
    QTest::newRow("globalKeyCall, the document's security")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   // missingCredentials() repeats this call without the key, so the two together
                   // show that the key is what makes it pass.
                   clients.make<AuthApi>().globalKeyCall(nullptr, capture(outcome));
               });
}

void tst_Swagger2Prism::operations()
{
    QFETCH(Invocation, invocation);

    const Outcome outcome = run(invocation, true);
    // Checked first, because the call in the outcome means something only once the callback has
    // run.
    QVERIFY(outcome.done);
    const VelApiCall &call = outcome.call;
    // Recorded before the checks below, so that an operation Prism objects to fails here and is
    // not reported a second time by everyOperationIsCalled().
    m_called.append(call.operation());
    // Findings are looked at before isSuccess(), so a refused request is reported with Prism's own
    // explanation and not just as a failed call.
    const QString findings = PrismMock::findings(call.responseHeaders(), call.responseBody());
    QVERIFY2(findings.isEmpty(),
             qPrintable(u"Prism found fault with %1:\n%2\n(Prism's log: %3)"_s.arg(
                     call.operation(), findings, m_prism.logPath())));
    QVERIFY2(call.isSuccess(), qPrintable(call.failureReason()));
    // Integer division accepts the whole success class: 200, 201 and 204 all give 2.
    QCOMPARE(call.httpStatus() / 100, 2);
}

// Every operation of the document is among the rows above.
void tst_Swagger2Prism::everyOperationIsCalled()
{
    // The generated classes list their own operations, so one added to the document without a row
    // above makes the comparison fail.
    QStringList all;
    all << ParamsApi().operations() << BodiesApi().operations() << FilesApi().operations()
        << AuthApi().operations();
    all.sort();
    QStringList called = m_called;
    // Several rows may call one operation, and rows follow another order than the classes do;
    // removing repeats and sorting both lists leaves just the names to compare.
    called.removeDuplicates();
    called.sort();
    QCOMPARE(called, all);
}

// Without the API key of the document's requirement Prism refuses the
// call, and the refusal reaches the callback as a failure.
void tst_Swagger2Prism::missingCredentials()
{
    // The false at the end of this call is the whole difference from the globalKeyCall row of
    // operations_data().
    const Outcome outcome = run(
            [](Clients &clients, Outcome &result) {
                clients.make<AuthApi>().globalKeyCall(nullptr, capture(result));
            },
            false);
    QVERIFY(outcome.done);
    QCOMPARE(outcome.call.httpStatus(), 401);
    QCOMPARE(outcome.call.failure(), VelApiCall::Failure::HttpStatus);
}

// The network calls need the event loop of a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(tst_Swagger2Prism)
#include "tst_swagger2prism.moc"
