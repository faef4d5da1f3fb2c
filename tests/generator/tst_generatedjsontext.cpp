/*
 * Decodes and encodes the same data on two roads, through QJsonDocument and straight from or to
 * text, and requires equal outcomes. A row names a type and a text; types() turns the name into an
 * instance of bothRoads(), which runs both roads and records whether the reader managed alone.
 * That record is compared too, since a reader that declined everything would otherwise go
 * unnoticed. The encoding tests pair two functions over one value in place of fixed expected
 * texts. The last tests cover members parsed on demand and a real HTTP response.
 */
#include <QtTest/QTest>

#include <Velmora/velapicall.h>
#include <Velmora/velmodeljson.h>

#include <CompositionModels/compositionmodels.h>
#include <Tracker/defaultapi.h>
#include <EnumModels/enummodels.h>
#include <JsonModels/jsonmodels.h>
#include <ModelShapes/modelshapes.h>
#include <NamesOddThings/namesoddthings.h>
#include <ObjectModels/objectmodels.h>
#include <RecursiveModels/recursivemodels.h>
#include <ReferenceModels/referencemodels.h>
#include <SchemaFeatures31/schemafeatures31.h>
#include <Tracker/tracker.h>

#include "decodingroads.h"
#include "testhttpserver.h"
#include "trackerpayload.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using VelmoraTest::DecodingOutcome;

