/*
 * Checks the timetable solver on weeks small enough to work out by hand. Builders put classes,
 * plans, teachers and the office's rules into a SolverInput, and solve turns that into proposals,
 * or into reasons and conflicts when no week can be given. Proposals are recounted with
 * checkProposal and costOf; because much rests on those counts, two tests feed checkProposal
 * hand-made weeks with known breaches. Further tests cover improving, cancelling, the time limit
 * and progress reports. Slots are numbered across the weekdays first, so slot s + 5 is the next
 * period on the same day.
 */
#include "planning/Solver.h"

#include <QtTest>

#include <functional>

using namespace planning;

// QTest::addColumn and QFETCH need the type known to Qt's meta-type system, and the macro has to
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(planning::SolveResult::Status)

// What a rule's fixture must show of the week proposed: empty when it does.
using WeekCheck = std::function<QString(const planning::SolverInput &, const planning::SolveResult &)>;
// Registered through the alias, because the comma between the two parameters would split the
// macro's argument if the std::function type were written out here.
Q_DECLARE_METATYPE(WeekCheck)

namespace {

const QString kMath = QStringLiteral("数学");
const QString kChinese = QStringLiteral("语文");
const QString kEnglish = QStringLiteral("英语");
const QString kZhou = QStringLiteral("周明远");
const QString kLi = QStringLiteral("李华");
const QString kWang = QStringLiteral("王芳");
const QString kStudy = QStringLiteral("自习"); // placed, taught by nobody

// Builds a class with nothing placed yet; callers set week and noHoles afterwards. Teachers are
// keyed by the folded subject name, while their own names go in as written, spaces included. A
// planned subject missing from teachers simply has no teacher, which one fixture relies on.
ClassInput makeClass(const QString &code, QList<PlanEntry> plan, QHash<QString, QString> teachers)
{
    ClassInput cls;
    cls.code = code;
    cls.plan = std::move(plan);
    for (auto it = teachers.cbegin(); it != teachers.cend(); ++it)
        cls.teacherOf.insert(foldName(it.key()), it.value());
    return cls;
}

// Every slot placed with 自习 except the ones listed.
void onlyEmpty(ClassInput &cls, std::initializer_list<int> empties)
{
    // Filling comes first and clearing second; the other way round no slot would stay empty.
    // Lessons placed earlier are overwritten, so call this before placing any.
    for (QString &slot : cls.week)
        slot = kStudy;
    for (int s : empties)
        cls.week[s].clear();
}

// Busy all week except for freeSlots slots, spread out in steps of 7. With 5 they are 0, 7, 14, 21
// and 28, one on each weekday, so a daily maximum is not what keeps lessons from fitting. As 7 and
// 50 share no factor, no slot repeats for counts up to 50.
BusyWeek busyAllBut(int freeSlots)
{
    BusyWeek busy;
    busy.set();
    for (int s = 0; s < freeSlots; ++s)
        busy.reset(s * 7 % kSlots);
    return busy;
}

// 李华 has spaces around the name here but not in the class plans, so the solver must compare folded
// names to find this teacher on the staff.
QStringList staff() { return {kZhou, QStringLiteral("  李华 "), kWang}; }

// The fixtures, by name; each small enough to check by hand.
SolverInput fixture(const QString &name)
{
    // An unknown name falls through the branches and gives an input without classes. solves()
    // rejects that, so a misspelt row does not pass unnoticed.
    SolverInput in;
    in.staff = staff();
    if (name == "two classes share a teacher") {
        // 周明远 teaches 数学 in both classes and is busy elsewhere on
        // Monday and Tuesday.
        in.classes << makeClass("1.1", {{kMath, 5, 2}, {kChinese, 6, 2}, {kEnglish, 4, 2}},
                                {{kMath, kZhou}, {kChinese, kLi}, {kEnglish, kWang}});
        // The spaces must not make this a second teacher, or both classes could be given 周明远 in
        // the same slot.
        in.classes << makeClass("1.2", {{kMath, 5, 2}, {kChinese, 6, 2}},
                                {{kMath, QStringLiteral(" 周明远 ")}, {kChinese, kWang}});
        // 周明远 is left with Wednesday to Friday. At two a day each class has six places there for
        // its five 数学.
        BusyWeek busy;
        for (int s = 0; s < kSlots; ++s) {
            if (weekdayOfSlot(s) <= 2)
                busy.set(s);
        }
        in.busyElsewhere.insert(foldName(kZhou), busy);
    } else if (name == "placed lessons kept") {
        // One of four 数学 and one of three 语文 are placed already, which leaves 3 + 2 = 5 lessons to
        // fill. 自习 and 班会 are not in the plan and just take up their slots.
        ClassInput cls = makeClass("2.3", {{kMath, 4, 2}, {kChinese, 3, 1}}, {{kMath, kZhou}, {kChinese, kLi}});
        cls.week[0] = kMath;         // counts towards the plan
        cls.week[5] = kStudy;
        cls.week[slotOf(3, 4)] = kChinese;
        cls.week[49] = QStringLiteral("班会");
        in.classes << cls;
    } else if (name == "daily maximum") {
        // Ten 数学 at two a day and five 语文 at one a day reach their maximum on all five weekdays,
        // so there is no day to spare.
        in.classes << makeClass("3.1", {{kMath, 10, 2}, {kChinese, 5, 1}}, {{kMath, kZhou}, {kChinese, kLi}});
    } else if (name == "teacher short of free slots") {
        in.classes << makeClass("1.1", {{kMath, 6, 2}}, {{kMath, kZhou}});
        in.busyElsewhere.insert(foldName(kZhou), busyAllBut(5));
    } else if (name == "teacher short over two classes") {
        // Three lessons fit into five free slots for either class alone; the shortage appears when
        // both are added up to six.
        in.classes << makeClass("1.1", {{kMath, 3, 2}}, {{kMath, kZhou}});
        in.classes << makeClass("1.2", {{kMath, 3, 2}}, {{kMath, kZhou}});
        in.busyElsewhere.insert(foldName(kZhou), busyAllBut(5));
    } else if (name == "daily maximum too tight") {
        ClassInput cls = makeClass("1.1", {{kMath, 6, 1}}, {{kMath, kZhou}});
        in.classes << cls;
    } else if (name == "teacher removed from the staff") {
        in.classes << makeClass("1.1", {{kMath, 4, 2}, {kChinese, 3, 2}}, {{kMath, QStringLiteral("赵六")}, {kChinese, kLi}});
    } else if (name == "subject without a teacher") {
        in.classes << makeClass("1.1", {{kMath, 4, 2}, {kChinese, 3, 2}}, {{kChinese, kLi}});
    } else if (name == "more planned than empty slots") {
        ClassInput cls = makeClass("1.1", {{kMath, 3, 2}, {kChinese, 3, 2}}, {{kMath, kZhou}, {kChinese, kLi}});
        // The five empty slots are period 1 from Monday to Friday, one fewer than the 3 + 3
        // lessons planned.
        onlyEmpty(cls, {0, 1, 2, 3, 4});
        in.classes << cls;
    } else if (name == "each fits, not together") {
        // Two empty slots per class, Monday and Tuesday period 1. 李华 is
        // busy on Monday, so 1.1 has 周明远 on Monday, hence 1.2 has him on
        // Tuesday and 王芳 on Monday, where she is busy.
        ClassInput a = makeClass("1.1", {{kMath, 1, 2}, {kChinese, 1, 2}}, {{kMath, kZhou}, {kChinese, kLi}});
        ClassInput b = makeClass("1.2", {{kMath, 1, 2}, {kEnglish, 1, 2}}, {{kMath, kZhou}, {kEnglish, kWang}});
        onlyEmpty(a, {0, 1});
        onlyEmpty(b, {0, 1});
        in.classes << a << b;
        // Slot 0 is Monday's first period. operator[] creates the teacher's entry on first use.
        in.busyElsewhere[foldName(kLi)].set(0);
        in.busyElsewhere[foldName(kWang)].set(0);
    } else if (name == "nothing planned") {
        in.classes << makeClass("1.1", {{kMath, 0, 2}}, {{kMath, kZhou}});
    }
    return in;
}

BusyWeek chosenOf(std::initializer_list<int> chosen)
{
    BusyWeek week;
    for (int s : chosen)
        week.set(s);
    return week;
}

// Both period bounds are included: daysOf({5}, 9, 10) gives slots 44 and 49, Friday's last two
// periods. Without bounds a weekday contributes its ten slots.
BusyWeek daysOf(std::initializer_list<int> weekdays, int fromPeriod = 1, int toPeriod = kPeriods)
{
    BusyWeek week;
    for (int d : weekdays) {
        for (int p = fromPeriod; p <= toPeriod; ++p)
            week.set(slotOf(d, p));
    }
    return week;
}

// The week of a class as proposed, placed lessons included.
Week weekOf(const SolverInput &in, const SolveResult &result, int c)
{
    // A placed lesson wins over the proposal, which is read for empty slots only. The index c is
    // used for classes and proposals alike, so both lists must be in the same order and the result
    // must hold proposals.
    Week week = in.classes.at(c).week;
    for (int s = 0; s < kSlots; ++s) {
        if (week[s].isEmpty())
            week[s] = result.proposals.at(c).filled[s];
    }
    return week;
}

BusyWeek slotsWith(const Week &week, const QString &subject)
{
    // The comparison is exact, without folding, so the subject has to be spelt as it is in the
    // plan.
    BusyWeek found;
    for (int s = 0; s < kSlots; ++s)
        found.set(s, week[s] == subject);
    return found;
}

// Compares slot s with the one five before it, the previous period on the same weekday. The loop
// starts at 5 because the first period has none before it. Three in a row, such as slots 0, 5 and
// 10, count as two pairs.
int pairsOf(const Week &week, const QString &subject)
{
    int pairs = 0;
    for (int s = kWeekdays; s < kSlots; ++s)
        pairs += week[s] == subject && week[s - kWeekdays] == subject ? 1 : 0;
    return pairs;
}

// Lists the set slots as text for a failure message; slots 0, 7 and 14 give "0 7 14".
QString describe(const BusyWeek &week)
{
    QStringList out;
    for (int s = 0; s < kSlots; ++s) {
        if (week.test(s))
            out << QString::number(s);
    }
    return out.join(' ');
}

// Weekday 0 stands for the whole week. Placed lessons count too, so the result can be compared
// directly with a plan's weekly or perDay number.
int countOf(const ClassInput &cls, const ClassProposal &p, const QString &subject, int weekday = 0)
{
    int n = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (weekday != 0 && weekdayOfSlot(s) != weekday)
            continue;
        const QString at = cls.week[s].isEmpty() ? p.filled[s] : cls.week[s];
        n += at == subject ? 1 : 0;
    }
    return n;
}

