#pragma once

// The problem as the solver's module sees it, shared by the constraint
// model and the repair search. Internal to the module.

#include "planning/PlanConflicts.h"
#include "planning/PlanTypes.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace planning {

// One subject of one class still to be placed.
struct Need
{
    QString subject;   // as the plan names it, trimmed
    int count = 0;     // periods still to place
    int perDay = kDefaultPerDay;
    int teacher = -1;  // index into Problem::teachers
    bool main = false; // 语文, 数学, 英语
    SubjectRules rules;
    std::array<int, kWeekdays> dayCap{}; // at most this many more on each weekday
    std::array<int, kWeekdays> fixedOnDay{};
};

// One class as the model sees it.
struct ClassModel
{
    int input = 0;
    std::vector<int> empties;                 // slots to fill, ascending
    std::vector<Need> needs;                  // value j of a slot variable is needs[j - 1]; 0 is "stays free"
    int freeCount = 0;                        // empty slots that stay free
    std::array<QString, kSlots> fixedFolded;  // folded subject of each placed slot
    bool noHoles = false;
};

struct Teacher
{
    QString name;      // as stored, trimmed
    BusyWeek busy;     // lessons elsewhere and placed lessons of the classes filled
    BusyWeek closed;   // unavailable, or blocked for a subject taught
    TeacherRules rules;

    BusyWeek unusable() const { return busy | closed; }
};

struct Problem
{
    std::vector<ClassModel> classes;
    std::vector<Teacher> teachers;
    QList<Unmet> unmet;
    QList<Conflict> conflicts; // the smallest sets found behind some of unmet
};

// The classes in groups that share no teacher, each in the order of the
// problem; a class with nothing to place is in none.
std::vector<std::vector<int>> groupsOf(const Problem &problem);

// What a search of some classes of a problem, within a time, showed.
enum class Proof { NoWeek, Week, Unknown };
using SearchProof = std::function<Proof(const Problem &problem, const std::vector<int> &classes, qint64 budgetMs)>;

// Why no week exists for the classes given (indices into problem.classes,
// every one when empty): a smallest set of their requirements that the
// counting checks, or the search when given, show cannot hold together.
// Nothing when neither shows it within budgetMs. The problem is the one
// built from input, before its own checks left anything out.
std::optional<Conflict> explainConflict(const SolverInput &input, const Problem &problem,
                                        const std::vector<int> &classes, const SearchProof &search,
                                        qint64 budgetMs);

} // namespace planning
