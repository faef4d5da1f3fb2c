#ifndef VELJSONREADER_H
#define VELJSONREADER_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearrayview.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qarraydata.h>
#include <QtCore/qstring.h>

/*!
    \file veljsonreader.h
    Velmora::VelJsonReader, a reader that walks JSON text value by value.
*/

namespace Velmora {

/*!
    \class Velmora::VelJsonReader
    Reads JSON text value by value, straight from its UTF-8 bytes, without
    building a document first.

    Generated models decode a response with it (through
    Velmora::ModelJson::decodeJsonText()): each object hands its members to
    the reader one by one, strings become QString values directly and only
    the members a schema does not describe are built into QJsonValue
    values. Every value it reads is exactly the one QJsonDocument::fromJson()
    gives for the same text: numbers are integers or doubles by Qt's rule,
    strings hold the same characters, escape sequences and unescaped control
    characters included, and a repeated key within an object keeps its last
    value.

    The reader takes no shortcut where it could differ from Qt's parser:
    text that Qt would refuse, and text that Qt reads by rules of its own
    (numbers such as \c 1. or \c .5, escapes of non-ASCII bytes, keys with
    escape sequences or characters from U+E000 on, nesting deeper than
    maxDepth()), makes it fail. After a failure hasFailed() is \c true,
    every further read returns nothing, and the caller reads the text with
    QJsonDocument instead, which then reports or reads it as it always
    does.

    A value of another type than the one asked for is not a failure: the
    read returns \c false and leaves the reader where it was, so that the
    caller can read the value in another way.

    The text must outlive the reader; keys are handed out as views into it.
    A reader is a small object on the stack, used by one thread at a time.

    The strings that readString() returns share blocks of memory: the
    reader writes their characters one after the other into blocks of
    8 KiB, and a block is freed when the last string in it and the reader
    are gone. Decoding thousands of strings then costs a few allocations,
    and freeing them as few. Such a string is an ordinary QString: copies
    share it, and changing one copies its characters out first. A string
    kept on its own keeps its whole block, 8 KiB at most; QString::squeeze()
    gives it memory of its own. Strings of more than maxSlabString() bytes,
    and empty strings, have memory of their own from the start.

    \code
    Velmora::VelJsonReader reader(body);
    if (reader.enterObject()) {
        QByteArrayView key;
        while (reader.nextMember(key)) {
            QString text;
            if (key == "name" && reader.readString(text))
                name = text;
            else
                others.insert(QString::fromUtf8(key), reader.readValue());
        }
    }
    const bool complete = reader.atEnd(); // false after a failure, too
    \endcode
*/
class VELMORA_EXPORT VelJsonReader
{
public:
    /*! The type of the next value. */
    enum class Type : quint8 {
        Invalid, //!< no value: the end of the text, text that is not JSON, or a failure
        Null, //!< \c null
        Bool, //!< \c true or \c false
        Number, //!< a number
        String, //!< a string
        Array, //!< an array
        Object, //!< an object
    };

    /*! A place in the text to come back to with rewind(). */
    struct Bookmark
    {
        qsizetype offset = 0; //!< the position in the text
        int depth = 0; //!< the number of arrays and objects entered there
    };

    /*! Constructs a reader at the start of \a json, UTF-8 text. */
    explicit VelJsonReader(QByteArrayView json) noexcept;
    /*!
        Destroys the reader. The strings it returned stay valid: each keeps
        the block its characters are in.
    */
    ~VelJsonReader();
    VelJsonReader(const VelJsonReader &) = delete;
    VelJsonReader &operator=(const VelJsonReader &) = delete;

    /*!
        The longest string, in bytes of JSON text, that readString() writes
        into a shared block; longer ones get a block of their own.
    */
    static constexpr qsizetype maxSlabString() { return 512; }

    /*!
        The deepest nesting of arrays and objects that the reader reads
        itself; deeper text makes it fail.
    */
    static constexpr int maxDepth() { return 512; }

    /*!
        Returns the type of the value at the current place, after any white
        space, without reading it. A character that cannot start a JSON
        value makes the reader fail.
    */
    Type type() noexcept;

    /*! Returns \c true once the reader has failed; it then reads nothing more. */
    bool hasFailed() const noexcept { return failed; }

    /*!
        Marks the text as unreadable: hasFailed() is \c true afterwards and
        every further read returns nothing.
    */
    void fail() noexcept;

    /*! Returns the current place, for rewind(). */
    Bookmark bookmark() const noexcept;

    /*!
        Goes back to \a place, taken with bookmark() before a value was
        read, so that the value can be read again (with readValue(), for
        instance). Does nothing after a failure.
    */
    void rewind(const Bookmark &place) noexcept;

    /*!
        Returns \c true when nothing but white space remains and the reader
        has not failed: the text held exactly one value.
    */
    bool atEnd() noexcept;

    /*!
        Enters the object at the current place.

        \return \c false, reading nothing, when the value is not an object.
    */
    bool enterObject() noexcept;

