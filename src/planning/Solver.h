#pragma once

#include "planning/PlanConflicts.h"
#include "planning/PlanTypes.h"

#include <atomic>
#include <functional>

namespace planning {

struct SolveProgress
{
    int groupsDone = 0;   // groups of classes that share teachers, solved so far
    int groups = 0;
    int classesDone = 0;
    int classes = 0;
    qint64 elapsedMs = 0;
    qint64 limitMs = 0;
    // Double bookings still to undo in the group being searched; 0 once
    // every group so far has a week.
    int clashes = 0;
    // True once every group has a week and the search is making it better;
    // cost is then the best week's so far.
    bool improving = false;
    WeekCost cost;
};

struct SolveOptions
{
    qint64 timeLimitMs = 60'000;
    // Set from another thread to end the search early: nothing is proposed
    // before every group has a week; once they have, the best week so far.
    const std::atomic<bool> *cancel = nullptr;
    // Called on the solving thread, after each group and every few tenths
    // of a second while one is searched.
    std::function<void(const SolveProgress &)> progress;
};

struct SolveResult
{
    enum class Status {
        Proposed,    // every plan of every class met: see proposals
        Unmet,       // some plan cannot be met: see unmet; nothing proposed
        NoSolution,  // each plan fits on its own, but not all together
        // The time limit ended the search before every group had a week:
        // nothing proposed. (Once they have, the limit ends the improving
        // and the best week is Proposed.)
        TimedOut,
        Cancelled,
    };

    Status status = Status::Unmet;
    QList<ClassProposal> proposals; // one per class, in input order, when Proposed
    QList<Unmet> unmet;
    // When no week exists (Unmet, NoSolution): the smallest sets of
    // requirements found that cannot hold together. NoSolution's unmet
    // reasons are their sentences.
    QList<Conflict> conflicts;
    int groups = 0;
    // True when some subject is placed twice in a row.
    bool relaxedSpread = false;
    // The cost of the proposed week (Proposed only).
    WeekCost cost;
    qint64 elapsedMs = 0;
    qint64 firstWeekMs = -1;        // when every group first had a week

    bool proposed() const { return status == Status::Proposed; }
    int placedCount() const;
    // One line per unmet plan, "数学：…", for a message box.
    QString unmetText() const;
};

// Fills the empty slots of the input's classes to meet their plans, never
// putting a teacher into two classes at one weekday and period. Without the
// solver's module nothing is searched: Unmet, with solverUnavailable()'s
// sentence as the one reason.
SolveResult solve(const SolverInput &input, const SolveOptions &options = {});

// Empty when solve() can search; otherwise why it cannot (the solver's
// module, named, is missing or unusable), for a message box. The first call
// loads the module.
QString solverUnavailable();

// The reasons, found without searching, why the plans cannot be met: each
// plan on its own, or (when each fits) the smallest set of requirements
// that counting shows cannot hold together. Empty when counting finds none.
QList<Unmet> quickChecks(const SolverInput &input);

// What a finished week breaks, counted over the classes filled together
// with the stored lessons of the others: a teacher twice in one slot
// (clashes), plans not met exactly (unmet), a day over its maximum.
struct ProposalCheck
{
    int clashes = 0;
    int unmet = 0;
    int overDay = 0;
    int adjacent = 0;      // a filled slot next to the same subject in the period before or after
    int placed = 0;
    // The office's hard rules broken: a lesson where its teacher is
    // unavailable or blocked, a period beyond a teacher's most a day, a
    // hole in a class that must have none.
    int rulesBroken = 0;
};
ProposalCheck checkProposal(const SolverInput &input, const QList<ClassProposal> &proposals);

} // namespace planning
