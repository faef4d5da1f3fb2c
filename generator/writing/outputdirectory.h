#ifndef VELMORA_GENERATOR_OUTPUTDIRECTORY_H
#define VELMORA_GENERATOR_OUTPUTDIRECTORY_H

#include <QtCore/qmap.h>
#include <QtCore/qstring.h>

namespace Velmora::Generator {

// Writes a set of generated files into a folder as one step: every changed
// file is first written beside its place under a temporary name, and only
// when all of them are written are they renamed into place. A file whose
// content did not change is not touched, so it keeps its timestamp and
// builds stay incremental. Files may lie in subfolders (their names are
// paths with "/"), which are created as needed. Files that an earlier run
// generated and this one does not are removed, and so are the subfolders
// that this leaves empty; the list of generated files is kept in the folder.
class OutputDirectory
{
public:
    explicit OutputDirectory(const QString &path) : path(path) { }

    // False with errorText set when anything could not be written; the
    // folder then holds what it held before.
    bool write(const QMap<QString, QByteArray> &files);
    QString errorText() const { return error; }

    static constexpr const char manifestName[] = ".velmora-generate-files";

private:
    QString path;
    QString error;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_OUTPUTDIRECTORY_H
