/*
 * Maps names to identifiers in three steps: words() splits a name, joinCamel() joins the pieces
 * and finish() repairs a result C++ would not accept. The three public functions differ only in
 * the case of the first letter and in the prefix they hand to finish(). These steps remember
 * nothing from one name to the next, so different names can end as the same identifier.
 * UniqueNames::claim() settles that separately; its results depend on what was claimed or reserved
 * before, so stable output needs a stable order of calls.
 */
#include "identifiers.h"

#include <QtCore/qstringlist.h>

namespace Velmora::Generator {

namespace {

// Spelled out for ASCII because Unicode-aware tests would also accept letters such as ü, which
// words() has to encode instead.
bool isAsciiAlnum(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "pet-größe" gives pet, gr, U00F6, U00DF and e: the hyphen only ends a word, while ö and ß end
// one and add one of their own.
QStringList words(const QString &name)
{
    QStringList result;
    QString current;
    // Code points, not UTF-16 units: a character beyond U+FFFF is a surrogate pair in a QString
    // and would otherwise become two words. The four digits below are a minimum, so U+1F600
    // becomes U1F600.
    const QList<uint> codePoints = name.toUcs4();
    for (uint c : codePoints) {
        if (isAsciiAlnum(c)) {
            current.append(QChar(char16_t(c)));
            continue;
        }
        if (!current.isEmpty())
            result.append(current);
        current.clear();
        if (c > 127)
            result.append(QStringLiteral("U%1").arg(qint64(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    // The last word has no separator after it to push it into the result.
    if (!current.isEmpty())
        result.append(current);
    return result;
}

// Digits have no case and do not count against a word, so ID2 is all upper case.
bool isAllUpper(const QString &word)
{
    for (QChar c : word) {
        if (c.isLower())
            return false;
    }
    return true;
}

// With lowerFirst, a first word in capitals is lowered whole and another only in its first letter:
// "URL-path" becomes urlPath and "PetName" petName. Later words keep their inner case, so "pet_ID"
// becomes petID.
QString joinCamel(const QStringList &parts, bool lowerFirst)
{
    QString result;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString word = parts.at(i);
        if (i == 0 && lowerFirst)
            word = isAllUpper(word) ? word.toLower() : word.left(1).toLower() + word.mid(1);
        else
            word = capitalized(word);
        result += word;
    }
    return result;
}

// The order matters: the digit test reads the first character, so the empty case has to leave
// first, and the reserved check comes last to judge the final spelling. "3d" becomes Schema3d as a
// type, and a member named "class" becomes class_.
QString finish(QString identifier, const QString &prefix)
{
    if (identifier.isEmpty())
        return prefix;
    if (identifier.front().isDigit())
        identifier = prefix + capitalized(identifier);
    if (isReservedIdentifier(identifier))
        identifier += u'_';
    return identifier;
}

} // namespace

QString capitalized(const QString &identifier)
{
    if (identifier.isEmpty())
        return identifier;
    return identifier.left(1).toUpper() + identifier.mid(1);
}

QString typeIdentifier(const QString &name)
{
    return finish(joinCamel(words(name), false), QStringLiteral("Schema"));
}

QString memberIdentifier(const QString &name)
{
    return finish(joinCamel(words(name), true), QStringLiteral("property"));
}

// Signs and points are dropped like other separators: "1.5" becomes Value15, and both "1" and "-1"
// become Value1.
QString enumeratorIdentifier(const QString &name)
{
    return finish(joinCamel(words(name), false), QStringLiteral("Value"));
}

// The comparison is case-sensitive: class is reserved, Class is not. Entries with an underscore
// matter only for names passed in directly, as joinCamel() never produces one.
bool isReservedIdentifier(const QString &identifier)
{
    // Built on the first call and then shared; C++ makes this initialization thread-safe.
    static const QSet<QString> reserved = [] {
        QSet<QString> names;
        const char *const list[] = {
            // C++ keywords and alternative tokens.
            "alignas",
            "alignof",
            "and",
            "and_eq",
            "asm",
            "auto",
            "bitand",
            "bitor",
            "bool",
            "break",
            "case",
            "catch",
            "char",
            "char8_t",
            "char16_t",
            "char32_t",
            "class",
            "compl",
            "concept",
            "const",
            "consteval",
            "constexpr",
            "constinit",
            "const_cast",
            "continue",
            "co_await",
            "co_return",
            "co_yield",
            "decltype",
            "default",
            "delete",
            "do",
            "double",
            "dynamic_cast",
            "else",
            "enum",
            "explicit",
            "export",
            "extern",
            "false",
            "final",
            "float",
            "for",
            "friend",
            "goto",
            "if",
            "import",
            "inline",
            "int",
            "long",
            "module",
            "mutable",
            "namespace",
            "new",
            "noexcept",
            "not",
            "not_eq",
            "nullptr",
            "operator",
            "or",
            "or_eq",
            "override",
            "private",
            "protected",
            "public",
            "register",
            "reinterpret_cast",
            "requires",
            "return",
            "short",
            "signed",
            "sizeof",
            "static",
            "static_assert",
            "static_cast",
            "struct",
            "switch",
            "template",
            "this",
            "thread_local",
            "throw",
            "true",
            "try",
            "typedef",
            "typeid",
            "typename",
            "union",
            "unsigned",
            "using",
            "virtual",
            "void",
            "volatile",
            "wchar_t",
            "while",
            "xor",
            "xor_eq",
            // Qt's keyword macros and type names generated code uses unqualified.
            "signals",
            "slots",
            "emit",
            "foreach",
            "forever",
            "qint8",
            "qint16",
            "qint32",
            "qint64",
            "quint8",
            "quint16",
            "quint32",
            "quint64",
            "qreal",
            "qsizetype",
            "uchar",
            "ushort",
            "uint",
            "ulong",
            // Macros of common system headers and compilers.
            "NULL",
            "TRUE",
            "FALSE",
            "EOF",
            "errno",
            "assert",
            "stdin",
            "stdout",
            "stderr",
            "linux",
            "unix",
            "i386",
            "major",
            "minor",
            "offsetof",
            "setjmp",
            "va_arg",
            // Operations every generated model has.
            "asJson",
            "asJsonObject",
            "asJsonValue",
            "fromJson",
            "fromJsonObject",
            "fromJsonValue",
            "isSet",
            "isValid",
            "invalidReason",
            "requestJsonObject",
            "requestJsonValue",
            "otherMembers",
            "setOtherMembers",
            "kind",
            "clear",
            // What Q_GADGET declares in a class with a meta-object.
            "staticMetaObject",
        };
        for (const char *name : list)
            names.insert(QString::fromLatin1(name));
        return names;
    }();
    return reserved.contains(identifier);
}

// Claiming Pet three times gives Pet, Pet2 and Pet3. When case is ignored, pet after Pet gives
// pet2: only the lookup is lowered, the returned name keeps its spelling.
QString UniqueNames::claim(const QString &name)
{
    QString candidate = name;
    int n = nextNumber.value(key(name), 2);
    if (taken.contains(key(candidate))) {
        // Skips numbers taken by other means: if Pet2 was reserved, the second Pet becomes Pet3,
        // and 4 is stored as the next number to try.
        for (candidate = name + QString::number(n); taken.contains(key(candidate));)
            candidate = name + QString::number(++n);
        nextNumber.insert(key(name), n + 1);
    }
    taken.insert(key(candidate));
    return candidate;
}

} // namespace Velmora::Generator
