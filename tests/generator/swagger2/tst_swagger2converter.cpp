// What each Swagger 2.0 construct becomes in the OpenAPI 3.0 tree that the
// planners read, the diagnostics it draws, where converted nodes say they
// were written, and what references find, in one file and across files.
#include <app/generation.h>
#include <planning/modelplanner.h>
#include <reading/diagnostics.h>
#include <reading/sourcedocument.h>
#include <resolving/documentset.h>
#include <resolving/openapiversion.h>
#include <resolving/swagger2converter.h>

#include <filecontent.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Velmora::Generator;

namespace {

const QByteArray header = "swagger: \"2.0\"\ninfo: {title: t, version: \"1\"}\n";

// A 2.0 document read from path and converted.
struct Conversion
{
    // Declared ahead of documents because the DocumentSet is constructed with this object: members
    // are destroyed in reverse order, so the set goes first. messages() reads back from here
    // whatever loading, the version check and the conversion reported.
    Diagnostics diagnostics;
    std::unique_ptr<DocumentSet> documents;

    // One string per diagnostic, in the order they were reported. The tests compare the whole
    // list, so an extra message or a changed order fails a row just as a missing one does.
    QStringList messages() const
    {
        QStringList lines;
        for (const Diagnostic &message : diagnostics.messages())
            lines.append(message.toString());
        return lines;
    }
};

// With text given, the document is taken from memory and path serves as its name, as in
// "api.yaml:4:81"; without it, the document is loaded from path. The result is on the heap, so the
// address of diagnostics that the DocumentSet was constructed with still holds after the return.
std::unique_ptr<Conversion> convert(const QString &path, const QByteArray *text = nullptr)
{
    auto conversion = std::make_unique<Conversion>();
    conversion->documents = std::make_unique<DocumentSet>(conversion->diagnostics);
    DocumentSet &documents = *conversion->documents;
    const bool read = text ? documents.loadRootText(*text, path) : documents.loadRoot(path);
    // An unreadable document still gives a Conversion with its documents set and the messages in
    // it, so a caller can dereference documents and print why the load failed.
    if (!read)
        return conversion;
    // The version has to be known before converting: a document that fails the check, or that is
    // not Swagger 2.0, keeps its tree as loaded.
    const std::optional<OpenApiVersion> version = checkOpenApiVersion(documents);
    if (version && version->isSwagger2())
        convertSwagger2(documents);
    return conversion;
}

// The node at a JSON pointer of the converted tree, as the planners walk it:
// through the references on the way, not the one at the end.
NodeRef walk(DocumentSet &documents, const QString &pointer)
{
    NodeRef at = documents.root();
    // The split comes before the unescaping, so a slash inside a key survives: "/paths/~1a/post"
    // gives the tokens "paths", "~1a" and "post", and "~1a" then becomes the key "/a". Skipping
    // empty parts drops the empty token in front of the leading slash.
    const QStringList tokens = pointer.split(u'/', Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        // Resolving before the step, not after it, is what leaves a reference at the end of the
        // pointer unfollowed. Rows that expect a {$ref: ...} mapping as their result depend on
        // that.
        at = documents.resolve(at);
        const QString key = unescapePointerToken(token);
        bool isIndex = false;
        const uint index = key.toUInt(&isIndex);
        // A number counts as an index just in a sequence. In "/allOf/0" the 0 picks the first
        // item, while in "/responses/200" the 200 is a key of a mapping, although it parses as a
        // number too.
        at = at.node && at.node->isSequence() && isIndex ? at.item(index) : at.member(key);
    }
    return at;
}

// A YAML text as the JSON value it stands for.
QJsonValue yaml(const QByteArray &text)
{
    // These diagnostics are local and dropped, so messages about the expected text do not mix with
    // those of the conversion. Expected text that cannot be read becomes a null value, which does
    // not match a converted mapping or sequence.
    Diagnostics diagnostics;
    const auto document = SourceDocument::readText(text, u"expected.yaml"_s, diagnostics);
    return document ? toJsonValue(document->root()) : QJsonValue();
}

// Compact JSON makes a failed QCOMPARE readable and leaves the order of keys out of the
// comparison, since the objects pass through a sorted map; the order within sequences still
// counts. A row has to expect a mapping or a sequence, because fromVariant makes an empty document
// of a lone scalar.
QByteArray shown(const QJsonValue &value)
{
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact);
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data by name and runs it once per row.
// The class is defined in a .cpp file, so the moc output has to be included at the end for
// Q_OBJECT to link.
class tst_Swagger2Converter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversion_data();
    void conversion();
    void writtenPlaces_data();
    void writtenPlaces();
    void references_data();
    void references();
    void namesOfSharedComponents();
};

