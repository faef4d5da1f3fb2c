// velmora-generate: writes Qt model classes for the Velmora runtime from an
// OpenAPI description.
#include "buildinputs.h"
#include "generation.h"
#include "metaobjectcompiler.h"

#include "../reading/diagnostics.h"
#include "../writing/includelayout.h"
#include "../writing/outputdirectory.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qfileinfo.h>

#include <cstdio>

using namespace Velmora::Generator;

namespace {

// The help text of main() spells out these numbers, so both have to change together.
// DocumentErrors also covers a failed moc run and output or dependency files that cannot be
// written, not just a bad document.
enum ExitStatus { Success = 0, DocumentErrors = 1, UsageError = 2 };

// Converts to the encoding of the locale, which is what a terminal expects. The temporary byte
// array lives until the end of the whole statement, so the pointer from constData() is still valid
// while fputs() reads it.
void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Returns the exit status so that main() can report and leave in one statement. Both lines go to
// stderr, which keeps stdout for the output a caller asks for: help, version and file names.
int usageError(const QString &text)
{
    print(stderr, QStringLiteral("velmora-generate: %1").arg(text));
    print(stderr, QStringLiteral("Try 'velmora-generate --help'."));
    return UsageError;
}

} // namespace

// Checks the whole command line before the document is read, so a usage error costs no generation
// and writes nothing. After that the generated files stay in memory as a map from name to content:
// generateFiles() fills it, the moc step and addBuildUnits() add to it, and only then is it listed
// or written to disk.
int main(int argc, char *argv[])
{
    // Has to exist before QCoreApplication::arguments() is called for the parser below.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-generate"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_GENERATOR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Writes a Qt client for the Velmora runtime, its API and model classes, from an "
            "OpenAPI 3.0, 3.1 or 3.2 or a Swagger 2.0 description (YAML or JSON).\n\nExit "
            "status: 0 on success, "
            "1 when the document has errors or the output cannot be written, 2 for usage "
            "errors."));
    // Help and version are ordinary options here, not the parser's built-in ones, so main() itself
    // prints them and picks the exit status.
    const QCommandLineOption help(QStringList{ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version."));
    const QCommandLineOption output(QStringList{ QStringLiteral("o"), QStringLiteral("output") },
                                    QStringLiteral("Writes the files into <dir> (default: the "
                                                   "current folder)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption cppNamespace(
            QStringLiteral("namespace"),
            QStringLiteral(
                    "Puts the classes into C++ namespace <name> (default: from info.title)."),
            QStringLiteral("name"));
    const QCommandLineOption check(
            QStringLiteral("check"),
            QStringLiteral("Reads and resolves the document, writes nothing."));
    const QCommandLineOption units(
            QStringLiteral("units"),
            QStringLiteral("Also writes velmora_unit_1.cpp to velmora_unit_<n>.cpp, which "
                           "include the generated sources between them, so that a build knows "
                           "the files to compile in advance."),
            QStringLiteral("n"));
    const QCommandLineOption depfile(
            QStringLiteral("depfile"),
            QStringLiteral("Writes the files the description was read from into <file>, a "
                           "Make-style dependency file whose target is <file> without .d."),
            QStringLiteral("file"));
    const QCommandLineOption allowReferences(
            QStringLiteral("allow-references-from"),
            QStringLiteral("Lets references name files in <dir> and below, besides the "
                           "document's own folder and below (repeatable)."),
            QStringLiteral("dir"));
    // The limit is held in bytes and shown in MiB: shifting right by 20 bits divides by 1048576,
    // the reverse of the shift that stores the option's value below.
    const QCommandLineOption maxFileSize(
            QStringLiteral("max-file-size"),
            QStringLiteral("Refuses files larger than <MiB> mebibytes (default: %1).")
                    .arg(DescriptionFileLimits::defaultMaxSize >> 20),
            QStringLiteral("MiB"));
    const QCommandLineOption listFiles(
            QStringLiteral("list-files"),
            QStringLiteral("Prints the names of the files a generation with the same options "
                           "would write, one per line and relative to the output folder, and "
                           "writes nothing."));
    const QCommandLineOption includeTags(
            QStringLiteral("include-tags"),
            QStringLiteral("Generates only the operations that carry tag <tag> (repeat the "
                           "option for more tags), and the models they use."),
            QStringLiteral("tag"));
    const QCommandLineOption excludeTags(
            QStringLiteral("exclude-tags"),
            QStringLiteral("Leaves out the operations that carry tag <tag> (repeat the option "
                           "for more tags), unless --include-operations names them."),
            QStringLiteral("tag"));
    const QCommandLineOption includeOperations(
            QStringLiteral("include-operations"),
            QStringLiteral("Generates operation <operation>, an operationId or a method and "
                           "path such as 'GET /pets/{id}' (repeat the option for more), and "
                           "the models it uses; with --include-tags, the operations of both."),
            QStringLiteral("operation"));
    const QCommandLineOption metaObject(
            QStringLiteral("meta-object"),
            QStringLiteral("Makes every model a Q_GADGET, with a Q_PROPERTY per member, Q_ENUM "
                           "for its enumerations, QDebug output and meta-type registration, "
                           "and runs moc on the model headers (moc_models_<n>.cpp)."));
    const QCommandLineOption moc(
            QStringLiteral("moc"),
            QStringLiteral("Runs the moc at <path> for --meta-object (default: %1).")
                    .arg(MetaObjectCompiler::defaultMocPath()),
            QStringLiteral("path"));
    const QCommandLineOption operationsPerClass(
            QStringLiteral("operations-per-class"),
            QStringLiteral("Declares an API class of more than <n> operations in a chain of "
                           "classes of at most <n> operations each, which compilers read "
                           "faster; the class keeps its name and members (default: %1).")
                    .arg(ApiWriter::defaultOperationsPerClass),
            QStringLiteral("n"));
    // An option missing from this list is unknown to the parser: giving it on the command line is
    // then an error, and isSet() on it is false. A new option needs its declaration above and its
    // entry here.
    parser.addOptions({ help, version, output, cppNamespace, check, units, depfile, listFiles,
                        metaObject, moc, includeTags, excludeTags, includeOperations,
                        allowReferences, maxFileSize, operationsPerClass });
    parser.addPositionalArgument(QStringLiteral("document"),
                                 QStringLiteral("The OpenAPI description."));

    // parse() only reports an unknown option or a missing value, where process() would end the
    // program with a status of its own. This way such errors leave with status 2 like the other
    // usage errors.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // Help and version are answered before the documents are counted, so both work without naming
    // one. An unknown option beside them is still an error, as parsing has to succeed first.
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return Success;
    }
    if (parser.isSet(version)) {
        print(stdout,
              QStringLiteral("velmora-generate %1").arg(QCoreApplication::applicationVersion()));
        return Success;
    }
    const QStringList documents = parser.positionalArguments();
    if (documents.size() != 1)
        return usageError(documents.isEmpty()
                                  ? QStringLiteral("no document given")
                                  : QStringLiteral("exactly one document is read at a time"));

    GenerationOptions options;
    options.document = documents.front();
    options.checkOnly = parser.isSet(check);
    // Zero stands for no build units. The option accepts numbers from 1 up, so the two cases
    // cannot be confused.
    int unitCount = 0;
    if (parser.isSet(units)) {
        bool ok = false;
        // toInt() clears ok for text that is not a number, for an empty value and for a number too
        // large for an int, so the range test only has to judge real numbers.
        unitCount = parser.value(units).toInt(&ok);
        if (!ok || unitCount < 1 || unitCount > 1000)
            return usageError(QStringLiteral("--units takes a number from 1 to 1000"));
    }
    // values() gives one entry for each time the option was used. The first one that is not an
    // existing folder ends the run, and a relative path is looked up from the current folder.
    for (const QString &folder : parser.values(allowReferences)) {
        if (!QFileInfo(folder).isDir())
            return usageError(
                    QStringLiteral("--allow-references-from: '%1' is not a folder").arg(folder));
        options.allowReferencesFrom.append(folder);
    }
    if (parser.isSet(maxFileSize)) {
        bool ok = false;
        const qint64 mebibytes = parser.value(maxFileSize).toLongLong(&ok);
        // The upper bound also keeps the shift below within range: 1048576 MiB is 2^20, and
        // shifted by 20 bits it becomes 2^40 bytes, far below the limit of qint64. A value of 5 is
        // stored as 5242880.
        if (!ok || mebibytes < 1 || mebibytes > 1048576)
            return usageError(QStringLiteral("--max-file-size takes a number of MiB from 1 to "
                                             "1048576"));
        options.fileLimits.maxSize = mebibytes << 20;
    }
    if (parser.isSet(operationsPerClass)) {
        bool ok = false;
        // Parsed straight into the options, replacing the default. Text that is not a number
        // leaves 0 there, but the check returns before anything uses it.
        options.operationsPerClass = parser.value(operationsPerClass).toInt(&ok);
        if (!ok || options.operationsPerClass < 1 || options.operationsPerClass > 1000000)
            return usageError(QStringLiteral("--operations-per-class takes a number from 1 to "
                                             "1000000"));
    }
    // Without the option, values() returns an empty list, so these three need no isSet() test.
    options.filter.includeTags = parser.values(includeTags);
    options.filter.excludeTags = parser.values(excludeTags);
    options.filter.includeOperations = parser.values(includeOperations);
    QStringList inputs;
    // The options only point to this list and to mocSources below. Both are locals of main(), so
    // they outlive generateFiles(), which fills them, and can be read afterwards by the moc step
    // and writeDepfile().
    options.inputs = &inputs;
    options.metaObject = parser.isSet(metaObject);
    // A moc path without --meta-object would have no effect, so it is refused instead of being
    // ignored silently.
    if (parser.isSet(moc) && !options.metaObject)
        return usageError(QStringLiteral("--moc is for --meta-object, which is not given"));
    std::vector<ModelWriter::MetaObjectSource> mocSources;
    options.metaObjectSources = &mocSources;
    if (parser.isSet(output))
        options.outputDirectory = parser.value(output);
    // When the option is absent the namespace stays empty, which asks generateFiles() to derive it
    // from the title, and these two checks are not run here.
    if (parser.isSet(cppNamespace)) {
        options.cppNamespace = parser.value(cppNamespace);
        if (!isValidNamespace(options.cppNamespace))
            return usageError(QStringLiteral("'%1' is not a usable C++ namespace name")
                                      .arg(options.cppNamespace));
        // The namespace names the folder of the generated headers.
        if (const QString conflict = namespaceFolderConflict(options.cppNamespace);
            !conflict.isEmpty())
            return usageError(QStringLiteral("the namespace '%1' cannot be used: %2")
                                      .arg(options.cppNamespace, conflict));
    }

    Diagnostics diagnostics;
    const auto files = generateFiles(options, diagnostics);
    // Printed before the result is tested, so that a run that yields no files still tells why.
    for (const Diagnostic &message : diagnostics.messages())
        print(stderr, message.toString());
    if (!files)
        return DocumentErrors;
    // Leaves before the steps that add or write files, so --check takes precedence over
    // --list-files, --units and --depfile: with it no names are printed and no dependency file is
    // written.
    if (options.checkOnly)
        return Success;
    // The steps below add entries, and files is const, so they work on a copy. Qt shares the data
    // until the first change.
    QMap<QString, QByteArray> written = *files;
    if (parser.isSet(listFiles)) {
        // Listing needs the names alone, so no moc process is started. The contents stay empty,
        // which does no harm because this branch ends before anything is written.
        MetaObjectCompiler::addNames(mocSources, written);
    } else {
        MetaObjectCompiler compiler(parser.isSet(moc) ? parser.value(moc)
                                                      : MetaObjectCompiler::defaultMocPath());
        if (!compiler.run(mocSources, written)) {
            print(stderr, QStringLiteral("velmora-generate: error: %1").arg(compiler.errorText()));
            return DocumentErrors;
        }
    }
    // Comes after the moc step, so that the map passed in already holds the moc sources, and
    // before the listing, so that --list-files names the units too.
    if (unitCount > 0)
        addBuildUnits(written, unitCount);
    if (parser.isSet(listFiles)) {
        // QMap iterates in the order of its keys, so the list is sorted and the same from run to
        // run.
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            print(stdout, it.key());
        return Success;
    }
    // The output folder is touched only here, after generation and moc have succeeded. A run that
    // fails earlier has not called write() and leaves the files of a former run as they were.
    OutputDirectory directory(options.outputDirectory);
    if (!directory.write(written)) {
        print(stderr, QStringLiteral("velmora-generate: error: %1").arg(directory.errorText()));
        return DocumentErrors;
    }
    // Written last, so that no dependency file is left by a run whose output could not be written.
    // If this step fails the status is 1, although the generated files are already in place.
    if (parser.isSet(depfile)) {
        QString error;
        if (!writeDepfile(parser.value(depfile), inputs, error)) {
            print(stderr, QStringLiteral("velmora-generate: error: %1").arg(error));
            return DocumentErrors;
        }
    }
    return Success;
}
