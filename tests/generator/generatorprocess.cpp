#include "generatorprocess.h"

#include <QtCore/qprocess.h>

namespace VelmoraTest {

GeneratorRun runGenerator(const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(VELMORA_GENERATE_PATH), arguments);
    GeneratorRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    run.errorLines = errors.split(u'\n', Qt::SkipEmptyParts);
    return run;
}

} // namespace VelmoraTest
