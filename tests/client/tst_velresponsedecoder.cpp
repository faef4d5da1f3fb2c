/*
 * Turns finished VelApiCall objects into typed results and typed error bodies, and compares the
 * outcome with tables of expected values. response() builds each call in memory, so nothing goes
 * over a network. On the success path the converters VelJsonResult and VelTextResult get a mutable
 * call, because they report a refusal by setting its failure and reason. On the error path the
 * static functions of VelResponseDecoder read a const call and answer with an optional, empty when
 * status, media type or body does not fit the documented ones.
 */
#include <QtTest/QTest>

#include <Velmora/velapicall.h>
#include <Velmora/veljsonresult.h>
#include <Velmora/velobject.h>
#include <Velmora/velresponsedecoder.h>
#include <Velmora/veltextresult.h>

using namespace Qt::StringLiterals;
using Velmora::VelApiCall;
using Velmora::VelResponseDecoder;
using Failure = VelApiCall::Failure;

namespace {

// Builds the call a test decodes. A status outside 200 to 299 is marked as failed before a decoder
// sees it: 404 / 100 is 4, while 204 / 100 is 2 and leaves the failure unset. Status 0 stands for
// a call without a response and is marked as failed too.
VelApiCall response(int status, const QByteArray &contentType, const QByteArray &body)
{
    VelApiCall call;
    // The name comes back in the failure reasons that decodeJson_data() expects, so a change here
    // must be made there as well.
    call.setOperation(u"getThing"_s);
    call.setHttpStatus(status);
    QHttpHeaders headers;
    // An empty type leaves the header out altogether instead of sending an empty one; the rows
    // without a Content-Type rely on that.
    if (!contentType.isEmpty())
        headers.append(QHttpHeaders::WellKnownHeader::ContentType, contentType);
    call.setResponseHeaders(headers);
    call.setResponseBody(body);
    if (status / 100 != 2)
        call.setFailure(Failure::HttpStatus, u"HTTP status %1"_s.arg(status));
    return call;
}

// A model that is valid only with a member code, as a generated error model
// with a required member is.
class Problem : public Velmora::VelObject
{
public:
    // Looks for the key alone, not at its type or value. A body without it is still a well-formed
    // JSON object, so what refuses it is this override and not the parser.
    bool isValid() const override { return asJsonObject().contains(u"code"_s); }
};

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row, so both must
// be renamed together. textResult() has no table and runs once.
class tst_VelResponseDecoder : public QObject
{
    Q_OBJECT

private slots:
    void statusMatches_data();
    void statusMatches();
    void decodeJson_data();
    void decodeJson();
    void textResult();
    void errorBody_data();
    void errorBody();
    void errorModelMustBeValid_data();
    void errorModelMustBeValid();
    void errorTextAndBytes_data();
    void errorTextAndBytes();
};

void tst_VelResponseDecoder::statusMatches_data()
{
    // Name and type of a column must agree with the QFETCH in the test, and the rows must stream
    // their values in column order.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("exact") << 404 << u"404"_s << true;
    QTest::newRow("other code") << 404 << u"400"_s << false;
    QTest::newRow("range") << 418 << u"4XX"_s << true;
    QTest::newRow("range, lower case") << 503 << u"5xx"_s << true;
    QTest::newRow("other range") << 200 << u"4XX"_s << false;
    QTest::newRow("default") << 302 << u"default"_s << true;
    QTest::newRow("no response is no code") << 0 << u"200"_s << false;
}

void tst_VelResponseDecoder::statusMatches()
{
    QFETCH(int, status);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);

    QCOMPARE(VelResponseDecoder::statusMatches(status, pattern), matches);
    // No row has status 999, so a true answer can come only from the second entry. An
    // implementation that looked at the first pattern alone would fail here.
    QCOMPARE(VelResponseDecoder::statusMatchesAny(status, { u"999"_s, pattern }), matches);
}