// Each row gives the text that follows header, a pointer into the converted tree, the YAML
// expected there, and the complete list of diagnostics. The values must be streamed in the order
// and with the types of the columns. An empty QStringList asserts that the conversion says nothing
// at all.
void tst_Swagger2Converter::conversion_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("diagnostics");

    // Schemas
    QTest::newRow("definitions are the component schemas")
            << "definitions: {Pet: {type: object, required: [id], properties: {id: {type: "
               "integer, readOnly: true}}}}\n"_ba
            << u"/components/schemas/Pet"_s
            << "{type: object, required: [id], properties: {id: {type: integer, readOnly: "
               "true}}}"_ba
            << QStringList();
    // The extension stays beside the keyword made from it. The comparison covers the whole schema,
    // so dropping x-nullable would fail here just as leaving out nullable would.
    QTest::newRow("x-nullable is nullable")
            << "definitions: {A: {type: string, x-nullable: true}}\n"_ba
            << u"/components/schemas/A"_s << "{type: string, x-nullable: true, nullable: true}"_ba
            << QStringList();
    QTest::newRow("x-isnullable is nullable")
            << "definitions: {A: {type: object, properties: {b: {type: integer, x-isnullable: "
               "true}}}}\n"_ba
            << u"/components/schemas/A/properties/b"_s
            << "{type: integer, x-isnullable: true, nullable: true}"_ba << QStringList();
    // No nullable keyword is expected at all, not even nullable: false, which would add a member
    // and fail the comparison.
    QTest::newRow("x-nullable false is not nullable")
            << "definitions: {A: {type: string, x-nullable: false}}\n"_ba
            << u"/components/schemas/A"_s << "{type: string, x-nullable: false}"_ba
            << QStringList();
    // OpenAPI 3.0 ignores what stands beside a $ref, so nullable would be lost there. Wrapping the
    // reference in allOf gives nullable and description a schema of their own to stand in. The
    // reference keeps its 2.0 text, '#/definitions/B', though the schemas are now under
    // components.
    QTest::newRow("x-nullable beside a reference: allOf of it, nullable")
            << "definitions:\n  A: {type: object, properties: {b: {$ref: '#/definitions/B', "
               "x-nullable: true, description: d}}}\n  B: {type: object}\n"_ba
            << u"/components/schemas/A/properties/b"_s
            << "{allOf: [{$ref: '#/definitions/B'}], nullable: true, x-nullable: true, "
               "description: d}"_ba
            << QStringList();
    // 3.0 has no type file. The binary format replaces the one written, so "whatever" is gone from
    // the result, while the description is kept.
    QTest::newRow("type file is a binary string")
            << "definitions: {A: {type: file, format: whatever, description: d}}\n"_ba
            << u"/components/schemas/A"_s << "{type: string, format: binary, description: d}"_ba
            << QStringList();
    // The 2.0 string becomes propertyName, and the mapping is gathered from the schemas that refer
    // to Pet in their allOf. Dog has no x-ms-discriminator-value and so gets no entry, which
    // leaves its schema name as its value under the rules of 3.0.
    QTest::newRow("string discriminator, values by x-ms-discriminator-value")
            << "definitions:\n"
               "  Pet: {type: object, discriminator: kind, properties: {kind: {type: string}}}\n"
               "  Cat: {allOf: [{$ref: '#/definitions/Pet'}], x-ms-discriminator-value: cat}\n"
               "  Dog: {allOf: [{$ref: '#/definitions/Pet'}, {type: object}]}\n"_ba
            << u"/components/schemas/Pet/discriminator"_s
            << "{propertyName: kind, mapping: {cat: '#/definitions/Cat'}}"_ba << QStringList();
    // The nullable schema sits below items, allOf and additionalProperties, so it is converted
    // just if the conversion goes down through each of the three.
    QTest::newRow("nested schemas are converted")
            << "definitions:\n  A:\n    type: array\n    items:\n      allOf:\n        - {type: "
               "object, additionalProperties: {type: string, x-nullable: true}}\n"_ba
            << u"/components/schemas/A/items/allOf/0/additionalProperties"_s
            << "{type: string, x-nullable: true, nullable: true}"_ba << QStringList();

    // Parameters and collectionFormat
    const QByteArray array = "type: array, items: {type: string}";
    const auto parameter = [&](const QByteArray &in, const QByteArray &format) {
        return "parameters:\n  P: {name: p, in: " + in + ", " + array
               + (format.isEmpty() ? QByteArray() : ", collectionFormat: " + format) + "}\n";
    };
    const QByteArray schema = "schema: {type: array, items: {type: string}}";
    // explode: false has to be written out, because style form explodes by default in 3.0. Without
    // it the items a and b would go out as p=a&p=b instead of p=a,b.
    QTest::newRow("query csv: form, not exploded")
            << parameter("query", "") << u"/components/parameters/P"_s
            << "{name: p, in: query, " + schema + ", style: form, explode: false}" << QStringList();
    // multi repeats the name, as in p=a&p=b, which is what an exploded form means.
    QTest::newRow("query multi: form, exploded")
            << parameter("query", "multi") << u"/components/parameters/P"_s
            << "{name: p, in: query, " + schema + ", style: form, explode: true}" << QStringList();
    QTest::newRow("query ssv: spaceDelimited")
            << parameter("query", "ssv") << u"/components/parameters/P"_s
            << "{name: p, in: query, " + schema + ", style: spaceDelimited, explode: false}"
            << QStringList();
    QTest::newRow("query pipes: pipeDelimited")
            << parameter("query", "pipes") << u"/components/parameters/P"_s
            << "{name: p, in: query, " + schema + ", style: pipeDelimited, explode: false}"
            << QStringList();
    // No style stands for tabs, so style and explode are left out and collectionFormat remains on
    // the parameter to carry the separator on. The warning points at the value of the keyword, and
    // its pointer names the place in the 2.0 document.
    QTest::newRow("query tsv: no style, the format kept")
            << parameter("query", "tsv") << u"/components/parameters/P"_s
            << "{name: p, in: query, " + schema + ", collectionFormat: tsv}"
            << QStringList{ u"api.yaml:4:81: warning: collectionFormat 'tsv' of query parameter "
                            "'p' has no OpenAPI 3 style; its items are sent separated by tabs "
                            "(at #/parameters/P/collectionFormat)"_s };
    QTest::newRow("header csv: simple")
            << parameter("header", "csv") << u"/components/parameters/P"_s
            << "{name: p, in: header, " + schema + ", style: simple, explode: false}"
            << QStringList();
    // The same format is spaceDelimited in a query, but headers have no style other than simple,
    // so here it is kept under its 2.0 name with a warning.
    QTest::newRow("header ssv: no style, the format kept")
            << parameter("header", "ssv") << u"/components/parameters/P"_s
            << "{name: p, in: header, " + schema + ", collectionFormat: ssv}"
            << QStringList{ u"api.yaml:4:82: warning: collectionFormat 'ssv' of header parameter "
                            "'p' has no OpenAPI 3 style; its items are sent separated by spaces "
                            "(at #/parameters/P/collectionFormat)"_s };
    // A header cannot repeat its name the way multi asks for, so the result is that of csv, and
    // the warning says so.
    QTest::newRow("header multi: commas")
            << parameter("header", "multi") << u"/components/parameters/P"_s
            << "{name: p, in: header, " + schema + ", style: simple, explode: false}"
            << QStringList{ u"api.yaml:4:82: warning: collectionFormat 'multi' is only for query "
                            "and formData parameters; the items of 'p' are sent separated by "
                            "commas (at #/parameters/P/collectionFormat)"_s };
    // Unlike ssv in a header, the format is not kept: the parameter falls back to commas and has
    // the same style and explode as a csv one.
    QTest::newRow("path pipes: simple, commas")
            << parameter("path", "pipes") << u"/components/parameters/P"_s
            << "{name: p, in: path, " + schema + ", style: simple, explode: false}"
            << QStringList{ u"api.yaml:4:80: warning: collectionFormat 'pipes' of path parameter "
                            "'p' has no OpenAPI 3 style; its items are sent separated by commas "
                            "(at #/parameters/P/collectionFormat)"_s };
    // Keywords that describe the value move into schema; those of the parameter itself, with
    // allowEmptyValue and the extension x-a, stay outside it. The type is no array, so neither
    // style nor explode is added.
    QTest::newRow("value keywords go into the schema, allowEmptyValue stays")
            << "parameters:\n  P: {name: p, in: query, description: d, required: true, "
               "allowEmptyValue: true, type: integer, format: int32, minimum: 1, maximum: 9, "
               "exclusiveMaximum: true, default: 2, enum: [1, 2], multipleOf: 1, x-a: 1}\n"_ba
            << u"/components/parameters/P"_s
            << "{name: p, in: query, description: d, required: true, allowEmptyValue: true, x-a: "
               "1, schema: {type: integer, format: int32, minimum: 1, maximum: 9, "
               "exclusiveMaximum: true, default: 2, enum: [1, 2], multipleOf: 1}}"_ba
            << QStringList();
    // maxItems belongs to the inner array and has to stay at that level; moved one level up it
    // would limit the outer array instead.
    QTest::newRow("nested Items Objects")
            << "parameters:\n  P: {name: p, in: query, type: array, items: {type: array, items: "
               "{type: integer, maximum: 3}, maxItems: 2}}\n"_ba
            << u"/components/parameters/P/schema"_s
            << "{type: array, items: {type: array, items: {type: integer, maximum: 3}, maxItems: "
               "2}}"_ba
            << QStringList();

    // Bodies
    QTest::newRow("body parameter of the root: a request body in the root's consumes")
            << "consumes: [application/json, application/xml]\nparameters:\n  B: {name: b, in: "
               "body, required: true, description: d, schema: {type: string}}\n"_ba
            << u"/components/requestBodies/B"_s
            << "{description: d, required: true, content: {application/json: {schema: {type: "
               "string}}, application/xml: {schema: {type: string}}}}"_ba
            << QStringList();
    // The operation's consumes replaces the root's list and is not added to it: text/plain is
    // absent from the result. The parameter's name and in have no place in a request body and are
    // dropped.
    QTest::newRow("body parameter: the operation's consumes, else application/json")
            << "consumes: [text/plain]\npaths:\n  /a:\n    post:\n      consumes: "
               "[application/merge-patch+json]\n      parameters: [{name: b, in: body, schema: "
               "{type: object}}]\n      responses: {\"204\": {description: ok}}\n"_ba
            << u"/paths/~1a/post/requestBody"_s
            << "{content: {application/merge-patch+json: {schema: {type: object}}}}"_ba
            << QStringList();
    // Neither the root nor the operation lists media types, so the shared body already has the
    // right content and can be referred to. The reference moves from the parameter list to
    // requestBody with its text unchanged; walk() does not follow it, as it is the last step.
    QTest::newRow("body reference with the root's consumes stays a reference")
            << "parameters:\n  B: {name: b, in: body, schema: {type: string}}\npaths:\n  /a:\n    "
               "post:\n      parameters: [{$ref: '#/parameters/B'}]\n      responses: {\"204\": "
               "{description: ok}}\n"_ba
            << u"/paths/~1a/post/requestBody"_s << "{$ref: '#/parameters/B'}"_ba << QStringList();
    // The shared body is made for the root's media types, here application/json by default. A
    // reference to it would lose text/plain, so the operation gets a body with the shared schema
    // under its own media type.
    QTest::newRow("body reference with consumes of its own becomes a body of its own")
            << "parameters:\n  B: {name: b, in: body, schema: {type: string}}\npaths:\n  /a:\n    "
               "post:\n      consumes: [text/plain]\n      parameters: [{$ref: "
               "'#/parameters/B'}]\n      responses: {\"204\": {description: ok}}\n"_ba
            << u"/paths/~1a/post/requestBody"_s
            << "{content: {text/plain: {schema: {type: string}}}}"_ba << QStringList();
    // The id field is given at the path and has to reach the body of the operation below it. The
    // text stops inside post, so what a row appends must be indented by six spaces to become part
    // of the operation.
    const QByteArray form = "paths:\n  /f:\n    parameters: [{name: id, in: formData, type: "
                            "integer, required: true}]\n    post:\n";
    // One array without a collectionFormat, which means csv, and one with multi, so that the two
    // encodings can be told apart in the same body.
    const QByteArray fields = "      parameters:\n        - {name: tags, in: formData, type: "
                              "array, items: {type: string}}\n        - {name: n, in: formData, "
                              "type: array, items: {type: integer}, collectionFormat: multi}\n";
    // The form fields become properties of one object, those of the path together with those of
    // the operation. A field's required flag turns into an entry in the object's required list,
    // here just id.
    const QByteArray formSchema
            = "{type: object, properties: {id: {type: integer}, tags: {type: array, items: "
              "{type: string}}, n: {type: array, items: {type: integer}}}, required: [id]}";
    // The body itself is required because one of its fields is. With no consumes the form is
    // URL-encoded, where tags goes out as tags=a,b and n as n=1&n=2; id is no array and needs no
    // encoding.
    QTest::newRow("formData: a form body with the encoding of each array")
            << form + fields + "      responses: {\"204\": {description: ok}}\n"
            << u"/paths/~1f/post/requestBody"_s
            << "{required: true, content: {application/x-www-form-urlencoded: {schema: "
                       + formSchema
                       + ", encoding: {tags: {style: form, explode: false}, n: {style: form, "
                         "explode: true}}}}}"
            << QStringList();
    // In a multipart body 3.0 does not apply style and explode, so the csv of tags is kept as
    // collectionFormat. n has no entry there, since an array is sent as repeated parts by default,
    // which is what multi means. The URL-encoded form keeps both encodings.
    QTest::newRow("formData with consumes of both form types")
            << form + "      consumes: [multipart/form-data, application/x-www-form-urlencoded]\n"
                       + fields + "      responses: {\"204\": {description: ok}}\n"
            << u"/paths/~1f/post/requestBody/content"_s
            << "{multipart/form-data: {schema: " + formSchema
                       + ", encoding: {tags: {collectionFormat: csv}}}, "
                         "application/x-www-form-urlencoded: {schema: "
                       + formSchema
                       + ", encoding: {tags: {style: form, explode: false}, n: {style: form, "
                         "explode: true}}}}"
            << QStringList();
    QTest::newRow("a file makes the form multipart")
            << "paths:\n  /f:\n    post:\n      consumes: [application/x-www-form-urlencoded]\n"
               "      parameters:\n        - {name: f, in: formData, type: file, description: "
               "d}\n        - {name: t, in: formData, type: array, items: {type: string}, "
               "collectionFormat: tsv}\n      responses: {\"204\": {description: ok}}\n"_ba
            << u"/paths/~1f/post/requestBody"_s
            << "{content: {multipart/form-data: {schema: {type: object, properties: {f: {type: "
               "string, format: binary, description: d}, t: {type: array, items: {type: "
               "string}}}}, encoding: {t: {collectionFormat: tsv}}}}}"_ba
            << QStringList{ u"api.yaml:8:11: warning: formData parameter 'f' is a file, which "
                            "application/x-www-form-urlencoded cannot carry; the body is sent as "
                            "multipart/form-data (at #/paths/~1f/post/parameters/0)"_s };
    // The format is kept in the encoding of the field, the counterpart of keeping it on a query
    // parameter, and the warning names formData as the place. The slash in the media type has to
    // be written as ~1 in the pointer.
    QTest::newRow("formData tsv in a form body: the format kept")
            << "paths:\n  /f:\n    post:\n      parameters:\n        - {name: t, in: formData, "
               "type: array, items: {type: string}, collectionFormat: tsv}\n      responses: "
               "{\"204\": {description: ok}}\n"_ba
            << u"/paths/~1f/post/requestBody/content/application~1x-www-form-urlencoded/encoding"_s
            << "{t: {collectionFormat: tsv}}"_ba
            << QStringList{ u"api.yaml:7:89: warning: collectionFormat 'tsv' of formData "
                            "parameter 't' has no OpenAPI 3 style; its items are sent separated "
                            "by tabs (at #/paths/~1f/post/parameters/0/collectionFormat)"_s };
    // The whole path item is compared, to show that nothing is left behind: b leaves the list and
    // becomes requestBody, q moves up to the first place, and id stays at the path, where it was
    // written.
    QTest::newRow("the operation's parameters: neither body nor formData")
            << "paths:\n  /a/{id}:\n    parameters: [{name: id, in: path, required: true, type: "
               "string}]\n    post:\n      parameters:\n        - {name: b, in: body, schema: "
               "{type: string}}\n        - {name: q, in: query, type: string}\n      "
               "responses: {\"204\": {description: ok}}\n"_ba
            << u"/paths/~1a~1{id}"_s
            << "{parameters: [{name: id, in: path, required: true, schema: {type: string}}], "
               "post: {parameters: [{name: q, in: query, schema: {type: string}}], responses: "
               "{\"204\": {description: ok}}, requestBody: {content: {application/json: {schema: "
               "{type: string}}}}}}"_ba
            << QStringList();

    // Responses
    const QByteArray response = "paths:\n  /r:\n    get:\n";
    // The schema is repeated under both media types. For the header, description stays outside
    // while type and items go into schema; no style is written, since commas are what 3.0 assumes
    // for a header.
    QTest::newRow("a response in the operation's produces, with its headers")
            << response
                       + "      produces: [application/json, application/xml]\n      responses:\n"
                         "        \"200\":\n          description: ok\n          schema: {type: "
                         "integer}\n          headers: {X-A: {type: array, items: {type: "
                         "integer}, description: d}}\n"
            << u"/paths/~1r/get/responses/200"_s
            << "{description: ok, headers: {X-A: {description: d, schema: {type: array, items: "
               "{type: integer}}}}, content: {application/json: {schema: {type: integer}}, "
               "application/xml: {schema: {type: integer}}}}"_ba
            << QStringList();
    QTest::newRow("a response without produces: application/json")
            << response + "      responses: {default: {description: e, schema: {type: object}}}\n"
            << u"/paths/~1r/get/responses/default"_s
            << "{description: e, content: {application/json: {schema: {type: object}}}}"_ba
            << QStringList();
    // application/json is dropped from the list because the response is a file, which leaves
    // image/png with a binary string as its schema.
    QTest::newRow("a file response: the media types a file comes in")
            << response
                       + "      produces: [application/json, image/png]\n      responses: "
                         "{\"200\": {description: ok, schema: {type: file}}}\n"
            << u"/paths/~1r/get/responses/200/content"_s
            << "{image/png: {schema: {type: string, format: binary}}}"_ba << QStringList();
    QTest::newRow("a file response of text: any media type")
            << response
                       + "      produces: [text/csv]\n      responses: {\"200\": {description: "
                         "ok, schema: {type: file}}}\n"
            << u"/paths/~1r/get/responses/200/content"_s
            << "{'*/*': {schema: {type: string, format: binary}}}"_ba << QStringList();
    // Here the format is not kept. The array schema gives way to a plain string, so a reader gets
    // the header's text with its tabs still in it.
    QTest::newRow("a response header with tsv: read as text")
            << response
                       + "      responses: {\"204\": {description: ok, headers: {X-A: {type: "
                         "array, items: {type: string}, collectionFormat: tsv}}}}\n"
            << u"/paths/~1r/get/responses/204/headers/X-A"_s << "{schema: {type: string}}"_ba
            << QStringList{ u"api.yaml:6:114: warning: collectionFormat 'tsv' of a response "
                            "header has no OpenAPI 3 form; the header is read as its text (at "
                            "#/paths/~1r/get/responses/204/headers/X-A/collectionFormat)"_s };
    // As with bodies: neither the root nor the operation has produces, so the shared response has
    // the right content and the reference can stay as written.
    QTest::newRow("a response reference with the root's produces stays a reference")
            << "responses: {E: {description: e, schema: {type: string}}}\n" + response
                       + "      responses: {\"404\": {$ref: '#/responses/E'}}\n"
            << u"/paths/~1r/get/responses/404"_s << "{$ref: '#/responses/E'}"_ba << QStringList();
    // The shared response is made for application/json, so an operation with text/plain needs a
    // response of its own. The description is carried over together with the schema.
    QTest::newRow("a response reference with produces of its own becomes a response of its own")
            << "responses: {E: {description: e, schema: {type: string}}}\n" + response
                       + "      produces: [text/plain]\n      responses: {\"404\": {$ref: "
                         "'#/responses/E'}}\n"
            << u"/paths/~1r/get/responses/404"_s
            << "{description: e, content: {text/plain: {schema: {type: string}}}}"_ba
            << QStringList();
    // The root's produces applies to the shared responses, which is why an operation without a
    // list of its own can refer to them.
    QTest::newRow("responses of the root are components")
            << "produces: [application/xml]\nresponses: {E: {description: e, schema: {type: "
               "string}}}\n"_ba
            << u"/components/responses/E"_s
            << "{description: e, content: {application/xml: {schema: {type: string}}}}"_ba
            << QStringList();

    // Security
    const QByteArray oauth = "securityDefinitions:\n  S: {type: oauth2, authorizationUrl: a, "
                             "tokenUrl: t, scopes: {r: read}, flow: ";
    // 2.0 has a type for basic alone; in 3.0 it is one scheme of the type http, so one keyword
    // becomes two.
    QTest::newRow("basic: http basic")
            << "securityDefinitions: {S: {type: basic, description: d}}\n"_ba
            << u"/components/securitySchemes/S"_s
            << "{type: http, scheme: basic, description: d}"_ba << QStringList();
    QTest::newRow("apiKey: as it is")
            << "securityDefinitions: {S: {type: apiKey, in: query, name: k}}\n"_ba
            << u"/components/securitySchemes/S"_s << "{type: apiKey, in: query, name: k}"_ba
            << QStringList();
    // The flow's name turns from a value into the key that holds the URLs and scopes. The text of
    // oauth ends after "flow: ", so a row adds the name and the closing brace. Both URLs are
    // expected as written, tokenUrl included, though the implicit flow has no use for it.
    QTest::newRow("oauth2 implicit") << oauth + "implicit}\n"
                                     << u"/components/securitySchemes/S"_s
                                     << "{type: oauth2, flows: {implicit: {authorizationUrl: a, "
                                        "tokenUrl: t, scopes: {r: read}}}}"_ba
                                     << QStringList();
    QTest::newRow("oauth2 password") << oauth + "password}\n"
                                     << u"/components/securitySchemes/S/flows"_s
                                     << "{password: {authorizationUrl: a, tokenUrl: t, scopes: "
                                        "{r: read}}}"_ba
                                     << QStringList();
    // The flow is the same but has another name in 3.0: application is clientCredentials there,
    // and accessCode in the next row is authorizationCode.
    QTest::newRow("oauth2 application: clientCredentials")
            << oauth + "application}\n"
            << u"/components/securitySchemes/S/flows"_s
            << "{clientCredentials: {authorizationUrl: a, tokenUrl: t, scopes: {r: read}}}"_ba
            << QStringList();
    QTest::newRow("oauth2 accessCode: authorizationCode")
            << oauth + "accessCode}\n"
            << u"/components/securitySchemes/S/flows"_s
            << "{authorizationCode: {authorizationUrl: a, tokenUrl: t, scopes: {r: read}}}"_ba
            << QStringList();
    // With no flow to put them under, the URLs and scopes are gone as well, and the scheme keeps
    // its type alone. It still exists under its name, so a security requirement that names S finds
    // it.
    QTest::newRow("oauth2 of an unknown flow")
            << oauth + "device}\n"
            << u"/components/securitySchemes/S"_s << "{type: oauth2}"_ba
            << QStringList{ u"api.yaml:4:80: warning: oauth2 flow 'device' is none of implicit, "
                            "password, application and accessCode; the scheme is read without its "
                            "flow (at #/securityDefinitions/S/flow)"_s };

    // Servers
    QTest::newRow("host, basePath and schemes: https first")
            << "host: api.example.com:8443\nbasePath: /v2\nschemes: [http, https, ws]\n"_ba
            << u"/servers"_s
            << "[{url: 'https://api.example.com:8443/v2'}, {url: 'http://api.example.com:8443/v2'}]"_ba
            << QStringList{ u"api.yaml:5:24: warning: scheme 'ws' is not HTTP; no server is made "
                            "for it (at #/schemes/2)"_s };
    // A scheme without a host cannot form an absolute URL, so https has no effect and no message
    // is drawn.
    QTest::newRow("no host: the base path, relative to the description")
            << "basePath: /v2\nschemes: [https]\n"_ba << u"/servers"_s << "[{url: /v2}]"_ba
            << QStringList();
    // The document is header alone; a server is expected even so, with the root path as its URL.
    QTest::newRow("no host, no base path")
            << QByteArray() << u"/servers"_s << "[{url: /}]"_ba << QStringList();
    // 2.0 takes the scheme from where the description was served, which is not known here, so the
    // URL leaves it open as a server variable with https as the default. The missing basePath
    // becomes a single slash.
    QTest::newRow("no schemes: the scheme is a variable")
            << "host: api.example.com\n"_ba << u"/servers"_s
            << "[{url: '{scheme}://api.example.com/', variables: {scheme: {default: https, enum: "
               "[https, http], description: The scheme of the place the description is served "
               "from}}}]"_ba
            << QStringList();
    // The scheme inside host takes the place of the variable in the row above. The path "/base/"
    // and the basePath "/v1" are joined with one slash between them, giving "/base/v1" and not
    // "/base//v1".
    QTest::newRow("a host with a scheme and a path")
            << "host: http://api.example.com/base/\nbasePath: /v1\n"_ba << u"/servers"_s
            << "[{url: 'http://api.example.com/base/v1'}]"_ba
            << QStringList{ u"api.yaml:3:7: warning: host 'http://api.example.com/base/' should be "
                            "a host name and an optional port; it is read as the host "
                            "'api.example.com' with the scheme 'http' (at #/host)"_s };
    QTest::newRow("an operation's schemes: servers of its own")
            << "host: h\nschemes: [https]\npaths:\n  /a:\n    get:\n      schemes: [http]\n"
               "      responses: {\"204\": {description: ok}}\n"_ba
            << u"/paths/~1a/get/servers"_s << "[{url: 'http://h/'}]"_ba << QStringList();
}

