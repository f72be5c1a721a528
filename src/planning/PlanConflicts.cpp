// Why no week exists, in the office's words: the requirements of the
// classes as units that can be left out one by one, a check that shows
// quickly whether some of them cannot hold together (counting, then a short
// search), and a shrink that leaves out every unit the impossibility does
// not need. Part of the solver's module.
#include "planning/PlanConflicts.h"
#include "planning/SolverProblem.h"

#include <QElapsedTimer>

#include <algorithm>
#include <numeric>

namespace planning {

namespace {

using Kind = Requirement::Kind;

// A requirement with what it refers to in the problem.
struct Item
{
    Requirement req;
    int cls = -1;     // problem class
    int need = -1;    // index into the class's needs
    int teacher = -1; // problem teacher
};

// What a check found impossible, with the counts for the sentence.
struct Finding
{
    enum class What { Clash, NeedRoom, ClassRoom, TeacherRoom, ClassDay, TeacherDay, Search };
    What what = What::Search;
    int cls = -1;     // problem class (NeedRoom, ClassRoom, ClassDay)
    int teacher = -1; // problem teacher (Clash, TeacherRoom, TeacherDay)
    int day = -1;     // 0-based weekday (ClassDay, TeacherDay)
    int slot = -1;    // Clash
    int room = 0;
    int needed = 0;
};

const std::array<BusyWeek, kWeekdays> &dayMasks()
{
    static const std::array<BusyWeek, kWeekdays> masks = [] {
        std::array<BusyWeek, kWeekdays> m;
        for (int s = 0; s < kSlots; ++s)
            m[weekdayOfSlot(s) - 1].set(s);
        return m;
    }();
    return masks;
}

int onDay(const BusyWeek &week, int day) { return int((week & dayMasks()[day]).count()); }

// Kinds in the order they are tried leaving out: facts of other classes
// first, the plans last, so the shrink tends to keep what the office sets.
int order(Kind kind)
{
    switch (kind) {
    case Kind::Elsewhere: return 0;
    case Kind::Placed: return 1;
    case Kind::NoHoles: return 2;
    case Kind::Blocked: return 3;
    case Kind::SubjectPerDay: return 4;
    case Kind::MostADay: return 5;
    case Kind::Unavailable: return 6;
    case Kind::Plan: return 7;
    }
    return 8;
}

class Explainer
{
public:
    Explainer(const SolverInput &input, const Problem &problem, const std::vector<int> &classes,
              const SearchProof &search)
        : m_input(input)
        , m_problem(problem)
        , m_search(search)
    {
        if (classes.empty()) {
            m_classes.resize(problem.classes.size());
            std::iota(m_classes.begin(), m_classes.end(), 0);
        } else {
            m_classes = classes;
        }
        for (int t = 0; t < int(problem.teachers.size()); ++t)
            m_teacherOf.insert(foldName(problem.teachers[t].name), t);
        collect();
    }

    std::optional<Conflict> explain(qint64 budgetMs)
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<int> all(m_items.size());
        std::iota(all.begin(), all.end(), 0);
        std::stable_sort(all.begin(), all.end(),
                         [&](int a, int b) { return order(m_items[a].req.kind) < order(m_items[b].req.kind); });

        // Counting first: when it shows the impossibility the shrink needs
        // no search, and its sentence has the counts.
        m_useSearch = false;
        std::optional<Finding> found = prove(all, budgetMs);
        if (!found && m_search) {
            m_useSearch = true;
            found = prove(all, qMax<qint64>(1, budgetMs - clock.elapsed()));
        }
        if (!found)
            return std::nullopt;

