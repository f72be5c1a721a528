#pragma once

#include "data/Week.h"
#include "domain/School.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <bitset>

namespace planning {

// The week as every part of the program numbers it.
using week::kPeriods;
using week::kSlots;
using week::kWeekdays;
using week::periodOfSlot;
using week::slotOf;
using week::weekdayOfSlot;

inline constexpr int kMaxWeekly = 10;
inline constexpr int kDefaultPerDay = 2;

using Week = domain::ClassWeek;
using BusyWeek = std::bitset<kSlots>;

// Names and codes match by the school's one name key.
inline QString foldName(const QString &name)
{
    return domain::nameKey(name);
}

// How many periods of one subject a class gets per week, and at most how
// many on one day.
struct PlanEntry
{
    QString subject;
    int weekly = 0;
    int perDay = kDefaultPerDay;

    friend bool operator==(const PlanEntry &, const PlanEntry &) = default;
};

// What the office asks of a teacher beyond the plans.
struct TeacherRules
{
    BusyWeek unavailable;   // never taught then (part time, a meeting, another school)
    BusyWeek ratherNot;     // taught then only if the week is better for it
    int maxPerDay = 0;      // at most this many periods a day, lessons elsewhere included; 0: no limit
    int maxGapsADay = -1;   // wished: at most this many free periods between lessons a day; -1: none

    friend bool operator==(const TeacherRules &, const TeacherRules &) = default;
};

// The part of the day a subject is wished in.
enum class DayPart { Any, Morning, Afternoon };
inline constexpr int kMorningPeriods = 4;   // periods 1-4; the afternoon is 5-8

// What the office wishes for a subject, in every class.
struct SubjectRules
{
    DayPart part = DayPart::Any;
    int doubles = 0;                 // this many pairs of periods in a row a week
    bool notOnConsecutiveDays = false;

    friend bool operator==(const SubjectRules &, const SubjectRules &) = default;
};

// Slots in which no teacher of the subjects named teaches (教研活动).
struct BlockedSlots
{
    QString name;
    QStringList subjects;
    BusyWeek when;
};

// One class as it was read: its week as stored (first row per slot), the
// teacher of each subject, and its plan in the order kept.
struct ClassInput
{
    QString code;
    Week week;                      // as stored; empty where nothing is placed
    QHash<QString, QString> teacherOf; // folded subject -> teacher as stored
    QList<PlanEntry> plan;
    // The class's stored rows as read, (csubject, cteacher) and (itimew,
    // itimen, csjname): what a write of the proposal checks is unchanged.
    QList<QVariantList> teacherRows, weekRows;
    bool noHoles = false;           // a day's lessons run on from period 1, none left free between
    // The placed lessons the office locked (still the subject locked there).
    BusyWeek locked;

    QString teacherOfSubject(const QString &subject) const { return teacherOf.value(foldName(subject)); }
};

// Everything the solver needs, read once.
struct SolverInput
{
    QList<ClassInput> classes;       // the classes to fill
    QStringList staff;               // the staff list's names as stored
    // Slots in which a teacher already teaches a class that is not being
    // filled, by folded teacher name.
    QHash<QString, BusyWeek> busyElsewhere;
    // The same lessons one by one, in stored order: what a proposal relies
    // on, checked again when it is written.
    QHash<QString, domain::Lessons> lessonsElsewhere;
    // The subjects a teacher has in the classes not being filled, folded:
    // a subject group's blocked slots bind its teachers wherever they teach it.
    QHash<QString, QSet<QString>> subjectsElsewhere;
    // The office's rules, by folded teacher and subject name.
    QHash<QString, TeacherRules> teacherRules;
    QHash<QString, SubjectRules> subjectRules;
    QList<BlockedSlots> blocked;

    // The slots a teacher may not be given: unavailable or blocked for a
    // subject they teach anywhere in the school.
    BusyWeek closedTo(const QString &teacher) const;
    // Whether a group's blocked slots keep this teacher free: they teach one
    // of its subjects in a class being filled or elsewhere.
    bool blockBinds(const BlockedSlots &block, const QString &teacher) const;
};

// What the solver proposes for one class: a subject for each slot it fills;
// week that were placed already, or stay free, are empty.
struct ClassProposal
{
    QString code;
    Week filled;

    int placedCount() const;
};

// What a finished week leaves to be desired, counted over the classes
// filled and every teacher who teaches them (their lessons elsewhere
// included). Each part is a count; total weighs them as the search does.
struct WeekCost
{
    int holes = 0;          // empty periods between two lessons of a class's day
    int late = 0;           // lessons after period 8
    int teacherGaps = 0;    // free periods between two lessons of a teacher's day
    int maxGapsADay = 0;    // the most gaps of one teacher on one day
    int longRuns = 0;       // periods beyond 4 in a row for a teacher
    int longestRun = 0;     // the longest run of one teacher on one day
    int oneLessonDays = 0;  // a teacher's day with a single lesson
    int stripes = 0;        // a subject of a class at the same period on a third day and more
    int mainLate = 0;       // 语文, 数学, 英语 after period 6
    int inARow = 0;         // a subject twice in a row in a class's day (not one that wants doubles)
    int ratherNot = 0;      // lessons in a teacher's would-rather-not periods
    int overGaps = 0;       // a teacher's gaps beyond the most wished for a day
    int wrongPart = 0;      // lessons outside the part of the day wished for the subject
    int doublesMissing = 0; // pairs in a row wished and not given
    int consecutiveDays = 0; // a subject wished not on consecutive days, on two that are

    // The office's wishes not met.
    int wishesUnmet() const { return ratherNot + overGaps + wrongPart + doublesMissing + consecutiveDays; }
    // The weighted sum the search lowers.
    qint64 total() const;
    friend bool operator==(const WeekCost &, const WeekCost &) = default;
};

// The cost of the classes' weeks as read plus the proposals (in the order
// of input.classes; fewer proposals leave the rest as read).
WeekCost costOf(const SolverInput &input, const QList<ClassProposal> &proposals);

// The parts of the day the cost speaks of.
inline constexpr int kLastUsualPeriod = 8;  // later is "late"
inline constexpr int kLastMainPeriod = 6;   // main subjects later are "late"
inline constexpr int kLongRun = 4;          // more in a row tires a teacher
bool isMainSubject(const QString &subject);

// A day's lessons as the bits of periods 1..10: the free periods between
// its first and last lesson, and its longest run of periods in a row. The
// cost and the search that lowers it count them the same way.
int gapsOf(unsigned mask);
int longestRunOf(unsigned mask);

// A plan that cannot be met, and why, in the office's words.
struct Unmet
{
    QString classCode;
    QString subject;   // empty when the reason concerns the whole class
    QString reason;
};

} // namespace planning
