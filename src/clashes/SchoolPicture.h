#pragma once

#include "clashes/Clashes.h"

#include "clashes/WeekSlots.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace db {
class Connection;
}

namespace clashes {

// Who teaches when in the whole school, read once and kept: the staff list
// and every lesson, as the database file held them at one commit. The
// operations of Clashes compute from it in memory what their statements
// would have read, with the very comparisons the file's columns make
// (trimmed names, ASCII letters without regard to case).
//
// A picture stands only for the commit it was read at: before each use the
// file's commit mark (db::Session::commitMark) is compared with the one
// taken before the read, and any difference, or a mark the engine cannot
// give (a transaction open on the asking connection, a server), reads the
// school again or leaves the work to the statements. One picture per
// database is kept for the whole process, so that a window opened again or
// another window on the same school starts from it.
class SchoolPicture
{
public:
    struct Member
    {
        qint64 ord = 0; // the row of the name's first entry: staff order
        QString name;   // that entry's spelling, trimmed
    };
    // A slot as stored; kNull for a missing weekday or period.
    static constexpr int kNull = std::numeric_limits<int>::min();
    struct Slot
    {
        int weekday = kNull;
        int period = kNull;
    };
    // A trclass row with the classarray rows it meets, in stored order.
    struct Taught
    {
        QString classCode;
        QString subject;
        int classKey = -1;  // the class code as the column compares it (keyOf)
        int subjectKey = -1;
        int staff = -1;     // index into staff(); -1 when the name is not on the list
        int first = 0;      // its slots: times().subspan(first, count)
        int count = 0;
    };
    // A staff member's lessons counted as the free-teacher statement counts
    // them: each (class, subject, weekday, period) once.
    struct Counts
    {
        int week = 0;
        std::array<quint16, kWeekdays> inWeek{}; // lessons at a slot of the week, per weekday
        quint64 taken = 0;                        // the slots of the week taken, a bit each
        QList<Slot> odd;                          // lessons at no slot of the week (rare)

        int day(int weekday) const;
        bool busyAt(int weekday, int period) const;
    };

    // The valid picture of the connection's database, read now when there
    // is none or the database has changed since. nullopt when progress
    // asked to stop; nullptr when no picture can stand for what the
    // connection reads (the caller then runs the statements). Throws
    // db::DbError.
    static std::optional<std::shared_ptr<const SchoolPicture>> of(db::Connection &connection,
                                                                   const Progress &progress);
    // The picture already held and still valid, without reading; nullptr
    // when there is none.
    static std::shared_ptr<const SchoolPicture> ifCurrent(db::Connection &connection);
    // Forgets every picture held (for the benchmark's first opens).
    static void forgetAll();
    // Whole-school reads made so far in this process.
    static int readsMade();

    const QList<Member> &staff() const { return m_staff; }
    // The index into staff() of a name compared as the staff statements
    // compare it (trimmed, ASCII case ignored); -1 when not on the list.
    int staffIndex(const QString &trimmedName) const;
    const QList<Taught> &taught() const { return m_taught; }
    // The key of a class code or subject as its column compares it; -1 when
    // no lesson has it.
    int keyOf(const QString &text) const;
    std::span<const Slot> times(const Taught &taught) const
    {
        return std::span<const Slot>(m_times.constData() + taught.first, size_t(taught.count));
    }
    // The trclass rows whose teacher, as stored, matches the key.
    const QList<int> &taughtByTeacher(const QString &trimmedName) const;

    const QList<SchoolClash> &schoolClashes() const;
    const QList<Counts> &counts() const;

    // How the file's text columns compare: ASCII letters without regard to
    // case, every other character as it is.
    static QString columnKey(const QString &text);

private:
    SchoolPicture() = default;
    static std::shared_ptr<const SchoolPicture> read(db::Connection &connection, const QByteArray &mark,
                                                     const Progress &progress, bool *stopped);
    static std::shared_ptr<const SchoolPicture> unusable(std::shared_ptr<SchoolPicture> picture);
    int keyFor(const QString &key);

    QByteArray m_mark;
    QString m_location;
    bool m_usable = true;
    QList<Member> m_staff;
    QHash<QString, int> m_staffByKey;
    QList<Taught> m_taught;
    QList<Slot> m_times;
    QHash<QString, int> m_keyIds;
    QHash<QString, QList<int>> m_byTeacherKey;
    QList<QList<int>> m_byStaff;

    mutable std::once_flag m_clashesOnce;
    mutable QList<SchoolClash> m_clashes;
    mutable std::once_flag m_countsOnce;
    mutable QList<Counts> m_counts;
};

// Tells the staff parts' progress as the statements did: 0, then the names
// done after each part, up to all of them; false when it asked to stop.
class PartSteps
{
public:
    PartSteps(const Progress &progress, int names);
    // The first step, 0 done.
    bool start();
    // Steps up to the fraction done (0..1) of the work, never the last.
    bool reach(double fraction);
    // Every step left, the last included.
    bool finish();

private:
    const Progress &m_progress;
    QList<int> m_bounds;
    int m_next = 0;
    int m_total = 0;
};

} // namespace clashes