        // Each time a chunk can go and the rest is still impossible, it
        // goes; chunks halve down to single requirements. When the time is
        // up the set is still impossible, only perhaps not the smallest.
        std::vector<int> kept = all;
        size_t chunk = qMax<size_t>(1, kept.size() / 2);
        bool timeUp = false;
        while (!timeUp) {
            for (size_t i = 0; i < kept.size();) {
                const qint64 left = budgetMs - clock.elapsed();
                if (left <= 0) {
                    timeUp = true;
                    break;
                }
                std::vector<int> without(kept.begin(), kept.begin() + qsizetype(i));
                without.insert(without.end(), kept.begin() + qsizetype(qMin(kept.size(), i + chunk)), kept.end());
                if (std::optional<Finding> f = prove(without, left)) {
                    kept = std::move(without);
                    found = f;
                } else {
                    i += chunk;
                }
            }
            if (chunk == 1)
                break;
            chunk = qMax<size_t>(1, chunk / 2);
        }
        std::sort(kept.begin(), kept.end());
        Conflict conflict;
        for (int i : kept)
            conflict.requirements << m_items[i].req;
        conflict.sentence = sentence(kept, *found);
        return conflict;
    }

private:
    void collect()
    {
        QSet<int> teachers;
        for (int c : m_classes) {
            const ClassModel &cls = m_problem.classes[c];
            const ClassInput &in = m_input.classes.at(cls.input);
            for (int j = 0; j < int(cls.needs.size()); ++j) {
                const Need &need = cls.needs[j];
                const QString teacher = m_problem.teachers[need.teacher].name;
                teachers.insert(need.teacher);
                add({{Kind::Plan, in.code, need.subject, teacher, {}, need.count, {}, {}}, c, j, need.teacher});
                if (need.perDay < kPeriods)
                    add({{Kind::SubjectPerDay, in.code, need.subject, teacher, {}, need.perDay, {}, {}}, c, j, need.teacher});
            }
            if (cls.noHoles && !cls.needs.empty())
                add({{Kind::NoHoles, in.code, {}, {}, {}, 0, {}, {}}, c, -1, -1});
        }
        // Placed lessons of any class filled keep a teacher busy; two in
        // one slot are a clash no week can undo.
        for (int c : m_classes) {
            const ClassInput &in = m_input.classes.at(m_problem.classes[c].input);
            for (int s = 0; s < kSlots; ++s) {
                const QString subject = in.week[s].trimmed();
                const int t = subject.isEmpty() ? -1 : m_teacherOf.value(foldName(in.teacherOfSubject(subject)), -1);
                if (t >= 0)
                    teachers.insert(t);
            }
        }
        // One lesson at a time, so that only the one in the way is named.
        for (int c = 0; c < int(m_problem.classes.size()); ++c) {
            const ClassInput &in = m_input.classes.at(m_problem.classes[c].input);
            for (int s = 0; s < kSlots; ++s) {
                const QString subject = in.week[s].trimmed();
                if (subject.isEmpty())
                    continue;
                const int t = m_teacherOf.value(foldName(in.teacherOfSubject(subject)), -1);
                if (t < 0 || !teachers.contains(t))
                    continue;
                add({{Kind::Placed, in.code, subject, m_problem.teachers[t].name, {}, 1, BusyWeek().set(s), {}}, c, -1, t});
            }
        }
        QList<int> sorted(teachers.cbegin(), teachers.cend());
        std::sort(sorted.begin(), sorted.end());
        for (int t : sorted) {
            const QString name = m_problem.teachers[t].name;
            const QString key = foldName(name);
            const TeacherRules rules = m_input.teacherRules.value(key);
            if (rules.unavailable.any())
                add({{Kind::Unavailable, {}, {}, name, {}, 0, rules.unavailable, {}}, -1, -1, t});
            if (rules.maxPerDay > 0)
                add({{Kind::MostADay, {}, {}, name, {}, rules.maxPerDay, {}, {}}, -1, -1, t});
            for (const BlockedSlots &block : m_input.blocked) {
                if (block.when.none())
                    continue;
                if (m_input.blockBinds(block, name))
                    add({{Kind::Blocked, {}, {}, name, block.name, 0, block.when, {}}, -1, -1, t});
            }
            // Lessons elsewhere one at a time with the class they are in;
            // what is known only as busy, as one.
            BusyWeek rest = m_input.busyElsewhere.value(key);
            for (const domain::Lesson &lesson : m_input.lessonsElsewhere.value(key)) {
                const int s = slotOf(lesson.weekday, lesson.period);
                if (!week::isWeekday(lesson.weekday) || s < 0 || s >= kSlots || !rest.test(s))
                    continue;
                rest.reset(s);
                add({{Kind::Elsewhere, {}, lesson.subject.trimmed(), name, {}, 1, BusyWeek().set(s),
                      lesson.classCode.trimmed()},
                     -1, -1, t});
            }
            if (rest.any())
                add({{Kind::Elsewhere, {}, {}, name, {}, int(rest.count()), rest, {}}, -1, -1, t});
        }
    }

    void add(Item item) { m_items.push_back(std::move(item)); }

    // The problem with only the requirements kept; its classes are those
    // explained, in order (their positions, not the original indices).
    struct Reduced
    {
        Problem problem;
        std::vector<std::array<int, kSlots>> taught; // per teacher, fixed lessons in each slot
    };

