#pragma once

#include "cover/Calendar.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <array>
#include <optional>

namespace exporting {

struct PeriodTimes
{
    QTime start;
    QTime end;
};

// The term's dates and the bell schedule a teacher's calendar is written
// with. Where the database holds the school calendar (校历与作息时间)
// they come from there, with its teaching days (schoolCalendar in
// SchoolCalendar.h); otherwise from tarnwell-calendar.ini beside
// dataUse.mdb. The program works without either: the periods then have the
// usual times and there are no term dates, so the caller asks.
class CalendarSettings
{
public:
    static constexpr int kPeriodCount = 10;
    static QString fileName() { return QStringLiteral("tarnwell-calendar.ini"); }
    static QString filePath(const QString &folder);

    // The usual day: 08:00 start, 45-minute lessons, a long break after
    // period 2, lunch after period 4, the evening after period 8.
    static std::array<PeriodTimes, kPeriodCount> defaultPeriods();

    // Reads the folder's file; anything missing or unreadable keeps its
    // default (no term dates, the usual periods).
    static CalendarSettings load(const QString &folder);
    // Writes the folder's file; false with the reason (Chinese) on failure.
    bool save(const QString &folder, QString *error = nullptr) const;

    bool hasTermDates() const { return m_termStart.isValid() && m_termEnd.isValid() && m_termStart <= m_termEnd; }
    QDate termStart() const { return m_termStart; }
    QDate termEnd() const { return m_termEnd; }
    void setTerm(const QDate &start, const QDate &end);

    // Period 1 … 10.
    PeriodTimes period(int period) const;
    void setPeriod(int period, const QTime &start, const QTime &end);

    // The days of the term the school teaches, each with the weekday whose
    // lessons it holds, as the school calendar gives them: its holidays
    // left out, its make-up days in. Without them (a calendar from the file)
    // every Monday to Friday of the term is taught.
    bool hasTeachingDays() const { return m_teachingDays.has_value(); }
    QList<cover::TeachingDay> teachingDays() const { return m_teachingDays.value_or(QList<cover::TeachingDay>()); }
    void setTeachingDays(QList<cover::TeachingDay> days) { m_teachingDays = std::move(days); }

private:
    QDate m_termStart;
    QDate m_termEnd;
    std::array<PeriodTimes, kPeriodCount> m_periods = defaultPeriods();
    std::optional<QList<cover::TeachingDay>> m_teachingDays;
};

} // namespace exporting