    /*!
        Moves to the next member of the object entered last and sets \a key
        to its name: the UTF-8 bytes within the text, starting just after
        the opening quote, so that the text of the whole member starts one
        byte before the key. The member's value is read next.

        \return \c false at the end of the object, which it leaves, or after
        a failure.
    */
    bool nextMember(QByteArrayView &key) noexcept;

    /*!
        Enters the array at the current place.

        \return \c false, reading nothing, when the value is not an array.
    */
    bool enterArray() noexcept;

    /*!
        Moves to the next item of the array entered last; the item is read
        next.

        \return \c false at the end of the array, which it leaves, or after a
        failure.
    */
    bool nextItem() noexcept;

    /*!
        Reads \c null.
        \return \c false, reading nothing, when the value is not null.
    */
    bool readNull() noexcept;

    /*!
        Reads \c true or \c false into \a value.
        \return \c false, reading nothing, when the value is not a boolean.
    */
    bool readBool(bool &value) noexcept;

    /*!
        Reads a number into \a value: an integer when it is a whole number
        within the range of qint64, otherwise a double, as Qt's parser
        stores it.
        \return \c false, reading nothing, when the value is not a number.
    */
    bool readNumber(QJsonValue &value);

    /*!
        Reads a string into \a value. Its characters are in a block it
        shares with the other strings this reader returned (see the class
        description), unless it is empty or long.
        \return \c false, reading nothing, when the value is not a string.
    */
    bool readString(QString &value);

    /*!
        Reads a string into \a value as a JSON value that shares its data
        with the values of the same text this reader handed out before: the
        few values of an enumeration, read thousands of times in a large
        response, then take the memory of one. The value is the one
        readValue() gives.
        \return \c false, reading nothing, when the value is not a string.
    */
    bool readSharedString(QJsonValue &value);

    /*!
        Reads the value at the current place, whatever its type, arrays and
        objects with everything in them.
        \return the value; QJsonValue::Undefined after a failure.
    */
    QJsonValue readValue();

    /*!
        Passes over the value at the current place, whatever its type,
        checking it as it reads it: it is then text that QJsonDocument
        reads. Keys within it may be any string.
        \return the text of the value; an empty view after a failure.
    */
    QByteArrayView skipValue();

private:
    // Hidden, so that the reader's own calls are direct and can be inlined.
    Q_DECL_HIDDEN Type typeHere() noexcept;
    Q_DECL_HIDDEN const char *stringClose(bool &plain, bool &ascii) noexcept;
    Q_DECL_HIDDEN QString stringText(const char *close, bool plain, bool ascii);
    Q_DECL_HIDDEN QString keptStringText(const char *close, bool plain, bool ascii);
    Q_DECL_HIDDEN QString readEscapedString(const char *end);
    Q_DECL_HIDDEN char16_t *decodeEscapes(char16_t *out, const char *close) noexcept;
    Q_DECL_HIDDEN char16_t *slabSpace(qsizetype units);
    Q_DECL_HIDDEN QString slabString(qsizetype size) noexcept;
    Q_DECL_HIDDEN void releaseSlab() noexcept;
    Q_DECL_HIDDEN bool escapesAreValid(const char *close) noexcept;
    Q_DECL_HIDDEN bool skipString() noexcept;
    Q_DECL_HIDDEN bool nextElement(char close) noexcept;
    Q_DECL_HIDDEN bool atKey() noexcept;
    Q_DECL_HIDDEN QJsonValue valueHere();
    Q_DECL_HIDDEN QJsonValue readArrayValue();
    Q_DECL_HIDDEN QJsonValue readObjectValue();
    Q_DECL_HIDDEN QByteArrayView skipHere();
    Q_DECL_HIDDEN bool readNumberHere(QJsonValue &value);
    Q_DECL_HIDDEN bool readStringHere(QString &value, bool kept);
    Q_DECL_HIDDEN bool readLiteral(const char *word, qsizetype size) noexcept;
    Q_DECL_HIDDEN void skipSpace() noexcept;
    Q_DECL_HIDDEN const char *stringEnd(bool &plain, bool &ascii) noexcept;
    Q_DECL_HIDDEN bool enter() noexcept;
    Q_DECL_HIDDEN void failHere() noexcept;

    // The values readSharedString() handed out, by the bytes of their text
    // without escapes; replaced in turn when all are taken.
    struct SharedString
    {
        QByteArrayView text;
        QJsonValue value = QJsonValue(QJsonValue::Undefined); // undefined while free
    };
    static constexpr int sharedCount = 8;
    SharedString shared[sharedCount];
    int nextShared = 0;

    // The block that readString() writes strings into: 8 KiB with its
    // header. The reader holds one reference on it, each string one more.
    static constexpr qsizetype slabUnits = (8192 - 32) / sizeof(char16_t);
    QArrayData *slab = nullptr;
    char16_t *slabNext = nullptr;
    qsizetype slabLeft = 0;

    const char *begin;
    const char *cursor;
    const char *end;
    int depth = 0;
    // True just after a bracket that opens an array or object: the next
    // item or member needs no comma.
    bool first = false;
    bool failed = false;
};

} // namespace Velmora

#endif // VELJSONREADER_H
