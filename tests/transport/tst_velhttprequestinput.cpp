/*
 * Examines what a VelHttpRequestInput stores before a request is built from it. Variables go
 * either percent-encoded into a URL query or as plain text into a map, depending on the layout in
 * force when they are added; field content types, files and headers are kept beside them. The
 * tests read the private record for state such as the query and the map. The last group follows
 * ownership of the multipart body, which the input deletes unless takeMultiPart() hands it to the
 * caller.
 */
#include <QtTest/QTest>

#include <QtCore/qbuffer.h>
#include <QtCore/qpointer.h>
#include <QtNetwork/qhttpmultipart.h>

#include "velhttprequestinput_p.h"

#include <memory>

using namespace Qt::StringLiterals;
using Velmora::VelHttpRequestInput;
using Velmora::VelHttpRequestInputPrivate;

Q_DECLARE_METATYPE(VelHttpRequestInput::VariableLayout)

namespace {

// Gives read access to the private state. The reference points into the input's record, so it must
// not be used after the input is gone.
const VelHttpRequestInputPrivate &record(const VelHttpRequestInput &input)
{
    return *VelHttpRequestInputPrivate::get(input);
}

// The query items as they go on the wire, one "name=value" per item.
QStringList encodedItems(const QUrlQuery &query)
{
    QStringList items;
    const auto pairs = query.queryItems(QUrl::FullyEncoded);
    for (const auto &[name, value] : pairs)
        items.append(name + u'=' + value);
    return items;
}

// A multipart body as the request builder leaves it in the input: one part
// that streams from a device owned by the multipart object.
QHttpMultiPart *newMultiPart(QPointer<QBuffer> *device)
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // QHttpPart does not own its body device, so the buffer is made a child of the multipart
    // object and is deleted with it. The caller owns the returned object and, through device, can
    // watch the buffer's life.
    auto *buffer = new QBuffer(multiPart);
    // setData() has no effect on an open buffer, so the content has to be set before open().
    buffer->setData("file content");
    buffer->open(QIODevice::ReadOnly);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   u"form-data; name=\"upload\"; filename=\"a.txt\""_s);
    part.setBodyDevice(buffer);
    multiPart->append(part);
    *device = buffer;
    return multiPart;
}

} // namespace

class tst_VelHttpRequestInput : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaultInput();
    void constructorSetsUrlAndMethod_data();
    void constructorSetsUrlAndMethod();

    void formUrlEncoding_data();
    void formUrlEncoding();
    void addVariableByLayout_data();
    void addVariableByLayout();
    void layoutIsFixedWhenTheVariableIsAdded();
    void addFieldHeadersReplaces();
    void addFileMapsArguments();

    void headersReference();

    void hasMultiPart_data();
    void hasMultiPart();
    void takeMultiPartWithoutMultiPart();
    void inputDeletesItsMultiPart();
    void takenMultiPartOutlivesTheInput();

private:
    QHttpMultiPart *placeMultiPart(VelHttpRequestInput &input, QPointer<QBuffer> *device);
};

void tst_VelHttpRequestInput::init()
{
    QTest::failOnWarning();
}

// Puts a body into the input without running the request builder. The input becomes the owner; the
// returned pointer is for comparison only and must not be deleted by the caller.
QHttpMultiPart *tst_VelHttpRequestInput::placeMultiPart(VelHttpRequestInput &input,
                                                        QPointer<QBuffer> *device)
{
    QHttpMultiPart *multiPart = newMultiPart(device);
    VelHttpRequestInputPrivate::get(input)->multiPart.reset(multiPart);
    return multiPart;
}

void tst_VelHttpRequestInput::defaultInput()
{
    const VelHttpRequestInput input;
    QCOMPARE(input.httpMethod(), u"GET"_s);
    QCOMPARE(input.variableLayout(), VelHttpRequestInput::Unresolved);
    QVERIFY(!input.isFormData());
    QVERIFY(!input.hasMultiPart());
    QCOMPARE(input.multiPart(), nullptr);
    QVERIFY(input.headers().isEmpty());
    QVERIFY(input.requestBody().isNull());

    const VelHttpRequestInputPrivate &d = record(input);
    QVERIFY(d.url.isNull());
    QVERIFY(d.urlQuery.isEmpty());
    QVERIFY(d.variables.isEmpty());
    QVERIFY(d.fieldHeaders.isEmpty());
    QVERIFY(d.files.isEmpty());
}

