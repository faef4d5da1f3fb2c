/*
 * Runs velmora-generate on documents in temporary folders and checks its exit status, its
 * diagnostics and the files it leaves. A data function lists command lines or documents with the
 * outcome expected; the test of the same name runs them and compares. Status 0 stands for success,
 * warnings included, 1 for a bad document or a failed generation, 2 for a wrong command line.
 * Tests of the output folder take a snapshot of paths, contents and modification times before and
 * after a run, so a file rewritten with the same bytes can show too. The tests share only
 * constants and helpers, so they can run in any order.
 */
#include <QtTest/QTest>

#include "generatorprocess.h"

#include <filecontent.h>

#include <QtCore/qdir.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>
#include <QtCore/qtemporarydir.h>

using namespace Qt::StringLiterals;

namespace {

using Run = VelmoraTest::GeneratorRun;

// Relative names in the arguments, such as "out" and "api.yaml", are taken from directory, which
// is why the tests look for their results under directory.filePath().
Run generate(const QStringList &arguments, const QString &directory)
{
    return VelmoraTest::runGenerator(arguments, directory);
}

// The tests only read from this folder. One that needs a changed document writes its own copy into
// a temporary folder.
QString documentsDir()
{
    return QStringLiteral(VELMORA_TEST_DOCUMENTS);
}

// Every file in a folder and its subfolders.
QFileInfoList filesUnder(const QString &path)
{
    QFileInfoList files;
    // QDir::Hidden brings in the generator's list of files, whose name starts with a dot, so the
    // snapshots cover it too. The iterator promises no order; callers that need one put the
    // entries into a map.
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.nextFileInfo());
    return files;
}

// Path (relative to the folder), content and modification time of every
// file in a folder and its subfolders.
struct Snapshot
{
    // Keyed by relative path, with the same keys in both maps. QMap keeps its keys sorted, and
    // tests that compare the list of names with a fixed list rely on that order.
    QMap<QString, QByteArray> contents;
    QMap<QString, QDateTime> times;
};

// A folder that does not exist gives two empty maps, and two of those compare equal. A test that
// compares snapshots therefore first makes sure that the earlier generation succeeded.
Snapshot snapshot(const QString &path)
{
    Snapshot result;
    const QDir folder(path);
    for (const QFileInfo &entry : filesUnder(path)) {
        // Names such as "ObjectModels/pet.h" do not depend on where the temporary folder lies, so
        // a test can look them up directly.
        const QString name = folder.relativeFilePath(entry.filePath());
        result.contents.insert(name, VelmoraTest::readFile(entry.filePath()));
        result.times.insert(name, entry.lastModified());
    }
    return result;
}

// Sets the modification time of every file in the folder an hour back, so
// that a later rewrite shows in the times whatever their resolution.
bool setBackAnHour(const QString &path)
{
    const QFileInfoList entries = filesUnder(path);
    for (const QFileInfo &entry : entries) {
        // A file has to be open before its time can be set. ReadWrite does not truncate, so the
        // content stays, and ExistingOnly keeps the call from creating a file.
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
            || !file.setFileTime(entry.lastModified().addSecs(-3600),
                                 QFileDevice::FileModificationTime)) {
            // Files handled before the failure keep their changed times; the caller ends its test
            // on false, so nothing builds on the half-done state.
            return false;
        }
    }
    // An empty folder counts as a failure: with nothing set back, a later comparison of times
    // would prove nothing.
    return !entries.isEmpty();
}

const QByteArray header = "openapi: 3.0.4\ninfo: {title: x, version: \"1\"}\npaths: {}\n";

// The generated files under a folder, by path relative to it, the
// generator's bookkeeping (its hidden files) left out.
QMap<QString, QByteArray> generatedFiles(const QString &path)
{
    // Unlike filesUnder(), the iterator here is not given QDir::Hidden, and that alone drops
    // .velmora-generate-files. The keys come out sorted by relative path, which listFiles()
    // compares with the printed list.
    QMap<QString, QByteArray> files;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        files.insert(QDir(path).relativeFilePath(entry.filePath()),
                     VelmoraTest::readFile(entry.filePath()));
    }
    return files;
}

// The file names of the headers among files, sorted.
QStringList headerNames(const QMap<QString, QByteArray> &files)
{
    // Only the bare names are kept, so the lists in filters_data() need not repeat the folder of
    // the namespace.
    QStringList names;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().endsWith(u".h"_s))
            names.append(QFileInfo(it.key()).fileName());
    }
    // The map is ordered by whole path, which need not be the order of the bare names, and the
    // result is compared as an ordered list.
    names.sort();
    return names;
}

// The generated files that a generated file includes but that are not
// there, as "file: included"; the library's and Qt's headers aside.
QStringList danglingIncludes(const QMap<QString, QByteArray> &files)
{
    // Includes are matched by file name alone; the folder written in an include plays no part in
    // the comparison.
    QSet<QString> names;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        names.insert(QFileInfo(it.key()).fileName());
    // The capture is the file name without its folders: <Acme/Clock/time.h> gives "time.h". The
    // lookahead turns away names starting with Velmora/ or Qt, and a standard header such as
    // <vector> does not match for want of an extension. MultilineOption lets ^ match at the start
    // of each line and not only at the start of the text.
    static const QRegularExpression include(
            QStringLiteral("^#include "
                           "[\"<](?!Velmora/|Qt)(?:[A-Za-z0-9_]+/)*([a-z0-9_]+\\.(?:h|cpp))[\">]"),
            QRegularExpression::MultilineOption);
    QStringList dangling;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QRegularExpressionMatchIterator matches
                = include.globalMatch(QString::fromUtf8(it.value()));
        while (matches.hasNext()) {
            const QString included = matches.next().captured(1);
            // The including file is put in front, so a failed comparison shows which header holds
            // the include and what it asks for.
            if (!names.contains(included))
                dangling.append(it.key() + u": "_s + included);
        }
    }
    return dangling;
}

// The errors a run reported, its warnings left out.
QStringList errorsOf(const Run &run)
{
    // Works on a copy, as removeIf() changes the list in place. The colons and spaces around the
    // word tie the match to the severity field: "filters.yaml:18:3: error: ..." stays and
    // "filters.yaml:119:43: warning: ..." goes.
    QStringList errors = run.errorLines;
    errors.removeIf([](const QString &line) { return !line.contains(u": error: "_s); });
    return errors;
}

// The description shared by filters(), filterErrors() and listFiles(). The header lists and the
// line numbers those tests expect are tied to its content, so an edit to it has to be followed in
// their data functions.
QString filtersDocument()
{
    return documentsDir() + u"/filters.yaml"_s;
}

} // namespace

// The command line of velmora-generate: diagnostics of bad documents, exit
// statuses, --check, and how it writes its output folder.
class tst_VelmoraGenerate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot whose name ends in _data before the slot named without it, then runs
    // that one once for each row. The names of a pair must stay in step.
    void badDocuments_data();
    void badDocuments();
    void usage_data();
    void usage();
    void helpAndVersion();
    void checkWritesNothing();
    void rewritesOnlyWhatChanged_data();
    void rewritesOnlyWhatChanged();
    void failedRunLeavesOutputAlone();
    void mocThatFails_data();
    void mocThatFails();
    void namespaceFolder_data();
    void namespaceFolder();
    void namespaceFolderMoves();
    void filters_data();
    void filters();
    void filterErrors_data();
    void filterErrors();
    void listFiles_data();
    void listFiles();
};

