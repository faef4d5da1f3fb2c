// The client generated from wiretest.yaml against Stoplight Prism mocking the
// same document: Prism validates every request against the description, so
// each operation called here must pass without a finding, and its answer,
// made by Prism from the document's schemas, must decode into the result.
#include <WireTest/wiretest.h>

#include <filecontent.h>
#include <prismclients.h>
#include <prismmock.h>

#include <Velmora/velapicall.h>

#include <QtCore/qdir.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace WireTest;
using namespace VelmoraPrism;
using Velmora::VelApiCall;
using Velmora::VelHttpFileElement;

namespace {

using Outcome = PrismOutcome;
using Clients = PrismClients;
using Invocation = PrismInvocation;

// The credentials of the document's schemes.
void setCredentials(Velmora::VelBaseApi &api)
{
    // The first argument is the name of the scheme, by which the client finds the key, not
    // necessarily the name of a header. Key and token are set together, so one function serves all
    // rows, whichever of the two an operation asks for.
    api.setApiKey(u"headerKey"_s, u"k-1"_s);
    api.setBearerToken(u"tok-2"_s);
}

} // namespace

// Each data row holds a function that makes one call. operations() runs it through run(), judges
// the outcome and notes the operation's name in m_called, which everyOperationIsCalled() compares
// with the full list at the end.
class tst_WireTestPrism : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void operations_data();
    void operations();
    // Qt Test runs the slots in the order of their declaration, so this one must stay after
    // operations(), which fills m_called. Run alone, it finds the list empty and fails.
    void everyOperationIsCalled();
    void missingCredentials();

private:
    Outcome run(const Invocation &invocation, bool credentials);

    // Constructed together with the test object, so initTestCase() can already ask whether the
    // mock is running.
    PrismMock m_prism{ QStringLiteral(VELMORA_PRISM_STATE_DIR) };
    QTemporaryDir m_dir;
    QString m_uploadPath;
    // Names of the operations called so far, in the order of the rows. It grows over all rows of
    // operations() and is not cleared in init(), since everyOperationIsCalled() needs the sum.
    QStringList m_called;
};

void tst_WireTestPrism::initTestCase()
{
    // QSKIP in initTestCase() skips all test functions, so a machine without a running Prism
    // reports a skipped test with the reason, not a failed one.
    if (!m_prism.isRunning())
        QSKIP(qPrintable(m_prism.skipReason()));
    QVERIFY(m_dir.isValid());
    m_uploadPath = m_dir.filePath(u"picture.png"_s);
    // The escape \x89 ends before the P, which is no hexadecimal digit, so the file starts with
    // the byte 0x89 followed by the letters PNG. The row for uploadFiles sends this file.
    QVERIFY(VelmoraTest::writeFile(m_uploadPath, "\x89PNG not really"));
}

void tst_WireTestPrism::init()
{
    // A warning logged during a call fails the test even if the call succeeds. The setting lasts
    // for the current test only, so it is made anew before each one.
    QTest::failOnWarning();
}

Outcome tst_WireTestPrism::run(const Invocation &invocation, bool credentials)
{
    // Without credentials an empty PrismClients::Credentials is passed in place of the function,
    // so neither key nor token is set on the client.
    return callPrism(m_prism, m_dir.path(), invocation,
                     credentials ? setCredentials : PrismClients::Credentials());
}

