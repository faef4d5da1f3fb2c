#ifndef VELMORA_GENERATOR_DOCUMENTSET_H
#define VELMORA_GENERATOR_DOCUMENTSET_H

#include "../reading/sourcedocument.h"

#include <QtCore/qhash.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <memory>

namespace Velmora::Generator {

class Diagnostics;

// A node together with where it is: its file and its JSON pointer there.
struct NodeRef
{
    const SourceDocument *document = nullptr;
    const SourceNode *node = nullptr;
    QString pointer = QStringLiteral("#");

    bool isNull() const { return node == nullptr; }
    NodeRef member(const QString &key) const;
    NodeRef item(size_t index) const;
};

// The OpenAPI description and every file its references reach, with the
// resolution of `$ref` (OpenAPI Specification, "Reference Object" and
// "Relative References in API Description URIs"): JSON pointers with their
// ~0/~1 escapes and percent-encoding, relative file paths with or without a
// fragment, and chains of references.
//
// A description may come from a third party, so the files it reaches are
// confined: by default to the folder of the root document and below, by
// canonical path (a symbolic link that leads out counts as outside), and
// each must be a regular file within the size limit.
class DocumentSet
{
public:
    explicit DocumentSet(Diagnostics &diagnostics);
    ~DocumentSet();

    // Set before the root is loaded: the limits every file is read with.
    void setFileLimits(const DescriptionFileLimits &limits) { fileLimits = limits; }
    // Folders whose files references may name besides the root document's
    // folder, each with everything below it.
    void allowReferencesFrom(const QString &folder);
    // Reads the root document; false when it cannot be read.
    bool loadRoot(const QString &path);
    bool loadRootText(const QByteArray &text, const QString &path);
    NodeRef root() const;
    // With false, a reference to another file is reported instead of read
    // (for fuzzing, where the input must not reach the file system).
    void setFollowFiles(bool follow) { followFiles = follow; }
    // A document of the set, for adding the converted tree of a Swagger 2.0
    // description to it; null for a document the set does not hold.
    SourceDocument *editableDocument(const SourceDocument *document);
    // The paths of every file read so far, for the inputs of a build.
    QStringList readFiles() const
    {
        QStringList paths;
        for (const auto &document : documents) {
            if (document)
                paths.append(document->path());
        }
        return paths;
    }

    // The node a schema, parameter or other object stands for: the node
    // itself, or the end of its chain of references. A reference that
    // resolves to nothing or a chain that returns to itself is reported
    // and gives a null NodeRef. With keepSiblings, a `$ref` that has other
    // keywords beside it (an OpenAPI 3.1 schema) is not followed. The end
    // of every chain is kept, so that resolving all the links of a chain
    // takes time in proportion to its length.
    NodeRef resolve(const NodeRef &at, bool keepSiblings = false);
    // The target of one `$ref` text written in the document of site. With
    // problem, a reference that cannot be followed is not reported: why it
    // cannot goes into *problem, for a caller that has a fallback.
    NodeRef lookup(const NodeRef &site, const QString &reference, QString *problem = nullptr);

    void error(const NodeRef &at, const QString &text);
    void warning(const NodeRef &at, const QString &text);
    Diagnostics &diagnostics() { return messages; }

private:
    const SourceDocument *documentFor(const NodeRef &site, const QString &path, QString *why);
    bool isAllowed(const QString &key) const;
    void allowRootFolder(const QString &rootPath);
    void reportCycle(const QList<NodeRef> &chain, const NodeRef &repeated);

    Diagnostics &messages;
    const SourceDocument *rootDocument = nullptr;
    bool followFiles = true;
    DescriptionFileLimits fileLimits;
    // Canonical paths, the root document's folder first.
    QStringList allowedFolders;
    QHash<QString, std::shared_ptr<SourceDocument>> documents;
    QHash<QString, QString> unreadable;
    QSet<const SourceNode *> reportedCycles;
    // The end of the chain that starts at a `$ref` node, for each way of
    // resolving (all references followed, or 3.1 siblings kept).
    QHash<const SourceNode *, NodeRef> chainEnds[2];
};

// True when a mapping is a reference with nothing else that counts: a
// `$ref` alone, or beside only `summary`, `description` and `$comment`.
bool isPureReference(const SourceNode *node);

// A JSON pointer token with ~ and / escaped as ~0 and ~1.
QString escapePointerToken(const QString &token);
// The token a JSON pointer token with ~0 and ~1 stands for.
QString unescapePointerToken(QString token);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_DOCUMENTSET_H
