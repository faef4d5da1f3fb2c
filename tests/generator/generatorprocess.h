#ifndef VELMORA_TEST_GENERATORPROCESS_H
#define VELMORA_TEST_GENERATORPROCESS_H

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

} // namespace VelmoraTest

#endif // VELMORA_TEST_GENERATORPROCESS_H