namespace {

// What one text gave on each road; decodesAsTheDocument() and trackerPayloads() compare the first
// two members.
struct Roads
{
    DecodingOutcome document;
    DecodingOutcome reader;
    // Whether the reader read the text itself rather than leave it to the
    // document.
    bool readerTookIt = false;
};

// The reader is run once more by itself, because an outcome that was left to the document does not
// show it. atEnd() is part of the test: a value followed by further text, as in {"id":1} x, does
// not count as read.
template<typename T>
Roads bothRoads(const QByteArray &text)
{
    Velmora::VelJsonReader reader(text);
    T value{};
    const bool took = Velmora::ModelJson::decode(value, reader) && reader.atEnd();
    return { VelmoraTest::throughDocument<T>(text), VelmoraTest::throughReader<T>(text), took };
}

// Every model of the generator's test documents, and containers and
// scalars as operations return them.
const QHash<QString, std::function<Roads(const QByteArray &)>> &types()
{
    static const QHash<QString, std::function<Roads(const QByteArray &)>> table = {
        { u"Pet"_s, bothRoads<ObjectModels::Pet> },
        { u"Strict"_s, bothRoads<ObjectModels::Strict> },
        { u"Status"_s, bothRoads<EnumModels::Status> },
        { u"Order"_s, bothRoads<EnumModels::Order> },
        { u"Person"_s, bothRoads<CompositionModels::Person> },
        { u"AnyPet"_s, bothRoads<CompositionModels::AnyPet> },
        { u"Shape"_s, bothRoads<CompositionModels::Shape> },
        { u"Scalar"_s, bothRoads<CompositionModels::Scalar> },
        { u"Contact"_s, bothRoads<CompositionModels::Contact> },
        { u"Drawing"_s, bothRoads<CompositionModels::Drawing> },
        { u"TextOrNamed"_s, bothRoads<CompositionModels::TextOrNamed> },
        { u"Figure"_s, bothRoads<CompositionModels::Figure> },
        { u"Video"_s, bothRoads<ModelShapes::Video> },
        { u"Payment"_s, bothRoads<ModelShapes::Payment> },
        { u"Measure"_s, bothRoads<ModelShapes::Measure> },
        { u"Contactable"_s, bothRoads<ModelShapes::Contactable> },
        { u"Identifier"_s, bothRoads<NamesOddThings::Identifier> },
        { u"Charge"_s, bothRoads<NamesOddThings::Charge> },
        { u"TreeNode"_s, bothRoads<RecursiveModels::TreeNode> },
        { u"Folder"_s, bothRoads<RecursiveModels::Folder> },
        { u"Expression"_s, bothRoads<RecursiveModels::Expression> },
        { u"Reading"_s, bothRoads<SchemaFeatures31::Reading> },
        { u"Labelled"_s, bothRoads<SchemaFeatures31::Labelled> },
        { u"Class"_s, bothRoads<NamesOddThings::Class> },
        { u"Local"_s, bothRoads<ReferenceModels::Local> },
        { u"Item"_s, bothRoads<JsonModels::Item> },
        { u"Issue"_s, bothRoads<Tracker::Issue> },
        { u"QList<Issue>"_s, bothRoads<QList<Tracker::Issue>> },
        { u"QList<Pet>"_s, bothRoads<QList<ObjectModels::Pet>> },
        { u"QMap<QString,User>"_s, bothRoads<QMap<QString, Tracker::User>> },
        { u"QList<QList<qint64>>"_s, bothRoads<QList<QList<qint64>>> },
        { u"QMap<QString,qint32>"_s, bothRoads<QMap<QString, qint32>> },
        { u"QString"_s, bothRoads<QString> },
        { u"qint32"_s, bothRoads<qint32> },
        { u"qint64"_s, bothRoads<qint64> },
        { u"double"_s, bothRoads<double> },
        { u"float"_s, bothRoads<float> },
        { u"bool"_s, bothRoads<bool> },
        { u"QDateTime"_s, bothRoads<QDateTime> },
        { u"QDate"_s, bothRoads<QDate> },
        { u"QByteArray"_s, bothRoads<QByteArray> },
        { u"QJsonValue"_s, bothRoads<QJsonValue> },
        { u"QJsonObject"_s, bothRoads<QJsonObject> },
    };
    return table;
}

// A text nested depth times: {"children":[{"children":[ ... ]}]} around a
// leaf, for the recursive TreeNode.
QByteArray nested(int depth)
{
    // Each step adds an object and an array, so depth n makes 2n + 1 nested containers: nested(1)
    // is {"value":"n","children":[{"value":"leaf"}]} with three.
    QByteArray text = R"({"value":"leaf"})";
    for (int i = 0; i < depth; ++i)
        text = R"({"value":"n","children":[)" + text + "]}";
    return text;
}

// The payload with every non-ASCII character as a \u escape, as some
// servers send it.
QByteArray asciiEscaped(const QByteArray &json)
{
    QByteArray out;
    const QString text = QString::fromUtf8(json);
    for (const QChar c : text) {
        // ASCII passes unchanged, including backslashes of escapes that are already in the text.
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out;
}

VelmoraTest::HttpResponse jsonResponse(const QByteArray &body)
{
    VelmoraTest::HttpResponse response = VelmoraTest::HttpResponse::ok(body, "application/json");
    return response;
}

} // namespace

// Generated models decoded straight from JSON text and encoded straight
// into it, against the road through QJsonDocument: every text gives the same
// values, the same validity, the same undescribed and rejected members and
// the same bytes on the way back.
class tst_GeneratedJsonText : public QObject
{
    Q_OBJECT

private slots:
    void decodesAsTheDocument_data();
    void decodesAsTheDocument();
    void trackerPayloads_data();
    void trackerPayloads();
    void encodesAsTheDocument_data();
    void encodesAsTheDocument();
    void undescribedMembersParsedWhenAskedFor();
    void responseOverTheWire();
};

void tst_GeneratedJsonText::decodesAsTheDocument_data()
{
    // The name of a type in types(), since a template argument cannot be put in a column.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readerTakesIt");

    // Texts the reader reads itself, and texts it leaves to QJsonDocument:
    // not JSON, read by Qt's own rules, too deep, or of the wrong shape.
    const auto row = [](const char *name, const char *type, const QByteArray &text) {
        QTest::newRow(name) << QString::fromLatin1(type) << text << true;
    };
    const auto documentRow = [](const char *name, const char *type, const QByteArray &text) {
        QTest::newRow(name) << QString::fromLatin1(type) << text << false;
    };
    // Objects: members of every type, null apart from absent, wrong types.
    row("every member of Pet", "Pet",
        R"({"id":1,"name":"Rex","tag":"a","nickname":"N","age":3,"weight":1.5,"height":2.5,
            "vaccinated":true,"born":"2020-01-02","seen":"2020-01-02T03:04:05+02:00",
            "chip":"YWJj","secret":"s","legacy":"l","owner":{"name":"o","phones":["1","2"]},
            "tags":[["a"],["b","c"]],"scores":{"x":1},"anything":[1,"two",null],
            "settings":{"k":{"n":1}},"metadata":{"m":true}})");
    row("nulls everywhere", "Pet",
        R"({"id":null,"name":null,"tag":null,"age":null,"born":null,"owner":null,
            "tags":null,"anything":null,"settings":null})");
    // A member of the wrong type is rejected by itself; it does not stop the reader from taking
    // the rest of the object.
    row("members of the wrong type", "Pet",
        R"({"id":"one","name":7,"age":1.5,"weight":"x","vaccinated":1,"born":"yesterday",
            "seen":"never","chip":5,"owner":[],"tags":[["a"],[1]],"scores":{"x":"y"},
            "settings":[1]})");
    row("empty strings", "Pet", R"({"id":1,"name":"","chip":"","born":"","seen":""})");
    // The text has no base64 characters, so Qt decodes it to no bytes at all; both roads have to
    // judge that alike.
    row("base64 that decodes to nothing", "Pet", R"({"id":1,"name":"R","chip":"!!!!"})");
    documentRow("a file member", "Pet", R"({"id":1,"name":"R","photo":{"a":1}})");
    row("undescribed members, nested", "Pet",
        R"({"zzz":{"a":[1,{"b":null}]},"id":1,"aaa":"first","name":"Rex","mmm":[true,1.5e3]})");
    // QJsonObject holds one value per key, the last one in the text. The reader sees all three in
    // turn and must end with the object.
    row("undescribed member repeated", "Pet", R"({"x":1,"id":1,"x":2,"name":"R","x":{"y":3}})");
    // The rejected "a" has to be forgotten once 2 arrives for the same member.
    row("described member repeated, last valid", "Pet", R"({"id":"a","name":"R","id":2})");
    // The reverse: the 1 already stored must not survive the invalid "b" that follows it.
    row("described member repeated, last invalid", "Pet", R"({"id":1,"name":"R","id":"b"})");
    row("described member repeated, last null", "Pet", R"({"id":1,"name":"R","id":null})");
    // Repeats inside a map follow the same rule, so {"x":"a","x":3} is a valid map holding 3.
    row("map key repeated, first invalid", "Pet",
        R"({"id":1,"name":"R","scores":{"x":"a","x":3}})");
    row("map key repeated, last invalid", "Pet", R"({"id":1,"name":"R","scores":{"x":3,"x":"a"}})");
    row("closed object", "Strict", R"({"a":"x"})");
    row("closed object with an undescribed member", "Strict", R"({"a":"x","b":[1]})");
    row("empty object", "Pet", "{}");
    // Numbers as Qt's parser reads them.
    row("whole numbers written as fractions", "Pet",
        R"({"id":1.0,"name":"R","age":2e1,"weight":-0,"height":0.5e0})");
    // The id is the largest qint64 and y is one more, which no longer fits; x is the smallest.
    // Going through a double would round these and lose the last digits.
    row("integers at the edges", "Pet",
        R"({"id":9223372036854775807,"name":"R","age":-2147483648,"x":-9223372036854775808,
            "y":9223372036854775808,"z":123456789012345678901234567890})");
    // A double ends near 1.8e308, so this number has no finite value.
    documentRow("numbers beyond a double", "Pet", R"({"id":1,"name":"R","x":1e400})");
    documentRow("numbers Qt reads by its own rules", "Pet", R"({"id":1.,"name":"R"})");
    documentRow("a number starting with a point", "Pet", R"({"id":.5,"name":"R"})");
    documentRow("a leading zero", "Pet", R"({"id":01,"name":"R"})");
    documentRow("an exponent without digits", "Pet", R"({"id":1e,"name":"R"})");
    documentRow("a plus sign", "Pet", R"({"id":+1,"name":"R"})");
    // Strings as Qt's parser reads them.
    row("escapes", "Pet",
        R"({"id":1,"name":"R\"\\\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00","tag":"\a\'\q"})");
    // Half a surrogate pair cannot be written as UTF-8 but can stand in a QString, so it has to
    // survive decoding in that form.
    row("lone surrogates", "Pet", R"({"id":1,"name":"R\ud800x\udc00","tag":"\ud83d"})");
    // Not a raw string, because the control characters themselves must be in the text and not
    // their escapes.
    row("unescaped control characters", "Pet", "{\"id\":1,\"name\":\"R\x01\x1f\t\n\"}");
    // The length is passed because a C string would end at the NUL, after 17 of the 21 bytes.
    row("a NUL within a string", "Pet", QByteArray("{\"id\":1,\"name\":\"R\0x\"}", 21));
    row("non-ASCII characters", "Pet", R"({"id":1,"name":"Rü中😀","tag":"ßé"})");
    row("noncharacters", "Pet", "{\"id\":1,\"name\":\"R\xef\xbf\xbe\xf4\x8f\xbf\xbf\"}");
    // This row and the three after it each break UTF-8 in another way. The reader has to decline
    // them all and must not accept or replace the bytes on its own.
    documentRow("invalid UTF-8", "Pet", "{\"id\":1,\"name\":\"R\xc3\x28\"}");
    documentRow("an overlong form", "Pet", "{\"id\":1,\"name\":\"R\xc0\xaf\"}");
    documentRow("a surrogate in UTF-8", "Pet", "{\"id\":1,\"name\":\"R\xed\xa0\x80\"}");
    documentRow("a cut-off sequence", "Pet", "{\"id\":1,\"name\":\"R\xe4\xb8\"}");
    documentRow("an escaped non-ASCII byte", "Pet", "{\"id\":1,\"name\":\"R\\\xc3\xa9\"}");
    documentRow("a bad \\u escape", "Pet", R"({"id":1,"name":"R\u12G4"})");
    documentRow("a short \\u escape", "Pet", R"({"id":1,"name":"R\u12"})");
    documentRow("an unterminated string", "Pet", R"({"id":1,"name":"R)");
    // Keys.
    documentRow(
            "odd member names", "Class",
            R"({"delete":"d","2fa":true,"foo-bar":"1","foo_bar":"2","fooBar":"3","$ref-like":"r",
            "@type":"t","a.b":"ab","with space":"w","größe":1,"isValid":"v","hasX":"h",
            "x":"x","qint64":1,"signals":"s","linux":"l","":"e","quote\"and\\backslash":"q",
            "a*/b":"c"})");
    row("odd member names, none escaped", "Class",
        R"({"delete":"d","2fa":true,"foo-bar":"1","größe":1,"":"e","a*/b":"c","zz":[1]})");
    documentRow("a key with an escape", "Pet", R"({"i\u0064":1,"name":"R"})");
    documentRow("an undescribed key with an escape", "Pet",
                R"({"id":1,"name":"R","\u00e9t\u00e9":1})");
    // Key order depends on the encoding here. In UTF-16 an emoji begins with a surrogate unit,
    // D83D, and sorts before a character at U+FF01; by code point, and so in UTF-8, it sorts after
    // it.
    documentRow("keys from U+E000 and above", "Pet",
                R"({"id":1,"name":"R","！":1,"😀":2,"a":3,"ﬀ":4,"𝄞":5})");
    row("keys in nested undescribed objects", "Pet",
        R"({"id":1,"name":"R","o":{"！":1,"😀":2,"\u0041":3,"A":4}})");
    // Text around the value.
    row("white space everywhere", "Pet",
        " \r\n\t{ \"id\" : 1 ,\n\"name\"\t:\"R\" , \"x\" : [ 1 , { } ] } \n");
    documentRow("a byte order mark", "Pet", "\xef\xbb\xbf{\"id\":1,\"name\":\"R\"}");
    // The object itself is complete; what makes the reader decline is the text after it.
    documentRow("garbage after the value", "Pet", R"({"id":1,"name":"R"} x)");
    documentRow("two values", "Pet", R"({"id":1,"name":"R"},{"id":2})");
    documentRow("a closing bracket after the value", "Pet", R"({"id":1,"name":"R"}])");
    documentRow("nothing", "Pet", "");
    documentRow("only white space", "Pet", "  \n");
    documentRow("a trailing comma in an object", "Pet", R"({"id":1,"name":"R",})");
    documentRow("a trailing comma in an array", "Pet", R"({"id":1,"name":"R","tags":[["a"],]})");
    documentRow("a missing colon", "Pet", R"({"id" 1,"name":"R"})");
    documentRow("a missing comma", "Pet", R"({"id":1 "name":"R"})");
    documentRow("an unterminated object", "Pet", R"({"id":1,"name":"R")");
    documentRow("a word that is not JSON", "Pet", R"({"id":nul,"name":"R"})");
    // A wrong type at the top leaves no model to fill, unlike a wrong member inside an object,
    // which is rejected alone.
    documentRow("an array for an object", "Pet", R"([{"id":1}])");
    documentRow("null for an object", "Pet", "null");
    documentRow("a string for an object", "Pet", R"("x")");
    // Enums, unions, recursion, 3.1 documents, references.
    row("a known enum value", "Status", R"("in-stock")");
    // Accepted by the reader, since an enum keeps texts it does not list.
    row("an unknown enum value", "Status", R"("lost")");
    row("an enum value of another type", "Status", R"({"a":1})");
    row("enums in an object", "Order",
        R"({"status":"sold","priority":2,"size":"M","history":["sold",null,5],"channel":null})");
    row("allOf", "Person", R"({"name":"a","age":1,"email":"e","extra":true})");
    row("discriminated union", "AnyPet", R"({"petType":"kitty","lives":9,"extra":1})");
    row("discriminated union, unknown value", "AnyPet", R"({"petType":"Fish"})");
    row("oneOf, second alternative", "Shape", R"({"side":2})");
    row("oneOf, no alternative", "Shape", R"({"diameter":1})");
    row("scalar union, array", "Scalar", "[true,false]");
    row("scalar union, string", "Scalar", R"("abc")");
    row("scalar union, object", "Scalar", R"({"x":1})");
    row("scalar union, empty string", "Scalar", R"("")");
    // Known, empty and unknown texts alternate and repeat, so a value carried over from an earlier
    // element would show.
    row("enums sharing values", "Order",
        R"({"status":"sold","history":["sold","","sold","pending","","bogus","sold"]})");
    row("anyOf", "Contact", R"({"name":"a","age":3})");
    row("unions inside an object", "Drawing",
        R"({"shapes":[{"radius":1},{"side":2},{"x":1}],"main":{"side":1},"label":[true]})");
    // Values through allOf, unions of values, unions inside objects.
    row("values through allOf", "Video",
        R"({"title":"Tides","rating":4,"code":"TDS","colour":"blue","category":{"id":7,"label":"N"},
            "owner":null,"uploader":{"login":"ana"},"extras":null,"fraudDetails":{"risk":"low"},
            "tags":["sea","moon"],"more":[1]})");
    row("values through allOf, broken", "Video",
        R"({"title":"a title far too long","rating":9,"code":"abc","colour":"pink",
            "category":{"label":"no id"},"owner":{"login":7},"extras":{"views":"x"},
            "fraudDetails":{"risk":"none"},"tags":["",1]})");
    row("values through allOf, required null", "Video", R"({"title":null,"category":null})");
    row("values through allOf, wrong types", "Video",
        R"({"title":1,"rating":"x","colour":3,"category":[],"owner":"ben","tags":{}})");
    // The object's own amount and the members of the alternative lie side by side in one JSON
    // object; x belongs to neither.
    row("a union merged into the object, one alternative", "Payment",
        R"({"amount":12.5,"iban":"DE02","bic":"BYLA","x":1})");
    row("a union merged into the object, no alternative", "Payment", R"({"amount":1,"x":1})");
    row("a union merged into the object, undescribed members", "Payment",
        R"({"amount":"1","card":true,"z":{"a":1}})");
    row("a union read through an accessor", "Measure", R"({"unit":"m","value":1.5})");
    row("a union read through an accessor, text", "Measure", R"({"unit":"m","value":"long"})");
    row("a union read through an accessor, neither", "Measure", R"({"unit":"m","value":[1]})");
    row("a union read through an accessor, nothing", "Measure", R"({"unit":2})");
    row("required members of an alternative", "Contactable", R"({"phone":"1"})");
    row("required members of no alternative", "Contactable", R"({"other":"1"})");
    row("a union of a string and an object, string", "TextOrNamed", R"("text")");
    row("a union of a string and an object, object", "TextOrNamed", R"({"name":"n","x":1})");
    row("a union of a string and an object, neither", "TextOrNamed", "[1]");
    row("a union of a string and an object, null", "TextOrNamed", "null");
    row("a union whose mapping cannot be followed", "Figure", R"({"kind":"square","side":1})");
    row("a union of formats", "Identifier", R"("not-an-email@")");
    row("a union of formats, wrong type", "Identifier", "12");
    row("a union with one alternative as a member", "Charge",
        R"({"fraudDetails":{"risk":"r"},"shipping":{"city":"c"},"billing":{"city":5},
            "note":{"text":"t"}})");
    row("3.1 type lists", "Reading",
        R"({"unit":"kelvin","amount":"12345678901","stamp":true,"size":11,"either":2})");
    row("3.1 type lists, wrong types", "Reading",
        R"({"unit":"kelvin","amount":[1],"stamp":"never","size":"s","either":null})");
    row("3.1 type lists, below the minimum", "Reading", R"({"unit":"celsius","amount":-1})");
    row("recursive object", "TreeNode",
        R"({"value":"root","parent":{"value":"p"},"byName":{"k":{"value":"v"}},
            "children":[{"value":"a","children":[{"value":"b","children":[]}]}]})");
    // 200 levels are 401 nested containers, below the 1024 that Qt's JSON parser accepts. 600
    // levels make 1201, so the next two texts fail on the document road and the reader has to
    // leave them to it.
    row("recursion 200 deep", "TreeNode", nested(200));
    documentRow("recursion 600 deep", "TreeNode", nested(600));
    documentRow("recursion 1100 deep", "TreeNode", nested(1100));
    row("mutually recursive objects", "Folder",
        R"({"name":"f","files":[{"name":"x","folder":{"name":"g","files":[{"name":7}]}}]})");
    row("recursive union", "Expression",
        R"({"terms":[{"value":1},{"terms":[{"value":2},{"value":"3"}]}]})");
    row("3.1 type lists and const", "Reading",
        R"({"unit":"celsius","value":null,"level":9,"previous":{"unit":"kelvin"},"either":"x"})");
    row("reference with siblings", "Labelled", R"({"unit":"celsius","label":"l"})");
    row("references of every kind", "Local",
        R"({"remote":{"e":"x","sibling":{"f":"y"}},"whole":{"f":"z"},"escaped":{"a":"1"},
            "encoded":{"b":"2"},"chained":{"c":"three"},"pointer":{"d":true}})");
    row("JSON document", "Item", R"({"id":1,"label":null})");
    // Containers and scalars as results.
    row("a list of models", "QList<Pet>", R"([{"id":1,"name":"R"},{"id":"x"},{}])");
    // A null is no model, and a list has no place to keep a rejected element, so the whole list is
    // left to the document.
    documentRow("a list with a null", "QList<Pet>", R"([{"id":1,"name":"R"},null])");
    row("an empty list", "QList<Pet>", "[]");
    // The key "b" comes twice with different users; the later one, with the login "c", must
    // replace the first.
    row("a map of models", "QMap<QString,User>",
        R"({"b":{"id":1,"login":"b"},"a":{"id":2,"login":"a","more":1},"b":{"id":3,"login":"c"}})");
    // 3.0 and -4e2 are whole and become 3 and -400. The 3.5 in the next row is not, and makes the
    // reader decline.
    row("nested lists", "QList<QList<qint64>>", "[[1,2],[3.0,-4e2],[]]");
    documentRow("nested lists with a fraction", "QList<QList<qint64>>", "[[1,2],[3.5]]");
    // 2147483648 is one more than the largest qint32. As in a list, one bad value sends the whole
    // map to the document.
    documentRow("a map of integers", "QMap<QString,qint32>", R"({"x":1,"y":2147483648})");
    row("a string", "QString", R"("text\nwith \u00e9scapes")");
    documentRow("a number for a string", "QString", "5");
    // The smallest qint32; the row after it is one above the largest.
    row("an int32", "qint32", "-2147483648");
    documentRow("an int32 out of range", "qint32", "2147483648");
    // The smallest and the largest qint64 are both read exactly, and one more than the largest is
    // refused.
    row("an int64", "qint64", "-9223372036854775808");
    row("the largest int64", "qint64", "9223372036854775807");
    documentRow("an int64 out of range", "qint64", "9223372036854775808");
    // Values on both sides of the qint64 limits, signed zeros and the extremes of a double: each
    // must get the same kind of QJsonValue, integer or double, as Qt's parser chooses.
    row("numbers of every size as any value", "QJsonValue",
        "[0,-0,7,-7,123456789012345678,9223372036854775807,9223372036854775808,"
        "-9223372036854775808,-9223372036854775809,12345678901234567890123,1.5,-0.0,0.1,"
        "1e300,2.5e-300,1E2,1e+2,5e-1,100.000,4.9e-324,1.7976931348623157e308]");
    row("a double", "double", "0.1");
    // Larger than the largest float, about 3.4e38, but still a number to the reader; both roads
    // must agree on what becomes of it.
    row("a float", "float", "3.4e39");
    row("a boolean", "bool", "true");
    documentRow("a number for a boolean", "bool", "1");
    // A sixtieth second is left to the document's conversion, not decided by the reader.
    documentRow("a date-time", "QDateTime", R"("2024-02-29T23:59:60Z")");
    row("a date-time with an offset", "QDateTime", R"("2024-02-29T12:00:00+05:30")");
    row("a date-time in local time", "QDateTime", R"("2024-02-29T12:00:00")");
    // Well formed, but February 2024 has 29 days.
    documentRow("a date", "QDate", R"("2024-02-30")");
    row("bytes", "QByteArray", R"("YWJj")");
    row("empty bytes", "QByteArray", R"("")");
    row("any value", "QJsonValue", R"([1,{"b":2,"a":1,"b":3},"s",null,false,1e2])");
    row("null as any value", "QJsonValue", "null");
    row("any object", "QJsonObject", R"({"z":1,"a":{"y":[]}})");
    documentRow("an array for any object", "QJsonObject", "[1]");
}

