/*
 * Writes OpenAPI descriptions that nest too deeply, refer to one another in long chains or point
 * at unusual files, runs the generator on them and compares its error lines and exit code exactly.
 * The nesting rows are one document each, most of them built from the shared header and the chain
 * helpers; the references rows describe a small folder tree that make() creates before the run;
 * the last test generates code and reads it back. Expected positions are worked out from the text
 * the helpers write, so a change to that text moves the lines and columns in many rows. Named
 * pipes and /dev/zero tie the tests to Unix-like systems.
 */
#include <QtTest/QTest>

#include "generatorprocess.h"

#include <filecontent.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporarydir.h>

#include <functional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using VelmoraTest::GeneratorRun;
using VelmoraTest::runGenerator;

namespace {

// Three lines; the components follow on line 4, the first schema on line 6.
const QByteArray header = "openapi: 3.0.4\ninfo: {title: x, version: \"1\"}\npaths: {}\n";
const QByteArray schemas = "components:\n  schemas:\n";

QByteArray repeated(const QByteArray &piece, int count)
{
    return piece.repeated(count);
}

// One schema a line from line 6 on, S0 to S<count - 1>: line(i) gives the
// text of every schema but the last.
QByteArray oneSchemaALine(int count, const std::function<QByteArray(int)> &line,
                          const QByteArray &last)
{
    QByteArray text = header + schemas;
    // Stops one short of count, because the last schema ends the chain with its own text.
    for (int i = 0; i + 1 < count; ++i)
        text += "    S" + QByteArray::number(i) + ": " + line(i) + '\n';
    text += "    S" + QByteArray::number(count - 1) + ": " + last + '\n';
    return text;
}

QByteArray schemaRef(int index)
{
    // The quotes are needed: in YAML a # after a space would start a comment and leave the
    // reference empty.
    return "{$ref: '#/components/schemas/S" + QByteArray::number(index) + "'}";
}

// Mappings nested in block style under x-deep, the deepest `count` + 1
// levels down (the root mapping is level 1).
QByteArray blockMappings(int count)
{
    QByteArray text = header + "x-deep:\n";
    for (int level = 1; level <= count; ++level)
        text += QByteArray(2 * level, ' ') + "a:\n";
    return text + QByteArray(2 * (count + 1), ' ') + "x\n";
}

// The limit on the written syntax. The place is file, line and column of the first mapping or
// sequence that is too deep.
QString deeperThan(const QString &place)
{
    return place + u": error: nesting deeper than 256 levels of mappings and sequences"_s;
}

// The limit on schemas, counted along references, so a document with shallow syntax can reach it.
// This message also names the schema by its JSON pointer.
QString schemasDeeperThan(const QString &place, const QString &pointer)
{
    return place + u": error: nesting deeper than 256 levels of schemas, references followed (at "_s
           + pointer + u')';
}

// What a row puts into the folders of a test: files, folders, FIFOs,
// symbolic links and sparse files, by path relative to the test's root.
struct Entry
{
    // The kind decides which of the fields below make() reads; rows leave the others empty. Rows
    // fill the fields by position, so their order matters.
    enum Kind { File, Folder, Fifo, Link, Sparse };
    Kind kind = File;
    QString path;
    QByteArray content; // File
    QString target; // Link, relative to the link's folder
    qint64 size = 0; // Sparse
};

// Creates one entry below root and returns false as soon as a step fails, so the test stops at
// setup and not at a confusing diagnostic.
bool make(const QDir &root, const Entry &entry)
{
    const QString path = root.filePath(entry.path);
    // Creates the parent folders first, so a row can name api/sub/x.yaml without an entry for
    // api/sub.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    switch (entry.kind) {
    case Entry::File:
        return VelmoraTest::writeFile(path, entry.content);
    case Entry::Folder:
        return QDir().mkpath(path);
    case Entry::Fifo:
        // No process writes to this pipe, and a plain blocking open for reading would wait for a
        // writer, so a run ends only if the generator looks at the type of the file first.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Entry::Link:
        // The target is stored as written, so a relative one is resolved from the folder of the
        // link and not from the working directory.
        return QFile::link(entry.target, path);
    case Entry::Sparse: {
        QFile file(path);
        // Growing the new file sets its size without writing data, which makes a file of 256 MiB
        // cheap where the file system supports holes.
        return file.open(QIODevice::WriteOnly) && file.resize(entry.size);
    }
    }
    // Reached only for a value outside the enumeration, as each case above returns.
    return false;
}

