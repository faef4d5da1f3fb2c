#ifndef VELMORA_GENERATOR_INCLUDELAYOUT_H
#define VELMORA_GENERATOR_INCLUDELAYOUT_H

#include <QtCore/qstring.h>

namespace Velmora::Generator {

// Where the files of a client go. Every generated header and source lives
// in the folder of its namespace under the output folder (Petstore/pet.h;
// Acme/Petstore/pet.h for Acme::Petstore), and the output folder is the
// include folder: headers are included by that path, as
// <Petstore/pet.h>, so that no generated file can stand in for a system
// or Qt header that the client or the application includes.

// The folder of a namespace, relative to the output folder: its parts
// joined by "/" (Acme::Petstore gives Acme/Petstore).
QString namespaceFolder(const QString &cppNamespace);

// The path of a generated file relative to the output folder, the include
// folder: Petstore/pet.h.
QString generatedPath(const QString &cppNamespace, const QString &fileName);

// The #include line of a generated header, newline included:
// #include <Petstore/pet.h>.
QString includeLine(const QString &cppNamespace, const QString &fileName);

// Why the folder of a namespace would put generated headers where an
// include of another library looks (Velmora/ of the library itself, a
// Qt module's QtCore/, a system folder such as sys/), or an empty text for
// a folder that is the client's own.
QString namespaceFolderConflict(const QString &cppNamespace);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_INCLUDELAYOUT_H
