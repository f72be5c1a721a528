// Every statement the program runs for one user's action, planned by SQLite
// on a school ten times the usual size (2,400 classes, 3,000 teachers,
// 120,000 slot rows): none may scan teacher, trclass or classarray.
//
// The statements are not copied here: the real operations run against the
// school while every SQLite connection of the process traces what it
// prepares, and each statement seen is then planned with EXPLAIN QUERY PLAN.
//
// Two kinds of action are held to less:
// - reading the whole staff list (the lists of the windows, the teacher
//   window's rows) is one pass over the names by nature; it may scan
//   teacher, never trclass or classarray;
// - whole-school work (the school's clash list, the free teachers of a
//   period, the school timetable behind the exports, the batch window's
//   lists, the automatic arrangement's read, the staff import's name check)
//   reads every row by design; its statements are planned and printed, not
//   held to a rule.

#include "SchoolGenerator.h"
#include "TempDatabase.h"

#include "clashes/Clashes.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/StaffStore.h"
#include "domain/SubjectList.h"
#include "domain/TeacherWeek.h"
#include "domain/WorkTables.h"
#include "export/ChooserLists.h"
#include "export/SchoolTimetable.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "staffimport/StaffImport.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

namespace {

// Statement texts prepared by any connection while recording is on.
QStringList g_seen;
// The callbacks stay attached to their connections, so this flag is what limits the record to one
// action. It also keeps out the EXPLAIN statements of planOf(), which run while it is false.
bool g_recording = false;

// SQLite calls this when a statement starts to run, so one that is prepared but not stepped leaves
// no record. sqlite3_sql() gives the text with its placeholders, not the bound values, so a
// statement repeated with other values is kept once and can be prepared again for planning.
int onTrace(unsigned, void *, void *statement, void *)
{
    if (g_recording) {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (!g_seen.contains(sql))
            g_seen << sql;
    }
    return 0;
}

// Has the form of an extension entry point, so that SQLite calls it for connections opened after
// it is registered. A result other than SQLITE_OK would make that opening fail.
int traceEveryConnection(sqlite3 *handle, const char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, onTrace, nullptr);
    return SQLITE_OK;
}

// Clears the record first, so the result holds just what this action ran: distinct texts in order
// of first use, including those of connections opened inside the action.
QStringList recordStatements(const std::function<void()> &action)
{
    g_seen.clear();
    g_recording = true;
    action();
    g_recording = false;
    return g_seen;
}

bool plannable(const QString &sql)
{
    static const QRegularExpression control(QStringLiteral("^\\s*(begin|commit|rollback|pragma|savepoint|release|--)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !control.match(sql).hasMatch();
}

struct Plan
{
    QStringList lines;
    QStringList scanned; // the guarded tables scanned, by table name
};

// Asks SQLite for the plan without running the statement, so placeholders can stay unbound. A
// failure to prepare comes back as a single line starting with "(cannot plan", the prefix check()
// looks for; change both together.
Plan planOf(sqlite3 *handle, const QString &sql)
{
    Plan plan;
    // Aliases of the guarded tables ("trclass as earlier") scan as their alias.
    QHash<QString, QString> tableOf{{QStringLiteral("teacher"), QStringLiteral("teacher")},
                                    {QStringLiteral("trclass"), QStringLiteral("trclass")},
                                    {QStringLiteral("classarray"), QStringLiteral("classarray")}};
    // The plan names an aliased table by its alias: "from trclass as t" gives SCAN t, and the map
    // turns t back into trclass. An alias is recognised when it is written with "as".
    static const QRegularExpression alias(QStringLiteral("\\b(teacher|trclass|classarray)\\s+as\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = alias.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        tableOf.insert(m.captured(2).toLower(), m.captured(1).toLower());
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = QByteArrayLiteral("EXPLAIN QUERY PLAN ") + sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        plan.lines << QStringLiteral("(cannot plan: %1)").arg(QString::fromUtf8(sqlite3_errmsg(handle)));
        return plan;
    }
    // A walk over a whole index also begins with SCAN and counts, while SEARCH, a lookup by key or
    // range, does not match. The wording is SQLite's own and not a fixed format, so
    // theRecorderSeesAScan() pins it down.
    static const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)"));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString detail = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
        plan.lines << detail;
        const auto m = scan.match(detail);
        if (m.hasMatch() && tableOf.contains(m.captured(1).toLower()))
            plan.scanned << tableOf.value(m.captured(1).toLower());
    }
    sqlite3_finalize(statement);
    return plan;
}

} // namespace

