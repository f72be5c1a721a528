// The command-line arrangement on a real database file made by the creator
// tool: a week written with the same checks as the window, and nothing
// written when the plans cannot be met.
#include "data/Connection.h"
#include "data/Recordset.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/Solver.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace planning;

namespace {

// Each entry is a subject, its periods a week and its most periods a day. The weekly numbers add
// up to 6+6+5+4+3+3+3+3+2+3 = 38, and the totals expected below rest on that sum.
const QList<PlanEntry> kPlan = {{"语文", 6, 2}, {"数学", 6, 2}, {"英语", 5, 2}, {"物理", 4, 2}, {"化学", 3, 2},
                                {"生物", 3, 2}, {"历史", 3, 2}, {"地理", 3, 2}, {"政治", 2, 2}, {"体育", 3, 2}};

// Sorting by all four columns makes the result independent of the order in which rows lie in the
// file. Two lists are equal only when the same rows, repeated ones included, are stored.
QStringList rowsOf(db::Connection &conn)
{
    QStringList rows;
    db::Recordset rs = conn.Execute(QStringLiteral(
        "select cclasscode, itimew, itimen, csjname from classarray order by cclasscode, itimew, itimen, csjname"));
    for (; !rs.eof(); rs.MoveNext())
        rows << QStringLiteral("%1 %2 %3 %4").arg(rs.text(0)).arg(rs.value(1).toInt()).arg(rs.value(2).toInt()).arg(rs.text(3));
    return rows;
}

struct Run
{
    // Stays -1 when the tool did not start or finish, a value that matches none of the exit codes
    // the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program as a separate process, with the folder as its first argument. The caller
// must have closed its own connection if the tool is to have the file to itself.
Run arrange(const QString &folder, const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(TARNWELL_ARRANGE), QStringList{folder} + args);
    Run run;
    // The wait is at most 120 seconds. On a timeout the QProcess destructor ends the tool, so none
    // is left running.
    if (!tool.waitForFinished(120'000))
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

} // namespace

// The tests share one sample database made at the start. Each one therefore first deletes the
// lessons of the classes it uses: 1.1 and 1.2, or 2.1.
class TestArrange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess create;
        // The sample school is needed and not just empty tables, since the clash test looks for a
        // teacher who already has lessons in another class.
        create.start(QStringLiteral(TARNWELL_CREATEDB), {QStringLiteral("--sample"), m_dir.path()});
        QVERIFY(create.waitForFinished(60'000));
        QCOMPARE(create.exitCode(), 0);
    }

    void writesAGradeWithTheWindowsChecks()
    {
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(m_dir.path()));
            // With no lessons left in either class, all 38 periods of each plan have to be placed,
            // which gives the 76 in the tool's report.
            conn.Execute(QStringLiteral("delete * from classarray where cclasscode = ? or cclasscode = ?"),
                         {QStringLiteral("1.1"), QStringLiteral("1.2")});
            ClassPlanStore store(conn);
            store.savePlan(QStringLiteral("1.1"), kPlan);
            store.savePlan(QStringLiteral("1.2"), kPlan);
        }
        const Run run = arrange(m_dir.path(), {"--scope", "grade", "1", "--limit", "10"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("已写入 2 个班的课表，共 76 节课")));
        QVERIFY(run.out.contains(QStringLiteral("空节 ")));
        QVERIFY(run.out.contains(QStringLiteral("已备份为")));

        db::Connection conn;
        conn.Open(db::windowConnectionString(m_dir.path()));
        const SolverInput after = readArrangement(conn, Scope::Grade, QStringLiteral("1"));
        // With no proposal passed in, only the lessons read back from the file are judged.
        const ProposalCheck check = checkProposal(after, {});
        QCOMPARE(check.unmet, 0);
        QCOMPARE(check.clashes, 0);
        QCOMPARE(check.overDay, 0);
    }