void tst_VelHttpRequestInput::constructorSetsUrlAndMethod_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("method");

    QTest::newRow("relative URL and DELETE") << u"/pets/1?x=1"_s << u"DELETE"_s;
    QTest::newRow("absolute URL") << u"http://127.0.0.1:8080/v2/store"_s << u"POST"_s;
    QTest::newRow("lower-case method kept as given") << u"/pets"_s << u"get"_s;
    // An empty method is stored as given and not replaced by the GET of a default input.
    QTest::newRow("empty method stays empty") << u"/pets"_s << u""_s;
}

void tst_VelHttpRequestInput::constructorSetsUrlAndMethod()
{
    QFETCH(QString, url);
    QFETCH(QString, method);

    const VelHttpRequestInput input(url, method);
    QCOMPARE(record(input).url, url);
    QCOMPARE(input.httpMethod(), method);
    QCOMPARE(input.variableLayout(), VelHttpRequestInput::Unresolved);
    QVERIFY(input.requestBody().isNull());
}

void tst_VelHttpRequestInput::formUrlEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("space") << u"a b"_s << u"a+b"_s;
    // A space is sent as +, so a literal plus must become %2B or the receiver would read it as a
    // space.
    QTest::newRow("plus sign") << u"x+y"_s << u"x%2By"_s;
    QTest::newRow("ampersand and equals sign") << u"k=v&w"_s << u"k%3Dv%26w"_s;
    QTest::newRow("unreserved characters") << u"AZaz09-._~"_s << u"AZaz09-._~"_s;
    QTest::newRow("reserved characters")
            << u"/?#[]@!$'()*,;:"_s << u"%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"_s;
    // Encoding works on the UTF-8 bytes: é gives C3 A9 and 東 gives E6 9D B1, each byte as its own
    // escape.
    QTest::newRow("non-ASCII letters") << u"é東"_s << u"%C3%A9%E6%9D%B1"_s;
    // Input is treated as raw text and not taken as already encoded: each percent sign becomes
    // %25, so %20 turns into %2520.
    QTest::newRow("already percent-encoded text") << u"100% %20"_s << u"100%25+%2520"_s;
    QTest::newRow("line break and tab") << u"a\r\n\tb"_s << u"a%0D%0A%09b"_s;
    QTest::newRow("empty text") << u""_s << u""_s;
}

void tst_VelHttpRequestInput::formUrlEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);

    VelHttpRequestInput input(u"/form"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::FormUrlEncoded);
    // The text is used as name and value, so one row checks both sides of the equals sign.
    input.addVariable(text, text);

    const QUrlQuery &query = record(input).urlQuery;
    // Encoding has been done by addVariable(). Reading back with FullyEncoded must not escape the
    // escapes again: x+y stays x%2By and does not become x%252By.
    QCOMPARE(encodedItems(query), QStringList{ encoded + u'=' + encoded });
    QCOMPARE(query.query(QUrl::FullyEncoded), encoded + u'=' + encoded);
}

void tst_VelHttpRequestInput::addVariableByLayout_data()
{
    QTest::addColumn<VelHttpRequestInput::VariableLayout>("layout");
    QTest::addColumn<QStringList>("queryItems");
    QTest::addColumn<QStringList>("variables");

    // Added in this order: k=1, "a b"="x+y&z", k=2.
    const QStringList encoded{ u"k=1"_s, u"a+b=x%2By%26z"_s, u"k=2"_s };
    // The map is sorted by key and holds one value per name, so the second k replaces the first:
    // k=1 is lost, and "a b" comes before k.
    const QStringList plain{ u"a b=x+y&z"_s, u"k=2"_s };

    QTest::newRow("unresolved") << VelHttpRequestInput::Unresolved << encoded << QStringList();
    QTest::newRow("query string") << VelHttpRequestInput::QueryString << encoded << QStringList();
    QTest::newRow("form-urlencoded")
            << VelHttpRequestInput::FormUrlEncoded << encoded << QStringList();
    QTest::newRow("multipart form data")
            << VelHttpRequestInput::MultipartFormData << QStringList() << plain;
    // An unknown layout is stored like multipart, in the map; the query serves the unresolved,
    // query string and form-urlencoded layouts.
    QTest::newRow("value outside the enumeration")
            << VelHttpRequestInput::VariableLayout(7) << QStringList() << plain;
}