    Reduced reduce(const std::vector<int> &kept) const
    {
        Reduced r;
        r.problem.teachers = m_problem.teachers;
        r.taught.assign(m_problem.teachers.size(), {});
        for (Teacher &t : r.problem.teachers) {
            t.busy.reset();
            t.closed.reset();
            t.rules.unavailable.reset();
            t.rules.maxPerDay = 0;
        }
        std::vector<std::vector<char>> plan(m_problem.classes.size()), perDay(m_problem.classes.size());
        std::vector<char> noHoles(m_problem.classes.size());
        for (int c : m_classes) {
            plan[c].assign(m_problem.classes[c].needs.size(), 0);
            perDay[c].assign(m_problem.classes[c].needs.size(), 0);
        }
        for (int i : kept) {
            const Item &item = m_items[i];
            Teacher *teacher = item.teacher >= 0 ? &r.problem.teachers[item.teacher] : nullptr;
            switch (item.req.kind) {
            case Kind::Plan: plan[item.cls][item.need] = 1; break;
            case Kind::SubjectPerDay: perDay[item.cls][item.need] = 1; break;
            case Kind::NoHoles: noHoles[item.cls] = 1; break;
            case Kind::Unavailable:
            case Kind::Blocked:
                teacher->closed |= item.req.when;
                teacher->rules.unavailable |= item.req.when;
                break;
            case Kind::MostADay: teacher->rules.maxPerDay = item.req.count; break;
            case Kind::Placed:
            case Kind::Elsewhere:
                teacher->busy |= item.req.when;
                for (int s = 0; s < kSlots; ++s)
                    r.taught[item.teacher][s] += item.req.when.test(s) ? 1 : 0;
                break;
            }
        }
        for (int c : m_classes) {
            ClassModel cls = m_problem.classes[c];
            std::vector<Need> needs;
            int needed = 0;
            for (int j = 0; j < int(cls.needs.size()); ++j) {
                if (!plan[c][j])
                    continue;
                Need need = cls.needs[j];
                if (!perDay[c][j]) {
                    need.perDay = kPeriods;
                    for (int d = 0; d < kWeekdays; ++d)
                        need.dayCap[d] = kPeriods - need.fixedOnDay[d];
                }
                needed += need.count;
                needs.push_back(need);
            }
            cls.needs = std::move(needs);
            cls.freeCount = int(cls.empties.size()) - needed;
            cls.noHoles = noHoles[c];
            r.problem.classes.push_back(std::move(cls));
        }
        return r;
    }

    static BusyWeek emptiesOf(const ClassModel &cls)
    {
        BusyWeek week;
        for (int s : cls.empties)
            week.set(s);
        return week;
    }

    // The slots a need may take: the class's empty ones its teacher can use,
    // on days the daily maximum leaves room.
    static BusyWeek allowedOf(const Problem &p, const ClassModel &cls, const Need &need)
    {
        BusyWeek week = emptiesOf(cls) & ~p.teachers[need.teacher].unusable();
        for (int d = 0; d < kWeekdays; ++d) {
            if (need.dayCap[d] <= 0)
                week &= ~dayMasks()[d];
        }
        return week;
    }

    // Subsets of n items worth trying: all of them for a few, else each one
    // alone and all together.
    template<typename F>
    static void forSubsets(int n, F &&f)
    {
        if (n <= 0)
            return;
        if (n <= 12) {
            for (unsigned m = 1; m < (1u << n); ++m)
                f([m](int i) { return (m >> i) & 1u; });
            return;
        }
        for (int k = 0; k < n; ++k)
            f([k](int i) { return i == k; });
        f([](int) { return true; });
    }

