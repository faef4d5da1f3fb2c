/*
 * Checks how Velmora turns QDateTime into text and JSON and back, and how the process-wide format
 * setting steers this. Data functions supply rows, and results that are read back are mostly
 * compared through describe(), which shows clock reading and time spec. fromStringValue() and
 * fromByteArray() put the parsed clock reading into the target's own time spec, while
 * fromJsonValue() stores the parsed value with the spec it came with. Because the setting is
 * shared, the tests rely on cleanup() returning to ISO, and the check of the initial setting has
 * to run first. The last test converts on four threads while a fifth switches formats.
 */
#include <QtTest/QTest>

#include <Velmora/velconversion.h>

#include "messagecapture.h"
#include "veldatetimeformatsetting_p.h"

#include <QtCore/qtimezone.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using VelmoraTest::MessageCapture;

namespace {

// Without an AM/PM part, hh counts from 00 to 23, so 18:30:00 survives a round trip. The format
// holds no zone, so text read with it carries none.
const QString customFormat = u"dd.MM.yyyy hh:mm:ss"_s;

// Day 6 and month 5 differ, so a format that swaps them gives a different text.
QDateTime utc(int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(2024, 5, 6), QTime(hour, minute, second, msec), QTimeZone::UTC);
}

// QDateTime equality compares instants; the tests also care about the clock
// reading and the Qt::TimeSpec, so they compare this text.
QString describe(const QDateTime &value)
{
    if (!value.isValid())
        return u"invalid"_s;
    // Milliseconds are part of the text, so a conversion that drops or invents them shows up in a
    // comparison.
    QString text = value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    switch (value.timeSpec()) {
    case Qt::LocalTime:
        return text + u" local"_s;
    case Qt::UTC:
        return text + u" UTC"_s;
    case Qt::OffsetFromUTC:
        // The offset is in seconds: +05:00 appears as "offset 18000".
        return text + u" offset "_s + QString::number(value.offsetFromUtc());
    case Qt::TimeZone:
        break;
    }
    return text + u" zone "_s + QString::fromUtf8(value.timeZone().id());
}

} // namespace

class tst_VelDateTimeFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared, so this one has to stay first: later
    // tests choose formats and would change what it sees.
    void initialSettingIsIso();
    // Qt Test calls init() and cleanup() by name around each test function and each data row, the
    // first test included. Choosing a format in init() would therefore spoil
    // initialSettingIsIso().
    void init();
    void cleanup();
    void isoToText_data();
    void isoToText();
    void isoFromStringValue_data();
    void isoFromStringValue();
    void isoFromJsonValue_data();
    void isoFromJsonValue();
    void fromByteArrayFollowsFromStringValue();
    void formatSwitching();
    void twoDigitYearsReadFrom1900();
    void rejectedFormatKeepsThePreviousOne_data();
    void rejectedFormatKeepsThePreviousOne();
    void concurrentConversionsWhileSwitching();
};

// Runs before anything in this process chooses a format.
void tst_VelDateTimeFormat::initialSettingIsIso()
{
    const Velmora::DateTimeFormatSetting setting = Velmora::dateTimeFormatSetting();
    QVERIFY(!setting.useFormatString);
    QVERIFY(setting.formatString.isNull());
    QVERIFY(!setting.useDateFormat);
    // 0 is Qt::TextDate, not Qt::ISODate. With both flags off the field is not in force, and the
    // ISO output below is the default.
    QCOMPARE(int(setting.dateFormat), 0);

    const QDateTime value = utc(7, 8, 9, 123);
    QCOMPARE(Velmora::toStringValue(value), value.toString(Qt::ISODate));
    // The literal pins the text itself; the line above only shows agreement with Qt.
    QCOMPARE(Velmora::toStringValue(value), u"2024-05-06T07:08:09Z"_s);
    QCOMPARE(Velmora::toJsonValue(value), QJsonValue(u"2024-05-06T07:08:09Z"_s));
}

void tst_VelDateTimeFormat::init()
{
    // Qt Test forgets this request when a test function ends, so it is made anew here and not once
    // for the whole class.
    QTest::failOnWarning();
}