void tst_GeneratedJsonText::decodesAsTheDocument()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, text);
    QFETCH(bool, readerTakesIt);

    // An unknown name would give an empty function, and calling that throws; this reports the name
    // instead.
    QVERIFY2(types().contains(type), qPrintable(type));
    const Roads roads = types().value(type)(text);
    // On a mismatch both outcomes are printed, since the reader is measured against the document
    // and not against a fixed value.
    QVERIFY2(roads.reader == roads.document, "through the document:\n" + roads.document.describe()
                                                     + "\nthrough the reader:\n"
                                                     + roads.reader.describe());
    QVERIFY2(roads.document.writesAlike(), roads.document.describe());
    QVERIFY2(roads.reader.writesAlike(), roads.reader.describe());
    // Catches a reader that declines what it should read, which the equality above would not show,
    // and one that accepts what it should leave alone.
    QCOMPARE(roads.readerTookIt, readerTakesIt);
}

void tst_GeneratedJsonText::trackerPayloads_data()
{
    QTest::addColumn<QByteArray>("text");

    // Each seed gives one payload in three spellings, nine rows in all.
    for (quint32 seed : { 1u, 2u, 3u }) {
        const QByteArray compact = VelmoraTest::trackerIssues(60, seed);
        QTest::addRow("seed %u, compact", seed) << compact;
        // Going through QJsonDocument also sorts the keys, so the members arrive in another order
        // than in the compact form.
        QTest::addRow("seed %u, indented and sorted", seed)
                << QJsonDocument::fromJson(compact).toJson(QJsonDocument::Indented);
        QTest::addRow("seed %u, non-ASCII escaped", seed) << asciiEscaped(compact);
    }
}