// A diagnostic reads file:line:column: severity: message, with lines and columns counted from 1,
// mostly followed by a JSON pointer to the place. Syntax errors have no pointer, as no tree exists
// yet to point into. A row with an error expects status 1; one with warnings only, or with
// nothing, expects 0.
void tst_VelmoraGenerate::badDocuments_data()
{
    QTest::addColumn<QString>("fileName");
    // Bytes and not a QString, so that a row can hold text that is not valid UTF-8.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("diagnostics");

    // The place is that of the value and not of its key: in 'swagger: "1.2"' the opening quote is
    // at column 10.
    QTest::newRow("Swagger 1.2")
            << u"swagger.yaml"_s
            << QByteArray("swagger: \"1.2\"\ninfo: {title: x, version: \"1\"}\npaths: {}\n") << 1
            << QStringList{ u"swagger.yaml:1:10: error: unsupported Swagger version '1.2'; this "
                            "generator reads Swagger 2.0 and OpenAPI 3.0, 3.1 and 3.2 (at "
                            "#/swagger)"_s };
    // An absent field has no place of its own, so the start of the document and the root pointer #
    // stand in for it.
    QTest::newRow("no openapi field")
            << u"none.yaml"_s << QByteArray("info: {title: x, version: \"1\"}\n") << 1
            << QStringList{ u"none.yaml:1:1: error: the document has no 'openapi' or 'swagger' "
                            "field; it is not an OpenAPI description (at #)"_s };
    QTest::newRow("unsupported version")
            << u"v4.yaml"_s << QByteArray("openapi: 4.0.0\ninfo: {title: x, version: \"1\"}\n") << 1
            << QStringList{ u"v4.yaml:1:10: error: unsupported OpenAPI version '4.0.0'; this "
                            "generator reads 3.0, 3.1 and 3.2 (at #/openapi)"_s };
    QTest::newRow("YAML syntax error")
            << u"syntax.yaml"_s << QByteArray("openapi: 3.0.4\ninfo: {title: x\n  version: 1\n")
            << 1
            << QStringList{ u"syntax.yaml:3:10: error: syntax error: missing comma in flow "
                            "mapping"_s };
    QTest::newRow("JSON syntax error")
            << u"syntax.json"_s << QByteArray("{\"openapi\": \"3.1.0\",\n \"info\": {},}\n") << 1
            << QStringList{ u"syntax.json:2:12: error: syntax error: JSON disallows trailing "
                            "comma before closing brace"_s };
    QTest::newRow("malformed UTF-8")
            << u"bytes.yaml"_s << QByteArray("openapi: 3.0.4\n%s\x85 directive\n") << 1
            << QStringList{ u"bytes.yaml:2:3: error: the file is not UTF-8 text"_s };
    QTest::newRow("empty file") << u"empty.yaml"_s << QByteArray() << 1
                                << QStringList{ u"empty.yaml:1:1: error: the file is empty"_s };
    QTest::newRow("not a mapping")
            << u"list.yaml"_s << QByteArray("- 1\n- 2\n") << 1
            << QStringList{ u"list.yaml:1:1: error: an OpenAPI description must be a mapping "
                            "(a JSON object) at its top level (at #)"_s };
    QTest::newRow("duplicate key") << u"dup.yaml"_s << header + "paths: {}\n"
                                   << 1
                                   << QStringList{ u"dup.yaml:4:1: error: duplicate key "
                                                   "'paths'"_s };
    // The anchor x is still being defined when *x asks for it. Column 12 is the name after the
    // asterisk, which is at column 11.
    QTest::newRow("alias inside its own node")
            << u"alias.yaml"_s << header + "a: &x {b: *x}\n"
            << 1 << QStringList{ u"alias.yaml:4:12: error: alias *x refers to no complete node"_s };
    // The place is the object holding the $ref: the brace at column 16, after eight spaces and
    // 'owner: '. The pointer likewise ends at owner and not at $ref.
    QTest::newRow("reference to nothing")
            << u"missing.yaml"_s
            << header
                       + "components:\n  schemas:\n    Pet:\n      type: object\n      "
                         "properties:\n"
                         "        owner: {$ref: '#/components/schemas/Missing'}\n"
            << 1
            << QStringList{
                   u"missing.yaml:9:16: error: $ref '#/components/schemas/Missing' "
                   "resolves to nothing (at #/components/schemas/Pet/properties/owner)"_s
               };
    // Both schemas are part of the cycle, yet one diagnostic is expected, placed at A and spelling
    // out the way round.
    QTest::newRow("cycle of aliases")
            << u"cycle.yaml"_s
            << header
                       + "components:\n  schemas:\n    A: {$ref: '#/components/schemas/B'}\n"
                         "    B: {$ref: '#/components/schemas/A'}\n"
            << 1
            << QStringList{ u"cycle.yaml:6:8: error: reference cycle: #/components/schemas/A -> "
                            "#/components/schemas/B -> #/components/schemas/A refer only to "
                            "each other (at #/components/schemas/A)"_s };
    // Four different mistakes in one document give four errors, so a bad reference must not end
    // the reading. '#foo' is no JSON pointer because a pointer that is not empty starts with a
    // slash. For 42 the value itself is at fault, so the place moves to column 19 and the pointer
    // ends in /$ref.
    QTest::newRow("references that cannot be followed")
            << u"refs.yaml"_s
            << header
                       + "components:\n  schemas:\n    A:\n      type: object\n      properties:\n"
                         "        f: {$ref: 'nofile.yaml#/X'}\n"
                         "        g: {$ref: 'http://example.com/x.yaml'}\n"
                         "        h: {$ref: '#foo'}\n"
                         "        i: {$ref: 42}\n"
            << 1
            << QStringList{
                   u"refs.yaml:9:12: error: $ref 'nofile.yaml#/X' names a file that cannot be "
                   "read: No such file or directory (at #/components/schemas/A/properties/f)"_s,
                   u"refs.yaml:10:12: error: $ref 'http://example.com/x.yaml' names a remote "
                   "document; only references within the document and to local files are "
                   "resolved (at #/components/schemas/A/properties/g)"_s,
                   u"refs.yaml:11:12: error: $ref '#foo' has a fragment that is not a JSON "
                   "pointer (at #/components/schemas/A/properties/h)"_s,
                   u"refs.yaml:12:19: error: $ref must be a string (at "
                   "#/components/schemas/A/properties/i/$ref)"_s,
               };
    // A slash inside a key is written ~1 in a JSON pointer, so the path /pets appears as ~1pets.
    QTest::newRow("broken reference outside the schemas")
            << u"paths.yaml"_s
            << QByteArray("openapi: 3.0.4\ninfo: {title: x, version: \"1\"}\npaths:\n  /pets:\n"
                          "    get:\n      responses:\n        \"200\":\n"
                          "          $ref: '#/components/responses/Nope'\n")
            << 1
            << QStringList{ u"paths.yaml:8:11: error: $ref '#/components/responses/Nope' "
                            "resolves to nothing (at #/paths/~1pets/get/responses/200)"_s };
    // U exists and the reference to it resolves; the error is that oneOf lists only T and V. A
    // mapping whose file cannot be read gives just a warning, in a row further down.
    QTest::newRow("discriminator value outside the alternatives")
            << u"disc.yaml"_s
            << header
                       + "components:\n  schemas:\n    S:\n"
                         "      oneOf: [{$ref: '#/components/schemas/T'}, {$ref: "
                         "'#/components/schemas/V'}]\n"
                         "      discriminator: {propertyName: k, mapping: {z: "
                         "'#/components/schemas/U'}}\n"
                         "    T: {type: object, properties: {k: {type: string}}}\n"
                         "    U: {type: object, properties: {k: {type: string}}}\n"
                         "    V: {type: object, properties: {k: {type: string}}}\n"
            << 1
            << QStringList{ u"disc.yaml:8:53: error: discriminator value 'z' maps to a schema "
                            "that is not one of the oneOf alternatives (at "
                            "#/components/schemas/S/discriminator/mapping/z)"_s };
    // Each of the three has something to fall back on: the remaining types, no pattern check,
    // enumerators named after their values. The generation therefore goes on and the status is 0.
    // The document says 3.1.0 because a list of types is not part of OpenAPI 3.0.
    QTest::newRow("fallbacks are warnings")
            << u"warn.yaml"_s
            << QByteArray("openapi: 3.1.0\ninfo: {title: x, version: \"1\"}\ncomponents:\n"
                          "  schemas:\n    A:\n      type: object\n      properties:\n"
                          "        x: {type: [string, integer, thing]}\n"
                          "        y: {type: string, pattern: '(['}\n"
                          "    E: {type: integer, enum: [1, 2], x-enum-varnames: [One]}\n")
            << 0
            << QStringList{ u"warn.yaml:8:19: warning: unknown type 'thing' is left out of the "
                            "value's types (at #/components/schemas/A/properties/x/type)"_s,
                            u"warn.yaml:9:36: warning: pattern is not a valid regular "
                            "expression; it is not checked (at "
                            "#/components/schemas/A/properties/y/pattern)"_s,
                            u"warn.yaml:10:55: warning: x-enum-varnames does not give one name "
                            "for each of the 2 values; the enumerators are named after the "
                            "values (at #/components/schemas/E/x-enum-varnames)"_s };
    // The discriminator must not change whether a value is valid, so a
    // mapping that cannot be followed costs only its guidance.
    QTest::newRow("discriminator mapping to a file that cannot be read")
            << u"mapping.yaml"_s
            << header
                       + "components:\n  schemas:\n    S:\n"
                         "      oneOf: [{$ref: '#/components/schemas/T'}, {$ref: "
                         "'#/components/schemas/U'}]\n"
                         "      discriminator: {propertyName: k, mapping: {u: 'u.yaml'}}\n"
                         "    T: {type: object, properties: {k: {type: string}}}\n"
                         "    U: {type: object, properties: {k: {type: string}}}\n"
            << 0
            << QStringList{ u"mapping.yaml:8:53: warning: discriminator value 'u' cannot be "
                            "followed: $ref 'u.yaml' names a file that cannot be read: No such "
                            "file or directory; the alternatives are tried in order instead (at "
                            "#/components/schemas/S/discriminator/mapping/u)"_s };
    // An object between a schema and its reappearance makes it a type,
    // whichever is read first; without one it would contain itself.
    QTest::newRow("array of objects holding the array, array first")
            << u"nodes.yaml"_s
            << header
                       + "components:\n  schemas:\n"
                         "    Nodes: {type: array, items: {$ref: '#/components/schemas/Node'}}\n"
                         "    Node: {type: object, properties: {children: {$ref: "
                         "'#/components/schemas/Nodes'}}}\n"
            << 0 << QStringList();
    QTest::newRow("array of objects holding the array, object first")
            << u"nodes.yaml"_s
            << header
                       + "components:\n  schemas:\n"
                         "    Node: {type: object, properties: {children: {$ref: "
                         "'#/components/schemas/Nodes'}}}\n"
                         "    Nodes: {type: array, items: {$ref: '#/components/schemas/Node'}}\n"
            << 0 << QStringList();
    QTest::newRow("array holding itself")
            << u"self.yaml"_s
            << header
                       + "components:\n  schemas:\n"
                         "    Nested: {type: array, items: {$ref: '#/components/schemas/Nested'}}\n"
            << 0
            << QStringList{ u"self.yaml:6:13: warning: a schema that contains itself without an "
                            "object in between cannot be a C++ type; it is held as a free-form "
                            "QJsonValue (at #/components/schemas/Nested)"_s };
    // Swagger 2.0: the same kind of diagnostics, at the place in the 2.0 file.
    const QByteArray swagger = "swagger: \"2.0\"\ninfo: {title: x, version: \"1\"}\n";
    QTest::newRow("Swagger 2.0: two body parameters")
            << u"bodies.yaml"_s
            << swagger
                       + "paths:\n  /a:\n    post:\n      parameters:\n"
                         "        - {name: a, in: body, schema: {type: string}}\n"
                         "        - {name: b, in: body, schema: {type: string}}\n"
                         "      responses: {\"204\": {description: ok}}\n"
            << 1
            << QStringList{ u"bodies.yaml:8:11: error: operation has two body parameters, 'a' and "
                            "'b'; a request has one body (at #/paths/~1a/post/parameters/1)"_s };
    // The formData parameter belongs to the path and the body parameter to the operation, so the
    // clash shows only once the two lists are taken together. The place given is that of the body
    // parameter.
    QTest::newRow("Swagger 2.0: a body parameter beside formData parameters")
            << u"form.yaml"_s
            << swagger
                       + "paths:\n  /a:\n    parameters: [{name: f, in: formData, type: "
                         "string}]\n    post:\n      parameters:\n"
                         "        - {name: a, in: body, schema: {type: string}}\n"
                         "      responses: {\"204\": {description: ok}}\n"
            << 1
            << QStringList{ u"form.yaml:8:11: error: body parameter 'a' and formData parameter "
                            "'f' both describe the request body; an operation has one or the "
                            "other (at #/paths/~1a/post/parameters/0)"_s };
    // One reference for each way of naming something in 2.0: a parameter, a schema in a response,
    // a response and a property. The pointers keep the names of the 2.0 document, such as
    // #/definitions/A, even though OpenAPI 3 keeps schemas under components.
    QTest::newRow("Swagger 2.0: references that resolve to nothing")
            << u"refs2.yaml"_s
            << swagger
                       + "paths:\n  /a:\n    get:\n      parameters: [{$ref: "
                         "'#/parameters/Nope'}]\n      responses:\n"
                         "        \"200\": {description: ok, schema: {$ref: "
                         "'#/definitions/Nope'}}\n"
                         "        \"404\": {$ref: '#/responses/Nope'}\n"
                         "definitions:\n  A: {type: object, properties: {b: {$ref: "
                         "'#/definitions/Gone'}}}\n"
            << 1
            << QStringList{
                   u"refs2.yaml:6:20: error: $ref '#/parameters/Nope' resolves to nothing (at "
                   "#/paths/~1a/get/parameters/0)"_s,
                   u"refs2.yaml:8:42: error: $ref '#/definitions/Nope' resolves to nothing (at "
                   "#/paths/~1a/get/responses/200/schema)"_s,
                   u"refs2.yaml:9:16: error: $ref '#/responses/Nope' resolves to nothing (at "
                   "#/paths/~1a/get/responses/404)"_s,
                   u"refs2.yaml:11:37: error: $ref '#/definitions/Gone' resolves to nothing (at "
                   "#/definitions/A/properties/b)"_s,
               };
    // The document has no paths at all, so this also shows that a shared parameter is checked
    // although no operation uses it.
    QTest::newRow("Swagger 2.0: an unknown collectionFormat")
            << u"format.yaml"_s
            << swagger
                       + "parameters:\n  P: {name: p, in: query, type: array, items: {type: "
                         "string}, collectionFormat: commas}\n"
            << 1
            << QStringList{ u"format.yaml:4:81: error: unknown collectionFormat 'commas'; Swagger "
                            "2.0 has csv, ssv, tsv, pipes and multi (at "
                            "#/parameters/P/collectionFormat)"_s };
    // The client can still send such a parameter, so the warning only tells how and the status
    // stays 0.
    QTest::newRow("Swagger 2.0: what OpenAPI 3 cannot say is a warning")
            << u"tsv.json"_s
            << QByteArray("{\"swagger\": \"2.0\", \"info\": {\"title\": \"x\", \"version\": "
                          "\"1\"},\n \"paths\": {\"/a\": {\"get\": {\"parameters\": [\n"
                          "  {\"name\": \"t\", \"in\": \"query\", \"type\": \"array\", "
                          "\"items\": {\"type\": \"string\"}, \"collectionFormat\": \"tsv\"}],\n"
                          "  \"responses\": {\"204\": {\"description\": \"ok\"}}}}}}\n")
            << 0
            << QStringList{ u"tsv.json:3:98: warning: collectionFormat 'tsv' of query parameter "
                            "'t' has no OpenAPI 3 style; its items are sent separated by tabs (at "
                            "#/paths/~1a/get/parameters/0/collectionFormat)"_s };
    QTest::newRow("security that cannot be applied names the operations it leaves out")
            << u"sec.yaml"_s
            << QByteArray("openapi: 3.1.0\ninfo: {title: x, version: \"1\"}\npaths:\n"
                          "  /a:\n    get:\n      operationId: getA\n"
                          "      security: [{sso: [], key: []}, {key: []}]\n"
                          "      responses: {\"204\": {description: ok}}\n"
                          "  /b:\n    get:\n      operationId: getB\n"
                          "      security: [{sso: []}]\n"
                          "      responses: {\"204\": {description: ok}}\n"
                          "  /c:\n    get:\n      operationId: getC\n"
                          "      security: [{spaced: []}, {badKey: []}, {ghost: []}, "
                          "{signed: [], tls: []}]\n"
                          "      responses: {\"204\": {description: ok}}\n"
                          "components:\n  securitySchemes:\n"
                          "    sso: {type: saml}\n"
                          "    spaced: {type: http, scheme: \"my scheme\"}\n"
                          "    badKey: {type: apiKey, in: header, name: \"X Key\"}\n"
                          "    key: {type: apiKey, in: header, name: X-Key}\n"
                          "    signed: {type: http, scheme: OAuth}\n"
                          "    tls: {type: mutualTLS}\n")
            << 0
            << QStringList{
                   u"sec.yaml:21:10: warning: security scheme 'sso' has the type 'saml'; the "
                   "security requirements that name it are left out of 2 operations: getA, getB; "
                   "getB sends no credentials at all (at #/components/securitySchemes/sso)"_s,
                   u"sec.yaml:22:13: warning: security scheme 'spaced' uses the HTTP scheme 'my "
                   "scheme', which is not a valid authentication scheme name; the security "
                   "requirements that name it are left out of 1 operation: getC (at "
                   "#/components/securitySchemes/spaced)"_s,
                   u"sec.yaml:23:13: warning: security scheme 'badKey' names the header 'X Key', "
                   "which is not a valid HTTP header name; the security requirements that name "
                   "it are left out of 1 operation: getC (at "
                   "#/components/securitySchemes/badKey)"_s,
                   u"sec.yaml:17:54: warning: security scheme 'ghost' is not under "
                   "components/securitySchemes; the security requirements that name it are left "
                   "out of 1 operation: getC (at #/paths/~1c/get/security/2/ghost)"_s,
               };
    // The message counts alternatives from one and the pointer from zero, so alternative 2 is
    // oneOf/1. Both findings cost only part of what was described, and the rest is still
    // generated.
    QTest::newRow("what an operation cannot send or receive")
            << u"ops.yaml"_s
            << QByteArray("openapi: 3.0.4\ninfo: {title: x, version: \"1\"}\npaths:\n  /a:\n"
                          "    post:\n      requestBody:\n        content:\n"
                          "          application/x-www-form-urlencoded:\n            schema:\n"
                          "              oneOf: [{type: object, properties: {a: {type: string}}}, "
                          "{type: string}]\n"
                          "      responses:\n        \"204\":\n          description: done\n"
                          "          content:\n"
                          "            application/json: {schema: {type: object}}\n")
            << 0
            << QStringList{ u"ops.yaml:10:72: warning: alternative 2 of the "
                            "application/x-www-form-urlencoded body is not an object; a value of "
                            "it is sent without any field (at "
                            "#/paths/~1a/post/requestBody/content/"
                            "application~1x-www-form-urlencoded/schema/oneOf/1)"_s,
                            u"ops.yaml:15:13: warning: a 204 response has no content (RFC 9110); "
                            "the content described for it is ignored (at "
                            "#/paths/~1a/post/responses/204/content)"_s };
    // A title is not chosen as a namespace, so one that collides gives a warning and the name Api.
    // The same name given with --namespace is an error in usage_data().
    QTest::newRow("title naming a folder of Qt's headers")
            << u"qt.yaml"_s
            << QByteArray("openapi: 3.0.4\ninfo: {title: Qt Network, version: \"1\"}\n"
                          "paths: {}\n")
            << 0
            << QStringList{ u"qt.yaml:2:15: warning: the namespace QtNetwork from the title is not "
                            "used: the folder QtNetwork/ is where Qt's headers are included from; "
                            "the classes go into namespace Api (set another with --namespace) (at "
                            "#/info/title)"_s };
    // None of these references resolves, and not one diagnostic is expected. What stands inside an
    // example is data, where a key named $ref refers to nothing.
    QTest::newRow("parts a client does not use are ignored")
            << u"ignored.yaml"_s
            << header
                       + "webhooks:\n  hook: {$ref: '#/nowhere'}\n"
                         "components:\n  examples:\n    e: {value: {$ref: '#/nowhere'}}\n"
                         "  schemas:\n    A: {type: string, example: {$ref: '#/nowhere'}}\n"
            << 0 << QStringList();
}

