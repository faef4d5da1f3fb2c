/*
 * Runs JSON through generated model classes and checks what comes back, partly from tables and
 * partly by calling typed accessors. The two table-driven tests look up a model by name in a map
 * of functions, where each function decodes into a fresh model and hands back the re-encoded JSON,
 * the validity flag and the reason text. The remaining tests use the generated classes directly to
 * check getters, setters, unions, enums, copies and names. Small helpers turn literal text into
 * JSON values for both kinds. The only shared state is the constant lookup map, so the tests can
 * run in any order.
 */
#include <QtTest/QTest>

#include <Velmora/velconversion.h>
#include <Velmora/velvalue.h>

#include <CompositionModels/compositionmodels.h>
#include <EnumModels/enummodels.h>
#include <JsonModels/jsonmodels.h>
#include <NamesOddThings/namesoddthings.h>
#include <ObjectModels/objectmodels.h>
#include <OutsideModels/outsidemodels.h>
#include <RecursiveModels/recursivemodels.h>
#include <ReferenceModels/referencemodels.h>
#include <ModelShapes/modelshapes.h>
#include <SchemaFeatures31/schemafeatures31.h>

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <functional>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// What the library makes of a JSON value through a generated model.
struct Outcome
{
    // The model encoded again after decoding. The round-trip test compares it with the input for
    // invalid rows too, so data that breaks the schema still has to survive.
    QJsonValue json;
    bool valid = false;
    // The text of invalidReason(), expected to be empty exactly when valid is true.
    QString reason;
};

// Gives models of unrelated types one common signature, so that a table row can pick its model by
// a string. T needs a default constructor, isValid() and invalidReason(), and the library's
// fromJsonValue() and toJsonValue() must accept it.
template<typename T>
Outcome throughLibrary(const QJsonValue &input)
{
    // A new model for each call, so nothing from an earlier row can leak into this outcome.
    T model;
    // The returned bool is dropped on purpose of the flow here: validity is read from the model
    // below, and conversionsOfTheLibrary() checks the return value itself.
    Velmora::fromJsonValue(model, input);
    // The braces fill Outcome by position, so the order has to stay json, valid, reason.
    return { Velmora::toJsonValue(model), model.isValid(), model.invalidReason() };
}

// Maps the model names used in the data rows to their conversion functions. A row naming a model
// without an entry fails at the contains() check of its test. Models such as Animal have no entry
// and are exercised only through their own accessors.
const QHash<QString, std::function<Outcome(const QJsonValue &)>> &models()
{
    // Built on the first call and kept until the program ends, which is what makes returning a
    // reference valid. The entries are instantiations of throughLibrary(), and the key is free
    // text that need not match the class name, though here it does.
    static const QHash<QString, std::function<Outcome(const QJsonValue &)>> table = {
        { u"Pet"_s, throughLibrary<ObjectModels::Pet> },
        { u"Strict"_s, throughLibrary<ObjectModels::Strict> },
        { u"Status"_s, throughLibrary<EnumModels::Status> },
        { u"Priority"_s, throughLibrary<EnumModels::Priority> },
        { u"Order"_s, throughLibrary<EnumModels::Order> },
        { u"Person"_s, throughLibrary<CompositionModels::Person> },
        { u"Employee"_s, throughLibrary<CompositionModels::Employee> },
        { u"AnyPet"_s, throughLibrary<CompositionModels::AnyPet> },
        { u"ImplicitPet"_s, throughLibrary<CompositionModels::ImplicitPet> },
        { u"Shape"_s, throughLibrary<CompositionModels::Shape> },
        { u"Scalar"_s, throughLibrary<CompositionModels::Scalar> },
        { u"Contact"_s, throughLibrary<CompositionModels::Contact> },
        { u"Drawing"_s, throughLibrary<CompositionModels::Drawing> },
        { u"TreeNode"_s, throughLibrary<RecursiveModels::TreeNode> },
        { u"Folder"_s, throughLibrary<RecursiveModels::Folder> },
        { u"Expression"_s, throughLibrary<RecursiveModels::Expression> },
        { u"Reading"_s, throughLibrary<SchemaFeatures31::Reading> },
        { u"Labelled"_s, throughLibrary<SchemaFeatures31::Labelled> },
        { u"Class"_s, throughLibrary<NamesOddThings::Class> },
        { u"ABC"_s, throughLibrary<NamesOddThings::ABC> },
        { u"Local"_s, throughLibrary<ReferenceModels::Local> },
        { u"Outer"_s, throughLibrary<OutsideModels::Outer> },
        { u"Item"_s, throughLibrary<JsonModels::Item> },
        { u"GraphNode"_s, throughLibrary<RecursiveModels::GraphNode> },
        { u"TextOrNamed"_s, throughLibrary<CompositionModels::TextOrNamed> },
        { u"OnlyCircle"_s, throughLibrary<CompositionModels::OnlyCircle> },
        { u"Figure"_s, throughLibrary<CompositionModels::Figure> },
        { u"Identifier"_s, throughLibrary<NamesOddThings::Identifier> },
        { u"Charge"_s, throughLibrary<NamesOddThings::Charge> },
        { u"Video"_s, throughLibrary<ModelShapes::Video> },
        { u"Payment"_s, throughLibrary<ModelShapes::Payment> },
        { u"Measure"_s, throughLibrary<ModelShapes::Measure> },
        { u"Contactable"_s, throughLibrary<ModelShapes::Contactable> },
    };
    // Callers fetch entries with value(), which for a missing key would give an empty
    // std::function that throws when called. They therefore check contains() first.
    return table;
}

// Parses one JSON value of any kind. The text is wrapped in an array because a JSON document in Qt
// is built around an array or object, while many rows need a bare scalar: "5" becomes "[5]", and
// its first element is the number 5.
QJsonValue json(const char *text)
{
    const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[") + QByteArray(text) + QByteArray("]"));
    // Catches typing mistakes in the literals: malformed text gives no array, and text such as
    // "1,2" gives two elements. The check disappears in builds without assertions, where malformed
    // text would yield an undefined value instead of stopping here.
    Q_ASSERT(document.isArray() && document.array().size() == 1);
    return document.array().first();
}

// For tests that need an object for fromJsonObject() or for a comparison. A literal that is valid
// JSON but not an object becomes an empty object without any warning, because toObject() falls
// back to one.
QJsonObject object(const char *text)
{
    return json(text).toObject();
}

} // namespace

// Models generated at build time from the documents under documents/:
// decoding and encoding are lossless, isValid() follows the schemas, and the
// typed accessors see absent, null and default values apart.
class tst_GeneratedModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
    // "_data", which fills its table first. Renaming one of a pair without the other breaks that
    // link.
    void roundTripAndValidity_data();
    void roundTripAndValidity();
    void invalidReasons_data();
    void invalidReasons();
    void copiesAndMoves();
    void valuesThroughAllOf();
    void unionsInsideAnObject();
    void scalarUnions();
    void namesFromTheDescription();
    void absentNullAndDefault();
    void scalarTypes();
    void readOnlyLeftOutOfRequests();
    void otherMembers();
    void enumValues();
    void discriminatedUnion();
    void baseWithDiscriminator();
    void unionsWithoutDiscriminator();
    void recursiveValuesAreIndependentCopies();
    void namesOnTheWire();
    void conversionsOfTheLibrary();
};