void tst_VelHttpRequestInput::addVariableByLayout()
{
    QFETCH(VelHttpRequestInput::VariableLayout, layout);
    QFETCH(QStringList, queryItems);
    QFETCH(QStringList, variables);

    VelHttpRequestInput input(u"/pets"_s, u"POST"_s);
    input.setVariableLayout(layout);
    input.addVariable(u"k"_s, u"1"_s);
    input.addVariable(u"a b"_s, u"x+y&z"_s);
    input.addVariable(u"k"_s, u"2"_s);

    const VelHttpRequestInputPrivate &d = record(input);
    QCOMPARE(encodedItems(d.urlQuery), queryItems);
    QStringList stored;
    for (auto it = d.variables.cbegin(); it != d.variables.cend(); ++it)
        stored.append(it.key() + u'=' + it.value());
    QCOMPARE(stored, variables);
    QCOMPARE(input.variableLayout(), layout);
}

// A variable is stored according to the layout at the time of its addVariable() call. Later layout
// changes neither move nor re-encode it, so setVariableLayout() has to come before the variables
// it is meant for.
void tst_VelHttpRequestInput::layoutIsFixedWhenTheVariableIsAdded()
{
    VelHttpRequestInput input(u"/pets"_s, u"POST"_s);
    input.addVariable(u"q"_s, u"a b"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    input.addVariable(u"field"_s, u"a b"_s);
    input.setVariableLayout(VelHttpRequestInput::FormUrlEncoded);

    const VelHttpRequestInputPrivate &d = record(input);
    QCOMPARE(encodedItems(d.urlQuery), QStringList{ u"q=a+b"_s });
    QCOMPARE(d.variables, (QMap<QString, QString>{ { u"field"_s, u"a b"_s } }));
}

void tst_VelHttpRequestInput::addFieldHeadersReplaces()
{
    VelHttpRequestInput input;
    input.addFieldHeaders(u"meta"_s, u"text/plain"_s);
    input.addFieldHeaders(u"doc"_s, u"application/pdf"_s);
    // The second call for meta overwrites the first, since content types are kept in a map by
    // field name.
    input.addFieldHeaders(u"meta"_s, u"application/json"_s);

    const QMap<QString, QString> expected{ { u"doc"_s, u"application/pdf"_s },
                                           { u"meta"_s, u"application/json"_s } };
    QCOMPARE(record(input).fieldHeaders, expected);
}

void tst_VelHttpRequestInput::addFileMapsArguments()
{
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.addFile(u"upload"_s, u"/tmp/in/report.pdf"_s, u"application/pdf"_s);
    input.addFile(u"upload"_s, u"notes.txt"_s, u"text/plain"_s);

    // Files are a list, not a map: the two entries with the name upload both stay, in the order of
    // the calls.
    const QList<Velmora::VelHttpFileElement> &files = record(input).files;
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).variableName(), u"upload"_s);
    QCOMPARE(files.at(0).filename(), u"/tmp/in/report.pdf"_s);
    QCOMPARE(files.at(0).mimeType(), u"application/pdf"_s);
    QVERIFY(!files.at(0).isTemporary());
    QCOMPARE(files.at(1).variableName(), u"upload"_s);
    QCOMPARE(files.at(1).filename(), u"notes.txt"_s);
    QCOMPARE(files.at(1).mimeType(), u"text/plain"_s);
}

void tst_VelHttpRequestInput::headersReference()
{
    VelHttpRequestInput input;
    const VelHttpRequestInput &constInput = input;

    QHttpHeaders &headers = input.headers();
    QCOMPARE(&input.headers(), &headers);
    headers.append("X-Trace", "1");
    headers.append(QHttpHeaders::WellKnownHeader::Accept, "application/json");
    // Header names are matched without regard to case, so x-trace finds X-Trace. The headers
    // appended through the reference are visible here because it refers to the input's own set.
    QCOMPARE(constInput.headers().value("x-trace"), "1");
    QCOMPARE(constInput.headers().size(), 2);

    // The const accessor hands out a copy.
    QHttpHeaders copy = constInput.headers();
    copy.append("X-Other", "2");
    QVERIFY(!input.headers().contains("X-Other"));

    // setHeaders replaces the whole set; the reference stays valid.
    QHttpHeaders replacement;
    replacement.append("X-Only", "yes");
    // Assigns into the existing object instead of replacing it. That keeps earlier references
    // usable, and the two old headers are gone, so the size drops from 2 to 1.
    input.setHeaders(replacement);
    QCOMPARE(&input.headers(), &headers);
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers.value("X-Only"), "yes");
}

