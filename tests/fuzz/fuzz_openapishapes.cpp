// Builds OpenAPI descriptions from the fuzzer's bytes instead of reading
// the bytes as one: each input is a well-formed document whose shapes the
// bytes choose (schemas nested in every way and as deep as thousands of
// levels, long chains of references, YAML anchors and aliases, large and
// deep values, references to files in and out of the document's folder),
// so that the fuzzer explores what the resolver and the planner make of
// them instead of the reader's syntax errors. The document runs through
// every stage of velmora-generate, reading files from a sandbox folder.
//
// Any input must end in files or diagnostics, never in a crash, a hang or a
// sanitizer report; with errors there must be no files; and no file
// outside the document's folder may be read.
#include <app/generation.h>
#include <reading/diagnostics.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporarydir.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

using namespace Velmora::Generator;

// The document's folder api/ with files a reference may name, and beside
// it a file no reference may reach.
class Sandbox
{
public:
    Sandbox()
    {
        const QDir root(directory.path());
        root.mkpath(QStringLiteral("api/sub"));
        root.mkpath(QStringLiteral("api/folder"));
        write(QStringLiteral("outside.yaml"),
              "components:\n  schemas:\n    Outside: {type: string, enum: [leaked]}\n");
        write(QStringLiteral("api/sub/a.yaml"),
              "components:\n  schemas:\n    A: {type: object, properties: {back: {$ref: "
              "'../input.yaml#/components/schemas/S0'}, out: {$ref: "
              "'../../outside.yaml#/components/schemas/Outside'}}}\n    B: {type: string}\n");
        write(QStringLiteral("api/big.yaml"), QByteArray(maxFileSize + 1, '#'));
        QFile::link(QStringLiteral("../outside.yaml"),
                    root.filePath(QStringLiteral("api/out.yaml")));
        QFile::link(QStringLiteral("sub/a.yaml"), root.filePath(QStringLiteral("api/in.yaml")));
        ::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("api/pipe.yaml"))).constData(),
                 0600);
        api = QFileInfo(root.filePath(QStringLiteral("api"))).canonicalFilePath();
    }

    QString documentPath() const { return api + QStringLiteral("/input.yaml"); }
    QString apiFolder() const { return api; }

    // True for a file in api/ or below, where the canonical path leads.
    bool holds(const QString &path) const
    {
        const QFileInfo info(path);
        QString where = info.canonicalFilePath();
        if (where.isEmpty())
            where = QDir::cleanPath(info.absoluteFilePath());
        return where.startsWith(api + u'/');
    }

    static constexpr qint64 maxFileSize = 64 * 1024;

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(QDir(directory.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    QTemporaryDir directory;
    QString api;
};

// Turns bytes into a description. Every choice takes a byte; past the end
// of the input every byte reads 0, which chooses the simplest shape, so
// every input ends in a document.
class ShapeBuilder
{
public:
    ShapeBuilder(const uint8_t *data, size_t size, const Sandbox &sandbox)
        : data(data), size(size), sandbox(sandbox)
    {
    }

    QByteArray document();

private:
    // A branching schema goes no deeper than this; deep nesting comes from
    // wrappers and chains, which are written without recursion.
    static constexpr int maxBranchDepth = 6;
    static constexpr qsizetype maxLength = 2 << 20;

    uint8_t byte() { return position < size ? data[position++] : 0; }
    int below(int bound) { return byte() % bound; }
    // A count up to most from two bytes: mostly below 256, so that most
    // inputs run fast, and up to 32,766 when the first byte is 192 or more.
    int count(int most)
    {
        const int high = byte();
        const int low = byte();
        const int value = high < 192 ? low : (((high - 192) << 8) | low) * 2;
        return value % (most + 1);
    }
    bool full() const { return text.size() > maxLength; }

    void schema(int depth);
    void scalarSchema();
    void objectSchema(int depth);
    void listOf(const char *keyword, int depth);
    void wrapped(int depth);
    void reference();
    void fileReference();
    void value(int depth);
    void deepValue();
    void chain();
    void operations();
    QByteArray schemaName(int index) const { return "S" + QByteArray::number(index); }
    QByteArray propertyName();

    const uint8_t *data;
    size_t size;
    size_t position = 0;
    const Sandbox &sandbox;
    QByteArray text;
    int schemaCount = 1;
    int partCount = 0;
    int chainLength = 0;
    // Anchors are numbered as they open; an alias names only one whose node
    // is complete.
    int anchorsOpened = 0;
    std::vector<int> schemaAnchors;
    std::vector<int> valueAnchors;
    bool jsonSchema = false;
};

QByteArray ShapeBuilder::document()
{
    const int version = below(3);
    jsonSchema = version > 0;
    text = "openapi: "
           + QByteArray(version == 0   ? "3.0.4"
                        : version == 1 ? "3.1.0"
                                       : "3.2.0")
           + "\ninfo: {title: Shapes, version: '1'}\n";
    schemaCount = 1 + below(8);
    partCount = below(4);
    chainLength = below(2) ? count(4000) : 0;
    operations();
    if (partCount > 0) {
        text += "x-parts:\n";
        for (int i = 0; i < partCount; ++i) {
            text += "  - ";
            schema(0);
            text += '\n';
        }
    }
    text += "components:\n  schemas:\n";
    for (int i = 0; i < schemaCount && !full(); ++i) {
        text += "    " + schemaName(i) + ": ";
        schema(0);
        text += '\n';
    }
    chain();
    return text;
}

void ShapeBuilder::operations()
{
    const int operationCount = below(3);
    if (operationCount == 0) {
        text += "paths: {}\n";
        return;
    }
    text += "paths:\n";
    for (int i = 0; i < operationCount; ++i) {
        text += "  /p" + QByteArray::number(i)
                + ": {post: {parameters: [{name: q, in: query, "
                  "schema: ";
        schema(maxBranchDepth - 2);
        text += "}], requestBody: {content: {application/json: {schema: ";
        schema(maxBranchDepth - 2);
        text += "}}}, responses: {'200': {description: ok, content: {application/json: "
                "{schema: ";
        schema(maxBranchDepth - 2);
        text += "}}}}}}\n";
    }
}

void ShapeBuilder::schema(int depth)
{
    if (full() || depth >= maxBranchDepth) {
        scalarSchema();
        return;
    }
    // An anchor on the schema; it can be named once the schema is done.
    const int anchor = below(8) == 0 ? anchorsOpened++ : -1;
    if (anchor >= 0)
        text += "&a" + QByteArray::number(anchor) + ' ';
    switch (below(18)) {
    case 0:
    case 1:
        scalarSchema();
        break;
    case 2:
    case 3:
        objectSchema(depth);
        break;
    case 4:
        text += "{type: array, items: ";
        schema(depth + 1);
        text += below(2) ? ", minItems: 1, uniqueItems: true}" : "}";
        break;
    case 5:
        listOf("allOf", depth);
        break;
    case 6:
        listOf("oneOf", depth);
        break;
    case 7:
        listOf("anyOf", depth);
        break;
    case 8:
    case 9:
        wrapped(depth);
        break;
    case 10:
        reference();
        break;
    case 11:
        fileReference();
        break;
    case 12:
        text += "{type: object, additionalProperties: ";
        schema(depth + 1);
        text += '}';
        break;
    case 13:
        text += "{oneOf: [";
        schema(depth + 1);
        text += ", {type: 'null'}]}";
        break;
    case 14:
        text += "{type: array, items: {type: integer}, default: ";
        value(0);
        text += ", example: ";
        value(0);
        text += '}';
        break;
    case 15:
        // A 3.1 reference with siblings: annotations, or more members.
        text += "{$ref: '#/components/schemas/" + schemaName(below(schemaCount)) + "'";
        text += below(2) ? ", description: d}" : ", properties: {extra: {type: string}}}";
        break;
    case 16:
        if (!schemaAnchors.empty() && anchor < 0) {
            text += "*a" + QByteArray::number(schemaAnchors[below(int(schemaAnchors.size()))]);
            break;
        }
        scalarSchema();
        break;
    default:
        if (below(2)) {
            text += "{not: ";
            schema(depth + 1);
            text += '}';
        } else {
            text += "{type: [string, 'null'], const: x}";
        }
        break;
    }
    if (anchor >= 0)
        schemaAnchors.push_back(anchor);
}

void ShapeBuilder::scalarSchema()
{
    static const char *const scalars[] = {
        "{type: string}",
        "{type: integer, format: int32, minimum: 0, exclusiveMaximum: 10}",
        "{type: number, multipleOf: 0}",
        "{type: boolean, nullable: true}",
        "{type: string, format: date-time}",
        "{type: string, format: binary}",
        "{type: string, pattern: '(['}",
        "{type: string, enum: [a, b, null, a]}",
        "{type: integer, enum: [1, -2, 3]}",
        "{}",
        "true",
        "{type: object}",
    };
    text += scalars[below(int(std::size(scalars)))];
}

QByteArray ShapeBuilder::propertyName()
{
    static const char *const names[] = { "p",     "q",   "id",   "kind",  "a/b",  "~x",
                                         "class", "x y", "\"\"", "größe", "$ref", "next" };
    return names[below(int(std::size(names)))];
}

void ShapeBuilder::objectSchema(int depth)
{
    text += "{type: object, properties: {";
    const int properties = 1 + below(3);
    for (int i = 0; i < properties; ++i) {
        // A repeated name makes a duplicate key, which the reader refuses.
        text += (i > 0 ? ", " : "") + propertyName() + ": ";
        schema(depth + 1);
    }
    text += '}';
    if (below(2))
        text += ", required: [" + propertyName() + ']';
    if (below(4) == 0)
        text += ", additionalProperties: false";
    if (below(4) == 0)
        text += ", discriminator: {propertyName: kind, mapping: {k: '" + schemaName(0) + "'}}";
    text += '}';
}

void ShapeBuilder::listOf(const char *keyword, int depth)
{
    text += QByteArray("{") + keyword + ": [";
    const int members = below(4);
    for (int i = 0; i < members; ++i) {
        if (i > 0)
            text += ", ";
        schema(depth + 1);
    }
    text += ']';
    if (qstrcmp(keyword, "allOf") != 0 && below(3) == 0) {
        text += ", discriminator: {propertyName: kind, mapping: {a: '#/components/schemas/"
                + schemaName(below(schemaCount)) + "', b: " + schemaName(0) + "}}";
    }
    text += '}';
}

// One kind of wrapper around a schema, hundreds or thousands of levels deep.
void ShapeBuilder::wrapped(int depth)
{
    static const char *const opening[] = {
        "{allOf: [",
        "{type: array, items: ",
        "{type: object, properties: {w: ",
        "{anyOf: [{type: 'null'}, ",
        "{type: object, additionalProperties: ",
        "{not: ",
        "{oneOf: [",
    };
    static const char *const closing[] = { "]}", "}", "}}", "]}", "}", "}", "]}" };
    const int kind = below(int(std::size(opening)));
    const int levels = count(3000);
    const QByteArray open(opening[kind]);
    const QByteArray close(closing[kind]);
    if (text.size() + levels * (open.size() + close.size()) > maxLength) {
        scalarSchema();
        return;
    }
    text += open.repeated(levels);
    schema(depth + 1);
    text += close.repeated(levels);
}

void ShapeBuilder::reference()
{
    switch (below(6)) {
    case 0:
        text += "{$ref: '#/components/schemas/" + schemaName(below(schemaCount)) + "'}";
        break;
    case 1:
        text += chainLength > 0
                        ? "{$ref: '#/components/schemas/C" + QByteArray::number(below(4)) + "'}"
                        : QByteArray("{$ref: '#/components/schemas/S0'}");
        break;
    case 2:
        text += "{$ref: '#/x-parts/" + QByteArray::number(below(qMax(partCount, 1))) + "'}";
        break;
    default: {
        static const char *const odd[] = {
            "#",
            "#/components/schemas/S0/properties/p",
            "#/components/schemas/S0/items",
            "#/components/schemas/S0/allOf/0",
            "#/components/schemas/S%30",
            "#/paths/~1p0/post/requestBody/content/application~1json/schema",
            "#/info",
            "#/x-parts/0/oneOf/1",
            "#/components/schemas/S0/not",
            "#nowhere",
        };
        text += "{$ref: '" + QByteArray(odd[below(int(std::size(odd)))]) + "'}";
        break;
    }
    }
}

// Files in the document's folder and out of it, devices, FIFOs, folders,
// symbolic links both ways and a file over the size limit.
void ShapeBuilder::fileReference()
{
    static const char *const targets[] = {
        "sub/a.yaml#/components/schemas/A",
        "sub/a.yaml#/components/schemas/B",
        "sub/../sub/a.yaml#/components/schemas/B",
        "in.yaml#/components/schemas/B",
        "../outside.yaml#/components/schemas/Outside",
        "%2E%2E/outside.yaml#/components/schemas/Outside",
        "out.yaml#/components/schemas/Outside",
        "/dev/zero",
        "/etc/passwd",
        "/proc/self/environ",
        "pipe.yaml",
        "folder",
        "big.yaml",
        "input.yaml#/components/schemas/S0",
        "missing.yaml",
        "http://127.0.0.1:1/x.yaml",
    };
    const int choice = below(int(std::size(targets)) + 1);
    if (choice == int(std::size(targets))) {
        text += "{$ref: '" + sandbox.apiFolder().toUtf8() + "/sub/a.yaml#/components/schemas/B'}";
        return;
    }
    text += "{$ref: '" + QByteArray(targets[choice]) + "'}";
}

void ShapeBuilder::value(int depth)
{
    if (full() || depth >= maxBranchDepth) {
        text += "0";
        return;
    }
    const int anchor = below(4) == 0 ? anchorsOpened++ : -1;
    if (anchor >= 0)
        text += "&a" + QByteArray::number(anchor) + ' ';
    switch (below(6)) {
    case 0:
        text += below(2) ? "x" : "null";
        break;
    case 1:
    case 2: {
        text += '[';
        const int items = below(11);
        for (int i = 0; i < items; ++i) {
            if (i > 0)
                text += ", ";
            // Arrays of aliases of arrays of aliases: a few bytes for
            // millions of values.
            if (!valueAnchors.empty() && below(2))
                text += "*a" + QByteArray::number(valueAnchors.back());
            else
                value(depth + 1);
        }
        text += ']';
        break;
    }
    case 3:
        text += "{k: ";
        value(depth + 1);
        text += ", " + propertyName() + ": 1}";
        break;
    case 4:
        deepValue();
        break;
    default:
        text += "{$ref: '#/nowhere'}";
        break;
    }
    if (anchor >= 0)
        valueAnchors.push_back(anchor);
}

void ShapeBuilder::deepValue()
{
    const int levels = count(20000);
    if (text.size() + 2 * levels > maxLength) {
        text += '0';
        return;
    }
    text += QByteArray(levels, '[') + QByteArray(levels, ']');
}

// C0, C1, ... each naming the next in one way: aliases, allOf, array
// items, properties, unions, names from the place; the last ends the chain
// or closes it into a cycle.
void ShapeBuilder::chain()
{
    if (chainLength == 0)
        return;
    const int kind = below(6);
    const QByteArray last = "C" + QByteArray::number(chainLength);
    for (int i = 0; i < chainLength && !full(); ++i) {
        const QByteArray next = "{$ref: '#/components/schemas/C" + QByteArray::number(i + 1) + "'}";
        text += "    C" + QByteArray::number(i) + ": ";
        switch (kind) {
        case 0:
            text += next;
            break;
        case 1:
            text += "{allOf: [" + next + "], properties: {p" + QByteArray::number(i)
                    + ": {type: string}}}";
            break;
        case 2:
            text += "{type: array, items: " + next + '}';
            break;
        case 3:
            text += "{type: object, properties: {next: " + next + "}}";
            break;
        case 4:
            text += "{oneOf: [" + next + ", {type: string}]}";
            break;
        default:
            text += "{type: object, properties: {inline: {type: object, properties: {next: " + next
                    + "}}}}";
            break;
        }
        text += '\n';
    }
    text += "    " + last + ": ";
    switch (below(4)) {
    case 0:
        text += "{$ref: '#/components/schemas/C0'}";
        break;
    case 1:
        text += "{$ref: '#/components/schemas/" + last + "'}";
        break;
    case 2:
        text += "{$ref: '#/components/schemas/S0'}";
        break;
    default:
        text += "{type: object, properties: {end: {type: string}}}";
        break;
    }
    text += '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Sandbox sandbox;
    const QByteArray text = ShapeBuilder(data, size, sandbox).document();
    GenerationOptions options;
    options.document = sandbox.documentPath();
    options.fileLimits.maxSize = Sandbox::maxFileSize;
    QStringList inputs;
    options.inputs = &inputs;
    Diagnostics diagnostics;
    const auto files = generateFiles(options, diagnostics, &text);
    if (files.has_value() == diagnostics.hasErrors())
        std::abort();
    for (const QString &input : std::as_const(inputs)) {
        if (!sandbox.holds(input))
            std::abort();
    }
    return 0;
}
