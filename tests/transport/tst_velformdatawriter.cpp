/*
 * Sends form fields through a real HTTP exchange and compares the parts the server received with
 * an expected list. For each data row, addField() fills a VelHttpRequestInput, getNetworkRequest()
 * turns it into a request with a multipart body, and QNetworkAccessManager posts it to the test
 * server. The stored request is then parsed back into parts. The server and manager are shared by
 * the rows, so the stored requests are cleared before each exchange.
 */
#include <QtTest/QTest>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtNetwork/qhttpmultipart.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequestfactory.h>

#include <Velmora/velformdatawriter.h>
#include <Velmora/velhttprequestinput.h>
#include <Velmora/velhttprequestworker.h>

#include "multipartbody.h"
#include "testhttpserver.h"

#include <memory>

using namespace Qt::StringLiterals;
using Velmora::VelFormDataWriter;
using Velmora::VelHttpRequestInput;
using Velmora::VelHttpRequestWorker;

namespace {

// One call of VelFormDataWriter::addField().
struct Field
{
    QString name;
    QJsonValue value;
    QString contentType;
};

// One part as the server received it.
struct Part
{
    QByteArray name;
    QByteArray contentType;
    QByteArray body;
};

using Fields = QList<Field>;
using Parts = QList<Part>;

// Parses a JSON value of any kind, scalars included. QJsonDocument holds only an array or an
// object at the top, so the text is wrapped in brackets and the first item taken: 2 is parsed as
// [2] and comes back as the number 2.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + QByteArray(text) + "]");
    return document.array().first();
}

} // namespace

// These stand outside the unnamed namespace because the macro specialises a Qt template, which has
// to happen at global scope. The data columns below need both registrations.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(Parts)

// The fields of multipart/form-data bodies as they reach a server: one part
// per value, and one per item of an array, with the Encoding Object's
// content type or its default.
class tst_VelFormDataWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fieldsOnTheWire_data();
    void fieldsOnTheWire();

private:
    VelmoraTest::TestHttpServer server;
    QNetworkAccessManager manager;
};

void tst_VelFormDataWriter::initTestCase()
{
    QVERIFY(server.start());
}

