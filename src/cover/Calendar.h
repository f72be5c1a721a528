#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <array>

namespace db {
class Connection;
}

namespace cover {

// The bell times of one period; both null when the school has not set them.
struct BellTime
{
    QTime start;
    QTime end;

    friend bool operator==(const BellTime &, const BellTime &) = default;
};

// A date off the usual week: a holiday (no lessons), or a make-up day on
// which the school teaches the timetable of the given weekday (a Saturday
// taught as Monday).
struct SpecialDay
{
    QDate date;
    int taughtAs = 0; // 0 = a holiday; 1..5 = the weekday taught
    QString note;

    bool isHoliday() const { return taughtAs == 0; }
    friend bool operator==(const SpecialDay &, const SpecialDay &) = default;
};

// The term as the office sets it.
struct Term
{
    QDate first;
    QDate last;
    // Whether the weeks alternate (单双周): week 1, 3, … odd, 2, 4, … even.
    bool alternating = false;

    friend bool operator==(const Term &, const Term &) = default;
};

// A date on which the school teaches, and the weekday whose lessons it
// holds.
struct TeachingDay
{
    QDate date;
    int weekday = 0;   // 1..5
    int termWeek = 0;  // 1 = the week of the term's first day; 0 outside the term

    friend bool operator==(const TeachingDay &, const TeachingDay &) = default;
};

// The school calendar in the database: the term (calterm), the bell times
// of the ten periods (calbell) and the days off and make-up days (calday).
// The tables are not among the six of every database: they exist once the
// office has agreed to add them, or the creator tool made the file; without
// them every read answers with an empty calendar (Monday to Friday taught,
// no term, no bell times). On a server seat the tables are the school's on
// the server, as the others. Throws db::DbError.
class CalendarStore
{
public:
    explicit CalendarStore(db::Connection &connection) : m_connection(connection) {}

    // The school is on a database server (the tables' statements differ).
    bool onServer() const;

    bool hasTables() const;
    // Adds the missing tables; nothing else.
    void createTables();

    Term term() const;
    std::array<BellTime, 10> bellTimes() const;
    QList<SpecialDay> specialDays() const; // by date

    // Each replaces what is stored in one transaction. A term whose last day
    // comes before its first, a bell time ending before it starts, a
    // make-up weekday outside 1..5 or a date given twice are refused with
    // CalendarError and nothing written.
    void saveTerm(const Term &term);
    void saveBellTimes(const std::array<BellTime, 10> &bells);
    void saveSpecialDays(const QList<SpecialDay> &days);
    // The calendar as a window read it.
    struct AsRead
    {
        Term term;
        std::array<BellTime, 10> bells{};
        QList<SpecialDay> days;
    };
    AsRead read() const { return {term(), bellTimes(), specialDays()}; }
    // All three at once, all or nothing, under the calendar's lock. With
    // asRead, refused (db::DbError, Stale) when another seat saved a
    // different calendar since it was read; nothing is written then.
    void save(const Term &term, const std::array<BellTime, 10> &bells, const QList<SpecialDay> &days,
              const AsRead *asRead = nullptr);

    // The teaching days from first to last inclusive, each with the weekday
    // it teaches: Monday to Friday unless a holiday, a make-up day as its
    // weekday, other Saturdays and Sundays left out. By date.
    QList<TeachingDay> teachingDays(const QDate &first, const QDate &last) const;

    // Pure forms of the same, for a calendar already read.
    static QList<TeachingDay> teachingDays(const Term &term, const QList<SpecialDay> &days, const QDate &first,
                                           const QDate &last);
    // The term week of a date: 1 for the week (Monday to Sunday) holding
    // the term's first day; 0 before the term, after it, or without a term.
    static int termWeek(const Term &term, const QDate &date);
    // "单周" for an odd week, "双周" for an even one of an alternating term;
    // empty otherwise.
    static QString weekParity(const Term &term, const QDate &date);

    static QString dateText(const QDate &date) { return date.toString(Qt::ISODate); }

private:
    db::Connection &m_connection;
};

// A calendar the office typed that cannot be kept; the text says why.
class CalendarError : public std::exception
{
public:
    explicit CalendarError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace cover