// Converts one document from memory, then checks the tree at the pointer and the messages apart
// from each other, so a right tree with a wrong or missing warning still fails.
void tst_Swagger2Converter::conversion()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, pointer);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, diagnostics);

    const QByteArray text = header + document;
    const auto conversion = convert(u"api.yaml"_s, &text);
    const NodeRef converted = walk(*conversion->documents, pointer);
    // If nothing is at the pointer, the likeliest cause is a document that failed to load or
    // convert, so its messages are printed with the failure.
    QVERIFY2(!converted.isNull(), qPrintable(conversion->messages().join(u'\n')));
    QCOMPARE(shown(toJsonValue(converted.node)), shown(yaml(expected)));
    QCOMPARE(conversion->messages(), diagnostics);
}

void tst_Swagger2Converter::writtenPlaces_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    QTest::newRow("a schema") << u"/components/schemas/Pet/properties/owner"_s
                              << u"#/definitions/Pet/properties/owner"_s << 24 << 14;
    // A node made from a parameter reports that parameter's place: the body was the second item of
    // the list, so its pointer ends in parameters/1.
    QTest::newRow("a request body")
            << u"/paths/~1p/post/requestBody"_s << u"#/paths/~1p/post/parameters/1"_s << 9 << 11;
    QTest::newRow("the schema of a request body")
            << u"/paths/~1p/post/requestBody/content/application~1json/schema"_s
            << u"#/paths/~1p/post/parameters/1/schema"_s << 9 << 39;
    // Taking the body out of the list moves the parameters behind it up by one: c is at index 1 in
    // the converted tree but was written at index 2, and the written index is the one reported.
    QTest::newRow("a parameter after the body")
            << u"/paths/~1p/post/parameters/1"_s << u"#/paths/~1p/post/parameters/2"_s << 10 << 11;
    // The schema of a parameter does not exist in 2.0, so the written pointer has no schema step:
    // items stands directly below the parameter.
    QTest::newRow("the schema of a parameter")
            << u"/paths/~1p/post/parameters/1/schema/items"_s
            << u"#/paths/~1p/post/parameters/2/items"_s << 10 << 52;
    QTest::newRow("a component request body")
            << u"/components/requestBodies/Body"_s << u"#/parameters/Body"_s << 19 << 5;
    // The property n is built from a whole formData parameter and reports that parameter, not the
    // type keyword within it.
    QTest::newRow("a form field") << u"/paths/~1p/put/requestBody/content/"
                                     "application~1x-www-form-urlencoded/schema/properties/n"_s
                                  << u"#/paths/~1p/put/parameters/0"_s << 14 << 11;
    QTest::newRow("a response schema")
            << u"/paths/~1p/put/responses/200/content/application~1json/schema"_s
            << u"#/paths/~1p/put/responses/200/schema"_s << 16 << 42;
    // The server is put together from several keywords; with a host present, the value of host is
    // its place. "host: " takes six columns, hence 7.
    QTest::newRow("a server") << u"/servers/0"_s << u"#/host"_s << 3 << 7;
    QTest::newRow("a security scheme") << u"/components/securitySchemes/basic"_s
                                       << u"#/securityDefinitions/basic"_s << 26 << 10;
}

