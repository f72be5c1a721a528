#include "TempDatabase.h"

#include "backup/Backup.h"
#include "data/Connection.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/LessonLockStore.h"
#include "planning/Solver.h"

#include <QProcess>

#include <QtTest>

using namespace planning;

namespace {

const QString kMath = QStringLiteral("数学");
const QString kChinese = QStringLiteral("语文");
const QString kEnglish = QStringLiteral("英语");

using Rows = QList<QVariantList>;

Rows slotRows(TempDatabase &fixture)
{
    return fixture.rows(QStringLiteral(
        "select cclasscode, itimew, itimen, csjname from classarray order by cclasscode, itimen, itimew, rowid"));
}

bool hasPlanTable(TempDatabase &fixture)
{
    return fixture.scalar(QStringLiteral("select count(*) from sqlite_master where name = 'classplan'")).toInt() == 1;
}

// Grade 1 has two classes to fill: 周明远 teaches 数学 in both and, in
// 2.1 (not filled), on Monday periods 1 to 10. 1.1 has 数学 placed on
// Friday period 10 already. 1.2's Tuesday period 3 holds a lesson with no
// teacher row.
void fillSchool(TempDatabase &fixture)
{
    for (const QString &name : {QStringLiteral("周明远"), QStringLiteral("李华"), QStringLiteral("王芳")})
        QVERIFY(fixture.exec(QStringLiteral("insert into teacher values (?, ?, ?)"), {name, QVariant(), QVariant()}));
    const QList<QStringList> teachers = {
        {"1.1", "数学", "周明远"}, {"1.1", "语文", "李华"}, {"1.1", "英语", "王芳"},
        {"1.2", "数学", "周明远 "}, {"1.2", "语文", "王芳"},
        {"2.1", "数学", "周明远"},
    };
    for (const QStringList &row : teachers)
        QVERIFY(fixture.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {row[0], row[1], row[2]}));
    for (int period = 1; period <= 10; ++period)
        QVERIFY(fixture.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {"2.1", 1, period, kMath}));
    QVERIFY(fixture.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {"1.1", 5, 10, kMath}));
    QVERIFY(fixture.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {"1.2", 2, 3, "班会"}));
}

void addPlans(db::Connection &conn)
{
    ClassPlanStore store(conn);
    store.createTable();
    store.savePlan("1.1", {{kMath, 5, 2}, {kChinese, 6, 2}, {kEnglish, 4, 2}});
    store.savePlan("1.2", {{kMath, 5, 2}, {kChinese, 6, 2}});
}

} // namespace

class TestPlanStore : public QObject
{
    Q_OBJECT

private slots:
    void withoutTheTableNothingChanges()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        const Rows before = slotRows(fixture);
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        ClassPlanStore store(conn);
        QVERIFY(!store.hasTable());
        QVERIFY(store.planOf("1.1").isEmpty());
        QVERIFY(store.plannedClasses().isEmpty());
        const SolverInput school = readArrangement(conn, Scope::School);
        QVERIFY(school.classes.isEmpty());
        const SolverInput one = readArrangement(conn, Scope::Class, "1.1");
        QCOMPARE(one.classes.size(), 1);
        QVERIFY(one.classes[0].plan.isEmpty());
        QVERIFY(solve(one).proposed());
        QCOMPARE(solve(one).placedCount(), 0);
        // Reading never adds the table.
        QVERIFY(!store.hasTable());
        QVERIFY(!hasPlanTable(fixture));
        QCOMPARE(slotRows(fixture), before);

