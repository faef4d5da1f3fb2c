#ifndef VELMORA_GENERATOR_SOURCEDOCUMENT_H
#define VELMORA_GENERATOR_SOURCEDOCUMENT_H

#include "descriptionfile.h"
#include "sourcenode.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <deque>
#include <memory>

namespace Velmora::Generator {

class Diagnostics;

// A YAML (1.2) or JSON file read into a tree of SourceNodes with the
// position of every node. JSON is read as the YAML 1.2 subset it is, so both
// give the same tree and the same positions.
class SourceDocument
{
public:
    // How deep mappings and sequences may nest, counted through YAML
    // aliases (an alias stands for its whole node). No real description
    // comes near it, and everything that walks a tree of nodes (the
    // resolution of references, the conversion of values to JSON) stays
    // within that many levels.
    static constexpr int maxNesting = 256;

    // Reads the file, a regular file within the limits; on failure reports
    // to diagnostics and returns null.
    static std::unique_ptr<SourceDocument> readFile(const QString &path, Diagnostics &diagnostics,
                                                    const DescriptionFileLimits &limits = {});
    // Reads text that claims to come from path (used by tests and the fuzzer).
    static std::unique_ptr<SourceDocument> readText(const QByteArray &text, const QString &path,
                                                    Diagnostics &diagnostics);

    const QString &path() const { return filePath; }
    const SourceNode *root() const { return rootNode; }

    SourceNode *newNode();

private:
    QString filePath;
    const SourceNode *rootNode = nullptr;
    std::deque<SourceNode> nodes;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_SOURCEDOCUMENT_H