void tst_GeneratedModels::roundTripAndValidity_data()
{
    // The column names and types have to match the QFETCH lines of roundTripAndValidity(), and the
    // values streamed into a row must follow this column order.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QJsonValue>("input");
    QTest::addColumn<bool>("valid");

    // Parses the text while the table is being filled, so the test function receives a finished
    // QJsonValue. The last argument is only the expected validity; the expected JSON is always the
    // input itself.
    const auto row = [](const char *name, const QString &model, const char *text, bool valid) {
        QTest::newRow(name) << model << json(text) << valid;
    };
    // Objects: required members, null against absent, constraints.
    row("every member", u"Pet"_s,
        R"({"id":1,"name":"Rex","tag":"a","nickname":"N","age":3,"weight":1.5,"height":2.5,
            "vaccinated":true,"born":"2020-01-02","seen":"2020-01-02T03:04:05Z","chip":"YWJj",
            "secret":"s","legacy":"l","owner":{"name":"o","phones":["1","2"]},
            "tags":[["a"],["b","c"]],"scores":{"x":1},"anything":[1,"two",null],
            "settings":{"k":{"n":1}},"metadata":{"m":true}})",
        true);
    // Sets the baseline for most of the Pet rows below: id and name alone are valid, so when a row
    // adds one more member and fails, that member is the cause.
    row("required members only", u"Pet"_s, R"({"id":1,"name":"Rex"})", true);
    row("required member absent", u"Pet"_s, R"({"name":"Rex"})", false);
    // Together with the next row this separates nullable from required: tag may be null, while
    // name has to be a real string even though its key is present.
    row("null where nullable", u"Pet"_s, R"({"id":1,"name":"Rex","tag":null})", true);
    row("null where not nullable", u"Pet"_s, R"({"id":1,"name":null})", false);
    row("member of the wrong type", u"Pet"_s, R"({"id":"one","name":"Rex"})", false);
    // JSON has a single number type, so the integer check must look at the value: 1.5 has a
    // fraction and is refused, and the round trip must still give 1.5 back rather than 1.
    row("fraction for an integer", u"Pet"_s, R"({"id":1.5,"name":"Rex"})", false);
    row("string too short", u"Pet"_s, R"({"id":1,"name":""})", false);
    row("string too long", u"Pet"_s, R"({"id":1,"name":"Rexxxxxxx"})", false);
    // The name is one letter and seven emoji, which makes 8 code points but 15 UTF-16 units. With
    // a maximum of 8 it is valid only if the length is not taken from QString::size().
    row("length in code points", u"Pet"_s, R"({"id":1,"name":"R🐈🐈🐈🐈🐈🐈🐈"})", true);
    row("pattern not matched", u"Pet"_s, R"({"id":1,"name":"rex"})", false);
    row("maximum reached", u"Pet"_s, R"({"id":1,"name":"Rex","age":40})", true);
    // One above the inclusive limit, next to the row that reaches it exactly: 40 passes and 41
    // fails, so a shift of the comparison by one would show in one of the two.
    row("maximum exceeded", u"Pet"_s, R"({"id":1,"name":"Rex","age":41})", false);
    row("below minimum", u"Pet"_s, R"({"id":1,"name":"Rex","age":-1})", false);
    // The bound itself must fail when it is exclusive, so 0 is refused here although it would
    // satisfy an inclusive minimum of 0.
    row("exclusive minimum (3.0)", u"Pet"_s, R"({"id":1,"name":"Rex","weight":0})", false);
    row("exclusive maximum (3.0)", u"Pet"_s, R"({"id":1,"name":"Rex","height":3})", false);
    // The first Pet row has the height 2.5 and is valid, so 1.25 fails for its step and not for
    // its range, which ends below 3.
    row("not a multiple", u"Pet"_s, R"({"id":1,"name":"Rex","height":1.25})", false);
    // The outer object has what it needs, so the failure has to come up from the nested owner:
    // validity is decided recursively.
    row("nested required member absent", u"Pet"_s, R"({"id":1,"name":"Rex","owner":{}})", false);
    row("too many items", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["1","2","3"]}})", false);
    row("items not unique", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["1","1"]}})", false);
    row("item too long", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["12345"]}})", false);
    row("too few items", u"Pet"_s, R"({"id":1,"name":"Rex","tags":[]})", false);
    row("map value out of range", u"Pet"_s, R"({"id":1,"name":"Rex","scores":{"x":11}})", false);
    // An object that is not closed accepts members the schema does not mention. They must not
    // affect validity, and they must reappear in the output with their nested structure.
    row("undescribed members", u"Pet"_s, R"({"id":1,"name":"Rex","zzz":{"a":[1]}})", true);
    row("closed object", u"Strict"_s, R"({"a":"x"})", true);
    // The contrast to the undescribed members of Pet: here b makes the model invalid, yet it still
    // has to be written back.
    row("closed object with more", u"Strict"_s, R"({"a":"x","b":1})", false);
    // Enums: unknown values are kept and reported.
    row("string enum", u"Status"_s, R"("in-stock")", true);
    row("unknown string enum value", u"Status"_s, R"("lost")", false);
    // A number where the enum holds strings is kept like an unknown string: the output must again
    // be the number 5, not the text "5".
    row("enum value of another type", u"Status"_s, "5", false);
    row("integer enum", u"Priority"_s, "-1", true);
    row("unknown integer enum value", u"Priority"_s, "3", false);
    row("enums in an object", u"Order"_s,
        R"({"status":"sold","priority":2,"size":"M","history":["sold","pending"],"channel":null})",
        true);
    // One bad item makes the whole model invalid, and the list must still come back with both
    // items in their places.
    row("unknown enum value in a list", u"Order"_s, R"({"history":["sold","bogus"]})", false);
    // allOf merges every member, through references.
    row("allOf of three", u"Person"_s, R"({"name":"a","age":1,"email":"e"})", true);
    row("allOf: required of the last member", u"Person"_s, R"({"name":"a"})", false);
    // The mirror image of the row above. There email is missing, here name is, so requirements are
    // collected from more than one part of the allOf.
    row("allOf: required of a referenced member", u"Person"_s, R"({"email":"e"})", false);
    row("allOf: constraint of a referenced member", u"Person"_s,
        R"({"name":"a","email":"e","age":-1})", false);
    // Leaves out age, which shows that age is optional in Person and remains so when Person is
    // itself a part of another allOf.
    row("allOf of an allOf", u"Employee"_s, R"({"name":"a","email":"e","salary":1.5})", true);
    // oneOf with a discriminator: explicit mapping and implicit names.
    row("mapped discriminator value", u"AnyPet"_s, R"({"petType":"kitty","lives":9})", true);
    row("implicit discriminator value", u"AnyPet"_s, R"({"petType":"Dog","bark":"woof"})", true);
    // The mapping gives Cat the value "kitty", and that replaces the implicit name. "Cat"
    // therefore selects nothing in AnyPet, while the same value is accepted by ImplicitPet two
    // rows below.
    row("name replaced by the mapping", u"AnyPet"_s, R"({"petType":"Cat","lives":9})", false);
    // No alternative takes the object, so it has to be held undecoded for the comparison with the
    // input to succeed.
    row("unknown discriminator value", u"AnyPet"_s, R"({"petType":"Fish","fins":2})", false);
    row("implicit mapping only", u"ImplicitPet"_s, R"({"petType":"Cat","lives":1})", true);
    // oneOf and anyOf without a discriminator: tried in order.
    row("second alternative", u"Shape"_s, R"({"side":2})", true);
    row("first alternative", u"Shape"_s, R"({"radius":1})", true);
    row("no alternative", u"Shape"_s, R"({"diameter":1})", false);
    row("integer alternative", u"Scalar"_s, "5", true);
    row("string alternative", u"Scalar"_s, R"("abc")", true);
    // The right type is not enough: "abc" satisfies the length limit and "abcd" does not, and no
    // other alternative of Scalar accepts a string.
    row("string beyond its constraint", u"Scalar"_s, R"("abcd")", false);
    row("array alternative", u"Scalar"_s, "[true,false]", true);
    row("object for scalars", u"Scalar"_s, R"({"x":1})", false);
    // An anyOf may be satisfied by several alternatives at once, and the members of both have to
    // be present in the output.
    row("anyOf: both alternatives", u"Contact"_s, R"({"name":"a","age":3})", true);
    row("anyOf: one alternative", u"Contact"_s, R"({"age":3})", true);
    row("anyOf: none", u"Contact"_s, R"({"age":-1})", false);
    row("unions inside an object", u"Drawing"_s,
        R"({"shapes":[{"radius":1},{"side":2}],"main":{"side":1},"label":[true]})", true);
    // The object itself has no direct violation; the element of shapes that matches no alternative
    // makes it invalid.
    row("invalid union inside an object", u"Drawing"_s, R"({"shapes":[{"x":1}]})", false);
    // Recursion.
    row("recursive object", u"TreeNode"_s,
        R"({"value":"root","parent":{"value":"p"},"byName":{"k":{"value":"v"}},
            "children":[{"value":"a","children":[{"value":"b","children":[]}]}]})",
        true);
    row("mutually recursive objects", u"Folder"_s,
        R"({"name":"f","files":[{"name":"x","folder":{"name":"g","files":[]}}]})", true);
    row("recursive union", u"Expression"_s,
        R"({"terms":[{"value":1},{"terms":[{"value":2},{"value":3}]}]})", true);
    // The bad leaf sits two levels down. The inner expression matches no alternative because of
    // it, and so the outer one matches none either.
    row("invalid deep inside a recursive union", u"Expression"_s,
        R"({"terms":[{"terms":[{"oops":1}]}]})", false);
    // OpenAPI 3.1: type lists with null, const, $ref with siblings, $defs.
    row("null in a type list", u"Reading"_s, R"({"unit":"celsius","value":null})", true);
    row("const matched", u"Reading"_s, R"({"unit":"celsius","value":21.5})", true);
    row("const not matched", u"Reading"_s, R"({"unit":"kelvin"})", false);
    // The bounds of level are exclusive at both ends: 0 and 10 fail, and 9 further below passes.
    row("exclusive minimum (3.1)", u"Reading"_s, R"({"unit":"celsius","level":0})", false);
    row("exclusive maximum (3.1)", u"Reading"_s, R"({"unit":"celsius","level":10})", false);
    row("within exclusive bounds", u"Reading"_s, R"({"unit":"celsius","level":9})", true);
    // A reference that allows null has to accept both null and a nested Reading, which the next
    // row supplies with members of its own.
    row("nullable reference as null", u"Reading"_s, R"({"unit":"celsius","previous":null})", true);
    row("nullable reference with a value", u"Reading"_s,
        R"({"unit":"celsius","previous":{"unit":"celsius","note":{"text":"t"}}})", true);
    row("several types", u"Reading"_s, R"({"unit":"celsius","either":3})", true);
    row("reference with sibling properties", u"Labelled"_s, R"({"unit":"celsius","label":"l"})",
        true);
    // The properties beside the reference add to the target instead of replacing it, so unit stays
    // required even though label is given.
    row("reference with siblings: target's required", u"Labelled"_s, R"({"label":"l"})", false);
    // Names: the wire names stay as written.
    row("odd member names", u"Class"_s,
        R"({"delete":"d","2fa":true,"foo-bar":"1","foo_bar":"2","fooBar":"3","$ref-like":"r",
            "@type":"t","a.b":"ab","with space":"w","größe":1,"isValid":"v","hasX":"h","x":"x",
            "qint64":1,"signals":"s","linux":"l","":"e","quote\"and\\backslash":"q","a*/b":"c"})",
        true);
    row("odd enum value", u"ABC"_s, R"("a*/b")", true);
    // References: other files, escapes, percent-encoding, chains, pointers.
    row("every kind of reference", u"Local"_s,
        R"({"remote":{"e":"x","sibling":{"f":"y"}},"whole":{"f":"z"},"escaped":{"a":"1"},
            "encoded":{"b":"2"},"chained":{"c":3},"pointer":{"d":true}})",
        true);
    // The same member as in the row above with text instead of 3. It fails only if the chain of
    // references is followed to the final type rather than treated as an untyped value.
    row("wrong type through a chain", u"Local"_s, R"({"chained":{"c":"three"}})", false);
    row("reference to a folder allowed from outside", u"Outer"_s,
        R"({"remote":{"e":"x","sibling":{"f":"y"}}})", true);
    row("wrong type in a folder allowed from outside", u"Outer"_s, R"({"remote":{"e":1}})", false);
    row("JSON document", u"Item"_s, R"({"id":1,"label":null})", true);
    row("JSON document, required absent", u"Item"_s, R"({"label":"x"})", false);
    // An allOf, oneOf or anyOf that annotates or constrains one value is
    // that value, with the merged constraints.
    row("values through allOf", u"Video"_s,
        R"({"title":"Tides","rating":4,"code":"TDS","colour":"blue","category":{"id":7},
            "owner":{"login":"ana"},"uploader":{"login":"ben"},"extras":{"views":1},
            "fraudDetails":{"risk":"low"},"tags":["sea"]})",
        true);
    // The limit sits in the allOf next to the reference, so this fails only if the constraints of
    // the parts are merged into the one value.
    row("allOf string beyond its maxLength", u"Video"_s,
        R"({"title":"A very long title","category":{"id":1}})", false);
    // 0 and 6 in the next row lie on either side of the allowed range, while 4 in the complete row
    // above is inside it.
    row("allOf integer below its minimum", u"Video"_s,
        R"({"title":"T","rating":0,"category":{"id":1}})", false);
    row("allOf integer above its maximum", u"Video"_s,
        R"({"title":"T","rating":6,"category":{"id":1}})", false);
    row("alias of an allOf string, pattern broken", u"Video"_s,
        R"({"title":"T","code":"tds","category":{"id":1}})", false);
    row("annotated enum reference, unknown value", u"Video"_s,
        R"({"title":"T","colour":"pink","category":{"id":1}})", false);
    row("nullable single-reference allOf as null", u"Video"_s,
        R"({"title":"T","owner":null,"category":{"id":1}})", true);
    // Differs from owner two rows above only in that nothing allows null here, so null counts as a
    // violation although the key is present.
    row("single-reference allOf as null", u"Video"_s, R"({"title":"T","category":null})", false);
    row("single-reference allOf, nested required absent", u"Video"_s,
        R"({"title":"T","category":{"label":"x"}})", false);
    // Without a type, an allOf that only lists properties says nothing about values that are not
    // objects, so null passes.
    row("untyped allOf of properties as null", u"Video"_s,
        R"({"title":"T","extras":null,"category":{"id":1}})", true);
    row("untyped schema as null", u"Pet"_s, R"({"id":1,"name":"Rex","anything":null})", true);
    row("items constrained through allOf", u"Video"_s,
        R"({"title":"T","category":{"id":1},"tags":["a",""]})", false);
    // With a single alternative the member takes the type of that alternative, so the broken enum
    // inside it must be reported like one in an ordinary nested object.
    row("one-alternative anyOf, its enum broken", u"Video"_s,
        R"({"title":"T","category":{"id":1},"fraudDetails":{"risk":"medium"}})", false);
    row("one-alternative oneOf", u"OnlyCircle"_s, R"({"radius":1})", true);
    // A oneOf or anyOf inside an object.
    row("merged oneOf: first alternative", u"Payment"_s, R"({"amount":1,"card":"4111"})", true);
    row("merged oneOf: second alternative", u"Payment"_s,
        R"({"amount":1,"iban":"DE02","bic":"BYLA"})", true);
    // bic belongs to the second alternative but does not complete it, since iban is missing. The
    // amount alone does not select an alternative either.
    row("merged oneOf: no alternative complete", u"Payment"_s, R"({"amount":1,"bic":"BYLA"})",
        false);
    // The required key is there but does not hold a string, so presence of a key alone does not
    // complete an alternative.
    row("merged oneOf: member of the wrong type", u"Payment"_s, R"({"amount":1,"card":4111})",
        false);
    row("union through its accessor: number", u"Measure"_s, R"({"unit":"kg","value":2.5})", true);
    row("union through its accessor: text", u"Measure"_s, R"({"unit":"grade","value":"A"})", true);
    // Neither the number nor the text alternative takes a boolean, and the member must still be
    // written back as true.
    row("union through its accessor: neither", u"Measure"_s, R"({"unit":"kg","value":true})",
        false);
    row("anyOf of required members: one present", u"Contactable"_s, R"({"phone":"1"})", true);
    // Phone is not required by itself; the anyOf demands that one of its groups of required
    // members is complete, and an empty object completes none.
    row("anyOf of required members: none present", u"Contactable"_s, R"({})", false);
    // Unions whose alternatives are not all objects.
    row("string of a string-or-object union", u"TextOrNamed"_s, R"("x")", true);
    row("object of a string-or-object union", u"TextOrNamed"_s, R"({"name":"n"})", true);
    // 5 is neither text nor an object. The model has to keep a bare number all the same for the
    // round trip to hold.
    row("number for a string-or-object union", u"TextOrNamed"_s, "5", false);
    row("alternatives named after what they are", u"Identifier"_s, R"("a-slug")", true);
    // A mapping that cannot be read: the alternatives are tried in order.
    row("unreadable mapping, second alternative", u"Figure"_s, R"({"kind":"square","side":2})",
        true);
    // The kind looks like a known name, but with the mapping unusable only the members count.
    // There is no radius and no side, so no alternative fits.
    row("unreadable mapping, no alternative", u"Figure"_s, R"({"kind":"circle"})", false);
    // An array of objects whose member is the array.
    row("array of objects holding the array", u"GraphNode"_s,
        R"({"name":"a","children":[{"name":"b","children":[]}]})", true);
    // OpenAPI 3.1 lists of types.
    row("type list: string", u"Reading"_s, R"({"unit":"celsius","either":"x"})", true);
    row("type list: neither type", u"Reading"_s, R"({"unit":"celsius","either":true})", false);
    row("type list with null, as null", u"Reading"_s, R"({"unit":"celsius","amount":null})", true);
    // Each type in the list carries its own constraint: -1 breaks the one for numbers, and the
    // nine-character text in the next row breaks the one for strings.
    row("type list: number constraint", u"Reading"_s, R"({"unit":"celsius","amount":-1})", false);
    row("type list: string constraint", u"Reading"_s, R"({"unit":"celsius","amount":"123456789"})",
        false);
    row("type list with a format", u"Reading"_s,
        R"({"unit":"celsius","stamp":"2024-01-02T03:04:05Z"})", true);
    // The text is refused because the string type here carries a date-time format. The same member
    // accepts a boolean, as scalarUnions() shows.
    row("type list with a format, not one", u"Reading"_s, R"({"unit":"celsius","stamp":"soon"})",
        false);
    // Tests the narrowed range from both sides: 11 is beyond it, and 10 in the next row is its
    // last allowed value.
    row("reference narrowed by a sibling", u"Reading"_s, R"({"unit":"celsius","size":11})", false);
    row("reference within its narrowed range", u"Reading"_s, R"({"unit":"celsius","size":10})",
        true);
    row("classes named by titles", u"Charge"_s,
        R"({"shipping":{"city":"a"},"billing":{"city":"b"},"note":{"text":"t"},
            "fraudDetails":{"risk":"r"}})",
        true);
}

