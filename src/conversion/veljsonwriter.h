#ifndef VELJSONWRITER_H
#define VELJSONWRITER_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qbytearrayview.h>
#include <QtCore/qstring.h>

/*!
    \file veljsonwriter.h
    Velmora::VelJsonWriter, a writer of compact JSON text value by value.
*/

QT_BEGIN_NAMESPACE
class QJsonArray;
class QJsonObject;
class QJsonValue;
QT_END_NAMESPACE

namespace Velmora {

/*!
    \class Velmora::VelJsonWriter
    Writes compact JSON text value by value into one byte array, without
    building a QJsonObject or QJsonArray first.

    Generated models encode themselves with it (through
    Velmora::ModelJson::jsonBytes()). The text is byte for byte what
    QJsonDocument::toJson() with QJsonDocument::Compact writes for the same
    values: no white space, strings escaped as Qt escapes them (a quote, a
    backslash and control characters; a lone surrogate as \c \\uXXXX),
    integers in decimal, doubles in their shortest form and \c null for an
    infinite or NaN double. The order of the members of an object is the
    caller's: Qt writes them in the order of their keys.

    Commas between items and members are written by the writer; a member is
    a key() followed by exactly one value. A writer is used by one thread at
    a time.

    \code
    Velmora::VelJsonWriter writer;
    writer.beginObject();
    writer.key("id");
    writer.writeInteger(7);
    writer.key("name");
    writer.writeString(u"Rex");
    writer.endObject();
    const QByteArray json = writer.takeBytes(); // {"id":7,"name":"Rex"}
    \endcode
*/
class VELMORA_EXPORT VelJsonWriter
{
public:
    /*! Constructs a writer with no text. */
    VelJsonWriter() = default;

    /*! Returns the text written so far and leaves the writer empty. */
    QByteArray takeBytes();

    /*! Starts an object. */
    void beginObject();
    /*! Ends the object started last. */
    void endObject();
    /*! Starts an array. */
    void beginArray();
    /*! Ends the array started last. */
    void endArray();

    /*! Writes the key of the next member, \a utf8 in UTF-8, escaped as needed. */
    void key(QByteArrayView utf8);
    /*! Writes the key of the next member, \a name, escaped as needed. */
    void key(QStringView name);

    /*! Writes \c null. */
    void writeNull();
    /*! Writes \c true or \c false. */
    void writeBool(bool value);
    /*! Writes \a value in decimal. */
    void writeInteger(qint64 value);
    /*! Writes \a value in its shortest form; \c null when it is infinite or NaN. */
    void writeDouble(double value);
    /*! Writes \a value as a JSON string. */
    void writeString(QStringView value);
    /*!
        Writes \a value as a JSON string; it holds only ASCII characters
        (such as base64 text).
    */
    void writeLatin1String(QByteArrayView value);
    /*!
        Writes \a value with everything in it; \c null for
        QJsonValue::Undefined, as QJsonDocument writes an undefined item.
    */
    void writeValue(const QJsonValue &value);
    /*! Writes \a object, its members in its own order. */
    void writeObject(const QJsonObject &object);
    /*! Writes \a array. */
    void writeArray(const QJsonArray &array);

private:
    // Hidden, so that the writer's own calls are direct and can be inlined.
    Q_DECL_HIDDEN void separate();
    Q_DECL_HIDDEN char *grow(qsizetype count);
    Q_DECL_HIDDEN void append(const char *text, qsizetype count);
    Q_DECL_HIDDEN void appendEscaped(QStringView text);
    Q_DECL_HIDDEN void appendEscaped(QByteArrayView utf8);
    Q_DECL_HIDDEN void writeValueHere(const QJsonValue &value);
    Q_DECL_HIDDEN void writeObjectHere(const QJsonObject &object);
    Q_DECL_HIDDEN void writeArrayHere(const QJsonArray &array);

    QByteArray buffer;
    qsizetype size = 0;
    // True when the next item or member needs a comma before it.
    bool comma = false;
};

} // namespace Velmora

#endif // VELJSONWRITER_H