    static std::optional<Finding> counting(const Reduced &r)
    {
        const Problem &p = r.problem;
        // Fixed lessons of one teacher in one slot.
        for (int t = 0; t < int(r.taught.size()); ++t) {
            for (int s = 0; s < kSlots; ++s) {
                if (r.taught[t][s] > 1)
                    return Finding{Finding::What::Clash, -1, t, -1, s, 1, r.taught[t][s]};
            }
        }
        std::vector<std::vector<BusyWeek>> allowed(p.classes.size());
        std::vector<std::vector<std::array<int, kWeekdays>>> least(p.classes.size());
        for (int c = 0; c < int(p.classes.size()); ++c) {
            const ClassModel &cls = p.classes[c];
            for (const Need &need : cls.needs) {
                const BusyWeek a = allowedOf(p, cls, need);
                allowed[c].push_back(a);
                std::array<int, kWeekdays> room{};
                int total = 0;
                for (int d = 0; d < kWeekdays; ++d) {
                    room[d] = qMin(onDay(a, d), need.dayCap[d]);
                    total += room[d];
                }
                if (total < need.count)
                    return Finding{Finding::What::NeedRoom, c, -1, -1, -1, total, need.count};
                // At least this many on each day, for the other days cannot take more.
                std::array<int, kWeekdays> lo{};
                for (int d = 0; d < kWeekdays; ++d)
                    lo[d] = qMax(0, need.count - (total - room[d]));
                least[c].push_back(lo);
            }
        }
        // A class's subjects, any of them together, in the slots they can take.
        for (int c = 0; c < int(p.classes.size()); ++c) {
            const ClassModel &cls = p.classes[c];
            std::optional<Finding> found;
            forSubsets(int(cls.needs.size()), [&](auto in) {
                if (found)
                    return;
                BusyWeek reach;
                std::array<int, kWeekdays> caps{};
                int needed = 0;
                for (int j = 0; j < int(cls.needs.size()); ++j) {
                    if (!in(j))
                        continue;
                    reach |= allowed[c][j];
                    needed += cls.needs[j].count;
                    for (int d = 0; d < kWeekdays; ++d)
                        caps[d] += cls.needs[j].dayCap[d];
                }
                int room = 0;
                for (int d = 0; d < kWeekdays; ++d)
                    room += qMin(onDay(reach, d), caps[d]);
                if (room < needed)
                    found = Finding{Finding::What::ClassRoom, c, -1, -1, -1, room, needed};
            });
            if (found)
                return found;
            for (int d = 0; d < kWeekdays; ++d) {
                BusyWeek reach;
                int needed = 0;
                for (int j = 0; j < int(cls.needs.size()); ++j) {
                    reach |= allowed[c][j];
                    needed += least[c][j][d];
                }
                if (needed > onDay(reach, d))
                    return Finding{Finding::What::ClassDay, c, -1, d, -1, onDay(reach, d), needed};
            }
        }
        // A teacher's lessons over their classes, one at a time, within
        // their most a day.
        std::vector<std::vector<std::pair<int, int>>> pairs(p.teachers.size());
        for (int c = 0; c < int(p.classes.size()); ++c) {
            for (int j = 0; j < int(p.classes[c].needs.size()); ++j)
                pairs[p.classes[c].needs[j].teacher].push_back({c, j});
        }
        for (int t = 0; t < int(p.teachers.size()); ++t) {
            const auto &taught = pairs[t];
            if (taught.empty())
                continue;
            const Teacher &teacher = p.teachers[t];
            std::array<int, kWeekdays> most{};
            for (int d = 0; d < kWeekdays; ++d)
                most[d] = teacher.rules.maxPerDay > 0 ? qMax(0, teacher.rules.maxPerDay - onDay(teacher.busy, d)) : kPeriods;
            std::optional<Finding> found;
            forSubsets(int(taught.size()), [&](auto in) {
                if (found)
                    return;
                BusyWeek reach;
                std::array<int, kWeekdays> caps{};
                int needed = 0;
                for (int k = 0; k < int(taught.size()); ++k) {
                    if (!in(k))
                        continue;
                    const auto [c, j] = taught[k];
                    reach |= allowed[c][j];
                    needed += p.classes[c].needs[j].count;
                    for (int d = 0; d < kWeekdays; ++d)
                        caps[d] += p.classes[c].needs[j].dayCap[d];
                }
                int room = 0;
                for (int d = 0; d < kWeekdays; ++d)
                    room += qMin(qMin(onDay(reach, d), caps[d]), most[d]);
                if (room < needed)
                    found = Finding{Finding::What::TeacherRoom, -1, t, -1, -1, room, needed};
            });
            if (found)
                return found;
            for (int d = 0; d < kWeekdays; ++d) {
                BusyWeek reach;
                int needed = 0;
                for (const auto &[c, j] : taught) {
                    reach |= allowed[c][j];
                    needed += least[c][j][d];
                }
                const int room = qMin(onDay(reach, d), most[d]);
                if (needed > room)
                    return Finding{Finding::What::TeacherDay, -1, t, d, -1, room, needed};
            }
        }
        return std::nullopt;
    }

