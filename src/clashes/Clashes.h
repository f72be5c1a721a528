#pragma once

#include "clashes/WeekSlots.h"
#include "domain/School.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

namespace clashes {

// A lesson elsewhere: here only its class and subject are read.
using Lesson = domain::Lesson;

// A teacher with two or more lessons at one weekday and period.
struct SchoolClash
{
    QString teacher; // as on the staff list, trimmed
    int weekday = 0; // 1 = Monday
    int period = 0;  // 1..10
    QList<Lesson> lessons; // in the class order (domain::classLess), then by subject
};

// A slot of a class's week whose teacher is elsewhere at the same time.
struct SlotClash
{
    int slot = 0;
    QString teacher;
    QString subject;       // this class's subject in the slot
    QList<Lesson> elsewhere; // the teacher's lessons in other classes then
};

// A teacher of the class, per subject, as the arrangement window shows it.
using SubjectTeacher = domain::SubjectTeacher;

// A teacher without a lesson at the asked time.
struct FreeTeacher
{
    QString teacher;
    int lessonsThatDay = 0;
    int lessonsThatWeek = 0;
};

// A class and subject a teacher row gives a teacher.
struct Assignment
{
    QString classCode;
    QString subject;
};

// Told how far a whole-school read has come: staff names done, of all;
// returning false stops it.
using Progress = domain::Progress;

// Who teaches when, read from the stored rows. A lesson is a trclass row
// meeting the classarray rows of the same class and subject; the teacher's
// name is compared trimmed and without regard to case, must be on the staff
// list, and each lesson (class, subject, weekday, period) counts once.
// Every operation answers for the database as it stands when it is called
// and throws db::DbError when it cannot read it. On a file seat the
// whole-school reads, and the checks while a picture is current, answer
// from the school read once and kept (SchoolPicture) as long as nothing has
// been committed since; otherwise the statements answer.
class Clashes
{
public:
    explicit Clashes(db::Connection &connection);

    // The statements behind the operations, for the benchmark's yardstick.
    struct Statements
    {
        QString staffExact, staffTrimmed, lessonsAtSlot, lessonsElsewhere, staffNames, clashCandidates, freeStaff;
    };
    static const Statements &statements();

    // True when the name, trimmed, is on the staff list.
    bool isOnStaff(const QString &teacher) const;

    // The teacher's lessons at (weekday, period) in classes other than
    // classCode. Empty for a blank name or one not on the staff list.
    QList<Lesson> elsewhere(const QString &teacher, int weekday, int period, const QString &classCode) const;

    // The clashing slots of a class's week as shown: the teacher per subject
    // (only the subject rows on show) and the 50 slot subjects (blank for a
    // free slot). A slot whose subject has no teacher, or a teacher not on
    // the staff list, never clashes. In slot order; one read per teacher.
    QList<SlotClash> weekClashes(const QString &classCode, const QList<SubjectTeacher> &teachers,
                                 const domain::ClassWeek &slotSubjects) const;

    // Every double booking of the school: by teacher in staff order, then
    // weekday, then period. The progress is told in parts of the staff
    // names, as the statements read them; nullopt when it asked to stop. On
    // the statements, a change saved by another seat meanwhile shows in the
    // parts read after it.
    QList<SchoolClash> schoolClashes() const;
    std::optional<QList<SchoolClash>> schoolClashes(const Progress &progress) const;

    // The staff without a lesson at (weekday, period), or all that weekday
    // when period is 0; in staff order, with their counts of that day and
    // that week. In parts as schoolClashes. Where the office keeps its
    // arranging rules, a teacher who does not teach then (every period of
    // the day, for a whole day) is left out: see withoutUnavailable.
    QList<FreeTeacher> freeTeachers(int weekday, int period = 0) const;
    std::optional<QList<FreeTeacher>> freeTeachers(int weekday, int period, const Progress &progress) const;
    // The teachers of the list who may teach at (weekday, period) by the
    // stored availability; the list itself where none is kept.
    QList<FreeTeacher> withoutUnavailable(QList<FreeTeacher> free, int weekday, int period) const;

    // Every teacher's classes and subjects, in stored order, by the name
    // key (assignmentKey, domain::nameKey). One read.
    QHash<QString, QList<Assignment>> assignments() const;
    static QString assignmentKey(const QString &teacher);

    // "周明远 此时在 1.1班 上 数学"; several lessons joined by "、".
    static QString describe(const QString &teacher, const QList<Lesson> &elsewhere);
    // "1.1班 数学、1.2班 数学"
    static QString lessonsText(const QList<Lesson> &lessons);
    // A slot's lessons as every list shows them: by the class order, then
    // by subject.
    static void sortLessons(QList<Lesson> &lessons);

    // One teacher's lessons in other classes, by slot; all empty for a blank
    // name or one not on the staff list. One read.
    using WeekLessons = std::array<QList<Lesson>, kSlots>;
    WeekLessons weekElsewhere(const QString &teacher, const QString &classCode) const;

private:
    QList<Lesson> lessonsAt(const QString &teacher, int weekday, int period, const QString &classCode) const;

    db::Connection &m_connection;
};

// The clashes of one class's week checked again and again while it is
// edited: each teacher's lessons elsewhere are read once, when first asked
// for, and kept until forget(). Rows of other classes written meanwhile
// are seen only after forget().
class WeekCheck
{
public:
    WeekCheck(const Clashes &clashes, const QString &classCode);

    const QString &classCode() const { return m_classCode; }
    // The clashing slots of the week as shown, as Clashes::weekClashes.
    QList<SlotClash> clashes(const QList<SubjectTeacher> &teachers,
                             const domain::ClassWeek &slotSubjects);
    // Drops what was read; the next check reads again.
    void forget() { m_byTeacher.clear(); }
    // Teachers read since construction or forget().
    int teachersRead() const { return int(m_byTeacher.size()); }

private:
    const Clashes &m_clashes;
    QString m_classCode;
    // By the name trimmed, exactly: the statements decide what matches.
    QHash<QString, Clashes::WeekLessons> m_byTeacher;
};

} // namespace clashes
