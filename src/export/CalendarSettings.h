#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <array>

namespace exporting {

struct PeriodTimes
{
    QTime start;
    QTime end;
};

// The term's dates and the bell schedule, kept in tarnwell-calendar.ini
// beside dataUse.mdb. The program works without the file: the periods then
// have the usual times and there are no term dates, so the caller asks.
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

private:
    QDate m_termStart;
    QDate m_termEnd;
    std::array<PeriodTimes, kPeriodCount> m_periods = defaultPeriods();
};

} // namespace exporting