// The format is process-wide: every test leaves ISO in force again.
void tst_VelDateTimeFormat::cleanup()
{
    QVERIFY(Velmora::setDateTimeFormat(Qt::ISODate));
}

void tst_VelDateTimeFormat::isoToText_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    // 999 ms still gives second 09: the fraction is cut off, not rounded up to 10.
    QTest::newRow("UTC, milliseconds dropped") << utc(7, 8, 9, 999) << u"2024-05-06T07:08:09Z"_s;
    // 7200 seconds ahead is +02:00. The clock reading stays 07:08:09 and is not converted to UTC.
    QTest::newRow("fixed offset") << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9),
                                               QTimeZone::fromSecondsAheadOfUtc(7200))
                                  << u"2024-05-06T07:08:09+02:00"_s;
    // Qt's ISO text for local time has no suffix, so the expected text does not depend on the zone
    // of the machine.
    QTest::newRow("local time has no zone part")
            << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)) << u"2024-05-06T07:08:09"_s;
    // In JSON this is an empty string, not null, because QJsonValue(QString()) has the string
    // type.
    QTest::newRow("invalid") << QDateTime() << QString();
}

void tst_VelDateTimeFormat::isoToText()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);

    const MessageCapture capture;
    QCOMPARE(Velmora::toStringValue(value), expected);
    QCOMPARE(Velmora::toJsonValue(value), QJsonValue(expected));
    QCOMPARE(capture.count(), 0);
}

void tst_VelDateTimeFormat::isoFromStringValue_data()
{
    QTest::addColumn<QString>("text");
    // The target's value before the call matters: its time spec decides that of the result, and a
    // failed read must leave it as it was.
    QTest::addColumn<QDateTime>("initial");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("debugMessages");

    const QDateTime oldUtc(QDate(2000, 1, 1), QTime(1, 2, 3), QTimeZone::UTC);
    const QDateTime oldOffset(QDate(2000, 1, 1), QTime(1, 2, 3),
                              QTimeZone::fromSecondsAheadOfUtc(-3600));
    const QStringList invalid = { u"DateTime is invalid"_s };

    // A default-constructed QDateTime has the spec Qt::LocalTime, and the target's spec wins over
    // the Z in the text.
    QTest::newRow("Z text into an invalid target becomes local time")
            << u"2024-05-06T07:08:09Z"_s << QDateTime() << true
            << u"2024-05-06 07:08:09.000 local"_s << QStringList();
    // As an instant the text means 02:08:09 UTC, yet the target ends at 07:08:09 UTC, five hours
    // later.
    QTest::newRow("offset text: the clock reading is taken, not the offset")
            << u"2024-05-06T07:08:09+05:00"_s << oldUtc << true << u"2024-05-06 07:08:09.000 UTC"_s
            << QStringList();
    QTest::newRow("a target with an offset keeps it")
            << u"2024-05-06T07:08:09Z"_s << oldOffset << true
            << u"2024-05-06 07:08:09.000 offset -3600"_s << QStringList();
    // Reading is wider than writing here: the ISO format accepts .123, although toStringValue()
    // would drop it.
    QTest::newRow("milliseconds are read") << u"2024-05-06T07:08:09.123"_s << oldUtc << true
                                           << u"2024-05-06 07:08:09.123 UTC"_s << QStringList();
    // Empty text fails like unreadable text and leaves the target alone, but logs nothing.
    QTest::newRow("empty text, silent")
            << QString() << oldUtc << false << describe(oldUtc) << QStringList();
    QTest::newRow("not a date-time") << u"soon"_s << oldUtc << false << describe(oldUtc) << invalid;
    // The text is well formed, but 2023 is not a leap year, so parsing fails as it does for a
    // plain word.
    QTest::newRow("no such day") << u"2023-02-29T00:00:00"_s << oldUtc << false << describe(oldUtc)
                                 << invalid;
}

void tst_VelDateTimeFormat::isoFromStringValue()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, initial);
    QFETCH(bool, result);
    QFETCH(QString, target);
    QFETCH(QStringList, debugMessages);

    QDateTime value = initial;
    const MessageCapture capture;
    QCOMPARE(Velmora::fromStringValue(text, value), result);
    QCOMPARE(describe(value), target);
    QCOMPARE(capture.texts(), debugMessages);
}