// The schema is named X because the references that referring() writes all end in that name. Rows
// place the same text inside api/ as well.
const QByteArray outsideSchema = "components:\n  schemas:\n    X: {type: string}\n";

// A description in api/ whose schema A refers to target (line 6, column 8).
Entry referring(const QByteArray &target)
{
    // For the target sub/x.yaml the line reads A: {$ref: 'sub/x.yaml#/components/schemas/X'}. Four
    // spaces, the name, a colon and a space come before the brace, hence column 8.
    return { Entry::File,
             u"api/api.yaml"_s,
             header + schemas + "    A: {$ref: '" + target + "#/components/schemas/X'}\n",
             {},
             0 };
}

} // namespace

// Descriptions made to crash velmora-generate, to exhaust its time or
// memory, or to have it read files it should not, as a description fetched
// from a third party might be: each ends in an exact diagnostic, and a run
// with errors writes nothing.
class tst_HostileDescriptions : public QObject
{
    Q_OBJECT

private slots:
    void nesting_data();
    void nesting();
    void references_data();
    void references();
    void chainsOfClasses();
};

// Rows come in kinds: syntax that is too deep, schemas too deep through references, long chains
// that do not nest, and a small text that expands to a huge value. Rows at or below a limit expect
// exit code 0, so that a limit set too low fails as well.
void tst_HostileDescriptions::nesting_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("diagnostics");

    // Levels: the root mapping 1, components 2, schemas 3, a schema 4.
    const QByteArray deepDefault = "    D: {type: array, default: ";
    // The schema is level 4, so the n-th bracket is level 4 + n and the 253rd is the first beyond
    // 256. Its column is the length of the text before the brackets plus 253.
    QTest::newRow("flow sequence 100,000 deep in a default")
            << u"default.yaml"_s
            << header + schemas + deepDefault + repeated("[", 100000) + repeated("]", 100000)
                       + "}\n"
            << 1 << QStringList{ deeperThan(u"default.yaml:6:%1"_s.arg(deepDefault.size() + 253)) };
    QTest::newRow("block mappings 300 deep") << u"block.yaml"_s << blockMappings(300) << 1
                                             << QStringList{ deeperThan(u"block.yaml:260:513"_s) };
    // The deepest of 255 nested mappings is level 256 with the root counted, which is still
    // accepted.
    QTest::newRow("block mappings 256 deep, the limit")
            << u"limit.yaml"_s << blockMappings(255) << 0 << QStringList();
    // Kept apart from the brackets so that the expected column follows from its length.
    const QByteArray jsonStart
            = "{\"openapi\": \"3.0.4\", \"info\": {\"title\": \"x\", \"version\": "
              "\"1\"}, \"paths\": {}, \"x-deep\": ";
    QTest::newRow("JSON arrays 300 deep")
            << u"deep.json"_s << jsonStart + repeated("[", 300) + repeated("]", 300) + "}\n"
            << 1 << QStringList{ deeperThan(u"deep.json:1:%1"_s.arg(jsonStart.size() + 256)) };
    // The alias, at its name, stands for 200 levels 101 levels down.
    QTest::newRow("aliases that nest a node in another")
            << u"aliases.yaml"_s
            << header + "x-a: &a " + repeated("[", 200) + repeated("]", 200)
                       + "\nx-b: " + repeated("[", 100) + "*a" + repeated("]", 100) + "\n"
            << 1 << QStringList{ deeperThan(u"aliases.yaml:5:107"_s) };
    // allOf a mapping and a sequence per level: the 127th sequence is the
    // 257th level.
    QTest::newRow("inline allOf 2,000 deep")
            << u"allof.yaml"_s
            << header + schemas + "    A: " + repeated("{allOf: [", 2000) + "{type: string}"
                       + repeated("]}", 2000) + "\n"
            << 1 << QStringList{ deeperThan(u"allof.yaml:6:%1"_s.arg(7 + 126 * 9 + 9)) };
    // Each repeat opens two mappings, the schema and its properties, so the 127th repeat reaches
    // level 257 with its second brace. That brace is the 28th of the 31 characters, after 126
    // whole repeats and the 7 characters before the first.
    const QByteArray property = "{type: object, properties: {p: ";
    QTest::newRow("inline properties 10,000 deep")
            << u"properties.yaml"_s
            << header + schemas + "    P: " + repeated(property, 10000) + "{type: string}"
                       + repeated("}}", 10000) + "\n"
            << 1
            << QStringList{ deeperThan(
                       u"properties.yaml:6:%1"_s.arg(7 + 126 * property.size() + 28)) };

    // Nesting through references: each schema is shallow, the chain long.
    QTest::newRow("allOf through references, 10,000 long")
            << u"allofchain.yaml"_s
            << oneSchemaALine(
                       10000,
                       [](int i) {
                           return "{allOf: [" + schemaRef(i + 1) + "], properties: {p"
                                  + QByteArray::number(i) + ": {type: string}}}";
                       },
                       "{properties: {p: {type: string}}}")
            << 1
            << QStringList{ schemasDeeperThan(u"allofchain.yaml:261:20"_s,
                                              u"#/components/schemas/S255/allOf/0"_s) };
    // Shared by a row above the limit and one below it, so the two differ only in length.
    const auto itemsChain = [](int count) {
        return oneSchemaALine(
                count, [](int i) { return "{type: array, items: " + schemaRef(i + 1) + "}"; },
                "{type: string}");
    };
    QTest::newRow("array items through references, 300 long")
            << u"items.yaml"_s << itemsChain(300) << 1
            << QStringList{ schemasDeeperThan(u"items.yaml:262:32"_s,
                                              u"#/components/schemas/S256/items"_s) };
    // The same shape with 250 schemas stays within 256 levels and has to pass without a message.
    QTest::newRow("array items through references, 250 long")
            << u"items250.yaml"_s << itemsChain(250) << 0 << QStringList();
    QTest::newRow("unions through references, 300 long")
            << u"unions.yaml"_s
            << oneSchemaALine(
                       300,
                       [](int i) {
                           // The reference comes first in the list, so the pointer ends in oneOf/0
                           // and the column is 20, as in the allOf row.
                           return "{oneOf: [" + schemaRef(i + 1)
                                  + ", {type: object, properties: {a: {type: string}}}]}";
                       },
                       "{type: object, properties: {b: {type: string}}}")
            << 1
            << QStringList{ schemasDeeperThan(u"unions.yaml:262:20"_s,
                                              u"#/components/schemas/S256/oneOf/0"_s) };
    // Classes named after the place that refers to them: a level each.
    QByteArray places
            = header + schemas
              + "    Root: {type: object, properties: {p: {$ref: '#/x-parts/0'}}}\nx-parts:\n";
    for (int i = 0; i < 300; ++i)
        places += "  - {type: object, properties: {p: {$ref: '#/x-parts/"
                  + QByteArray::number(i + 1) + "'}}}\n";
    // This is entry 300, the one that entry 299 refers to; it ends the chain.
    places += "  - {type: string}\n";
    QTest::newRow("objects through references to unnamed places, 300 long")
            << u"places.yaml"_s << places << 1
            << QStringList{ schemasDeeperThan(u"places.yaml:263:5"_s, u"#/x-parts/255"_s) };

    // Chains that are long but do not nest: references between named
    // schemas, aliases of aliases.
    QTest::newRow("classes holding the next, 10,000 long")
            << u"classes.yaml"_s
            << oneSchemaALine(
                       10000,
                       [](int i) {
                           // Two references to the same next schema: a walk that followed both
                           // anew each time would double its work at every step. The last schema
                           // refers back to S0, so the walk must also cope with a cycle.
                           return "{type: object, properties: {next: " + schemaRef(i + 1)
                                  + ", all: {type: array, items: " + schemaRef(i + 1) + "}}}";
                       },
                       "{type: object, properties: {last: " + schemaRef(0) + "}}")
            << 0 << QStringList();
    // A schema that is only a reference adds no level, so 10,000 of them in a row are accepted,
    // where 300 nested arrays are not.
    QTest::newRow("aliases of aliases, 10,000 long")
            << u"aliaschain.yaml"_s
            << oneSchemaALine(
                       10000, [](int i) { return schemaRef(i + 1); }, "{type: string}")
            << 0 << QStringList();
    QTest::newRow("aliases of aliases into a cycle, 10,000 long")
            << u"aliascycle.yaml"_s
            << oneSchemaALine(
                       10000, [](int i) { return schemaRef(i + 1); }, schemaRef(9998))
            << 1
            << QStringList{ u"aliascycle.yaml:10004:12: error: reference cycle: "
                            "#/components/schemas/S9998 -> #/components/schemas/S9999 -> "
                            "#/components/schemas/S9998 refer only to each other (at "
                            "#/components/schemas/S9998)"_s };

    // Ten times ten aliases, five deep: a million values in a default. The
    // warning is at the value, where x-f writes it.
    QByteArray bomb = header + "x-a: &a [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n";
    for (char name = 'b'; name <= 'f'; ++name) {
        const QByteArray alias = QByteArray("*") + char(name - 1);
        // The QByteArray around the literal is needed, since adding a char to a plain literal
        // would move the pointer instead of appending.
        bomb += QByteArray("x-") + name + ": &" + name + " [" + alias;
        // Starts at 1 because the first alias is already written, which makes ten in all.
        for (int i = 1; i < 10; ++i)
            bomb += ", " + alias;
        bomb += "]\n";
    }
    bomb += schemas + "    D: {type: array, default: *f}\n";
    // Exceeding this limit is only a warning: the default is left out, the rest of the description
    // stands, and the exit code is 0.
    QTest::newRow("a default of a million values through aliases")
            << u"bomb.yaml"_s << bomb << 0
            << QStringList{ u"bomb.yaml:9:9: warning: the value holds more than 100000 nodes "
                            "(YAML aliases expanded); it is not used (at "
                            "#/components/schemas/D/default)"_s };
}

