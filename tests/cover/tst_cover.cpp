/*
 * Checks the school calendar, the recording of absences and covers, lesson swaps, counts and the
 * printed cover sheet, against one small school whose week is fixed. Most tests build their own
 * School, record an absence, derive the open lessons or name one by hand, and then assign, swap or
 * undo through the store. Where two seats compete, a second connection on the same folder plays
 * the other seat, and what each had read before the other wrote decides the result. The sheet
 * tests need no database: they lay out lists of assignments made in memory. Results are mostly
 * turned into short strings, so one comparison covers content and order.
 */
#include "TempDatabase.h"

#include "cover/Calendar.h"
#include "PdfText.h"

#include "cover/Cover.h"
#include "cover/CoverSheet.h"
#include "data/Connection.h"

#include <QtTest>

#include <numeric>

using namespace cover;

namespace {

const QString kZhang = QStringLiteral("张老师");
const QString kMath = QStringLiteral("数学");
// A Monday, in the second week of the term. Dates given as offsets from it rely on that.
const QDate kMonday(2027, 3, 1);

// 张老师 teaches 数学 in 1.1 (Monday 1, Wednesday 2) and 1.2 (Monday 3,
// Friday 1). At Monday 1: 李老师 teaches 数学 elsewhere, 王老师 teaches 1.1,
// 钱老师 and 孙老师 are teaching, 赵老师 and 周老师 are free, 吴老师 is away
// (periods 1-2). The term starts on Monday 22 February; in the week of
// 1 March the Wednesday is a holiday and the Saturday is taught as Friday.
void fillSchool(TempDatabase &fixture)
{
    // The order matters: suggestions that are otherwise equal, and the rows of the counts, are
    // expected in staff order.
    const QStringList staff = {kZhang, "李老师", "王老师", "钱老师", "孙老师", "赵老师", "周老师", "吴老师"};
    for (const QString &name : staff)
        QVERIFY(fixture.exec("insert into teacher values (?, ?, ?)", {name, QVariant(), QVariant()}));
    // Class, subject and teacher. The week below stores no teacher, so who gives a lesson follows
    // from its class and subject through these rows.
    const QList<QStringList> teachers = {{"1.1", kMath, kZhang},  {"1.2", kMath, kZhang},  {"2.1", kMath, "李老师"},
                                         {"1.1", "语文", "王老师"}, {"2.1", "物理", "钱老师"}, {"4.1", "化学", "孙老师"},
                                         {"3.1", "英语", "赵老师"}, {"5.1", "音乐", "周老师"}, {"5.2", "美术", "吴老师"}};
    for (const QStringList &row : teachers)
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {row[0], row[1], row[2]}));
    // Class, weekday, period and subject. Class 1.1 has just two lessons on Monday, 数学 at 1 and 语文
    // at 2, and the swap tests rest on that pair.
    const QList<QVariantList> week = {{"1.1", 1, 1, kMath}, {"1.2", 1, 3, kMath},  {"1.1", 3, 2, kMath},
                                      {"1.2", 5, 1, kMath}, {"2.1", 2, 1, kMath},  {"1.1", 1, 2, "语文"},
                                      {"2.1", 1, 1, "物理"}, {"4.1", 1, 1, "化学"}, {"3.1", 4, 5, "英语"}};
    for (const QVariantList &row : week)
        QVERIFY(fixture.exec("insert into classarray values (?, ?, ?, ?)", row));
}

void fillCalendar(db::Connection &connection)
{
    // The tables have to exist before the term and the special days can be saved.
    CoverStore(connection).createTables();
    CalendarStore calendar(connection);
    calendar.saveTerm({QDate(2027, 2, 22), QDate(2027, 7, 2), true});
    // The number is the weekday whose lessons are taught on that date: 5 makes the Saturday a
    // Friday, and 0 means no lessons. The later date is given first, so reading back by date shows
    // that the store sorts them.
    calendar.saveSpecialDays({{QDate(2027, 3, 6), 5, "调课"}, {QDate(2027, 3, 3), 0, "校庆"}});
}

// Database and open connection for one test. Members are destroyed in reverse order, so the
// connection closes before the temporary database beneath it is removed; swapping the two
// declarations would turn that round.
struct School
{
    TempDatabase fixture;
    db::Connection connection;

    School()
    {
        fillSchool(fixture);
        connection.Open(db::windowConnectionString(fixture.folder()));
        fillCalendar(connection);
    }
};

// The open lesson most tests use: class 1.1, 数学, weekday 1, period 1. It is built by hand, so it
// can be passed to the store without first deriving it from an absence.
OpenLesson mondayFirst()
{
    return {kMonday, domain::Lesson("1.1", kMath, 1, 1, kZhang)};
}

// Prints the lesson's weekday beside the date, since the two differ on a make-up day: Saturday 6
// March taught as Friday gives "03-06 w5 p1 1.2".
QString describe(const QList<OpenLesson> &lessons)
{
    QStringList parts;
    for (const OpenLesson &open : lessons)
        parts << QStringLiteral("%1 w%2 p%3 %4").arg(open.date.toString("MM-dd")).arg(open.lesson.weekday)
                     .arg(open.lesson.period).arg(open.lesson.classCode);
    return parts.join("; ");
}