void tst_VelDateTimeFormat::isoFromJsonValue_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("target");

    // Matches the start value in isoFromJsonValue(); a row expecting it says that the target was
    // not touched.
    const QString old = u"2000-01-01 01:02:03.000 local"_s;
    // Unlike fromStringValue(), the JSON path takes the zone from the text, here replacing the
    // local time of the target.
    QTest::newRow("Z text gives UTC")
            << QJsonValue(u"2024-05-06T07:08:09Z"_s) << true << u"2024-05-06 07:08:09.000 UTC"_s;
    QTest::newRow("offset text keeps its offset")
            << QJsonValue(u"2024-05-06T07:08:09+05:00"_s) << true
            << u"2024-05-06 07:08:09.000 offset 18000"_s;
    QTest::newRow("text without zone gives local time")
            << QJsonValue(u"2024-05-06T07:08:09"_s) << true << u"2024-05-06 07:08:09.000 local"_s;
    // A false result does not mean an unchanged target: a JSON string that cannot be parsed
    // overwrites it with an invalid date-time. Only the rows whose JSON value is not a string keep
    // the old one.
    QTest::newRow("unparsable text is stored") << QJsonValue(u"soon"_s) << false << u"invalid"_s;
    QTest::newRow("empty text is stored") << QJsonValue(QString()) << false << u"invalid"_s;
    QTest::newRow("number is rejected") << QJsonValue(20240506) << false << old;
    QTest::newRow("null is rejected") << QJsonValue() << false << old;
}

void tst_VelDateTimeFormat::isoFromJsonValue()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, result);
    QFETCH(QString, target);

    QDateTime converted(QDate(2000, 1, 1), QTime(1, 2, 3));
    const MessageCapture capture;
    QCOMPARE(Velmora::fromJsonValue(converted, value), result);
    QCOMPARE(describe(converted), target);
    // Holds for the failing rows too: where fromStringValue() logs a message for "soon",
    // fromJsonValue() reports it by its result alone.
    QCOMPARE(capture.count(), 0);
}

void tst_VelDateTimeFormat::fromByteArrayFollowsFromStringValue()
{
    const QDateTime old(QDate(2000, 1, 1), QTime(1, 2, 3), QTimeZone::UTC);
    QDateTime value = old;
    {
        // The inner scope ends this capture before the next one starts, so the silent calls and
        // the logging call are counted apart.
        const MessageCapture capture;
        QVERIFY(Velmora::fromByteArray(QByteArray("2024-05-06T07:08:09+05:00"), value));
        QCOMPARE(describe(value), u"2024-05-06 07:08:09.000 UTC"_s);
        QVERIFY(!Velmora::fromByteArray(QByteArray(), value));
        QCOMPARE(capture.count(), 0);
    }
    const MessageCapture capture;
    // A valid date at the start is not enough; the rest of the text must fit as well. The target
    // keeps the value from the first read.
    QVERIFY(!Velmora::fromByteArray(QByteArray("2024-05-06 later"), value));
    QCOMPARE(describe(value), u"2024-05-06 07:08:09.000 UTC"_s);
    QCOMPARE(capture.texts(), QStringList{ u"DateTime is invalid"_s });
}