void tst_GeneratedModels::invalidReasons_data()
{
    // The reason takes the place of the bool column, because an empty reason already stands for a
    // valid model.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QJsonValue>("input");
    QTest::addColumn<QString>("reason");

    // The expected text is compared word for word, so a change in the library's wording or in the
    // path format shows up in these rows.
    const auto row
            = [](const char *name, const QString &model, const char *text, const QString &reason) {
                  QTest::newRow(name) << model << json(text) << reason;
              };
    row("valid", u"Pet"_s, R"({"id":1,"name":"Rex"})", QString());
    // The path starts with the model name and adds members with dots, list positions in brackets
    // counted from 0, and map keys in brackets with quotes.
    row("null where a value is required", u"Video"_s, R"({"title":"T","category":null})",
        u"Video.category: null where a value is required"_s);
    row("required member absent", u"Video"_s, R"({"category":{"id":1}})",
        u"Video.title: absent where it is required"_s);
    // Category is missing as well, yet only title is named: a reason describes the first violation
    // found and is not a list of all of them.
    row("first member in order", u"Video"_s, R"({"title":null})",
        u"Video.title: null where a value is required"_s);
    row("too long", u"Video"_s, R"({"title":"A very long title","category":{"id":1}})",
        u"Video.title: \"A very long title\" is longer than 12 characters"_s);
    // The check descends into category and reports its own missing id, so the path is longer than
    // the JSON that was given.
    row("nested model", u"Video"_s, R"({"title":"T","category":{}})",
        u"Video.category.id: absent where it is required"_s);
    row("nested wrong type", u"Video"_s, R"({"title":"T","category":{"id":"x"}})",
        u"Video.category.id: \"x\" where an integer is expected"_s);
    row("item of a list", u"Video"_s, R"({"title":"T","category":{"id":1},"tags":["a",""]})",
        u"Video.tags[1]: \"\" is shorter than 1 character"_s);
    row("enum value", u"Video"_s, R"({"title":"T","colour":"pink","category":{"id":1}})",
        u"Video.colour: \"pink\" is not one of the listed values"_s);
    // Both indices are needed to find the item: tags[1] is ["b",1], and its element [1] is the
    // number 1.
    row("item of the wrong type deep in a list", u"Pet"_s,
        R"({"id":1,"name":"Rex","tags":[["a"],["b",1]]})",
        u"Pet.tags[1][1]: 1 where a string is expected"_s);
    row("entry of a map", u"Pet"_s, R"({"id":1,"name":"Rex","scores":{"x":11}})",
        u"Pet.scores[\"x\"]: 11 is above the maximum 10"_s);
    row("too many items", u"Pet"_s,
        R"({"id":1,"name":"Rex","owner":{"name":"o","phones":["1","2","3"]}})",
        u"Pet.owner.phones: an array of 3 items has more than 2 items"_s);
    row("exclusive bound", u"Pet"_s, R"({"id":1,"name":"Rex","weight":0})",
        u"Pet.weight: 0 is not above the exclusive minimum 0"_s);
    // The message quotes only the beginning of the text and ends it with an ellipsis inside the
    // quotes, so that a large value cannot flood the message. The limit of 8 is still given in
    // full.
    row("long text cut short", u"Pet"_s,
        R"({"id":1,"name":"Rexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})",
        u"Pet.name: \"Rexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u2026\" is longer than 8 characters"_s);
    row("closed object", u"Strict"_s, R"({"a":"x","b":1})",
        u"Strict.b: not described by the schema, which allows no other members"_s);
    row("enum in a list", u"Order"_s, R"({"history":["sold","bogus"]})",
        u"Order.history[1]: \"bogus\" is not one of the listed values"_s);
    row("enum alone", u"Status"_s, R"("lost")",
        u"Status: \"lost\" is not one of the listed values"_s);
    row("constant", u"Reading"_s, R"({"unit":"kelvin"})",
        u"Reading.unit: \"kelvin\" is not the constant \"celsius\""_s);
    // A union cannot blame a single member when no alternative fits, so the message only names the
    // kind of value, here an object.
    row("union without a match", u"Shape"_s, R"({"diameter":1})",
        u"Shape: an object matches none of the alternatives"_s);
    // bic does not appear in the expected message because only the required members of each
    // alternative are listed: card for one, iban for the other.
    row("merged union", u"Payment"_s, R"({"amount":1,"bic":"B"})",
        u"Payment: the object has the required members of no oneOf alternative (card; or "
        "iban)"_s);
    // The violation belongs to the union that the object is read as, not to a property, so the
    // path stops at Measure and does not mention value.
    row("union read through an accessor", u"Measure"_s, R"({"value":true})",
        u"Measure: an object matches none of the alternatives"_s);
    row("anyOf of required members", u"Contactable"_s, R"({})",
        u"Contactable: the object has the required members of no anyOf alternative (email; "
        "or phone)"_s);
    // Once the discriminator has chosen Dog, the check goes on inside it. The path has no step for
    // the alternative, because the JSON has no such level either.
    row("alternative held, nested member", u"AnyPet"_s, R"({"petType":"Dog","bark":5})",
        u"AnyPet.bark: 5 where a string is expected"_s);
}