void tst_VelHttpRequestInput::hasMultiPart_data()
{
    QTest::addColumn<VelHttpRequestInput::VariableLayout>("layout");
    QTest::addColumn<bool>("withMultiPart");
    QTest::addColumn<bool>("hasMultiPart");

    QTest::newRow("multipart layout with body")
            << VelHttpRequestInput::MultipartFormData << true << true;
    QTest::newRow("multipart layout without body")
            << VelHttpRequestInput::MultipartFormData << false << false;
    // A body alone is not enough: hasMultiPart() also requires the multipart layout.
    QTest::newRow("unresolved layout with body")
            << VelHttpRequestInput::Unresolved << true << false;
    QTest::newRow("query string with body") << VelHttpRequestInput::QueryString << true << false;
    QTest::newRow("form-urlencoded with body")
            << VelHttpRequestInput::FormUrlEncoded << true << false;
    QTest::newRow("value outside the enumeration with body")
            << VelHttpRequestInput::VariableLayout(7) << true << false;
}

void tst_VelHttpRequestInput::hasMultiPart()
{
    QFETCH(VelHttpRequestInput::VariableLayout, layout);
    QFETCH(bool, withMultiPart);
    QFETCH(bool, hasMultiPart);

    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(layout);
    QPointer<QBuffer> device;
    QHttpMultiPart *multiPart = withMultiPart ? placeMultiPart(input, &device) : nullptr;

    QCOMPARE(input.hasMultiPart(), hasMultiPart);
    // multiPart() returns the stored pointer whatever the layout, so it can be non-null while
    // hasMultiPart() is false.
    QCOMPARE(input.multiPart(), multiPart);
}

void tst_VelHttpRequestInput::takeMultiPartWithoutMultiPart()
{
    VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
    input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
    QCOMPARE(input.takeMultiPart(), nullptr);
    QCOMPARE(input.multiPart(), nullptr);
    QVERIFY(!input.hasMultiPart());
}

void tst_VelHttpRequestInput::inputDeletesItsMultiPart()
{
    // QPointer becomes null when its object is deleted, which lets the test observe the deletion
    // after the input has gone. The buffer follows as a child of the multipart object.
    QPointer<QHttpMultiPart> multiPart;
    QPointer<QBuffer> device;
    {
        VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
        input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
        input.addFile(u"upload"_s, u"a.txt"_s, u"text/plain"_s);
        multiPart = placeMultiPart(input, &device);
        QVERIFY(input.hasMultiPart());
    }
    QVERIFY(multiPart.isNull());
    QVERIFY(device.isNull());
}

void tst_VelHttpRequestInput::takenMultiPartOutlivesTheInput()
{
    QPointer<QHttpMultiPart> multiPart;
    QPointer<QBuffer> device;
    // Declared outside the inner scope so that the body outlives the input and is deleted by
    // reset() at the end.
    std::unique_ptr<QHttpMultiPart> taken;
    {
        VelHttpRequestInput input(u"/upload"_s, u"POST"_s);
        input.setVariableLayout(VelHttpRequestInput::MultipartFormData);
        multiPart = placeMultiPart(input, &device);

        taken.reset(input.takeMultiPart());
        QCOMPARE(taken.get(), multiPart.data());
        QCOMPARE(input.multiPart(), nullptr);
        QVERIFY(!input.hasMultiPart());
        // Ownership is handed over once; a second take finds nothing and returns null.
        QCOMPARE(input.takeMultiPart(), nullptr);
    }
    QVERIFY(!multiPart.isNull());
    QVERIFY(!device.isNull());
    // The part's device and its data are intact after the input's end, so the body could still be
    // sent.
    QCOMPARE(device->data(), QByteArray("file content"));

    taken.reset();
    QVERIFY(multiPart.isNull());
    QVERIFY(device.isNull());
}

QTEST_GUILESS_MAIN(tst_VelHttpRequestInput)
#include "tst_velhttprequestinput.moc"
