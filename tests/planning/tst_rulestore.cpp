/*
 * Exercises the storage of arrangement rules in a SQLite file: saving and reading them back,
 * refusing stale or impossible values, and coping with a file that lacks the rule tables. A test
 * opens a temporary database through a db::Connection, hands that to a RuleStore and calls
 * createTables before it can save. Saves take both the value last read and the new one, which is
 * how a change made at another seat is noticed. The last two tests follow stored rules through
 * readArrangement into a SolverInput and on through solve to the finished week.
 */
#include "TempDatabase.h"

#include "clashes/Clashes.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/RuleStore.h"
#include "planning/Solver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <QtTest>

using namespace planning;

namespace {

const QString kMath = QStringLiteral("数学");
const QString kChinese = QStringLiteral("语文");
const QString kZhou = QStringLiteral("周明远");
const QString kLi = QStringLiteral("李华");

// The numbers are zero-based slots that run across the weekdays before moving to the next period:
// 0 is Monday's first period, 5 Monday's second and 49 Friday's tenth.
BusyWeek slotSet(std::initializer_list<int> list)
{
    BusyWeek week;
    for (int s : list)
        week.set(s);
    return week;
}

// Hands back the connection it was given, so a test can open it inside the RuleStore's constructor
// argument. The tests declare the connection before the store, so it outlives the store.
db::Connection &open(db::Connection &conn, const TempDatabase &fixture)
{
    conn.Open(db::windowConnectionString(fixture.folder()));
    return conn;
}

// Reads the schema through the fixture rather than through RuleStore, so hasTables is checked
// against a second source. The count is 0 before createTables and 4 after it.
int ruleTables(TempDatabase &fixture)
{
    return fixture
        .scalar(QStringLiteral("select count(*) from sqlite_master where name in"
                               " ('teacherrule', 'subjectrule', 'classrule', 'blockrule')"))
        .toInt();
}

} // namespace