void tst_GeneratedModels::invalidReasons()
{
    QFETCH(QString, model);
    QFETCH(QJsonValue, input);
    QFETCH(QString, reason);

    // Has to come before the lookup: calling the empty function that value() returns for an
    // unknown name would throw instead of naming the model.
    QVERIFY2(models().contains(model), qPrintable(model));
    const Outcome outcome = models().value(model)(input);
    QCOMPARE(outcome.reason, reason);
    // Ties the two results together, so a model cannot be invalid without a reason or give a
    // reason while being valid.
    QCOMPARE(outcome.valid, reason.isEmpty());
}

void tst_GeneratedModels::copiesAndMoves()
{
    // Moves stay noexcept, so that lists of models relocate instead of copying.
    static_assert(std::is_nothrow_move_constructible_v<ObjectModels::Pet>);
    static_assert(std::is_nothrow_move_assignable_v<ObjectModels::Pet>);
    static_assert(std::is_nothrow_move_constructible_v<RecursiveModels::TreeNode>);
    static_assert(std::is_nothrow_move_assignable_v<RecursiveModels::TreeNode>);

    // A member that did not decode, an undescribed member and nested models
    // travel with every copy and move.
    const QJsonObject json = object(R"({"value":"root","parent":{"value":"up"},
        "children":[{"value":"a"},{"value":7}],"extra":[1]})");
    // The second child has the number 7 where text belongs. It leaves the tree invalid without
    // being lost, which gives the copies below both a kept raw value and a reason to carry along.
    RecursiveModels::TreeNode original;
    original.fromJsonObject(json);
    const QString reason = original.invalidReason();
    QVERIFY(!reason.isEmpty());

    RecursiveModels::TreeNode copy(original);
    // Changes only the copy. The next comparison would fail if the two models shared their data
    // without separating on a write.
    copy.setValue(u"changed"_s);
    QCOMPARE(original.asJsonObject(), json);
    QCOMPARE(copy.asJsonObject().value(u"value"_s), QJsonValue(u"changed"_s));

    RecursiveModels::TreeNode assigned;
    assigned = original;
    QCOMPARE(assigned.asJsonObject(), json);
    QCOMPARE(assigned.invalidReason(), reason);

    // After this line assigned has been moved from and is not read again; moved takes over, and
    // gives its content up in turn below.
    RecursiveModels::TreeNode moved(std::move(assigned));
    QCOMPARE(moved.asJsonObject(), json);
    RecursiveModels::TreeNode moveAssigned;
    moveAssigned = std::move(moved);
    QCOMPARE(moveAssigned.asJsonObject(), json);
    QCOMPARE(moveAssigned.invalidReason(), reason);
    // The undecoded 7 is not listed here. Only members the schema does not describe count as other
    // members, while a described one that failed to decode is kept separately.
    QCOMPARE(moveAssigned.otherMembers(), object(R"({"extra":[1]})"));
}

