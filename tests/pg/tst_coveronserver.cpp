#include "SeatFixture.h"

#include "cover/Calendar.h"
#include "cover/Cover.h"
#include "data/Transaction.h"

#include <future>

using namespace cover;

namespace {

const QDate kMonday(2027, 3, 1);

// 张老师 teaches 数学 in 1.1 on Monday 1 and Wednesday 2; 王老师 teaches
// 语文 in 1.1 on Monday 2; 李老师 is free on Monday.
void fillSchool(seattest::School &school)
{
    for (const QString name : {"张老师", "李老师", "王老师"})
        school.exec("insert into teacher values (?, ?, ?)", {name, QVariant(), QVariant()});
    for (const QStringList &row : QList<QStringList>{{"1.1", "数学", "张老师"}, {"1.1", "语文", "王老师"},
                                                     {"2.1", "数学", "李老师"}})
        school.exec("insert into trclass values (?, ?, ?)", {row[0], row[1], row[2]});
    for (const QVariantList &row : QList<QVariantList>{{"1.1", 1, 1, "数学"}, {"1.1", 3, 2, "数学"},
                                                       {"1.1", 1, 2, "语文"}, {"2.1", 2, 1, "数学"}})
        school.exec("insert into classarray values (?, ?, ?, ?)", row);
}

OpenLesson mondayFirst()
{
    return {kMonday, domain::Lesson("1.1", "数学", 1, 1, "张老师")};
}

} // namespace

// The calendar and the covers kept with the school, on the file and on the
// server alike; two seats never cover one lesson twice.
class TestCoverOnServer : public QObject
{
    Q_OBJECT

private slots:
    void calendarAndCoversKept_data() { seattest::engines(); }
    void calendarAndCoversKept()
    {
        QFETCH(QString, engine);
        seattest::School school(engine);
        fillSchool(school);
        auto here = school.seat();
        auto there = school.seat();
        CoverStore covers(*here), otherCovers(*there);
        QVERIFY(!covers.hasTables());
        // Without the tables the week still gives the open lessons.
        QCOMPARE(covers.openLessons({0, "张老师", kMonday, kMonday.addDays(6), {}, "病假"}).size(), 2);
        covers.createTables();
        QVERIFY(covers.hasTables() && otherCovers.hasTables());

        CalendarStore calendar(*here);
        std::array<BellTime, 10> bells{};
        bells[0] = {QTime(8, 0), QTime(8, 45)};
        calendar.save({QDate(2027, 2, 22), QDate(2027, 7, 2), true}, bells,
                      {{QDate(2027, 3, 3), 0, "校庆"}, {QDate(2027, 3, 6), 3, "调课"}});
        const CalendarStore::AsRead read = CalendarStore(*there).read();
        QCOMPARE(read.term, (Term{QDate(2027, 2, 22), QDate(2027, 7, 2), true}));
        QCOMPARE(read.bells[0], (BellTime{QTime(8, 0), QTime(8, 45)}));
        QCOMPARE(read.days.size(), 2);
        QCOMPARE(read.days.first().note, "校庆");
        // The holiday's Wednesday lesson is not open; the Saturday taught as
        // Wednesday is.
        const Absence week = covers.recordAbsence({0, "张老师", kMonday, kMonday.addDays(6), {}, "病假"});
        QCOMPARE(otherCovers.absences(kMonday, kMonday).value(0), week);
        QList<QDate> dates;
        for (const OpenLesson &open : otherCovers.openLessons(week))
            dates << open.date;
        QCOMPARE(dates, (QList<QDate>{kMonday, QDate(2027, 3, 6)}));

        // Both seats read the lesson open; the second to assign is refused.
        QVERIFY(!covers.assignmentOf(mondayFirst()) && !otherCovers.assignmentOf(mondayFirst()));
        const Assignment made = covers.assign(mondayFirst(), CoverKind::Teacher, "李老师");
        QVERIFY_THROWS_EXCEPTION(CoverTaken, otherCovers.assign(mondayFirst(), CoverKind::StudyHall));
        QVERIFY_THROWS_EXCEPTION(CoverTaken, otherCovers.swap(mondayFirst(), {2, "语文", "王老师"}));
        QCOMPARE(school.rows("select count(*) from coverassign").value(0).value(0).toInt(), 1);
        QCOMPARE(otherCovers.counts(kMonday, kMonday.addDays(6)),
                 (QList<CoverCount>{{"张老师", 0, 1}, {"李老师", 1, 0}}));

        // Taken back, the other seat swaps it; this seat's undo of its own
        // cover is then refused, and the other's undo takes both rows.
        covers.undo(made);
        covers.recordAbsence({0, "张老师", kMonday, kMonday, {1}, "事假"});
        school.exec("delete * from coverabsence where iid = ?", {week.id});
        const QList<SwapOption> options = otherCovers.swapOptions(mondayFirst());
        QCOMPARE(options, (QList<SwapOption>{{2, "语文", "王老师"}}));
        const Assignment swapped = otherCovers.swap(mondayFirst(), options[0]);
        QCOMPARE(covers.assignmentOf(mondayFirst())->swapPeriod, 2);
        QVERIFY_THROWS_EXCEPTION(db::DbError, covers.undo(made));
        otherCovers.undo(swapped);
        QCOMPARE(school.rows("select count(*) from coverassign").value(0).value(0).toInt(), 0);
    }

    // A seat that assigns while another holds the cover lock waits for it,
    // then finds the lesson covered: one cover, the second refused.
    void theSecondSeatWaitsAndIsRefused()
    {
        seattest::School school(QStringLiteral("server"));
        fillSchool(school);
        auto first = school.seat();
        CoverStore(*first).createTables();
        CoverStore(*first).recordAbsence({0, "张老师", kMonday, kMonday, {}, "病假"});
        std::optional<db::Transaction> holding(std::in_place, *first);
        first->session().lockUnit(QStringLiteral("cover"));
        first->Execute(QStringLiteral("insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent,"
                                      " ikind, ccover, cnote) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {"2027-03-01", 1, 1, "1.1", "数学", "张老师", 0, "李老师", ""});

        auto second = school.seat();
        std::future<QString> refused = std::async(std::launch::async, [&second] {
            try {
                CoverStore(*second).assign(mondayFirst(), CoverKind::Teacher, "王老师");
                return QStringLiteral("assigned");
            } catch (const CoverTaken &e) {
                return e.userMessage();
            } catch (const db::DbError &e) {
                return QStringLiteral("other error: ") + e.userMessage();
            }
        });
        // The second seat is waiting for the lock, not done.
        QTRY_VERIFY_WITH_TIMEOUT(school.rows("select count(*) from pg_stat_activity where datname = current_database()"
                                             " and wait_event_type = 'Lock'")
                                         .value(0)
                                         .value(0)
                                         .toInt()
                                     == 1,
                                 20000);
        QCOMPARE(refused.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        holding->commit();
        holding.reset();
        QCOMPARE(refused.get(), "2027-03-01 第1节 1.1班 数学 已由其他座位安排了代课，本次没有保存。请刷新后再看。");
        QCOMPARE(school.rows("select ccover from coverassign order by iid"), (seattest::Rows{{"李老师"}}));
    }
};

QTEST_GUILESS_MAIN(TestCoverOnServer)
#include "tst_coveronserver.moc"