// Walks through custom, RFC 2822, another custom and ISO again, checking after each switch that
// conversions follow the new format. One capture spans all steps, so the refused JSON texts must
// stay silent too.
void tst_VelDateTimeFormat::formatSwitching()
{
    const QDateTime value = utc(7, 8, 9);
    const MessageCapture capture;

    QVERIFY(Velmora::setDateTimeFormat(customFormat));
    QCOMPARE(Velmora::toStringValue(value), u"06.05.2024 07:08:09"_s);
    QCOMPARE(Velmora::toJsonValue(value), QJsonValue(u"06.05.2024 07:08:09"_s));
    QDateTime parsed;
    QVERIFY(Velmora::fromJsonValue(parsed, QJsonValue(u"24.12.2023 18:30:00"_s)));
    QCOMPARE(describe(parsed), u"2023-12-24 18:30:00.000 local"_s);
    // ISO text is refused while the custom format is in force: reading does not fall back to
    // another format.
    QVERIFY(!Velmora::fromJsonValue(parsed, QJsonValue(u"2024-05-06T07:08:09Z"_s)));

    QVERIFY(Velmora::setDateTimeFormat(Qt::RFC2822Date));
    QCOMPARE(Velmora::toStringValue(value), u"06 May 2024 07:08:09 +0000"_s);
    QVERIFY(Velmora::fromJsonValue(parsed, QJsonValue(u"06 May 2024 07:08:09 +0200"_s)));
    // The +0200 in the text is kept as 7200 seconds, since the JSON path stores the parsed spec.
    QCOMPARE(describe(parsed), u"2024-05-06 07:08:09.000 offset 7200"_s);
    QVERIFY(!Velmora::fromJsonValue(parsed, QJsonValue(u"06.05.2024 07:08:09"_s)));
    Velmora::DateTimeFormatSetting setting = Velmora::dateTimeFormatSetting();
    // The two flags exclude each other: choosing a Qt::DateFormat clears the string choice made
    // before, and the string chosen below clears this one.
    QVERIFY(setting.useDateFormat);
    QVERIFY(!setting.useFormatString);
    QCOMPARE(setting.dateFormat, Qt::RFC2822Date);

    // The format has no seconds, so 07:08:09 is written as 07:08. Such loss does not get a format
    // rejected.
    QVERIFY(Velmora::setDateTimeFormat(u"yyyy/MM/dd HH:mm"_s));
    QCOMPARE(Velmora::toStringValue(value), u"2024/05/06 07:08"_s);
    QDateTime target(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::UTC);
    QVERIFY(Velmora::fromStringValue(u"2023/12/24 18:30"_s, target));
    QCOMPARE(describe(target), u"2023-12-24 18:30:00.000 UTC"_s);
    setting = Velmora::dateTimeFormatSetting();
    QVERIFY(setting.useFormatString);
    QVERIFY(!setting.useDateFormat);
    QCOMPARE(setting.formatString, u"yyyy/MM/dd HH:mm"_s);

    QVERIFY(Velmora::setDateTimeFormat(Qt::ISODate));
    QCOMPARE(Velmora::toStringValue(value), value.toString(Qt::ISODate));
    QCOMPARE(capture.count(), 0);
}

// With yy, Qt places the year in 1900 to 1999, so 24 becomes 1924. A date in 2024 written as
// 06.05.24 would thus come back a century earlier, through text and JSON alike.
void tst_VelDateTimeFormat::twoDigitYearsReadFrom1900()
{
    QVERIFY(Velmora::setDateTimeFormat(u"dd.MM.yy"_s));
    QDateTime target;
    QVERIFY(Velmora::fromStringValue(u"06.05.24"_s, target));
    QCOMPARE(target.date(), QDate(1924, 5, 6));
    QVERIFY(Velmora::fromJsonValue(target, QJsonValue(u"31.12.99"_s)));
    QCOMPARE(target.date(), QDate(1999, 12, 31));
}

void tst_VelDateTimeFormat::rejectedFormatKeepsThePreviousOne_data()
{
    QTest::addColumn<bool>("startWithCustomFormat");
    // Selects which of the next two columns is used; the other holds a filler.
    QTest::addColumn<bool>("candidateIsString");
    QTest::addColumn<QString>("formatString");
    // An int lets a row carry a number such as 2 or 7, which the test casts to Qt::DateFormat.
    QTest::addColumn<int>("dateFormat");

    // '' writes a single quote, which the same format cannot read back.
    QTest::newRow("string format that does not read back, after a string format")
            << true << true << u"''"_s << 0;
    QTest::newRow("string format that does not read back, after ISO")
            << false << true << u"''"_s << 0;
    QTest::newRow("Qt::DateFormat value without a parser, after a string format")
            << true << false << QString() << 2;
    QTest::newRow("Qt::DateFormat value without a parser, after ISO")
            << false << false << QString() << 7;
}

