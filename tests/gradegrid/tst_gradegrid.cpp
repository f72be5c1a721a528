#include "School.h"
#include "TempDatabase.h"

#include "backup/Backup.h"
#include "data/AppFolder.h"
#include "data/FileCheck.h"
#include "data/Connection.h"
#include "domain/ClassWeekWriter.h"
#include "gradegrid/GradeGrid.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/LessonLockStore.h"
#include "planning/RuleStore.h"

#include <QtTest>

#include <memory>

using gradegrid::GradeGrid;
using gradegrid::Verdict;

Q_DECLARE_METATYPE(gradegrid::Verdict)

namespace {

int slot(int weekday, int period)
{
    return week::slotOf(weekday, period);
}

} // namespace

class TestGradeGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<db::Connection> m_connection;

    void open()
    {
        m_connection = std::make_unique<db::Connection>();
        m_connection->Open(db::windowConnectionString(m_db->folder()));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(plantGrade(*m_db));
        open();
    }

    void cleanup()
    {
        m_connection.reset();
        m_db.reset();
    }

    void readsTheSchoolInClassOrderAndShowsAGrade()
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('1.10', '数学', '周明远')")));
        GradeGrid grid = GradeGrid::read(*m_connection);
        QCOMPARE(grid.grades(), (QStringList{"1", "2"}));
        QCOMPARE(grid.classCount(), 4);
        QCOMPARE(grid.classCode(0), QStringLiteral("1.1"));
        QCOMPARE(grid.classCode(2), QStringLiteral("1.10"));
        grid.showGrade(QStringLiteral("2"));
        QCOMPARE(grid.classCount(), 1);
        QCOMPARE(grid.subjectAt(0, slot(5, 1)), QStringLiteral("语文"));
        QCOMPARE(grid.teacherAt(0, slot(5, 1)), QStringLiteral("李华"));
        grid.showGrade(QStringLiteral("1"));
        QCOMPARE(grid.classCount(), 3);
        QCOMPARE(grid.subjectAt(0, slot(4, 1)), QStringLiteral("体育"));
        QCOMPARE(grid.teacherAt(0, slot(4, 1)), QStringLiteral("赵强"));
        QVERIFY(grid.subjectAt(0, slot(1, 2)).isEmpty());
        QVERIFY(!grid.hasChanges());
    }

    // Moving a lesson of 1.1 (row 0 of grade 1) from one slot to another.
    void moveRules_data()
    {
        QTest::addColumn<bool>("withPlan"); // 体育 at most once a day
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("lock"); // a slot locked first, or -1
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("reason");

        QTest::newRow("free slot, teacher free") << false << slot(1, 1) << slot(5, 5) << -1 << Verdict::Free
                                                 << "可以移到星期五 第5节";
        QTest::newRow("teacher in 1.2 then") << false << slot(1, 1) << slot(1, 2) << -1 << Verdict::TeacherBusy
                                             << "周明远 此时在 1.2班 上 数学";
        QTest::newRow("teacher in another grade then") << false << slot(2, 1) << slot(5, 1) << -1
                                                       << Verdict::TeacherBusy << "李华 此时在 2.1班 上 语文";
        QTest::newRow("swap, both free") << false << slot(1, 1) << slot(2, 1) << -1 << Verdict::Swap
                                         << "与 语文 对调";
        QTest::newRow("swap, the moving lesson's teacher busy")
            << false << slot(3, 1) << slot(2, 1) << -1 << Verdict::TeacherBusy << "王芳 此时在 1.2班 上 英语";
        QTest::newRow("swap clashing on the other side")
            << false << slot(2, 1) << slot(3, 1) << -1 << Verdict::TeacherBusy << "对调后，王芳 此时在 1.2班 上 英语";
        QTest::newRow("over the daily maximum") << true << slot(5, 2) << slot(4, 3) << -1 << Verdict::OverDailyMax
                                                << "体育 在星期四将有 2 节，超过每天最多 1 节";
        QTest::newRow("within its own day") << true << slot(4, 1) << slot(4, 5) << -1 << Verdict::Free
                                             << "可以移到星期四 第5节";
        QTest::newRow("no plan table: no daily maximum") << false << slot(5, 2) << slot(4, 3) << -1 << Verdict::Free
                                                         << "可以移到星期四 第3节";
        QTest::newRow("locked lesson") << false << slot(1, 1) << slot(5, 5) << slot(1, 1) << Verdict::Locked
                                       << "数学 已锁定，不能移动";
        QTest::newRow("locked target") << false << slot(1, 1) << slot(2, 1) << slot(2, 1) << Verdict::Locked
                                       << "语文 已锁定，不能对调";
        QTest::newRow("nothing to move") << false << slot(1, 5) << slot(1, 6) << -1 << Verdict::NotAMove << "";
        QTest::newRow("same slot") << false << slot(1, 1) << slot(1, 1) << -1 << Verdict::NotAMove << "";
    }

    void moveRules()
    {
        QFETCH(bool, withPlan);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, lock);
        QFETCH(Verdict, verdict);
        QFETCH(QString, reason);
        if (withPlan) {
            planning::ClassPlanStore plans(*m_connection);
            plans.createTable();
            plans.savePlan(QStringLiteral("1.1"), {{QStringLiteral("体育"), 2, 1}, {QStringLiteral("数学"), 5, 2}});
        }
        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        if (lock >= 0)
            grid.setLocked(0, lock, true);
        const gradegrid::MoveCheck check = grid.check(0, from, to);
        QCOMPARE(check.verdict, verdict);
        QCOMPARE(check.reason, reason);
        QCOMPARE(grid.targets(0, from)[to].verdict, verdict);

        const QString before = grid.subjectAt(0, from), there = grid.subjectAt(0, to);
        QCOMPARE(grid.move(0, from, to), check.allowed());
        if (check.allowed() && from != to) {
            QCOMPARE(grid.subjectAt(0, to), before);
            QCOMPARE(grid.subjectAt(0, from), there);
            QVERIFY(grid.hasChanges());
        } else {
            QCOMPARE(grid.subjectAt(0, from), before);
            QVERIFY(!grid.hasChanges());
        }
    }

    // The office's rules as the rule tables keep them: 周明远 does not teach
    // on Wednesday afternoon, 物理 (which 赵强 teaches in 2.1 only) meets
    // then, 王芳 teaches at most one period a day. Moves of 1.1's lessons.
    void officeRules_data()
    {
        QTest::addColumn<QString>("rules"); // "" none, "tables" the tables without rules, or the rule
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("reason");

        QTest::newRow("no rule tables") << "" << slot(1, 1) << slot(3, 5) << Verdict::Free << "可以移到星期三 第5节";
        QTest::newRow("tables, no rules") << "tables" << slot(1, 1) << slot(3, 5) << Verdict::Free
                                          << "可以移到星期三 第5节";
        QTest::newRow("teacher unavailable then") << "unavailable" << slot(1, 1) << slot(3, 5)
                                                  << Verdict::TeacherUnavailable << "周明远 星期三第5节不上课";
        QTest::newRow("unavailable: the morning is free") << "unavailable" << slot(1, 1) << slot(3, 4)
                                                          << Verdict::Free << "可以移到星期三 第4节";
        QTest::newRow("group blocked, subject taught elsewhere")
            << "blocked" << slot(4, 1) << slot(3, 6) << Verdict::TeacherUnavailable
            << "赵强 星期三第6节不上课（物理教研活动）";
        QTest::newRow("group blocked, another subject's teacher")
            << "blocked" << slot(2, 1) << slot(3, 6) << Verdict::Free << "可以移到星期三 第6节";
        QTest::newRow("most periods a day reached") << "most" << slot(3, 1) << slot(2, 3) << Verdict::OverDailyMax
                                                    << "王芳 在星期二将有 2 节课，超过每天最多 1 节";
        QTest::newRow("most periods a day, the same day") << "most" << slot(3, 1) << slot(3, 5) << Verdict::Free
                                                          << "可以移到星期三 第5节";
        QTest::newRow("most periods a day, a free day") << "most" << slot(3, 1) << slot(4, 3) << Verdict::Free
                                                        << "可以移到星期四 第3节";
    }

    void officeRules()
    {
        QFETCH(QString, rules);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Verdict, verdict);
        QFETCH(QString, reason);

        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('2.1', '物理', '赵强')")));
        planning::RuleStore store(*m_connection);
        if (!rules.isEmpty())
            store.createTables();
        planning::BusyWeek afternoon;
        for (int period = 5; period <= 8; ++period)
            afternoon.set(slot(3, period));
        if (rules == QStringLiteral("unavailable")) {
            planning::TeacherRules closed;
            closed.unavailable = afternoon;
            store.saveTeacherRules(QStringLiteral("周明远"), {}, closed);
        } else if (rules == QStringLiteral("blocked")) {
            store.saveBlocked(QStringLiteral("物理教研活动"), std::nullopt,
                              planning::BlockedSlots{QStringLiteral("物理教研活动"), {QStringLiteral("物理")}, afternoon});
        } else if (rules == QStringLiteral("most")) {
            planning::TeacherRules most;
            most.maxPerDay = 1;
            store.saveTeacherRules(QStringLiteral("王芳"), {}, most);
        }

        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        QCOMPARE(grid.rulesStored(), !rules.isEmpty());
        const gradegrid::MoveCheck check = grid.check(0, from, to);
        QCOMPARE(check.verdict, verdict);
        QCOMPARE(check.reason, reason);
        QCOMPARE(grid.targets(0, from)[to].reason, reason);
        const QString moving = grid.subjectAt(0, from);
        QCOMPARE(grid.move(0, from, to), check.allowed());
        QCOMPARE(grid.subjectAt(0, check.allowed() ? to : from), moving);
    }

    // The rules are read with the weeks: one changed afterwards counts from
    // the next read on, not at the next move.
    void rulesReadOncePerLoad()
    {
        planning::RuleStore store(*m_connection);
        store.createTables();
        GradeGrid grid = GradeGrid::read(*m_connection);
        planning::TeacherRules closed;
        closed.unavailable.set(slot(5, 5));
        store.saveTeacherRules(QStringLiteral("周明远"), {}, closed);
        QCOMPARE(grid.check(0, slot(1, 1), slot(5, 5)).verdict, Verdict::Free);
        grid = GradeGrid::read(*m_connection);
        QCOMPARE(grid.check(0, slot(1, 1), slot(5, 5)).verdict, Verdict::TeacherUnavailable);
    }

    // The busy teachers follow every move, undo and redo; a lock follows
    // its lesson.
    void undoRedoAndClashesFollowTheMoves()
    {
        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        QVERIFY(grid.clashAt(0, slot(1, 1)).isEmpty());
        // 1.2's 数学 to Monday 1 is refused while 1.1 has 周明远 there.
        QCOMPARE(grid.check(1, slot(1, 2), slot(1, 1)).verdict, Verdict::TeacherBusy);
        QVERIFY(grid.move(0, slot(1, 1), slot(5, 5)));
        grid.setLocked(0, slot(5, 5), true);
        QCOMPARE(grid.check(1, slot(1, 2), slot(1, 1)).verdict, Verdict::Free);
        QCOMPARE(grid.check(1, slot(1, 2), slot(5, 5)).verdict, Verdict::TeacherBusy);
        QVERIFY(grid.canUndo());
        QVERIFY(!grid.canRedo());

        grid.undo();
        QCOMPARE(grid.subjectAt(0, slot(1, 1)), QStringLiteral("数学"));
        QVERIFY(grid.subjectAt(0, slot(5, 5)).isEmpty());
        QVERIFY(grid.isLocked(0, slot(1, 1)));
        QCOMPARE(grid.check(1, slot(1, 2), slot(1, 1)).verdict, Verdict::TeacherBusy);
        QVERIFY(!grid.hasChanges());
        QVERIFY(grid.canRedo());

        grid.redo();
        QCOMPARE(grid.subjectAt(0, slot(5, 5)), QStringLiteral("数学"));
        QVERIFY(grid.hasChanges());
        QVERIFY(grid.isChanged(0));
        QVERIFY(!grid.isChanged(1));
    }

    void storedClashIsMarked()
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('1.2', 1, 1, '数学')")));
        GradeGrid grid = GradeGrid::read(*m_connection);
        const auto clash = grid.clashAt(0, slot(1, 1));
        QCOMPARE(clash.size(), 1);
        QCOMPARE(clash.first().classCode, QStringLiteral("1.2"));
        QVERIFY(grid.clashAt(2, slot(5, 1)).isEmpty());
    }

    // Each changed class is its own write: the one another seat changed
    // meanwhile is refused by name and keeps its edits, the others are saved.
    // A move found free is refused when another seat has since put its
    // teacher in another class at that time; a lesson the grid moved away
    // from there, in a class saved in the same round, is no such change.
    void teacherPlacedElsewhereMeanwhileRefuses()
    {
        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        QVERIFY(grid.move(0, slot(1, 1), slot(5, 5))); // 1.1 数学 (周明远) to Friday 5
        QVERIFY(grid.move(1, slot(1, 2), slot(1, 1))); // 1.2 数学 (周明远) to Monday 1, freed by 1.1

        db::Connection other;
        other.Open(db::windowConnectionString(m_db->folder()));
        domain::ClassWeek theirs;
        theirs[slot(5, 1)] = QStringLiteral("语文");
        theirs[slot(5, 5)] = QStringLiteral("数学");
        domain::ClassWeekWriter::ClassWrite change;
        change.classCode = QStringLiteral("2.1");
        change.teachers = QList<domain::SubjectTeacher>{{QStringLiteral("语文"), QStringLiteral("李华")},
                                                        {QStringLiteral("数学"), QStringLiteral("周明远")}};
        change.week = theirs;
        domain::ClassWeekWriter(other).write({change});

        // 1.1 is refused; 1.2's move relied on it, so it is not written
        // either: 周明远 is never in 1.1 and 1.2 at once.
        const gradegrid::SaveResult result = grid.save(*m_connection);
        QVERIFY(result.saved.isEmpty());
        QCOMPARE(result.refused.size(), 2);
        QCOMPARE(result.refused.at(0).classCode, QStringLiteral("1.1"));
        QCOMPARE(result.refused.at(0).message,
                 QStringLiteral("1.1班：周明远 在 2.1班 的课已被其他电脑修改，请先查看最新内容"));
        QVERIFY(result.refused.at(0).stale);
        QCOMPARE(result.refused.at(1).classCode, QStringLiteral("1.2"));
        QCOMPARE(result.refused.at(1).message,
                 QStringLiteral("1.2班的修改要等 1.1班的修改写入后才能保存，而 1.1班没有保存"));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.1")).contains(QStringLiteral("1.1 数学")));
        QCOMPARE(storedWeek(*m_db, QStringLiteral("1.2")), (QStringList{"2.1 英语", "1.2 数学"}));
    }

    // 1.2's move needs 1.1's written first, whatever the order: both saved.
    void dependentMovesSavedInTurn_data()
    {
        QTest::addColumn<bool>("secondPair");
        QTest::newRow("one move waits") << false;
        QTest::newRow("two moves wait") << true;
    }

    void dependentMovesSavedInTurn()
    {
        QFETCH(bool, secondPair);
        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        // 周明远 leaves 1.2's Monday 2 for Friday 5; 1.1's 数学 takes Monday 2.
        QVERIFY(grid.move(1, slot(1, 2), slot(5, 5)));
        QVERIFY(grid.move(0, slot(1, 1), slot(1, 2)));
        if (secondPair) {
            // 王芳 leaves 1.2's Tuesday 1; 1.1's 英语 takes it.
            QVERIFY(grid.move(1, slot(2, 1), slot(3, 2)));
            QVERIFY(grid.move(0, slot(3, 1), slot(2, 1)));
        }
        const gradegrid::SaveResult result = grid.save(*m_connection);
        QVERIFY(result.refused.isEmpty());
        QCOMPARE(result.saved, (QStringList{"1.1", "1.2"}));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.1")).contains(QStringLiteral("1.2 数学")));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.2")).contains(QStringLiteral("5.5 数学")));
        QVERIFY(!grid.hasChanges());
    }

    // Two classes each taking the other's period of one teacher: neither can
    // be written alone, both are written together.
    void classesNeedingEachOtherWrittenTogether()
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('1.2', 3, 5, '英语')")));
        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        // 王芳: 1.1 Wednesday 1, 1.2 Tuesday 1 and Wednesday 5.
        QVERIFY(grid.move(1, slot(2, 1), slot(4, 4)));   // 1.2 frees Tuesday 1
        QVERIFY(grid.move(0, slot(3, 1), slot(2, 1)));   // 1.1 takes it, frees Wednesday 1
        QVERIFY(grid.move(1, slot(4, 4), slot(3, 1)));   // 1.2 takes Wednesday 1
        const gradegrid::SaveResult result = grid.save(*m_connection);
        QVERIFY(result.refused.isEmpty());
        QCOMPARE(result.saved, (QStringList{"1.1", "1.2"}));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.1")).contains(QStringLiteral("2.1 英语")));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.2")).contains(QStringLiteral("3.1 英语")));
    }

    void staleClassRefusedByNameOthersSaved()
    {
        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        QVERIFY(grid.move(0, slot(1, 1), slot(5, 5)));   // 1.1
        QVERIFY(grid.move(1, slot(2, 1), slot(3, 3)));   // 1.2
        QVERIFY(grid.move(0, slot(2, 1), slot(3, 4)));   // 1.1 again

        // Another seat on the same file changes 1.2 meanwhile.
        db::Connection other;
        other.Open(db::windowConnectionString(m_db->folder()));
        domain::ClassWeek theirs;
        theirs[slot(1, 2)] = QStringLiteral("数学");
        theirs[slot(4, 4)] = QStringLiteral("英语");
        domain::ClassWeekWriter::ClassWrite change;
        change.classCode = QStringLiteral("1.2");
        change.week = theirs;
        domain::ClassWeekWriter(other).write({change});

        const gradegrid::SaveResult result = grid.save(*m_connection);
        QCOMPARE(result.saved, QStringList{QStringLiteral("1.1")});
        QCOMPARE(result.refused.size(), 1);
        QCOMPARE(result.refused.first().classCode, QStringLiteral("1.2"));
        QVERIFY(result.refused.first().stale);
        QVERIFY(result.refused.first().message.contains(QStringLiteral("1.2班")));

        QCOMPARE(storedWeek(*m_db, QStringLiteral("1.1")),
                 (QStringList{"3.1 英语", "4.1 体育", "5.2 体育", "3.4 语文", "5.5 数学"}));
        QCOMPARE(storedWeek(*m_db, QStringLiteral("1.2")), (QStringList{"1.2 数学", "4.4 英语"}));
        QVERIFY(!grid.isChanged(0));
        QVERIFY(grid.isChanged(1));
        QVERIFY(grid.hasChanges());

        // Saved again, 1.1 is not written twice and 1.2 is still refused.
        const gradegrid::SaveResult again = grid.save(*m_connection);
        QVERIFY(again.saved.isEmpty());
        QCOMPARE(again.refused.size(), 1);
        // The saved class counts as read again: a later move of it saves.
        QVERIFY(grid.move(0, slot(5, 5), slot(5, 6)));
        QCOMPARE(grid.save(*m_connection).saved, QStringList{QStringLiteral("1.1")});
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.1")).contains(QStringLiteral("5.6 数学")));
    }

    // A proposal for grade 1 (both classes planned): 1.1 gets 数学 on
    // Monday 3 and 语文 on Tuesday 3, 1.2 数学 on Wednesday 2. Shown in the
    // grid, marked, the 数学 of 1.1 moved to Monday 4 by hand; then written
    // (exactly the weeks shown), thrown away (nothing written), or refused
    // because another seat gave 李华 a lesson in 2.1, outside the grade, at
    // the time the proposal gives her in 1.1 (nothing written, 2.1 named).
    void proposalShownMovedThenWrittenOrThrownAway_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("written") << QStringLiteral("accept");
        QTest::newRow("thrown away") << QStringLiteral("discard");
        QTest::newRow("teacher changed elsewhere") << QStringLiteral("stale");
    }

    void proposalShownMovedThenWrittenOrThrownAway()
    {
        QFETCH(QString, outcome);
        planning::ClassPlanStore plans(*m_connection);
        plans.createTable();
        plans.savePlan(QStringLiteral("1.1"), {{QStringLiteral("数学"), 2, 1}, {QStringLiteral("语文"), 2, 1}});
        plans.savePlan(QStringLiteral("1.2"), {{QStringLiteral("数学"), 2, 1}});
        const planning::SolverInput input =
            planning::readArrangement(*m_connection, planning::Scope::Grade, QStringLiteral("1"));
        QCOMPARE(input.classes.size(), 2);
        QList<planning::ClassProposal> proposals(2);
        proposals[0].code = QStringLiteral("1.1");
        proposals[0].filled[slot(1, 3)] = QStringLiteral("数学");
        proposals[0].filled[slot(2, 3)] = QStringLiteral("语文");
        proposals[1].code = QStringLiteral("1.2");
        proposals[1].filled[slot(3, 2)] = QStringLiteral("数学");

        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        grid.showProposal(input, proposals);
        QVERIFY(grid.hasProposal());
        QVERIFY(grid.inProposal(0) && grid.inProposal(1));
        QCOMPARE(grid.proposedCount(), 3);
        QCOMPARE(grid.proposedClassCount(), 2);
        QCOMPARE(grid.subjectAt(0, slot(1, 3)), QStringLiteral("数学"));
        QVERIFY(grid.isProposed(0, slot(1, 3)));
        QVERIFY(!grid.isProposed(0, slot(1, 1)));
        QVERIFY(grid.isProposed(1, slot(3, 2)));
        // Monday 1 and 3, Tuesday 1 and 3: two holes.
        QCOMPARE(grid.proposalCost().holes, 2);

        // The grid's rules hold: 周明远 teaches 1.2 on Monday 2.
        QCOMPARE(grid.check(0, slot(1, 3), slot(1, 2)).verdict, Verdict::TeacherBusy);
        QVERIFY(grid.move(0, slot(1, 3), slot(1, 4)));
        QVERIFY(grid.isProposed(0, slot(1, 4)));
        QVERIFY(!grid.isProposed(0, slot(1, 3)));
        QCOMPARE(grid.proposalCost().holes, 3);
        // Classes outside the proposal are not written with it: they stay.
        grid.showGrade(QStringLiteral("2"));
        QCOMPARE(grid.check(0, slot(5, 1), slot(5, 2)).verdict, Verdict::Locked);
        QVERIFY(grid.check(0, slot(5, 1), slot(5, 2)).reason.contains(QStringLiteral("2.1班不在排课方案中")));
        grid.showGrade(QStringLiteral("1"));

        const auto everyRow = [this] {
            return m_db->rows(QStringLiteral("select cclasscode, itimew, itimen, csjname from classarray order by rowid"));
        };
        if (outcome == QLatin1String("discard")) {
            const auto before = everyRow();
            grid.discardProposal();
            QVERIFY(!grid.hasProposal());
            QVERIFY(!grid.hasChanges());
            QVERIFY(grid.subjectAt(0, slot(1, 4)).isEmpty());
            QCOMPARE(grid.proposedCount(), 0);
            QCOMPARE(everyRow(), before);
            return;
        }
        if (outcome == QLatin1String("stale")) {
            db::Connection other;
            other.Open(db::windowConnectionString(m_db->folder()));
            domain::ClassWeek theirs;
            theirs[slot(5, 1)] = QStringLiteral("语文");
            theirs[slot(2, 3)] = QStringLiteral("语文");
            domain::ClassWeekWriter::ClassWrite change;
            change.classCode = QStringLiteral("2.1");
            change.week = theirs;
            domain::ClassWeekWriter(other).write({change});
            const auto before = everyRow();
            try {
                grid.acceptProposal(*m_connection);
                QFAIL("the proposal was written");
            } catch (const planning::StaleClass &stale) {
                QCOMPARE(stale.userMessage(),
                         QStringLiteral("李华 在 2.1班 的课在排课后已被修改，方案没有写入。请重新排课。"));
            }
            QCOMPARE(everyRow(), before);
            QVERIFY(grid.hasProposal());
            QCOMPARE(grid.proposedCount(), 3);
            return;
        }
        QCOMPARE(grid.acceptProposal(*m_connection), (QStringList{"1.1", "1.2"}));
        QVERIFY(!grid.hasProposal());
        QVERIFY(!grid.hasChanges());
        QCOMPARE(storedWeek(*m_db, QStringLiteral("1.1")),
                 (QStringList{"1.1 数学", "2.1 语文", "3.1 英语", "4.1 体育", "5.2 体育", "2.3 语文", "1.4 数学"}));
        QCOMPARE(storedWeek(*m_db, QStringLiteral("1.2")), (QStringList{"2.1 英语", "1.2 数学", "3.2 数学"}));
        // Written, the grid counts the rows as read: a later move saves.
        QVERIFY(grid.move(0, slot(1, 4), slot(1, 5)));
        QCOMPARE(grid.save(*m_connection).saved, QStringList{QStringLiteral("1.1")});
    }

    // Locks are kept in the lock table once it exists: saved with the
    // weeks, read back, refused by name when another seat changed the
    // class's locks meanwhile. Without the table a lock holds in the grid
    // only and nothing is written.
    void locksStoredWhereTheTableExists()
    {
        GradeGrid plain = GradeGrid::read(*m_connection);
        plain.showGrade(QStringLiteral("1"));
        QVERIFY(!plain.locksStored());
        plain.setLocked(0, slot(4, 1), true);
        QVERIFY(plain.isLocked(0, slot(4, 1)));
        QVERIFY(!plain.hasChanges());
        QVERIFY(plain.save(*m_connection).saved.isEmpty());
        QVERIFY(!planning::LessonLockStore(*m_connection).hasTable());

        GradeGrid grid = GradeGrid::read(*m_connection);
        grid.showGrade(QStringLiteral("1"));
        grid.createLockTable(*m_connection);
        QVERIFY(grid.locksStored());
        // A file with the lock table is still one the program opens and a
        // copy of it one 恢复数据库 takes back.
        QCOMPARE(db::unknownSchemaObjects({{QStringLiteral("table"), QStringLiteral("lessonlock")}}), QStringList());
        QCOMPARE(backup::checkBackup(m_db->filePath()), QString());
        grid.setLocked(0, slot(4, 1), true);  // 体育 of 1.1
        grid.setLocked(1, slot(1, 2), true);  // 数学 of 1.2
        QVERIFY(grid.hasChanges());
        QVERIFY(grid.move(0, slot(1, 1), slot(1, 3)));
        gradegrid::SaveResult result = grid.save(*m_connection);
        QCOMPARE(result.saved, QStringList{QStringLiteral("1.1")});
        QVERIFY(result.refused.isEmpty());
        QVERIFY(!grid.hasChanges());
        QCOMPARE(m_db->rows(QStringLiteral("select cclasscode, itimew, itimen, csjname from lessonlock order by rowid")),
                 (QList<QVariantList>{{"1.1", 4, 1, "体育"}, {"1.2", 1, 2, "数学"}}));

        GradeGrid again = GradeGrid::read(*m_connection);
        again.showGrade(QStringLiteral("1"));
        QVERIFY(again.isLocked(0, slot(4, 1)));
        QVERIFY(!again.isLocked(0, slot(5, 2)));
        QVERIFY(again.isLocked(1, slot(1, 2)));
        QCOMPARE(again.check(0, slot(4, 1), slot(4, 2)).verdict, Verdict::Locked);

        // Another seat unlocks 1.2's 数学 meanwhile; this grid unlocks the
        // 体育 of 1.1 and locks 英语 of 1.2.
        {
            db::Connection other;
            other.Open(db::windowConnectionString(m_db->folder()));
            planning::LessonLockStore(other).write({{QStringLiteral("1.2"), {{slot(1, 2), QStringLiteral("数学")}}, {}}});
        }
        again.setLocked(0, slot(4, 1), false);
        again.setLocked(1, slot(2, 1), true);
        result = again.save(*m_connection);
        QCOMPARE(result.refused.size(), 1);
        QCOMPARE(result.refused.first().classCode, QStringLiteral("1.2"));
        QVERIFY(result.refused.first().stale);
        QVERIFY2(result.refused.first().message.contains(QStringLiteral("1.2班")), qPrintable(result.refused.first().message));
        // One transaction: 1.1's unlock was not written either.
        QCOMPARE(m_db->rows(QStringLiteral("select cclasscode, itimew, itimen, csjname from lessonlock order by rowid")),
                 (QList<QVariantList>{{"1.1", 4, 1, "体育"}}));
        QVERIFY(again.hasChanges());
    }
};

QTEST_GUILESS_MAIN(TestGradeGrid)
#include "tst_gradegrid.moc"