// A row with a warning still counts as accepted: the exit code alone, not the list of diagnostics,
// sets the last argument below.
void tst_HostileDescriptions::nesting()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QStringList, diagnostics);
    // What is accepted is generated elsewhere; the rows that fail also
    // generate, and must write nothing.
    VelmoraTest::compareDocumentRuns(fileName, document, exitCode, diagnostics, exitCode != 0);
}

// The first rows ask where a reference may lead, with and without links, then come the kind and
// size of the file it names, and the last rows put the same questions to the description itself.
void tst_HostileDescriptions::references_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // {api} and {outside} stand for the canonical paths of the folders
    // api/, where the description is and the generator runs, and outside/.
    QTest::addColumn<QStringList>("diagnostics");

    // A valid schema next to api/, so a refusal can come only from where the file is, not from
    // what it holds.
    const Entry outsideFile{ Entry::File, u"outside/x.yaml"_s, outsideSchema, {}, 0 };
    const Entry insideFile{ Entry::File, u"api/sub/x.yaml"_s, outsideSchema, {}, 0 };
    const QStringList check{ u"--check"_s, u"api.yaml"_s };
    // Builds the whole error line around the reference as the description writes it, not as a
    // resolved path. Both markers are replaced in one call, so a percent sign in the first text
    // cannot disturb the second.
    const auto site = [](const char *reference, const QString &problem) {
        return u"api.yaml:6:8: error: $ref '%1#/components/schemas/X' %2 (at "
               "#/components/schemas/A)"_s.arg(QLatin1String(reference), problem);
    };
    const QString outside = u"names a file outside the folders that references may reach ({api}; "
                            "--allow-references-from adds one)"_s;
    const QString unreadable = u"names a file that cannot be read: "_s;
    // Shared by references and by descriptions given on the command line, which must word the
    // refusal alike.
    const QString special = u"it is not a regular file but a device, FIFO or socket"_s;

    QTest::newRow("a file above the folder")
            << QList<Entry>{ referring("../outside/x.yaml"), outsideFile } << check << 1
            << QStringList{ site("../outside/x.yaml", outside) };
    // The message is the same as for a file that exists, so it does not tell whether there is
    // anything at that path.
    QTest::newRow("a file above the folder that does not exist")
            << QList<Entry>{ referring("../outside/none.yaml") } << check << 1
            << QStringList{ site("../outside/none.yaml", outside) };
    QTest::newRow("an absolute path") << QList<Entry>{ referring("/etc/passwd") } << check << 1
                                      << QStringList{ site("/etc/passwd", outside) };
    // Refused for its place, not its type: the path is outside api/, and the next row shows the
    // other message once /dev is allowed.
    QTest::newRow("a device") << QList<Entry>{ referring("/dev/zero") } << check << 1
                              << QStringList{ site("/dev/zero", outside) };
    // Allowing the folder lifts only the check of the place. Reading /dev/zero would go on without
    // end, so the type is still refused.
    QTest::newRow("a device in a folder references are allowed from")
            << QList<Entry>{ referring("/dev/zero") }
            << QStringList{ u"--check"_s, u"--allow-references-from"_s, u"/dev"_s, u"api.yaml"_s }
            << 1 << QStringList{ site("/dev/zero", unreadable + special) };
    QTest::newRow("a FIFO") << QList<Entry>{ referring("pipe.yaml"),
                                             { Entry::Fifo, u"api/pipe.yaml"_s, {}, {}, 0 } }
                            << check << 1 << QStringList{ site("pipe.yaml", unreadable + special) };
    QTest::newRow("a folder") << QList<Entry>{ referring("sub"),
                                               { Entry::Folder, u"api/sub"_s, {}, {}, 0 } }
                              << check << 1
                              << QStringList{ site("sub", unreadable + u"it is a folder"_s) };
    // The link lies in api/ but its target does not, so the place that counts is where the link
    // leads.
    QTest::newRow("a symbolic link that leads out")
            << QList<Entry>{ referring("link.yaml"),
                             outsideFile,
                             { Entry::Link, u"api/link.yaml"_s, {}, u"../outside/x.yaml"_s, 0 } }
            << check << 1 << QStringList{ site("link.yaml", outside) };
    // Here a folder within the path is the link, so looking at the last part of the path alone
    // would miss it.
    QTest::newRow("a symbolic link to a folder that leads out") << QList<Entry>{
        referring("out/x.yaml"), outsideFile, { Entry::Link, u"api/out"_s, {}, u"../outside"_s, 0 }
    } << check << 1 << QStringList{ site("out/x.yaml", outside) };
    // A link is not refused as such; one whose target stays below api/ is followed.
    QTest::newRow("a symbolic link within the folder")
            << QList<Entry>{ referring("link.yaml"),
                             insideFile,
                             { Entry::Link, u"api/link.yaml"_s, {}, u"sub/x.yaml"_s, 0 } }
            << check << 0 << QStringList();
    QTest::newRow("a file below the folder")
            << QList<Entry>{ referring("sub/x.yaml"), insideFile } << check << 0 << QStringList();
    // The end of the message is the system's own text for a missing file, so the row expects it in
    // English.
    QTest::newRow("a file that does not exist")
            << QList<Entry>{ referring("none.yaml") } << check << 1
            << QStringList{ site("none.yaml", unreadable + u"No such file or directory"_s) };
    // The option is given relative to api/, where the generator runs.
    QTest::newRow("a folder references are allowed from")
            << QList<Entry>{ referring("../outside/x.yaml"), outsideFile }
            << QStringList{ u"--check"_s, u"--allow-references-from"_s, u"../outside"_s,
                            u"api.yaml"_s }
            << 0 << QStringList();
    // One byte over 1 MiB, 1,048,577 bytes, is refused; together with the next row this fixes the
    // exact edge.
    QTest::newRow("a file larger than --max-file-size")
            << QList<Entry>{ referring("big.yaml"),
                             { Entry::File,
                               u"api/big.yaml"_s,
                               QByteArray((1 << 20) + 1, '#'),
                               {},
                               0 } }
            << QStringList{ u"--check"_s, u"--max-file-size"_s, u"1"_s, u"api.yaml"_s } << 1
            << QStringList{ site("big.yaml",
                                 unreadable
                                         + u"it is larger than 1 MiB, the limit (--max-file-size "
                                           "raises it)"_s) };
    // The schema is padded with # to 1,048,576 bytes. It ends in a newline, so the padding is one
    // long YAML comment and the file still parses.
    QTest::newRow("a file of exactly --max-file-size")
            << QList<Entry>{ referring("big.yaml"),
                             { Entry::File,
                               u"api/big.yaml"_s,
                               outsideSchema + QByteArray((1 << 20) - outsideSchema.size(), '#'),
                               {},
                               0 } }
            << QStringList{ u"--check"_s, u"--max-file-size"_s, u"1"_s, u"api.yaml"_s } << 0
            << QStringList();
    // Sparse: its size counts, nothing of it is read.
    QTest::newRow("a file larger than the default limit")
            << QList<Entry>{ referring("huge.yaml"),
                             { Entry::Sparse,
                               u"api/huge.yaml"_s,
                               {},
                               {},
                               (qint64(256) << 20) + 1 } }
            << check << 1
            << QStringList{ site("huge.yaml",
                                 unreadable
                                         + u"it is larger than 256 MiB, the limit (--max-file-size "
                                           "raises it)"_s) };

    // The description itself.
    QTest::newRow("a description that is a FIFO")
            << QList<Entry>{ { Entry::Fifo, u"api/pipe.yaml"_s, {}, {}, 0 } }
            << QStringList{ u"--check"_s, u"pipe.yaml"_s } << 1
            << QStringList{ u"pipe.yaml:1:1: error: cannot read the file: "_s + special };
    QTest::newRow("a description that is a device")
            << QList<Entry>() << QStringList{ u"--check"_s, u"/dev/zero"_s } << 1
            << QStringList{ u"/dev/zero:1:1: error: cannot read the file: "_s + special };
    // A description that cannot be read has no line to point at, so the place is 1:1.
    QTest::newRow("a description that is a folder")
            << QList<Entry>{ { Entry::Folder, u"api/sub"_s, {}, {}, 0 } }
            << QStringList{ u"--check"_s, u"sub"_s } << 1
            << QStringList{ u"sub:1:1: error: cannot read the file: it is a folder"_s };
    // The message quotes the limit in force, 2 MiB here, and not the default. The file is one byte
    // larger.
    QTest::newRow("a description larger than --max-file-size")
            << QList<Entry>{ { Entry::Sparse, u"api/api.yaml"_s, {}, {}, (qint64(2) << 20) + 1 } }
            << QStringList{ u"--check"_s, u"--max-file-size"_s, u"2"_s, u"api.yaml"_s } << 1
            << QStringList{ u"api.yaml:1:1: error: cannot read the file: it is larger than 2 MiB, "
                            "the limit (--max-file-size raises it)"_s };
}

