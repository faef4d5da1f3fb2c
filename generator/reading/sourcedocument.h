#ifndef VELMORA_GENERATOR_SOURCEDOCUMENT_H
#define VELMORA_GENERATOR_SOURCEDOCUMENT_H

#include "descriptionfile.h"
#include "sourcenode.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qstring.h>

#include <deque>
#include <memory>

namespace Velmora::Generator {

class Diagnostics;

// A YAML (1.2) or JSON file read into a tree of SourceNodes with the
// position of every node. JSON is read as the YAML 1.2 subset it is, so both
// give the same tree and the same positions.
//
// A document written in another shape than the one the later stages read
// (Swagger 2.0, read as OpenAPI 3.0) also holds the converted tree: nodes of
// its own, made beside the written ones, that keep the positions of the
// nodes they come from. References still name places in the tree as
// written; the node found there stands for its converted counterpart.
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
    // The tree the later stages read: the converted one where there is one.
    const SourceNode *root() const { return convertedRootNode ? convertedRootNode : rootNode; }
    // The tree as written, which references are resolved in.
    const SourceNode *writtenRoot() const { return rootNode; }

    SourceNode *newNode();

    void setConvertedRoot(const SourceNode *root) { convertedRootNode = root; }
    // The node that stands for a written node in the converted tree, or the
    // written node itself when it has none.
    const SourceNode *counterpart(const SourceNode *written) const
    {
        return counterparts.isEmpty() ? written : counterparts.value(written, written);
    }
    bool hasCounterpart(const SourceNode *written) const { return counterparts.contains(written); }
    void setCounterpart(const SourceNode *written, const SourceNode *converted)
    {
        counterparts.insert(written, converted);
    }
    // The JSON pointer of the place a converted node was written at, when
    // that is not the place it has in the converted tree; else empty.
    QString writtenPointer(const SourceNode *node) const
    {
        return writtenPointers.isEmpty() ? QString() : writtenPointers.value(node);
    }
    void setWrittenPointer(const SourceNode *node, const QString &pointer)
    {
        writtenPointers.insert(node, pointer);
    }

private:
    QString filePath;
    const SourceNode *rootNode = nullptr;
    const SourceNode *convertedRootNode = nullptr;
    std::deque<SourceNode> nodes;
    QHash<const SourceNode *, const SourceNode *> counterparts;
    QHash<const SourceNode *, QString> writtenPointers;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_SOURCEDOCUMENT_H
