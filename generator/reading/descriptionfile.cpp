#include "descriptionfile.h"

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

#ifdef Q_OS_UNIX
#    include <cerrno>
#    include <fcntl.h>
#    include <sys/stat.h>
#    include <unistd.h>
#endif

namespace Velmora::Generator {

namespace {

const QString notRegular = QStringLiteral("it is not a regular file but a device, FIFO or socket");
const QString isFolder = QStringLiteral("it is a folder");

QString tooLarge(const DescriptionFileLimits &limits)
{
    return QStringLiteral("it is larger than %1, the limit (--max-file-size raises it)")
            .arg(describeFileSizeLimit(limits.maxSize));
}

// Opens the file for reading and says why not. What is opened is checked,
// not the name, so that nothing can be put in its place in between.
#ifdef Q_OS_UNIX
bool openRegularFile(QFile &file, const QString &path, const DescriptionFileLimits &limits,
                     QString *why)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer forever.
    const int descriptor
            = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        *why = qt_error_string(errno);
        return false;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        *why = S_ISDIR(status.st_mode) ? isFolder : notRegular;
        ::close(descriptor);
        return false;
    }
    if (status.st_size > limits.maxSize) {
        *why = tooLarge(limits);
        ::close(descriptor);
        return false;
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *why = file.errorString();
        ::close(descriptor);
        return false;
    }
    return true;
}
#else
bool openRegularFile(QFile &file, const QString &path, const DescriptionFileLimits &limits,
                     QString *why)
{
    const QFileInfo info(path);
    if (info.exists() && (info.isDir() || !info.isFile())) {
        *why = info.isDir() ? isFolder : notRegular;
        return false;
    }
    if (info.size() > limits.maxSize) {
        *why = tooLarge(limits);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    return true;
}
#endif

} // namespace

std::optional<QByteArray> readDescriptionFile(const QString &path,
                                              const DescriptionFileLimits &limits, QString *why)
{
    QFile file;
    if (!openRegularFile(file, path, limits, why))
        return std::nullopt;
    // Read to the end, which a file that grows meanwhile moves: one byte
    // more than allowed tells that it grew past the limit.
    QByteArray content;
    content.reserve(qsizetype(qMin(file.size(), limits.maxSize)));
    constexpr qint64 chunkSize = qint64(1) << 20;
    while (content.size() <= limits.maxSize) {
        const QByteArray chunk = file.read(qMin(chunkSize, limits.maxSize + 1 - content.size()));
        if (chunk.isEmpty())
            break;
        content += chunk;
    }
    if (content.size() > limits.maxSize) {
        *why = tooLarge(limits);
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return std::nullopt;
    }
    return content;
}

QString describeFileSizeLimit(qint64 bytes)
{
    constexpr qint64 mebibyte = qint64(1) << 20;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace Velmora::Generator
