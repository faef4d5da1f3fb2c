#include "includelayout.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>

namespace Velmora::Generator {

QString namespaceFolder(const QString &cppNamespace)
{
    QString folder = cppNamespace;
    return folder.replace(QLatin1String("::"), QLatin1String("/"));
}

QString generatedPath(const QString &cppNamespace, const QString &fileName)
{
    return namespaceFolder(cppNamespace) + u'/' + fileName;
}

QString includeLine(const QString &cppNamespace, const QString &fileName)
{
    return QStringLiteral("#include <%1>\n").arg(generatedPath(cppNamespace, fileName));
}

QString namespaceFolderConflict(const QString &cppNamespace)
{
    const QString top = cppNamespace.section(QLatin1String("::"), 0, 0);
    // Folders whose headers a client or an application includes by the
    // same path: the library's own, Qt's (Qt, QtCore, QtNetwork, Qt3DCore:
    // Qt followed by an upper-case letter or a digit), and those of the C
    // and POSIX libraries on Linux, whose header names are lower case as
    // the generated ones are.
    static const QRegularExpression qtModule(QStringLiteral("^Qt([A-Z0-9].*)?$"));
    static const QSet<QString> systemFolders = {
        QStringLiteral("sys"),     QStringLiteral("bits"),      QStringLiteral("linux"),
        QStringLiteral("asm"),     QStringLiteral("arpa"),      QStringLiteral("net"),
        QStringLiteral("netinet"), QStringLiteral("netpacket"), QStringLiteral("gnu"),
        QStringLiteral("rpc"),     QStringLiteral("scsi"),      QStringLiteral("sound"),
        QStringLiteral("video"),   QStringLiteral("drm"),       QStringLiteral("mtd"),
        QStringLiteral("xen"),     QStringLiteral("misc"),      QStringLiteral("protocols"),
    };
    if (top.compare(QLatin1String("Velmora"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("the folder %1/ holds the headers of the Velmora library").arg(top);
    if (qtModule.match(top).hasMatch())
        return QStringLiteral("the folder %1/ is where Qt's headers are included from").arg(top);
    if (systemFolders.contains(top.toLower()))
        return QStringLiteral("the folder %1/ is where system headers are included from").arg(top);
    return QString();
}

} // namespace Velmora::Generator