    // A plan larger than the week is refused before any search, in words,
    // and the database is left as it was.
    void refusesAndWritesNothing()
    {
        QStringList before;
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(m_dir.path()));
            conn.Execute(QStringLiteral("delete * from classarray where cclasscode = ?"), {QStringLiteral("2.1")});
            QList<PlanEntry> tooMuch = kPlan;
            for (PlanEntry &entry : tooMuch)
                entry.weekly = qMin(10, entry.weekly + 2); // 58 periods
            ClassPlanStore(conn).savePlan(QStringLiteral("2.1"), tooMuch);
            // Taken after the set-up, so the later comparison shows only what the tool itself did.
            before = rowsOf(conn);
        }
        // No backup either: the databases in the folder stay as they were.
        const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name);
        const Run run = arrange(m_dir.path(), {"--scope", "class", "2.1"});
        // 1 stands for a run that was refused. Wrong command lines end with 2, as the table
        // further down shows.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("2.1 班：计划还需 58 节，剩余空位只有 50 个")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("数据库没有改动")));
        db::Connection conn;
        conn.Open(db::windowConnectionString(m_dir.path()));
        QCOMPARE(rowsOf(conn), before);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name), files);
    }

    // A placed lesson of 2.1 where its teacher already teaches another
    // class: no clash-free week exists, and the tool names both lessons.
    void refusesAPlacedClashAndWritesNothing()
    {
        QStringList before;
        QString other;
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(m_dir.path()));
            conn.Execute(QStringLiteral("delete * from classarray where cclasscode = ?"), {QStringLiteral("2.1")});
            ClassPlanStore(conn).savePlan(QStringLiteral("2.1"), kPlan);
            const SolverInput in = readArrangement(conn, Scope::Class, QStringLiteral("2.1"));
            QCOMPARE(in.classes.size(), 1);
            // Takes the first subject whose teacher also has lessons outside 2.1, so the test does
            // not depend on particular names in the sample.
            for (const PlanEntry &entry : kPlan) {
                // lessonsElsewhere is keyed by the folded name, so the name has to be folded
                // before it is looked up.
                const QString teacher = foldName(in.classes.first().teacherOfSubject(entry.subject));
                const domain::Lessons lessons = in.lessonsElsewhere.value(teacher);
                if (teacher.isEmpty() || lessons.isEmpty())
                    continue;
                const domain::Lesson &taken = lessons.first();
                // Builds the words the tool should use for the other lesson. For class 1.2, period
                // 3 and 数学 they are "1.2 班已排的", the weekday's name and "第3节数学".
                other = QStringLiteral("%1 班已排的%2第%3节%4")
                            .arg(taken.classCode, week::weekdayName(taken.weekday))
                            .arg(taken.period)
                            .arg(taken.subject);
                // Puts the same teacher's subject for 2.1 into the slot already taken, so the
                // teacher stands in two classes at once before the tool starts.
                conn.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                             {QStringLiteral("2.1"), taken.weekday, taken.period, entry.subject});
                break;
            }
            // Guards against a sample without such a teacher, where no clash would have been set
            // up.
            QVERIFY(!other.isEmpty());
            before = rowsOf(conn);
        }
        const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name);
        const Run run = arrange(m_dir.path(), {"--scope", "class", "2.1"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(other + QStringLiteral(" — ")) && run.err.contains(QStringLiteral("同时有 2 节课")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("数据库没有改动")));
        db::Connection conn;
        conn.Open(db::windowConnectionString(m_dir.path()));
        QCOMPARE(rowsOf(conn), before);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name), files);
    }

    void wrongCommandLinesAndMissingDatabase_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no scope") << QStringList{} << 2;
        QTest::newRow("grade without number") << QStringList{"--scope", "grade"} << 2;
        QTest::newRow("unknown scope") << QStringList{"--scope", "county"} << 2;
        QTest::newRow("bad limit") << QStringList{"--scope", "school", "--limit", "soon"} << 2;
    }

    // Every row also runs a correct command line in an empty folder. That separates the two
    // failures: 2 for the arguments, 1 for the missing database.
    void wrongCommandLinesAndMissingDatabase()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QCOMPARE(arrange(m_dir.path(), args).exitCode, exitCode);
        QTemporaryDir empty;
        const Run run = arrange(empty.path(), {"--scope", "school"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("找不到数据库")));
        // SQLite by default creates a missing file when it opens one, so the folder must be
        // checked for a new, empty database.
        QVERIFY(QDir(empty.path()).isEmpty()); // never made here
    }

private:
    // Lives as long as the test object, so the database made in initTestCase() serves all tests
    // and is removed after the last.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestArrange)
#include "tst_arrange.moc"
