// The constraint model of automatic arrangement (Gecode), built as
// libtarnwell-solver.so: the program loads it the first time it arranges.
#include "planning/SolverModule.h"
#include "planning/SolverProblem.h"
#include "planning/SolverRepair.h"

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace planning {

namespace {

using namespace Gecode;

QString joinCodes(const QStringList &codes)
{
    return codes.join(QStringLiteral("、"));
}

// What keeps a teacher from their lessons, in the office's words:
// "周明远：星期三第5-8节不上课 + 每天最多 4 节 + 5 个班各 6 节数学 — 一周只有
// 27 个可用节次，需要 30 个".
QString teacherTooFull(const SolverInput &input, const Teacher &teacher, const QList<QPair<QString, int>> &lessons,
                       int room, int needed)
{
    QStringList parts;
    const QString key = foldName(teacher.name);
    if (input.teacherRules.value(key).unavailable.any())
        parts << describeSlots(input.teacherRules.value(key).unavailable) + QStringLiteral("不上课");
    for (const BlockedSlots &block : input.blocked) {
        if (input.blockBinds(block, teacher.name))
            parts << QStringLiteral("%1（%2）").arg(block.name, describeSlots(block.when));
    }
    if (teacher.rules.maxPerDay > 0)
        parts << QStringLiteral("每天最多 %1 节").arg(teacher.rules.maxPerDay);
    // The lessons, those of one subject and count together.
    QList<QPair<QPair<QString, int>, int>> grouped;
    for (const QPair<QString, int> &lesson : lessons) {
        auto it = std::find_if(grouped.begin(), grouped.end(), [&](const auto &g) { return g.first == lesson; });
        if (it == grouped.end())
            grouped.append({lesson, 1});
        else
            ++it->second;
    }
    QStringList taught;
    for (const auto &[lesson, classes] : grouped)
        taught << (classes == 1 ? QStringLiteral("1 个班 %1 节%2").arg(lesson.second).arg(lesson.first)
                                : QStringLiteral("%1 个班各 %2 节%3").arg(classes).arg(lesson.second).arg(lesson.first));
    parts << taught.join(QStringLiteral("、"));
    return QStringLiteral("%1：%2 — 一周只有 %3 个可用节次，需要 %4 个")
        .arg(teacher.name, parts.join(QStringLiteral(" + ")))
        .arg(room)
        .arg(needed);
}

// Most of the time spent saying why no week exists.
constexpr qint64 kExplainTeacherMs = 1000;
constexpr qint64 kExplainCountingMs = 3000;
constexpr qint64 kExplainSearchMs = 8000;

Problem buildProblem(const SolverInput &input)
{
    Problem problem;
    QSet<QString> staff;
    for (const QString &name : input.staff)
        staff.insert(foldName(name));

    QHash<QString, int> teacherIndex;
    auto teacherId = [&](const QString &name) {
        const QString key = foldName(name);
        auto it = teacherIndex.constFind(key);
        if (it != teacherIndex.constEnd())
            return it.value();
        const int id = int(problem.teachers.size());
        problem.teachers.push_back({name.trimmed(), input.busyElsewhere.value(key), input.closedTo(name),
                                    input.teacherRules.value(key)});
        teacherIndex.insert(key, id);
        return id;
    };

    // Placed lessons of the classes being filled keep their teachers busy,
    // whether or not that subject is planned.
    for (const ClassInput &cls : input.classes) {
        for (int s = 0; s < kSlots; ++s) {
            const QString subject = cls.week[s].trimmed();
            if (subject.isEmpty())
                continue;
            const QString teacher = cls.teacherOfSubject(subject).trimmed();
            if (!teacher.isEmpty())
                problem.teachers[teacherId(teacher)].busy.set(s);
        }
    }

    for (int c = 0; c < input.classes.size(); ++c) {
        const ClassInput &cls = input.classes.at(c);
        ClassModel model;
        model.input = c;
        model.noHoles = cls.noHoles;
        for (int s = 0; s < kSlots; ++s) {
            model.fixedFolded[s] = foldName(cls.week[s]);
            if (model.fixedFolded[s].isEmpty())
                model.empties.push_back(s);
        }
        QSet<QString> seen;
        int needed = 0;
        for (const PlanEntry &entry : cls.plan) {
            const QString subject = entry.subject.trimmed();
            const QString key = foldName(subject);
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            Need need;
            need.subject = subject;
            int placed = 0;
            for (int s = 0; s < kSlots; ++s) {
                if (model.fixedFolded[s] == key) {
                    ++placed;
                    ++need.fixedOnDay[weekdayOfSlot(s) - 1];
                }
            }
            need.count = entry.weekly - placed;
            if (need.count <= 0)
                continue;
            const int perDay = qMax(1, entry.perDay);
            need.perDay = perDay;
            need.main = isMainSubject(subject);
            need.rules = input.subjectRules.value(key);
            for (int d = 0; d < kWeekdays; ++d)
                need.dayCap[d] = qMax(0, perDay - need.fixedOnDay[d]);

            const QString teacher = cls.teacherOfSubject(subject).trimmed();
            if (teacher.isEmpty()) {
                problem.unmet.append({cls.code, subject, QStringLiteral("%1：没有任课教师，计划需要 %2 节").arg(subject).arg(entry.weekly)});
                continue;
            }
            if (!staff.contains(foldName(teacher))) {
                problem.unmet.append({cls.code, subject,
                                      QStringLiteral("%1：任课教师 %2 不在教师名单中").arg(subject, teacher)});
                continue;
            }
            need.teacher = teacherId(teacher);
            needed += need.count;
            model.needs.push_back(need);
        }
        model.freeCount = int(model.empties.size()) - needed;
        if (model.freeCount < 0) {
            problem.unmet.append({cls.code, QString(),
                                  QStringLiteral("%1 班：计划还需 %2 节，剩余空位只有 %3 个")
                                      .arg(cls.code)
                                      .arg(needed)
                                      .arg(model.empties.size())});
        }
        problem.classes.push_back(std::move(model));
    }

    // Each subject on its own: its teacher's free slots among the class's
    // empty ones, and what the daily maximum leaves room for.
    for (const ClassModel &model : problem.classes) {
        const ClassInput &cls = input.classes.at(model.input);
        for (const Need &need : model.needs) {
            const Teacher &teacher = problem.teachers[need.teacher];
            std::array<int, kWeekdays> freeOnDay{};
            int free = 0;
            for (int s : model.empties) {
                if (!teacher.unusable().test(s)) {
                    ++free;
                    ++freeOnDay[weekdayOfSlot(s) - 1];
                }
            }
            int roomByDay = 0;
            for (int d = 0; d < kWeekdays; ++d)
                roomByDay += qMin(freeOnDay[d], need.dayCap[d]);
            // A teacher with rules of their own is explained over all
            // their classes below, with the rules named.
            const bool ruled = teacher.closed.any() || teacher.rules.maxPerDay > 0;
            if (free < need.count && !ruled) {
                problem.unmet.append({cls.code, need.subject,
                                      QStringLiteral("%1：%2在剩余空位中只有 %3 节空闲，计划需要 %4 节")
                                          .arg(need.subject, teacher.name)
                                          .arg(free)
                                          .arg(need.count)});
            } else if (roomByDay < need.count) {
                problem.unmet.append({cls.code, need.subject,
                                      QStringLiteral("%1：每天最多 %2 节，剩余空位中只排得下 %3 节，计划需要 %4 节")
                                          .arg(need.subject)
                                          .arg(need.perDay)
                                          .arg(roomByDay)
                                          .arg(need.count)});
            }
        }
    }
    if (!problem.unmet.isEmpty())
        return problem;

    // Each teacher over all the classes filled together.
    struct Load
    {
        int needed = 0;
        BusyWeek usable;
        QStringList classes;
        QStringList subjects;
        QList<QPair<QString, QString>> pairs;
    };
    std::vector<Load> loads(problem.teachers.size());
    QList<QList<QPair<QString, int>>> lessonsOf(int(problem.teachers.size())); // (subject, count) per class
    for (const ClassModel &model : problem.classes) {
        for (const Need &need : model.needs) {
            Load &load = loads[need.teacher];
            lessonsOf[need.teacher].append({need.subject, need.count});
            load.needed += need.count;
            for (int s : model.empties)
                load.usable.set(s);
            const QString code = input.classes.at(model.input).code;
            if (!load.classes.contains(code))
                load.classes << code;
            load.pairs.append({code, need.subject});
        }
    }
    // Many teachers short of room share the time to say so; the rest are
    // named with all their rules and lessons.
    QElapsedTimer explaining;
    explaining.start();
    for (size_t t = 0; t < loads.size(); ++t) {
        const Load &load = loads[t];
        if (load.needed == 0)
            continue;
        const Teacher &teacher = problem.teachers[t];
        const BusyWeek open = load.usable & ~teacher.unusable();
        const int free = int(open.count());
        if (teacher.closed.any() || teacher.rules.maxPerDay > 0) {
            int room = 0;
            for (int d = 0; d < kWeekdays; ++d) {
                int freeOnDay = 0, busyOnDay = 0;
                for (int p = 0; p < kPeriods; ++p) {
                    freeOnDay += open.test(p * kWeekdays + d) ? 1 : 0;
                    busyOnDay += teacher.busy.test(p * kWeekdays + d) ? 1 : 0;
                }
                room += teacher.rules.maxPerDay > 0 ? qMin(freeOnDay, qMax(0, teacher.rules.maxPerDay - busyOnDay))
                                                   : freeOnDay;
            }
            if (room < load.needed) {
                // Named by the fewest of their rules and classes that are
                // already too many, when counting finds them.
                std::vector<int> classes;
                for (int c = 0; c < int(problem.classes.size()); ++c) {
                    const std::vector<Need> &needs = problem.classes[c].needs;
                    if (std::any_of(needs.cbegin(), needs.cend(), [&](const Need &n) { return n.teacher == int(t); }))
                        classes.push_back(c);
                }
                const qint64 left = kExplainCountingMs - explaining.elapsed();
                const std::optional<Conflict> conflict =
                    left > 0 ? explainConflict(input, problem, classes, nullptr, qMin(left, kExplainTeacherMs)) : std::nullopt;
                if (conflict)
                    problem.conflicts << *conflict;
                problem.unmet.append({QString(), QString(),
                                      conflict ? conflict->sentence
                                               : teacherTooFull(input, teacher, lessonsOf[t], room, load.needed)});
            }
            continue;
        }
        if (free >= load.needed)
            continue;
        for (const auto &[code, subject] : load.pairs) {
            problem.unmet.append({code, subject,
                                  QStringLiteral("%1：%2在剩余空位中只有 %3 节空闲，%4 的计划共需 %5 节")
                                      .arg(subject, problem.teachers[t].name)
                                      .arg(free)
                                      .arg(joinCodes(load.classes))
                                      .arg(load.needed)});
        }
    }
    return problem;
}

// The part of the problem one search works on.
struct Group
{
    const Problem *problem = nullptr;
    std::vector<int> classes;      // indices into problem->classes
    std::vector<int> varClass;     // position in classes of each variable
    std::vector<int> varSlot;
    std::vector<int> classStart;   // first variable of each class, plus the end
    // The variables in the order they are decided: the week slot by slot,
    // every class at each slot, so that each slot is shared out among the
    // teachers while the whole week is still open.
    std::vector<int> branchOrder;
    // Per teacher of the group, the (class position, need) pairs taught.
    QHash<int, std::vector<std::pair<int, int>>> pairsOfTeacher;
};

class WeekSpace : public Space
{
public:
    WeekSpace(std::shared_ptr<const Group> group, bool strictSpread)
        : m_group(std::move(group))
    {
        const Group &g = *m_group;
        const Problem &p = *g.problem;
        const int n = int(g.varSlot.size());
        IntVarArgs xs(n);
        std::vector<BoolVarArgs> is(n);
        // Booleans that say "this teacher teaches in this slot", per teacher and slot.
        QHash<qint64, BoolVarArgs> teaching;

        for (int ci = 0; ci < int(g.classes.size()); ++ci) {
            const ClassModel &cls = p.classes[g.classes[ci]];
            const int k = int(cls.needs.size());
            for (int v = g.classStart[ci]; v < g.classStart[ci + 1]; ++v) {
                const int slot = g.varSlot[v];
                const int day = weekdayOfSlot(slot) - 1;
                IntArgs allowed;
                allowed << 0;
                for (int j = 1; j <= k; ++j) {
                    const Need &need = cls.needs[j - 1];
                    if (p.teachers[need.teacher].unusable().test(slot) || need.dayCap[day] == 0)
                        continue;
                    if (strictSpread && nextToPlaced(cls, slot, foldName(need.subject)))
                        continue;
                    allowed << j;
                }
                xs[v] = IntVar(*this, IntSet(allowed));
                is[v] = BoolVarArgs(*this, k + 1, 0, 1);
                channel(*this, is[v], xs[v]);
                for (int j = 1; j <= k; ++j) {
                    if (xs[v].in(j))
                        teaching[qint64(cls.needs[j - 1].teacher) * kSlots + slot] << is[v][j];
                }
            }

            // The plan, exactly: each subject its count, the rest stays free.
            const IntVarArgs week = xs.slice(g.classStart[ci], 1, g.classStart[ci + 1] - g.classStart[ci]);
            IntArgs values;
            IntSetArgs counts;
            values << 0;
            counts << IntSet(cls.freeCount, cls.freeCount);
            for (int j = 1; j <= k; ++j) {
                values << j;
                counts << IntSet(cls.needs[j - 1].count, cls.needs[j - 1].count);
            }
            count(*this, week, counts, values, IPL_DOM);

            // The daily maximum.
            for (int d = 0; d < kWeekdays; ++d) {
                IntVarArgs day;
                for (int v = g.classStart[ci]; v < g.classStart[ci + 1]; ++v) {
                    if (weekdayOfSlot(g.varSlot[v]) - 1 == d)
                        day << xs[v];
                }
                if (day.size() == 0)
                    continue;
                bool binding = false;
                IntSetArgs caps;
                caps << IntSet(0, day.size());
                for (int j = 1; j <= k; ++j) {
                    const int cap = qMin(cls.needs[j - 1].dayCap[d], day.size());
                    binding = binding || cap < day.size();
                    caps << IntSet(0, cap);
                }
                if (binding)
                    count(*this, day, caps, values);
            }

            // No subject in two consecutive periods, unless a free slot.
            if (strictSpread) {
                for (int v = g.classStart[ci]; v < g.classStart[ci + 1]; ++v) {
                    for (int w = v + 1; w < g.classStart[ci + 1]; ++w) {
                        if (g.varSlot[w] != g.varSlot[v] + kWeekdays)
                            continue;
                        BoolVar taught(*this, 0, 1);
                        rel(*this, is[v][0], IRT_NQ, taught);
                        rel(*this, xs[v], IRT_NQ, xs[w], Reify(taught, RM_IMP));
                    }
                }
            }
        }

        // No teacher in two classes at once; and, said once more for the
        // propagation, each teacher's whole load fits the slots left to them.
        QHash<int, BoolVarArgs> load;
        for (auto it = teaching.cbegin(); it != teaching.cend(); ++it) {
            if (it.value().size() > 1)
                linear(*this, it.value(), IRT_LQ, 1);
            load[int(it.key() / kSlots)] << it.value();
        }
        for (auto it = g.pairsOfTeacher.cbegin(); it != g.pairsOfTeacher.cend(); ++it) {
            int total = 0;
            for (const auto &[ci, j] : it.value())
                total += p.classes[g.classes[ci]].needs[j - 1].count;
            linear(*this, load.value(it.key()), IRT_EQ, total);
        }

        // A teacher's most periods a day, their lessons elsewhere included.
        for (auto it = g.pairsOfTeacher.cbegin(); it != g.pairsOfTeacher.cend(); ++it) {
            const Teacher &teacher = p.teachers[it.key()];
            if (teacher.rules.maxPerDay <= 0)
                continue;
            for (int d = 0; d < kWeekdays; ++d) {
                BoolVarArgs day;
                int busy = 0;
                for (int period = 0; period < kPeriods; ++period) {
                    const int slot = period * kWeekdays + d;
                    busy += teacher.busy.test(slot) ? 1 : 0;
                    day << teaching.value(qint64(it.key()) * kSlots + slot);
                }
                linear(*this, day, IRT_LQ, teacher.rules.maxPerDay - busy);
            }
        }

        // A class without holes: each period of a day taught if the next is.
        for (int ci = 0; ci < int(g.classes.size()); ++ci) {
            const ClassModel &cls = p.classes[g.classes[ci]];
            if (!cls.noHoles)
                continue;
            std::array<BoolVar, kSlots> taught;
            for (int s = 0; s < kSlots; ++s)
                taught[s] = BoolVar(*this, 1, 1);
            for (int v = g.classStart[ci]; v < g.classStart[ci + 1]; ++v) {
                taught[g.varSlot[v]] = BoolVar(*this, 0, 1);
                rel(*this, is[v][0], IRT_NQ, taught[g.varSlot[v]]);
            }
            for (int s = 0; s + kWeekdays < kSlots; ++s)
                rel(*this, taught[s], IRT_GQ, taught[s + kWeekdays]);
        }

        m_x = IntVarArray(*this, xs);
        IntVarArgs ordered;
        for (int v : g.branchOrder)
            ordered << xs[v];
        branch(*this, ordered, INT_VAR_NONE(), INT_VAL(&WeekSpace::chooseValue));
    }

    WeekSpace(WeekSpace &other)
        : Space(other)
        , m_group(other.m_group)
        , m_restart(other.m_restart)
    {
        m_x.update(*this, other.m_x);
    }

    Space *copy() override { return new WeekSpace(*this); }

    // Each restart breaks the heuristic's near-ties another way, so it does
    // not walk into the same dead end again; the model stays the same, so a
    // search that runs out without hitting its cutoff proves there is none.
    bool slave(const MetaInfo &mi) override
    {
        if (mi.type() == MetaInfo::RESTART)
            m_restart = mi.restart();
        return true;
    }

    // The subject of each slot variable once solved: 0 free, else need j.
    std::vector<int> values() const
    {
        std::vector<int> out(m_x.size());
        for (int v = 0; v < m_x.size(); ++v)
            out[v] = m_x[v].val();
        return out;
    }

private:
    static bool nextToPlaced(const ClassModel &cls, int slot, const QString &folded)
    {
        const int period = periodOfSlot(slot);
        return (period > 1 && cls.fixedFolded[slot - kWeekdays] == folded)
               || (period < kPeriods && cls.fixedFolded[slot + kWeekdays] == folded);
    }

    // What is most urgent here: the subject whose teacher, or whose class,
    // has the fewest slots left for what remains to place; then a day that
    // does not have the subject yet and no neighbour with it; free slots
    // drift to the end of the day.
    static int chooseValue(const Space &home, IntVar x, int i)
    {
        const WeekSpace &space = static_cast<const WeekSpace &>(home);
        const Group &g = *space.m_group;
        const Problem &p = *g.problem;
        const int var = g.branchOrder[i];
        const int ci = g.varClass[var];
        const ClassModel &cls = p.classes[g.classes[ci]];
        const int slot = g.varSlot[var];
        const int day = weekdayOfSlot(slot) - 1;
        const int period = periodOfSlot(slot);
        const int k = int(cls.needs.size());

        // Placed so far and still possible, per value, in this class.
        std::vector<int> placed(k + 1), open(k + 1), onDay(k + 1);
        std::vector<bool> beside(k + 1);
        for (int v = g.classStart[ci]; v < g.classStart[ci + 1]; ++v) {
            const IntVar &y = space.m_x[v];
            if (!y.assigned()) {
                for (IntVarValues it(y); it(); ++it)
                    ++open[it.val()];
                continue;
            }
            const int value = y.val();
            ++placed[value];
            const int other = g.varSlot[v];
            if (weekdayOfSlot(other) - 1 == day) {
                ++onDay[value];
                if (other == slot - kWeekdays || other == slot + kWeekdays)
                    beside[value] = true;
            }
        }

        int best = x.min();
        double bestScore = -1e18;
        for (IntVarValues it(x); it(); ++it) {
            const int j = it.val();
            double urgency = 0;
            double score = 0;
            if (j == 0) {
                urgency = double(cls.freeCount - placed[0]) / qMax(1, open[0]);
                score = period >= kPeriods - 1 ? 0.05 : period >= 7 ? 0.0 : -0.05;
            } else {
                const Need &need = cls.needs[j - 1];
                urgency = double(need.count - placed[j]) / qMax(1, open[j]);
                urgency = qMax(urgency, teacherUrgency(space, need.teacher));
                const int sameDay = onDay[j] + need.fixedOnDay[day];
                score = (sameDay == 0 ? 0.1 : -0.1 * sameDay) - (beside[j] ? 0.3 : 0.0);
            }
            score += urgency;
            if (space.m_restart > 0)
                score += 0.15 * noise(var, j, space.m_restart);
            if (score > bestScore) {
                bestScore = score;
                best = j;
            }
        }
        return best;
    }

    // A fixed pseudo-random number in [0, 1) for a variable, value and restart.
    static double noise(int var, int value, unsigned long restart)
    {
        quint64 h = quint64(var) * 0x9E3779B97F4A7C15ULL ^ quint64(value) * 0xC2B2AE3D27D4EB4FULL ^ restart * 0x165667B19E3779F9ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return double(h % 1'000'000) / 1'000'000.0;
    }

    // Periods the teacher still has to give, over the slots still open to them.
    static double teacherUrgency(const WeekSpace &space, int teacher)
    {
        const Group &g = *space.m_group;
        const Problem &p = *g.problem;
        const auto &pairs = g.pairsOfTeacher[teacher];
        int left = 0;
        BusyWeek open;
        for (const auto &[ci, j] : pairs) {
            left += p.classes[g.classes[ci]].needs[j - 1].count;
            for (int v = g.classStart[ci]; v < g.classStart[ci + 1]; ++v) {
                const IntVar &y = space.m_x[v];
                if (y.assigned()) {
                    if (y.val() == j)
                        --left;
                } else if (y.in(j)) {
                    open.set(g.varSlot[v]);
                }
            }
        }
        return double(left) / qMax<size_t>(1, open.count());
    }

    std::shared_ptr<const Group> m_group;
    IntVarArray m_x;
    unsigned long m_restart = 0;
};

// Ends a search at the time limit or when cancelled, and reports progress.
class Limit : public Search::Stop
{
public:
    Limit(const QElapsedTimer &clock, qint64 deadlineMs, const SolveOptions &options, SolveProgress &progress)
        : m_clock(clock)
        , m_deadlineMs(deadlineMs)
        , m_options(options)
        , m_progress(progress)
    {
    }

    bool stop(const Search::Statistics &, const Search::Options &) override
    {
        if (m_options.cancel && m_options.cancel->load()) {
            cancelled = true;
            return true;
        }
        const qint64 now = m_clock.elapsed();
        if (now >= m_deadlineMs) {
            timedOut = true;
            return true;
        }
        if (m_options.progress && now - m_lastReport >= 200) {
            m_lastReport = now;
            m_progress.elapsedMs = now;
            m_options.progress(m_progress);
        }
        return false;
    }

    bool cancelled = false;
    bool timedOut = false;

private:
    const QElapsedTimer &m_clock;
    qint64 m_deadlineMs;
    const SolveOptions &m_options;
    SolveProgress &m_progress;
    qint64 m_lastReport = 0;
};

// Failures before the first restart (Luby sequence). On the generated
// schools 200 finds every grade of 200 classes within seconds; 1000 and
// more left some grades to the run without the spread rule.
constexpr unsigned long kRestartScale = 200;

enum class Outcome { Found, None, TimedOut, Cancelled };

// The constraint model's share of the time for a group, at most. On a
// large group it seldom proves anything and the repair search, which finds
// the generated schools' weeks in tens of milliseconds, takes over soon.
constexpr qint64 kModelShareMs = 1000;
constexpr qint64 kModelShareLargeMs = 150;
constexpr size_t kSmallGroup = 12;

// Whether some proposed slot has the same subject in the period before or after.
bool checkAdjacent(const SolverInput &input, const QList<ClassProposal> &proposals)
{
    for (int c = 0; c < proposals.size(); ++c) {
        const ClassInput &cls = input.classes.at(c);
        for (int s = 0; s + kWeekdays < kSlots; ++s) {
            const QString a = cls.week[s].isEmpty() ? proposals[c].filled[s] : cls.week[s];
            const QString b = cls.week[s + kWeekdays].isEmpty() ? proposals[c].filled[s + kWeekdays] : cls.week[s + kWeekdays];
            if (!a.isEmpty() && foldName(a) == foldName(b)
                && (cls.week[s].isEmpty() || cls.week[s + kWeekdays].isEmpty()))
                return true;
        }
    }
    return false;
}

Outcome searchGroup(const std::shared_ptr<const Group> &group, bool strict, const QElapsedTimer &clock,
                    qint64 deadlineMs, const SolveOptions &options, SolveProgress &progress,
                    std::vector<int> &values)
{
    auto root = std::make_unique<WeekSpace>(group, strict);
    if (root->status() == SS_FAILED)
        return Outcome::None;
    Limit limit(clock, deadlineMs, options, progress);
    Search::Options searchOptions;
    searchOptions.stop = &limit;
    // The search goes as deep as there are slots to fill, and a clone of a
    // whole school costs more than replaying a thousand choices: clone
    // seldom. On the full school that is a fifth of the time and a tenth
    // of the memory of cloning every 64 choices.
    searchOptions.c_d = 1024;
    searchOptions.a_d = 256;
    // Restarts after a growing number of failures: a wrong early choice
    // deep below the first slots is left behind instead of searched out.
    searchOptions.cutoff = Search::Cutoff::luby(kRestartScale);
    RBS<WeekSpace, DFS> engine(root.get(), searchOptions);
    root.reset();
    std::unique_ptr<WeekSpace> solution(engine.next());
    if (solution) {
        values = solution->values();
        return Outcome::Found;
    }
    if (limit.cancelled)
        return Outcome::Cancelled;
    if (limit.timedOut)
        return Outcome::TimedOut;
    return Outcome::None;
}

// The search's view of some classes of a problem.
std::shared_ptr<Group> makeGroup(const Problem &problem, const std::vector<int> &classes)
{
    auto group = std::make_shared<Group>();
    group->problem = &problem;
    group->classes = classes;
    for (int ci = 0; ci < int(group->classes.size()); ++ci) {
        group->classStart.push_back(int(group->varSlot.size()));
        for (int slot : problem.classes[group->classes[ci]].empties) {
            group->varClass.push_back(ci);
            group->varSlot.push_back(slot);
        }
    }
    group->classStart.push_back(int(group->varSlot.size()));
    for (int slot = 0; slot < kSlots; ++slot) {
        for (int v = 0; v < int(group->varSlot.size()); ++v) {
            if (group->varSlot[v] == slot)
                group->branchOrder.push_back(v);
        }
    }
    for (int ci = 0; ci < int(group->classes.size()); ++ci) {
        const ClassModel &cls = problem.classes[group->classes[ci]];
        for (int j = 1; j <= int(cls.needs.size()); ++j)
            group->pairsOfTeacher[cls.needs[j - 1].teacher].push_back({ci, j});
    }
    return group;
}

// Whether some classes of a problem have a week, searched for a short
// time: what the explanation of an impossible week leans on once counting
// shows nothing.
Proof proveBySearch(const Problem &problem, const std::vector<int> &classes, qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const SolveOptions options;
    SolveProgress progress;
    std::vector<int> values;
    switch (searchGroup(makeGroup(problem, classes), false, clock, budgetMs, options, progress, values)) {
    case Outcome::Found: return Proof::Week;
    case Outcome::None: return Proof::NoWeek;
    case Outcome::TimedOut:
    case Outcome::Cancelled: break;
    }
    return Proof::Unknown;
}

// Each conflict found as a reason of its own.
void addConflict(SolveResult &result, const Conflict &conflict)
{
    QString code;
    for (const Requirement &r : conflict.requirements) {
        if (r.classCode.isEmpty())
            continue;
        code = code.isEmpty() || code == r.classCode ? r.classCode : QStringLiteral("*");
    }
    result.conflicts << conflict;
    result.unmet.append({code == QStringLiteral("*") ? QString() : code, QString(), conflict.sentence});
}

QList<Unmet> quickChecksOnly(const SolverInput &input)
{
    const Problem problem = buildProblem(input);
    if (!problem.unmet.isEmpty())
        return problem.unmet;
    SolveResult found;
    if (const std::optional<Conflict> conflict = explainConflict(input, problem, {}, nullptr, kExplainCountingMs))
        addConflict(found, *conflict);
    return found.unmet;
}

SolveResult search(const SolverInput &input, const SolveOptions &options)
{
    QElapsedTimer clock;
    clock.start();
    SolveResult result;
    Problem problem = buildProblem(input);
    if (!problem.unmet.isEmpty()) {
        result.unmet = problem.unmet;
        result.status = SolveResult::Status::Unmet;
        result.conflicts = problem.conflicts;
        if (result.conflicts.isEmpty()) {
            if (const std::optional<Conflict> conflict = explainConflict(input, problem, {}, nullptr, kExplainCountingMs))
                result.conflicts << *conflict;
        }
        result.elapsedMs = clock.elapsed();
        return result;
    }
    // Each plan fits on its own; counting may still show that some do not
    // fit together (a class's subjects in the slots their teachers have
    // left, a teacher's classes, a day), or that placed lessons clash.
    if (const std::optional<Conflict> conflict = explainConflict(input, problem, {}, nullptr, kExplainCountingMs)) {
        result.status = SolveResult::Status::NoSolution;
        addConflict(result, *conflict);
        result.elapsedMs = clock.elapsed();
        return result;
    }

    const std::vector<std::vector<int>> groups = groupsOf(problem);
    result.groups = int(groups.size());
    SolveProgress progress;
    progress.groups = result.groups;
    progress.classes = int(input.classes.size());
    progress.limitMs = options.timeLimitMs;

    QList<ClassProposal> proposals;
    for (const ClassInput &cls : input.classes)
        proposals.append({cls.code, {}});

    // Small groups first: they finish at once, and a group that cannot be
    // met is named as early as possible.
    std::vector<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return groups[a].size() < groups[b].size(); });

    // Each group's week, as the repair keeps it whichever way it was found.
    std::vector<std::unique_ptr<WeekRepair>> repairs;
    qint64 lastReport = 0;
    auto proposalsNow = [&] {
        QList<ClassProposal> now = proposals;
        for (const auto &repair : repairs) {
            for (int ci = 0; ci < repair->classCount(); ++ci) {
                const ClassModel &cls = problem.classes[repair->problemClass(ci)];
                const std::vector<int> values = repair->bestValues(ci);
                for (size_t i = 0; i < values.size(); ++i)
                    now[cls.input].filled[cls.empties[i]] = values[i] > 0 ? cls.needs[values[i] - 1].subject : QString();
            }
        }
        return now;
    };
    auto report = [&](bool force) {
        const qint64 now = clock.elapsed();
        if (!options.progress || (!force && now - lastReport < 250))
            return;
        lastReport = now;
        progress.elapsedMs = now;
        if (progress.improving)
            progress.cost = costOf(input, proposalsNow());
        options.progress(progress);
    };
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    for (int gi : order) {
        auto group = makeGroup(problem, groups[gi]);

        // The constraint model first, for a share of the time: it settles
        // small groups at once and proves when no week exists. First with
        // every subject kept out of consecutive periods, then without. What
        // it leaves open the repair search takes on with the rest.
        std::vector<int> values;
        auto share = [&] {
            const qint64 now = clock.elapsed();
            const qint64 most = group->classes.size() <= kSmallGroup ? kModelShareMs : kModelShareLargeMs;
            return qMin(options.timeLimitMs, now + qMin(most, (options.timeLimitMs - now) / 4));
        };
        Outcome outcome = searchGroup(group, true, clock, share(), options, progress, values);
        if (outcome == Outcome::None)
            outcome = searchGroup(group, false, clock, share(), options, progress, values);
        if (outcome == Outcome::None) {
            result.status = SolveResult::Status::NoSolution;
            if (const std::optional<Conflict> conflict =
                    explainConflict(input, problem, group->classes, proveBySearch, kExplainSearchMs)) {
                addConflict(result, *conflict);
                result.elapsedMs = clock.elapsed();
                return result;
            }
            QStringList codes;
            for (int c : group->classes)
                codes << input.classes.at(problem.classes[c].input).code;
            result.status = SolveResult::Status::NoSolution;
            result.unmet.append({codes.size() == 1 ? codes.first() : QString(), QString(),
                                 QStringLiteral("%1：各科计划单独都排得下，但共用的任课教师无法同时排开")
                                     .arg(joinCodes(codes))});
            result.elapsedMs = clock.elapsed();
            return result;
        }
        if (outcome != Outcome::Found && (cancelled() || clock.elapsed() >= options.timeLimitMs)) {
            result.elapsedMs = clock.elapsed();
            result.status = cancelled() ? SolveResult::Status::Cancelled : SolveResult::Status::TimedOut;
            return result;
        }
        auto repair = std::make_unique<WeekRepair>(problem, group->classes, 0x7A2E11ULL + quint64(gi));
        if (outcome == Outcome::Found) {
            for (int ci = 0; ci < int(group->classes.size()); ++ci)
                repair->assign(ci, std::vector<int>(values.begin() + group->classStart[ci],
                                                    values.begin() + group->classStart[ci + 1]));
        } else {
            repair->construct();
        }
        const bool found = repair->repair([&] {
            progress.clashes = repair->clashes();
            report(false);
            if (cancelled()) {
                outcome = Outcome::Cancelled;
                return true;
            }
            if (clock.elapsed() >= options.timeLimitMs) {
                outcome = Outcome::TimedOut;
                return true;
            }
            return false;
        });
        if (!found) {
            result.elapsedMs = clock.elapsed();
            result.status = outcome == Outcome::Cancelled ? SolveResult::Status::Cancelled : SolveResult::Status::TimedOut;
            return result;
        }
        progress.clashes = 0;
        repairs.push_back(std::move(repair));
        ++progress.groupsDone;
        progress.classesDone += int(group->classes.size());
        report(true);
    }

    // Every group has a week: make each better in its share of the time
    // left, the largest last so that it gets what the others leave.
    progress.improving = true;
    result.firstWeekMs = clock.elapsed();
    report(true);
    int classesLeft = progress.classesDone;
    for (auto &repair : repairs) {
        const qint64 now = clock.elapsed();
        const qint64 until = now + (options.timeLimitMs - now) * repair->classCount() / qMax(1, classesLeft);
        classesLeft -= repair->classCount();
        repair->improve([&] {
            report(false);
            return cancelled() || clock.elapsed() >= until;
        }, [&] { report(false); });
    }
    result.status = SolveResult::Status::Proposed;
    result.proposals = proposalsNow();
    result.cost = costOf(input, result.proposals);
    result.relaxedSpread = checkAdjacent(input, result.proposals);
    result.elapsedMs = clock.elapsed();
    progress.cost = result.cost;
    report(true);
    return result;
}