void tst_VelmoraGenerate::badDocuments()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QStringList, diagnostics);
    // The comparison itself is shared with other code. The file name is passed on because each
    // diagnostic starts with it.
    VelmoraTest::compareDocumentRuns(fileName, document, exitCode, diagnostics);
}

// The documents named here do not exist in the folder usage() runs in. The message about the
// command line must come all the same, so the options have to be checked before any document is
// opened.
void tst_VelmoraGenerate::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("no document") << QStringList() << u"velmora-generate: no document given"_s;
    QTest::newRow("two documents") << QStringList{ u"a.yaml"_s, u"b.yaml"_s }
                                   << u"velmora-generate: exactly one document is read at a time"_s;
    QTest::newRow("unknown option") << QStringList{ u"--frobnicate"_s, u"a.yaml"_s }
                                    << u"velmora-generate: Unknown option 'frobnicate'."_s;
    QTest::newRow("option without its value")
            << QStringList{ u"a.yaml"_s, u"--output"_s }
            << u"velmora-generate: Missing value after '--output'."_s;
    // A hyphen cannot be part of a C++ identifier.
    QTest::newRow("namespace that is no identifier")
            << QStringList{ u"--namespace"_s, u"my-api"_s, u"a.yaml"_s }
            << u"velmora-generate: 'my-api' is not a usable C++ namespace name"_s;
    // Api alone would do: each part between the :: is checked, not just the first.
    QTest::newRow("namespace that is a keyword")
            << QStringList{ u"--namespace"_s, u"Api::class"_s, u"a.yaml"_s }
            << u"velmora-generate: 'Api::class' is not a usable C++ namespace name"_s;
    // Refused at once and not passed over, as a mistyped folder would otherwise show only later,
    // as references that cannot be followed.
    QTest::newRow("references allowed from a folder that does not exist")
            << QStringList{ u"--allow-references-from"_s, u"nowhere"_s, u"a.yaml"_s }
            << u"velmora-generate: --allow-references-from: 'nowhere' is not a folder"_s;
    // The upper limit, 1048576 MiB, is 1 TiB.
    QTest::newRow("file size limit of nothing")
            << QStringList{ u"--max-file-size"_s, u"0"_s, u"a.yaml"_s }
            << u"velmora-generate: --max-file-size takes a number of MiB from 1 to 1048576"_s;
    // The whole text has to be a number; a suffix is not dropped to read this as 1.
    QTest::newRow("file size limit that is no number")
            << QStringList{ u"--max-file-size"_s, u"1G"_s, u"a.yaml"_s }
            << u"velmora-generate: --max-file-size takes a number of MiB from 1 to 1048576"_s;
    // Zero is outside the range from 1 and does not stand for "no limit".
    QTest::newRow("no operations per class")
            << QStringList{ u"--operations-per-class"_s, u"0"_s, u"a.yaml"_s }
            << u"velmora-generate: --operations-per-class takes a number from 1 to 1000000"_s;
    QTest::newRow("operations per class that are no number")
            << QStringList{ u"--operations-per-class"_s, u"many"_s, u"a.yaml"_s }
            << u"velmora-generate: --operations-per-class takes a number from 1 to 1000000"_s;
    // The option is refused and not silently ignored, so a forgotten --meta-object is noticed.
    QTest::newRow("moc without a meta-object")
            << QStringList{ u"--moc"_s, u"/usr/bin/moc"_s, u"a.yaml"_s }
            << u"velmora-generate: --moc is for --meta-object, which is not given"_s;
    // The namespace names the folder of the headers, which must not be one
    // that other headers are included from.
    QTest::newRow("namespace of the library's folder")
            << QStringList{ u"--namespace"_s, u"Velmora::Client"_s, u"a.yaml"_s }
            << u"velmora-generate: the namespace 'Velmora::Client' cannot be used: the folder "
               "Velmora/ holds the headers of the Velmora library"_s;
    QTest::newRow("namespace of a Qt module's folder")
            << QStringList{ u"--namespace"_s, u"QtNetwork"_s, u"a.yaml"_s }
            << u"velmora-generate: the namespace 'QtNetwork' cannot be used: the folder "
               "QtNetwork/ is where Qt's headers are included from"_s;
    // The first part of the namespace decides, as it becomes the outermost folder: sys::api is
    // turned away for sys/, just as Velmora::Client is for Velmora/.
    QTest::newRow("namespace of a system folder")
            << QStringList{ u"--namespace"_s, u"sys::api"_s, u"a.yaml"_s }
            << u"velmora-generate: the namespace 'sys::api' cannot be used: the folder sys/ is "
               "where system headers are included from"_s;
}

