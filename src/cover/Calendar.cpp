#include "cover/Calendar.h"

#include "data/AddedTables.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/ServerSeat.h"
#include "data/Transaction.h"
#include "data/Week.h"

#include <QSet>

#include <algorithm>

namespace cover {

namespace {

// Dates are kept as ISO text (yyyy-MM-dd), which sorts as dates do in
// either engine; times as HH:mm.
const QStringList kTables = {QStringLiteral("calterm"), QStringLiteral("calbell"), QStringLiteral("calday")};

const auto kTimeFormat = QStringLiteral("HH:mm");

QDate dateOf(const QString &text)
{
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace

bool CalendarStore::hasTables() const
{
    return std::all_of(kTables.begin(), kTables.end(), [this](const QString &table) {
        return !m_connection.session().columnsOf(table).isEmpty();
    });
}

bool CalendarStore::onServer() const
{
    return !db::serverOf(m_connection.connectionString()).isNull();
}

void CalendarStore::createTables()
{
    // A server's rows keep the order they were stored in by a column of
    // their own (the program's rowid is id there), as the six tables do.
    db::Transaction transaction(m_connection);
    for (const QString &statement : db::createStatementsFor(kTables, onServer()))
        m_connection.Execute(statement);
    transaction.commit();
}

Term CalendarStore::term() const
{
    Term term;
    if (!hasTables())
        return term;
    db::Recordset rs = m_connection.Execute(QStringLiteral("select dfirst, dlast, lalternate from calterm order by rowid"));
    if (!rs.eof()) {
        term.first = dateOf(rs.text(0));
        term.last = dateOf(rs.text(1));
        term.alternating = rs.value(2).toInt() != 0;
    }
    return term;
}

std::array<BellTime, 10> CalendarStore::bellTimes() const
{
    std::array<BellTime, 10> bells{};
    if (!hasTables())
        return bells;
    db::Recordset rs =
        m_connection.Execute(QStringLiteral("select itimen, cstart, cend from calbell order by itimen, rowid"));
    for (; !rs.eof(); rs.MoveNext()) {
        const int period = rs.value(0).toInt();
        if (week::isPeriod(period))
            bells[period - 1] = {QTime::fromString(rs.text(1), kTimeFormat), QTime::fromString(rs.text(2), kTimeFormat)};
    }
    return bells;
}

QList<SpecialDay> CalendarStore::specialDays() const
{
    QList<SpecialDay> days;
    if (!hasTables())
        return days;
    db::Recordset rs =
        m_connection.Execute(QStringLiteral("select ddate, iweekday, cnote from calday order by ddate, rowid"));
    for (; !rs.eof(); rs.MoveNext()) {
        const QDate date = dateOf(rs.text(0));
        if (date.isValid())
            days.append({date, rs.value(1).toInt(), rs.text(2)});
    }
    return days;
}

void CalendarStore::saveTerm(const Term &term)
{
    if (!term.first.isValid() || !term.last.isValid())
        throw CalendarError(QStringLiteral("请填写学期的第一天和最后一天。"));
    if (term.last < term.first)
        throw CalendarError(QStringLiteral("学期的最后一天早于第一天。"));
    db::Transaction transaction(m_connection, db::Transaction::Nesting::Join);
    m_connection.Execute(QStringLiteral("delete * from calterm"));
    m_connection.Execute(QStringLiteral("insert into calterm (dfirst, dlast, lalternate) values (?, ?, ?)"),
                         {dateText(term.first), dateText(term.last), term.alternating ? 1 : 0});
    transaction.commit();
}

void CalendarStore::saveBellTimes(const std::array<BellTime, 10> &bells)
{
    for (int i = 0; i < week::kPeriods; ++i) {
        const BellTime &bell = bells[i];
        if (bell.start.isValid() != bell.end.isValid())
            throw CalendarError(QStringLiteral("第%1节：请同时填写开始和结束时间。").arg(i + 1));
        if (bell.start.isValid() && bell.end <= bell.start)
            throw CalendarError(QStringLiteral("第%1节：结束时间应晚于开始时间。").arg(i + 1));
    }
    db::Transaction transaction(m_connection, db::Transaction::Nesting::Join);
    m_connection.Execute(QStringLiteral("delete * from calbell"));
    for (int i = 0; i < week::kPeriods; ++i) {
        if (bells[i].start.isValid())
            m_connection.Execute(QStringLiteral("insert into calbell (itimen, cstart, cend) values (?, ?, ?)"),
                                 {i + 1, bells[i].start.toString(kTimeFormat), bells[i].end.toString(kTimeFormat)});
    }
    transaction.commit();
}

void CalendarStore::saveSpecialDays(const QList<SpecialDay> &days)
{
    QSet<QDate> seen;
    for (const SpecialDay &day : days) {
        if (!day.date.isValid())
            throw CalendarError(QStringLiteral("日期无效。"));
        if (day.taughtAs != 0 && !week::isWeekday(day.taughtAs))
            throw CalendarError(QStringLiteral("%1：调课日只能按星期一到星期五上课。").arg(dateText(day.date)));
        if (seen.contains(day.date))
            throw CalendarError(QStringLiteral("%1：同一天只能填写一次。").arg(dateText(day.date)));
        seen.insert(day.date);
    }
    QList<SpecialDay> sorted = days;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SpecialDay &a, const SpecialDay &b) { return a.date < b.date; });
    db::Transaction transaction(m_connection, db::Transaction::Nesting::Join);
    m_connection.Execute(QStringLiteral("delete * from calday"));
    for (const SpecialDay &day : sorted)
        m_connection.Execute(QStringLiteral("insert into calday (ddate, iweekday, cnote) values (?, ?, ?)"),
                             {dateText(day.date), day.taughtAs, day.note.trimmed()});
    transaction.commit();
}

QList<TeachingDay> CalendarStore::teachingDays(const QDate &first, const QDate &last) const
{
    return teachingDays(term(), specialDays(), first, last);
}

QList<TeachingDay> CalendarStore::teachingDays(const Term &term, const QList<SpecialDay> &days, const QDate &first,
                                               const QDate &last)
{
    QHash<QDate, int> special;
    for (const SpecialDay &day : days)
        special.insert(day.date, day.taughtAs);
    QList<TeachingDay> teaching;
    if (!first.isValid() || !last.isValid())
        return teaching;
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        const auto it = special.constFind(date);
        const int weekday = it != special.cend() ? *it : date.dayOfWeek();
        if (week::isWeekday(weekday))
            teaching.append({date, weekday, termWeek(term, date)});
    }
    return teaching;
}