// One fixed text serves all rows. A line added or removed in it moves the expected numbers of the
// rows that lie below, so the two functions have to be changed together.
void tst_Swagger2Converter::writtenPlaces()
{
    QFETCH(QString, pointer);
    QFETCH(QString, written);
    QFETCH(int, line);
    QFETCH(int, column);

    const QByteArray text = header
                            + "host: h\n"
                              "paths:\n"
                              "  /p:\n"
                              "    post:\n"
                              "      parameters:\n"
                              "        - {name: q, in: header, type: string}\n"
                              "        - {name: b, in: body, schema: {type: object}}\n"
                              "        - {name: c, in: query, type: array, items: {type: string}}\n"
                              "      responses: {\"204\": {description: ok}}\n"
                              "    put:\n"
                              "      parameters:\n"
                              "        - {name: n, in: formData, type: integer}\n"
                              "      responses:\n"
                              "        \"200\": {description: ok, schema: {type: integer}}\n"
                              "parameters:\n"
                              "  Body:\n"
                              "    {name: b, in: body, schema: {type: string}}\n"
                              "definitions:\n"
                              "  Pet:\n"
                              "    type: object\n"
                              "    properties:\n"
                              "      owner: {type: string}\n"
                              "securityDefinitions:\n"
                              "  basic: {type: basic}\n";
    const auto conversion = convert(u"api.yaml"_s, &text);
    QCOMPARE(conversion->messages(), QStringList());
    const NodeRef converted = walk(*conversion->documents, pointer);
    QVERIFY(!converted.isNull());
    // NodeRef::pointer is compared with the 2.0 pointer, not with the one walked: a diagnostic
    // about a converted node should name a place its reader can find in the document.
    QCOMPARE(converted.pointer, written);
    QCOMPARE(converted.node->position.line, line);
    QCOMPARE(converted.node->position.column, column);
}

