#ifndef VELMORA_GENERATOR_GENERATION_H
#define VELMORA_GENERATOR_GENERATION_H

#include "../planning/operationfilter.h"
#include "../reading/descriptionfile.h"
#include "../writing/apiwriter.h"
#include "../writing/modelwriter.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <optional>
#include <vector>

namespace Velmora::Generator {

class Diagnostics;

// What one run of velmora-generate is asked to do.
struct GenerationOptions
{
    QString document;
    QString outputDirectory = QStringLiteral(".");
    // Empty: derived from info.title.
    QString cppNamespace;
    bool checkOnly = false;
    // When set, receives the paths of every file the description was read from.
    QStringList *inputs = nullptr;
    // Whether references to other files are read.
    bool followFiles = true;
    // The operations to generate, and with them the models they use.
    OperationFilter filter;
    // Folders besides the document's own whose files references may name.
    QStringList allowReferencesFrom;
    DescriptionFileLimits fileLimits;
    // Whether the models are Q_GADGETs; moc then has to read their headers.
    bool metaObject = false;
    // When set, receives what moc is to read for the models (empty without
    // a meta-object).
    std::vector<ModelWriter::MetaObjectSource> *metaObjectSources = nullptr;
    // An API class of more operations is declared as a chain of classes of
    // at most this many operations each.
    int operationsPerClass = ApiWriter::defaultOperationsPerClass;
};

// The stages of a run, from the document to the generated files: reading,
// resolving, planning and writing. Every problem of the document goes to
// diagnostics; the files are given only when there is none. The stages run
// on a thread of their own with a stack for the deepest nesting the limits
// allow; the call returns when they are done.
std::optional<QMap<QString, QByteArray>> generateFiles(const GenerationOptions &options,
                                                       Diagnostics &diagnostics,
                                                       const QByteArray *text = nullptr);

// True for a C++ namespace name such as Petstore or Acme::Petstore.
bool isValidNamespace(const QString &name);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_GENERATION_H
