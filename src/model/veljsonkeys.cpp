#include <Velmora/veljsonkeys.h>

#include <cstring>

namespace Velmora {

namespace {

template<typename T>
T load(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The length and the first and last bytes, read in loads of fixed size: JSON
// names of one schema differ there (url, html_url, repos_url).
quint32 hashOf(QByteArrayView key)
{
    const char *p = key.data();
    const qsizetype size = key.size();
    quint64 head = 0;
    quint64 tail = 0;
    if (size >= 8) {
        head = load<quint64>(p);
        tail = load<quint64>(p + size - 8);
    } else if (size >= 4) {
        head = load<quint32>(p);
        tail = load<quint32>(p + size - 4);
    } else if (size > 0) {
        head = uchar(p[0]) | uchar(p[size / 2]) << 8 | uchar(p[size - 1]) << 16;
    }
    const quint64 mixed
            = (head * 0x9e3779b97f4a7c15ULL) ^ (tail * 0xc2b2ae3d27d4eb4fULL) ^ quint64(size);
    return quint32(mixed >> 32) ^ quint32(mixed);
}

} // namespace

VelJsonKeys::VelJsonKeys(const QList<QByteArrayView> &list) : names(list)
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
        if (name.size() == key.size()
            && (key.isEmpty() || std::memcmp(name.data(), key.data(), size_t(key.size())) == 0))
            return entry - 1;
    }
}

} // namespace Velmora
