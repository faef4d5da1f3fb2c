#ifndef VELOTHERMEMBERS_H
#define VELOTHERMEMBERS_H

#include <Velmora/velmora_global.h>

#include <QtCore/qatomic.h>
#include <QtCore/qbytearray.h>
#include <QtCore/qbytearrayview.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>

/*!
    \file velothermembers.h
    Velmora::VelOtherMembers, the members of a JSON object that a generated
    model's schema does not describe.
*/

namespace Velmora {

/*!
    \class Velmora::VelOtherMembers
    The members of a JSON object that the schema of a generated model does
    not describe, kept as received so that they are written back unchanged.

    It reads as a QJsonObject. A model decoded straight from the bytes of a
    response (Velmora::ModelJson::decodeJsonText()) keeps the text of these
    members as it came and parses it with QJsonDocument the first time the
    object is asked for (object(), isEmpty() aside); most clients never ask,
    and pay neither the time nor the memory of the parsed form. The parsed
    object is the very one QJsonDocument gives for the whole JSON object,
    less the described members: the same values, the same order, the last
    value of a repeated key.

    Reading is safe from several threads at once: the first reader parses,
    the others wait for it. Changing it needs exclusive access, as for any
    Qt value.
*/
class VELMORA_EXPORT VelOtherMembers
{
public:
    /*! Constructs an empty set of members. */
    VelOtherMembers() = default;
    /*! Constructs the members of \a object. */
    VelOtherMembers(const QJsonObject &object); // NOLINT(google-explicit-constructor)
    /*! Constructs a copy of \a other. */
    VelOtherMembers(const VelOtherMembers &other);
    /*! Constructs the members of \a other, which is then empty. */
    VelOtherMembers(VelOtherMembers &&other) noexcept;
    /*! Assigns a copy of \a other and returns a reference to these members. */
    VelOtherMembers &operator=(const VelOtherMembers &other);
    /*!
        Takes over the members of \a other, which is then empty, and returns a
        reference to these members.
    */
    VelOtherMembers &operator=(VelOtherMembers &&other) noexcept;
    /*! Replaces the members by those of \a object and returns a reference to them. */
    VelOtherMembers &operator=(const QJsonObject &object);
    /*! Destroys the members. */
    ~VelOtherMembers();

    /*! Returns the members as a JSON object, parsing received text first. */
    const QJsonObject &object() const;
    /*! Returns object(). */
    operator const QJsonObject &() const { return object(); } // NOLINT

    /*! Returns \c true when there is no member. */
    bool isEmpty() const;

    /*!
        Returns \c true when every key of object(), as QJsonObject hands it
        out, is the key the object is ordered by. A key that Qt's parser
        stored as UTF-8 beginning with U+FEFF is not: QString::fromUtf8()
        drops that character. Text received from a reader never holds such
        a key, and is not searched.
    */
    bool keysAsStored() const;

    /*! Removes the member \a key, if there is one. */
    void remove(const QString &key);

    /*!
        Adds \a member, the text of one member as received (\c "key":value),
        which must be valid JSON that QJsonDocument reads. A key that is
        there already takes the new value.
    */
    void appendReceived(QByteArrayView member);

private:
    enum State : int { Parsed, Received, Parsing };

    void parse() const;

    // Parsed: members holds everything. Received: received holds the
    // members' text, joined by commas, and members is empty. Parsing: one
    // reader is turning received into members.
    mutable QJsonObject members;
    QByteArray received;
    // Whether every member came as received text.
    bool onlyReceived = true;
    mutable QAtomicInt state = Parsed;
};

} // namespace Velmora

#endif // VELOTHERMEMBERS_H
