#include <Velmora/velothermembers.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qthread.h>

#include <algorithm>
#include <utility>

namespace Velmora {

namespace {

QJsonObject parsedMembers(QByteArrayView text)
{
    QByteArray object;
    object.reserve(text.size() + 2);
    object += '{';
    object += text;
    object += '}';
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(object, &error);
    // The reader hands over only text that Qt's parser reads.
    Q_ASSERT(error.error == QJsonParseError::NoError);
    return document.object();
}

} // namespace

VelOtherMembers::VelOtherMembers(const QJsonObject &object)
    : members(object), onlyReceived(object.isEmpty())
{
}

// A copy takes the parsed members once they are there, else the text, which
// a reader parsing at the same time leaves alone.
VelOtherMembers::VelOtherMembers(const VelOtherMembers &other) : onlyReceived(other.onlyReceived)
{
    if (other.state.loadAcquire() == Parsed) {
        members = other.members;
    } else {
        received = other.received;
        state.storeRelaxed(Received);
    }
}

VelOtherMembers &VelOtherMembers::operator=(const VelOtherMembers &other)
{
    if (this != &other) {
        VelOtherMembers copy(other);
        members = copy.members;
        received = copy.received;
        onlyReceived = copy.onlyReceived;
        state.storeRelaxed(copy.state.loadRelaxed());
    }
    return *this;
}

// Moving needs exclusive access to other, as any change does.
VelOtherMembers::VelOtherMembers(VelOtherMembers &&other) noexcept
    : members(std::exchange(other.members, QJsonObject())),
      received(std::exchange(other.received, QByteArray())),
      onlyReceived(std::exchange(other.onlyReceived, true)),
      state(other.state.fetchAndStoreRelaxed(Parsed))
{
}

VelOtherMembers &VelOtherMembers::operator=(VelOtherMembers &&other) noexcept
{
    if (this != &other) {
        members = std::exchange(other.members, QJsonObject());
        received = std::exchange(other.received, QByteArray());
        onlyReceived = std::exchange(other.onlyReceived, true);
        state.storeRelaxed(other.state.fetchAndStoreRelaxed(Parsed));
    }
    return *this;
}

VelOtherMembers &VelOtherMembers::operator=(const QJsonObject &object)
{
    members = object;
    received.clear();
    onlyReceived = object.isEmpty();
    state.storeRelaxed(Parsed);
    return *this;
}

VelOtherMembers::~VelOtherMembers() = default;

const QJsonObject &VelOtherMembers::object() const
{
    if (state.loadAcquire() != Parsed)
        parse();
    return members;
}

bool VelOtherMembers::isEmpty() const
{
    return state.loadAcquire() == Parsed ? members.isEmpty() : received.isEmpty();
}

// A key that the object does not find under itself is not the key it is
// stored and ordered by.
bool VelOtherMembers::keysAsStored() const
{
    if (onlyReceived)
        return true;
    const QJsonObject &all = object();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (all.constFind(it.key()) != it)
            return false;
    }
    return true;
}

void VelOtherMembers::remove(const QString &key)
{
    parse();
    members.remove(key);
    received.clear();
}

void VelOtherMembers::appendReceived(QByteArrayView member)
{
    if (member.startsWith("\"\xef\xbb\xbf"))
        onlyReceived = false;
    if (state.loadRelaxed() == Received) {
        received += ',';
        received += member;
    } else if (members.isEmpty()) {
        // Room for a few more: an object's undescribed members seldom come
        // alone.
        received.reserve(std::max<qsizetype>(member.size() * 4, 64));
        received.append(member);
        state.storeRelaxed(Received);
    } else {
        const QJsonObject added = parsedMembers(member);
        for (auto it = added.constBegin(); it != added.constEnd(); ++it)
            members.insert(it.key(), it.value());
        received.clear();
    }
}

// The first reader parses; one that comes while it does waits for it.
// received is never written here, so copies may read it meanwhile.
void VelOtherMembers::parse() const
{
    if (state.testAndSetAcquire(Received, Parsing)) {
        members = parsedMembers(received);
        state.storeRelease(Parsed);
        return;
    }
    while (state.loadAcquire() != Parsed)
        QThread::yieldCurrentThread();
}

} // namespace Velmora