void tst_VelDateTimeFormat::rejectedFormatKeepsThePreviousOne()
{
    QFETCH(bool, startWithCustomFormat);
    QFETCH(bool, candidateIsString);
    QFETCH(QString, formatString);
    QFETCH(int, dateFormat);

    const QDateTime value = utc(7, 8, 9);
    // Otherwise ISO is in force, either from the start or from the cleanup() after the previous
    // test or row.
    if (startWithCustomFormat)
        QVERIFY(Velmora::setDateTimeFormat(customFormat));
    const QString before = Velmora::toStringValue(value);
    // Makes sure the row starts from the format it names; without this, an equal text before and
    // after could hide a wrong start.
    QCOMPARE(before, startWithCustomFormat ? u"06.05.2024 07:08:09"_s : u"2024-05-06T07:08:09Z"_s);

    const MessageCapture capture;
    const bool accepted = candidateIsString
                                  ? Velmora::setDateTimeFormat(formatString)
                                  : Velmora::setDateTimeFormat(Qt::DateFormat(dateFormat));
    QVERIFY(!accepted);
    QCOMPARE(capture.count(), 0);
    QCOMPARE(Velmora::toStringValue(value), before);
    QDateTime parsed;
    // Writing and reading are checked separately: the previous format must still parse its own
    // text too.
    QVERIFY(Velmora::fromJsonValue(parsed, QJsonValue(before)));
}

// Conversions in several threads while another thread keeps switching the
// format: every text must be the full rendering of one accepted format.
void tst_VelDateTimeFormat::concurrentConversionsWhileSwitching()
{
    const QDateTime value = utc(7, 8, 9);
    // Qt renders these directly, before the threads start, so the expected texts do not depend on
    // the shared setting.
    const QStringList renderings = { value.toString(Qt::ISODate), value.toString(customFormat),
                                     value.toString(Qt::RFC2822Date) };
    constexpr int readers = 4;
    constexpr int conversionsPerReader = 1500;
    constexpr int switches = 400;

    // The threads only count problems. The Qt Test macros return from the function they stand in,
    // here the lambda, so the verdicts wait until the threads are joined.
    std::atomic<int> unexpectedTexts{ 0 };
    std::atomic<int> wrongVerdicts{ 0 };
    const MessageCapture capture;

    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < conversionsPerReader; ++i) {
                const QString text = Velmora::toStringValue(value);
                if (!renderings.contains(text))
                    ++unexpectedTexts;
                // The format may have changed since the line above, so this text is checked
                // against the whole list and not against the first text.
                if (!renderings.contains(Velmora::toJsonValue(value).toString()))
                    ++unexpectedTexts;
                QDateTime fromJson;
                // The result is ignored on purpose: the text may have been written in one format
                // and be read in the next. These calls are here to run reading against switching.
                Velmora::fromJsonValue(fromJson, QJsonValue(text));
                QDateTime fromText;
                Velmora::fromStringValue(text, fromText);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < switches; ++i) {
            bool ok = true;
            // 400 switches run each case 100 times. The last index, 399, gives 399 % 4 = 3, so the
            // loop ends with ISO.
            switch (i % 4) {
            case 0:
                ok = Velmora::setDateTimeFormat(customFormat);
                break;
            case 1:
                ok = Velmora::setDateTimeFormat(Qt::RFC2822Date);
                break;
            case 2:
                // Rejection is the right verdict here, hence the negation. RFC 2822 from the case
                // before stays in force, and a reader that saw the rejected format would produce a
                // text missing from renderings.
                ok = !Velmora::setDateTimeFormat(u"''"_s);
                break;
            default:
                ok = Velmora::setDateTimeFormat(Qt::ISODate);
                break;
            }
            if (!ok)
                ++wrongVerdicts;
        }
    });
    // Joining comes before the checks: a failing QCOMPARE returns at once, and destroying a
    // std::thread that is still joinable ends the process. The lambdas also hold references to
    // locals of this function.
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(unexpectedTexts.load(), 0);
    QCOMPARE(wrongVerdicts.load(), 0);
    // A text read back under a format switched in between may fail to parse;
    // that is the only message a conversion may log.
    for (const QString &text : capture.texts())
        QCOMPARE(text, u"DateTime is invalid"_s);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_VelDateTimeFormat)
#include "tst_veldatetimeformat.moc"
