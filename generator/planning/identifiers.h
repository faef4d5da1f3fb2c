#ifndef VELMORA_GENERATOR_IDENTIFIERS_H
#define VELMORA_GENERATOR_IDENTIFIERS_H

#include <QtCore/qhash.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>

namespace Velmora::Generator {

// Turns the names of a description into C++ identifiers. Every result is a
// valid identifier, never a C++ keyword, a Qt keyword macro or a common
// system macro, and the same name always gives the same identifier:
// - the name is split into words at every character that is not an ASCII
//   letter or digit (`-`, `_`, `$`, `@`, `.`, spaces, ...);
// - a non-ASCII character becomes a word of its own, U and its code point
//   in hexadecimal (ü is U00FC), so that distinct names stay distinct;
// - words are joined in camel case; a name that starts with a digit gets a
//   prefix (Schema, property or Value) that makes it an identifier;
// - a name that would be reserved gets a trailing underscore.
// The JSON names on the wire are never changed; collisions between two names
// that map to one identifier are settled by UniqueNames.
QString typeIdentifier(const QString &name);
QString memberIdentifier(const QString &name);
QString enumeratorIdentifier(const QString &name);

// The identifier with its first letter upper case (for setFoo from foo).
QString capitalized(const QString &identifier);

// True for C++ keywords, Qt's keyword macros and common system macros.
bool isReservedIdentifier(const QString &identifier);

// Hands out names that are unique within one scope by appending 2, 3, ...
// to a name already taken. Comparison may ignore case, for file names on
// case-insensitive file systems.
class UniqueNames
{
public:
    explicit UniqueNames(Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
        : sensitivity(sensitivity)
    {
    }

    void reserve(const QString &name) { taken.insert(key(name)); }
    bool isTaken(const QString &name) const { return taken.contains(key(name)); }
    QString claim(const QString &name);

private:
    QString key(const QString &name) const
    {
        return sensitivity == Qt::CaseSensitive ? name : name.toLower();
    }

    Qt::CaseSensitivity sensitivity;
    QSet<QString> taken;
    // The number each name reached: names are never given back, so those
    // below it stay taken, and many names that read alike take linear time.
    QHash<QString, int> nextNumber;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_IDENTIFIERS_H