void tst_VelmoraGenerate::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);

    QTemporaryDir directory;
    const Run run = generate(arguments, directory.path());
    // Status 2 lets a calling script tell a wrong command line from a document with errors, which
    // gives 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.errorLines.isEmpty());
    // Only the first line is fixed, so whatever follows it is free to change.
    QCOMPARE(run.errorLines.first(), firstLine);
    // A refused command line must leave no trace, not even an empty output folder.
    QVERIFY(QDir(directory.path()).isEmpty());
}

// Looks for pieces of the help text and not for the whole, so the wording may change while an
// option that is dropped or renamed still fails the test.
void tst_VelmoraGenerate::helpAndVersion()
{
    const Run help = generate({ u"--help"_s }, QDir::tempPath());
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.output.contains(u"--check"_s));
    QVERIFY(help.output.contains(u"--namespace <name>"_s));
    QVERIFY(help.output.contains(u"--output <dir>"_s));
    QVERIFY(help.output.contains(u"--allow-references-from <dir>"_s));
    QVERIFY(help.output.contains(u"--max-file-size <MiB>"_s));
    QVERIFY(help.output.contains(u"--include-tags <tag>"_s));
    QVERIFY(help.output.contains(u"--exclude-tags <tag>"_s));
    QVERIFY(help.output.contains(u"--include-operations <operation>"_s));
    QVERIFY(help.output.contains(u"--list-files"_s));
    QVERIFY(help.output.contains(u"--operations-per-class <n>"_s));

    const Run version = generate({ u"--version"_s }, QDir::tempPath());
    QCOMPARE(version.exitCode, 0);
    // Only the leading 0. is fixed, so the minor version can move on freely; a first version 1
    // needs a change here.
    QVERIFY(version.output.startsWith(u"velmora-generate 0."_s));
}