void tst_GeneratedJsonText::trackerPayloads()
{
    QFETCH(QByteArray, text);

    const Roads roads = bothRoads<QList<Tracker::Issue>>(text);
    QCOMPARE(roads.reader.result, int(Velmora::ModelJson::DecodeResult::Decoded));
    QVERIFY(roads.reader.valid);
    // The description of 60 issues is long, so the message is cut to its first 2000 bytes.
    QVERIFY2(roads.reader == roads.document, roads.reader.describe().left(2000));
    QVERIFY(roads.reader.writesAlike());
    // Nothing is lost: the text comes back as QJsonDocument reads it.
    QCOMPARE(roads.reader.json, QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact));
}

void tst_GeneratedJsonText::encodesAsTheDocument_data()
{
    // Both columns take the forRequest flag, so one row covers writing with and without it.
    QTest::addColumn<std::function<QByteArray(bool)>>("viaDocument");
    QTest::addColumn<std::function<QByteArray(bool)>>("viaWriter");

    const auto add = [](const char *name, const auto &value) {
        using T = std::decay_t<decltype(value)>;
        // Each row keeps its own copy of the value, so pet can be changed further below without
        // altering rows already added.
        const T copy = value;
        QTest::newRow(name) << std::function<QByteArray(bool)>([copy](bool forRequest) {
            // The document road: the value is turned into JSON values first and these into text.
            return Velmora::ModelJson::jsonText(Velmora::ModelJson::encode(copy, forRequest));
        }) << std::function<QByteArray(bool)>([copy](bool forRequest) {
            // The direct road, which writes the bytes without building the values.
            return Velmora::ModelJson::jsonBytes(copy, forRequest);
        });
    };

    ObjectModels::Pet pet;
    add("empty model", pet);
    // Quotes, a backslash, control characters and characters inside and outside the 16-bit range
    // each take another path when a string is written.
    pet.setName(u"Rex \"the\" \\ dog\n\x01\u00e9\U0001F600"_s);
    pet.setTagNull();
    // The nearest float to 0.1 is not the nearest double, so both roads must widen and print it in
    // the same way.
    pet.setWeight(0.1f);
    pet.setHeight(1e17);
    pet.setBorn(QDate(2020, 2, 29));
    pet.setSeen(
            QDateTime(QDate(2020, 2, 29), QTime(1, 2, 3), QTimeZone::fromSecondsAheadOfUtc(3600)));
    // The length is given because the first byte is a NUL.
    pet.setChip(QByteArray("\x00\xff\x10", 3));
    pet.setTags({ { u"a"_s }, {} });
    pet.setScores({ { u"b"_s, 2 }, { u"a"_s, 1 }, { u"é"_s, 3 } });
    pet.setAnything(QJsonValue(QJsonArray{ 1, 1.5, u"x"_s, QJsonValue::Null, 1e300 }));
    add("members of every type", pet);
    ObjectModels::Pet lone = pet;
    // Surrogates without a partner at the start, in the middle and at the end of the string; they
    // have no UTF-8 form, so both roads must choose the same replacement.
    lone.setName(QString(QChar(0xd800)) + u"a"_s + QChar(0xdc00) + QChar(0xd83d));
    add("lone surrogates", lone);
    ObjectModels::Pet odd = pet;
    // JSON has no infinity and no NaN, and Qt writes null for both.
    odd.setHeight(std::numeric_limits<double>::infinity());
    odd.setWeight(std::nanf(""));
    odd.setAge(-0);
    add("infinite and NaN numbers", odd);
    ObjectModels::Pet others = pet;
    // The keys fall before, between and after the described members, so the writer has to merge
    // two sorted sequences. The key "name" collides with a described member and must not appear
    // twice.
    others.setOtherMembers(QJsonObject{ { u"zzz"_s, 1 },
                                        { u"aaa"_s, QJsonObject{ { u"b"_s, 2 } } },
                                        { u"name"_s, u"described, so dropped"_s },
                                        { u"ñ"_s, true },
                                        { u"😀"_s, 2 },
                                        { u"tag2"_s, QJsonValue::Null },
                                        { u"id"_s, 5 } });
    add("undescribed members between described ones", others);
    // Qt's parser stores the key as UTF-8 and orders it so; QJsonObject hands
    // it out without its first character.
    ObjectModels::Pet byteOrderMark;
    // The object comes from the parser and not from an initializer list, because the stored form
    // of the key is what this row is about.
    byteOrderMark.fromJsonObject(
            QJsonDocument::fromJson("{\"\xef\xbb\xbfglabel\":1,\"extra\":2,\"name\":\"R\"}")
                    .object());
    add("an undescribed key that begins with U+FEFF", byteOrderMark);
    ObjectModels::Pet rejected;
    // The id and the age have the wrong type; "b" is simply undescribed. All are set together to
    // show where each is written.
    rejected.fromJsonObject(QJsonObject{
            { u"id"_s, u"one"_s }, { u"age"_s, u"x"_s }, { u"b"_s, 1 }, { u"name"_s, u"R"_s } });
    add("rejected members", rejected);
    ObjectModels::Pet readOnly;
    readOnly.setId(5);
    readOnly.setName(u"R"_s);
    // "i" sorts just before "id" and "idx" just after it, so both must keep their places even when
    // a request leaves the read-only id out.
    readOnly.setOtherMembers(QJsonObject{ { u"idx"_s, 1 }, { u"i"_s, 2 } });
    add("a read-only member", readOnly);
    ObjectModels::Pet rejectedReadOnly;
    // The rejected value belongs to a read-only member, so the two settings of forRequest test it
    // separately.
    rejectedReadOnly.fromJsonObject(QJsonObject{ { u"id"_s, u"one"_s }, { u"name"_s, u"R"_s } });
    add("a rejected read-only member", rejectedReadOnly);
    EnumModels::Order order;
    order.setStatus(EnumModels::Status());
    // A list element without a value cannot be left out the way a member can, so both roads have
    // to put the same thing in its place.
    order.setHistory({ EnumModels::Status(), EnumModels::Status(EnumModels::Status::Value::Sold) });
    add("enums without a value", order);
    CompositionModels::Drawing drawing;
    drawing.setMain(CompositionModels::Shape());
    drawing.setShapes({ CompositionModels::Shape() });
    add("unions without a value", drawing);
    CompositionModels::Contact contact;
    add("an anyOf without a value", contact);
    NamesOddThings::Class names;
    names.fromJsonObject(
            QJsonDocument::fromJson(R"({"größe":1,"":"e","a*/b":"c","zz":1})").object());
    add("non-ASCII member names", names);
    QList<Tracker::Issue> issues;
    // Issues decoded from values, so their undescribed members do not come from the reader.
    Velmora::ModelJson::decode(issues,
                               QJsonDocument::fromJson(VelmoraTest::trackerIssues(20, 4)).array());
    add("issues", issues);
    // The empty key sorts first and must still be written as "".
    add("a map with an empty key", QMap<QString, qint64>{ { QString(), 1 }, { u"b"_s, 2 } });
    // Values near the points where a number changes between plain and exponent notation, a
    // negative zero, and whole doubles, which might be written with or without a fraction.
    add("doubles", QList<double>{ 0.1, 1e21, 1e-7, -0.0, 123456789012345680.0, 5.0 });
    add("a string", u"a\"b"_s);
    // An undefined value stands for no JSON at all, so there is no obvious text for it; the roads
    // just have to agree.
    add("undefined", QJsonValue(QJsonValue::Undefined));
}