void tst_GeneratedModels::valuesThroughAllOf()
{
    using namespace ModelShapes;
    // Each member is the value its allOf describes, not a class of its own.
    static_assert(std::is_same_v<decltype(Video().title()), QString>);
    static_assert(std::is_same_v<decltype(Video().rating()), qint64>);
    static_assert(std::is_same_v<decltype(Video().code()), QString>);
    static_assert(std::is_same_v<decltype(Video().colour()), Colour>);
    static_assert(std::is_same_v<decltype(Video().category()), Category>);
    static_assert(std::is_same_v<decltype(Video().owner()), User>);
    static_assert(std::is_same_v<decltype(Video().uploader()), User>);
    static_assert(std::is_same_v<decltype(Video().fraudDetails()), FraudDetails>);
    static_assert(std::is_same_v<decltype(Video().tags()), QStringList>);

    Video video;
    // Owner and extras are given as null and are tested as null below, while code, tags and
    // fraudDetails are absent. Neither group may make the model invalid.
    video.fromJsonObject(object(R"({"title":"abc","rating":3,"colour":"green","category":{"id":2},
        "owner":null,"extras":null,"uploader":{"login":"ana"}})"));
    QCOMPARE(video.title(), u"abc"_s);
    QCOMPARE(video.rating(), 3);
    QCOMPARE(video.colour().value(), Colour::Value::Green);
    QCOMPARE(video.category().id(), 2);
    QVERIFY(video.isOwnerNull());
    QVERIFY(video.isExtrasNull());
    QCOMPARE(video.uploader().login(), u"ana"_s);
    // Empty only if every key of the input was recognised as a described member, including those
    // whose type comes from an allOf.
    QVERIFY(video.otherMembers().isEmpty());
    QVERIFY2(video.isValid(), qPrintable(video.invalidReason()));

    Video built;
    built.setTitle(u"abc"_s);
    built.setRating(2);
    built.setColour(Colour(Colour::Value::Red));
    Category category;
    category.setId(1);
    built.setCategory(category);
    // Writes an explicit null. extras is never touched and therefore does not appear in the
    // expected object, which is the difference between null and absent.
    built.setOwnerNull();
    User user;
    user.setLogin(u"ana"_s);
    built.setUploader(user);
    // The order of the keys does not matter in this comparison, because QJsonObject compares by
    // key.
    QCOMPARE(built.asJsonObject(), object(R"({"title":"abc","rating":2,"colour":"red",
        "category":{"id":1},"owner":null,"uploader":{"login":"ana"}})"));
    // uploader is read-only through the annotation in its allOf.
    QCOMPARE(built.requestJsonObject(), object(R"({"title":"abc","rating":2,"colour":"red",
        "category":{"id":1},"owner":null})"));
}

void tst_GeneratedModels::unionsInsideAnObject()
{
    using namespace ModelShapes;
    Payment payment;
    // The members of both alternatives are direct members of Payment, so iban and bic have plain
    // getters and are not reached through a variant object.
    payment.fromJsonObject(object(R"({"amount":3.5,"iban":"DE02","bic":"BYLA"})"));
    QCOMPARE(payment.amount(), 3.5);
    QCOMPARE(payment.iban(), u"DE02"_s);
    QCOMPARE(payment.bic(), u"BYLA"_s);
    QVERIFY(!payment.hasCard());
    QVERIFY(payment.otherMembers().isEmpty());
    QVERIFY(payment.isValid());
    // Leaves amount and bic, which completes no alternative. Validity is worked out from the
    // current members and not remembered from decoding.
    payment.clearIban();
    QVERIFY(!payment.isValid());
    // Adding card completes the other alternative, and the model becomes valid again although bic
    // is still held.
    payment.setCard(u"4111"_s);
    QVERIFY(payment.isValid());

    Measure measure;
    measure.fromJsonObject(object(R"({"unit":"grade","value":"A"})"));
    QCOMPARE(measure.unit(), u"grade"_s);
    // Here, unlike in Payment, the alternatives give the same key different types, so the value is
    // read through a variant that tells which of them fits.
    QVERIFY(measure.variant().isTextual());
    QCOMPARE(measure.variant().textual().value(), u"A"_s);
    Numeric numeric;
    numeric.setValue(2.5);
    MeasureVariant variant;
    variant.setNumeric(numeric);
    // Replaces what the variant covers and leaves the rest alone: unit stays "grade" while value
    // changes from "A" to 2.5.
    measure.setVariant(variant);
    QCOMPARE(measure.asJsonObject(), object(R"({"unit":"grade","value":2.5})"));
    QVERIFY(measure.variant().isNumeric());
    QCOMPARE(measure.variant().numeric().value(), 2.5);
}