void tst_VelmoraGenerate::checkWritesNothing()
{
    QTemporaryDir directory;
    // An output folder is named on purpose: --check has to win over --output, and the folder must
    // not even be created.
    const Run run = generate({ u"--check"_s, u"--output"_s, directory.filePath(u"out"_s),
                               documentsDir() + u"/refs-main.yaml"_s },
                             directory.path());
    // Compared before the status, so that a failure shows the diagnostics and not just two unequal
    // numbers. It also shows that refs-main.yaml brings no warnings.
    QCOMPARE(run.errorLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QDir(directory.path()).isEmpty());
}

void tst_VelmoraGenerate::rewritesOnlyWhatChanged_data()
{
    // The test also reads this column to tell what to expect: a row with options is taken to be
    // one with a meta-object, so an unrelated option added here would need a change there.
    QTest::addColumn<QStringList>("options");

    QTest::newRow("plain models") << QStringList();
    // moc's output is generated as the rest is.
    QTest::newRow("models with a meta-object") << QStringList{ u"--meta-object"_s };
}

// Generates three times into one folder: afresh, again from the same document, and from a changed
// one. Each later run is compared with the snapshot taken after the first.
void tst_VelmoraGenerate::rewritesOnlyWhatChanged()
{
    QFETCH(QStringList, options);

    QTemporaryDir directory;
    const QByteArray original = VelmoraTest::readFile(documentsDir() + u"/objects.yaml"_s);
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"api.yaml"_s), original));
    // The same arguments serve all three runs; another namespace or another set of options would
    // change the files for reasons of its own.
    const QStringList arguments = options + QStringList{ u"--output"_s, u"out"_s, u"api.yaml"_s };
    QCOMPARE(generate(arguments, directory.path()).exitCode, 0);
    const QString out = directory.filePath(u"out"_s);
    // Has to come before the snapshot, so that first holds the times set back. A file written
    // again afterwards is then about an hour newer, which no coarse clock of a file system can
    // hide.
    QVERIFY(setBackAnHour(out));
    const Snapshot first = snapshot(out);
    QVERIFY(first.contents.contains(u"ObjectModels/pet.h"_s));
    QVERIFY(first.contents.contains(u"ObjectModels/strict.h"_s));
    QVERIFY(first.contents.contains(u"ObjectModels/objectmodels.h"_s));
    // What every client shares comes from the library, not from a generated header.
    QVERIFY(!first.contents.contains(u"ObjectModels/modelsupport.h"_s));
    QVERIFY(!first.contents.contains(u"ObjectModels/apisupport.h"_s));
    QVERIFY(first.contents.contains(u"ObjectModels/models_1.cpp"_s));
    // Checks both directions: moc's output is there with --meta-object and absent without it.
    QCOMPARE(first.contents.contains(u"ObjectModels/moc_models_1.cpp"_s), !options.isEmpty());

    QCOMPARE(generate(arguments, directory.path()).exitCode, 0);
    const Snapshot same = snapshot(out);
    // Comparing the maps compares their keys as well, so this also fails if the second run adds or
    // removes a file.
    QCOMPARE(same.times, first.times);

    // A changed schema rewrites its header and the source, nothing else; a
    // schema that went away takes its header with it.
    QByteArray changed = original;
    // Takes the schema Strict out of the document. The text has to match objects.yaml byte for
    // byte, indentation included, for the replacement to find it.
    changed.replace("    Strict:\n      type: object\n      additionalProperties: false\n"
                    "      properties:\n        a: {type: string}\n",
                    "");
    changed.replace("A pet with members", "A changed pet with members");
    // replace() leaves the text alone where it finds nothing. This stops the test if neither edit
    // took effect; the checks below then tell the two apart.
    QVERIFY(changed != original);
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"api.yaml"_s), changed));
    QCOMPARE(generate(arguments, directory.path()).exitCode, 0);
    const Snapshot after = snapshot(out);
    // The header of a schema that is gone has to go too, or code could still include it.
    QVERIFY(!after.contents.contains(u"ObjectModels/strict.h"_s));
    QVERIFY(after.contents.value(u"ObjectModels/pet.h"_s).contains("A changed pet"));
    // The old time lies an hour back, so a rewritten header is clearly newer.
    QVERIFY(after.times.value(u"ObjectModels/pet.h"_s)
            > first.times.value(u"ObjectModels/pet.h"_s));
    // PetOwner did not change, so its header keeps the time set back; a build that goes by file
    // times then need not recompile what includes only that header.
    QCOMPARE(after.times.value(u"ObjectModels/petowner.h"_s),
             first.times.value(u"ObjectModels/petowner.h"_s));
    // No file with .velmora-new in its name may stay behind once a run is over.
    const QStringList leftovers = after.contents.keys().filter(u".velmora-new"_s);
    QCOMPARE(leftovers, QStringList());
}

// Generates once from a good document, then runs again with one that has an error, and expects the
// first generation to be there unchanged.
void tst_VelmoraGenerate::failedRunLeavesOutputAlone()
{
    QTemporaryDir directory;
    const QByteArray original = VelmoraTest::readFile(documentsDir() + u"/objects.yaml"_s);
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"api.yaml"_s), original));
    const QStringList arguments{ u"--output"_s, u"out"_s, u"api.yaml"_s };
    QCOMPARE(generate(arguments, directory.path()).exitCode, 0);
    const Snapshot before = snapshot(directory.filePath(u"out"_s));

    QByteArray broken = original;
    // This change is valid and would by itself rewrite pet.h. It is here to show that not even the
    // good part of a document with errors gets written.
    broken.replace("A pet with members", "A changed pet with members");
    // The appended line is one more schema only because objects.yaml ends inside its schemas,
    // whose names are indented by four spaces.
    broken += "    Broken: {$ref: '#/components/schemas/Nowhere'}\n";
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"api.yaml"_s), broken));
    const Run run = generate(arguments, directory.path());
    QCOMPARE(run.exitCode, 1);
    // One mistake gives one line, with no follow-up errors from the same reference.
    QCOMPARE(run.errorLines.size(), 1);

    const Snapshot after = snapshot(directory.filePath(u"out"_s));
    QCOMPARE(after.contents, before.contents);
    // The times are compared besides the contents, so that a rewrite with the same bytes counts as
    // a change too.
    QCOMPARE(after.times, before.times);
}

