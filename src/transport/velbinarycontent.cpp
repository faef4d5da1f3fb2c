/*
 * Holds either ready bytes or a file element; fromFile, set by the second constructor, picks the
 * source.
 */
#include <Velmora/velbinarycontent.h>

namespace Velmora {

VelBinaryContent::VelBinaryContent(const QByteArray &bytes) : content(bytes) { }

VelBinaryContent::VelBinaryContent(const VelHttpFileElement &file) : file(file), fromFile(true) { }

QByteArray VelBinaryContent::bytes() const
{
    return fromFile ? file.loadFromLocalFile() : content;
}

} // namespace Velmora
