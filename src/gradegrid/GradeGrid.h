#pragma once

#include "clashes/Clashes.h"
#include "domain/ClassWeekWriter.h"
#include "domain/School.h"
#include "planning/LessonLockStore.h"
#include "planning/PlanTypes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <optional>

namespace db {
class Connection;
}

namespace gradegrid {

// What moving a class's lesson to another of its slots would do.
enum class Verdict {
    Free,               // the slot is empty and the teacher free there
    Swap,               // the slot holds a lesson; both are free after the swap
    TeacherBusy,        // a teacher would be in another class at that time
    OverDailyMax,       // a subject would exceed the class plan's daily maximum, or a
                        // teacher their most periods a day (where stored)
    TeacherUnavailable, // a teacher does not teach then (where stored)
    Locked,             // one of the two lessons is locked
    NotAMove,           // the same slot, or nothing to move
};

struct MoveCheck
{
    Verdict verdict = Verdict::NotAMove;
    // In the office's words, for a tool tip: "周明远 此时在 1.1班 上 数学".
    QString reason;
    // For TeacherBusy: the teacher and the lessons elsewhere.
    QString teacher;
    QList<domain::Lesson> elsewhere;

    bool allowed() const { return verdict == Verdict::Free || verdict == Verdict::Swap; }
};

// A class refused on save: its code and what the user is told.
struct Refusal
{
    QString classCode;
    QString message;
    bool stale = false; // changed elsewhere since it was read
};

struct SaveResult
{
    QStringList saved;      // the classes written, in grid order
    QList<Refusal> refused; // the classes kept as edited, in grid order
};

// A grade's classes (or the school's) with their weeks as stored, their
// lessons moved and swapped in memory, and saved class by class through the
// one writer of a class's week. The lessons of every other class of the
// school are kept too, so that a move can be checked against them. Widget
// free; one read of each table when opened.
class GradeGrid
{
public:
    // Every class of the school with a teacher or a lesson stored, the
    // staff list, where the classplan table exists the classes' daily
    // maxima and, where the rule tables exist, the teachers' unavailable
    // periods, the subject groups' blocked slots and the teachers' most
    // periods a day. Shows the whole school. Throws db::DbError.
    static GradeGrid read(db::Connection &connection);

    // The grades that have classes, in the class order ("1", "2", … "12").
    const QStringList &grades() const { return m_grades; }
    // Shows the classes of a grade ("3" for 3.x), or every class for an
    // empty grade. Moves made in other grades are kept.
    void showGrade(const QString &grade);
    const QString &grade() const { return m_grade; }

    int classCount() const { return int(m_shown.size()); }
    const QString &classCode(int row) const;
    // The subject and teacher at a slot of a shown class; empty if free.
    QString subjectAt(int row, int slot) const;
    QString teacherAt(int row, int slot) const;

    // The class's subjects and teachers in stored order, a subject once.
    QList<domain::SubjectTeacher> teachersOf(int row) const;
    // The staff list as stored.
    const QStringList &staff() const { return m_staffNames; }

    // A locked lesson stays put in the grid and is kept when the automatic
    // arrangement plans its class again. Where the lock table exists the
    // locks are read with the weeks and written by save().
    bool isLocked(int row, int slot) const;
    void setLocked(int row, int slot, bool locked);
    bool locksStored() const { return m_locksStored; }
    // Adds the lock table (with the office's consent); locks are then saved
    // with the weeks. Throws db::DbError.
    void createLockTable(db::Connection &connection);

    // The automatic arrangement's proposal, shown before it is written: the
    // weeks of its classes as they were read for the search plus the slots
    // it filled, each filled lesson marked (the mark moves with it). Moves
    // follow the usual rules, within the proposal's classes only. Expects
    // no unsaved moves; undo starts afresh.
    void showProposal(const planning::SolverInput &input, const QList<planning::ClassProposal> &proposals);
    bool hasProposal() const { return m_proposal.has_value(); }
    bool inProposal(int row) const;
    bool isProposed(int row, int slot) const;
    // The lessons the proposal placed, and the classes it placed them in.
    int proposedCount() const;
    int proposedClassCount() const;
    // The cost of the proposal's weeks as they are now in the grid.
    planning::WeekCost proposalCost() const;
    // Writes the proposal's weeks as the grid shows them, in one
    // transaction with the checks of every proposal write
    // (planning::writeWeeks): a class changed since the search, or a
    // teacher's lesson elsewhere changed, refuses the whole proposal with
    // planning::StaleClass, nothing written and the proposal still shown.
    // Returns the classes whose week was written. Throws db::DbError.
    QStringList acceptProposal(db::Connection &connection);
    // Throws the proposal away: its classes show their weeks as read again.
    void discardProposal();