// One option reads as period, subject and teacher of the lesson to swap with, such as "2 语文 王老师";
// no options give an empty string.
QString describe(const QList<SwapOption> &options)
{
    QStringList parts;
    for (const SwapOption &o : options)
        parts << QStringLiteral("%1 %2 %3").arg(o.period).arg(o.subject, o.teacher);
    return parts.join("; ");
}

QString rowsOf(const exporting::TableData &table)
{
    QStringList rows;
    for (const QStringList &row : table.rows)
        rows << row.join('|');
    return rows.join('\n');
}

// Keeps only the order of the teachers, which is what the ranking is judged by.
QStringList names(const QList<Suggestion> &suggestions)
{
    QStringList list;
    for (const Suggestion &s : suggestions)
        list << s.teacher;
    return list;
}

} // namespace

class TestCover : public QObject
{
    Q_OBJECT

private slots:
    void termWeeks_data()
    {
        QTest::addColumn<bool>("alternating");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        QTest::addColumn<QString>("parity");
        // The term starts on a Wednesday: its week runs Monday to Sunday.
        QTest::newRow("first day") << true << QDate(2027, 2, 24) << 1 << "单周";
        QTest::newRow("first Sunday") << true << QDate(2027, 2, 28) << 1 << "单周";
        QTest::newRow("second Monday") << true << QDate(2027, 3, 1) << 2 << "双周";
        // Weeks count from Monday 22 February. 16 June is 114 days later, and 114 / 7 leaves 16
        // whole weeks, so it falls in week 17, an odd one.
        QTest::newRow("week 17") << true << QDate(2027, 6, 16) << 17 << "单周";
        // Tuesday lies in the same calendar week as the first day but before it, so it has week 0
        // and no parity.
        QTest::newRow("before the term") << true << QDate(2027, 2, 23) << 0 << "";
        QTest::newRow("after the term") << true << QDate(2027, 7, 3) << 0 << "";
        // The week is still counted when weeks do not alternate; only the parity is empty.
        QTest::newRow("weeks not alternating") << false << QDate(2027, 3, 1) << 2 << "";
    }
    void termWeeks()
    {
        QFETCH(bool, alternating);
        QFETCH(QDate, date);
        QFETCH(int, week);
        QFETCH(QString, parity);
        const Term term{QDate(2027, 2, 24), QDate(2027, 7, 2), alternating};
        QCOMPARE(CalendarStore::termWeek(term, date), week);
        QCOMPARE(CalendarStore::weekParity(term, date), parity);
    }