const SolverModule kModule{search, quickChecksOnly};

} // namespace

// Classes that share a teacher are solved together; the groups share no
// teacher, so their weeks cannot clash with one another.
std::vector<std::vector<int>> groupsOf(const Problem &problem)
{
    const int n = int(problem.classes.size());
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int a) {
        while (parent[a] != a)
            a = parent[a] = parent[parent[a]];
        return a;
    };
    std::vector<int> firstOfTeacher(problem.teachers.size(), -1);
    for (int c = 0; c < n; ++c) {
        for (const Need &need : problem.classes[c].needs) {
            int &first = firstOfTeacher[need.teacher];
            if (first < 0)
                first = c;
            else
                parent[find(c)] = find(first);
        }
    }
    std::vector<std::vector<int>> groups;
    std::vector<int> groupOfRoot(n, -1);
    for (int c = 0; c < n; ++c) {
        if (problem.classes[c].needs.empty())
            continue;
        const int root = find(c);
        if (groupOfRoot[root] < 0) {
            groupOfRoot[root] = int(groups.size());
            groups.emplace_back();
        }
        groups[groupOfRoot[root]].push_back(c);
    }
    return groups;
}

} // namespace planning

extern "C" Q_DECL_EXPORT const planning::SolverModule *tarnwell_solver_module(int version)
{
    return version == planning::kSolverModuleVersion ? &planning::kModule : nullptr;
}
