#include "documentset.h"

#include "../reading/diagnostics.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qset.h>
#include <QtCore/qurl.h>

namespace Velmora::Generator {

namespace {

// The canonical key of a file, so that two spellings of one path share it.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isArrayIndex(const QString &token)
{
    if (token.isEmpty() || (token.size() > 1 && token.front() == u'0'))
        return false;
    for (QChar c : token) {
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    }
    return true;
}

} // namespace

NodeRef NodeRef::member(const QString &key) const
{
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
    escaped.replace(QLatin1String("~"), QLatin1String("~0"));
    escaped.replace(QLatin1String("/"), QLatin1String("~1"));
    return escaped;
}

QString unescapePointerToken(QString token)
{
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

bool DocumentSet::loadRoot(const QString &path)
{
    std::shared_ptr<SourceDocument> document = SourceDocument::readFile(path, messages);
    documents.insert(fileKey(path), document);
    rootDocument = document.get();
    return document != nullptr;
}

bool DocumentSet::loadRootText(const QByteArray &text, const QString &path)
{
    std::shared_ptr<SourceDocument> document = SourceDocument::readText(text, path, messages);
    documents.insert(fileKey(path), document);
    rootDocument = document.get();
    return document != nullptr;
}

SourceDocument *DocumentSet::editableDocument(const SourceDocument *document)
{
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
                                               QString *why)
{
    const QString directory = QFileInfo(site.document->path()).path();
    const QString resolved = QDir::cleanPath(QDir(directory).filePath(path));
    const QString key = fileKey(resolved);
    auto found = documents.constFind(key);
    if (found != documents.constEnd()) {
        *why = unreadable.value(key);
        return found->get();
    }
    // A file that cannot be opened is reported by the reference that names
    // it; one that does not parse, where it fails. Either is tried once.
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly)) {
        documents.insert(key, nullptr);
        unreadable.insert(key, file.errorString());
        *why = file.errorString();
        return nullptr;
    }
    std::shared_ptr<SourceDocument> document
            = SourceDocument::readText(file.readAll(), resolved, messages);
    documents.insert(key, document);
    return document.get();
}

NodeRef DocumentSet::lookup(const NodeRef &site, const QString &reference)
{
    const qsizetype hash = reference.indexOf(u'#');
    const QString filePart = hash < 0 ? reference : reference.left(hash);
    const QString fragment = hash < 0 ? QString() : reference.mid(hash + 1);

    if (filePart.contains(QLatin1String("://")) || filePart.startsWith(QLatin1String("//"))) {
        error(site, QStringLiteral("$ref '%1' names a remote document; only references within "
                                   "the document and to local files are resolved")
                            .arg(reference));
        return {};
    }
    const SourceDocument *document = site.document;
    if (!filePart.isEmpty() && !followFiles) {
        error(site, QStringLiteral("$ref '%1' names another file; files are not read here")
                            .arg(reference));
        return {};
    }
    if (!filePart.isEmpty()) {
        QString why;
        document = documentFor(site, QUrl::fromPercentEncoding(filePart.toUtf8()), &why);
        if (!document) {
            error(site, why.isEmpty()
                                ? QStringLiteral("$ref '%1' names a file that does not parse")
                                          .arg(reference)
                                : QStringLiteral("$ref '%1' names a file that cannot be read: %2")
                                          .arg(reference, why));
            return {};
        }
    }
    const QString pointer = QUrl::fromPercentEncoding(fragment.toUtf8());
    if (!pointer.isEmpty() && !pointer.startsWith(u'/')) {
        error(site,
              QStringLiteral("$ref '%1' has a fragment that is not a JSON pointer").arg(reference));
        return {};
    }
    // Pointers name places in the tree as written; a converted document
    // answers with the counterpart of the node found there.
    NodeRef target{ document, document->writtenRoot() };
    if (pointer.isEmpty())
        return { document, document->counterpart(target.node), target.pointer };
    const QStringList tokens = pointer.mid(1).split(u'/');
    for (const QString &escaped : tokens) {
        const QString token = unescapePointerToken(escaped);
        if (target.node->isSequence() && isArrayIndex(token))
            target = target.item(size_t(token.toULongLong()));
        else
            target = target.member(token);
        if (target.isNull()) {
            error(site, QStringLiteral("$ref '%1' resolves to nothing").arg(reference));
            return {};
        }
    }
    return { document, document->counterpart(target.node), target.pointer };
}

NodeRef DocumentSet::resolve(const NodeRef &at, bool keepSiblings)
{
    NodeRef current = at;
    QList<NodeRef> chain;
    QSet<const SourceNode *> seen;
    while (!current.isNull() && current.node->isMapping()) {
        const SourceNode *ref = current.node->member(QStringLiteral("$ref"));
        if (!ref || (keepSiblings && !isPureReference(current.node)))
            return current;
        if (!ref->isString()) {
            error(current.member(QStringLiteral("$ref")), QStringLiteral("$ref must be a string"));
            return {};
        }
        if (seen.contains(current.node)) {
            // Every member of a cycle meets it; it is reported once.
            bool known = false;
            for (const NodeRef &step : std::as_const(chain))
                known = known || reportedCycles.contains(step.node);
            for (const NodeRef &step : std::as_const(chain))
                reportedCycles.insert(step.node);
            if (known)
                return {};
            QStringList steps;
            for (const NodeRef &step : chain)
                steps.append(step.pointer);
            steps.append(current.pointer);
            error(at, QStringLiteral("reference cycle: %1 refer only to each other")
                              .arg(steps.join(QLatin1String(" -> "))));
            return {};
        }
        seen.insert(current.node);
        chain.append(current);
        current = lookup(current, ref->text);
    }
    return current;
}

void DocumentSet::error(const NodeRef &at, const QString &text)
{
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
