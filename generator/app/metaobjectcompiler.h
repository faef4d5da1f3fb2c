#ifndef VELMORA_GENERATOR_METAOBJECTCOMPILER_H
#define VELMORA_GENERATOR_METAOBJECTCOMPILER_H

#include "../writing/modelwriter.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>

#include <vector>

namespace Velmora::Generator {

// Runs Qt's moc on the generated model headers, a few processes at a time,
// and adds its output to the generated files: one source per generated
// model source, moc_models_N.cpp, which includes the headers its code needs
// and then holds what moc wrote for the classes of models_N.cpp. moc reads
// the headers of those classes as one text, from a temporary folder, so
// that one process serves forty classes and its output names no path of
// this machine; the same headers and moc always give the same bytes.
class MetaObjectCompiler
{
public:
    // Processes at a time: the generator runs as one job of a parallel build.
    static constexpr size_t parallelProcesses = 4;

    // moc of the Qt the generator was built with.
    static QString defaultMocPath();

    explicit MetaObjectCompiler(const QString &mocPath) : mocPath(mocPath) { }

    // False with errorText() set when moc cannot be run or fails; files is
    // then as it was.
    bool run(const std::vector<ModelWriter::MetaObjectSource> &sources,
             QMap<QString, QByteArray> &files);
    QString errorText() const { return error; }

    // The names run() adds, with empty content, for --list-files.
    static void addNames(const std::vector<ModelWriter::MetaObjectSource> &sources,
                         QMap<QString, QByteArray> &files);

private:
    QString mocPath;
    QString error;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_METAOBJECTCOMPILER_H