void tst_VelResponseDecoder::decodeJson_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QList<qint64>>("result");

    QTest::newRow("list") << 200 << "application/json"_ba
                          << "[1,2]"_ba << Failure::None << QString() << QList<qint64>{ 1, 2 };
    QTest::newRow("documented empty status")
            << 204 << QByteArray() << QByteArray() << Failure::None << QString() << QList<qint64>();
    // 204 and 205 never carry content: whatever range or default documents
    // them, they are successes with a default result.
    QTest::newRow("205 under a range documented with content")
            << 205 << QByteArray() << QByteArray() << Failure::None << QString() << QList<qint64>();
    QTest::newRow("204 with a Content-Type of JSON")
            << 204 << "application/json"_ba << QByteArray() << Failure::None << QString()
            << QList<qint64>();
    // 200 is not among the statuses documented as empty, so the missing body is parsed as JSON and
    // fails, unlike the 204 and 205 rows above.
    QTest::newRow("undocumented 200 without a body")
            << 200 << "application/json"_ba << QByteArray() << Failure::UndecodableBody
            << u"The response of getThing is not JSON: "_s << QList<qint64>();
    // The array is cut off. The expected reason ends after the colon because it is matched as a
    // substring, which leaves the detail behind it free to vary.
    QTest::newRow("not JSON") << 200 << "application/json"_ba
                              << "[1,"_ba << Failure::UndecodableBody
                              << u"The response of getThing is not JSON: "_s << QList<qint64>();
    // This body parses, but it is an object where a list of numbers is needed, so it fails one
    // step later than the row above and names the type.
    QTest::newRow("wrong shape") << 200 << "application/json"_ba
                                 << R"({"a":1})"_ba << Failure::UndecodableBody
                                 << u"The response of getThing does not have the shape of Ids"_s
                                 << QList<qint64>();
    // The body would decode to a list; the media type alone causes the refusal, and the reason has
    // to mention it.
    QTest::newRow("media type not accepted")
            << 200 << "text/html"_ba
            << "[1]"_ba << Failure::UnexpectedContentType << u"text/html"_s << QList<qint64>();
}

void tst_VelResponseDecoder::decodeJson()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(Failure, failure);
    QFETCH(QString, reason);
    QFETCH(QList<qint64>, result);

    VelApiCall call = response(status, contentType, body);
    QList<qint64> decoded;
    // The arguments are the accepted media types, the statuses documented as having no body, and
    // the type name used in messages. 205 is left out of the second list, so its row passes by the
    // general rule for that status.
    const Velmora::VelJsonResult<QList<qint64>> convert{ { u"application/json"_s },
                                                         { u"204"_s },
                                                         u"Ids"_s };
    QCOMPARE(convert(call, decoded), failure == Failure::None);
    QCOMPARE(call.failure(), failure);
    // Every string contains the empty one, so the success rows put no condition on the reason.
    QVERIFY2(call.failureReason().contains(reason), qPrintable(call.failureReason()));
    // What a failed conversion leaves in decoded is not part of the contract tested here.
    if (failure == Failure::None)
        QCOMPARE(decoded, result);
}

void tst_VelResponseDecoder::textResult()
{
    // The charset parameter must not stop the match with text/plain. The body is six bytes of
    // UTF-8 that decode to four characters.
    VelApiCall call = response(200, "text/plain; charset=utf-8"_ba, "grüß"_ba);
    QString text;
    // The parentheses around the converter keep the comma inside its braces from splitting the
    // macro's arguments.
    QVERIFY((Velmora::VelTextResult{ { u"text/plain"_s }, {} })(call, text));
    QCOMPARE(text, u"grüß"_s);

    VelApiCall wrong = response(200, "application/json"_ba, "{}"_ba);
    QVERIFY(!(Velmora::VelTextResult{ { u"text/plain"_s }, {} })(wrong, text));
    QCOMPARE(wrong.failure(), Failure::UnexpectedContentType);
}

