#ifndef VELMORA_GENERATOR_DESCRIPTIONFILE_H
#define VELMORA_GENERATOR_DESCRIPTIONFILE_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <optional>

namespace Velmora::Generator {

// The limits on what the generator reads from disk. A description fetched
// from a third party decides which files its references name, so only
// regular files are read (a device such as /dev/zero or a FIFO never ends
// or never starts), and none larger than maxSize bytes.
struct DescriptionFileLimits
{
    // Real descriptions reach about 100 MiB.
    static constexpr qint64 defaultMaxSize = qint64(256) << 20;

    qint64 maxSize = defaultMaxSize;
};

// The content of the regular file at path, or nothing with why set to the
// reason in words ("No such file or directory", "it is not a regular file
// but a device, FIFO or socket", ...). A file that grows past the limit
// while it is read is refused too.
std::optional<QByteArray> readDescriptionFile(const QString &path,
                                              const DescriptionFileLimits &limits, QString *why);

// The limit in words, as the messages about it give it ("256 MiB").
QString describeFileSizeLimit(qint64 bytes);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_DESCRIPTIONFILE_H