// A requirement as the tables below name it.
QString keyOf(const Requirement &r)
{
    using K = Requirement::Kind;
    // These texts must match the tables word for word. There is no default case, so a compiler
    // that checks switches over enums can point out a kind that is added later.
    switch (r.kind) {
    case K::Plan: return QStringLiteral("plan %1 %2 %3").arg(r.classCode, r.subject).arg(r.count);
    case K::SubjectPerDay: return QStringLiteral("per-day %1 %2 %3").arg(r.classCode, r.subject).arg(r.count);
    case K::Unavailable: return QStringLiteral("unavailable %1").arg(r.teacher);
    case K::MostADay: return QStringLiteral("most-a-day %1 %2").arg(r.teacher).arg(r.count);
    case K::Blocked: return QStringLiteral("blocked %1 %2").arg(r.block, r.teacher);
    case K::NoHoles: return QStringLiteral("no-holes %1").arg(r.classCode);
    case K::Placed: return QStringLiteral("placed %1 %2 %3").arg(r.classCode, r.teacher, describeSlots(r.when));
    case K::Elsewhere: return QStringLiteral("elsewhere %1 %2").arg(r.teacher).arg(r.count);
    }
    return {};
}

} // namespace

// A function ending in _data fills the table for the test of the same name, which Qt Test then
// runs once per row. Reasons and sentences are compared literally, so a new wording in the solver
// needs the same change here.
class TestSolver : public QObject
{
    Q_OBJECT

private slots:
    // The placed column counts the lessons the solver fills in, not those already there. The Unmet
    // rows fail by counting alone; the NoSolution row passes the counting and needs the search.
    void solves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SolveResult::Status>("status");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<int>("placed");

