#include "outputdirectory.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstringlist.h>

#include <algorithm>
#include <cstdio>

namespace Velmora::Generator {

namespace {

bool sameContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != content.size())
        return false;
    return file.readAll() == content;
}

// A path an earlier run may have written: relative, with "/" between
// folders, never reaching out of the output folder.
bool isGeneratedPath(const QString &name)
{
    if (name.isEmpty() || name.contains(u'\\') || name.contains(u':'))
        return false;
    const QStringList parts = name.split(u'/');
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String("..") || part == QLatin1String(".");
    });
}

QStringList previousFiles(const QDir &directory)
{
    QFile manifest(directory.filePath(QLatin1String(OutputDirectory::manifestName)));
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (isGeneratedPath(name))
            names.append(name);
    }
    return names;
}

// Creates the folders of the files that go into subfolders, remembering
// those it made.
bool makeFolders(const QDir &directory, const QMap<QString, QByteArray> &files,
                 QStringList &created)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QStringList parts = it.key().split(u'/');
        parts.removeLast();
        QString folder;
        for (const QString &part : std::as_const(parts)) {
            folder += folder.isEmpty() ? part : u'/' + part;
            if (directory.exists(folder))
                continue;
            if (!directory.mkdir(folder))
                return false;
            created.prepend(folder);
        }
    }
    return true;
}

// Removes the subfolders of name that are empty, the deepest first.
void removeEmptyFolders(const QDir &directory, const QString &name)
{
    QString folder = name.section(u'/', 0, -2);
    while (!folder.isEmpty() && directory.rmdir(folder))
        folder = folder.section(u'/', 0, -2);
}

} // namespace

bool OutputDirectory::write(const QMap<QString, QByteArray> &files)
{
    QDir directory(path);
    if (!directory.exists() && !QDir().mkpath(path)) {
        error = QStringLiteral("cannot create the output folder %1").arg(path);
        return false;
    }
    const QStringList previous = previousFiles(directory);
    QMap<QString, QByteArray> all = files;
    QByteArray manifest;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        manifest += it.key().toUtf8() + '\n';
    all.insert(QLatin1String(manifestName), manifest);

    // Stage every changed file under a temporary name, beside its place.
    QStringList staged, createdFolders;
    const auto discard = [&] {
        for (const QString &name : std::as_const(staged))
            QFile::remove(directory.filePath(name + QStringLiteral(".velmora-new")));
        for (const QString &folder : std::as_const(createdFolders))
            directory.rmdir(folder);
    };
    if (!makeFolders(directory, files, createdFolders)) {
        error = QStringLiteral("cannot create the folders of the generated files in %1").arg(path);
        discard();
        return false;
    }
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (sameContent(directory.filePath(it.key()), it.value()))
            continue;
        QFile file(directory.filePath(it.key() + QStringLiteral(".velmora-new")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(it.value()) != it.value().size() || !file.flush()) {
            error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            file.close();
            file.remove();
            discard();
            return false;
        }
        file.close();
        staged.append(it.key());
    }
    // Move them into place; a rename within one folder does not fail
    // half-way once the data is on disk.
    for (const QString &name : std::as_const(staged)) {
        const QString target = directory.filePath(name);
        const QString source = target + QStringLiteral(".velmora-new");
        // rename() replaces the old file in one step: a reader sees the old
        // content or the new, never none.
        if (std::rename(QFile::encodeName(source).constData(),
                        QFile::encodeName(target).constData())
            != 0) {
            error = QStringLiteral("cannot move %1 into place").arg(target);
            discard();
            return false;
        }
    }
    for (const QString &name : previous) {
        if (!all.contains(name) && QFile::remove(directory.filePath(name)))
            removeEmptyFolders(directory, name);
    }
    return true;
}

} // namespace Velmora::Generator
