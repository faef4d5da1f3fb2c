// The client generated from shapes.yaml against Stoplight Prism mocking the
// same document. Prism validates each request body against the schemas, so
// a member whose value goes through an allOf, a nullable reference or a
// merged oneOf must go out as the value the schema describes; and the
// document's examples, which Prism answers with, must decode into valid
// models equal to them.
#include <ModelShapes/modelshapes.h>

#include <prismmock.h>

#include <Velmora/velapicall.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtTest/qtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace ModelShapes;
using namespace VelmoraPrism;
using Velmora::VelApiCall;

namespace {

// What a callback received: the call and its result as JSON.
struct Outcome
{
    // Set last by the callback, so a wait that sees it true finds the other members already filled
    // in.
    bool done = false;
    VelApiCall call;
    QJsonObject result;
    QString invalidReason;
};

// Makes the callback for one API call, whose result type the caller names. The lambda keeps a
// reference to outcome, so the Outcome has to outlive any answer that may still arrive.
template<typename Result>
auto capture(Outcome &outcome)
{
    return [&outcome](const VelApiCall &call, const Result &result) {
        outcome.call = call;
        // Results are kept as JSON so that rows with different result types share one Outcome and
        // one column of expected values.
        outcome.result = result.asJsonObject();
        outcome.invalidReason = result.invalidReason();
        outcome.done = true;
    };
}

using Invocation = std::function<void(DefaultApi &, Outcome &)>;

// Text that does not parse, or holds no object, gives an empty object here; a slip in an expected
// value then shows up as a failed comparison with {}.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

Video sampleVideo()
{
    Video video;
    video.setTitle(u"Tides"_s);
    video.setRating(4);
    video.setCode(u"TDS"_s);
    video.setColour(Colour(Colour::Value::Blue));
    Category category;
    category.setId(7);
    category.setLabel(u"Nature"_s);
    video.setCategory(category);
    video.setOwnerNull();
    // Read-only: left out of the request.
    User uploader;
    uploader.setLogin(u"ana"_s);
    video.setUploader(uploader);
    video.setExtrasNull();
    FraudDetails fraud;
    fraud.setRisk(FraudDetailsRisk(FraudDetailsRisk::Value::Low));
    video.setFraudDetails(fraud);
    video.setTags({ u"sea"_s, u"moon"_s });
    return video;
}

// An upper limit only: the wait ends as soon as the callback has run.
constexpr int ReplyTimeoutMs = 30000;

} // namespace

// QTest stores column values through the meta-type system, and this makes the std::function type
// known to it.
Q_DECLARE_METATYPE(Invocation)

class tst_ShapesPrism : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void operations_data();
    void operations();

private:
    PrismMock m_prism{ QStringLiteral(VELMORA_PRISM_STATE_DIR) };
};

void tst_ShapesPrism::initTestCase()
{
    // A skip in initTestCase() skips every test function, so a machine without a running Prism
    // reports a skip and not a failure.
    if (!m_prism.isRunning())
        QSKIP(qPrintable(m_prism.skipReason()));
}

void tst_ShapesPrism::init()
{
    // init() runs before each data row, so a warning logged during any row fails that row.
    QTest::failOnWarning();
}

void tst_ShapesPrism::operations_data()
{
    QTest::addColumn<Invocation>("invocation");
    QTest::addColumn<QJsonObject>("expected");

    // The expected value is the document's example, not an echo of the request: it holds the
    // uploader, which the request leaves out.
    QTest::newRow("createVideo: values through allOf, nullable references, null extras")
            << Invocation([](DefaultApi &api, Outcome &outcome) {
                   api.createVideo(sampleVideo(), nullptr, capture<Video>(outcome));
               })
            << object(R"({"title":"Tides","rating":4,"code":"TDS","colour":"blue",
                          "category":{"id":7,"label":"Nature"},"owner":null,
                          "uploader":{"login":"ana"},"extras":null,"fraudDetails":{"risk":"low"},
                          "tags":["sea","moon"]})");
    QTest::newRow("getVideo: a nested reference through allOf, an untyped object")
            << Invocation([](DefaultApi &api, Outcome &outcome) {
                   api.getVideo(2, nullptr, capture<Video>(outcome));
               })
            << object(R"({"title":"Dunes","rating":5,"colour":"red","category":{"id":2},
                          "owner":{"login":"ben"},"extras":{"views":10,"likes":3}})");
    // The request pays by card while the expected answer has iban and bic, so the two directions
    // exercise different members of the oneOf.
    QTest::newRow("createPayment: the members of a oneOf inside an allOf")
            << Invocation([](DefaultApi &api, Outcome &outcome) {
                   Payment payment;
                   payment.setAmount(12.5);
                   payment.setCard(u"4111111111111111"_s);
                   api.createPayment(payment, nullptr, capture<Payment>(outcome));
               })
            << object(R"({"amount":12.5,"iban":"DE02120300000000202051","bic":"BYLADEM1001"})");
}

void tst_ShapesPrism::operations()
{
    QFETCH(Invocation, invocation);
    QFETCH(QJsonObject, expected);

    // Prism serves the paths from its root, whatever the servers say.
    Client client;
    QVERIFY(client.setBaseUrl(QUrl(u"http://127.0.0.1:%1"_s.arg(m_prism.port())),
                              Velmora::VelBaseApi::DocumentedPath::Drop));
    Outcome outcome;
    invocation(client.defaultApi(), outcome);
    // The wait runs the event loop, without which the answer could not be delivered.
    QVERIFY2(QTest::qWaitFor([&outcome] { return outcome.done; }, ReplyTimeoutMs),
             qPrintable(u"no answer from Prism; its log: "_s + m_prism.logPath()));
    const VelApiCall &call = outcome.call;
    const QString findings = PrismMock::findings(call.responseHeaders(), call.responseBody());
    // Checked before isSuccess(), so that a rejected request is reported with Prism's own findings
    // and not just as a failed call.
    QVERIFY2(findings.isEmpty(),
             qPrintable(u"Prism found fault with %1:\n%2\n(Prism's log: %3)"_s.arg(
                     call.operation(), findings, m_prism.logPath())));
    QVERIFY2(call.isSuccess(), qPrintable(call.failureReason()));
    QVERIFY2(outcome.invalidReason.isEmpty(), qPrintable(outcome.invalidReason));
    // Whole objects are compared, so a member too many fails as surely as one too few.
    QCOMPARE(outcome.result, expected);
}

// Runs the tests under a QCoreApplication, which gives the event loop without needing a display.
QTEST_GUILESS_MAIN(tst_ShapesPrism)
#include "tst_shapesprism.moc"