void tst_VelmoraGenerate::mocThatFails_data()
{
    // Passed as the value of --moc, and looked for in the message, which has to name the program
    // just as it was given.
    QTest::addColumn<QString>("moc");
    // Only a fragment of the message, as the rest of the system's wording may differ.
    QTest::addColumn<QString>("reason");

    // The first row is a program that cannot be started at all, the second one that starts and
    // returns a failure; the two reach the generator in different ways.
    QTest::newRow("no such program") << u"no-such-folder/moc"_s << u"No such file"_s;
    // A program that runs and fails, as moc does on what it cannot read.
    QTest::newRow("a program that fails") << u"/bin/false"_s << u"exit code 1"_s;
}

// A moc that cannot run, or fails, fails the generation with a message
// that names it, and leaves an earlier generation as it was.
void tst_VelmoraGenerate::mocThatFails()
{
    QFETCH(QString, moc);
    QFETCH(QString, reason);

    QTemporaryDir directory;
    QVERIFY(QFile::copy(documentsDir() + u"/enums.yaml"_s, directory.filePath(u"api.yaml"_s)));
    // No --moc here, so the first run uses the moc that the generator finds by itself.
    const QStringList arguments{ u"--meta-object"_s, u"--output"_s, u"out"_s, u"api.yaml"_s };
    QCOMPARE(generate(arguments, directory.path()).exitCode, 0);
    const Snapshot before = snapshot(directory.filePath(u"out"_s));
    // Makes sure that moc's output is among the files that the failed run must leave alone.
    QVERIFY(before.contents.contains(u"EnumModels/moc_models_1.cpp"_s));

    // The same command with only --moc added, so a difference in outcome can come from nothing
    // else.
    const Run run = generate(QStringList{ u"--moc"_s, moc } + arguments, directory.path());
    QCOMPARE(run.exitCode, 1);
    // What fails is reported once, in a single line that names both the program and the header it
    // was run on.
    QCOMPARE(run.errorLines.size(), 1);
    const QString line = run.errorLines.first();
    QVERIFY2(line.startsWith(u"velmora-generate: error: moc (%1) failed on the models of "
                             "models_1.h"_s.arg(moc)),
             qPrintable(line));
    QVERIFY2(line.contains(reason), qPrintable(line));
    const Snapshot after = snapshot(directory.filePath(u"out"_s));
    QCOMPARE(after.contents, before.contents);
    QCOMPARE(after.times, before.times);
}

// The folder follows the namespace, one level for each part and in the case given. The umbrella
// header is the last part in lower case: Acme::Clock gives Acme/Clock and clock.h. Without
// --namespace the words of the title are joined, so "Time Keeping" gives TimeKeeping and
// timekeeping.h.
void tst_VelmoraGenerate::namespaceFolder_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("umbrella");

    QTest::newRow("namespace from the title")
            << QStringList() << u"TimeKeeping"_s << u"timekeeping.h"_s;
    QTest::newRow("one part") << QStringList{ u"--namespace"_s, u"Clock"_s } << u"Clock"_s
                              << u"clock.h"_s;
    QTest::newRow("nested namespace")
            << QStringList{ u"--namespace"_s, u"Acme::Clock"_s } << u"Acme/Clock"_s << u"clock.h"_s;
    // Lower case is kept as it is; the folder is not capitalised to look like the ones above.
    QTest::newRow("lower-case namespace")
            << QStringList{ u"--namespace"_s, u"acme::clock"_s } << u"acme/clock"_s << u"clock.h"_s;
}

// Every header and source goes into the folder of the namespace and is
// included by its path there, so that a schema named Time makes
// <Folder/time.h>, which no include of <time.h> can find; the build units and
// the list of files stay in the output folder.
void tst_VelmoraGenerate::namespaceFolder()
{
    QFETCH(QStringList, options);
    QFETCH(QString, folder);
    QFETCH(QString, umbrella);

    QTemporaryDir directory;
    // The schemas Time and Error give time.h and error.h, both names that system headers have as
    // well. Time refers to Error, so one generated header has to include another, and the tag
    // clock gives the API class whose files are checked below.
    QVERIFY(VelmoraTest::writeFile(
            directory.filePath(u"api.yaml"_s),
            "openapi: 3.0.4\ninfo: {title: Time Keeping, version: \"1\"}\npaths:\n"
            "  /now:\n    get:\n      tags: [clock]\n      responses:\n"
            "        \"200\":\n          description: now\n          content:\n"
            "            application/json:\n              schema: {$ref: "
            "'#/components/schemas/Time'}\n"
            "components:\n  schemas:\n"
            "    Time: {type: object, properties: {at: {$ref: '#/components/schemas/Error'}}}\n"
            "    Error: {type: object, properties: {code: {type: integer}}}\n"));
    // Two units are asked for so that the build units, which stay outside the folder of the
    // namespace, are part of what is checked.
    const Run run = generate(
            options + QStringList{ u"--output"_s, u"out"_s, u"--units"_s, u"2"_s, u"api.yaml"_s },
            directory.path());
    QCOMPARE(run.errorLines, QStringList());
    QCOMPARE(run.exitCode, 0);

    const Snapshot out = snapshot(directory.filePath(u"out"_s));
    QStringList inFolder, elsewhere;
    // The slash is part of the comparison, so a folder whose name merely starts like the expected
    // one does not count as being inside it.
    for (const QString &name : out.contents.keys())
        (name.startsWith(folder + u'/') ? inFolder : elsewhere).append(name);
    // An exact list: nothing else may lie outside the folder. The order is that of the map's keys,
    // where the dot comes before the letters.
    QCOMPARE(elsewhere, (QStringList{ u".velmora-generate-files"_s, u"velmora_unit_1.cpp"_s,
                                      u"velmora_unit_2.cpp"_s }));
    // Only the presence of these files is checked, so others may be in the folder beside them.
    for (const QString &name : { u"time.h"_s, u"error.h"_s, umbrella, u"clockapi.h"_s,
                                 u"clockapi_class.h"_s, u"clockapi.cpp"_s, u"models_1.cpp"_s })
        QVERIFY2(inFolder.contains(folder + u'/' + name), qPrintable(name));

    // Looks for the whole directive with its angle brackets, the full path and the line break, so
    // an include by bare name does not pass. For the nested row this is "#include
    // <Acme/Clock/error.h>".
    const auto includes = [&](const QString &file, const QString &header) {
        return out.contents.value(file).contains(
                QStringLiteral("#include <%1/%2>\n").arg(folder, header).toUtf8());
    };
    QVERIFY(includes(folder + u"/time.h"_s, u"error.h"_s));
    QVERIFY(includes(folder + u"/models_1.cpp"_s, u"time.h"_s));
    QVERIFY(includes(folder + u'/' + umbrella, u"clockapi.h"_s));
    QVERIFY(includes(folder + u"/clockapi.h"_s, u"clockapi_class.h"_s));
    // A quoted include is first looked up beside the including file, whatever the include path
    // says; headers are to be found by their path under the namespace only.
    QVERIFY(!out.contents.value(folder + u"/time.h"_s).contains("#include \""));
    // Joined because it does not matter which source goes into which unit, only that the units
    // together include them.
    const QByteArray units = out.contents.value(u"velmora_unit_1.cpp"_s)
                             + out.contents.value(u"velmora_unit_2.cpp"_s);
    // The units lie in the output folder itself, so they name a source by its path from there, in
    // quotes.
    QVERIFY(units.contains(QStringLiteral("#include \"%1/clockapi.cpp\"").arg(folder).toUtf8()));
    QVERIFY(units.contains(QStringLiteral("#include \"%1/models_1.cpp\"").arg(folder).toUtf8()));
    // The list holds paths relative to the output folder, one to a line.
    QVERIFY(out.contents.value(u".velmora-generate-files"_s)
                    .contains((folder + u"/time.h\n"_s).toUtf8()));
}