void tst_VelResponseDecoder::errorBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("present");

    const QByteArray json = "application/json";
    // The rows are measured against what errorBody() documents: statuses 404 and 5XX, with the
    // media types application/json and application/problem+json.
    QTest::newRow("documented status") << 404 << json << "[7]"_ba << true;
    QTest::newRow("documented range") << 503 << json << "[7]"_ba << true;
    QTest::newRow("documented media type, parameters and case aside")
            << 404 << "Application/Problem+JSON; charset=utf-8"_ba
            << "[7]"_ba << true;
    QTest::newRow("undocumented status") << 400 << json << "[7]"_ba << false;
    QTest::newRow("success is no error") << 200 << json << "[7]"_ba << false;
    QTest::newRow("body of another shape") << 404 << json << R"({"id":7})"_ba << false;
    QTest::newRow("no JSON") << 404 << json << "Not Found"_ba << false;
    // A JSON body under another media type, as a proxy's page says it.
    QTest::newRow("undocumented media type") << 404 << "text/html"_ba
                                             << "[7]"_ba << false;
    // Same bytes as in the rows that succeed: a body without a declared type is not guessed to be
    // JSON.
    QTest::newRow("no Content-Type") << 404 << QByteArray() << "[7]"_ba << false;
}

void tst_VelResponseDecoder::errorBody()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, present);

    const VelApiCall call = response(status, contentType, body);
    const std::optional<QList<qint64>> error = VelResponseDecoder::errorBody<QList<qint64>>(
            call, { u"404"_s, u"5XX"_s }, { u"application/json"_s, u"application/problem+json"_s });
    // A mismatch here leaves the test function, so the dereference below is not reached with an
    // empty optional.
    QCOMPARE(error.has_value(), present);
    if (present)
        QCOMPARE(*error, QList<qint64>{ 7 });
}

// An error body that decodes into a model that is not valid gives nothing:
// the accessor never hands out a model its schema refuses.
void tst_VelResponseDecoder::errorModelMustBeValid_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("present");

    QTest::newRow("valid") << R"({"code":4,"message":"no"})"_ba << true;
    QTest::newRow("required member missing") << R"({"message":"no"})"_ba << false;
}

void tst_VelResponseDecoder::errorModelMustBeValid()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, present);

    const VelApiCall call = response(404, "application/json"_ba, body);
    const std::optional<Problem> problem
            = VelResponseDecoder::errorBody<Problem>(call, { u"4XX"_s }, { u"application/json"_s });
    QCOMPARE(problem.has_value(), present);
    if (present)
        QCOMPARE(problem->asJsonObject().value(u"code"_s).toInt(), 4);
}

void tst_VelResponseDecoder::errorTextAndBytes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("present");

    QTest::newRow("documented status") << 404 << "text/plain"_ba << true;
    QTest::newRow("documented range") << 502 << "text/plain; charset=utf-8"_ba << true;
    QTest::newRow("undocumented status") << 400 << "text/plain"_ba << false;
    QTest::newRow("success is no error") << 200 << "text/plain"_ba << false;
    // Status 0 lies outside both 404 and 5XX, so a call without a response yields no error text
    // even though it carries a body here.
    QTest::newRow("no response") << 0 << "text/plain"_ba << false;
    QTest::newRow("undocumented media type") << 404 << "text/html"_ba << false;
}

void tst_VelResponseDecoder::errorTextAndBytes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, present);

    // Bytes that are not UTF-8 come back unchanged as bytes.
    const QByteArray bytes = "gr\xc3\xbc\xc3\x9f \xff"_ba;
    const VelApiCall call = response(status, contentType, bytes);
    const QStringList statuses{ u"404"_s, u"5XX"_s };
    const QStringList mediaTypes{ u"text/plain"_s };
    const std::optional<QString> text = VelResponseDecoder::errorText(call, statuses, mediaTypes);
    const std::optional<QByteArray> raw
            = VelResponseDecoder::errorBytes(call, statuses, mediaTypes);
    // Text and bytes share the same conditions on status and media type, so both must be present
    // or absent together.
    QCOMPARE(text.has_value(), present);
    QCOMPARE(raw.has_value(), present);
    if (present) {
        // The byte \xff is not valid UTF-8 and decodes to a replacement character. The text
        // therefore loses information, which is why the raw bytes are compared separately.
        QCOMPARE(*text, QString::fromUtf8(bytes));
        QVERIFY(text->startsWith(u"grüß "_s));
        QCOMPARE(*raw, bytes);
    }
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it for the build to link.
QTEST_MAIN(tst_VelResponseDecoder)
#include "tst_velresponsedecoder.moc"