void tst_VelFormDataWriter::fieldsOnTheWire_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<Parts>("parts");

    const QString none;
    QTest::newRow("string as its text") << Fields{ { u"note"_s, json("\"summer ä\""), none } }
                                        << Parts{ { "note", "text/plain", "summer \xc3\xa4" } };
    // Null is a value here and arrives as the four letters null, unlike the undefined value
    // further down, which yields no part.
    QTest::newRow("number, boolean and null as their JSON text")
            << Fields{ { u"count"_s, json("2"), none },
                       { u"flag"_s, json("true"), none },
                       { u"gone"_s, json("null"), none } }
            << Parts{ { "count", "text/plain", "2" },
                      { "flag", "text/plain", "true" },
                      { "gone", "text/plain", "null" } };
    QTest::newRow("object as JSON") << Fields{ { u"meta"_s, json(R"({"id":5})"), none } }
                                    << Parts{ { "meta", "application/json", R"({"id":5})" } };
    QTest::newRow("array of strings: a part per item, same name")
            << Fields{ { u"tags"_s, json(R"(["a","b c"])"), none } }
            << Parts{ { "tags", "text/plain", "a" }, { "tags", "text/plain", "b c" } };
    QTest::newRow("array of objects: JSON per item")
            << Fields{ { u"points"_s, json(R"([{"x":1},{"x":2}])"), none } }
            << Parts{ { "points", "application/json", R"({"x":1})" },
                      { "points", "application/json", R"({"x":2})" } };
    QTest::newRow("array of arrays: JSON per item")
            << Fields{ { u"grid"_s, json("[[1,2],[3]]"), none } }
            << Parts{ { "grid", "application/json", "[1,2]" },
                      { "grid", "application/json", "[3]" } };
    // Under a JSON content type a string item keeps its quotes, so "x" arrives as three bytes,
    // where the default text/plain would send the single letter.
    QTest::newRow("encoding asks for JSON: every item JSON")
            << Fields{ { u"scores"_s, json(R"([1,"x"])"), u"application/json"_s } }
            << Parts{ { "scores", "application/json", "1" },
                      { "scores", "application/json", "\"x\"" } };
    QTest::newRow("encoding asks for a +json type")
            << Fields{ { u"doc"_s, json("\"x\""), u"application/vnd.api+json"_s } }
            << Parts{ { "doc", "application/vnd.api+json", "\"x\"" } };
    QTest::newRow("encoding's content type on every item, value as text")
            << Fields{ { u"addresses"_s, json(R"(["<a/>","<b/>"])"),
                         u"application/xml; charset=utf-8"_s } }
            << Parts{ { "addresses", "application/xml; charset=utf-8", "<a/>" },
                      { "addresses", "application/xml; charset=utf-8", "<b/>" } };
    QTest::newRow("first of several content types")
            << Fields{ { u"table"_s, json("\"a,b\""), u"text/csv, text/plain"_s } }
            << Parts{ { "table", "text/csv", "a,b" } };
    // A wildcard does not name a type for the part, so the value decides: the string goes out as
    // text/plain, the object as application/json.
    QTest::newRow("wildcard content type: the default") << Fields{
        { u"text"_s, json("\"x\""), u"text/*"_s }, { u"object"_s, json(R"({"k":1})"), u"*/*"_s }
    } << Parts{ { "text", "text/plain", "x" }, { "object", "application/json", R"({"k":1})" } };
    // The trailing note field proves that the two silent fields leave no empty part behind: three
    // calls, one part.
    QTest::newRow("empty array and undefined value send nothing")
            << Fields{ { u"tags"_s, json("[]"), none },
                       { u"unset"_s, QJsonValue(QJsonValue::Undefined), none },
                       { u"note"_s, json("\"n\""), none } }
            << Parts{ { "note", "text/plain", "n" } };
    // Both b fields survive, on either side of a, so parts are neither sorted nor merged by name.
    QTest::newRow("order of the calls, names repeated") << Fields{ { u"b"_s, json("\"1\""), none },
                                                                   { u"a"_s, json("\"2\""), none },
                                                                   { u"b"_s, json("\"3\""), none } }
                                                        << Parts{ { "b", "text/plain", "1" },
                                                                  { "a", "text/plain", "2" },
                                                                  { "b", "text/plain", "3" } };
}

void tst_VelFormDataWriter::fieldsOnTheWire()
{
    QFETCH(Fields, fields);
    QFETCH(Parts, parts);

    server.clearRequests();
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    for (const Field &field : std::as_const(fields))
        VelFormDataWriter::addField(input, field.name, field.value, field.contentType);
    QByteArray body;
    // Builds the multipart body inside input as well as the request, which is why hasMultiPart()
    // is checked right after it.
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, QNetworkRequestFactory(server.url()), false, false);
    QVERIFY(input.hasMultiPart());
    const std::unique_ptr<QNetworkReply> reply(manager.post(request, input.multiPart()));
    // The input gives up ownership and the reply takes it. The body must last until it has been
    // sent, and it now goes with the reply; with setParent() alone, both the input and the reply
    // would delete it.
    input.takeMultiPart()->setParent(reply.get());
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);

    const auto received = VelmoraTest::parseMultipartRequest(server.lastRequest());
    QVERIFY(received);
    // Equal sizes are required before the loop, since at(i) on a shorter received list would be
    // out of range.
    QCOMPARE(received->size(), parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QCOMPARE(received->at(i).name, parts.at(i).name);
        QVERIFY(!received->at(i).hasFilename());
        QCOMPARE(received->at(i).contentType, parts.at(i).contentType);
        QCOMPARE(received->at(i).body, parts.at(i).body);
    }
}

QTEST_GUILESS_MAIN(tst_VelFormDataWriter)
#include "tst_velformdatawriter.moc"