// A run with another namespace moves the files: the old folders go, with
// every file in them, and nothing else in the output folder is touched.
void tst_VelmoraGenerate::namespaceFolderMoves()
{
    QTemporaryDir directory;
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"api.yaml"_s),
                                   VelmoraTest::readFile(documentsDir() + u"/objects.yaml"_s)));
    // The output folder exists beforehand and holds a file that the generator did not write. That
    // must neither stop the run nor be cleaned away with the old files.
    QVERIFY(QDir(directory.path()).mkdir(u"out"_s));
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"out/keep.txt"_s), "mine"));
    // The first namespace has two parts, so the second run has a nested folder to remove and not
    // just files.
    QCOMPARE(
            generate({ u"--namespace"_s, u"Acme::Store"_s, u"--output"_s, u"out"_s, u"api.yaml"_s },
                     directory.path())
                    .exitCode,
            0);
    QVERIFY(QFileInfo::exists(directory.filePath(u"out/Acme/Store/pet.h"_s)));

    QCOMPARE(generate({ u"--namespace"_s, u"Shop"_s, u"--output"_s, u"out"_s, u"api.yaml"_s },
                      directory.path())
                     .exitCode,
             0);
    QVERIFY(QFileInfo::exists(directory.filePath(u"out/Shop/pet.h"_s)));
    // Asks for the outer folder, so an empty Acme or Acme/Store left behind would fail the test as
    // well.
    QVERIFY(!QFileInfo::exists(directory.filePath(u"out/Acme"_s)));
    QCOMPARE(VelmoraTest::readFile(directory.filePath(u"out/keep.txt"_s)), QByteArray("mine"));
}

// The expected headers are put together from groups that come along with one another. They
// describe filters.yaml as it stands, so a schema or an operation added there has to be added here
// too.
void tst_VelmoraGenerate::filters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("headers");
    // What the client leaves out is not warned about.
    QTest::addColumn<QStringList>("warnings");

    // The umbrella header and the client object come with every client.
    const QStringList pets{ u"cat.h"_s,     u"category.h"_s, u"dog.h"_s,
                            u"pet.h"_s,     u"petid.h"_s,    u"petkind.h"_s,
                            u"problem.h"_s, u"filters.h"_s,  u"client.h"_s };
    const QStringList petsApi{ u"petsapi.h"_s, u"petsapi_class.h"_s, u"petsapi_types.h"_s };
    // What getStorePet alone needs. storeapi_types.h is not among them: in this table it comes
    // only where placeOrder is kept.
    const QStringList storePet{ u"offer.h"_s, u"price.h"_s, u"storeapi.h"_s,
                                u"storeapi_class.h"_s };
    // Keep this list in sorted order: the row for getUsers passes it on without sorted(), and the
    // comparison is an ordered one.
    const QStringList users{ u"client.h"_s,
                             u"filters.h"_s,
                             u"petid.h"_s,
                             u"user.h"_s,
                             u"useraddress.h"_s,
                             u"usercontact.h"_s,
                             u"usercontactvariant.h"_s,
                             u"usercontactvariantoption1.h"_s,
                             u"usercontactvariantoption2.h"_s,
                             u"userlist.h"_s,
                             u"usersapi.h"_s,
                             u"usersapi_class.h"_s };
    // The operation without a tag goes into a class of its own, the one named Default.
    const QStringList health{ u"defaultapi.h"_s, u"defaultapi_class.h"_s };
    const QString badPattern = u": warning: pattern is not a valid regular expression; it is not "
                               "checked (at #/"_s;
    // The line and column are those in filters.yaml, so lines added above the place move them. The
    // row for a filter that drops Pet must not expect this warning.
    const QString petWarning = u"filters.yaml:119:43"_s + badPattern
                               + u"components/schemas/Pet/properties/nickname/pattern)"_s;
    const QStringList orderWarnings{
        u"filters.yaml:145:39"_s + badPattern
                + u"components/schemas/Order/properties/note/pattern)"_s,
        u"filters.yaml:51:69"_s + badPattern
                + u"paths/~1store~1orders/post/parameters/0/schema/pattern)"_s,
    };
    // Makes a list that compares equal to what headerNames() returns. The groups overlap, so
    // duplicates have to go: pets and users both hold client.h, filters.h and petid.h.
    const auto sorted = [](QStringList names) {
        names.removeDuplicates();
        names.sort();
        return names;
    };

    // The reference for the other rows. unused.h appears here alone, as no filtered row keeps
    // anything that refers to it.
    QTest::newRow("no filter: every operation and model")
            << QStringList()
            << sorted(pets + petsApi + storePet + users + health
                      + QStringList{ u"order.h"_s, u"orderstatus.h"_s, u"ratelimit.h"_s,
                                     u"storeapi_types.h"_s, u"usersapi_types.h"_s, u"unused.h"_s })
            << QStringList{ petWarning } + orderWarnings;
    // getStorePet carries store and pets: its class comes along with it.
    QTest::newRow("a tag: its operations, in whatever class, with subtypes and recursion")
            << QStringList{ u"--include-tags"_s, u"pets"_s } << sorted(pets + petsApi + storePet)
            << QStringList{ petWarning };
    // Keeping one operation keeps what its request and its answers refer to, but not the models
    // that only other operations of the store use, such as offer.h and price.h.
    QTest::newRow("an operationId: bodies, errors and response headers")
            << QStringList{ u"--include-operations"_s, u"placeOrder"_s }
            << sorted({ u"client.h"_s, u"filters.h"_s, u"order.h"_s, u"orderstatus.h"_s,
                        u"petid.h"_s, u"problem.h"_s, u"ratelimit.h"_s, u"storeapi.h"_s,
                        u"storeapi_class.h"_s, u"storeapi_types.h"_s })
            << orderWarnings;
    // The method is matched whatever its case; "post /users" finds the operation that a
    // description would call POST /users.
    QTest::newRow("a method and path, the method in any case")
            << QStringList{ u"--include-operations"_s, u"post /users"_s }
            << sorted(users + QStringList{ u"usersapi_types.h"_s }) << QStringList();
    // The operation has no operationId, so the name made up for it is accepted in its place.
    // usersapi_types.h is not expected here, unlike in the row for POST /users.
    QTest::newRow("the name of an operation without operationId")
            << QStringList{ u"--include-operations"_s, u"getUsers"_s } << users << QStringList();
    // One excluded tag is enough to drop an operation: getStorePet also carries pets, but goes
    // with store, and the store class goes with it. An operation without tags cannot match an
    // exclusion and stays.
    QTest::newRow("excluded tags: the rest, untagged operations included")
            << QStringList{ u"--exclude-tags"_s, u"users"_s, u"--exclude-tags"_s, u"store"_s }
            << sorted(pets + petsApi + health) << QStringList{ petWarning };
    // Exclusion wins over inclusion. Compared with the row for pets alone, exactly the headers in
    // storePet are gone.
    QTest::newRow("an included tag less an excluded one")
            << QStringList{ u"--include-tags"_s, u"pets"_s, u"--exclude-tags"_s, u"store"_s }
            << sorted(pets + petsApi) << QStringList{ petWarning };
    // The two kinds of inclusion add up: an operation is kept if its tag or its name is asked for.
    // Here health comes in by name, as it has no tag to ask for.
    QTest::newRow("tags and operations together")
            << QStringList{ u"--include-tags"_s, u"users"_s, u"--include-operations"_s,
                            u"health"_s }
            << sorted(users + health + QStringList{ u"usersapi_types.h"_s }) << QStringList();
}

