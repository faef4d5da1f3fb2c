#ifndef VELDATETIMEFORMATSETTING_P_H
#define VELDATETIMEFORMATSETTING_P_H

#include <Velmora/velmora_global.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qnamespace.h>
#include <QtCore/qstring.h>

namespace Velmora {

// The process-wide date-time format. At most one of the two flags is true;
// while neither is, Qt::ISODate is used. The field of a cleared flag keeps
// its old content but is not read.
struct DateTimeFormatSetting
{
    bool useFormatString = false;
    QString formatString;
    bool useDateFormat = false;
    Qt::DateFormat dateFormat = Qt::TextDate;

    QString format(const QDateTime &value) const;
    QDateTime parse(const QString &text) const;
};

// A copy of the setting in force: one conversion formats and parses with one
// copy, so a concurrent setDateTimeFormat never shows it half a change.
VELMORA_AUTOTEST_EXPORT DateTimeFormatSetting dateTimeFormatSetting();

} // namespace Velmora

#endif // VELDATETIMEFORMATSETTING_P_H