void tst_GeneratedJsonText::encodesAsTheDocument()
{
    QFETCH(std::function<QByteArray(bool)>, viaDocument);
    QFETCH(std::function<QByteArray(bool)>, viaWriter);

    // Written once in full and once as for a request, where read-only members can make a
    // difference.
    QCOMPARE(viaWriter(false), viaDocument(false));
    QCOMPARE(viaWriter(true), viaDocument(true));
}

// A model decoded from text keeps its undescribed members as they came
// until they are asked for; then they are those of the document.
void tst_GeneratedJsonText::undescribedMembersParsedWhenAskedFor()
{
    // "z" comes twice, of which 3 must win, and the value of "x" mixes a literal and an escaped é,
    // so a correct result proves that the kept text was really parsed.
    const QByteArray text
            = R"({"id":1,"z":[1,2],"name":"R","a":{"x":"é\u00e9"},"z":3,"tag":"t","m":null})";
    Tracker::User user;
    QString error;
    QCOMPARE(Velmora::ModelJson::decodeJsonText(user, R"({"id":1,"login":"l"})", error),
             Velmora::ModelJson::DecodeResult::Decoded);
    // With nothing undescribed in the text, asking gives an empty object.
    QVERIFY(user.otherMembers().isEmpty());

    ObjectModels::Pet pet;
    QCOMPARE(Velmora::ModelJson::decodeJsonText(pet, text, error),
             Velmora::ModelJson::DecodeResult::Decoded);
    // Copied before otherMembers() is first called, so this copy has the members in their unparsed
    // form.
    const ObjectModels::Pet copyBeforeParsing = pet;
    QVERIFY(pet.isSet());
    const QJsonObject expected = QJsonObject{ { u"z"_s, 3 },
                                              { u"a"_s, QJsonObject{ { u"x"_s, u"éé"_s } } },
                                              { u"m"_s, QJsonValue::Null } };
    QCOMPARE(pet.otherMembers(), expected);
    // Parsing in the original must leave the copy able to answer by itself.
    QCOMPARE(copyBeforeParsing.otherMembers(), expected);
    // Changing them works on the parsed members.
    pet.setOtherMembers(QJsonObject{ { u"q"_s, 1 } });
    QCOMPARE(pet.otherMembers(), (QJsonObject{ { u"q"_s, 1 } }));
    // Replacing the members of pet must not reach the copy made from it.
    QCOMPARE(copyBeforeParsing.otherMembers(), expected);
    // The old members are gone from the text as well, and "q" stands in sorted order between
    // "name" and "tag".
    QCOMPARE(pet.asJson(), uR"({"id":1,"name":"R","q":1,"tag":"t"})"_s);
}