// Generates the whole description into "all" and the filtered one into "out", then compares the
// two where they should agree.
void tst_VelmoraGenerate::filters()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, warnings);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // Copied so that the generator is given the bare file name, with which the expected warnings
    // start.
    QVERIFY(QFile::copy(filtersDocument(), directory.filePath(u"filters.yaml"_s)));
    const Run all = generate({ u"--output"_s, u"all"_s, u"filters.yaml"_s }, directory.path());
    QCOMPARE(all.exitCode, 0);
    const Run run = generate(arguments + QStringList{ u"--output"_s, u"out"_s, u"filters.yaml"_s },
                             directory.path());
    // These runs succeed, so the lines can only be warnings. Comparing all of them also shows that
    // nothing is said about the parts left out.
    QCOMPARE(run.errorLines, warnings);
    QCOMPARE(run.exitCode, 0);

    const QMap<QString, QByteArray> files = generatedFiles(directory.filePath(u"out"_s));
    QCOMPARE(headerNames(files), headers);
    // A filter that drops a model still in use would show here, as a header including one that was
    // not generated.
    QCOMPARE(danglingIncludes(files), QStringList());
    // A model kept is the model the whole description gives: the same
    // class, the same types, byte for byte.
    const QMap<QString, QByteArray> everything = generatedFiles(directory.filePath(u"all"_s));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString name = QFileInfo(it.key()).fileName();
        // These headers depend on which operations are kept: the API classes have fewer methods,
        // and the umbrella and the client name only the classes there are. They rightly differ
        // from the full generation, so only the headers of models are compared.
        if (!name.endsWith(u".h"_s) || name.contains(u"api"_s) || name == u"filters.h"_s
            || name == u"client.h"_s)
            continue;
        // value() gives an empty array for a name that is not in the full generation, so a header
        // that exists only in the filtered one fails as well.
        QVERIFY2(it.value() == everything.value(it.key()), qPrintable(it.key()));
    }
}

void tst_VelmoraGenerate::filterErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("diagnostics");

    // An option has no place in the document, so errors about the filters are placed at the value
    // of 'paths', where the operations are.
    const QString place = u"filters.yaml:18:3: error: "_s;
    // Appended to an unknown tag's message, so that the user sees the names to choose from.
    const QString tags = u"; the operations' tags are pets, store, users (at #/paths)"_s;
    // Tags are matched whole: 'pet' does not find 'pets'.
    QTest::newRow("a tag no operation carries")
            << QStringList{ u"--include-tags"_s, u"pet"_s }
            << QStringList{ place
                            + u"--include-tags names the tag 'pet', which no operation "
                              "carries"_s
                            + tags };
    // The case counts for tags, and an exclusion that matches nothing is an error too, since it
    // would otherwise quietly let through what was meant to be left out.
    QTest::newRow("an excluded tag no operation carries")
            << QStringList{ u"--exclude-tags"_s, u"Users"_s }
            << QStringList{ place
                            + u"--exclude-tags names the tag 'Users', which no "
                              "operation carries"_s
                            + tags };
    // An operationId is matched in its exact case, unlike the method in the form with a method and
    // a path.
    QTest::newRow("an operationId in another case")
            << QStringList{ u"--include-operations"_s, u"listpets"_s }
            << QStringList{ place
                            + u"--include-operations names 'listpets', which is no "
                              "operationId of the description (an operation without one "
                              "is named by its method and path, such as 'GET "
                              "/pets/{id}') (at #/paths)"_s };
    // The message shows the name as it was understood, with the method in capitals: "delete /pets"
    // is reported as DELETE /pets.
    QTest::newRow("a method and path without an operation")
            << QStringList{ u"--include-operations"_s, u"delete /pets"_s }
            << QStringList{ place
                            + u"--include-operations names DELETE /pets, but the "
                              "description has no such operation (at #/paths)"_s };
    // The two good names draw no complaint, but do not save the run either: the two bad ones are
    // both reported and the status is 1.
    QTest::newRow("every problem at once, good names beside them")
            << QStringList{ u"--include-tags"_s,       u"pets"_s,
                            u"--include-tags"_s,       u"cats"_s,
                            u"--include-operations"_s, u"getPet"_s,
                            u"--include-operations"_s, u"GET /cats"_s }
            << QStringList{ place
                                    + u"--include-tags names the tag 'cats', which no operation "
                                      "carries"_s
                                    + tags,
                            place
                                    + u"--include-operations names GET /cats, but the "
                                      "description has no such operation (at #/paths)"_s };
    // Each name is fine by itself; it is the combination that keeps nothing. That is an error and
    // not an empty client.
    QTest::newRow("names that leave nothing")
            << QStringList{ u"--include-tags"_s, u"pets"_s, u"--exclude-tags"_s, u"pets"_s }
            << QStringList{ place
                            + u"--include-tags, --exclude-tags and --include-operations "
                              "together keep no operation (at #/paths)"_s };
}

void tst_VelmoraGenerate::filterErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, diagnostics);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QFile::copy(filtersDocument(), directory.filePath(u"filters.yaml"_s)));
    // First with --check, which shows that the filters are checked without any output being asked
    // for.
    const Run check = generate(arguments + QStringList{ u"--check"_s, u"filters.yaml"_s },
                               directory.path());
    // The description brings warnings of its own, which these rows are not about.
    QCOMPARE(errorsOf(check), diagnostics);
    QCOMPARE(check.exitCode, 1);

    // An earlier generation stays as it was.
    const QStringList output{ u"--output"_s, u"out"_s, u"filters.yaml"_s };
    // An unfiltered generation, so there is something for the failed run to spoil.
    QCOMPARE(generate(output, directory.path()).exitCode, 0);
    const Snapshot before = snapshot(directory.filePath(u"out"_s));
    // The same filter again, now for writing: it must report the same errors and leave the folder
    // alone.
    const Run run = generate(arguments + output, directory.path());
    QCOMPARE(errorsOf(run), diagnostics);
    QCOMPARE(run.exitCode, 1);
    const Snapshot after = snapshot(directory.filePath(u"out"_s));
    QCOMPARE(after.contents, before.contents);
    QCOMPARE(after.times, before.times);
}

// The options are those that change which files are written: units add build units, a filter takes
// files away, and a meta-object adds moc's output.
void tst_VelmoraGenerate::listFiles_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("the whole description") << QStringList();
    QTest::newRow("units") << QStringList{ u"--units"_s, u"3"_s };
    QTest::newRow("a filter and units")
            << QStringList{ u"--include-tags"_s, u"store"_s, u"--units"_s, u"2"_s };
    QTest::newRow("a meta-object and units")
            << QStringList{ u"--meta-object"_s, u"--units"_s, u"2"_s };
}

void tst_VelmoraGenerate::listFiles()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // Both runs are given the same path to the document, so the places in their warnings are
    // spelled alike and can be compared as text.
    const QStringList output{ u"--output"_s, u"out"_s, filtersDocument() };
    const Run list
            = generate(arguments + QStringList{ u"--list-files"_s } + output, directory.path());
    QCOMPARE(list.exitCode, 0);
    // Checked before the real run, which fills the same folder. It shows that --list-files does
    // not even create the output folder.
    QVERIFY(QDir(directory.path()).isEmpty());

    // The same run, warnings included, but for the writing.
    const Run run = generate(arguments + output, directory.path());
    QCOMPARE(run.exitCode, 0);
    // The diagnostics go to the error lines, apart from the list, so a program that reads the list
    // does not meet them.
    QCOMPARE(list.errorLines, run.errorLines);
    // Sorted paths relative to the output folder, without the hidden list of files; what
    // --list-files prints has to have that form and that order.
    const QStringList written = generatedFiles(directory.filePath(u"out"_s)).keys();
    // The last line ends with a line break, which would otherwise give an empty entry at the end.
    QCOMPARE(list.output.split(u'\n', Qt::SkipEmptyParts), written);

    // A description with errors lists nothing.
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"broken.yaml"_s),
                                   header + "components: {schemas: {A: {$ref: '#/B'}}}\n"));
    // Run without --output, as an error in the document has to be found before any file matters.
    const Run broken = generate({ u"--list-files"_s, u"broken.yaml"_s }, directory.path());
    QCOMPARE(broken.exitCode, 1);
    // Not even a partial list, which a build could take for the complete one. The error is in the
    // error lines alone.
    QCOMPARE(broken.output, QString());
    QCOMPARE(broken.errorLines.size(), 1);
}

// The tests need no display, so a QCoreApplication is enough. The include after it brings in moc's
// code for the class, which is needed here because the class is declared in a source and not in a
// header.
QTEST_GUILESS_MAIN(tst_VelmoraGenerate)
#include "tst_velmoragenerate.moc"