    // The teacher's lessons in other classes at the same time as this
    // lesson, in the class order; empty when it does not clash. A teacher
    // not on the staff list never clashes, as in the arrangement window.
    QList<domain::Lesson> clashAt(int row, int slot) const;

    // Moving the lesson at (row, from) to (row, to): what it would do.
    MoveCheck check(int row, int from, int to) const;
    // Every slot of the row as a target of the lesson at from.
    std::array<MoveCheck, week::kSlots> targets(int row, int from) const;

    // Makes the move if check() allows it; returns whether it did.
    bool move(int row, int from, int to);
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    void undo();
    void redo();

    // True when a shown class's week differs from what was read or saved.
    bool isChanged(int row) const;
    // hasChanges() counts lock changes too, where the locks are stored.
    bool hasChanges() const;

    // Writes every changed class, each in its own transaction through
    // ClassWeekWriter, checked against the rows read. A class changed
    // elsewhere meanwhile, one whose moved lesson's teacher another seat has
    // since placed in another class at that time, one whose move needs
    // another class's refused move, or one that cannot be written, is
    // refused and keeps its edits; the others are written and count as read
    // again. A class whose move needs another's is written after it; classes
    // needing each other are written together. Never leaves a teacher in
    // two classes at once that the grid did not show.
    SaveResult save(db::Connection &connection);

    // Whether the rule tables were there when the grid was read.
    bool rulesStored() const { return m_rulesStored; }

private:
    struct ClassData
    {
        QString code;
        domain::ClassWeek week;
        domain::ClassWeek stored; // as read or last saved
        QHash<QString, QString> teacherOf; // folded subject -> teacher as stored
        QHash<QString, int> perDay;        // folded subject -> daily maximum
        domain::ClassWeekWriter::Rows teacherRows, weekRows;
        std::bitset<week::kSlots> locked;
        std::bitset<week::kSlots> proposed;
        planning::ClassLocks locksRead; // as stored, for the locks' write
    };
    struct Move
    {
        int cls, from, to;
    };

    const ClassData &shown(int row) const { return m_classes[m_shown[row]]; }
    QString teacherKeyAt(int cls, int slot) const;
    QList<domain::Lesson> elsewhere(const QString &teacherKey, int slot, int exceptClass) const;
    void index(int cls, int slot, bool add);
    void swapSlots(int cls, int a, int b);
    // A problem of placing the class's lesson subject at slot, the lesson
    // at other leaving; empty verdict Free when there is none.
    MoveCheck placing(int cls, const QString &subject, int to, int from, bool otherSide) const;

    // Throws StaleChange when the teacher of a lesson moved in the class is
    // now in another class at that time, by rows the grid has not read.
    void checkTeachersStill(const clashes::Clashes &clashes, const QList<int> &group, const QSet<int> &pending,
                            const QString &path) const;
    enum class Outcome { Saved, Refused, Waits };
    Outcome write(db::Connection &connection, const clashes::Clashes &clashes, const QList<int> &group,
                  const QSet<int> &pending, Refusal &refusal);

    QList<ClassData> m_classes; // every class of the school, in class order
    QHash<QString, int> m_indexOf; // class key -> index
    QList<int> m_shown;         // the classes of the grid, in class order
    QStringList m_staffNames;
    QSet<QString> m_staff;      // name keys of the staff list
    // Name key of a teacher -> for each slot, the classes teaching then.
    QHash<QString, std::array<QList<int>, week::kSlots>> m_busy;
    QList<Move> m_undo, m_redo;
    // From the rule tables, read with the weeks: by teacher name key, why
    // each slot is closed to them (empty where it is not), and their most
    // periods a day.
    QHash<QString, std::array<QString, week::kSlots>> m_closed;
    QHash<QString, int> m_maxPerDay;
    bool m_rulesStored = false;
    void readRules(db::Connection &connection);
    // The periods of a day in which the teacher teaches, the lesson of the
    // class at the slot left out.
    int periodsOn(const QString &teacherKey, int day, int cls, int leaving) const;
    QStringList m_grades;
    QString m_grade;
    bool m_locksStored = false;
    // hasChanges() is asked after every pick and key press; on a large
    // school comparing every week each time would cost a frame. Forgotten
    // whenever a week, a lock or what counts as stored changes.
    mutable std::optional<bool> m_hasChanges;
    // Likewise the proposal's cost, asked whenever the window's buttons are.
    mutable std::optional<planning::WeekCost> m_proposalCost;
    struct Proposal
    {
        planning::SolverInput input;
        QList<int> classes; // the grid's class of each input class, -1 if none
    };
    std::optional<Proposal> m_proposal;

    planning::ClassLocks locksNow(int cls) const;
    bool locksChanged(int cls) const;
    void saveLocks(db::Connection &connection, const QSet<int> &refused, QMap<int, Refusal> &refusals);
};

// "星期二 第3节"
QString slotName(int slot);

} // namespace gradegrid
