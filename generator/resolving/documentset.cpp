/*
 * Loads a root description and, on demand, the local files its references name, and follows `$ref`
 * chains across them. resolve() walks a chain and calls lookup() for each link; lookup() splits a
 * reference into file and pointer and gets the file from documentFor(), which checks the allowed
 * folders before it reads. Documents, failed files and chain ends are kept for the life of the
 * set. A refused file is remembered as refused, so folders and limits have to be set before a
 * reference reaches the files they concern.
 */
#include "documentset.h"

#include "../reading/diagnostics.h"

#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qset.h>
#include <QtCore/qurl.h>

namespace Velmora::Generator {

namespace {

// The canonical key of a file, so that two spellings of one path share it.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    // The canonical path is empty for a file that does not exist. The cleaned absolute path then
    // serves as the key, so that a missing file still gets one entry in the maps.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isWithin(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The slash is added before the prefix test so that /api-old/a.yaml does not count as inside
    // /api. A folder that ends in a slash already, such as /, is used as it is.
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

bool isArrayIndex(const QString &token)
{
    // 0 and 10 are indexes, 01 is not: a JSON pointer allows no leading zeros.
    if (token.isEmpty() || (token.size() > 1 && token.front() == u'0'))
        return false;
    for (QChar c : token) {
        // isDigit() also accepts the digits of other scripts, so the character is held to ASCII as
        // well.
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    }
    return true;
}

} // namespace

NodeRef NodeRef::member(const QString &key) const
{
    // A key that is missing, or a node that is no mapping, gives a ref with a null node. Calls can
    // therefore be chained and isNull() tested once at the end.
    const SourceNode *child = node && node->isMapping() ? node->member(key) : nullptr;
    // A converted node is known by the place it was written at.
    if (const QString written = document ? document->writtenPointer(child) : QString();
        !written.isEmpty())
        return { document, child, written };
    return { document, child, pointer + u'/' + escapePointerToken(key) };
}

NodeRef NodeRef::item(size_t index) const
{
    const SourceNode *child = node && node->isSequence() && index < node->items.size()
                                      ? node->items[index]
                                      : nullptr;
    if (const QString written = document ? document->writtenPointer(child) : QString();
        !written.isEmpty())
        return { document, child, written };
    return { document, child, pointer + u'/' + QString::number(index) };
}

QString escapePointerToken(const QString &token)
{
    if (!token.contains(u'~') && !token.contains(u'/'))
        return token;
    QString escaped = token;
    // The tilde goes first: in the other order a slash would become ~1 and then ~01. As it is,
    // a/b~c turns into a/b~0c and then a~1b~0c.
    escaped.replace(QLatin1String("~"), QLatin1String("~0"));
    escaped.replace(QLatin1String("/"), QLatin1String("~1"));
    return escaped;
}

QString unescapePointerToken(QString token)
{
    // The reverse order of escaping. ~01 holds no ~1, so it ends as the text ~1; with ~0 replaced
    // first it would end as a slash.
    token.replace(QLatin1String("~1"), QLatin1String("/"));
    token.replace(QLatin1String("~0"), QLatin1String("~"));
    return token;
}

bool isPureReference(const SourceNode *node)
{
    if (!node || !node->isMapping() || !node->member(QStringLiteral("$ref")))
        return false;
    for (const auto &member : node->members) {
        const QString &key = member.first;
        if (key != QLatin1String("$ref") && key != QLatin1String("summary")
            && key != QLatin1String("description") && key != QLatin1String("$comment"))
            return false;
    }
    return true;
}

DocumentSet::DocumentSet(Diagnostics &diagnostics) : messages(diagnostics) { }

DocumentSet::~DocumentSet() = default;

void DocumentSet::allowReferencesFrom(const QString &folder)
{
    allowedFolders.append(fileKey(folder));
}

void DocumentSet::allowRootFolder(const QString &rootPath)
{
    // Prepended, so that it comes before folders allowed earlier; the refusal message lists them
    // in this order.
    allowedFolders.prepend(fileKey(QFileInfo(rootPath).absolutePath()));
}

bool DocumentSet::isAllowed(const QString &key) const
{
    for (const QString &folder : allowedFolders) {
        if (isWithin(key, folder))
            return true;
    }
    return false;
}

bool DocumentSet::loadRoot(const QString &path)
{
    allowRootFolder(path);
    std::shared_ptr<SourceDocument> document = SourceDocument::readFile(path, messages, fileLimits);
    // Entered under its key so that a reference from another file back to the root finds this same
    // tree. After a failed read the entry and rootDocument are null, and root() gives a null ref.
    documents.insert(fileKey(path), document);
    rootDocument = document.get();
    return document != nullptr;
}

bool DocumentSet::loadRootText(const QByteArray &text, const QString &path)
{
    allowRootFolder(path);
    // The path is not opened here: it gives the key and the folder from which relative references
    // start.
    std::shared_ptr<SourceDocument> document = SourceDocument::readText(text, path, messages);
    documents.insert(fileKey(path), document);
    rootDocument = document.get();
    return document != nullptr;
}

SourceDocument *DocumentSet::editableDocument(const SourceDocument *document)
{
    // Found by identity, not by path. The set keeps ownership of the document it hands out.
    for (const auto &owned : std::as_const(documents)) {
        if (owned.get() == document)
            return owned.get();
    }
    return nullptr;
}

NodeRef DocumentSet::root() const
{
    if (!rootDocument)
        return { nullptr, nullptr };
    return { rootDocument, rootDocument->root() };
}

const SourceDocument *DocumentSet::documentFor(const NodeRef &site, const QString &path,
                                               QString *problem)
{
    const QString directory = QFileInfo(site.document->path()).path();
    const QString resolved = QDir::cleanPath(QDir(directory).filePath(path));
    const QString key = fileKey(resolved);
    auto found = documents.constFind(key);
    if (found != documents.constEnd()) {
        *problem = unreadable.value(key);
        // A null document here is a file that failed before, with its stored reason in *problem;
        // for a file that was read the reason is empty.
        return found->get();
    }
    // A file that cannot be read is reported by each reference that names
    // it; one that does not parse, where it fails. Either is tried once.
    const auto refuse = [&](const QString &text) {
        documents.insert(key, nullptr);
        unreadable.insert(key, text);
        *problem = text;
        return nullptr;
    };
    // The key is the canonical path: where a symbolic link leads counts.
    if (!isAllowed(key)) {
        // Refused before the file is opened or its existence is looked at, so a path outside gets
        // the same message whether it exists or not.
        return refuse(QStringLiteral("names a file outside the folders that references may "
                                     "reach (%1; --allow-references-from adds one)")
                              .arg(allowedFolders.join(QLatin1String(", "))));
    }
    if (QFileInfo(resolved).canonicalFilePath().isEmpty())
        return refuse(QStringLiteral("names a file that cannot be read: %1")
                              .arg(QStringLiteral("No such file or directory")));
    QString why;
    // Opened by the key that was checked, not by the spelling in the reference.
    const std::optional<QByteArray> text = readDescriptionFile(key, fileLimits, &why);
    if (!text)
        return refuse(QStringLiteral("names a file that cannot be read: %1").arg(why));
    std::shared_ptr<SourceDocument> document = SourceDocument::readText(*text, resolved, messages);
    // Stored even when null, so that a file that does not parse is not parsed and reported again.
    documents.insert(key, document);
    if (!document)
        unreadable.insert(key, QStringLiteral("names a file that does not parse"));
    *problem = unreadable.value(key);
    return document.get();
}

NodeRef DocumentSet::lookup(const NodeRef &site, const QString &reference, QString *problem)
{
    const auto fail = [&](const QString &text) {
        if (problem)
            *problem = text;
        else
            error(site, text);
    };
    // common.yaml#/definitions/Pet splits into common.yaml and /definitions/Pet. Without # the
    // whole text is a file and its root is meant; with nothing before # the document of site is
    // meant.
    const qsizetype hash = reference.indexOf(u'#');
    const QString filePart = hash < 0 ? reference : reference.left(hash);
    const QString fragment = hash < 0 ? QString() : reference.mid(hash + 1);

    if (filePart.contains(QLatin1String("://")) || filePart.startsWith(QLatin1String("//"))) {
        fail(QStringLiteral("$ref '%1' names a remote document; only references within "
                            "the document and to local files are resolved")
                     .arg(reference));
        return {};
    }
    const SourceDocument *document = site.document;
    // Tested before documentFor(), which is where the file system is touched.
    if (!filePart.isEmpty() && !followFiles) {
        fail(QStringLiteral("$ref '%1' names another file; files are not read here")
                     .arg(reference));
        return {};
    }
    if (!filePart.isEmpty()) {
        QString why;
        document = documentFor(site, QUrl::fromPercentEncoding(filePart.toUtf8()), &why);
        if (!document) {
            fail(QStringLiteral("$ref '%1' %2").arg(reference, why));
            return {};
        }
    }
    const QString pointer = QUrl::fromPercentEncoding(fragment.toUtf8());
    if (!pointer.isEmpty() && !pointer.startsWith(u'/')) {
        fail(QStringLiteral("$ref '%1' has a fragment that is not a JSON pointer").arg(reference));
        return {};
    }
    // Pointers name places in the tree as written; a converted document
    // answers with the counterpart of the node found there.
    NodeRef target{ document, document->writtenRoot() };
    // The node may be a converted one, but the pointer stays that of the written place, which is
    // what messages should name.
    if (pointer.isEmpty())
        return { document, document->counterpart(target.node), target.pointer };
    // Percent-encoding is undone before the split and the ~ escapes after it, so that ~1 can stand
    // for a slash inside a key: /paths/~1pets gives the tokens paths and /pets.
    const QStringList tokens = pointer.mid(1).split(u'/');
    for (const QString &escaped : tokens) {
        const QString token = unescapePointerToken(escaped);
        // Digits are an index only in a sequence. In a mapping they are a key, as in
        // /responses/200.
        if (target.node->isSequence() && isArrayIndex(token))
            target = target.item(size_t(token.toULongLong()));
        else
            target = target.member(token);
        if (target.isNull()) {
            fail(QStringLiteral("$ref '%1' resolves to nothing").arg(reference));
            return {};
        }
    }
    return { document, document->counterpart(target.node), target.pointer };
}

NodeRef DocumentSet::resolve(const NodeRef &at, bool keepSiblings)
{
    // Two tables, since one node can end differently in each mode: a `$ref` beside minLength is an
    // end with keepSiblings and a link without.
    QHash<const SourceNode *, NodeRef> &ends = chainEnds[keepSiblings ? 1 : 0];
    NodeRef current = at;
    QList<NodeRef> chain;
    QSet<const SourceNode *> seen;
    NodeRef end;
    while (!current.isNull()) {
        if (!current.node->isMapping()) {
            end = current;
            break;
        }
        // A link met before ends where it ended then, failures included
        // (they were reported then).
        if (const auto known = ends.constFind(current.node); known != ends.constEnd()) {
            end = *known;
            break;
        }
        const SourceNode *ref = current.node->member(QStringLiteral("$ref"));
        if (!ref || (keepSiblings && !isPureReference(current.node))) {
            end = current;
            break;
        }
        if (!ref->isString()) {
            // end stays null after this break, so the links walked so far are stored as leading to
            // nothing.
            error(current.member(QStringLiteral("$ref")), QStringLiteral("$ref must be a string"));
            break;
        }
        if (seen.contains(current.node)) {
            reportCycle(chain, current);
            break;
        }
        seen.insert(current.node);
        chain.append(current);
        // A failed lookup() has reported itself and gives a null ref, which ends the loop with end
        // still null.
        current = lookup(current, ref->text);
    }
    // For a chain a, b, c both a and b are stored with the end c, so a later start at b takes one
    // step.
    for (const NodeRef &step : std::as_const(chain))
        ends.insert(step.node, end);
    return end;
}

void DocumentSet::reportCycle(const QList<NodeRef> &chain, const NodeRef &repeated)
{
    // Only the cycle itself is named, at its first member: the references
    // that lead into it resolve to nothing with it. Every member of a cycle
    // meets it; it is reported once.
    qsizetype first = 0;
    // With the chain a, b, c and b met again, first becomes 1, the cycle is b and c, and the
    // message reads b -> c -> b.
    while (first < chain.size() && chain[first].node != repeated.node)
        ++first;
    const QList<NodeRef> cycle = chain.mid(first);
    bool known = false;
    // The test has to come before the insertion below, which marks these same nodes.
    for (const NodeRef &step : cycle)
        known = known || reportedCycles.contains(step.node);
    for (const NodeRef &step : cycle)
        reportedCycles.insert(step.node);
    if (known)
        return;
    QStringList steps;
    for (const NodeRef &step : cycle)
        steps.append(step.pointer);
    steps.append(repeated.pointer);
    error(cycle.front(), QStringLiteral("reference cycle: %1 refer only to each other")
                                 .arg(steps.join(QLatin1String(" -> "))));
}

void DocumentSet::error(const NodeRef &at, const QString &text)
{
    // Tolerates a ref without a node or document, such as a failed lookup, by leaving out the
    // position or the path.
    const SourceNode *node = at.node;
    messages.error(at.document ? at.document->path() : QString(),
                   node ? node->position : SourcePosition(), at.pointer, text);
}

void DocumentSet::warning(const NodeRef &at, const QString &text)
{
    const SourceNode *node = at.node;
    messages.warning(at.document ? at.document->path() : QString(),
                     node ? node->position : SourcePosition(), at.pointer, text);
}

} // namespace Velmora::Generator
