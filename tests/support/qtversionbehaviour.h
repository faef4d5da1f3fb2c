#ifndef QTVERSIONBEHAVIOUR_H
#define QTVERSIONBEHAVIOUR_H

#include <QtCore/qbytearray.h>
#include <QtNetwork/qnetworkreply.h>

namespace VelmoraTest {

// What Qt's network module does differently between the Qt releases the
// suite is tested on (6.8.2 and 6.11.2). Each answer is taken from the Qt
// the test runs against, not the one it was compiled with, since the
// behaviour lives in the QtNetwork library. The releases between 6.8.2 and
// 6.11.2 are not tested; the split is placed at 6.9.0, the first release
// after the 6.8 series.

// True when the running Qt behaves like 6.11.2 rather than 6.8.2.
bool runsOnQtAfter68();

// The error a reply ends with when its transfer timeout fires: 6.8.2 aborts
// it like abort() does, with OperationCanceledError; 6.11.2 ends it with
// TimeoutError.
QNetworkReply::NetworkError transferTimeoutError();

// The verb on the wire for a custom request whose verb is "get": 6.8.2
// sends it as written, 6.11.2 maps it to the standard operation and sends
// "GET".
QByteArray wireVerbOfCustomGet();

} // namespace VelmoraTest

#endif // QTVERSIONBEHAVIOUR_H