// document becomes api.yaml and other becomes other.yaml, which is not written if it is empty.
// file and written say where the node found at the end was written, and expected is its converted
// form, not its 2.0 text.
void tst_Swagger2Converter::references_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("expected");

    // The media type differs from the application/json assumed without a list, so a response
    // shared from elsewhere cannot be referred to and has to be made anew for this operation.
    const QByteArray operation = "paths:\n  /a:\n    get:\n      produces: [application/xml]\n";
    // The reference still reads '#/definitions/B', and following it must give the converted schema
    // with nullable, not the 2.0 node that lies at that place in the document.
    QTest::newRow("a definition")
            << "definitions:\n  A: {type: object, properties: {b: {$ref: '#/definitions/B'}}}\n"
               "  B: {type: string, x-nullable: true}\n"_ba
            << QByteArray() << u"/components/schemas/A/properties/b"_s << u"api.yaml"_s
            << u"#/definitions/B"_s << "{type: string, x-nullable: true, nullable: true}"_ba;
    QTest::newRow("a parameter of the root")
            << operation
                       + "      parameters: [{$ref: '#/parameters/P'}]\n      responses: "
                         "{\"204\": {description: ok}}\nparameters:\n  P: {name: p, in: query, "
                         "type: integer}\n"
            << QByteArray() << u"/paths/~1a/get/parameters/0"_s << u"api.yaml"_s
            << u"#/parameters/P"_s << "{name: p, in: query, schema: {type: integer}}"_ba;
    // Two references are crossed: walk() follows b into other.yaml to reach items, and the test
    // then resolves items itself. '#/definitions/C' has to be looked up in other.yaml, since
    // api.yaml has no C.
    QTest::newRow("a definition of another file, with a reference of its own")
            << "definitions:\n  A: {type: object, properties: {b: {$ref: "
               "'other.yaml#/definitions/B'}}}\n"_ba
            << "definitions:\n  B: {type: array, items: {$ref: '#/definitions/C'}}\n  C: {type: "
               "file}\n"_ba
            << u"/components/schemas/A/properties/b/items"_s << u"other.yaml"_s
            << u"#/definitions/C"_s << "{type: string, format: binary}"_ba;
    QTest::newRow("a parameter of another file")
            << operation
                       + "      parameters: [{$ref: 'other.yaml#/parameters/P'}]\n      "
                         "responses: {\"204\": {description: ok}}\n"
            << "parameters:\n  P: {name: p, in: header, type: array, items: {type: integer}}\n"_ba
            << u"/paths/~1a/get/parameters/0"_s << u"other.yaml"_s << u"#/parameters/P"_s
            << "{name: p, in: header, schema: {type: array, items: {type: integer}}, style: "
               "simple, explode: false}"_ba;
    // No media types are given on either side, so the reference can stay, and the content is made
    // in the application/json of the referring document. The inner reference to E is expected
    // unchanged, as it is read relative to other.yaml.
    QTest::newRow("a response of another file, in the document's produces")
            << "paths:\n  /a:\n    get:\n      responses: {\"404\": {$ref: "
               "'other.yaml#/responses/R'}}\n"_ba
            << "responses:\n  R: {description: r, schema: {$ref: '#/definitions/E'}}\n"
               "definitions:\n  E: {type: object}\n"_ba
            << u"/paths/~1a/get/responses/404"_s << u"other.yaml"_s << u"#/responses/R"_s
            << "{description: r, content: {application/json: {schema: {$ref: "
               "'#/definitions/E'}}}}"_ba;
    // The response is made anew below the operation in api.yaml, yet the reference in its schema
    // must still lead to other.yaml: E is not defined in api.yaml. This guards against a copy that
    // loses the file its parts came from.
    QTest::newRow("a response of another file, in the operation's produces")
            << operation + "      responses: {\"404\": {$ref: 'other.yaml#/responses/R'}}\n"
            << "responses:\n  R: {description: r, schema: {$ref: '#/definitions/E'}, headers: "
               "{X-A: {type: integer}}}\ndefinitions:\n  E: {type: object}\n"_ba
            << u"/paths/~1a/get/responses/404/content/application~1xml/schema"_s << u"other.yaml"_s
            << u"#/definitions/E"_s << "{type: object}"_ba;
    // The walk ends at the header itself, which is no reference. Resolving it has to give the same
    // node, and that node must name other.yaml as the place it was written, although it was
    // reached below api.yaml's operation.
    QTest::newRow("a header of a response of another file")
            << operation + "      responses: {\"404\": {$ref: 'other.yaml#/responses/R'}}\n"
            << "responses:\n  R: {description: r, headers: {X-A: {type: integer}}}\n"_ba
            << u"/paths/~1a/get/responses/404/headers/X-A"_s << u"other.yaml"_s
            << u"#/responses/R/headers/X-A"_s << "{schema: {type: integer}}"_ba;
    // The body is made anew for text/plain, and its schema is expected in converted form, with
    // nullable, and with its place in other.yaml.
    QTest::newRow("a body parameter of another file, in the operation's consumes")
            << "paths:\n  /a:\n    post:\n      consumes: [text/plain]\n      parameters: "
               "[{$ref: 'other.yaml#/parameters/B'}]\n      responses: {\"204\": {description: "
               "ok}}\n"_ba
            << "parameters:\n  B: {name: b, in: body, schema: {type: string, x-nullable: "
               "true}}\n"_ba
            << u"/paths/~1a/post/requestBody/content/text~1plain/schema"_s << u"other.yaml"_s
            << u"#/parameters/B/schema"_s << "{type: string, x-nullable: true, nullable: true}"_ba;
    // The type of the field is known only once the reference is followed, and it decides the media
    // type: a file makes the form multipart. No consumes list asks for another type, so no warning
    // is drawn.
    QTest::newRow("a formData parameter of another file")
            << "paths:\n  /a:\n    post:\n      parameters: [{$ref: "
               "'other.yaml#/parameters/F'}]\n      responses: {\"204\": {description: ok}}\n"_ba
            << "parameters:\n  F: {name: f, in: formData, type: file}\n"_ba
            << u"/paths/~1a/post/requestBody/content/multipart~1form-data/schema/properties/f"_s
            << u"other.yaml"_s << u"#/parameters/F"_s << "{type: string, format: binary}"_ba;
    // The referenced path item has to be converted as a whole, operations included. The body was
    // the one parameter of post, so no empty parameters list is left in the result.
    QTest::newRow("a path item of another file")
            << "paths:\n  /a: {$ref: 'other.yaml#/paths/~1a'}\n"_ba
            << "paths:\n  /a:\n    post:\n      parameters: [{name: b, in: body, schema: {type: "
               "integer}}]\n      responses: {\"204\": {description: ok}}\n"_ba
            << u"/paths/~1a"_s << u"other.yaml"_s << u"#/paths/~1a"_s
            << "{post: {responses: {\"204\": {description: ok}}, requestBody: {content: "
               "{application/json: {schema: {type: integer}}}}}}"_ba;
}

