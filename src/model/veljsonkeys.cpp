#include <Velmora/veljsonkeys.h>

namespace Velmora {

namespace {

// FNV-1a: short keys that differ in any byte spread over the table.
quint32 hashOf(QByteArrayView key)
{
    quint32 hash = 2166136261u;
    for (const char c : key) {
        hash ^= uchar(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

VelJsonKeys::VelJsonKeys(std::initializer_list<QByteArrayView> list) : names(list)
{
    // At most half of the table are taken, so that probes stay short.
    qsizetype size = 4;
    while (size < names.size() * 2)
        size *= 2;
    table.fill(0, size);
    mask = quint32(size - 1);
    for (qsizetype index = 0; index < names.size(); ++index) {
        if (indexOf(names.at(index)) >= 0)
            continue;
        quint32 slot = hashOf(names.at(index)) & mask;
        while (table.at(slot) != 0)
            slot = (slot + 1) & mask;
        table[slot] = int(index + 1);
    }
}

int VelJsonKeys::indexOf(QByteArrayView key) const noexcept
{
    for (quint32 slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
        const int entry = table.at(slot);
        if (entry == 0)
            return -1;
        const QByteArrayView name = names.at(entry - 1);
        if (name.size() == key.size() && name == key)
            return entry - 1;
    }
}

} // namespace Velmora
