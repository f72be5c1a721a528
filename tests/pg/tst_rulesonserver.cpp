#include "SeatFixture.h"

#include "clashes/Clashes.h"
#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"
#include "domain/School.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "planning/LessonLockStore.h"
#include "planning/RuleStore.h"

using namespace planning;

// The arranging rules on a server seat: the tables come with the office's
// consent there too, read and written with the same statements, refused as
// stale when another seat changed them first, and read by the arrangement
// and 空闲教师查询.
class TestRulesOnServer : public QObject
{
    Q_OBJECT

private slots:
    // The class plans and the locked lessons, made with the office's consent,
    // kept and read back in the order entered, on the file and on a server.
    void plansAndLocksKept_data() { seattest::engines(); }
    void plansAndLocksKept()
    {
        QFETCH(QString, engine);
        seattest::School school(engine);
        for (const QString code : {"1.1", "1.2"})
            school.exec("insert into trclass values (?, ?, ?)", {code, "数学", "周明远"});
        auto a = school.seat();
        auto b = school.seat();
        ClassPlanStore plansA(*a), plansB(*b);
        QVERIFY(!plansA.hasTable());
        plansA.createTable();
        QVERIFY(plansB.hasTable());
        const QList<PlanEntry> plan{{QStringLiteral("语文"), 6, 2}, {QStringLiteral("数学"), 5, 1}, {QStringLiteral("Art"), 1, 1}};
        plansA.savePlan(QStringLiteral("1.1"), plan);
        QCOMPARE(plansB.planOf(QStringLiteral("1.1")), plan);
        QCOMPARE(plansB.copyPlanToGrade(QStringLiteral("1.1")), QStringList{QStringLiteral("1.2")});
        QCOMPARE(plansA.allPlans().value(foldName(QStringLiteral("1.2"))), plan);
        QCOMPARE(plansA.plannedClasses(), (QStringList{QStringLiteral("1.1"), QStringLiteral("1.2")}));

        LessonLockStore locksA(*a), locksB(*b);
        QVERIFY(!locksA.hasTable());
        locksA.createTable();
        const ClassLocks locks{{slotOf(3, 7), QStringLiteral("数学")}, {slotOf(1, 1), QStringLiteral("语文")}};
        locksA.write({{QStringLiteral("1.1"), {}, locks}});
        QCOMPARE(locksB.all().value(foldName(QStringLiteral("1.1"))), locks);
        // Another seat's change since it read is refused, and nothing written.
        QVERIFY_THROWS_EXCEPTION(domain::StaleChange, locksB.write({{QStringLiteral("1.1"), {}, {}}}));
        QCOMPARE(locksA.all().value(foldName(QStringLiteral("1.1"))), locks);
    }

    void rulesKeptAndReadOnTheServer()
    {
        seattest::School school(QStringLiteral("server"));
        const QString zhou = QStringLiteral("周明远"), li = QStringLiteral("李华");
        school.exec("insert into teacher values (?, ?, ?)", {zhou, QVariant(), QVariant()});
        school.exec("insert into teacher values (?, ?, ?)", {li, QVariant(), QVariant()});
        school.exec("insert into trclass values (?, ?, ?)", {"1.1", "数学", zhou});
        auto a = school.seat();
        auto b = school.seat();
        RuleStore seatA(*a), seatB(*b);
        QVERIFY(!seatA.hasTables());
        // A look-only role made before the rules, and one made after them.
        const QString before = QStringLiteral("rulelook_%1").arg(QCoreApplication::applicationPid());
        const QString after = QStringLiteral("rulelook2_%1").arg(QCoreApplication::applicationPid());
        auto admin = pg::PgSession::open(school.server()->conninfo());
        pg::createLookOnlyRole(*admin, before);
        QCOMPARE(seatA.teacherRules(zhou), TeacherRules());
        QCOMPARE(clashes::Clashes(*a).freeTeachers(3, 5).size(), 2);
        seatA.createTables();
        QVERIFY(seatB.hasTables());

        BusyWeek wednesday;
        for (int p = 5; p <= kPeriods; ++p)
            wednesday.set(slotOf(3, p));
        const TeacherRules rules{wednesday, {}, 4, 2};
        const TeacherRules readByB = seatB.teacherRules(QStringLiteral("周明远 "));
        seatA.saveTeacherRules(zhou, {}, rules);
        QCOMPARE(seatB.teacherRules(QStringLiteral("周明远 ")), rules);
        QVERIFY_THROWS_EXCEPTION(domain::StaleChange, seatB.saveTeacherRules(zhou, readByB, {}));
        QCOMPARE(seatA.teacherRules(zhou), rules);

        seatA.saveNoHoles("1.1", false, true);
        seatA.saveBlocked(QStringLiteral("教研活动"), std::nullopt,
                          BlockedSlots{QStringLiteral("教研活动"), {QStringLiteral("数学")}, wednesday});
        const SolverInput in = readArrangement(*b, Scope::Class, "1.1");
        QCOMPARE(in.teacherRules.value(domain::nameKey(zhou)), rules);
        QVERIFY(in.classes.first().noHoles);
        QCOMPARE(in.blocked.size(), 1);
        const QList<clashes::FreeTeacher> free = clashes::Clashes(*b).freeTeachers(3, 5);
        QCOMPARE(free.size(), 1);
        QCOMPARE(free.first().teacher, li);

        // The role made before the rules may not read them: its seat looks
        // and lists free teachers as without them, and is not stopped. One
        // made (or made again) once they are there reads them.
        pg::createLookOnlyRole(*admin, after);
        {
            auto look = school.seat(QStringLiteral("provider=PostgreSQL; server=") + school.server()->asUser(before));
            QCOMPARE(RuleStore(*look).teacherRules(zhou), TeacherRules());
            QCOMPARE(clashes::Clashes(*look).freeTeachers(3, 5).size(), 2);
            auto reads = school.seat(QStringLiteral("provider=PostgreSQL; server=") + school.server()->asUser(after));
            QCOMPARE(RuleStore(*reads).teacherRules(zhou), rules);
            QCOMPARE(clashes::Clashes(*reads).freeTeachers(3, 5).size(), 1);
        }
        admin->execute(QStringLiteral("drop owned by %1; drop role %1; drop owned by %2; drop role %2").arg(before, after));
    }
};

QTEST_GUILESS_MAIN(TestRulesOnServer)
#include "tst_rulesonserver.moc"