// Builds the tree of a row in a fresh temporary folder, runs the generator in its api/ folder and
// compares everything it reports.
void tst_HostileDescriptions::references()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, diagnostics);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QDir root(directory.path());
    // Both folders are made even when a row puts nothing in them: api/ is the working directory of
    // each run.
    QVERIFY(root.mkpath(u"api"_s) && root.mkpath(u"outside"_s));
    for (const Entry &entry : std::as_const(entries))
        QVERIFY2(make(root, entry), qPrintable(entry.path));
    // The temporary folder may itself be reached through a link, while the messages show resolved
    // paths. This must come after the folders are made, as the canonical path of a missing file is
    // empty.
    const QString api = QFileInfo(root.filePath(u"api"_s)).canonicalFilePath();
    const QString outside = QFileInfo(root.filePath(u"outside"_s)).canonicalFilePath();
    // The path is known only now, so the row's own copy of the expected lines is completed here.
    for (QString &line : diagnostics)
        line.replace(u"{api}"_s, api).replace(u"{outside}"_s, outside);

    const GeneratorRun run = runGenerator(arguments, api);
    // Compares the full list, so an extra line fails as well as a missing one. It comes before the
    // exit code because the messages say more when a run goes wrong.
    QCOMPARE(run.errorLines, diagnostics);
    QCOMPARE(run.exitCode, exitCode);
}

