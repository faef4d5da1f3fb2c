/*
 * Generates repeatable test data of an exact size: the generator starts from the caller's seed, so
 * equal arguments give equal bytes.
 */
#include "sampledata.h"

#include <QtCore/qrandom.h>

namespace VelmoraTest {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        const quint32 word = generator.generate();
        memcpy(bytes.data() + i, &word, 4);
    }
    // A tail shorter than a word takes one generated value per byte: size 10 gives two words, then
    // two single bytes.
    for (; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

QByteArray textLikeBytes(qsizetype size, quint32 seed)
{
    static const char *const words[] = {
        "the",     "request", "body",    "carries", "a",       "value", "of",   "field",
        "name",    "items",   "\"id\":", "server",  "returns", "list",  "and",  "with",
        "status",  "order",   "pending", "client",  "token",   "{",     "}",    "\"tag\":",
        "network", "reply",   "file",    "upload",  "data",    "to",    "from", "is",
    };
    constexpr int wordCount = int(sizeof(words) / sizeof(words[0]));
    QByteArray text;
    text.reserve(size + 32);
    QRandomGenerator generator(seed);
    int column = 0;
    while (text.size() < size) {
        // The top four picks stand for numbers: with 32 words, 0 to 31 choose a word and 32 to 35
        // a number below 100000.
        const quint32 pick = generator.bounded(quint32(wordCount + 4));
        if (pick < quint32(wordCount))
            text += words[pick];
        else
            text += QByteArray::number(generator.bounded(100000));
        // An item counts as eight columns whatever its length, so a line breaks after ten items,
        // at 80.
        column += 8;
        if (column > 72) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    // The last item may overshoot size.
    text.truncate(size);
    return text;
}

} // namespace VelmoraTest
