#ifndef MULTIPARTBODY_H
#define MULTIPARTBODY_H

#include "testhttpserver.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>

#include <optional>

namespace VelmoraTest {

// One part of a multipart/form-data body as it arrived.
struct MultipartPart
{
    HeaderList headers; // in the order received, names as sent
    QByteArray name; // the name parameter of Content-Disposition, unescaped
    QByteArray filename; // the filename parameter, unescaped; null when absent
    QByteArray contentType; // the Content-Type header; null when absent
    QByteArray body;

    bool hasFilename() const { return !filename.isNull(); }
    // The first value of the header, name compared without regard to case.
    QByteArray header(QByteArrayView name) const;
};

// The boundary parameter of a multipart Content-Type value, quoted or not;
// null when there is none.
QByteArray multipartBoundary(const QByteArray &contentType);

// Splits a multipart body at the boundary into its parts. Returns nothing
// when the body is not well formed: no opening delimiter, a part without
// the blank line after its headers, or no closing delimiter.
std::optional<QList<MultipartPart>> parseMultipartBody(const QByteArray &body,
                                                       const QByteArray &boundary);

// The parts of a request that the test server recorded, using the boundary
// of its Content-Type header.
std::optional<QList<MultipartPart>> parseMultipartRequest(const HttpRequest &request);

} // namespace VelmoraTest

#endif // MULTIPARTBODY_H
