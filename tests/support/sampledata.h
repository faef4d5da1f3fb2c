#ifndef SAMPLEDATA_H
#define SAMPLEDATA_H

#include <QtCore/qbytearray.h>

namespace VelmoraTest {

// Bytes that do not compress: a fixed pseudo-random sequence for the seed.
QByteArray randomBytes(qsizetype size, quint32 seed = 1);

// Text that compresses like prose or JSON: lines of words from a small
// vocabulary with numbers, in a fixed pseudo-random order for the seed.
QByteArray textLikeBytes(qsizetype size, quint32 seed = 1);

} // namespace VelmoraTest

#endif // SAMPLEDATA_H