void tst_WireTestPrism::operations_data()
{
    // The column holds a function, not data, because each operation has its own parameter types
    // and result type. The outcome is what the rows have in common.
    QTest::addColumn<Invocation>("invocation");

    QTest::newRow("getItem, every parameter location and style")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   ParamsApi::GetItemParameters parameters;
                   parameters.trace = u"t-1"_s;
                   parameters.limit = 5;
                   // The space in the first item has to be encoded in the request and come back as
                   // part of the same item. The slash and the colon in raw below are reserved
                   // characters in a URL.
                   parameters.tags = QStringList{ u"a b"_s, u"c"_s };
                   parameters.ids = QList<qint64>{ 1, 2 };
                   parameters.spaced = QStringList{ u"x"_s, u"y"_s };
                   parameters.piped = QStringList{ u"x"_s, u"y"_s };
                   parameters.filter = QMap<QString, QString>{ { u"a"_s, u"1"_s } };
                   parameters.raw = u"a/b:c"_s;
                   parameters.xColors = QStringList{ u"red"_s, u"blue"_s };
                   parameters.session = u"s1"_s;
                   // The 7 is passed on its own, outside the parameters struct. No context object
                   // is given, and capture() supplies the callback that stores the finished call
                   // in outcome, where operations() reads it.
                   clients.client<WireTest::Client>().params().getItem(7, parameters, nullptr,
                                                                       capture(outcome));
               });
    QTest::newRow("pathStyles, label and matrix path parameters")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   // One item per array: Prism 5.14.2 stops with a TypeError
                   // in its label and matrix deserializers when a path value
                   // holds a comma (/styles/.a,b/...). The wire test checks
                   // the multi-item forms.
                   clients.client<WireTest::Client>().params().pathStyles(
                           { u"a"_s }, { u"c"_s }, { { u"x"_s, 1 }, { u"y"_s, 2 } }, nullptr,
                           capture(outcome));
               });
    QTest::newRow("createItem, JSON body") << Invocation([](Clients &clients, Outcome &outcome) {
        Item item;
        item.setId(1);
        item.setName(u"one"_s);
        item.setKind_(Kind2(Kind2::Value::Fancy));
        clients.client<WireTest::Client>().bodies().createItem(item, nullptr, capture(outcome));
    });
    QTest::newRow("replaceItems, optional JSON array")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   Item item;
                   item.setId(2);
                   // The body is optional here, so it is a member of the parameters struct,
                   // whereas createItem() takes its body as an argument.
                   BodiesApi::ReplaceItemsParameters parameters;
                   parameters.body = QList<Item>{ item };
                   // Deprecated: called on purpose.
                   QT_WARNING_PUSH
                   QT_WARNING_DISABLE_DEPRECATED
                   clients.client<WireTest::Client>().bodies().replaceItems(parameters, nullptr,
                                                                            capture(outcome));
                   // Ends the suppression right after the call, so a deprecated call in a later
                   // row still draws the compiler's warning.
                   QT_WARNING_POP
               });
    QTest::newRow("submitForm, form-urlencoded with encoding") << Invocation([](Clients &clients,
                                                                                Outcome &outcome) {
        SubmitFormRequest form;
        // The ampersand separates fields in a form body. Sent unencoded, it would end the name
        // after Rex and start another field with Co.
        form.setName(u"Rex & Co"_s);
        form.setCount(3);
        // One color: Prism 5.14.2 takes the comma between the
        // items of a non-exploded form array for a reserved
        // character in a value (the wire test checks red,green).
        form.setColors({ u"red"_s });
        clients.client<WireTest::Client>().bodies().submitForm(form, nullptr, capture(outcome));
    });
    // The lambda captures this because the path of the file is a member. It is read when the row
    // is run, after initTestCase() has written the file.
    QTest::newRow("uploadFiles, multipart") << Invocation([this](Clients &clients,
                                                                 Outcome &outcome) {
        UploadFilesRequest body;
        body.setNote(u"summer"_s);
        // No meta: Prism 5.14.2 reads an application/json part
        // as text, not as the object it holds (the wire test
        // checks the part).
        body.setFile(VelHttpFileElement(m_uploadPath));
        // No tags: Prism 5.14.2 reads the parts of one name as
        // a single value, not as the array that one part per
        // item stands for (RFC 7578, section 4.3), and refuses
        // it (the wire test checks the parts).
        clients.client<WireTest::Client>().bodies().uploadFiles(body, nullptr, capture(outcome));
    });
    QTest::newRow("submitChoice, a oneOf body as form fields") << Invocation([](Clients &clients,
                                                                                Outcome &outcome) {
        ByCode byCode;
        byCode.setCode(42);
        byCode.setNote(u"by code"_s);
        // The union gets one of its alternatives, ByCode, which is filled before it is handed
        // over.
        SubmitChoiceRequest body;
        body.setByCode(byCode);
        clients.client<WireTest::Client>().bodies().submitChoice(body, nullptr, capture(outcome));
    });
    QTest::newRow("submitNestedChoice, unions within unions as form fields")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   // Built from the inside out, ByName into NameOrNested and that into
                   // NestedChoice, so that each union receives an alternative that is already
                   // filled.
                   ByName byName;
                   byName.setName(u"Rex"_s);
                   NameOrNested nameOrNested;
                   nameOrNested.setByName(byName);
                   NestedChoice body;
                   body.setNameOrNested(nameOrNested);
                   clients.client<WireTest::Client>().bodies().submitNestedChoice(body, nullptr,
                                                                                  capture(outcome));
               });
    QTest::newRow("submitChoiceAsMultipart, an anyOf body as parts")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   ByName byName;
                   byName.setName(u"Rex"_s);
                   // The multipart form of the operation has a body class of its own, unlike
                   // postRecordAsForm() below, which takes the same Item as postRecord().
                   SubmitChoiceRequestAsMultipart body;
                   body.setByName(byName);
                   clients.client<WireTest::Client>().bodies().submitChoiceAsMultipart(
                           body, nullptr, capture(outcome));
               });
    QTest::newRow("clashingNames, parameter names that meet")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   // Four values are passed as arguments and three as members of this struct. The
                   // prefix in queryId and queryBody keeps these two apart from the 7 and the
                   // note, which are passed separately.
                   ParamsApi::ClashingNamesParameters parameters;
                   parameters.queryId = u"q"_s;
                   parameters.queryBody = u"b"_s;
                   parameters.order = OrderParameter(OrderParameter::Value::Asc);
                   NoteRequest note;
                   note.setText(u"t"_s);
                   clients.client<WireTest::Client>().params().clashingNames(
                           7, u"cb"_s, u"h"_s, note, parameters, nullptr, capture(outcome));
               });
    QTest::newRow("sendCookies, exploded form cookies")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   ParamsApi::SendCookiesParameters parameters;
                   parameters.primitive = u"blue"_s;
                   // In the exploded form style of OpenAPI an array repeats its name for each
                   // item, here once for blue and once for black, while an object contributes its
                   // properties under their own names.
                   parameters.array = QStringList{ u"blue"_s, u"black"_s };
                   SendCookiesObject object;
                   object.setName(u"Rex"_s);
                   parameters.object = object;
                   clients.client<WireTest::Client>().params().sendCookies(parameters, nullptr,
                                                                           capture(outcome));
               });
    QTest::newRow("checkItem, statuses without content") << Invocation([](Clients &clients,
                                                                          Outcome &outcome) {
        clients.client<WireTest::Client>().responses().checkItem(3, nullptr, capture(outcome));
    });
    QTest::newRow("putBlob, octet-stream") << Invocation([](Clients &clients, Outcome &outcome) {
        // The length is given so that the bytes are counted, not read up to a terminating zero.
        // Binary data that contains a zero byte would otherwise be cut short.
        clients.client<WireTest::Client>().bodies().putBlob(QByteArray("\x01\x02\x03", 3), nullptr,
                                                            capture(outcome));
    });
    QTest::newRow("postNote, text/plain both ways")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   clients.client<WireTest::Client>().bodies().postNote(u"a note"_s, nullptr,
                                                                        capture(outcome));
               });
    // This row and the three after it send a record in different media types, each by its own
    // method: an Item as JSON or as a form, a string as text and a byte array as binary.
    QTest::newRow("postRecord, JSON by default") << Invocation([](Clients &clients,
                                                                  Outcome &outcome) {
        Item item;
        item.setId(5);
        clients.client<WireTest::Client>().bodies().postRecord(item, nullptr, capture(outcome));
    });
    QTest::newRow("postRecordAsForm, the same body as a form")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   Item item;
                   item.setId(5);
                   item.setName(u"five"_s);
                   clients.client<WireTest::Client>().bodies().postRecordAsForm(item, nullptr,
                                                                                capture(outcome));
               });
    QTest::newRow("postRecordAsText, text/plain")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   clients.client<WireTest::Client>().bodies().postRecordAsText(u"five"_s, nullptr,
                                                                                capture(outcome));
               });
    QTest::newRow("postRecordAsBinary, octet-stream")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   clients.client<WireTest::Client>().bodies().postRecordAsBinary(
                           QByteArray("\x05", 1), nullptr, capture(outcome));
               });
    QTest::newRow("getBlob, a binary response") << Invocation(
            [](Clients &clients, Outcome &outcome) {
                clients.client<WireTest::Client>().responses().getBlob(nullptr, capture(outcome));
            });
    QTest::newRow("getQuota, documented response headers") << Invocation(
            [](Clients &clients, Outcome &outcome) {
                clients.client<WireTest::Client>().responses().getQuota(nullptr, capture(outcome));
            });
    // run() has set both the API key and the bearer token for this row, so the client can meet an
    // alternative that asks for either or for both.
    QTest::newRow("secureCall, alternatives of requirements")
            << Invocation([](Clients &clients, Outcome &outcome) {
                   clients.client<WireTest::Client>().auth().secureCall(Kind2(Kind2::Value::Plain),
                                                                        nullptr, capture(outcome));
               });
    // missingCredentials() makes this same call without credentials and expects status 401, so the
    // success here depends on what setCredentials() has set.
    QTest::newRow("getPing, the global requirement") << Invocation(
            [](Clients &clients, Outcome &outcome) {
                clients.client<WireTest::Client>().defaultApi().getPing(nullptr, capture(outcome));
            });
    QTest::newRow("regional, an operation's own server") << Invocation(
            [](Clients &clients, Outcome &outcome) {
                clients.client<WireTest::Client>().defaultApi().regional(nullptr, capture(outcome));
            });
}

