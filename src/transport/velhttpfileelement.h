#ifndef VELHTTPFILEELEMENT_H
#define VELHTTPFILEELEMENT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>

/*!
    \file velhttpfileelement.h
    Velmora::VelHttpFileElement, a file on the local file system that a
    request sends or a response delivers.
*/

namespace Velmora {

class VelHttpFileElementPrivate;

/*!
    \class Velmora::VelHttpFileElement
    A file on the local file system: one to upload as a multipart part, one
    received as a response body, or the storage behind a file-typed value.

    An element does not hold the file's content. It names the local file
    (filename()), the request variable the file travels under
    (variableName()), its media type (mimeType()) and whether the file is
    temporary. Content is read and written through the element:
    loadFromLocalFile() and saveToLocalFile(), and the string and JSON forms
    built on them that the conversion functions use for file-typed values.

    VelHttpRequestInput::addFile() builds the elements of an upload;
    VelHttpRequestWorker::parseResponse() creates a temporary element for a
    received file and hands it back in its map of files.

    VelHttpFileElement is an implicitly shared value class: copies share one
    record until one of them is changed. A temporary element removes its
    file when the last element that holds it as temporary goes, copies and
    elements detached from them by a setter included, so a received file
    stays on disk exactly as long as some element still refers to it. An
    element that is not temporary never removes its file.

    Nothing throws. Loading reports failure as an empty byte array (an empty
    file and a missing one look alike), saving as \c false; both write a
    debug message saying what failed. Copies that share a record may be
    copied and destroyed in different threads; one element must not be used
    from two threads at once, and file access is unlocked: two elements
    naming one file see each other's writes and removals.

    \sa VelHttpRequestInput::addFile(), VelHttpRequestWorker::parseResponse()
*/
class VELMORA_EXPORT VelHttpFileElement
{
public:
    /*!
        Constructs an element that names no file; isSet() is \c false.
    */
    VelHttpFileElement();
    /*!
        Constructs an element for the local file \a localFilename, with no
        variable name, no media type and not temporary.

        The file need not exist; the name is fixed for the element's life
        and changes only when another element is assigned to it.
    */
    explicit VelHttpFileElement(const QString &localFilename);
    /*!
        Constructs a copy of \a other that shares its record.
    */
    VelHttpFileElement(const VelHttpFileElement &other);
    /*!
        Constructs an element that takes over the record of \a other.

        The moved-from \a other holds no record afterwards: it may only be
        assigned to or destroyed.
    */
    VelHttpFileElement(VelHttpFileElement &&other) noexcept;
    /*!
        Makes this element share the record of \a other and returns a
        reference to it.

        When this element was the last holder of a temporary file, the file
        is removed at once.
    */
    VelHttpFileElement &operator=(const VelHttpFileElement &other);
    /*!
        Exchanges the records of this element and \a other and returns a
        reference to this element.

        The old record, and with it a temporary file, lives on in \a other.
    */
    VelHttpFileElement &operator=(VelHttpFileElement &&other) noexcept;
    /*!
        Destroys the element; the last holder of a temporary file removes it
        when it still exists. Removal is silent, and a file that was never
        written or is already gone is no error.
    */
    ~VelHttpFileElement();

    /*!
        Exchanges the records of this element and \a other; never fails.
    */
    void swap(VelHttpFileElement &other) noexcept { d.swap(other.d); }

    /*!
        Sets the name of the request variable (the multipart form field) that
        the file is sent under to \a name.
    */
    void setVariableName(const QString &name);
    /*!
        Sets the media type of the content to \a mimeType.

        A multipart upload with an empty type announces
        \c application/octet-stream.
    */
    void setMimeType(const QString &mimeType);
    /*!
        Sets whether the local file is removed when the last element holding
        it as temporary goes to \a temporary.

        Clearing the flag on the only element that holds the file keeps the
        file; while other elements still hold it as temporary, they remove
        it when the last of them goes.
    */
    void setTemporary(bool temporary);

    /*!
        The name of the request variable the file is sent under.
    */
    QString variableName() const;
    /*!
        The path of the local file, as given to the constructor.
    */
    QString filename() const;
    /*!
        The media type of the content.
    */
    QString mimeType() const;
    /*!
        Whether the local file is removed when the last element holding it
        goes.
    */
    bool isTemporary() const;
    /*!
        The file name a multipart part announces: the last component of
        filename(), without directories (\c report.pdf for
        \c /tmp/in/report.pdf).
    */
    QString requestFilename() const;
    /*!
        Whether the element names a local file, that is filename() is not
        empty. Whether the file exists plays no part.
    */
    bool isSet() const;

    /*!
        The whole content of the local file.

        Returns an empty byte array, after the debug message "Local filename
        is empty, skipping reading.", when the element names no file, and
        after "Failed to open the file %s" with the file name when the file
        does not exist or cannot be opened for reading.
    */
    QByteArray loadFromLocalFile() const;
    /*!
        Writes \a data as the whole content of the local file, creating it
        or emptying an existing one.

        \return \c true when every byte was written and flushed. On failure
        returns \c false after a debug message: "Local filename is empty,
        skipping save." when the element names no file, "Failed to create
        the file" followed by the file name when it cannot be opened for
        writing (a missing directory is not created), and "Failed to write
        data to the file" followed by the file name when not all bytes
        reached it; the file is then left as the failed write left it. An
        empty \a data empties the file and succeeds. The temporary flag
        plays no part.
    */
    bool saveToLocalFile(const QByteArray &data);

    /*!
        The content of the local file decoded as UTF-8; empty when it cannot
        be read (see loadFromLocalFile()).
    */
    QString asJson() const;
    /*!
        The content of the local file as a JSON object value.

        Content that is not a JSON object (an array, a scalar, invalid JSON,
        an empty or unreadable file) gives an empty object; nothing is logged
        beyond what loadFromLocalFile() logs.
    */
    QJsonValue asJsonValue() const;
    /*!
        Writes the UTF-8 encoding of \a value as the content of the local
        file; returns the result of saveToLocalFile().
    */
    bool fromStringValue(const QString &value);
    /*!
        Writes \a value as a compact JSON object document into the local
        file; returns the result of saveToLocalFile().

        A value that is not an object is written as the empty object
        `{}`.
    */
    bool fromJsonValue(const QJsonValue &value);

private:
    QSharedDataPointer<VelHttpFileElementPrivate> d;
};

/*!
    \relates VelHttpFileElement
    Returns whether \a lhs and \a rhs have equal variable names, file
    names, media types and temporary flags.

    Strings compare as QString does, so a null text equals an empty one; two
    default-constructed elements are equal, two that differ only in the
    temporary flag are not.
*/
VELMORA_EXPORT bool comparesEqual(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs);
/*!
    \relates VelHttpFileElement
    Returns whether \a lhs and \a rhs are equal, as comparesEqual() decides.
*/
inline bool operator==(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs)
{
    return comparesEqual(lhs, rhs);
}
/*!
    \relates VelHttpFileElement
    Returns whether \a lhs and \a rhs differ, as comparesEqual() decides.
*/
inline bool operator!=(const VelHttpFileElement &lhs, const VelHttpFileElement &rhs)
{
    return !comparesEqual(lhs, rhs);
}

} // namespace Velmora

Q_DECLARE_SHARED(Velmora::VelHttpFileElement)
Q_DECLARE_METATYPE(Velmora::VelHttpFileElement)

#endif // VELHTTPFILEELEMENT_H
