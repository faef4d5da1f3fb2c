/*
 * Runs the generator as a child process and turns its exit code and output into a record, which
 * the comparison checks against what a document should give. A checking run comes first and a
 * generating run may follow in the same temporary folder.
 */
#include "generatorprocess.h"

#include <filecontent.h>

#include <QtCore/qfileinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

namespace VelmoraTest {

GeneratorRun runGenerator(const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(VELMORA_GENERATE_PATH), arguments);
    GeneratorRun run;
    // A failed start, a timeout and a crash all end here, and the untouched record keeps its exit
    // code of -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Dropping empty parts keeps the final newline from adding a line: "a\nb\n" gives two entries.
    run.errorLines = errors.split(u'\n', Qt::SkipEmptyParts);
    return run;
}

void compareDocumentRuns(const QString &fileName, const QByteArray &document, int exitCode,
                         const QStringList &diagnostics, bool generate)
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(writeFile(directory.filePath(fileName), document));

    const GeneratorRun check
            = runGenerator({ QStringLiteral("--check"), fileName }, directory.path());
    // Compared before the exit code, so a mismatch shows the messages first.
    QCOMPARE(check.errorLines, diagnostics);
    QCOMPARE(check.exitCode, exitCode);
    if (!generate)
        return;
    // Generating reports the same and, on errors, creates nothing.
    const GeneratorRun full = runGenerator(
            { QStringLiteral("--output"), QStringLiteral("out"), fileName }, directory.path());
    QCOMPARE(full.errorLines, diagnostics);
    QCOMPARE(full.exitCode, exitCode);
    QCOMPARE(QFileInfo::exists(directory.filePath(QStringLiteral("out"))), exitCode == 0);
}

} // namespace VelmoraTest