int CalendarStore::termWeek(const Term &term, const QDate &date)
{
    if (!term.first.isValid() || !date.isValid() || date < term.first || (term.last.isValid() && date > term.last))
        return 0;
    const QDate firstMonday = term.first.addDays(1 - term.first.dayOfWeek());
    return int(firstMonday.daysTo(date) / 7) + 1;
}

QString CalendarStore::weekParity(const Term &term, const QDate &date)
{
    const int number = termWeek(term, date);
    if (!term.alternating || number == 0)
        return {};
    return number % 2 == 1 ? QStringLiteral("单周") : QStringLiteral("双周");
}

void CalendarStore::save(const Term &term, const std::array<BellTime, 10> &bells, const QList<SpecialDay> &days,
                         const AsRead *asRead)
{
    // Each part joins the one transaction: a refused part leaves every
    // part as it was.
    db::Transaction transaction(m_connection);
    m_connection.session().lockUnit(QStringLiteral("calendar"));
    if (asRead) {
        const AsRead now = read();
        if (now.term != asRead->term || now.bells != asRead->bells || now.days != asRead->days) {
            db::DbError error(db::DbError::Kind::Stale, QStringLiteral("calendar changed by another seat"),
                              m_connection.filePath());
            error.setUserMessage(QStringLiteral("校历已被其他座位改动，本次没有保存。请关闭窗口再打开，看过后重新修改。"));
            throw error;
        }
    }
    saveTerm(term);
    saveBellTimes(bells);
    saveSpecialDays(days);
    transaction.commit();
}

} // namespace cover