    // A database without the calendar and cover tables must stay readable: the term is a default
    // one, no day is special, and reading creates nothing.
    void withoutTheTablesTheWeekIsMondayToFriday()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        db::Connection connection;
        connection.Open(db::windowConnectionString(fixture.folder()));
        CoverStore store(connection);
        QVERIFY(!store.hasTables());
        QCOMPARE(CalendarStore(connection).term(), Term{});
        // The absence is passed directly, not recorded. Without a holiday the week holds all four
        // lessons: Monday 1 and 3, Wednesday 2 and Friday 1.
        QCOMPARE(store.openLessons({0, kZhang, kMonday, kMonday.addDays(6), {}, "病假"}).size(), 4);
        QVERIFY(store.counts(kMonday, kMonday).isEmpty());
        // The schema itself is asked, so a table created by one of the reads above would be found.
        QVERIFY(fixture.scalar("select count(*) from sqlite_master where name like 'cal%' or name like 'cover%'")
                    .toInt() == 0);
        store.createTables();
        QVERIFY(store.hasTables());
    }

    void calendarIsStoredAndChecked()
    {
        School school;
        CalendarStore calendar(school.connection);
        QCOMPARE(calendar.term(), (Term{QDate(2027, 2, 22), QDate(2027, 7, 2), true}));
        QCOMPARE(calendar.specialDays().first().date, QDate(2027, 3, 3)); // by date
        // Only the first and last periods get times. The eight unset ones must be accepted and
        // come back unset.
        std::array<BellTime, 10> bells{};
        bells[0] = {QTime(8, 0), QTime(8, 45)};
        bells[9] = {QTime(16, 30), QTime(17, 15)};
        calendar.saveBellTimes(bells);
        QCOMPARE(calendar.bellTimes(), bells);
        // Period 2 would end five minutes before it begins, so the whole save is refused, the
        // valid periods with it.
        bells[1] = {QTime(9, 0), QTime(8, 55)};
        QVERIFY_THROWS_EXCEPTION(CalendarError, calendar.saveBellTimes(bells));
        QVERIFY_THROWS_EXCEPTION(CalendarError, calendar.saveTerm({QDate(2027, 3, 1), QDate(2027, 2, 1), false}));
        // A make-up day can follow Monday to Friday; 6 is out of range.
        QVERIFY_THROWS_EXCEPTION(CalendarError, calendar.saveSpecialDays({{QDate(2027, 3, 6), 6, {}}}));
        // The same date may not appear twice, here as a make-up day and as a holiday.
        QVERIFY_THROWS_EXCEPTION(CalendarError,
                                 calendar.saveSpecialDays({{QDate(2027, 3, 6), 5, {}}, {QDate(2027, 3, 6), 0, {}}}));
        // Refused saves left what was there.
        QCOMPARE(calendar.bellTimes()[1], BellTime{});
        // Still the two days from fillCalendar: a refused save must not clear the old list first.
        QCOMPARE(calendar.specialDays().size(), 2);
    }

    void openLessons_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // An empty list means the whole day, not no periods.
        QTest::addColumn<QList<int>>("periods");
        QTest::addColumn<QString>("expected");
        // Wednesday 3 March is a holiday, so its lesson drops out, and Saturday the 6th repeats
        // Friday's lesson. The result is again four lessons, but not the four of an ordinary week.
        QTest::newRow("week with a holiday and a make-up day")
            << kMonday << QDate(2027, 3, 7) << QList<int>{}
            << "03-01 w1 p1 1.1; 03-01 w1 p3 1.2; 03-05 w5 p1 1.2; 03-06 w5 p1 1.2";
        QTest::newRow("some periods only") << kMonday << QDate(2027, 3, 7) << QList<int>{3, 4} << "03-01 w1 p3 1.2";
        QTest::newRow("the holiday alone") << QDate(2027, 3, 3) << QDate(2027, 3, 3) << QList<int>{} << "";
        QTest::newRow("an ordinary Wednesday")
            << QDate(2027, 3, 10) << QDate(2027, 3, 10) << QList<int>{} << "03-10 w3 p2 1.1";
        QTest::newRow("a weekend not made up") << QDate(2027, 3, 13) << QDate(2027, 3, 14) << QList<int>{} << "";
    }
    void openLessons()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, periods);
        QFETCH(QString, expected);
        School school;
        CoverStore store(school.connection);
        // The blanks around the name are removed before it is matched and stored, as the returned
        // absence shows.
        const Absence absence = store.recordAbsence({0, QStringLiteral(" 张老师 "), from, to, periods, "公差"});
        QCOMPARE(absence.teacher, kZhang);
        QCOMPARE(describe(store.openLessons(absence)), expected);
        // The list read back holds exactly the returned absence, so what recordAbsence returns
        // matches what it stored.
        QCOMPARE(store.absences(from, to), QList<Absence>{absence});
    }

    // Four inputs are refused in turn: a teacher not on the staff, an end before the start, period
    // 11 in a day of ten, and a reason that is not accepted. The empty list at the end shows that
    // none left a row behind.
    void absenceIsChecked()
    {
        School school;
        CoverStore store(school.connection);
        QVERIFY_THROWS_EXCEPTION(CalendarError, store.recordAbsence({0, "无此人", kMonday, kMonday, {}, "病假"}));
        QVERIFY_THROWS_EXCEPTION(CalendarError,
                                 store.recordAbsence({0, kZhang, kMonday, kMonday.addDays(-1), {}, "病假"}));
        QVERIFY_THROWS_EXCEPTION(CalendarError, store.recordAbsence({0, kZhang, kMonday, kMonday, {11}, "病假"}));
        QVERIFY_THROWS_EXCEPTION(CalendarError, store.recordAbsence({0, kZhang, kMonday, kMonday, {}, "旅游"}));
        QVERIFY(store.absences(kMonday, kMonday).isEmpty());
    }

    void ranking_data()
    {
        QTest::addColumn<QString>("setup");
        // 0 sets no limit.
        QTest::addColumn<int>("dailyMaximum");
        QTest::addColumn<QStringList>("expected");
        // Never 张老师 (away), 钱老师 and 孙老师 (teaching) or 吴老师 (away then).
        QTest::newRow("subject, then class, then staff order")
            << "" << 0 << QStringList{"李老师", "王老师", "赵老师", "周老师"};
        // Without earlier covers 赵老师 stands before 周老师 by staff order. One cover this term puts
        // 赵老师 behind.
        QTest::newRow("fewest covers so far this term")
            << "赵 covered before" << 0 << QStringList{"李老师", "王老师", "周老师", "赵老师"};
        // 李老师 is taken at that period by the other cover, so the teacher of class 1.1 moves up to
        // first place.
        QTest::newRow("covering another lesson then")
            << "李 covers 孙" << 0 << QStringList{"王老师", "赵老师", "周老师"};
        // 王老师 already teaches 语文 at Monday 2, one lesson that day, so a maximum of 1 leaves no
        // room for a cover. The other three have no lesson on Monday.
        QTest::newRow("daily maximum") << "" << 1 << QStringList{"李老师", "赵老师", "周老师"};
    }
    void ranking()
    {
        QFETCH(QString, setup);
        QFETCH(int, dailyMaximum);
        QFETCH(QStringList, expected);
        School school;
        CoverStore store(school.connection);
        store.recordAbsence({0, kZhang, kMonday, kMonday, {}, "病假"});
        store.recordAbsence({0, "吴老师", kMonday, kMonday, {1, 2}, "事假"});
        // 24 February is in the term but on another day, so this cover weighs on the term's total
        // and not on Monday's load. No absence is recorded for that date, and assign does not ask
        // for one.
        if (setup == "赵 covered before")
            store.assign({QDate(2027, 2, 24), domain::Lesson("1.2", kMath, 3, 2, kZhang)}, CoverKind::Teacher, "赵老师");
        if (setup == "李 covers 孙") {
            // The absence makes the 化学 lesson at the same period open, so that 李老师 can be given
            // it.
            store.recordAbsence({0, "孙老师", kMonday, kMonday, {}, "培训"});
            store.assign({kMonday, domain::Lesson("4.1", "化学", 1, 1, "孙老师")}, CoverKind::Teacher, "李老师");
        }
        const QList<Suggestion> suggestions = store.suggestions(mondayFirst(), dailyMaximum);
        QCOMPARE(names(suggestions), expected);
        // The reasons shown to the user must agree with the flags: subject and class are mentioned
        // exactly when the flag is set, and being free is mentioned for everyone offered.
        for (const Suggestion &s : suggestions) {
            QVERIFY(s.reasons.contains("此时无课"));
            QCOMPARE(s.reasons.contains("任教数学"), s.sameSubject);
            QCOMPARE(s.reasons.contains("任教1.1班"), s.sameClass);
        }
        QCOMPARE(suggestions.first().sameSubject, setup != "李 covers 孙");
    }

    void awayOnlyInTheirPeriods()
    {
        School school;
        CoverStore store(school.connection);
        store.recordAbsence({0, "吴老师", kMonday, kMonday, {1, 2}, "事假"});
        // Same day but period 3, outside the absence for periods 1 and 2, so 吴老师 may be offered
        // here and not for the first period.
        const OpenLesson third{kMonday, domain::Lesson("1.2", kMath, 1, 3, kZhang)};
        QVERIFY(names(store.suggestions(third)).contains("吴老师"));
        QVERIFY(!names(store.suggestions(mondayFirst())).contains("吴老师"));
    }

    void assignRefusesWhoCannotCover_data()
    {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("message");
        QTest::newRow("teaching") << "钱老师" << "钱老师 此时在 2.1班 上 物理，不能代课。";
        QTest::newRow("away") << "吴老师" << "吴老师 此时请假（事假），不能代课。";
        QTest::newRow("not on the staff") << "无此人" << "教师名单中没有“无此人”。";
    }
    void assignRefusesWhoCannotCover()
    {
        QFETCH(QString, teacher);
        QFETCH(QString, message);
        School school;
        CoverStore store(school.connection);
        store.recordAbsence({0, "吴老师", kMonday, kMonday, {1, 2}, "事假"});
        // Caught by hand because the text shown to the user is compared, not just the type. QFAIL
        // leaves the test if assign accepts the teacher.
        try {
            store.assign(mondayFirst(), CoverKind::Teacher, teacher);
            QFAIL("the cover was recorded");
        } catch (const CoverRefused &e) {
            QCOMPARE(e.userMessage(), message);
        }
        // A refusal must leave the lesson open.
        QVERIFY(!store.assignmentOf(mondayFirst()));
    }

    void anotherSeatAssignedMeanwhile()
    {
        School school;
        db::Connection other;
        other.Open(db::windowConnectionString(school.fixture.folder()));
        CoverStore here(school.connection), there(other);
        // Both seats read the lesson open and its suggestions.
        QVERIFY(!here.assignmentOf(mondayFirst()) && !there.assignmentOf(mondayFirst()));
        QCOMPARE(names(there.suggestions(mondayFirst())).first(), "李老师");
        here.assign(mondayFirst(), CoverKind::Teacher, "李老师");
        try {
            there.assign(mondayFirst(), CoverKind::Teacher, "王老师");
            QFAIL("the lesson was covered twice");
        } catch (const CoverTaken &e) {
            // The kind is Stale, which sets a change made elsewhere apart from other database
            // errors.
            QCOMPARE(e.kind(), db::DbError::Kind::Stale);
            QCOMPARE(e.userMessage(), "2027-03-01 第1节 1.1班 数学 已由其他座位安排了代课，本次没有保存。请刷新后再看。");
        }
        // The first seat's cover is the only row; the second neither adds to it nor replaces it.
        QCOMPARE(school.fixture.scalar("select count(*) from coverassign").toInt(), 1);
        QCOMPARE(there.assignmentOf(mondayFirst())->coverTeacher, "李老师");
        // Once covered, the teacher is not offered for another lesson then.
        const OpenLesson sun{kMonday, domain::Lesson("4.1", "化学", 1, 1, "孙老师")};
        QVERIFY(!names(there.suggestions(sun)).contains("李老师"));
    }

    // Each entry reads given/received. In the week 张老师 has three lessons looked after, two by
    // teachers and one as a study hall, and the earlier cover on 24 February makes the fourth of
    // the term.
    void counts_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the week") << kMonday << QDate(2027, 3, 7) << "张老师 0/3, 李老师 1/0, 王老师 1/0";
        QTest::newRow("the month before")
            << QDate(2027, 2, 1) << QDate(2027, 2, 28) << "张老师 0/1, 赵老师 1/0";
        QTest::newRow("the term") << QDate(2027, 2, 22) << QDate(2027, 7, 2)
                                  << "张老师 0/4, 李老师 1/0, 王老师 1/0, 赵老师 1/0";
        // The study hall counts as received by the absent teacher, though nobody gave it.
        QTest::newRow("one day") << QDate(2027, 3, 5) << QDate(2027, 3, 5) << "张老师 0/1";
        QTest::newRow("nothing then") << QDate(2027, 4, 1) << QDate(2027, 4, 30) << "";
    }
    void counts()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        School school;
        CoverStore store(school.connection);
        const Absence absence = store.recordAbsence({0, kZhang, kMonday, QDate(2027, 3, 7), {}, "病假"});
        // Four lessons, in date and period order: Monday 1, Monday 3, Friday 1 and the make-up
        // Saturday. The last stays unassigned, which is why the week counts 3 and not 4.
        const QList<OpenLesson> open = store.openLessons(absence);
        store.assign(open[0], CoverKind::Teacher, "李老师");
        store.assign(open[1], CoverKind::Teacher, "王老师");
        store.assign(open[2], CoverKind::StudyHall, {}, "班长看管");
        store.assign({QDate(2027, 2, 24), domain::Lesson("1.2", kMath, 3, 2, kZhang)}, CoverKind::Teacher, "赵老师");
        QStringList parts;
        for (const CoverCount &c : store.counts(from, to))
            parts << QStringLiteral("%1 %2/%3").arg(c.teacher).arg(c.given).arg(c.received);
        QCOMPARE(parts.join(", "), expected);
    }

    // 王老师's 语文 (1.1, Monday 2) is the class's other lesson that Monday.
    void swapOptions_data()
    {
        // The periods 张老师 is away on Monday; an empty list is the whole day. A swap needs each
        // teacher to be free and present at the other's period.
        QTest::addColumn<QList<int>>("absentPeriods");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // Away only at period 1, 张老师 can take over period 2 while 王老师 moves to period 1.
        QTest::newRow("back for period 2") << QList<int>{1} << "" << "2 语文 王老师";
        // Away at period 2 as well, 张老师 cannot give the lesson in exchange.
        QTest::newRow("away all day") << QList<int>{} << "" << "";
        QTest::newRow("the other teacher away then") << QList<int>{1} << "王 away" << "";
        QTest::newRow("the other teacher covering then") << QList<int>{1} << "王 covers 孙" << "";
        QTest::newRow("the absent teacher covering at period 2") << QList<int>{1} << "张 covers at 2" << "";
        QTest::newRow("the other lesson covered already") << QList<int>{1} << "语文 covered" << "";
        QTest::newRow("the open lesson covered already") << QList<int>{1} << "数学 covered" << "";
    }
    void swapOptions()
    {
        QFETCH(QList<int>, absentPeriods);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        School school;
        CoverStore store(school.connection);
        store.recordAbsence({0, kZhang, kMonday, kMonday, absentPeriods, "病假"});
        if (setup == "王 away")
            store.recordAbsence({0, "王老师", kMonday, kMonday, {1}, "事假"});
        if (setup == "王 covers 孙") {
            store.recordAbsence({0, "孙老师", kMonday, kMonday, {}, "培训"});
            store.assign({kMonday, domain::Lesson("4.1", "化学", 1, 1, "孙老师")}, CoverKind::Teacher, "王老师");
        }
        if (setup == "张 covers at 2") {
            // Nothing in the planted week can be covered at Monday 2 apart from class 1.1's own
            // lesson, so a 物理 lesson of 钱老师 is added. Covering it keeps 张老师 busy exactly when the
            // exchange would take place.
            QVERIFY(school.fixture.exec("insert into classarray values ('2.1', 1, 2, '物理')"));
            store.recordAbsence({0, "钱老师", kMonday, kMonday, {2}, "培训"});
            store.assign({kMonday, domain::Lesson("2.1", "物理", 1, 2, "钱老师")}, CoverKind::Teacher, kZhang);
        }
        if (setup == "数学 covered")
            store.assign(mondayFirst(), CoverKind::Merged);
        if (setup == "语文 covered") {
            // Away at period 2 only, so 王老师 would be present at period 1, unlike in the case where
            // the other teacher is away then.
            store.recordAbsence({0, "王老师", kMonday, kMonday, {2}, "事假"});
            store.assign({kMonday, domain::Lesson("1.1", "语文", 1, 2, "王老师")}, CoverKind::StudyHall);
        }
        QCOMPARE(describe(store.swapOptions(mondayFirst())), expected);
    }

    void swapRecordedCountedAndUndone()
    {
        School school;
        CoverStore store(school.connection);
        store.recordAbsence({0, kZhang, kMonday, kMonday, {1}, "病假"});
        const QList<SwapOption> options = store.swapOptions(mondayFirst());
        QCOMPARE(options.size(), 1);
        // Returns the half that belongs to the open lesson; the other half is stored as an
        // assignment of its own.
        const Assignment made = store.swap(mondayFirst(), options[0], "学生已知");
        QCOMPARE(made.kind, CoverKind::Swap);
        QCOMPARE(made.coverTeacher, "王老师");
        QCOMPARE(made.swapPeriod, 2);
        // Both lessons are recorded, each naming the other.
        const std::optional<Assignment> first = store.assignmentOf(mondayFirst());
        QVERIFY(first);
        // The stored row must match the returned one in the period swapped with and in the link to
        // its partner.
        QCOMPARE(first->swapPeriod, 2);
        QCOMPARE(first->partnerId, made.partnerId);
        // One swap gives two rows on the sheet. Teachers change places between them, each note
        // names the other's period, and the user's remark follows in both.
        QCOMPARE(rowsOf(coverSheetTable(kMonday, kMonday, store.assignments(kMonday, kMonday))),
                 "2027-03-01|1|1.1|数学|张老师|王老师|调课：与第2节互换；学生已知\n"
                 "2027-03-01|2|1.1|语文|王老师|张老师|调课：与第1节互换；学生已知");
        // 王老师 now teaches at period 1: not offered for another lesson then.
        store.recordAbsence({0, "孙老师", kMonday, kMonday, {}, "培训"});
        QVERIFY(!names(store.suggestions({kMonday, domain::Lesson("4.1", "化学", 1, 1, "孙老师")})).contains("王老师"));
        // The rule holds on saving as well as in the suggestions, so a choice made from an older
        // list is refused too.
        QVERIFY_THROWS_EXCEPTION(CoverRefused, store.assign({kMonday, domain::Lesson("4.1", "化学", 1, 1, "孙老师")},
                                                            CoverKind::Teacher, "王老师"));
        // A swap is no cover: neither teacher is counted.
        QVERIFY(store.counts(kMonday, kMonday).isEmpty());
        // The lesson cannot be covered again, nor swapped twice.
        QVERIFY_THROWS_EXCEPTION(CoverTaken, store.assign(mondayFirst(), CoverKind::StudyHall));
        // The option was read before the swap was recorded, so it is out of date here.
        QVERIFY_THROWS_EXCEPTION(CoverTaken, store.swap(mondayFirst(), options[0]));
        // Undoing one half removes both rows. If the partner stayed, period 2 would still count as
        // swapped and the option below would not come back.
        store.undo(made);
        QCOMPARE(school.fixture.scalar("select count(*) from coverassign").toInt(), 0);
        QCOMPARE(describe(store.swapOptions(mondayFirst())), "2 语文 王老师");
    }

    // Another seat changed something after this one read the option: the
    // swap is refused and nothing is written.
    void swapRefusedWhenChangedMeanwhile_data()
    {
        // Picks what the other seat does between the reading of the option and the swap.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("the lesson swapped elsewhere")
            << "swapped" << "2027-03-01 第1节 1.1班 数学 已由其他座位安排了代课，本次没有保存。请刷新后再看。";
        QTest::newRow("the other lesson covered")
            << "covered" << "2027-03-01 第2节 1.1班 语文 已由其他座位安排了代课，本次没有保存。请刷新后再看。";
        QTest::newRow("the week changed") << "week" << "1.1班 第2节的课已经改动，不能调课。请刷新后再看。";
        QTest::newRow("the other teacher now away")
            << "away" << "不能与第2节调课：王老师 第1节请假（事假）。";
    }
    void swapRefusedWhenChangedMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        School school;
        db::Connection other;
        other.Open(db::windowConnectionString(school.fixture.folder()));
        CoverStore here(school.connection), there(other);
        here.recordAbsence({0, kZhang, kMonday, kMonday, {1}, "病假"});
        // The option is read now and used only after the other seat's change below.
        const QList<SwapOption> options = here.swapOptions(mondayFirst());
        QCOMPARE(options.size(), 1);
        int rows = 0;
        if (change == "swapped") {
            // The other seat reads its own option. A swap writes two rows, so two must remain at
            // the end.
            there.swap(mondayFirst(), there.swapOptions(mondayFirst()).value(0));
            rows = 2;
        } else if (change == "covered") {
            there.recordAbsence({0, "王老师", kMonday, kMonday, {2}, "事假"});
            there.assign({kMonday, domain::Lesson("1.1", "语文", 1, 2, "王老师")}, CoverKind::StudyHall);
            rows = 1;
        } else if (change == "week") {
            // The lesson at Monday 2 becomes 数学 in place of 语文, so the subject and teacher in the
            // option no longer describe it.
            QVERIFY(school.fixture.exec("update classarray set csjname = '数学' where cclasscode = '1.1' and itimew = 1"
                                        " and itimen = 2"));
        } else {
            there.recordAbsence({0, "王老师", kMonday, kMonday, {1}, "事假"});
        }
        try {
            here.swap(mondayFirst(), options[0]);
            QFAIL("the swap was recorded");
        } catch (const db::DbError &e) {
            // All four changes are reported with the same kind; only the message tells them apart.
            QCOMPARE(e.kind(), db::DbError::Kind::Stale);
            QCOMPARE(e.userMessage(), message);
        }
        // Only the other seat's rows are there. Half a swap would show as one row too many.
        QCOMPARE(school.fixture.scalar("select count(*) from coverassign").toInt(), rows);
    }

    void dayTitles_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("title");
        // The term starts on Monday 22 February, its weeks alternate.
        QTest::newRow("an ordinary Monday") << kMonday << "2027-03-01 星期一 第2周 双周";
        // The day keeps its own weekday name, with the day it is taught as in brackets. Its week
        // number and parity are those of its real date.
        QTest::newRow("a make-up Saturday") << QDate(2027, 3, 6) << "2027-03-06 星期六（按星期五上课） 第2周 双周";
        QTest::newRow("a holiday") << QDate(2027, 3, 3) << "2027-03-03 星期三（放假） 第2周 双周";
        // Outside the term the title ends after the weekday, with no week or parity.
        QTest::newRow("before the term") << QDate(2027, 2, 1) << "2027-02-01 星期一";
    }
    void dayTitles()
    {
        QFETCH(QDate, date);
        QFETCH(QString, title);
        School school;
        QCOMPARE(dayTitle(CalendarStore(school.connection).read(), date), title);
    }

    void listPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("perPage");
        // Capacities are asked of the layout itself, so the cases stay on the page boundaries if
        // row heights or margins change. The first page and the later ones are asked for
        // separately.
        const int first = coverSheetPages(kMonday, kMonday, {}).rowsOnFirstPage();
        const int next = coverSheetPages(kMonday, kMonday, {}).rowsPerPage();
        // An empty list still makes one page, with no rows on it.
        QTest::newRow("none: the headings once") << 0 << QList<int>{0};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("a full first page") << first << QList<int>{first};
        QTest::newRow("one more") << first + 1 << QList<int>{first, 1};
        QTest::newRow("three pages") << first + next + 2 << QList<int>{first, next, 2};
    }
    void listPages()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, perPage);
        QList<Assignment> covers;
        // Ten periods fill a day before the next begins: row 23 falls on the third day, period 4.
        for (int i = 0; i < rows; ++i)
            covers.append({i + 1, {kMonday.addDays(i / 10), domain::Lesson("1.1", kMath, 1, i % 10 + 1, kZhang)},
                           CoverKind::Teacher, "李老师", {}, 0, 0});
        const ListPages pages = coverSheetPages(kMonday, kMonday.addDays(6), covers);
        QCOMPARE(pages.pageLayout().pageSize().id(), QPageSize::A4);
        QCOMPARE(pages.pageLayout().orientation(), QPageLayout::Portrait);
        // Checked before the loop, which indexes perPage by page and would run past its end if
        // there were more pages than expected.
        QCOMPARE(pages.pageCount(), perPage.size());
        QList<int> seen;
        for (int page = 0; page < pages.pageCount(); ++page) {
            // The bottom of the page's last row is measured in the last of the seven columns. 842
            // is the height of A4 in points, and 0.01 allows for rounding.
            QCOMPARE(pages.rowsOnPage(page).size(), perPage[page]);
            seen += pages.rowsOnPage(page);
            // Every row inside the paper, above the foot.
            if (!pages.rowsOnPage(page).isEmpty())
                QVERIFY(pages.cellRect(page, perPage[page] - 1, 6).bottom() < 842 - 42 - 18 + 0.01);
        }
        // Parentheses make a list of that many elements; braces would make a list holding the one
        // number. Filled with 0, 1, 2 and so on, it shows that every row appears once and in order
        // over all pages.
        QList<int> all(rows);
        std::iota(all.begin(), all.end(), 0);
        QCOMPARE(seen, all);
    }

    // The printed sheet holds the rows and repeats the headings on every
    // page; a hostile note stays text in the CSV.
    void sheetPrintedAndExported()
    {
        QList<Assignment> covers;
        // Three rows more than the first page holds, so the sheet runs to a second page whatever
        // the row height.
        const int rows = coverSheetPages(kMonday, kMonday, {}).rowsOnFirstPage() + 3;
        // Each row has its own class, 1.1, 2.1 and so on, so the last can be looked for on the
        // second page. Only the first row is a study hall, with no teacher and a note that begins
        // like a formula.
        for (int i = 0; i < rows; ++i)
            covers.append({i + 1, {kMonday, domain::Lesson(QStringLiteral("%1.1").arg(i + 1), kMath, 1, 1, kZhang)},
                           i == 0 ? CoverKind::StudyHall : CoverKind::Teacher, i == 0 ? QString() : "李老师",
                           i == 0 ? "=HYPERLINK(\"x\"), 班长" : QString(), 0, 0});
        QTemporaryDir dir;
        const ListPages pages = coverSheetPages(kMonday, kMonday, covers);
#ifndef Q_OS_WIN
        // Read back by poppler, which a Windows build's suite cannot start.
        const QString pdf = dir.filePath("代课单.pdf");
        const exporting::ExportResult written = exporting::writePdf(pages, pdf);
        QVERIFY2(written.ok(), qPrintable(written.message));
        // The extracted text ends each page with a form feed. Splitting there gives one part a
        // page, and the empty part after the last is skipped.
        const QStringList text = pdfText(pdf).split('\f', Qt::SkipEmptyParts);
        QCOMPARE(text.size(), 2);
        QVERIFY(text[0].contains("代课安排表") && text[0].contains("2027-03-01"));
        QVERIFY(text[0].contains("自习"));
        for (const QString &page : text)
            QVERIFY(page.contains("请假教师") && page.contains("代课教师") && page.contains("备注"));
        QVERIFY(text[1].contains(QStringLiteral("%1.1").arg(rows)));
        QVERIFY(text[1].contains("第 2 页，共 2 页"));
#endif

        const QString csv = dir.filePath("代课单.csv");
        QVERIFY(exporting::writeTableCsv(pages.table(), csv).ok());
        QFile file(csv);
        // Opened without the Text flag, so the carriage returns stay and the line ends can be
        // checked as well.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding of the Chinese text.
        QCOMPARE(lines.value(0), QByteArray("\xEF\xBB\xBF日期,节次,班级,科目,请假教师,代课教师,备注\r"));
        // The note gets an apostrophe in front so that a spreadsheet takes it as text and not as a
        // formula. It also holds a comma and quotes, so the field is quoted and its inner quotes
        // are doubled.
        QCOMPARE(lines.value(1), QByteArray("2027-03-01,1,1.1,数学,张老师,自习,\"'=HYPERLINK(\"\"x\"\"), 班长\"\r"));
        // The heading, the rows, and the empty piece after the final line end.
        QCOMPARE(lines.size(), rows + 2); // the last line end
    }

    // A name written otherwise than on the staff list counts for the
    // teacher on it; one no longer on the list comes after, by name.
    void countsByTheStaffList()
    {
        School school;
        QVERIFY(school.fixture.exec("insert into teacher values ('Amy Li', null, null)"));
        // Written straight into the table, so names can be stored in spellings that differ from
        // the staff list. The bound values are period, absent teacher, kind and covering teacher.
        const QString insert = "insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind,"
                               " ccover, cnote) values ('2027-03-01', 1, ?, '1.1', '数学', ?, ?, ?, '')";
        // Full-width letters with a blank at the end; the next row is in capitals. Both must be
        // counted for Amy Li, giving 2.
        QVERIFY(school.fixture.exec(insert, {1, kZhang, 0, "ａｍｙ ｌｉ "}));
        QVERIFY(school.fixture.exec(insert, {2, kZhang, 0, "AMY LI"}));
        // No covering teacher, so this adds only a received lesson for someone no longer on the
        // list.
        QVERIFY(school.fixture.exec(insert, {3, "离职老师", 1, ""}));
        QVERIFY(school.fixture.exec(insert, {4, kZhang, 0, "丁老师"}));
        // Kind 3 counts for neither side: 王老师 is missing from the result, and 张老师 has 3 received
        // from periods 1, 2 and 4.
        QVERIFY(school.fixture.exec(insert, {5, kZhang, 3, "王老师"}));
        CoverStore store(school.connection);
        // The two on the staff list come first, in its order, then the two others by name.
        QCOMPARE(store.counts(kMonday, kMonday),
                 (QList<CoverCount>{{kZhang, 0, 3}, {"Amy Li", 2, 0}, {"丁老师", 1, 0}, {"离职老师", 0, 1}}));
    }

    void undoTakesBackWhatThisSeatRecorded()
    {
        School school;
        db::Connection other;
        other.Open(db::windowConnectionString(school.fixture.folder()));
        CoverStore store(school.connection), there(other);
        const Absence absence = store.recordAbsence({0, kZhang, kMonday, kMonday, {}, "病假"});
        const QList<OpenLesson> open = store.openLessons(absence);
        const Assignment first = store.assign(open[0], CoverKind::Teacher, "李老师");
        // A merged class needs no covering teacher, only the note.
        const Assignment second = store.assign(open[1], CoverKind::Merged, {}, "与1.1合班");
        // Takes back the second cover alone; the first is still there afterwards.
        store.undo(second);
        QVERIFY(!store.assignmentOf(open[1]));
        QCOMPARE(store.assignments(kMonday, kMonday).size(), 1);
        // Another seat took the first back and gave it to someone else: this
        // seat's undo is refused, naming the lesson, and changes nothing.
        there.undo(first);
        // The lesson is covered again, but by another assignment than the one this seat holds. An
        // undo that looked only at the lesson would delete the other seat's work.
        there.assign(open[0], CoverKind::Teacher, "王老师");
        try {
            store.undo(first);
            QFAIL("a cover recorded elsewhere was taken back");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::Stale);
            // Only the beginning of the message is compared: the lesson and what happened to it.
            QVERIFY2(e.userMessage().startsWith("2027-03-01 第1节 1.1班 数学 的代课安排已被其他座位撤销或改动"),
                     qPrintable(e.userMessage()));
        }
        // The other seat's cover is still in place after the refused undo.
        QCOMPARE(store.assignmentOf(open[0])->coverTeacher, "王老师");
    }
};

QTEST_MAIN(TestCover)
#include "tst_cover.moc"
