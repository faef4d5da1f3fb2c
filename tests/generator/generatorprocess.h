#ifndef VELMORA_TEST_GENERATORPROCESS_H
#define VELMORA_TEST_GENERATORPROCESS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

namespace VelmoraTest {

// What a run of velmora-generate printed and how it ended; exitCode stays
// -1 when it crashed or did not finish within a minute.
struct GeneratorRun
{
    int exitCode = -1;
    QStringList errorLines;
    QString output;
};

// Runs the velmora-generate of this build (VELMORA_GENERATE_PATH) in
// directory and waits for it.
GeneratorRun runGenerator(const QStringList &arguments, const QString &directory);

// Writes document as fileName into a folder of its own, runs --check on it
// and, when generate is set, a generation into out/ there, and compares
// what each prints and returns with diagnostics and exitCode; with errors
// there must be no out/. It compares with QCOMPARE: a failure ends it, and
// QTest::currentTestFailed() tells the caller.
void compareDocumentRuns(const QString &fileName, const QByteArray &document, int exitCode,
                         const QStringList &diagnostics, bool generate = true);

} // namespace VelmoraTest

#endif // VELMORA_TEST_GENERATORPROCESS_H