// A chain of named classes longer than the planner takes inside one
// another: the classes met too deep are planned afterwards, each as it
// would be on its own.
void tst_HostileDescriptions::chainsOfClasses()
{
    // Sets both the length of the ring and the number of headers checked below.
    constexpr int count = 100;
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The last schema points back to S0, so the 100 classes form a ring, and each has the same two
    // properties, next and all.
    const QByteArray document = oneSchemaALine(
            count,
            [](int i) {
                return "{type: object, properties: {next: " + schemaRef(i + 1)
                       + ", all: {type: array, items: " + schemaRef(i + 1) + "}}}";
            },
            "{type: object, properties: {next: " + schemaRef(0)
                    + ", all: {type: array, items: " + schemaRef(0) + "}}}");
    QVERIFY(VelmoraTest::writeFile(directory.filePath(u"chain.yaml"_s), document));
    // The output folder is relative to the temporary directory, and the namespace becomes a folder
    // below it, so S0 is written to out/Chain/s0.h.
    const GeneratorRun run = runGenerator(
            { u"--output"_s, u"out"_s, u"--namespace"_s, u"Chain"_s, u"chain.yaml"_s },
            directory.path());
    QCOMPARE(run.errorLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    for (int i = 0; i < count; ++i) {
        // The remainder closes the ring: for i = 99 the next class is S0.
        const QByteArray next = "S" + QByteArray::number((i + 1) % count);
        const QByteArray header
                = VelmoraTest::readFile(directory.filePath(u"out/Chain/s%1.h"_s.arg(i)));
        // A class planned late must still return its neighbour by its own type; this and the list
        // below are checked in every header, so one class cut short by the limit would show, with
        // its number in the message.
        QVERIFY2(header.contains("    " + next + " next() const;"), qPrintable(QString::number(i)));
        QVERIFY2(header.contains("    QList<" + next + "> all() const;"),
                 qPrintable(QString::number(i)));
        // Every class holds the next one through a pointer: they form one cycle.
        QVERIFY2(header.contains("Velmora::VelBoxedModelMember<" + next + "> m_next;"),
                 qPrintable(QString::number(i)));
    }
}

// Provides a core application object without any GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_HostileDescriptions)
#include "tst_hostiledescriptions.moc"