void tst_WireTestPrism::operations()
{
    QFETCH(Invocation, invocation);

    const Outcome outcome = run(invocation, true);
    // Checked first, because the call in the outcome means something only after the callback has
    // run.
    QVERIFY(outcome.done);
    const VelApiCall &call = outcome.call;
    // Noted before the checks below, so an operation that fails them still counts as called and is
    // not reported again by everyOperationIsCalled().
    m_called.append(call.operation());
    // The findings are examined before isSuccess(), because they say what in the request broke the
    // description, while a failed call may show little more than its status.
    const QString findings = PrismMock::findings(call.responseHeaders(), call.responseBody());
    QVERIFY2(findings.isEmpty(),
             qPrintable(u"Prism found fault with %1:\n%2\n(Prism's log: %3)"_s.arg(
                     call.operation(), findings, m_prism.logPath())));
    QVERIFY2(call.isSuccess(), qPrintable(call.failureReason()));
    // Integer division keeps the first digit of the status: 200 and 204 both give 2, while 302
    // gives 3 and fails.
    QCOMPARE(call.httpStatus() / 100, 2);
}

// Every operation of the document is among the rows above.
void tst_WireTestPrism::everyOperationIsCalled()
{
    QStringList all;
    // Fresh API objects are enough to ask for the names, since no call is made. An operation
    // without a row makes this list longer than the other and fails the test. A further API class
    // has to be added here by hand.
    all << ParamsApi().operations() << BodiesApi().operations() << ResponsesApi().operations()
        << AuthApi().operations() << DefaultApi().operations();
    all.sort();
    QStringList called = m_called;
    // An operation may have several rows, so repeated names are dropped. Both lists are sorted
    // because QCOMPARE compares them item by item.
    called.removeDuplicates();
    called.sort();
    QCOMPARE(called, all);
}

// Without the API key of the global requirement Prism refuses the call,
// and the refusal reaches the callback as a failure.
void tst_WireTestPrism::missingCredentials()
{
    // The same steps as for a row of operations(), but with false as the last argument. The
    // request is still sent, since the status expected below is the server's answer.
    const Outcome outcome = run(
            [](Clients &clients, Outcome &result) {
                clients.client<WireTest::Client>().defaultApi().getPing(nullptr, capture(result));
            },
            false);
    QVERIFY(outcome.done);
    QCOMPARE(outcome.call.httpStatus(), 401);
    // The failure kind is HttpStatus, not InvalidRequest: the call was refused by the server, not
    // held back by the client.
    QCOMPARE(outcome.call.failure(), VelApiCall::Failure::HttpStatus);
    QVERIFY(!outcome.call.failureReason().isEmpty());
}

// Runs the test with a QCoreApplication, which provides the event loop for the network calls
// without needing a display.
QTEST_GUILESS_MAIN(tst_WireTestPrism)
#include "tst_wiretestprism.moc"
