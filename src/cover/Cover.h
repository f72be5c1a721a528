#pragma once

#include "cover/Calendar.h"
#include "data/DbError.h"
#include "domain/Lesson.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace cover {

// Why a teacher is away, as the office files it.
QStringList absenceReasons(); // 病假, 事假, 公差, 培训, 其他

// A teacher away from one date to another: whole days, or only the listed
// periods of each day.
struct Absence
{
    qint64 id = 0;
    QString teacher;
    QDate from;
    QDate to;
    QList<int> periods; // empty = the whole day
    QString reason;

    bool covers(const QDate &date, int period) const;
    friend bool operator==(const Absence &, const Absence &) = default;
};

// A lesson an absence leaves without its teacher: the stored lesson of the
// week (teacher = the absent one) on a teaching day of the calendar.
struct OpenLesson
{
    QDate date;
    domain::Lesson lesson; // weekday as taught that date, period, class, subject, teacher

    friend bool operator==(const OpenLesson &, const OpenLesson &) = default;
};

// How an open lesson is covered: by a substitute, as a study hall, merged
// with another class, or swapped with another lesson of the class that day
// (the other lesson's teacher takes this period, the absent teacher that
// one).
enum class CoverKind { Teacher = 0, StudyHall = 1, Merged = 2, Swap = 3 };
QString coverKindText(CoverKind kind); // 代课, 自习, 合班, 调课

struct Assignment
{
    qint64 id = 0;
    OpenLesson open;
    CoverKind kind = CoverKind::Teacher;
    QString coverTeacher; // empty for a study hall or a merged class
    QString note;
    // A swap is two rows, one at each of its lessons; each names the other.
    int swapPeriod = 0;
    qint64 partnerId = 0;
};
// Who takes the lesson as a list shows it: the teacher, or 自习 / 合班.
QString coverText(const Assignment &a);

// A lesson of the same class on the same day the open lesson can be swapped
// with: its teacher is free at the open lesson's period, and the absent
// teacher is back and free at this one.
struct SwapOption
{
    int period = 0;
    QString subject;
    QString teacher;

    friend bool operator==(const SwapOption &, const SwapOption &) = default;
};

// A possible substitute, with what speaks for them, best first.
struct Suggestion
{
    QString teacher;
    bool sameSubject = false;
    bool sameClass = false;
    int coversSoFar = 0;    // in the term up to the date (the month without a term)
    int lessonsThatDay = 0; // own lessons and covers that day
    QStringList reasons;    // for the office: "此时无课", "任教数学", …
};

// Covers given and received by one teacher over a date range.
struct CoverCount
{
    QString teacher;
    int given = 0;
    int received = 0;

    friend bool operator==(const CoverCount &, const CoverCount &) = default;
};

// Refused: another seat covered the lesson since it was read. Nothing was
// written; the message names the lesson.
class CoverTaken : public db::DbError
{
public:
    CoverTaken(const OpenLesson &open, const QString &path);
};

// Refused: the chosen teacher cannot cover then (teaching, away, or
// covering another lesson); the message says which.
class CoverRefused : public db::DbError
{
public:
    CoverRefused(const QString &message);
};

// Absences and covers, in coverabsence and coverassign: tables added with
// the office's consent (or by the creator tool), as the calendar's. Without
// them there is nothing recorded and every read is empty. Every write is
// one transaction under the cover lock. Throws db::DbError.
class CoverStore
{
public:
    explicit CoverStore(db::Connection &connection) : m_connection(connection) {}

    bool hasTables() const;
    // The calendar's tables and these, whichever are missing.
    void createTables();

    // Stores the absence and returns it with its id. The teacher must be on
    // the staff list, from not after to, periods within 1..10, the reason
    // one of absenceReasons(); CalendarError otherwise.
    Absence recordAbsence(const Absence &absence);
    // Absences touching the range, by start date then as recorded.
    QList<Absence> absences(const QDate &from, const QDate &to) const;
    // Removes the absence (its covers stay: they were given).
    void removeAbsence(qint64 id);

    // The absent teacher's lessons on each teaching day of the absence (the
    // calendar's holidays skipped, make-up days as their weekday), in the
    // periods it covers; by date, period, then the class order.
    QList<OpenLesson> openLessons(const Absence &absence) const;

    // Who may take the open lesson: on the staff list, without a lesson at
    // that weekday and period, not away then and not covering another lesson
    // then; and below dailyMaximum lessons that day when one is given
    // (0 = none, as no maximum is stored today). Ranked: teaches the subject,
    // teaches the class, fewest covers so far, fewest lessons that day, then
    // staff order.
    QList<Suggestion> suggestions(const OpenLesson &open, int dailyMaximum = 0) const;

    // The cover recorded for the lesson, if any.
    std::optional<Assignment> assignmentOf(const OpenLesson &open) const;
    // Records the cover. Refused with CoverTaken when the lesson is covered
    // already (by another seat meanwhile), with CoverRefused when the
    // teacher is teaching, away or covering at that time.
    Assignment assign(const OpenLesson &open, CoverKind kind, const QString &coverTeacher = {},
                      const QString &note = {});
    // The open lesson's class's other lessons that day it can be swapped
    // with, by period (none once the open lesson is covered): not the
    // absent teacher's, not covered or swapped already; the other teacher without a lesson, absence or cover at the
    // open lesson's period, the absent teacher without one at theirs.
    QList<SwapOption> swapOptions(const OpenLesson &open) const;
    // Records the swap with the option as read, one transaction under the
    // cover lock, both lessons at once. Refused with CoverTaken when either
    // lesson was covered meanwhile, with CoverRefused when the class's week
    // no longer holds that lesson or a teacher is no longer free then (a
    // stale error: nothing is written). Returns the open lesson's row; undo
    // takes back both.
    Assignment swap(const OpenLesson &open, const SwapOption &with, const QString &note = {});
    // Takes back a cover this seat recorded (the window's last), a swap's
    // two lessons together. Refused
    // with a stale error naming the lesson when it is no longer as recorded
    // (another seat took it back meanwhile); nothing is written then.
    void undo(const Assignment &made);

    // The covers of the days from..to, by date, period, then class order:
    // the daily cover sheet.
    QList<Assignment> assignments(const QDate &from, const QDate &to) const;
    // Per teacher, covers given (as cover teacher) and received (as absent
    // teacher: a study hall or a merged class counts, a swap does not, as
    // each teacher still teaches their own lesson) in from..to; teachers
    // with neither left out; by staff order, then name.
    QList<CoverCount> counts(const QDate &from, const QDate &to) const;

private:
    void refuseWithoutTables() const;
    // Why the teacher cannot take a lesson at the date and period (not on
    // the staff list, teaching in the stored week, away, or covering), empty
    // when they can; read under the caller's lock when it writes.
    // when: how the message names the time ("此时", "第3节").
    QString whyNotFree(const QString &teacher, const QDate &date, int weekday, int period,
                       const QString &when) const;
    // The class's lesson at the period of the open lesson's day, as the
    // week holds it now: subject and teacher empty when there is none.
    SwapOption lessonOfClass(const OpenLesson &open, int period) const;
    void pairSwaps(QList<Assignment> &list) const;
    int coversOf(const QString &teacher, const QDate &from, const QDate &to) const;

    db::Connection &m_connection;
};

} // namespace cover
