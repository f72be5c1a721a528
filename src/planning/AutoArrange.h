#pragma once

#include "planning/PlanTypes.h"
#include "domain/ClassWeekWriter.h"
#include "domain/School.h"

#include <QString>

#include <stdexcept>

namespace db {
class Connection;
}

namespace planning {

// Which classes a proposal fills.
enum class Scope {
    Class,   // the one class code given
    Grade,   // every planned class of the grade given ("3")
    School,  // every planned class
};

// A proposal that may not be written because a class, or a lesson of a
// teacher it places, changed after it was read; nothing was written. Its
// userMessage() is "班级 3.2 的课表在排课后已被修改，方案没有写入。请重新排课。"
// or, for a teacher's lesson elsewhere, "周明远 在 4.1班 的课在排课后已被
// 修改，方案没有写入。请重新排课。"
using StaleClass = domain::StaleChange;

// Reads what the solver needs from the database: the chosen classes' weeks
// (the first row of each slot, as the arrangement window shows it), the
// teacher of each subject, their plans, the staff list, and the lessons
// of every other class as busy slots of their teachers. For Scope::Class
// the class is chosen even without a plan; for a grade or the school, the
// classes with a plan. A window whose combos hold edits not yet saved puts
// what it shows into the class's week and teachers before solving; the
// busy slots stay those of the stored rows. Throws db::DbError.
//
// Where the lock table exists, each class's locked lessons are marked in
// ClassInput::locked. With Placed::LockedOnly the classes are planned again
// around them: every other placed lesson of a planned subject is read as a
// free slot, to be placed anew (its rows stay those the write checks);
// lessons of subjects outside the plan stay where they are.
enum class Placed { Kept, LockedOnly };
SolverInput readArrangement(db::Connection &connection, Scope scope, const QString &key = {},
                            Placed placed = Placed::Kept);

// Writes the proposals into classarray through the one writer of a class's
// week (domain::ClassWeekWriter), in one transaction under the classes' and
// teachers' locks: each class's rows replaced by its week as read plus the
// filled slots. First checks, inside the transaction, that every class's
// stored week and teachers are still the rows read, and that every teacher
// the proposal places still has exactly the lessons elsewhere it was solved
// against; otherwise throws StaleClass and writes nothing.
// Proposals must be in the order of read.classes. Throws db::DbError.
void writeProposal(db::Connection &connection, const SolverInput &read, const QList<ClassProposal> &proposals);

// The same write and checks for whole weeks, one per class read and in
// that order, as the office may have changed them after the search (moved a
// proposed lesson, or one that was placed): a class whose week is as read
// is only checked; the teachers checked are those of every lesson placed in
// a slot where it was not. Returns the classes' rows as written.
QList<domain::ClassWeekWriter::Written> writeWeeks(db::Connection &connection, const SolverInput &read,
                                                   const QList<Week> &weeks);

// Copies the whole database, as it is now, into backups/ with the other
// copies ("dataUse-before-arrange-<date>-<time>.mdb", which 恢复数据库
// lists), before a proposal is written. The copy is made under a temporary
// name and renamed into place, so a file of that name is always complete.
// Returns its path. Throws db::DbError with a message for the office.
QString backupBeforeWrite(db::Connection &connection);

} // namespace planning