        using S = SolveResult::Status;
        // 26 is 5 + 6 + 4 for class 1.1 plus 5 + 6 for class 1.2.
        QTest::newRow("feasible 2 classes") << "two classes share a teacher" << S::Proposed << QStringList{} << 26;
        QTest::newRow("fixed kept") << "placed lessons kept" << S::Proposed << QStringList{} << 5;
        QTest::newRow("per-day max") << "daily maximum" << S::Proposed << QStringList{} << 15;
        // A weekly number of 0 is no failure: the result is still Proposed, with nothing placed.
        QTest::newRow("nothing to place") << "nothing planned" << S::Proposed << QStringList{} << 0;
        QTest::newRow("6 needed, 5 free")
            << "teacher short of free slots" << S::Unmet
            << QStringList{"数学：周明远在剩余空位中只有 5 节空闲，计划需要 6 节"} << 0;
        // The same sentence is expected twice, once for each of the two classes that draw on 周明远's
        // free slots.
        QTest::newRow("6 needed over two classes, 5 free")
            << "teacher short over two classes" << S::Unmet
            << QStringList{"数学：周明远在剩余空位中只有 5 节空闲，1.1、1.2 的计划共需 6 节",
                           "数学：周明远在剩余空位中只有 5 节空闲，1.1、1.2 的计划共需 6 节"}
            << 0;
        QTest::newRow("one a day, six a week")
            << "daily maximum too tight" << S::Unmet
            << QStringList{"数学：每天最多 1 节，剩余空位中只排得下 5 节，计划需要 6 节"} << 0;
        QTest::newRow("removed teacher")
            << "teacher removed from the staff" << S::Unmet << QStringList{"数学：任课教师 赵六 不在教师名单中"} << 0;
        QTest::newRow("no teacher")
            << "subject without a teacher" << S::Unmet << QStringList{"数学：没有任课教师，计划需要 4 节"} << 0;
        QTest::newRow("class too full")
            << "more planned than empty slots" << S::Unmet << QStringList{"1.1 班：计划还需 6 节，剩余空位只有 5 个"} << 0;
        // No single count fails here: each class has two lessons for two slots, and the teachers
        // have as many free slots as lessons. The sentence therefore names all the requirements
        // that collide, joined by plus signs.
        QTest::newRow("only together infeasible")
            << "each fits, not together" << S::NoSolution
            << QStringList{"1.1 班 1 节数学（周明远） + 1.1 班 1 节语文（李华） + 1.2 班 1 节数学（周明远） + 1.2 班 1 节英语（王芳）"
                           " + 李华在其他班已有的星期一第1节的课 + 王芳在其他班已有的星期一第1节的课 — 试遍所有排法，这些要求无法同时满足"}
            << 0;
    }

    void solves()
    {
        QFETCH(QString, name);
        QFETCH(SolveResult::Status, status);
        QFETCH(QStringList, reasons);
        QFETCH(int, placed);

        const SolverInput in = fixture(name);
        QVERIFY(!in.classes.isEmpty());
        const SolveResult result = solve(in);
        QCOMPARE(result.status, status);
        QStringList said;
        // The reasons are compared in their order as well as in their wording.
        for (const Unmet &u : result.unmet)
            said << u.reason;
        QCOMPARE(said, reasons);
        QCOMPARE(result.placedCount(), placed);
        // A result without a week must not carry a partial one, and there is nothing further to
        // check in it.
        if (status != SolveResult::Status::Proposed) {
            QVERIFY(result.proposals.isEmpty());
            return;
        }

        QCOMPARE(result.proposals.size(), in.classes.size());
        // Counts clashes, missed plans and days over the maximum again from the proposed week, so
        // the test does not rest on the solver's status alone.
        const ProposalCheck check = checkProposal(in, result.proposals);
        QCOMPARE(check.clashes, 0);
        QCOMPARE(check.unmet, 0);
        QCOMPARE(check.overDay, 0);
        // One proposal per class is expected, in the order of the input; the comparison of the
        // codes confirms the order.
        for (int c = 0; c < in.classes.size(); ++c) {
            const ClassInput &cls = in.classes.at(c);
            const ClassProposal &p = result.proposals.at(c);
            QCOMPARE(p.code, cls.code);
            // In the last check s + 5 is the next period on the same weekday. Leaving out the
            // tenth period keeps that index below kSlots: slot 44 looks at 49, while 45 to 49 look
            // no further.
            for (int s = 0; s < kSlots; ++s) {
                // Placed slots are never filled; only planned subjects are.
                if (!cls.week[s].isEmpty())
                    QVERIFY2(p.filled[s].isEmpty(), qPrintable(QString::number(s)));
                else if (!p.filled[s].isEmpty())
                    QVERIFY(std::any_of(cls.plan.cbegin(), cls.plan.cend(),
                                        [&](const PlanEntry &e) { return e.subject == p.filled[s]; }));
                // Nothing taught twice in a row here: the plans leave room.
                if (periodOfSlot(s) < kPeriods && !p.filled[s].isEmpty())
                    QVERIFY(p.filled[s] != (cls.week[s + 5].isEmpty() ? p.filled[s + 5] : cls.week[s + 5]));
            }
            // The weekly number must be met exactly, neither fewer nor more, with placed lessons
            // counted in.
            for (const PlanEntry &e : cls.plan) {
                QCOMPARE(countOf(cls, p, e.subject), e.weekly);
                for (int d = 1; d <= kWeekdays; ++d)
                    QVERIFY(countOf(cls, p, e.subject, d) <= e.perDay);
            }
        }
    }

    // Each of the office's rules on a fixture whose best week is known.
    void rules_data()
    {
        // The checks are kept in the table and run after this function has returned, so a lambda
        // must capture by value what it needs from its block.
        QTest::addColumn<SolverInput>("in");
        QTest::addColumn<WeekCheck>("check");

        {
            // 周明远 can teach only in six slots, two of them on Monday.
            SolverInput in;
            in.staff = staff();
            in.classes << makeClass("1.1", {{kMath, 6, 2}}, {{kMath, kZhou}});
            // Slots 0 and 35 are Monday's periods 1 and 8, which two a day allows; the others fall
            // on the remaining four weekdays. Six lessons for six open slots leave one possible
            // set, so the check can ask for equality.
            const BusyWeek open = chosenOf({0, 7, 14, 21, 28, 35});
            in.teacherRules[foldName(kZhou)].unavailable = ~open;
            QTest::newRow("unavailable") << in << WeekCheck([open](const SolverInput &in, const SolveResult &r) {
                const BusyWeek got = slotsWith(weekOf(in, r, 0), kMath);
                return got == open ? QString() : describe(got);
            });
        }
        {
            // Fourteen lessons, at most three a day, one of Monday's taken
            // elsewhere: exactly room for them.
            SolverInput in;
            in.staff = staff();
            in.classes << makeClass("1.1", {{kMath, 7, 2}}, {{kMath, kZhou}});
            in.classes << makeClass("1.2", {{kMath, 7, 2}}, {{kMath, kZhou}});
            // Five days at three lessons make 15 places, and the lesson elsewhere uses one,
            // leaving 14 for 7 + 7. Both classes and the outside lesson count towards the same
            // daily number.
            in.teacherRules[foldName(kZhou)].maxPerDay = 3;
            in.busyElsewhere[foldName(kZhou)].set(slotOf(1, 1));
            QTest::newRow("most a day") << in << WeekCheck([](const SolverInput &in, const SolveResult &r) {
                for (int d = 1; d <= kWeekdays; ++d) {
                    // Monday starts at 1 for the lesson elsewhere, which shows in neither class's
                    // week.
                    int n = d == 1 ? 1 : 0;
                    for (int c = 0; c < 2; ++c)
                        n += int((slotsWith(weekOf(in, r, c), kMath) & daysOf({d})).count());
                    if (n > 3)
                        return QStringLiteral("%1 on weekday %2").arg(n).arg(d);
                }
                return QString();
            });
        }
        {
            // Neither teacher can take Monday's first two periods, and the
            // class may have no holes: Monday stays empty.
            SolverInput in;
            in.staff = staff();
            ClassInput cls = makeClass("1.1", {{kMath, 5, 2}, {kChinese, 5, 2}}, {{kMath, kZhou}, {kChinese, kLi}});
            cls.noHoles = true;
            in.classes << cls;
            // The four other days still have room: each subject needs five lessons and may have up
            // to 4 × 2 = 8 there.
            in.teacherRules[foldName(kZhou)].unavailable = daysOf({1}, 1, 2);
            in.teacherRules[foldName(kLi)].unavailable = daysOf({1}, 1, 2);
            QTest::newRow("no holes") << in << WeekCheck([](const SolverInput &in, const SolveResult &r) {
                const Week week = weekOf(in, r, 0);
                for (int d = 1; d <= kWeekdays; ++d) {
                    // ended turns true at the day's first empty period and is updated after the
                    // test, so a lesson found later that day has a hole before it. A day that
                    // starts in period 2 is caught in the same way.
                    bool ended = false;
                    for (int p = 1; p <= kPeriods; ++p) {
                        const bool taught = !week[slotOf(d, p)].isEmpty();
                        if ((d == 1 && taught) || (taught && ended))
                            return QStringLiteral("weekday %1 period %2").arg(d).arg(p);
                        ended = ended || !taught;
                    }
                }
                return QString();
            });
        }
        {
            SolverInput in;
            in.staff = staff();
            in.classes << makeClass("1.1", {{kChinese, 4, 2}, {kMath, 4, 2}}, {{kChinese, kLi}, {kMath, kZhou}});
            // Four 语文 at two a day give two doubles when they fall as one pair on each of two
            // days. 数学 has no such rule, so no pair of it may appear, although two a day are
            // allowed.
            in.subjectRules[foldName(kChinese)].doubles = 2;
            QTest::newRow("doubles") << in << WeekCheck([](const SolverInput &in, const SolveResult &r) {
                const Week week = weekOf(in, r, 0);
                const int chinese = pairsOf(week, kChinese), math = pairsOf(week, kMath);
                return chinese == 2 && math == 0 ? QString() : QStringLiteral("%1 and %2 pairs").arg(chinese).arg(math);
            });
        }
        {
            // No 数学 teacher on Wednesday and Thursday: six periods on the
            // three other days, two each; 语文 is not held back.
            SolverInput in;
            in.staff = staff();
            in.classes << makeClass("1.1", {{kMath, 6, 2}, {kChinese, 10, 2}}, {{kMath, kZhou}, {kChinese, kLi}});
            in.blocked << BlockedSlots{QStringLiteral("教研活动"), {kMath}, daysOf({3, 4})};
            QTest::newRow("blocked group slots") << in << WeekCheck([](const SolverInput &in, const SolveResult &r) {
                const Week week = weekOf(in, r, 0);
                const BusyWeek math = slotsWith(week, kMath);
                // Six lessons on three days at two a day leave no choice: two each on Monday,
                // Tuesday and Friday, and none on the blocked days.
                for (int d = 1; d <= kWeekdays; ++d) {
                    const int n = int((math & daysOf({d})).count());
                    if (n != (d == 3 || d == 4 ? 0 : 2))
                        return QStringLiteral("%1 on weekday %2").arg(n).arg(d);
                }
                // Ten 语文 at two a day need all five weekdays, so a week without any on Wednesday
                // and Thursday would mean that the block had reached a subject outside its group.
                return (slotsWith(week, kChinese) & daysOf({3, 4})).any() ? QString() : QStringLiteral("no 语文 then");
            });
        }
        {
            SolverInput in;
            in.staff = staff();
            in.classes << makeClass("1.1", {{kChinese, 4, 1}, {kMath, 3, 1}}, {{kChinese, kLi}, {kMath, kZhou}});
            // Both rules can be met in full: 语文 takes a morning period on four days, and 数学 has
            // periods 4 to 10 to choose from. That is why rules() can expect no wish unmet here.
            in.subjectRules[foldName(kChinese)].part = DayPart::Morning;
            in.teacherRules[foldName(kZhou)].ratherNot = daysOf({1, 2, 3, 4, 5}, 1, 3);
            QTest::newRow("morning, rather not") << in << WeekCheck([](const SolverInput &in, const SolveResult &r) {
                const Week week = weekOf(in, r, 0);
                if ((slotsWith(week, kChinese) & ~daysOf({1, 2, 3, 4, 5}, 1, kMorningPeriods)).any())
                    return QStringLiteral("语文 after the morning");
                if ((slotsWith(week, kMath) & daysOf({1, 2, 3, 4, 5}, 1, 3)).any())
                    return QStringLiteral("数学 in periods 1-3");
                return QString();
            });
        }
    }

    void rules()
    {
        QFETCH(SolverInput, in);
        QFETCH(WeekCheck, check);
        const SolveResult result = solve(in);
        QCOMPARE(result.status, SolveResult::Status::Proposed);
        // rulesBroken covers the office's hard rules, which the other three counts leave out. The
        // row's own check then looks at the details of the week.
        const ProposalCheck broken = checkProposal(in, result.proposals);
        QCOMPARE(broken.clashes, 0);
        QCOMPARE(broken.unmet, 0);
        QCOMPARE(broken.overDay, 0);
        QCOMPARE(broken.rulesBroken, 0);
        // The cost the solver reports must equal one worked out again from the proposed week. The
        // fixtures leave room for their wishes, so none may be unmet.
        QCOMPARE(result.cost, costOf(in, result.proposals));
        QCOMPARE(result.cost.wishesUnmet(), 0);
        // An empty text means that the check passed; otherwise it says what was found and where.
        const QString wrong = check(in, result);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // checkProposal counts the hard rules broken, so the table above can rest on it.
    void checkCountsRulesBroken()
    {
        SolverInput in;
        in.staff = staff();
        ClassInput cls = makeClass("1.1", {{kMath, 3, 2}}, {{kMath, kZhou}});
        cls.noHoles = true;
        in.classes << cls;
        in.teacherRules[foldName(kZhou)].unavailable = chosenOf({slotOf(2, 1)});
        in.teacherRules[foldName(kZhou)].maxPerDay = 1;
        QList<ClassProposal> proposals{{"1.1", {}}};
        proposals[0].filled[slotOf(1, 1)] = kMath;
        proposals[0].filled[slotOf(1, 3)] = kMath; // a hole at period 2, two on Monday
        proposals[0].filled[slotOf(2, 1)] = kMath; // unavailable
        // One for the hole, one for the second lesson on Monday and one for the unavailable slot:
        // breaches of different rules add up, even when two of them come from the same lesson.
        QCOMPARE(checkProposal(in, proposals).rulesBroken, 3);
    }

    // Planted impossible weeks, each explained by exactly the requirements
    // that collide (and nothing proposed); a tight week that exists is not
    // called impossible.
    void conflicts_data()
    {
        QTest::addColumn<SolverInput>("in");
        QTest::addColumn<SolveResult::Status>("status");
        QTest::addColumn<QStringList>("requirements");
        QTest::addColumn<QString>("sentence");
        // What the office reads, when not the sentence itself.
        QTest::addColumn<QString>("shown");
        using S = SolveResult::Status;
        const QString physics = QStringLiteral("物理");
        const QString sport = QStringLiteral("体育");
        {
            // Four classes of 数学 with 周明远, who teaches on two days;
            // 李华's own absence and the fifth class (王芳's) play no part.
            SolverInput in;
            in.staff = staff();
            for (int c = 1; c <= 4; ++c)
                in.classes << makeClass(QStringLiteral("1.%1").arg(c), {{kMath, 6, 5}, {kChinese, 4, 2}},
                                        {{kMath, kZhou}, {kChinese, kLi}});
            in.classes << makeClass("1.5", {{kMath, 6, 5}}, {{kMath, kWang}});
            // Thursday and Friday remain, 2 × 10 = 20 periods for 4 × 6 = 24 lessons. 李华 needs 16
            // and has 48, so that absence must not be named.
            in.teacherRules[foldName(kZhou)].unavailable = daysOf({1, 2, 3});
            in.teacherRules[foldName(kLi)].unavailable = daysOf({5}, 9, 10);
            QTest::newRow("availability over classes")
                << in << S::Unmet
                << QStringList{"plan 1.1 数学 6", "plan 1.2 数学 6", "plan 1.3 数学 6", "plan 1.4 数学 6", "unavailable 周明远"}
                << "周明远：星期一、星期二、星期三不上课 + 4 个班各 6 节数学 — 一周只有 20 个可用节次，需要 24 个" << QString();
        }
        {
            // 1.1 has twelve empty slots; 数学 and 物理 are kept out of four
            // of them on Wednesday and two on Thursday by 教研活动, and the
            // eight they need do not fit in the six left.
            SolverInput in;
            in.staff = staff();
            ClassInput cls = makeClass("1.1", {{kMath, 4, 2}, {physics, 4, 2}, {kChinese, 4, 2}},
                                       {{kMath, kZhou}, {physics, kWang}, {kChinese, kLi}});
            for (QString &slot : cls.week)
                slot = kStudy;
            for (int d = 3; d <= 5; ++d) {
                for (int p = 1; p <= 4; ++p)
                    cls.week[slotOf(d, p)].clear();
            }
            in.classes << cls;
            // The group names two subjects with different teachers, so a separate requirement is
            // expected for each of them, while the sentence joins both into one phrase.
            in.blocked << BlockedSlots{QStringLiteral("教研活动"), {kMath, physics}, daysOf({3}, 1, 4) | daysOf({4}, 1, 2)};
            QTest::newRow("class short after a blocked slot")
                << in << S::NoSolution
                << QStringList{"plan 1.1 数学 4", "plan 1.1 物理 4", "blocked 教研活动 周明远", "blocked 教研活动 王芳"}
                << "1.1 班：4 节数学（周明远） + 4 节物理（王芳） + 教研活动（星期三第1-4节、星期四第1-2节）周明远、王芳不上课"
                   " — 只有 6 个空位排得下，需要 8 个"
                << QString();
        }
        {
            // At most two a day is ten a week, twelve are needed; his free
            // Friday evening is beside the point.
            SolverInput in;
            in.staff = staff();
            in.classes << makeClass("1.1", {{kMath, 6, 2}}, {{kMath, kZhou}});
            in.classes << makeClass("1.2", {{kMath, 6, 2}}, {{kMath, kZhou}});
            // This maximum runs over both classes together: five days at two give 10 for the 12
            // lessons. The plans' own maximum of two a day is no obstacle, since six lessons fit
            // under it in either class alone.
            in.teacherRules[foldName(kZhou)].maxPerDay = 2;
            in.teacherRules[foldName(kZhou)].unavailable = daysOf({5}, 9, 10);
            QTest::newRow("teacher's most a day")
                << in << S::Unmet << QStringList{"plan 1.1 数学 6", "plan 1.2 数学 6", "most-a-day 周明远 2"}
                << "周明远：每天最多 2 节 + 2 个班各 6 节数学 — 一周只有 10 个可用节次，需要 12 个" << QString();
        }
        {
            // Takes the fixture from the first table. unmetText words this case from the subject's
            // side, so the shown text differs from the conflict's sentence.
            SolverInput in = fixture("daily maximum too tight");
            QTest::newRow("subject's most a day")
                << in << S::Unmet << QStringList{"plan 1.1 数学 6", "per-day 1.1 数学 1"}
                << "1.1 班：6 节数学（周明远） + 数学每天最多 1 节 — 剩余空位中只排得下 5 节，需要 6 节"
                << "1.1 班 数学：每天最多 1 节，剩余空位中只排得下 5 节，计划需要 6 节";
        }
        {
            // 王芳 has placed 体育 in both classes on Monday's first period.
            SolverInput in;
            in.staff = staff();
            for (int c = 1; c <= 2; ++c) {
                ClassInput cls = makeClass(QStringLiteral("1.%1").arg(c), {{kMath, 4, 2}, {sport, 2, 1}},
                                           {{kMath, kZhou}, {sport, kWang}});
                cls.week[slotOf(1, 1)] = sport;
                // 自习 stands in both classes at the same time but has no teacher, so it must not be
                // reported as a second clash.
                cls.week[slotOf(2, 3)] = kStudy;
                in.classes << cls;
            }
            QTest::newRow("placed lessons clash")
                << in << S::NoSolution << QStringList{"placed 1.1 王芳 星期一第1节", "placed 1.2 王芳 星期一第1节"}
                << "王芳：1.1 班已排的星期一第1节体育 + 1.2 班已排的星期一第1节体育 — 星期一第1节同时有 2 节课"
                << QString();
        }
        {
            SolverInput in = fixture("each fits, not together");
            QTest::newRow("only a search shows it")
                << in << S::NoSolution
                << QStringList{"plan 1.1 数学 1", "plan 1.1 语文 1", "plan 1.2 数学 1", "plan 1.2 英语 1",
                               "elsewhere 李华 1", "elsewhere 王芳 1"}
                << "1.1 班 1 节数学（周明远） + 1.1 班 1 节语文（李华） + 1.2 班 1 节数学（周明远） + 1.2 班 1 节英语（王芳）"
                   " + 李华在其他班已有的星期一第1节的课 + 王芳在其他班已有的星期一第1节的课 — 试遍所有排法，这些要求无法同时满足"
                << QString();
        }
        {
            // Something is placed in Monday's period 3, so a class without
            // holes has periods 1 and 2 taught; 周明远 cannot take period 2.
            SolverInput in;
            in.staff = staff();
            ClassInput cls = makeClass("1.1", {{kMath, 3, 2}}, {{kMath, kZhou}});
            cls.week[slotOf(1, 3)] = kStudy;
            // Period 2 has to be taught because period 3 is, and 数学 is the one subject there is to
            // put into it.
            cls.noHoles = true;
            in.classes << cls;
            in.teacherRules[foldName(kZhou)].unavailable = chosenOf({slotOf(1, 2)});
            QTest::newRow("no holes")
                << in << S::NoSolution << QStringList{"plan 1.1 数学 3", "no-holes 1.1", "unavailable 周明远"}
                << "1.1 班：3 节数学（周明远） + 每天从第1节连着上、不留空节 + 周明远星期一第2节不上课 — 试遍所有排法，这些要求无法同时满足"
                << QString();
        }
        {
            // Three classes, three slots, three teachers, 李华 at most three
            // a day: only the weeks where each slot has each teacher once.
            SolverInput in;
            in.staff = staff();
            for (int c = 1; c <= 3; ++c) {
                ClassInput cls = makeClass(QStringLiteral("1.%1").arg(c), {{kMath, 1, 1}, {kChinese, 1, 1}, {kEnglish, 1, 1}},
                                           {{kMath, kZhou}, {kChinese, kLi}, {kEnglish, kWang}});
                // The other slots hold 自习, so Monday has no holes once these three are filled.
                // Each teacher then has to be in a different class in each of the three periods.
                onlyEmpty(cls, {slotOf(1, 1), slotOf(1, 2), slotOf(1, 3)});
                cls.noHoles = true;
                in.classes << cls;
            }
            in.teacherRules[foldName(kZhou)].unavailable = daysOf({2});
            // 李华 teaches three lessons that Monday, one in each class. Reaching the maximum
            // exactly must not count as breaking it, and 周明远's absence on Tuesday touches no empty
            // slot.
            in.teacherRules[foldName(kLi)].maxPerDay = 3;
            QTest::newRow("tight but possible") << in << S::Proposed << QStringList{} << QString() << QString();
        }
    }

    void conflicts()
    {
        QFETCH(SolverInput, in);
        QFETCH(SolveResult::Status, status);
        QFETCH(QStringList, requirements);
        QFETCH(QString, sentence);
        QFETCH(QString, shown);
        const SolveResult result = solve(in);
        QCOMPARE(result.status, status);
        // Without a search, what counting shows and nothing else.
        QStringList quick, reasons;
        // quickChecks does the counting without a search. Its reasons are gathered apart from
        // those of the full run so that the two can be compared.
        for (const Unmet &u : quickChecks(in))
            quick << u.reason;
        for (const Unmet &u : result.unmet)
            reasons << u.reason;
        // Whether a search was needed is read from the end of the sentence, not from the status:
        // the row with the blocked group is NoSolution, yet counting explains it. For a searched
        // row quickChecks must stay silent; for the others it must give the same reasons as solve.
        const bool searched = status == SolveResult::Status::Proposed || sentence.endsWith(QStringLiteral("无法同时满足"));
        QCOMPARE(quick, searched ? QStringList{} : reasons);
        if (status == SolveResult::Status::Proposed) {
            QVERIFY(result.conflicts.isEmpty());
            const ProposalCheck check = checkProposal(in, result.proposals);
            QCOMPARE(check.clashes, 0);
            QCOMPARE(check.unmet, 0);
            QCOMPARE(check.rulesBroken, 0);
            return;
        }
        QVERIFY(result.proposals.isEmpty());
        QCOMPARE(result.conflicts.size(), 1);
        QStringList said;
        for (const Requirement &r : result.conflicts.first().requirements)
            said << keyOf(r);
        // Both lists are sorted because the order of the requirements does not matter here. The
        // sentence, by contrast, is compared as it stands.
        said.sort();
        requirements.sort();
        QCOMPARE(said, requirements);
        QCOMPARE(result.conflicts.first().sentence, sentence);
        QCOMPARE(result.unmetText(), shown.isEmpty() ? sentence : shown);
    }

    // Too little room for a teacher's lessons under their own rules: the
    // one sentence names exactly the rules and lessons that collide.
    void plantedImpossibleIsExplained()
    {
        SolverInput in;
        in.staff = staff();
        for (int c = 1; c <= 5; ++c)
            in.classes << makeClass(QStringLiteral("1.%1").arg(c), {{kMath, 6, 2}, {kChinese, 4, 2}}, {{kMath, kZhou}, {kChinese, kLi}});
        // Monday, Tuesday and Thursday give six lessons each under the daily maximum, and Friday
        // has 10 - 4 = 6 periods left. That makes 24 places for 5 × 6 = 30 lessons.
        in.teacherRules[foldName(kZhou)].unavailable = daysOf({3}) | daysOf({5}, 5, 8);
        in.teacherRules[foldName(kZhou)].maxPerDay = 6;
        in.teacherRules[foldName(kLi)].maxPerDay = 6; // 李华's 20 fit
        const SolveResult result = solve(in);
        QCOMPARE(result.status, SolveResult::Status::Unmet);
        QVERIFY(result.proposals.isEmpty());
        QCOMPARE(result.unmetText(),
                 QStringLiteral("周明远：星期三、星期五第5-8节不上课 + 每天最多 6 节 + 5 个班各 6 节数学 — 一周只有 24 个可用节次，需要 30 个"));
    }

    // The cost of the best week falls while the search improves it, as the
    // progress reports show it, and the result's cost is that of its week.
    void costFalls()
    {
        SolverInput in;
        in.staff = staff();
        const QString physics = QStringLiteral("物理");
        // 李华 has 4 × 8 = 32 lessons and 王芳 2 × 8 + 4 × 6 = 40 of the 50 slots. The shared teachers
        // tie the four classes together, so they cannot be arranged one by one.
        for (int c = 1; c <= 4; ++c)
            in.classes << makeClass(QStringLiteral("2.%1").arg(c),
                                    {{kMath, 8, 2}, {kChinese, 8, 2}, {kEnglish, 6, 2}, {physics, 4, 2}},
                                    {{kMath, c <= 2 ? kZhou : kWang}, {kChinese, kLi}, {kEnglish, kWang},
                                     {physics, QStringLiteral("物理%1").arg(c)}});
        // The 物理 teachers must be on the staff list too, or their lessons would be refused as
        // those of 赵六 are in the first table.
        for (int c = 1; c <= 4; ++c)
            in.staff << QStringLiteral("物理%1").arg(c);
        QList<WeekCost> seen;
        SolveOptions options;
        options.progress = [&](const SolveProgress &p) {
            if (p.improving)
                seen << p.cost;
        };
        const SolveResult result = solve(in, options);
        QVERIFY(result.proposed());
        QCOMPARE(checkProposal(in, result.proposals).clashes, 0);
        // A fall needs at least two reports. This also keeps first() and last() below from being
        // called on an empty list.
        QVERIFY(seen.size() >= 2);
        // Equal costs in a row are accepted, since a report need not bring a better week. The
        // comparison after the loop asks for a real fall from the first report to the last.
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i].total() <= seen[i - 1].total());
        QVERIFY(seen.last().total() < seen.first().total());
        QCOMPARE(result.cost, costOf(in, result.proposals));
        QCOMPARE(result.cost, seen.last());
    }

    // Once every class has a week, a cancel ends the improving and the
    // best week so far is proposed.
    void cancelWhileImprovingKeepsTheBest()
    {
        const SolverInput in = fixture("two classes share a teacher");
        // options holds the address of flag and the callback refers to it, so flag has to outlive
        // the call to solve. The callback sets it while solve is still running.
        std::atomic<bool> flag{false};
        SolveOptions options;
        options.cancel = &flag;
        options.progress = [&](const SolveProgress &p) {
            if (p.improving)
                flag = true;
        };
        const SolveResult result = solve(in, options);
        // Without an improving report the flag would stay false, and the checks below would say
        // nothing about cancelling.
        QVERIFY(flag.load());
        QCOMPARE(result.status, SolveResult::Status::Proposed);
        QCOMPARE(checkProposal(in, result.proposals).unmet, 0);
        QCOMPARE(checkProposal(in, result.proposals).clashes, 0);
    }

    // The checks above rest on checkProposal; it must see what it counts.
    void checkCountsClashesAndBreaches()
    {
        SolverInput in = fixture("two classes share a teacher");
        QList<ClassProposal> proposals{{"1.1", {}}, {"1.2", {}}};
        proposals[0].filled[slotOf(3, 1)] = kMath;
        proposals[1].filled[slotOf(3, 1)] = kMath;   // 周明远 in both at once
        proposals[1].filled[slotOf(1, 2)] = kMath;   // and on a day he is busy
        proposals[0].filled[slotOf(4, 1)] = kChinese;
        proposals[0].filled[slotOf(4, 2)] = kChinese;
        proposals[0].filled[slotOf(4, 3)] = kChinese; // three on one day, in a row
        const ProposalCheck check = checkProposal(in, proposals);
        // Wednesday's first period is taken twice and Monday's second falls on a busy day, which
        // makes two clashes. Three 语文 on Thursday against a maximum of two make one day over, and
        // periods 1-2 and 2-3 are two adjacent pairs.
        QCOMPARE(check.clashes, 2);
        QCOMPARE(check.overDay, 1);
        QCOMPARE(check.adjacent, 2);
        QCOMPARE(check.unmet, 5); // no class meets any of its five plans
        QCOMPARE(check.placed, 6);
    }

    void twoClassesOfOneTeacherNeverMeet()
    {
        // Looks at the slots directly instead of asking checkProposal, so this promise does not
        // depend on the counting code.
        const SolverInput in = fixture("two classes share a teacher");
        const SolveResult result = solve(in);
        QVERIFY(result.proposed());
        const BusyWeek busy = in.busyElsewhere.value(foldName(kZhou));
        for (int s = 0; s < kSlots; ++s) {
            const bool first = result.proposals[0].filled[s] == kMath;
            const bool second = result.proposals[1].filled[s] == kMath;
            QVERIFY(!(first && second));
            QVERIFY(!((first || second) && busy.test(s)));
        }
    }

    // Two periods of 数学 and only Monday periods 1 and 2 left: the pair in
    // a row is what the plan needs. With a third free slot it is avoided.
    void twiceInARowOnlyWhenThePlanNeedsIt_data()
    {
        QTest::addColumn<QList<int>>("empties");
        QTest::addColumn<bool>("relaxed");
        QTest::newRow("needed") << QList<int>{0, 5} << true;
        // Slots 0, 5 and 10 are Monday's periods 1, 2 and 3, so the two lessons can go into
        // periods 1 and 3 and stay apart.
        QTest::newRow("avoidable") << QList<int>{0, 5, 10} << false;
    }

    void twiceInARowOnlyWhenThePlanNeedsIt()
    {
        QFETCH(QList<int>, empties);
        QFETCH(bool, relaxed);
        SolverInput in;
        in.staff = staff();
        ClassInput cls = makeClass("1.1", {{kMath, 2, 2}}, {{kMath, kZhou}});
        // Filled by hand because onlyEmpty takes an initializer_list, and the empty slots come
        // from the table as a QList.
        for (QString &slot : cls.week)
            slot = kStudy;
        for (int s : empties)
            cls.week[s].clear();
        in.classes << cls;
        const SolveResult result = solve(in);
        QVERIFY(result.proposed());
        // relaxedSpread must be true just for the row where the two lessons have to stand in a
        // row, so the result tells when keeping them apart was given up.
        QCOMPARE(result.relaxedSpread, relaxed);
        const ProposalCheck check = checkProposal(in, result.proposals);
        QCOMPARE(check.unmet, 0);
        QCOMPARE(check.adjacent, relaxed ? 1 : 0);
        // With slot 5 left empty, the lessons are in slots 0 and 10, with period 2 between them.
        if (!relaxed)
            QCOMPARE(result.proposals[0].filled[5], QString());
    }

    void cancelAndTimeLimitProposeNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<SolveResult::Status>("status");
        QTest::newRow("cancelled") << true << SolveResult::Status::Cancelled;
        QTest::newRow("no time") << false << SolveResult::Status::TimedOut;
    }

    void cancelAndTimeLimitProposeNothing()
    {
        QFETCH(bool, cancel);
        QFETCH(SolveResult::Status, status);
        // Either the flag is set before solve starts or the time limit is 0 ms, so the run ends
        // before a week exists. The cancelled row gets a minute, so the time limit is not what
        // stops it. A limit of 0 means no time at all, not an unlimited run.
        std::atomic<bool> flag{cancel};
        SolveOptions options;
        options.cancel = &flag;
        options.timeLimitMs = cancel ? 60'000 : 0;
        const SolveResult result = solve(fixture("two classes share a teacher"), options);
        QCOMPARE(result.status, status);
        QVERIFY(result.proposals.isEmpty());
    }

    void progressReportsEachGroup()
    {
        SolverInput in = fixture("two classes share a teacher");
        // A third class with teachers of its own is a group of its own.
        in.classes << makeClass("1.3", {{kEnglish, 3, 1}}, {{kEnglish, QStringLiteral("钱七")}});
        // 钱七 is not in staff(), and a teacher missing from the list would make the third class
        // unmet.
        in.staff << QStringLiteral("钱七");
        QList<SolveProgress> seen;
        SolveOptions options;
        options.progress = [&](const SolveProgress &p) { seen << p; };
        const SolveResult result = solve(in, options);
        QVERIFY(result.proposed());
        // 1.1 and 1.2 share 周明远 and 王芳 and make one group; 1.3 makes the other. The last report
        // has to show both groups and all three classes as done.
        QCOMPARE(result.groups, 2);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().groupsDone, 2);
        QCOMPARE(seen.last().groups, 2);
        QCOMPARE(seen.last().classesDone, 3);
        QCOMPARE(checkProposal(in, result.proposals).unmet, 0);
    }
};

// The solver needs no window, so the tests run on a plain core application.
QTEST_GUILESS_MAIN(TestSolver)
#include "tst_solver.moc"