// The generated operation decodes the response through the reader: the
// result is what the document gives.
void tst_GeneratedJsonText::responseOverTheWire()
{
    // Declared before the server, whose handler refers to it, so it is destroyed after the server.
    const QByteArray body = VelmoraTest::trackerIssues(150, 7);
    VelmoraTest::TestHttpServer server;
    QVERIFY(server.start());
    server.setHandler([&body](const VelmoraTest::HttpRequest &) { return jsonResponse(body); });
    Tracker::DefaultApi api;
    // The server picks its port at run time, so the address is put into the server variable
    // "origin" instead of being fixed.
    QCOMPARE(api.setServerVariableForAll(u"origin"_s, u"http://127.0.0.1:%1"_s.arg(server.port())),
             Velmora::VelBaseApi::ServerError::NoError);

    // Counts the callbacks, so the wait below has something to observe and a second callback
    // before the check would not pass as one.
    int calls = 0;
    QList<Tracker::Issue> received;
    bool success = false;
    api.listIssues(this, [&](const Velmora::VelApiCall &call, const QList<Tracker::Issue> &issues) {
        ++calls;
        success = call.isSuccess();
        received = issues;
    });
    // Runs the event loop until the callback has come or the time is up; without it the request
    // would not proceed.
    QTRY_COMPARE(calls, 1);
    QVERIFY(success);
    QCOMPARE(received.size(), 150);
    QList<Tracker::Issue> expected;
    // The expected list is decoded from the same bytes on the document road.
    QVERIFY(Velmora::ModelJson::decode(expected, QJsonDocument::fromJson(body).array()));
    QCOMPARE(Velmora::ModelJson::jsonBytes(received), Velmora::ModelJson::jsonBytes(expected));
    // Two members are also read through their getters, since equal bytes alone do not show that
    // the getters return the decoded values.
    QCOMPARE(received.at(3).user().login(), expected.at(3).user().login());
    QCOMPARE(received.at(3).createdAt(), expected.at(3).createdAt());
    server.stop();
}

// The HTTP exchange needs the event loop of a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(tst_GeneratedJsonText)
#include "tst_generatedjsontext.moc"
