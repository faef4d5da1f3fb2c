#include <Velmora/velconversion.h>

#include "veldatetimeformatsetting_p.h"

#include <mutex>

namespace Velmora {

namespace {

// Conversions copy the record under the mutex and work on the copy, so the
// lock is held only for the copy, never while formatting or parsing.
struct SharedDateTimeFormatSetting
{
    std::mutex mutex;
    DateTimeFormatSetting setting;
};

// Created on first use and never destroyed, so that a conversion running
// while the process exits still finds it.
SharedDateTimeFormatSetting &sharedSetting()
{
    static SharedDateTimeFormatSetting *const shared = new SharedDateTimeFormatSetting;
    return *shared;
}

// The candidate is tried on the current date-time before it may replace the
// setting; a format that cannot read back what it writes is refused.
bool readsBack(const DateTimeFormatSetting &candidate)
{
    return candidate.parse(candidate.format(QDateTime::currentDateTime())).isValid();
}

} // namespace

QString DateTimeFormatSetting::format(const QDateTime &value) const
{
    if (useFormatString)
        return value.toString(formatString);
    if (useDateFormat)
        return value.toString(dateFormat);
    return value.toString(Qt::ISODate);
}

QDateTime DateTimeFormatSetting::parse(const QString &text) const
{
    if (useFormatString)
        return QDateTime::fromString(text, formatString);
    if (useDateFormat)
        return QDateTime::fromString(text, dateFormat);
    return QDateTime::fromString(text, Qt::ISODate);
}

DateTimeFormatSetting dateTimeFormatSetting()
{
    SharedDateTimeFormatSetting &shared = sharedSetting();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.setting;
}

// Only the chosen kind of format is written: the field of the other kind
// keeps its last content, unread while its flag is false.
bool setDateTimeFormat(const QString &format)
{
    DateTimeFormatSetting candidate;
    candidate.useFormatString = true;
    candidate.formatString = format;
    if (!readsBack(candidate))
        return false;

    SharedDateTimeFormatSetting &shared = sharedSetting();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.setting.useFormatString = true;
    shared.setting.formatString = format;
    shared.setting.useDateFormat = false;
    return true;
}

bool setDateTimeFormat(const Qt::DateFormat &format)
{
    DateTimeFormatSetting candidate;
    candidate.useDateFormat = true;
    candidate.dateFormat = format;
    if (!readsBack(candidate))
        return false;

    SharedDateTimeFormatSetting &shared = sharedSetting();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.setting.useFormatString = false;
    shared.setting.useDateFormat = true;
    shared.setting.dateFormat = format;
    return true;
}

} // namespace Velmora