// The tests build their own TempDatabase, so none depends on rows that another one left behind.
class TestRuleStore : public QObject
{
    Q_OBJECT

private slots:
    // A file without the rule tables must read as one with default rules: the getters return
    // defaults or empty collections instead of throwing, and a save reports the missing tables.
    void withoutTheTablesEverythingIsAsBefore()
    {
        TempDatabase fixture;
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"1.1", kMath, kZhou}));
        db::Connection conn;
        RuleStore store(open(conn, fixture));
        QVERIFY(!store.hasTables());
        QCOMPARE(store.teacherRules(kZhou), TeacherRules());
        QVERIFY(store.allSubjectRules().isEmpty());
        QVERIFY(store.blockedGroups().isEmpty());
        QVERIFY(!store.noHoles("1.1"));
        const SolverInput in = readArrangement(conn, Scope::Class, "1.1");
        QVERIFY(in.teacherRules.isEmpty());
        QVERIFY(!in.classes.first().noHoles);
        // A save says the tables are missing and makes none.
        try {
            // The second braces give the unavailable slots, the slots rather not, maxPerDay and
            // maxGaps, in that order. The empty pair before them is the value last read, here the
            // defaults.
            store.saveTeacherRules(kZhou, {}, {slotSet({3}), {}, 4, -1});
            // QFAIL returns from the test function, so a save that goes through ends the test
            // here. An exception other than DbError passes the catch by and fails the test too.
            QFAIL("saved without the tables");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::SchemaMismatch);
        }
        QCOMPARE(ruleTables(fixture), 0);
        store.createTables();
        store.createTables(); // a second time is harmless
        QVERIFY(store.hasTables());
        QCOMPARE(ruleTables(fixture), 4);
        db::Connection again; // the file still opens: the tables are known ones
        open(again, fixture);
    }

    // Names are matched by a normalised key, so different spellings must lead to the same row. The
    // old value given to a save has to agree with what is stored at that moment.
    void rulesRoundTripByNameKey()
    {
        TempDatabase fixture;
        db::Connection conn;
        RuleStore store(open(conn, fixture));
        store.createTables();

        const TeacherRules zhou{slotSet({0, 12, 49}), slotSet({1, 2}), 4, 2};
        // Saved with spaces around the name and read without them; the query on cteacher shows
        // that the row holds the trimmed name.
        store.saveTeacherRules(QStringLiteral(" 周明远 "), {}, zhou);
        QCOMPARE(store.teacherRules(kZhou), zhou);
        QCOMPARE(store.allTeacherRules().value(domain::nameKey(kZhou)), zhou);
        QCOMPARE(fixture.scalar("select cteacher from teacherrule"), QVariant(kZhou));
        // One digit per slot: 2 for unavailable, 1 for rather not, 0 for neither. Slot 0 gives 2,
        // slots 1 and 2 give 1, slot 12 gives 2, then 36 zeros cover slots 13 to 48 and slot 49
        // gives 2, so 13 + 36 + 1 = 50 digits.
        QCOMPARE(fixture.scalar("select cweek from teacherrule").toString(),
                 QStringLiteral("2110000000002") + QString(36, u'0') + u'2');
        // Back to the defaults: no row kept.
        store.saveTeacherRules(kZhou, zhou, {});
        QCOMPARE(fixture.scalar("select count(*) from teacherrule").toInt(), 0);

        const SubjectRules math{DayPart::Morning, 2, true};
        store.saveSubjectRules(kMath, {}, math);
        QCOMPARE(store.subjectRules(QStringLiteral("数学 ")), math);
        store.saveSubjectRules(kMath, math, {DayPart::Afternoon, 0, false});
        QCOMPARE(store.subjectRules(kMath), (SubjectRules{DayPart::Afternoon, 0, false}));

        // After the class come the value last read and the new one. The full-width digits and
        // point have to fold to 3.2, or the reads below find nothing.
        store.saveNoHoles(QStringLiteral("３．２"), false, true); // typed full width
        QVERIFY(store.noHoles("3.2"));
        QCOMPARE(store.noHolesClasses(), QSet<QString>{"3.2"});
        store.saveNoHoles("3.2", true, false);
        QVERIFY(!store.noHoles("3.2"));

        // The subject is listed twice, once with a trailing space, and must end up as one entry.
        // Slots 27 and 32 are Wednesday's sixth and seventh periods: 5 × 5 + 2 and 6 × 5 + 2.
        const BlockedSlots meeting{QStringLiteral("数学教研活动"), {kMath, QStringLiteral("数学 ")}, slotSet({27, 32})};
        // std::nullopt as the old value says that no group of this name was there; as the new
        // value, further down, it deletes the group.
        store.saveBlocked(meeting.name, std::nullopt, meeting);
        const QList<BlockedSlots> groups = store.blockedGroups();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().name, meeting.name);
        QCOMPARE(groups.first().subjects, QStringList{kMath}); // named once
        QCOMPARE(groups.first().when, meeting.when);
        store.saveBlocked(meeting.name, groups.first(), std::nullopt);
        QVERIFY(store.blockedGroups().isEmpty());
    }

    // A rule changed at another seat since it was read is not overwritten.
    void staleChangesAreRefused()
    {
        TempDatabase fixture;
        // Two connections to the same file play two seats. Seat B is opened after the tables
        // exist.
        db::Connection a, b;
        RuleStore seatA(open(a, fixture));
        seatA.createTables();
        RuleStore seatB(open(b, fixture));

        // Taken before seat B writes, so it still holds the defaults when seat A passes it as the
        // old value. By then slot 5 is closed in the file, the two differ, and the save throws.
        const TeacherRules readByA = seatA.teacherRules(kZhou);
        seatB.saveTeacherRules(kZhou, seatB.teacherRules(kZhou), {slotSet({5}), {}, 0, -1});
        try {
            seatA.saveTeacherRules(kZhou, readByA, {slotSet({6}), {}, 3, -1});
            QFAIL("another seat's change was overwritten");
        } catch (const domain::StaleChange &e) {
            QCOMPARE(e.part(), domain::StaleChange::Part::Rules);
            QCOMPARE(e.userMessage(), QStringLiteral("周明远 的排课规则已被其他电脑修改，请先查看最新内容"));
        }
        // The refused save left seat B's slot 5 in place and did not write slot 6.
        QCOMPARE(seatA.teacherRules(kZhou).unavailable, slotSet({5}));

        const BlockedSlots meeting{QStringLiteral("教研活动"), {kMath}, slotSet({27})};
        seatB.saveBlocked(meeting.name, std::nullopt, meeting);
        // Refused although the new group equals the stored one, because the old value claims that
        // there is no such group.
        QVERIFY_THROWS_EXCEPTION(domain::StaleChange, seatA.saveBlocked(meeting.name, std::nullopt, meeting));
        // The opposite case: the old values claim a morning rule, and below a class without holes,
        // while neither is stored.
        QVERIFY_THROWS_EXCEPTION(domain::StaleChange,
                                 seatA.saveSubjectRules(kMath, {DayPart::Morning, 0, false}, {}));
        QVERIFY_THROWS_EXCEPTION(domain::StaleChange, seatA.saveNoHoles("1.1", true, false));
        QCOMPARE(fixture.scalar("select count(*) from blockrule").toInt(), 1);
    }

    // Each row breaks one limit and keeps the other values acceptable, so the message must come
    // from that limit. A maxGaps of -1 passes although it lies outside 0 to 8.
    void rulesTheOfficeCannotMeanAreRefused_data()
    {
        QTest::addColumn<int>("maxPerDay");
        QTest::addColumn<int>("maxGaps");
        QTest::addColumn<bool>("overlap");
        QTest::addColumn<QString>("message");
        QTest::newRow("11 a day") << 11 << -1 << false << "周明远：每天最多节数应在 1 到 10 之间（0 表示不限）。";
        QTest::newRow("9 gaps") << 4 << 9 << false << "周明远：每天最多空节应在 0 到 8 之间。";
        QTest::newRow("never and rather not") << 4 << 1 << true << "周明远：同一节不能既是“不上课”又是“尽量不排”。";
    }

    void rulesTheOfficeCannotMeanAreRefused()
    {
        QFETCH(int, maxPerDay);
        QFETCH(int, maxGaps);
        QFETCH(bool, overlap);
        QFETCH(QString, message);
        TempDatabase fixture;
        db::Connection conn;
        RuleStore store(open(conn, fixture));
        store.createTables();
        // A valid rule goes in first, so the comparison after the refusal can tell an untouched
        // row from one overwritten or removed.
        const TeacherRules kept{slotSet({1}), {}, 5, -1};
        store.saveTeacherRules(kZhou, {}, kept);
        try {
            // With overlap set, slot 2 is both unavailable and rather not, the contradiction the
            // third row expects to be named.
            store.saveTeacherRules(kZhou, kept, {slotSet({2}), overlap ? slotSet({2}) : BusyWeek(), maxPerDay, maxGaps});
            QFAIL("the rule was taken");
        } catch (const PlanError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(store.teacherRules(kZhou), kept);
        // Other kinds of rule are checked on saving too: a 6 in the subject rule's second field is
        // refused, and so is a blocked group without subjects.
        QVERIFY_THROWS_EXCEPTION(PlanError, store.saveSubjectRules(kMath, {}, {DayPart::Any, 6, false}));
        QVERIFY_THROWS_EXCEPTION(PlanError, store.saveBlocked(QStringLiteral("教研"), std::nullopt,
                                                              BlockedSlots{QStringLiteral("教研"), {}, slotSet({1})}));
    }

    void aReadOnlyFileKeepsWorkingWithoutTheTables()
    {
        TempDatabase fixture;
        // The fixture's own connection is closed first, so that it does not stay open for writing
        // across the change of permissions.
        fixture.closeConnection();
        QFile::setPermissions(fixture.filePath(), QFile::ReadOwner);
        const QString folder = QFileInfo(fixture.filePath()).absolutePath();
        // The folder loses its write permission too, because SQLite puts its journal file next to
        // the database.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // As root permissions do not hold: the file and its folder are made
        // immutable instead, where the file system allows it.
        bool immutable = false;
        // Runs on each way out, the returns inside QSKIP and a failed QVERIFY included, and before
        // the fixture is destroyed, since it is declared later. The immutable flag has to go
        // first: while it is set, the permissions cannot be changed back.
        const auto restore = qScopeGuard([&] {
            if (immutable)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), fixture.filePath(), folder});
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(fixture.filePath(), QFile::ReadOwner | QFile::WriteOwner);
        });
        // Asks in two ways, because the permission bits can say no where opening still succeeds.
        // Opening with ReadWrite does not truncate the file.
        const auto writable = [&] {
            return QFileInfo(fixture.filePath()).isWritable() || QFile(fixture.filePath()).open(QIODevice::ReadWrite);
        };
