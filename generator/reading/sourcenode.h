#ifndef VELMORA_GENERATOR_SOURCENODE_H
#define VELMORA_GENERATOR_SOURCENODE_H

#include "diagnostics.h"

#include <QtCore/qhash.h>
#include <QtCore/qstring.h>

#include <utility>
#include <vector>

namespace Velmora::Generator {

// One node of a YAML or JSON document, typed by the YAML 1.2 core schema:
// plain scalars become null, booleans or numbers where they read as such,
// quoted and block scalars are always strings. Nodes belong to their
// SourceDocument and are never changed once it is read.
class SourceNode
{
public:
    enum class Kind { Null, Boolean, Number, String, Sequence, Mapping };

    Kind kind = Kind::Null;
    SourcePosition position;
    // The scalar's text as written (for a number, its digits).
    QString text;
    std::vector<const SourceNode *> items;
    std::vector<std::pair<QString, const SourceNode *>> members;

    bool isMapping() const { return kind == Kind::Mapping; }
    bool isSequence() const { return kind == Kind::Sequence; }
    bool isString() const { return kind == Kind::String; }
    bool isScalar() const { return kind != Kind::Sequence && kind != Kind::Mapping; }

    // The value under key in a mapping, or null.
    const SourceNode *member(const QString &key) const;
    // The value under key when it is a string, else an empty text.
    QString stringMember(const QString &key) const;
    // True only for a boolean member that reads true.
    bool isTrue(const QString &key) const;
    double number() const { return text.toDouble(); }
    bool boolean() const { return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

    // Builds the index that makes member() constant-time on large mappings.
    void indexMembers();

private:
    QHash<QString, const SourceNode *> memberIndex;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_SOURCENODE_H
