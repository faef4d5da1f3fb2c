/*
 * Picks the expected network behaviour by the version of the Qt library loaded at run time.
 */
#include "qtversionbehaviour.h"

#include <QtCore/qlibraryinfo.h>
#include <QtCore/qversionnumber.h>

namespace VelmoraTest {

bool runsOnQtAfter68()
{
    // 6.9.0 itself counts as after 6.8, a 6.8.x release does not.
    return QLibraryInfo::version() >= QVersionNumber(6, 9, 0);
}

QNetworkReply::NetworkError transferTimeoutError()
{
    return runsOnQtAfter68() ? QNetworkReply::TimeoutError : QNetworkReply::OperationCanceledError;
}

QByteArray wireVerbOfCustomGet()
{
    return runsOnQtAfter68() ? QByteArrayLiteral("GET") : QByteArrayLiteral("get");
}

} // namespace VelmoraTest