void tst_GeneratedModels::scalarUnions()
{
    using namespace SchemaFeatures31;
    Reading reading;
    // Picks one type per member: text for either, a number for amount and a boolean for stamp. The
    // JSON type alone has to lead to the right accessor.
    reading.fromJsonObject(object(R"({"unit":"celsius","either":"x","amount":2.5,"stamp":true})"));
    QVERIFY(reading.either().isText());
    QCOMPARE(reading.either().text(), u"x"_s);
    QVERIFY(reading.amount().isNumber());
    QCOMPARE(reading.amount().number(), 2.5);
    QVERIFY(reading.stamp().isBoolean());
    QVERIFY(reading.isValid());

    ReadingEither either;
    either.setInteger(4);
    reading.setEither(either);
    // Drops the number 2.5 held until now. The null has to be written out, as the expected object
    // shows.
    reading.setAmountNull();
    QCOMPARE(reading.asJsonObject(),
             object(R"({"unit":"celsius","either":4,"amount":null,"stamp":true})"));
    // A scalar union can also be written as plain text, so the integer 4 becomes "4" without JSON
    // quotes.
    QCOMPARE(Velmora::toStringValue(either), u"4"_s);
    static_assert(std::is_base_of_v<Velmora::VelValue, ReadingEither>);
}

void tst_GeneratedModels::namesFromTheDescription()
{
    using namespace NamesOddThings;
    // Integer enumerators named by x-enum-varnames and x-enumNames.
    QCOMPARE(Velmora::toJsonValue(Level(Level::Value::High)), QJsonValue(2));
    QCOMPARE(Velmora::toJsonValue(Level(Level::Value::Low)), QJsonValue(0));
    QCOMPARE(Velmora::toJsonValue(Mode(Mode::Value::Slow)), QJsonValue(2));

    // Alternatives named after their schema, title or format.
    Identifier identifier;
    // Each setter below puts its own alternative in place of the previous one. All four hold
    // strings, so kind() follows the setter that was used and cannot be derived from the JSON
    // type.
    identifier.setSlug(u"a-b"_s);
    QCOMPARE(identifier.kind(), Identifier::Kind::Slug);
    QCOMPARE(Velmora::toJsonValue(identifier), QJsonValue(u"a-b"_s));
    identifier.setNickname(u"n"_s);
    QCOMPARE(identifier.kind(), Identifier::Kind::Nickname);
    identifier.setEmail(u"a@b"_s);
    QVERIFY(identifier.isEmail());
    identifier.setUuid(u"u"_s);
    QVERIFY(identifier.isUuid());
    QVERIFY(!identifier.isEmail());

    // A union whose alternatives are not all objects is a value model.
    static_assert(std::is_base_of_v<Velmora::VelValue, Identifier>);
    // The base class shows how a model is treated: VelValue marks one that may be something other
    // than an object, and the check on VelEnum makes sure a union is not taken for an enum.
    static_assert(std::is_base_of_v<Velmora::VelValue, CompositionModels::TextOrNamed>);
    static_assert(!std::is_base_of_v<Velmora::VelEnum, CompositionModels::TextOrNamed>);
    static_assert(std::is_base_of_v<Velmora::VelValue, CompositionModels::Scalar>);

    // Titles name inline classes; identical titled schemas share one; a
    // title that is a sentence leaves the name of the place.
    static_assert(std::is_same_v<decltype(Charge().shipping()), PostalAddress>);
    static_assert(std::is_same_v<decltype(Charge().billing()), PostalAddress>);
    static_assert(std::is_same_v<decltype(Charge().note()), ChargeNote>);
    // A union of one alternative is the alternative.
    static_assert(std::is_same_v<decltype(Charge().fraudDetails()), FraudDetails>);
    // The union name is an alias and not a wrapper, so a value of one can be used as the other
    // without a conversion.
    static_assert(std::is_same_v<CompositionModels::OnlyCircle, CompositionModels::Circle>);
    // An array of objects whose member is the array: a list of the class.
    static_assert(std::is_same_v<decltype(RecursiveModels::GraphNode().children()),
                                 QList<RecursiveModels::GraphNode>>);
}

void tst_GeneratedModels::roundTripAndValidity()
{
    QFETCH(QString, model);
    QFETCH(QJsonValue, input);
    QFETCH(bool, valid);

    QVERIFY2(models().contains(model), qPrintable(model));
    const Outcome outcome = models().value(model)(input);
    // Comes before the validity check and applies to every row. A model that dropped or corrected
    // a value it did not accept would fail here.
    QCOMPARE(outcome.json, input);
    QCOMPARE(outcome.valid, valid);
}

void tst_GeneratedModels::absentNullAndDefault()
{
    ObjectModels::Pet pet;
    // A fresh model holds nothing, even though its getters already answer with defaults.
    // hasNickname() and isSet() ask what is held, not what a getter returns.
    QVERIFY(!pet.isSet());
    QVERIFY(!pet.hasNickname());
    QCOMPARE(pet.nickname(), u"Rex"_s);
    QCOMPARE(pet.age(), 1);
    QCOMPARE(pet.vaccinated(), false);
    // A default is what the getter gives; it is never written.
    QCOMPARE(pet.asJsonObject(), QJsonObject());

    // Tag is present as null and age has a value that differs from its default of 1, so the
    // getters below can be told apart from their fallbacks.
    pet.fromJsonObject(object(R"({"tag":null,"age":7})"));
    QVERIFY(pet.isSet());
    QVERIFY(pet.hasTag());
    QVERIFY(pet.isTagNull());
    // The getter cannot express null and gives an empty result, so isTagNull() is needed to tell
    // the two apart.
    QCOMPARE(pet.tag(), QString());
    QCOMPARE(pet.age(), 7);

    pet.setTag(u"t"_s);
    QVERIFY(!pet.isTagNull());
    // Removes the member instead of resetting it to the default: the expected object has no age at
    // all.
    pet.clearAge();
    QCOMPARE(pet.asJsonObject(), object(R"({"tag":"t"})"));
    pet.setTagNull();
    QCOMPARE(pet.asJsonObject(), object(R"({"tag":null})"));
    // Clearing a null member makes it absent. It was the last one held, so the whole model counts
    // as unset again.
    pet.clearTag();
    QVERIFY(!pet.hasTag());
    QVERIFY(!pet.isSet());
}