// Files on disk are needed here, since a reference to other.yaml is found next to the document
// that contains it. The temporary directory is removed when the row ends.
void tst_Swagger2Converter::references()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, other);
    QFETCH(QString, pointer);
    QFETCH(QString, file);
    QFETCH(QString, written);
    QFETCH(QByteArray, expected);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"api.yaml"_s), header + document));
    if (!other.isEmpty())
        QVERIFY(VelmoraTest::writeFile(directory.filePath(u"other.yaml"_s), other));
    const auto conversion = convert(directory.filePath(u"api.yaml"_s));
    // Checked before the tree, so a file or reference that was not found shows up as its message
    // instead of as a null node further down.
    QCOMPARE(conversion->messages(), QStringList());
    DocumentSet &documents = *conversion->documents;
    const NodeRef site = walk(documents, pointer);
    QVERIFY(!site.isNull());
    // What the planners see: the counterpart of the node the reference
    // names, known by the place it was written at.
    const NodeRef target = documents.resolve(site);
    QVERIFY(!target.isNull());
    // The directory changes from run to run, so just the name of the file is compared.
    QCOMPARE(QFileInfo(target.document->path()).fileName(), file);
    QCOMPARE(target.pointer, written);
    QCOMPARE(shown(toJsonValue(target.node)), shown(yaml(expected)));
}