        store.createTable();
        QVERIFY(store.hasTable());
        QVERIFY(hasPlanTable(fixture));
        store.createTable(); // a second time is harmless
        // The six tables are as they were: a fresh connection still opens.
        db::Connection again;
        again.Open(db::windowConnectionString(fixture.folder()));
    }

    void planRoundTripsInOrderAndReplaces()
    {
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        ClassPlanStore store(conn);
        store.createTable();
        const QList<PlanEntry> plan{{kMath, 5, 2}, {kChinese, 6, 1}, {QStringLiteral(" "), 3, 2}, {kEnglish, 0, 2}};
        store.savePlan(" 3.2 ", plan);
        QCOMPARE(store.planOf("3.2"), (QList<PlanEntry>{{kMath, 5, 2}, {kChinese, 6, 1}, {kEnglish, 0, 2}}));
        store.savePlan("3.2", {{kEnglish, 4, 2}});
        QCOMPARE(store.planOf("3.2"), (QList<PlanEntry>{{kEnglish, 4, 2}}));
        QCOMPARE(fixture.scalar("select count(*) from classplan").toInt(), 1);
    }

    void badPlansAreRefusedAndKeepTheOld_data()
    {
        QTest::addColumn<int>("weekly");
        QTest::addColumn<int>("perDay");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("11 a week") << 11 << 2 << QString() << "数学：每周课时应在 0 到 10 之间。";
        QTest::newRow("negative") << -1 << 2 << QString() << "数学：每周课时应在 0 到 10 之间。";
        QTest::newRow("none a day") << 4 << 0 << QString() << "数学：每天最多课时应在 1 到 10 之间。";
        QTest::newRow("twice") << 4 << 2 << " 数学" << "数学：同一科目只能出现一次。";
    }

    void badPlansAreRefusedAndKeepTheOld()
    {
        QFETCH(int, weekly);
        QFETCH(int, perDay);
        QFETCH(QString, second);
        QFETCH(QString, message);
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        ClassPlanStore store(conn);
        store.createTable();
        store.savePlan("1.1", {{kChinese, 6, 2}});
        QList<PlanEntry> plan{{kMath, weekly, perDay}};
        if (!second.isEmpty())
            plan.append({second, 2, 2});
        try {
            store.savePlan("1.1", plan);
            QFAIL("the plan was taken");
        } catch (const PlanError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(store.planOf("1.1"), (QList<PlanEntry>{{kChinese, 6, 2}}));
    }

    // Only to the classes the school has: a teacher or a lesson stored.
    void planCopiesToEveryExistingClassOfTheGrade()
    {
        TempDatabase fixture;
        QVERIFY(fixture.exec("insert into classarray values (?, ?, ?, ?)", {"3.21", 1, 1, kMath}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"3.4", kMath, "周明远"}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"3.10", kMath, "周明远"}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"3.2", kMath, "周明远"}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"33.1", kMath, "周明远"}));
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        ClassPlanStore store(conn);
        store.createTable();
        store.savePlan("4.1", {{kChinese, 1, 1}});
        store.savePlan("3.7", {{kChinese, 1, 1}}); // a plan of a class without teachers or lessons
        const QList<PlanEntry> plan{{kMath, 5, 2}, {kChinese, 6, 1}};
        store.savePlan("3.2", plan);
        const QStringList expected{"3.4", "3.10", "3.21"};
        QCOMPARE(store.copyTargets("3.2"), expected);
        QCOMPARE(store.copyPlanToGrade("3.2"), expected);
        for (const QString &code : expected)
            QCOMPARE(store.planOf(code), plan);
        for (const char *untouched : {"3.1", "3.3", "3.20", "33.1"})
            QVERIFY2(store.planOf(untouched).isEmpty(), untouched);
        QCOMPARE(store.planOf("3.7"), (QList<PlanEntry>{{kChinese, 1, 1}}));
        QCOMPARE(store.planOf("4.1"), (QList<PlanEntry>{{kChinese, 1, 1}}));
    }

    void plansAreClearedForAClassOrAGrade()
    {
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        ClassPlanStore store(conn);
        store.clearPlan("3.1"); // without the table: nothing to do, nothing made
        QCOMPARE(store.clearGradePlans("3"), QStringList());
        QVERIFY(!store.hasTable());
        store.createTable();
        for (const char *code : {"3.1", "3.2", "3.17", "4.1", "33.1"})
            store.savePlan(code, {{kMath, 5, 2}});
        store.clearPlan(" 3.1 ");
        QVERIFY(store.planOf("3.1").isEmpty());
        QCOMPARE(store.planOf("3.2"), (QList<PlanEntry>{{kMath, 5, 2}}));
        QCOMPARE(store.clearGradePlans("3"), (QStringList{"3.2", "3.17"}));
        QCOMPARE(store.plannedClasses(), (QStringList{"4.1", "33.1"}));
    }

    void creatorToolMakesThePlanTableBesideTheSix()
    {
        QTemporaryDir dir;
        QProcess tool;
        tool.start(QStringLiteral(TARNWELL_CREATEDB), {dir.path()});
        QVERIFY(tool.waitForFinished(60'000));
        QCOMPARE(tool.exitCode(), 0);
        db::Connection conn;
        conn.Open(db::windowConnectionString(dir.path())); // checks the six tables
        QVERIFY(ClassPlanStore(conn).hasTable());
        QStringList columns;
        db::Recordset info = conn.Execute("select name from pragma_table_info('classplan') order by cid");
        for (; !info.eof(); info.MoveNext())
            columns << info.text(0);
        QCOMPARE(columns, (QStringList{"cclasscode", "csjname", "nweekly", "nperday"}));
        QStringList tables;
        db::Recordset all = conn.Execute("select name from sqlite_master where type = 'table' order by rowid");
        for (; !all.eof(); all.MoveNext())
            tables << all.text(0);
        QCOMPARE(tables, (QStringList{"teacher", "subject", "trclass", "classarray", "tempCT", "tempTT", "classplan",
                                       "lessonlock", "calterm", "calbell", "calday", "coverabsence", "coverassign",
                                       "teacherrule", "subjectrule", "classrule", "blockrule"}));
        QVERIFY(LessonLockStore(conn).hasTable());
    }

    // 1.1 wants 数学 twice, at most once a day; it has 数学 on Thursday and
    // Friday period 10. Planned again around its locks, a locked lesson
    // stays where it is and an unlocked one is placed anew (not late, the
    // cost sees to that); without the lock table both are placed anew; kept
    // as placed (the default) nothing is left to fill.
    void lockedLessonsStayWhenPlannedAgain_data()
    {
        QTest::addColumn<bool>("lockTable");
        QTest::addColumn<bool>("lockedOnly");
        QTest::newRow("locked kept, the other placed anew") << true << true;
        QTest::newRow("no lock table: both placed anew") << false << true;
        QTest::newRow("every placed lesson kept") << true << false;
    }

    void lockedLessonsStayWhenPlannedAgain()
    {
        QFETCH(bool, lockTable);
        QFETCH(bool, lockedOnly);
        if (const QString why = solverUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TempDatabase fixture;
        QVERIFY(fixture.exec(QStringLiteral("insert into teacher values ('周明远', '', '')")));
        QVERIFY(fixture.exec(QStringLiteral("insert into trclass values ('1.1', ?, '周明远')"), {kMath}));
        QVERIFY(fixture.exec(QStringLiteral("insert into classarray values ('1.1', 4, 10, ?)"), {kMath}));
        QVERIFY(fixture.exec(QStringLiteral("insert into classarray values ('1.1', 5, 10, ?)"), {kMath}));
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        ClassPlanStore(conn).createTable();
        ClassPlanStore(conn).savePlan("1.1", {{kMath, 2, 1}});
        if (lockTable) {
            LessonLockStore locks(conn);
            locks.createTable();
            locks.write({{"1.1", {}, {{slotOf(5, 10), kMath}}}});
            // A lock whose lesson has gone holds nothing.
            QVERIFY(fixture.exec(QStringLiteral("insert into lessonlock values ('1.1', 3, 10, ?)"), {kMath}));
        }

        const SolverInput input = readArrangement(conn, Scope::Class, "1.1", lockedOnly ? Placed::LockedOnly : Placed::Kept);
        QCOMPARE(input.classes.size(), 1);
        BusyWeek expectedLocks;
        if (lockTable)
            expectedLocks.set(slotOf(5, 10));
        QCOMPARE(input.classes[0].locked, expectedLocks);
        const SolveResult result = solve(input);
        QVERIFY(result.proposed());
        writeProposal(conn, input, result.proposals);

        QStringList math;
        for (const QVariantList &row : slotRows(fixture))
            math << QStringLiteral("%1.%2").arg(row[1].toInt()).arg(row[2].toInt());
        QCOMPARE(math.size(), 2);
        if (!lockedOnly) {
            QCOMPARE(math, (QStringList{"4.10", "5.10"}));
            return;
        }
        QCOMPARE(math.contains("5.10"), lockTable);
        QVERIFY2(!math.contains("4.10"), qPrintable(math.join(' ')));
        QCOMPARE(result.cost.late, lockTable ? 1 : 0);
    }

    void readsWhatTheSolverNeeds()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        // A second row for one slot: the first one counts, as the window shows it.
        QVERIFY(fixture.exec("insert into classarray values (?, ?, ?, ?)", {"1.1", 5, 10, kChinese}));
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        addPlans(conn);

        const SolverInput in = readArrangement(conn, Scope::Grade, "1");
        QCOMPARE(in.classes.size(), 2);
        QCOMPARE(in.classes[0].code, QStringLiteral("1.1"));
        QCOMPARE(in.classes[1].code, QStringLiteral("1.2"));
        QCOMPARE(in.classes[0].week[49], kMath);
        QCOMPARE(in.classes[1].week[slotOf(2, 3)], QStringLiteral("班会"));
        QCOMPARE(in.classes[1].teacherOfSubject(kMath), QStringLiteral("周明远 "));
        QCOMPARE(in.classes[0].plan.size(), 3);
        QCOMPARE(in.staff.size(), 3);
        // 2.1 is not filled: its lessons make 周明远 busy on Monday.
        QCOMPARE(in.busyElsewhere.size(), 1);
        BusyWeek monday;
        for (int p = 1; p <= 10; ++p)
            monday.set(slotOf(1, p));
        QCOMPARE(in.busyElsewhere.value(foldName("周明远")), monday);

        const SolverInput school = readArrangement(conn, Scope::School);
        QCOMPARE(school.classes.size(), 2); // 2.1 has no plan
        const SolverInput one = readArrangement(conn, Scope::Class, " 1.2");
        QCOMPARE(one.classes.size(), 1);
        QVERIFY(one.busyElsewhere.value(foldName("周明远")).test(49)); // 1.1's placed 数学
    }

    void gradeProposalIsWrittenWithoutClash()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        addPlans(conn);
        const SolverInput in = readArrangement(conn, Scope::Grade, "1");
        const SolveResult result = solve(in);
        QVERIFY(result.proposed());
        writeProposal(conn, in, result.proposals);

        // Read back from the file, checked against the stored lessons.
        const SolverInput after = readArrangement(conn, Scope::Grade, "1");
        const ProposalCheck check = checkProposal(after, {});
        QCOMPARE(check.unmet, 0);
        QCOMPARE(check.clashes, 0);
        QCOMPARE(check.overDay, 0);
        QCOMPARE(after.classes[0].week[49], kMath);
        QCOMPARE(after.classes[1].week[slotOf(2, 3)], QStringLiteral("班会"));
        const Rows clashes = fixture.rows(
            "select t.cteacher, ca.itimew, ca.itimen from trclass t join classarray ca on "
            "ca.cclasscode = t.cclasscode and ca.csjname = t.csubject "
            "group by trim(t.cteacher), ca.itimew, ca.itimen having count(*) > 1");
        QVERIFY(clashes.isEmpty());
        QCOMPARE(fixture.scalar("select count(*) from classarray where cclasscode = '2.1'").toInt(), 10);
        QCOMPARE(fixture.scalar("select count(*) from classarray where cclasscode = '1.1'").toInt(), 15);
        QCOMPARE(fixture.scalar("select count(*) from classarray where cclasscode = '1.2'").toInt(), 12);
    }

    void writeRefusesAChangedClass_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a slot placed meanwhile") << "insert into classarray values ('1.2', 4, 4, '语文')";
        QTest::newRow("a slot emptied meanwhile") << "delete from classarray where cclasscode = '1.2'";
        QTest::newRow("another teacher meanwhile") << "update trclass set cteacher = '李华' where cclasscode = '1.2' and csubject = '语文'";
    }

    void writeRefusesAChangedClass()
    {
        QFETCH(QString, change);
        TempDatabase fixture;
        fillSchool(fixture);
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        addPlans(conn);
        const SolverInput in = readArrangement(conn, Scope::Grade, "1");
        const SolveResult result = solve(in);
        QVERIFY(result.proposed());

        QVERIFY(fixture.exec(change));
        const Rows before = slotRows(fixture);
        try {
            writeProposal(conn, in, result.proposals);
            QFAIL("a stale proposal was written");
        } catch (const StaleClass &e) {
            QCOMPARE(e.classCode(), QStringLiteral("1.2"));
            QCOMPARE(e.userMessage(), QStringLiteral("班级 1.2 的课表在排课后已被修改，方案没有写入。请重新排课。"));
        }
        QCOMPARE(slotRows(fixture), before);
    }

    void backupIsACompleteCopyInTheBackupsFolder()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        addPlans(conn);
        const QString first = backupBeforeWrite(conn);
        const QString second = backupBeforeWrite(conn);
        QVERIFY(first != second);
        for (const QString &path : {first, second}) {
            const QFileInfo info(path);
            QCOMPARE(info.absolutePath(), backup::backupsFolder(fixture.filePath()));
            QVERIFY(info.fileName().startsWith(QStringLiteral("dataUse-before-arrange-")));
            QVERIFY(!info.fileName().contains(QLatin1Char(' ')));
            QVERIFY(info.fileName().endsWith(QStringLiteral(".mdb")));
            QVERIFY(!QFileInfo::exists(path + ".part"));
        }
        // The copy opens as a database of its own with the same rows.
        QTemporaryDir other;
        QVERIFY(QFile::copy(first, db::databaseFilePath(other.path())));
        db::Connection copy;
        copy.Open(db::windowConnectionString(other.path()));
        QCOMPARE(ClassPlanStore(copy).planOf("1.1"), ClassPlanStore(conn).planOf("1.1"));
        db::Recordset rows = copy.Execute("select count(*) from classarray order by 1");
        QCOMPARE(rows.value(0).toInt(), int(slotRows(fixture).size()));
    }

    void failureHalfWayLeavesEveryClassAsItWas()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        db::Connection conn;
        conn.Open(db::windowConnectionString(fixture.folder()));
        addPlans(conn);
        const SolverInput in = readArrangement(conn, Scope::Grade, "1");
        const SolveResult result = solve(in);
        QVERIFY(result.proposed());
        // The engine refuses the second class's rows, after the first
        // class has been rewritten.
        QVERIFY(fixture.exec("create trigger refuse_1_2 before insert on classarray when new.cclasscode = '1.2' "
                             "begin select raise(abort, 'refused'); end"));
        const Rows before = slotRows(fixture);
        QVERIFY_THROWS_EXCEPTION(db::DbError, writeProposal(conn, in, result.proposals));
        QCOMPARE(slotRows(fixture), before);
        QVERIFY(!conn.session().inTransaction());

        // Without the obstacle the same proposal goes in whole.
        QVERIFY(fixture.exec("drop trigger refuse_1_2"));
        writeProposal(conn, in, result.proposals);
        QCOMPARE(checkProposal(readArrangement(conn, Scope::Grade, "1"), {}).unmet, 0);
    }
};

QTEST_GUILESS_MAIN(TestPlanStore)
#include "tst_planstore.moc"
