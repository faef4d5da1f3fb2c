#ifndef VELBINARYCONTENT_H
#define VELBINARYCONTENT_H

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>

namespace Velmora {

/*!
    \class Velmora::VelBinaryContent
    The bytes of a binary request body: given directly, or read from a local
    file when the request is built.

    A generated operation whose body is binary (application/octet-stream,
    an image, any media type without structure) takes a VelBinaryContent,
    so that a caller can pass a QByteArray or a VelHttpFileElement alike.
    The file is read by bytes(), not when the content is constructed; it is
    read whole into memory. Copies are cheap: both the byte array and the
    file element are implicitly shared.

    \sa VelHttpFileElement
*/
class VELMORA_EXPORT VelBinaryContent
{
public:
    /*! Constructs an empty body. */
    VelBinaryContent() = default;
    /*! Constructs a body of \a bytes. */
    VelBinaryContent(const QByteArray &bytes);
    /*! Constructs a body of the content of the local file that \a file names. */
    VelBinaryContent(const VelHttpFileElement &file);

    /*!
        Returns \c true when the body comes from a local file.
    */
    bool isFromFile() const { return fromFile; }

    /*!
        Returns the bytes of the body. A body from a file reads the file
        now, through VelHttpFileElement::loadFromLocalFile(): a file that
        cannot be read gives an empty array (and the debug message that
        function logs).
    */
    QByteArray bytes() const;

private:
    QByteArray content;
    VelHttpFileElement file;
    bool fromFile = false;
};

} // namespace Velmora

#endif // VELBINARYCONTENT_H
