#ifndef VELJSONKEYS_H
#define VELJSONKEYS_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearrayview.h>
#include <QtCore/qlist.h>

/*!
    \file veljsonkeys.h
    Velmora::VelJsonKeys, the member names of a generated model for lookup
    while it decodes.
*/

namespace Velmora {

/*!
    \class Velmora::VelJsonKeys
    The JSON names of the members a schema describes, looked up by the
    bytes of a key as Velmora::VelJsonReader hands them out.

    A generated model keeps one as a function-local constant and switches
    on indexOf() for each member it reads, so that a key is matched in one
    hash lookup, without converting it to a QString.

    \code
    static const Velmora::VelJsonKeys keys({ "id", "name", "tag" });
    switch (keys.indexOf(key)) { ... }
    \endcode

    The names are views: they must outlive the table (string literals do).
    A table is immutable once constructed and may be used by any number of
    threads at once.
*/
class VELMORA_EXPORT VelJsonKeys
{
public:
    /*!
        Constructs the table of \a names, UTF-8; the index of a name is its
        position in the list. A name given twice keeps its first index.
    */
    explicit VelJsonKeys(const QList<QByteArrayView> &names);

    /*! Returns the index of \a key, UTF-8, or -1 when it is not one of the names. */
    int indexOf(QByteArrayView key) const noexcept;

private:
    QList<QByteArrayView> names;
    // Open addressing: each entry holds the index of a name plus one, 0 when free.
    QList<int> table;
    quint32 mask = 0;
};

} // namespace Velmora

#endif // VELJSONKEYS_H