class TestQueryPlans : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    School m_school;
    // Used for planning alone and opened read-only, so planning can't change the school. A raw
    // handle, closed in cleanupTestCase().
    sqlite3 *m_planner = nullptr;
    std::unique_ptr<db::Connection> m_conn;

    enum class Kind { PerUser, StaffList, WholeSchool };

    // Runs the action and checks the plan of every statement it ran.
    void check(Kind kind, const std::function<void()> &action)
    {
        // Planning starts after the action has ended, so tables it created and committed are
        // visible to the planner. The QVERIFY2 calls here return from check(), not from the test
        // that called it, so keep check() the last step of a test.
        const QStringList statements = recordStatements(action);
        QVERIFY2(!statements.isEmpty(), "the action ran no statement");
        QStringList faults;
        for (const QString &sql : statements) {
            if (!plannable(sql))
                continue;
            const Plan plan = planOf(m_planner, sql);
            // Comes before the whole-school exemption, so a statement that can't be planned is a
            // fault for every kind of action.
            if (plan.lines.size() == 1 && plan.lines.first().startsWith(QLatin1String("(cannot plan")))
                faults << sql + QStringLiteral("\n    ") + plan.lines.first();
            QStringList forbidden = plan.scanned;
            if (kind == Kind::StaffList)
                forbidden.removeAll(QStringLiteral("teacher"));
            if (kind == Kind::WholeSchool) {
                qInfo().noquote() << "whole-school, exempt:" << sql << "\n    " << plan.lines.join(QLatin1String("\n     "));
                continue;
            }
            if (!forbidden.isEmpty())
                faults << sql + QStringLiteral("\n    ") + plan.lines.join(QLatin1String("\n    "));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n"))));
    }

    QString firstTeacher() const { return m_school.teachers.first(); }
    QString middleTeacher() const { return m_school.teachers.at(m_school.teachers.size() / 2); }
    QString lastTeacher() const { return m_school.teachers.last(); }
    QString aClass() const { return m_school.classCodes.at(m_school.classCodes.size() - 7); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // 12 times 200 gives the 2400 classes checked below; theStaffListsAndRows() counts on the
        // 3000 teachers.
        m_school = generateSchool(m_dir.path(), {12, 200, 3000});
        QCOMPARE(m_school.classCodes.size(), 2400);
        db::setAppFolder(m_dir.path());
        // Must come before m_conn opens, because the hook reaches only connections opened later.
        // The school is generated earlier and so stays untraced. m_planner is traced as well, but
        // planOf() runs with recording off.
        QCOMPARE(sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection)), SQLITE_OK);
        QCOMPARE(sqlite3_open_v2(db::databaseFilePath(m_dir.path()).toUtf8().constData(), &m_planner,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        m_conn = std::make_unique<db::Connection>();
        m_conn->Open(db::windowConnectionString(m_dir.path()));
    }

    void cleanupTestCase()
    {
        // Both handles are closed while the folder still exists; m_dir removes it when the test
        // object goes. Closing a null m_planner does nothing, so this also works after
        // initTestCase() failed early.
        m_conn.reset();
        sqlite3_close(m_planner);
        sqlite3_reset_auto_extension();
    }

    void theRecorderSeesAScan()
    {
        // The check itself: a statement that must scan is caught.
        const Plan plan = planOf(m_planner, QStringLiteral("select * from trclass as t where trim(t.cteacher) = ?"));
        // trim() around the column keeps a plain index on it from being used, and the scan of t
        // must be reported under the real table name.
        QCOMPARE(plan.scanned, QStringList{QStringLiteral("trclass")});
        const QStringList seen = recordStatements([this] {
            db::Query &query = m_conn->session().run(QStringLiteral("select 2 from subject"));
            query.next();
            query.finish();
        });
        QCOMPARE(seen, QStringList{QStringLiteral("select 2 from subject")});
        // This statement reads all of subject, but subject is not a guarded table, so nothing is
        // reported.
        QCOMPARE(planOf(m_planner, seen.first()).scanned, QStringList{});
    }

    void anOlderFileGetsTheNameIndexAndAReadOnlyOneOpensWithout()
    {
        TempDatabase file;
        const auto hasIndex = [&file] {
            return file.scalar(QStringLiteral("select count(*) from sqlite_master where name = 'teacher_by_trimmed_name'"))
                .toInt();
        };
        QCOMPARE(hasIndex(), 1); // made with the file
        // The name is padded in teacher and plain in trclass, so the one lesson is found only when
        // names are compared trimmed.
        QVERIFY(file.exec(QStringLiteral("insert into teacher values (' 周明远 ', '', '')")));
        QVERIFY(file.exec(QStringLiteral("insert into trclass values ('1.1', '数学', '周明远')")));
        QVERIFY(file.exec(QStringLiteral("insert into classarray values ('1.1', 2, 3, '数学')")));
        QVERIFY(file.exec(QStringLiteral("drop index teacher_by_trimmed_name")));
        const auto lessonsOnOpen = [&file] {
            db::Connection conn;
            conn.Open(db::windowConnectionString(file.folder()));
            return domain::TeacherWeek(conn).lessons(QStringLiteral("周明远")).size();
        };
        QCOMPARE(lessonsOnOpen(), 1);
        QCOMPARE(hasIndex(), 1); // added at the opening, no table with it
        QCOMPARE(file.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table'")).toInt(), 6);

        // Another seat in the middle of a write: the opening does not wait.
        QVERIFY(file.exec(QStringLiteral("drop index teacher_by_trimmed_name")));
        // Takes the write lock, so the opening below can't add the index and must go on without
        // it, still finding the lesson. The drop was committed before this, so the index is still
        // missing after the rollback.
        QVERIFY(file.exec(QStringLiteral("begin immediate")));
        QVERIFY(file.exec(QStringLiteral("insert into subject values ('音乐')")));
        QElapsedTimer opening;
        opening.start();
        QCOMPARE(lessonsOnOpen(), 1);
        QVERIFY2(opening.elapsed() < 4000, "the opening waited for the other writer");
        QVERIFY(file.exec(QStringLiteral("rollback")));
        QCOMPARE(hasIndex(), 0);

        file.closeConnection();
        QFile::setPermissions(file.filePath(), QFile::ReadOwner);
        // Under Wine a read-only file still opens for writing as root.
        if (QFileInfo(file.filePath()).isWritable() || QFile(file.filePath()).open(QIODevice::ReadWrite))
            QSKIP("the file stays writable here (running as root)");
        QCOMPARE(lessonsOnOpen(), 1); // opens and answers as before
        QFile::setPermissions(file.filePath(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(hasIndex(), 0);
    }

    void aClassViewedAndSaved()
    {
        // Saves back what was loaded, so the shared school keeps its contents for later tests.
        // Teachers are matched to m_school.subjects by position, so load and save need the same
        // list.
        check(Kind::PerUser, [this] {
            domain::ClassArrangement arrangement(*m_conn);
            arrangement.teacherOf(aClass(), m_school.subjects.at(3));
            arrangement.subjectOf(aClass(), 17);
            const auto loaded = arrangement.load(aClass(), m_school.subjects);
            arrangement.saveTeachers(aClass(), m_school.subjects, loaded.teachers);
            arrangement.saveTimetable(aClass(), loaded.cells);
        });
    }

    void aTeachersWeekAndReports_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("first in name order") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last in name order") << 2;
    }
    void aTeachersWeekAndReports()
    {
        QFETCH(int, which);
        const QString name = which == 0 ? firstTeacher() : which == 1 ? middleTeacher() : lastTeacher();
        check(Kind::PerUser, [&] {
            const domain::TeacherWeek week(*m_conn);
            // An empty week could end the work before further statements run, so each of the three
            // teachers must have lessons.
            QVERIFY(!week.lessons(name).isEmpty());
            week.lessonsByPeriod(QStringLiteral("  ") + name + QStringLiteral(" "));
            // Opened inside the action, yet traced like m_conn, since the hook applies to any new
            // connection.
            db::Connection writer;
            writer.Open(db::windowConnectionString(m_dir.path()));
            domain::WorkTables tables(*m_conn, writer);
            tables.fillTeacherTable(name);
            tables.fillClassTable(aClass());
        });
    }

    void clashesOfOneClassAndOneTeacher()
    {
        check(Kind::PerUser, [this] {
            const clashes::Clashes clashes(*m_conn);
            clashes.isOnStaff(lastTeacher());
            // Asked again with a padded name, so that a statement used just for that form would be
            // recorded as well.
            clashes.isOnStaff(QStringLiteral(" ") + lastTeacher());
            clashes.elsewhere(lastTeacher(), 2, 3, aClass());
            const auto loaded = domain::ClassArrangement(*m_conn).load(aClass(), m_school.subjects);
            QList<clashes::SubjectTeacher> teachers;
            for (qsizetype i = 0; i < m_school.subjects.size(); ++i)
                teachers << clashes::SubjectTeacher{m_school.subjects.at(i), loaded.teachers.at(i)};
            clashes.weekClashes(aClass(), teachers, loaded.cells);
        });
    }

    void aTeacherLookedUp()
    {
        check(Kind::PerUser, [this] {
            const domain::StaffStore staff(*m_conn);
            // A hit and a miss are both tried, since a failed lookup may run other statements than
            // a successful one.
            QVERIFY(staff.lookup(lastTeacher()).has_value());
            QVERIFY(!staff.lookup(QStringLiteral("无此人")).has_value());
        });
    }

    void aClassPlanKept()
    {
        check(Kind::PerUser, [this] {
            planning::ClassPlanStore plans(*m_conn);
            if (!plans.hasTable())
                plans.createTable();
            plans.savePlan(aClass(), {{m_school.subjects.first(), 5, 1}});
            plans.planOf(aClass());
        });
    }

    void theStaffListsAndRows()
    {
        check(Kind::StaffList, [this] {
            domain::StaffStore staff(*m_conn);
            // Counted before add(), which puts one more teacher into the shared school.
            QCOMPARE(staff.names().size(), 3000);
            db::Recordset rows;
            staff.openRows(rows);
            staff.add(rows, {QStringLiteral("新教师"), QStringLiteral("30"), QString()});
            // Positions start at 0, so RecordCount() - 1 is the last row, where the teacher just
            // added is expected.
            staff.changeSave(rows, int(rows.RecordCount()) - 1, {QStringLiteral("新教师二"), QStringLiteral("31"), QString()});
            domain::SubjectList subjects(*m_conn);
            subjects.read();
            subjects.names(10);
        });
    }

    void wholeSchoolWorkIsPlannedAndShown()
    {
        // The results are dropped, as the printed plans are the point. The test still fails if the
        // action runs nothing or a statement can't be planned.
        check(Kind::WholeSchool, [this] {
            const clashes::Clashes clashes(*m_conn);
            clashes.schoolClashes();
            clashes.freeTeachers(3, 4);
            exporting::SchoolTimetable::read(*m_conn);
            exporting::ChooserLists::read(*m_conn);
            planning::readArrangement(*m_conn, planning::Scope::Class, aClass());
            staffimport::StaffImport(*m_conn).staffNames();
        });
    }
};

QTEST_GUILESS_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