// The inline schemas of the parameters and responses at the root are named
// after them, as those of components are in 3.x.
void tst_Swagger2Converter::namesOfSharedComponents()
{
    // Both shared components have an inline object with a property, so there is a structure to
    // generate a type for, and neither schema has a name of its own that could be used instead.
    const QByteArray text
            = header
              + "paths:\n  /a:\n    post:\n      parameters: [{$ref: '#/parameters/Item'}]\n"
                "      responses:\n        default: {$ref: '#/responses/Problem'}\n"
                "parameters:\n  Item: {name: item, in: body, schema: {type: object, properties: "
                "{a: {type: string}}}}\n"
                "responses:\n  Problem: {description: p, schema: {type: object, properties: "
                "{code: {type: integer}}}}\n";
    GenerationOptions options;
    options.document = u"api.yaml"_s;
    options.cppNamespace = u"Names"_s;
    options.followFiles = false;
    Diagnostics diagnostics;
    // Goes through the whole generator instead of convert(), since the names are seen in the files
    // that come out. The text is passed in, so api.yaml is a name here and need not exist.
    const auto files = generateFiles(options, diagnostics, &text);
    // QVERIFY returns from the test on failure, so the lines below do not dereference an empty
    // result.
    QVERIFY(files);
    // The key tells the component and its use: Item as a request gives itemrequest.h, and Problem
    // as a response gives problemresponse.h, both under the name set as cppNamespace.
    QVERIFY(files->contains(u"Names/itemrequest.h"_s));
    QVERIFY(files->contains(u"Names/problemresponse.h"_s));
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_Swagger2Converter)
#include "tst_swagger2converter.moc"
