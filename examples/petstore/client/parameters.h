#ifndef PETSTORE_PARAMETERS_H
#define PETSTORE_PARAMETERS_H

#include <Velmora/velconversion.h>

#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

#include <string_view>

namespace Petstore {

// Serializes one parameter value in its OpenAPI style, with the style's
// name part but without its prefix. Object values are written as key and
// value pairs. Path and query values are percent-encoded by the caller's
// choice of flags; header and cookie values travel as they are.
QString serializeParameter(const QJsonValue &value, std::string_view style, const QString &name,
                           Velmora::SerializationFlags flags);

// Appends a query parameter to a relative URL: the style's prefix ("?") in
// front of the first, "&" in front of every further one.
void addQueryParameter(QString &url, const QJsonValue &value, std::string_view style,
                       const QString &name, Velmora::SerializationFlags flags);

} // namespace Petstore

#endif // PETSTORE_PARAMETERS_H
