#include "planning/PlanTypes.h"
#include "planning/PlanConflicts.h"

#include <bit>

namespace planning {

int ClassProposal::placedCount() const
{
    int count = 0;
    for (const QString &subject : filled) {
        if (!subject.isEmpty())
            ++count;
    }
    return count;
}

bool isMainSubject(const QString &subject)
{
    const QString key = foldName(subject);
    return key == QStringLiteral("语文") || key == QStringLiteral("数学") || key == QStringLiteral("英语");
}

int gapsOf(unsigned mask)
{
    if (mask == 0)
        return 0;
    const int first = std::countr_zero(mask);
    const int last = 31 - std::countl_zero(mask);
    return last - first + 1 - std::popcount(mask);
}

int longestRunOf(unsigned mask)
{
    int best = 0;
    for (int run = 0; mask != 0; mask &= mask << 1)
        best = ++run;
    return best;
}

QString describeSlots(const BusyWeek &when)
{
    QStringList parts;
    for (int d = 1; d <= kWeekdays; ++d) {
        QStringList runs;
        for (int p = 1; p <= kPeriods; ++p) {
            if (!when.test(slotOf(d, p)))
                continue;
            int last = p;
            while (last < kPeriods && when.test(slotOf(d, last + 1)))
                ++last;
            runs << (last == p ? QStringLiteral("第%1节").arg(p) : QStringLiteral("第%1-%2节").arg(p).arg(last));
            p = last;
        }
        if (runs.size() == 1 && runs.first() == QStringLiteral("第1-10节"))
            parts << week::weekdayName(d);
        else if (!runs.isEmpty())
            parts << week::weekdayName(d) + runs.join(QStringLiteral("、"));
    }
    return parts.join(QStringLiteral("、"));
}

BusyWeek SolverInput::closedTo(const QString &teacher) const
{
    const QString key = foldName(teacher);
    BusyWeek closed = teacherRules.value(key).unavailable;
    for (const BlockedSlots &block : blocked) {
        if (blockBinds(block, teacher))
            closed |= block.when;
    }
    return closed;
}

bool SolverInput::blockBinds(const BlockedSlots &block, const QString &teacher) const
{
    const QString key = foldName(teacher);
    for (const QString &subject : block.subjects) {
        if (subjectsElsewhere.value(key).contains(foldName(subject)))
            return true;
        for (const ClassInput &cls : classes) {
            if (foldName(cls.teacherOfSubject(subject)) == key)
                return true;
        }
    }
    return false;
}

WeekCost costOf(const SolverInput &input, const QList<ClassProposal> &proposals)
{
    WeekCost cost;
    QHash<QString, std::array<unsigned, kWeekdays>> teacherDays;
    for (int c = 0; c < input.classes.size(); ++c) {
        const ClassInput &cls = input.classes.at(c);
        Week week;
        for (int s = 0; s < kSlots; ++s) {
            week[s] = foldName(cls.week[s]);
            if (week[s].isEmpty() && c < proposals.size())
                week[s] = foldName(proposals.at(c).filled[s]);
        }
        QHash<QString, std::array<int, kPeriods>> daysAtPeriod;
        QHash<QString, int> pairs;
        QHash<QString, std::array<bool, kWeekdays>> onDay;
        for (int d = 0; d < kWeekdays; ++d) {
            unsigned mask = 0;
            for (int p = 0; p < kPeriods; ++p) {
                const QString &subject = week[p * kWeekdays + d];
                if (subject.isEmpty())
                    continue;
                mask |= 1u << p;
                if (p + 1 > kLastUsualPeriod)
                    ++cost.late;
                if (p + 1 > kLastMainPeriod && isMainSubject(subject))
                    ++cost.mainLate;
                const SubjectRules rules = input.subjectRules.value(subject);
                if (p > 0 && week[(p - 1) * kWeekdays + d] == subject) {
                    if (rules.doubles > 0)
                        ++pairs[subject];
                    else
                        ++cost.inARow;
                }
                if ((rules.part == DayPart::Morning && p + 1 > kMorningPeriods)
                    || (rules.part == DayPart::Afternoon && p + 1 <= kMorningPeriods))
                    ++cost.wrongPart;
                ++daysAtPeriod[subject][p];
                onDay[subject][d] = true;
                const QString teacher = foldName(cls.teacherOf.value(subject));
                if (!teacher.isEmpty()) {
                    if (input.teacherRules.value(teacher).ratherNot.test(p * kWeekdays + d))
                        ++cost.ratherNot;
                    auto it = teacherDays.find(teacher);
                    if (it == teacherDays.end()) {
                        it = teacherDays.insert(teacher, {});
                        const BusyWeek busy = input.busyElsewhere.value(teacher);
                        for (int s = 0; s < kSlots; ++s) {
                            if (busy.test(s))
                                it.value()[weekdayOfSlot(s) - 1] |= 1u << (periodOfSlot(s) - 1);
                        }
                    }
                    it.value()[d] |= 1u << p;
                }
            }
            cost.holes += gapsOf(mask);
        }
        for (const auto &periods : std::as_const(daysAtPeriod)) {
            for (int n : periods)
                cost.stripes += qMax(0, n - 2);
        }
        for (auto it = input.subjectRules.cbegin(); it != input.subjectRules.cend(); ++it) {
            if (!onDay.contains(it.key()))
                continue;
            cost.doublesMissing += qMax(0, it.value().doubles - pairs.value(it.key()));
            if (it.value().notOnConsecutiveDays) {
                const auto &days = onDay[it.key()];
                for (int d = 0; d + 1 < kWeekdays; ++d)
                    cost.consecutiveDays += days[d] && days[d + 1] ? 1 : 0;
            }
        }
    }
    for (auto it = teacherDays.cbegin(); it != teacherDays.cend(); ++it) {
        const int mostGaps = input.teacherRules.value(it.key()).maxGapsADay;
        for (unsigned mask : it.value()) {
            const int gaps = gapsOf(mask);
            if (mostGaps >= 0)
                cost.overGaps += qMax(0, gaps - mostGaps);
            const int run = longestRunOf(mask);
            cost.teacherGaps += gaps;
            cost.maxGapsADay = qMax(cost.maxGapsADay, gaps);
            cost.longestRun = qMax(cost.longestRun, run);
            cost.longRuns += qMax(0, run - kLongRun);
            cost.oneLessonDays += std::popcount(mask) == 1 ? 1 : 0;
        }
    }
    return cost;
}

qint64 WeekCost::total() const
{
    // A subject twice in a row is avoided unless wished, even at the price
    // of a hole; a hole splits a pupil's day and a late lesson keeps them
    // past the usual end; a doubled period wished for and a teacher's day
    // over its wished gaps come next; a long run tires a teacher; gaps and
    // stripes are what a timetabler notices after.
    return 10LL * holes + 4LL * late + 2LL * teacherGaps + 3LL * longRuns + oneLessonDays + stripes + mainLate
           + 12LL * inARow + 3LL * ratherNot + 4LL * overGaps + wrongPart + 5LL * doublesMissing
           + 2LL * consecutiveDays;
}

} // namespace planning