void tst_GeneratedModels::scalarTypes()
{
    ObjectModels::Pet pet;
    // The input leaves out name, which does not matter here: decoding fills every member it can,
    // and this test never asks for validity.
    pet.fromJsonObject(object(R"({"id":9007199254740993,"born":"2020-01-02",
        "seen":"2020-01-02T03:04:05Z","chip":"YWJj","weight":1.5,
        "owner":{"name":"o","phones":["1"]},"tags":[["a","b"]],"scores":{"x":3},
        "anything":"free","settings":{"k":1}})"));
    // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. It would
    // arrive as 9007199254740992 if the id passed through a double on the way.
    QCOMPARE(pet.id(), Q_INT64_C(9007199254740993));
    QCOMPARE(pet.born(), QDate(2020, 1, 2));
    // The trailing Z has to give a time in UTC; a local time would be a different moment on most
    // machines.
    QCOMPARE(pet.seen(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::UTC));
    QCOMPARE(pet.chip(), QByteArray("abc"));
    // The getter returns a float, and 1.5 is exact in both float and double, so the comparison
    // needs no tolerance.
    QCOMPARE(pet.weight(), 1.5f);
    QCOMPARE(pet.owner().name(), u"o"_s);
    QCOMPARE(pet.owner().phones(), QStringList{ u"1"_s });
    // The extra parentheses keep the comma inside the braces from being read by the preprocessor
    // as another macro argument.
    QCOMPARE(pet.tags(), (QList<QStringList>{ { u"a"_s, u"b"_s } }));
    QCOMPARE(pet.scores().value(u"x"_s), 3);
    QCOMPARE(pet.anything(), QJsonValue(u"free"_s));
    QCOMPARE(pet.settings(), object(R"({"k":1})"));

    ObjectModels::Pet built;
    built.setChip(QByteArray("abc"));
    built.setBorn(QDate(2021, 2, 3));
    ObjectModels::PetOwner owner;
    owner.setName(u"n"_s);
    built.setOwner(owner);
    // Bytes and dates are converted back to their text forms. The required id and name are
    // missing, yet nothing is refused: encoding writes what is held and leaves judging to
    // isValid().
    QCOMPARE(built.asJsonObject(),
             object(R"({"chip":"YWJj","born":"2021-02-03","owner":{"name":"n"}})"));
}

void tst_GeneratedModels::readOnlyLeftOutOfRequests()
{
    ObjectModels::Pet pet;
    pet.setId(5);
    pet.setName(u"Rex"_s);
    pet.setSecret(u"s"_s);
    QCOMPARE(pet.asJsonObject(), object(R"({"id":5,"name":"Rex","secret":"s"})"));
    // id is read-only and therefore missing from the request form, whereas secret stays in both
    // forms. Code that sends a model has to choose the right one of the two functions.
    QCOMPARE(pet.requestJsonObject(), object(R"({"name":"Rex","secret":"s"})"));
}

void tst_GeneratedModels::otherMembers()
{
    ObjectModels::Strict strict;
    // A key that the schema describes is filtered out, so a cannot be set by this route and only b
    // remains.
    strict.setOtherMembers(object(R"({"a":"ignored","b":2})"));
    QCOMPARE(strict.otherMembers(), object(R"({"b":2})"));
    QVERIFY(!strict.isValid());
    // The typed member and the undescribed one are merged on output, with a coming from the setter
    // and not from the "ignored" passed in earlier.
    strict.setA(u"x"_s);
    QCOMPARE(strict.asJsonObject(), object(R"({"a":"x","b":2})"));

    // A member that did not decode is kept until it is set.
    ObjectModels::Pet pet;
    // The id is text where an integer belongs. It counts as not held, although the raw value would
    // still be written out.
    pet.fromJsonObject(object(R"({"id":"one","name":"Rex"})"));
    QVERIFY(!pet.hasId());
    QVERIFY(!pet.isValid());
    // The typed value takes the place of the raw "one". Were both kept, the model would stay
    // invalid or write the old value.
    pet.setId(1);
    QVERIFY(pet.isValid());
    QCOMPARE(pet.asJsonObject(), object(R"({"id":1,"name":"Rex"})"));
}

void tst_GeneratedModels::enumValues()
{
    using EnumModels::Status;
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::InStock)), QJsonValue(u"in-stock"_s));
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::Value3d)), QJsonValue(u"3d"_s));
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::Empty)), QJsonValue(u""_s));
    QCOMPARE(Velmora::toJsonValue(Status(Status::Value::Class)), QJsonValue(u"class"_s));

    Status status;
    QVERIFY(!status.isSet());
    // An enum model without a value is not valid by itself, so unset and unknown are both invalid
    // and differ only in isSet().
    QVERIFY(!status.isValid());
    QVERIFY(Velmora::fromStringValue(u"pending"_s, status));
    QCOMPARE(status.value(), Status::Value::Pending);
    QVERIFY(status.isValid());
    // Returns true although the value is not listed: the result tells that the text was taken, not
    // that it is valid. For an enum that accepts unknown values, isValid() has to be asked
    // separately.
    QVERIFY(Velmora::fromStringValue(u"lost"_s, status));
    QVERIFY(status.isSet());
    QVERIFY(!status.isValid());
    QCOMPARE(Velmora::toStringValue(status), u"lost"_s);
    // A default-constructed string clears the model, including the unknown "lost" that it was
    // holding.
    status.fromJson(QString());
    QVERIFY(!status.isSet());

    using EnumModels::Priority;
    Priority priority(Priority::Value::ValueMinus1);
    QCOMPARE(Velmora::toJsonValue(priority), QJsonValue(-1));
    QCOMPARE(Velmora::toStringValue(priority), u"-1"_s);
    // Integer enums also accept their number as text. It is stored as a number, since the JSON
    // written next is 2 and not "2".
    priority.fromJson(u"2"_s);
    QCOMPARE(priority.value(), Priority::Value::Value2);
    QCOMPARE(Velmora::toJsonValue(priority), QJsonValue(2));

    EnumModels::Order order;
    // The setter takes the enumerator directly, without the wrapping class being named.
    order.setSize(EnumModels::OrderSize::Value::L);
    order.setChannelNull();
    QCOMPARE(order.asJsonObject(), object(R"({"size":"L","channel":null})"));
}

void tst_GeneratedModels::discriminatedUnion()
{
    using namespace CompositionModels;
    AnyPet pet;
    pet.fromJsonObject(object(R"({"petType":"kitty","lives":9})"));
    // The kind is named after the class and not after the wire value: "kitty" leads to Cat through
    // the mapping.
    QCOMPARE(pet.kind(), AnyPet::Kind::Cat);
    QVERIFY(pet.isCat());
    QVERIFY(!pet.isDog());
    QCOMPARE(pet.cat().lives(), 9);

    Dog dog;
    // The discriminator is an ordinary member of Dog and is filled in here by hand, so that the
    // encoded object can be recognised again.
    dog.setPetType(u"Dog"_s);
    dog.setBark(u"woof"_s);
    pet.setDog(dog);
    QCOMPARE(pet.kind(), AnyPet::Kind::Dog);
    QVERIFY(!pet.isCat());
    // Nothing of the cat is left: setting an alternative replaces the whole value, so lives must
    // not show up beside bark.
    QCOMPARE(pet.asJsonObject(), object(R"({"petType":"Dog","bark":"woof"})"));

    pet.fromJsonObject(object(R"({"petType":"Fish"})"));
    // No alternative is held, but the object is. This is why isSet() is true while isValid() is
    // false, and code that switches over kind() needs a branch for None.
    QCOMPARE(pet.kind(), AnyPet::Kind::None);
    QVERIFY(pet.isSet());
    QVERIFY(!pet.isValid());
}

void tst_GeneratedModels::baseWithDiscriminator()
{
    using namespace CompositionModels;
    Animal animal;
    // Decodes into the base class, which knows petType but not lives. "Cat" is accepted here
    // because this base does not use the "kitty" mapping of AnyPet.
    animal.fromJsonObject(object(R"({"petType":"Cat","lives":3})"));
    QVERIFY(animal.isValid());
    QVERIFY(animal.isCat());
    QVERIFY(!animal.isDog());
    // The subtype's members travel in the base as undescribed ones.
    QCOMPARE(animal.otherMembers(), object(R"({"lives":3})"));
    // Builds a Cat from everything the base carries. lives is found only because the base kept it
    // as an undescribed member.
    const Cat cat = animal.toCat();
    QCOMPARE(cat.lives(), 3);
    QCOMPARE(cat.petType(), u"Cat"_s);

    // isCat() and isDog() follow the current discriminator, so changing the text is enough to
    // switch them.
    animal.setPetType(u"Dog"_s);
    QVERIFY(animal.isDog());
    QVERIFY(!animal.isCat());
}