#ifndef Q_OS_WIN
        // QProcess::execute gives a negative number when chattr cannot be started and a non-zero
        // exit code when it fails. Either leaves immutable false, and if the file is still
        // writable the test is skipped below.
        if (writable())
            immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), fixture.filePath(), folder}) == 0;
#endif
        // Under Wine a read-only file still opens for writing.
        if (writable())
            QSKIP("the file stays writable here");
        db::Connection conn;
        RuleStore store(open(conn, fixture));
        QVERIFY(!store.hasTables());
        QCOMPARE(store.teacherRules(kZhou), TeacherRules());
        try {
            store.createTables();
            QFAIL("tables were added to a read-only file");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::ReadOnly);
            QVERIFY(!e.userMessage().isEmpty());
        }
        QVERIFY(!store.hasTables());
    }

    // Who is free is also who may teach then: a period never taught, or a
    // whole day for the day's question; a period rather not is no refusal.
    void freeTeachersLeaveOutTheUnavailable()
    {
        TempDatabase fixture;
        for (const QString &name : {kZhou, kLi})
            QVERIFY(fixture.exec("insert into teacher values (?, ?, ?)", {name, QVariant(), QVariant()}));
        db::Connection conn;
        RuleStore store(open(conn, fixture));
        // Makes a new Clashes object on each call, so the answer cannot rest on anything an
        // earlier one had read before a rule was saved. Period 0 asks about the whole day.
        const auto names = [&](int weekday, int period) {
            QStringList free;
            for (const clashes::FreeTeacher &f : clashes::Clashes(conn).freeTeachers(weekday, period))
                free << f.teacher;
            return free;
        };
        QCOMPARE(names(2, 3), (QStringList{kZhou, kLi})); // without the tables, as before
        store.createTables();
        // Ten slots, from Tuesday's first period to its tenth: 1, 6, 11 and so on up to 46.
        BusyWeek tuesday;
        for (int p = 1; p <= kPeriods; ++p)
            tuesday.set(slotOf(2, p));
        store.saveTeacherRules(QStringLiteral("周明远 "), {}, {tuesday, slotSet({slotOf(3, 1)}), 0, -1});
        store.saveTeacherRules(kLi, {}, {slotSet({slotOf(2, 3)}), {}, 0, -1});
        // Tuesday's period 3 is closed to both teachers. In period 4 李华 is back, since that rule
        // closes a single slot.
        QCOMPARE(names(2, 3), QStringList());
        QCOMPARE(names(2, 4), QStringList{kLi});
        QCOMPARE(names(2, 0), QStringList{kLi}); // 李四 still teaches that day
        QCOMPARE(names(3, 1), (QStringList{kZhou, kLi}));
    }

    // What the office stored is what 自动排课 arranges by: 周明远 never on
    // Monday, 1.1's days without holes.
    void theSolverArrangesByTheStoredRules()
    {
        TempDatabase fixture;
        for (const QString &name : {kZhou, kLi})
            QVERIFY(fixture.exec("insert into teacher values (?, ?, ?)", {name, QVariant(), QVariant()}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"1.1", kMath, kZhou}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"1.1", kChinese, kLi}));
        db::Connection conn;
        open(conn, fixture);
        ClassPlanStore plans(conn);
        plans.createTable();
        // An entry holds the subject, the lessons a week and the maximum a day, so 1.1 needs ten
        // lessons with no more than two of a subject on one day.
        plans.savePlan("1.1", {{kMath, 5, 2}, {kChinese, 5, 2}});
        RuleStore rules(conn);
        rules.createTables();
        BusyWeek monday;
        for (int p = 1; p <= kPeriods; ++p)
            monday.set(slotOf(1, p));
        rules.saveTeacherRules(kZhou, {}, {monday, {}, 2, -1});
        rules.saveNoHoles("1.1", false, true);
        rules.saveSubjectRules(kChinese, {}, {DayPart::Morning, 0, false});
        const BlockedSlots meeting{QStringLiteral("语文教研活动"), {kChinese}, slotSet({slotOf(3, 1), slotOf(3, 2)})};
        rules.saveBlocked(meeting.name, std::nullopt, meeting);

        const SolverInput in = readArrangement(conn, Scope::Grade, "1");
        QCOMPARE(in.classes.size(), 1);
        QVERIFY(in.classes.first().noHoles);
        QCOMPARE(in.teacherRules.value(domain::nameKey(kZhou)).unavailable, monday);
        QCOMPARE(in.teacherRules.value(domain::nameKey(kZhou)).maxPerDay, 2);
        QCOMPARE(in.subjectRules.value(domain::nameKey(kChinese)).part, DayPart::Morning);
        QCOMPARE(in.blocked.size(), 1);
        // 李华 has no rule saved under that name. The two closed slots come from the group's block,
        // because 李华 teaches its subject in 1.1.
        QCOMPARE(in.closedTo(kLi), meeting.when);

        const SolveResult result = solve(in);
        QVERIFY2(result.proposed(), qPrintable(result.unmetText()));
        // No lesson was placed beforehand, so the filled slots alone make up the week of 1.1.
        const Week &week = result.proposals.first().filled;
        for (int s = 0; s < kSlots; ++s) {
            if (monday.test(s))
                QVERIFY2(week[s] != kMath, qPrintable(QStringLiteral("数学 at slot %1").arg(s)));
            if (meeting.when.test(s))
                QVERIFY2(week[s] != kChinese, qPrintable(QStringLiteral("语文 at slot %1").arg(s)));
        }
        // Bit p - 1 of mask stands for period p. Periods 1 to 3 give 7, which passes; periods 2
        // and 3 give 6, whose lowest bit is missing, so the day starts late; periods 1 and 3 give
        // 5, which has a gap.
        for (int d = 1; d <= kWeekdays; ++d) {
            unsigned mask = 0;
            int mathThatDay = 0;
            for (int p = 1; p <= kPeriods; ++p) {
                if (!week[slotOf(d, p)].isEmpty())
                    mask |= 1u << (p - 1);
                mathThatDay += week[slotOf(d, p)] == kMath;
            }
            QVERIFY2(mask == 0 || (mask & 1u), qPrintable(QStringLiteral("day %1 starts late").arg(d)));
            QCOMPARE(gapsOf(mask), 0);
            QVERIFY(mathThatDay <= 2);
        }
    }

    // 语文教研活动 keeps every 语文 teacher free on Wednesday morning, also
    // one who has 语文 only in a class outside the arrangement: 李四 teaches
    // 1.1 数学 and 2.1 语文, and 1.1's 数学 stays off Wednesday morning.
    void aGroupsBlockBindsItsTeachersWhereverTheyTeachIt()
    {
        TempDatabase fixture;
        QVERIFY(fixture.exec("insert into teacher values (?, ?, ?)", {kLi, QVariant(), QVariant()}));
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"1.1", kMath, kLi}));
        // This class is not arranged below, yet its row is what makes 李华 a 语文 teacher.
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {"2.1", kChinese, kLi}));
        db::Connection conn;
        open(conn, fixture);
        ClassPlanStore plans(conn);
        plans.createTable();
        // Ten 数学 at most two a day: the search would use Wednesday morning
        // if it were open (the cost wants mornings).
        plans.savePlan("1.1", {{kMath, 10, 2}});
        RuleStore rules(conn);
        rules.createTables();
        BusyWeek wednesdayMorning;
        for (int p = 1; p <= 4; ++p)
            wednesdayMorning.set(slotOf(3, p));
        const BlockedSlots meeting{QStringLiteral("语文教研活动"), {kChinese}, wednesdayMorning};
        rules.saveBlocked(meeting.name, std::nullopt, meeting);

        const SolverInput in = readArrangement(conn, Scope::Class, "1.1");
        QCOMPARE(in.closedTo(kLi), wednesdayMorning);
        const SolveResult result = solve(in);
        QVERIFY2(result.proposed(), qPrintable(result.unmetText()));
        const Week &week = result.proposals.first().filled;
        // Ten lessons at two a day need all five weekdays, so Wednesday must have two as well, and
        // with its morning closed they have to land in periods 5 to 10.
        int math = 0;
        for (int s = 0; s < kSlots; ++s) {
            math += week[s] == kMath;
            QVERIFY2(!(wednesdayMorning.test(s) && week[s] == kMath),
                     qPrintable(QStringLiteral("数学 at slot %1").arg(s)));
        }
        QCOMPARE(math, 10);
    }
};

// The test class has Q_OBJECT in a .cpp file, so the code moc generates for it has to be included
// here, after the class is defined.
QTEST_GUILESS_MAIN(TestRuleStore)
#include "tst_rulestore.moc"
