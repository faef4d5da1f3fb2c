#ifndef VELMORA_GENERATOR_BUILDINPUTS_H
#define VELMORA_GENERATOR_BUILDINPUTS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

namespace Velmora::Generator {

// What a build system needs to run velmora-generate at build time.

// Adds the translation units velmora_unit_1.cpp to velmora_unit_<count>.cpp,
// which include the generated sources between them, so that a build knows
// the names of the files to compile before the generator has run. The
// sources of one API class, which all parse its header, share as few units
// as their size allows; the units are balanced by size. A unit without
// sources is an empty translation unit.
void addBuildUnits(QMap<QString, QByteArray> &files, int count);

// The file names addBuildUnits() gives.
QString buildUnitName(int number);

// Writes a Make-style dependency file at path: its target is path without
// a trailing ".d", its prerequisites the files the description was read
// from. False with error set when it cannot be written.
bool writeDepfile(const QString &path, const QStringList &inputs, QString &error);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_BUILDINPUTS_H
