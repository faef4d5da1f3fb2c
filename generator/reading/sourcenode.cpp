/*
 * Looks up members of a YAML or JSON mapping node and reads them as text or as a flag. Lookups
 * scan the member list until indexMembers() has filled a hash, so that call belongs after the last
 * member is added.
 */
#include "sourcenode.h"

namespace Velmora::Generator {

namespace {
// Below this many members a linear search is faster than hashing.
constexpr size_t indexThreshold = 12;
} // namespace

const SourceNode *SourceNode::member(const QString &key) const
{
    if (!memberIndex.isEmpty())
        return memberIndex.value(key, nullptr);
    for (const auto &[name, value] : members) {
        if (name == key)
            return value;
    }
    return nullptr;
}

QString SourceNode::stringMember(const QString &key) const
{
    const SourceNode *node = member(key);
    return node && node->isString() ? node->text : QString();
}

bool SourceNode::isTrue(const QString &key) const
{
    const SourceNode *node = member(key);
    return node && node->kind == Kind::Boolean && node->boolean();
}

void SourceNode::indexMembers()
{
    // A mapping of 11 members keeps the linear search; one of 12 gets the hash.
    if (members.size() < indexThreshold)
        return;
    memberIndex.reserve(qsizetype(members.size()));
    for (const auto &[name, value] : members)
        memberIndex.insert(name, value);
}

} // namespace Velmora::Generator