    std::optional<Finding> prove(const std::vector<int> &kept, qint64 budgetMs) const
    {
        const Reduced r = reduce(kept);
        if (std::optional<Finding> found = counting(r))
            return found;
        if (!m_useSearch)
            return std::nullopt;
        // Classes that share a teacher, searched together.
        const Problem &p = r.problem;
        const std::vector<std::vector<int>> groups = groupsOf(p);
        QElapsedTimer clock;
        clock.start();
        for (const std::vector<int> &group : groups) {
            const qint64 left = budgetMs - clock.elapsed();
            if (left <= 0 || m_search(p, group, left) != Proof::NoWeek)
                continue;
            Finding f;
            f.what = Finding::What::Search;
            f.cls = group.front();
            return f;
        }
        return std::nullopt;
    }

    // The sentence: who it is about, the requirements joined by " + ", and
    // what does not fit.
    QString sentence(const std::vector<int> &kept, const Finding &found) const
    {
        // About one teacher when every requirement is theirs, else about
        // one class when every class's requirement is that class's.
        QString teacher, cls;
        bool oneTeacher = true, oneClass = true;
        for (int i : kept) {
            const Requirement &r = m_items[i].req;
            if (r.teacher.isEmpty() || (!teacher.isEmpty() && r.teacher != teacher))
                oneTeacher = false;
            else
                teacher = r.teacher;
            if (!r.classCode.isEmpty()) {
                if (!cls.isEmpty() && r.classCode != cls)
                    oneClass = false;
                cls = r.classCode;
            }
        }
        if (cls.isEmpty())
            oneClass = false;
        const bool byTeacher = oneTeacher && (found.teacher >= 0 || found.cls < 0 || !oneClass);
        const bool byClass = !byTeacher && oneClass;

        QStringList parts;
        // A teacher's plans, those of one subject and count together.
        QList<std::pair<std::pair<QString, int>, QStringList>> plans;
        QList<std::pair<QString, QStringList>> blocks;
        struct Lessons
        {
            QString key;
            Requirement req;
            BusyWeek when;
            int at = 0;
        };
        QList<Lessons> lessons;
        for (int i : kept) {
            const Requirement &r = m_items[i].req;
            switch (r.kind) {
            case Kind::Plan:
                if (byTeacher) {
                    const std::pair<QString, int> key{r.subject, r.count};
                    auto it = std::find_if(plans.begin(), plans.end(), [&](const auto &g) { return g.first == key; });
                    if (it == plans.end())
                        plans.append({key, {r.classCode}});
                    else
                        it->second << r.classCode;
                } else if (byClass) {
                    parts << QStringLiteral("%1 节%2（%3）").arg(r.count).arg(r.subject, r.teacher);
                } else {
                    parts << QStringLiteral("%1 班 %2 节%3（%4）").arg(r.classCode).arg(r.count).arg(r.subject, r.teacher);
                }
                break;
            case Kind::SubjectPerDay:
                parts << (byClass ? QStringLiteral("%1每天最多 %2 节").arg(r.subject).arg(r.count)
                                  : QStringLiteral("%1 班%2每天最多 %3 节").arg(r.classCode, r.subject).arg(r.count));
                break;
            case Kind::NoHoles:
                parts << (byClass ? QStringLiteral("每天从第1节连着上、不留空节")
                                  : QStringLiteral("%1 班每天从第1节连着上、不留空节").arg(r.classCode));
                break;
            case Kind::Unavailable:
                parts << (byTeacher ? QString() : r.teacher) + describeSlots(r.when) + QStringLiteral("不上课");
                break;
            case Kind::MostADay:
                parts << (byTeacher ? QString() : r.teacher) + QStringLiteral("每天最多 %1 节").arg(r.count);
                break;
            case Kind::Blocked: {
                // One block's teachers named together.
                const QString head = QStringLiteral("%1（%2）").arg(r.block, describeSlots(r.when));
                if (byTeacher) {
                    parts << head;
                    break;
                }
                auto it = std::find_if(blocks.begin(), blocks.end(), [&](const auto &b) { return b.first == head; });
                if (it == blocks.end()) {
                    blocks.append({head, {r.teacher}});
                    parts << head;
                } else {
                    it->second << r.teacher;
                }
                break;
            }
            case Kind::Placed:
            case Kind::Elsewhere:
                if (r.kind == Kind::Elsewhere && r.where.isEmpty()) {
                    parts << (byTeacher ? QString() : r.teacher + QStringLiteral("在"))
                                 + (r.count <= 3 ? QStringLiteral("其他班已有的%1的课").arg(describeSlots(r.when))
                                                 : QStringLiteral("其他班已有的 %1 节课").arg(r.count));
                    break;
                }
                // A class's lessons of one subject and teacher, together.
                {
                    const QString code = r.kind == Kind::Placed ? r.classCode : r.where;
                    const QString key = code + QLatin1Char('\n') + r.subject + QLatin1Char('\n') + r.teacher;
                    auto it = std::find_if(lessons.begin(), lessons.end(), [&](const auto &l) { return l.key == key; });
                    if (it != lessons.end()) {
                        it->when |= r.when;
                        break;
                    }
                    lessons.append({key, r, r.when, int(parts.size())});
                    parts << QString();
                }
                break;
            }
        }
        for (const Lessons &l : lessons) {
            const Requirement &r = l.req;
            const QString code = r.kind == Kind::Placed ? r.classCode : r.where;
            if (byTeacher)
                parts[l.at] = QStringLiteral("%1 班已排的%2%3").arg(code, describeSlots(l.when), r.subject);
            else if (byClass && r.kind == Kind::Placed)
                parts[l.at] = QStringLiteral("已排的%1%2（%3）").arg(describeSlots(l.when), r.subject, r.teacher);
            else
                parts[l.at] = QStringLiteral("%1 班已排的%2%3（%4）").arg(code, describeSlots(l.when), r.subject, r.teacher);
        }
        for (const auto &[head, names] : blocks)
            parts.replace(parts.indexOf(head), head + names.join(QStringLiteral("、")) + QStringLiteral("不上课"));
        QStringList taught;
        for (const auto &[key, codes] : plans)
            taught << (codes.size() == 1 ? QStringLiteral("%1 班 %2 节%3").arg(codes.first()).arg(key.second).arg(key.first)
                                         : QStringLiteral("%1 个班各 %2 节%3").arg(codes.size()).arg(key.second).arg(key.first));
        if (!taught.isEmpty())
            parts << taught.join(QStringLiteral("、"));

        const QString className = found.cls >= 0 && !byClass && found.what != Finding::What::Search
                                      ? m_input.classes.at(m_problem.classes[m_classes[found.cls]].input).code
                                            + QStringLiteral(" 班")
                                      : QString();
        const QString teacherName = found.teacher >= 0 && !byTeacher ? m_problem.teachers[found.teacher].name : QString();
        QString why;
        switch (found.what) {
        case Finding::What::Clash:
            why = QStringLiteral("%1%2同时有 %3 节课").arg(teacherName, describeSlots(BusyWeek().set(found.slot))).arg(found.needed);
            break;
        case Finding::What::NeedRoom:
            why = QStringLiteral("%1剩余空位中只排得下 %2 节，需要 %3 节").arg(className).arg(found.room).arg(found.needed);
            break;
        case Finding::What::ClassRoom:
            why = QStringLiteral("%1只有 %2 个空位排得下，需要 %3 个").arg(className).arg(found.room).arg(found.needed);
            break;
        case Finding::What::TeacherRoom:
            why = QStringLiteral("%1一周只有 %2 个可用节次，需要 %3 个").arg(teacherName).arg(found.room).arg(found.needed);
            break;
        case Finding::What::ClassDay:
            why = QStringLiteral("%1%2只有 %3 个空位排得下，需要 %4 个")
                      .arg(className, week::weekdayName(found.day + 1))
                      .arg(found.room)
                      .arg(found.needed);
            break;
        case Finding::What::TeacherDay:
            why = QStringLiteral("%1%2只有 %3 个可用节次，需要 %4 个")
                      .arg(teacherName, week::weekdayName(found.day + 1))
                      .arg(found.room)
                      .arg(found.needed);
            break;
        case Finding::What::Search:
            why = QStringLiteral("试遍所有排法，这些要求无法同时满足");
            break;
        }
        const QString who = byTeacher ? teacher + QStringLiteral("：") : byClass ? cls + QStringLiteral(" 班：") : QString();
        return who + parts.join(QStringLiteral(" + ")) + QStringLiteral(" — ") + why;
    }

    const SolverInput &m_input;
    const Problem &m_problem;
    const SearchProof &m_search;
    std::vector<int> m_classes;
    QHash<QString, int> m_teacherOf;
    std::vector<Item> m_items;
    bool m_useSearch = false;
};

} // namespace

std::optional<Conflict> explainConflict(const SolverInput &input, const Problem &problem,
                                        const std::vector<int> &classes, const SearchProof &search, qint64 budgetMs)
{
    Explainer explainer(input, problem, classes, search);
    return explainer.explain(budgetMs);
}

} // namespace planning