void tst_GeneratedModels::unionsWithoutDiscriminator()
{
    using namespace CompositionModels;
    Shape shape;
    shape.fromJsonObject(object(R"({"side":2})"));
    // The kind is the proof of which alternative was chosen; the round-trip row for the same input
    // can only show that one of them fitted.
    QCOMPARE(shape.kind(), Shape::Kind::Square);
    QCOMPARE(shape.square().side(), 2.0);

    Scalar scalar;
    // Goes through the library function because a scalar is not an object and so cannot be passed
    // to fromJsonObject().
    Velmora::fromJsonValue(scalar, json("7"));
    QCOMPARE(scalar.kind(), Scalar::Kind::Integer);
    QCOMPARE(scalar.integer(), 7);
    QCOMPARE(Velmora::toStringValue(scalar), u"7"_s);
    // Plain text without quotes is accepted. It replaces the integer 7, and "7" and "ab" lead to
    // different alternatives by what they contain.
    QVERIFY(Velmora::fromStringValue(u"ab"_s, scalar));
    QCOMPARE(scalar.kind(), Scalar::Kind::Text);
    QCOMPARE(scalar.text(), u"ab"_s);

    Contact contact;
    contact.fromJsonObject(object(R"({"name":"a","age":3})"));
    // Both are true at once, unlike the alternatives of AnyPet, where setting one displaces the
    // other.
    QVERIFY(contact.isNamed());
    QVERIFY(contact.isAged());
    QCOMPARE(contact.aged().age(), 3);
    Contact built;
    Named named;
    named.setName(u"n"_s);
    Aged aged;
    aged.setAge(4);
    built.setNamed(named);
    // Adds to what setNamed() stored instead of replacing it, which the combined object below
    // confirms.
    built.setAged(aged);
    QCOMPARE(built.asJsonObject(), object(R"({"name":"n","age":4})"));
}

void tst_GeneratedModels::recursiveValuesAreIndependentCopies()
{
    using RecursiveModels::TreeNode;
    TreeNode leaf;
    leaf.setValue(u"leaf"_s);
    TreeNode root;
    root.setValue(u"root"_s);
    // The list and the parent each take a copy of leaf, so the same content appears twice in the
    // expected JSON.
    root.setChildren({ leaf });
    root.setParent(leaf);

    TreeNode copy = root;
    // children() returns a list by value, so changing this node does not reach into copy until the
    // list is set again below.
    TreeNode changedLeaf = copy.children().first();
    changedLeaf.setValue(u"changed"_s);
    copy.setChildren({ changedLeaf });
    QCOMPARE(root.children().first().value(), u"leaf"_s);
    QCOMPARE(copy.children().first().value(), u"changed"_s);
    QCOMPARE(root.asJsonObject(),
             object(R"({"value":"root","children":[{"value":"leaf"}],"parent":{"value":"leaf"}})"));

    RecursiveModels::Folder folder;
    RecursiveModels::File file;
    file.setName(u"f"_s);
    folder.setFiles({ file });
    // The folder already holds a copy of the file, taken when that file had no folder. Setting the
    // folder now cannot close a loop, so encoding ends: file, its folder, and the inner file with
    // only a name.
    file.setFolder(folder);
    QCOMPARE(file.asJsonObject(), object(R"({"name":"f","folder":{"files":[{"name":"f"}]}})"));
}

void tst_GeneratedModels::namesOnTheWire()
{
    NamesOddThings::Class model;
    // The setter names are the generated identifiers for keys that are no identifiers or are
    // already taken. The trailing underscore avoids the keyword delete here, and further down the
    // model's own isValid().
    model.setDelete_(u"d"_s);
    model.setProperty2fa(true);
    // Three keys reduce to the same identifier and are told apart by numbers: foo-bar is FooBar,
    // foo_bar is FooBar2 and fooBar is FooBar3.
    model.setFooBar(u"1"_s);
    model.setFooBar2(u"2"_s);
    model.setFooBar3(u"3"_s);
    // Letters outside ASCII are spelled by their code points: "größe" contains ö, U+00F6, and ß,
    // U+00DF, which gives GrU00F6U00DFE.
    model.setGrU00F6U00DFE(4);
    model.setIsValid_(u"v"_s);
    model.setProperty(u"empty"_s);
    model.setQuoteAndBackslash(u"q"_s);
    model.setAB2(u"c"_s);
    QCOMPARE(model.asJsonObject(),
             object(R"({"delete":"d","2fa":true,"foo-bar":"1","foo_bar":"2","fooBar":"3",
                        "größe":4,"isValid":"v","":"empty","quote\"and\\backslash":"q",
                        "a*/b":"c"})"));
    QVERIFY(model.isValid());

    // Schema names that clash with Qt's or with each other stay apart.
    NamesOddThings::QString2 text;
    text.setText(u"t"_s);
    NamesOddThings::Pet2 upper;
    NamesOddThings::Pet lower;
    NamesOddThings::Schema3DPoint point;
    point.setX(1.0);
    QCOMPARE(point.asJsonObject(), object(R"({"x":1})"));
    // The two objects exist only to show that both classes can be used side by side; marking them
    // prevents warnings about unused variables.
    Q_UNUSED(upper);
    Q_UNUSED(lower);
    // File names that a file system would refuse get another name; the
    // classes keep theirs.
    NamesOddThings::Con device;
    device.setId(1);
    NamesOddThings::
            AVeryLongSchemaNameThatGoesOnAndOnBeyondWhatAFileSystemWouldAcceptForAFileNameIfItWereRepeatedAFewTimesAVeryLongSchemaNameThatGoesOnAndOn
                    longName;
    longName.setId(2);
    QCOMPARE(device.asJsonObject(), object(R"({"id":1})"));
    QCOMPARE(longName.asJsonObject(), object(R"({"id":2})"));
}

void tst_GeneratedModels::conversionsOfTheLibrary()
{
    ObjectModels::Pet pet;
    // Text that cannot be parsed as JSON is reported as a failure, since an object model has no
    // plain text form.
    QVERIFY(!Velmora::fromStringValue(u"not json"_s, pet));
    QVERIFY(Velmora::fromStringValue(u"{\"id\":2,\"name\":\"Rex\"}"_s, pet));
    QCOMPARE(pet.id(), 2);
    // The text is compact JSON without spaces, and the comparison relies on that exact form.
    QCOMPARE(Velmora::toStringValue(pet), u"{\"id\":2,\"name\":\"Rex\"}"_s);
    // fromJsonValue reports what isValid() says.
    QVERIFY(!Velmora::fromJsonValue(pet, json(R"({"name":"Rex"})")));
    // Takes the source first and the model second, like fromStringValue() and the other way round
    // from fromJsonValue().
    QVERIFY(Velmora::fromByteArray(QByteArray(R"({"id":3,"name":"Rex"})"), pet));
    QCOMPARE(pet.id(), 3);
    // A JSON value of another shape leaves the model as it was.
    QVERIFY(!Velmora::fromJsonValue(pet, json("[1]")));
    QCOMPARE(pet.id(), 3);
}

// Provides a main() without an application object, which suffices because nothing here needs an
// event loop. The moc output is included after it because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_APPLESS_MAIN(tst_GeneratedModels)
#include "tst_generatedmodels.moc"
