/*
 * Checks the clash and free-teacher answers of clashes::Clashes against a temporary school
 * database. init() makes a new database for each test run, the test fills it with the sample
 * school or with planted lessons, and open() then connects a Clashes object to it. Results are
 * turned into short strings and compared with lists written by hand or with Reference, which works
 * out the same rules from the stored rows in plain loops. Further tests count
 * SchoolPicture::readsMade() to see when the school is read anew and when the kept picture serves,
 * and follow commits, open transactions and a replaced file. The last ones cover progress reports,
 * stopping a read and the order of class codes.
 */
#include "Fixture.h"
#include "RecordingUi.h"
#include "SampleSchool.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "clashes/Clashes.h"
#include "clashes/SchoolPicture.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Transaction.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <memory>

using clashes::Clashes;
using clashes::Lesson;
using clashes::SubjectTeacher;

namespace {

// "teacher|weekday|period|1.1 数学,1.2 数学"
QStringList describeClashes(const QList<clashes::SchoolClash> &rows)
{
    // Rows and lessons keep the order they came in, so a comparison of these strings checks the
    // sorting as well as the content.
    QStringList out;
    for (const clashes::SchoolClash &c : rows) {
        QStringList lessons;
        for (const Lesson &l : c.lessons)
            lessons << l.classCode + QLatin1Char(' ') + l.subject;
        out << QStringLiteral("%1|%2|%3|%4").arg(c.teacher).arg(c.weekday).arg(c.period).arg(lessons.join(u','));
    }
    return out;
}

QStringList describeLessons(const QList<Lesson> &lessons)
{
    QStringList out;
    for (const Lesson &l : lessons)
        out << l.classCode + QLatin1Char(' ') + l.subject;
    return out;
}

// "teacher day week"
QStringList describeFree(const QList<clashes::FreeTeacher> &rows)
{
    QStringList out;
    for (const clashes::FreeTeacher &t : rows)
        out << QStringLiteral("%1 %2 %3").arg(t.teacher).arg(t.lessonsThatDay).arg(t.lessonsThatWeek);
    return out;
}

// In the sample school this teacher has 数学 in both 1.1 and 1.2 on weekday 2, period 1. It is the
// school's single clash, and many of the tests below are built round it.
const QString kZhou = QStringLiteral("周明远");

// The engine's case-blind comparison folds ASCII letters only.
QString asciiFolded(const QString &text)
{
    // Adding 32 takes 'A' (65) to 'a' (97). QString::toLower() would also fold letters beyond
    // ASCII, and the reference would then match names that the engine keeps apart.
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return out;
}

// The rules worked out from the stored rows by hand: the staff once per
// name trimmed (first entry's spelling and place), a lesson a trclass row
// meeting a classarray row of its class and subject, each lesson once.
struct Reference
{
    struct Staff
    {
        QString name;
        // Being a set of folded keys, it holds a lesson once however often it is stored:
        // "1.1|English|3|2" and "1.1|english|3|2" both become "1.1|english|3|2".
        QSet<QString> lessons; // "class|subject|weekday|period", folded
    };
    QList<Staff> staff; // in staff order

    explicit Reference(TempDatabase &db)
    {
        // Maps a trimmed, folded name to its index in staff, so that assignments in any ASCII case
        // find the same entry.
        QHash<QString, int> byKey;
        for (const QVariantList &row : db.rows(QStringLiteral("select cTrName from teacher order by rowid"))) {
            const QString name = row.at(0).toString().trimmed();
            // Skipping later entries of a name keeps the first one's spelling and place: with "B",
            // "A", "B " the staff is B, A.
            if (name.isEmpty() || byKey.contains(asciiFolded(name)))
                continue;
            // The size before the append is the index the new entry is about to get, so this line
            // has to come first.
            byKey.insert(asciiFolded(name), int(staff.size()));
            staff.append({name, {}});
        }
        const auto slotRows = db.rows(QStringLiteral("select cclasscode, csjname, itimew, itimen from classarray"));
        for (const QVariantList &t : db.rows(QStringLiteral("select cclasscode, csubject, cteacher from trclass"))) {
            // The assignment's name is folded but not trimmed, unlike the staff name. Names that
            // aren't on the staff list are passed over, so they can never clash or be free.
            const auto who = byKey.constFind(asciiFolded(t.at(2).toString()));
            if (who == byKey.constEnd())
                continue;
            // Assignment and slot meet through class and subject alone. If 1.2 has 数学 under both A
            // and B, each of them gets every 数学 slot of 1.2, whichever planted line the slot came
            // from.
            for (const QVariantList &a : slotRows) {
                if (asciiFolded(a.at(0).toString()) == asciiFolded(t.at(0).toString())
                    && asciiFolded(a.at(1).toString()) == asciiFolded(t.at(1).toString()))
                    staff[*who].lessons.insert(asciiFolded(QStringLiteral("%1|%2|%3|%4").arg(
                        t.at(0).toString(), t.at(1).toString(), a.at(2).toString(), a.at(3).toString())));
            }
        }
    }

    // "teacher|weekday|period|class subject,…" with the lessons folded.
    QStringList clashes() const
    {
        QStringList out;
        for (const Staff &s : staff) {
            // QMap keeps its keys sorted, so the clashes of a teacher come out by weekday and then
            // by period with no sorting of their own.
            QMap<std::pair<int, int>, QList<Lesson>> bySlot;
            for (const QString &lesson : s.lessons) {
                const QStringList f = lesson.split(u'|');
                bySlot[{f.at(2).toInt(), f.at(3).toInt()}].append({f.at(0), f.at(1)});
            }
            for (auto it = bySlot.begin(); it != bySlot.end(); ++it) {
                // One lesson in a slot is no clash. Two subjects of the same class in one slot are
                // two entries here and do count as one.
                if (it->size() < 2)
                    continue;
                // The set gives its lessons in no fixed order, so they're sorted for a stable
                // text. classLess() giving different answers in the two directions means that the
                // classes differ in rank and it decides; otherwise the subject does.
                std::sort(it->begin(), it->end(), [](const Lesson &a, const Lesson &b) {
                    if (domain::classLess(a.classCode, b.classCode) != domain::classLess(b.classCode, a.classCode))
                        return domain::classLess(a.classCode, b.classCode);
                    return a.subject < b.subject;
                });
                out << QStringLiteral("%1|%2|%3|%4").arg(s.name).arg(it.key().first).arg(it.key().second)
                           .arg(describeLessons(*it).join(u','));
            }
        }
        return out;
    }

    // "teacher day week" of the staff free then.
    QStringList free(int weekday, int period) const
    {
        QStringList out;
        for (const Staff &s : staff) {
            // Counts all the teacher's lessons on that weekday, at whatever period. The week's
            // figure is the size of the set, so lessons on a weekday such as 6 are in it too.
            int day = 0;
            bool busy = false;
            for (const QString &lesson : s.lessons) {
                const QStringList f = lesson.split(u'|');
                if (f.at(2).toInt() != weekday)
                    continue;
                ++day;
                // Period 0 asks about the whole day, so a single lesson on that weekday makes the
                // teacher busy.
                busy = busy || period == 0 || f.at(3).toInt() == period;
            }
            if (!busy)
                out << QStringLiteral("%1 %2 %3").arg(s.name).arg(day).arg(s.lessons.size());
        }
        return out;
    }
};

// The clash rows with their lessons folded, to set beside the reference.
QStringList folded(const QList<clashes::SchoolClash> &rows)
{
    // Folds class and subject but leaves the teacher's name alone, so the spelling taken from the
    // staff list is still compared. The lessons aren't sorted again: their order is part of the
    // check.
    QStringList out;
    for (const clashes::SchoolClash &c : rows) {
        QList<Lesson> lessons;
        for (const Lesson &l : c.lessons)
            lessons.append({asciiFolded(l.classCode), asciiFolded(l.subject)});
        out << QStringLiteral("%1|%2|%3|%4").arg(c.teacher).arg(c.weekday).arg(c.period).arg(describeLessons(lessons).join(u','));
    }
    return out;
}

// A school of odd rows, the same every run: names with blanks, in other
// cases, twice, blank, or off the list; classes and subjects in other cases;
// rows stored twice; slots outside the week.
void plantOddSchool(TempDatabase &db, int staffCount)
{
    // The fixed seed makes the school repeatable. Adding, dropping or moving a call to random
    // changes everything drawn after it.
    QRandomGenerator random(20261222);
    QStringList names;
    for (int i = 0; i < staffCount; ++i)
        names << QStringLiteral("Teacher%1").arg(i, 3, 10, QLatin1Char('0'));
    QStringList staff;
    for (int i = 0; i < staffCount; ++i) {
        const QString name = names.at(i);
        // The remainder picks the oddity: 1 puts blanks round the name, 2 lists it twice, 3 puts a
        // blank entry beside it. For 4 an even i is listed, such as 4, and an odd one left out,
        // such as 11; the continue there goes on with the loop over the staff.
        switch (i % 7) {
        case 1: staff << QStringLiteral("  ") + name + QStringLiteral("\t"); break;
        case 2: staff << name.toUpper() << name; break; // twice, in two cases
        case 3: staff << QString() << name; break;
        case 4: if (i % 2) continue; staff << name; break; // some never listed
        default: staff << name;
        }
    }
    // Staff order is not name order.
    std::shuffle(staff.begin(), staff.end(), random);
    // A failing QVERIFY returns from this helper alone, not from the test that called it. That is
    // why callers look at QTest::currentTestFailed() afterwards.
    QVERIFY(plantStaff(db, staff));
    const QStringList subjects{"数学", "English", "Art", "体育"};
    QStringList lessons;
    // At least 120 lessons even for a small staff: 12 names would give 36, too few for a crowded
    // week, while 150 names give 450.
    for (int i = 0; i < std::max(staffCount * 3, 120); ++i) {
        QString teacher = names.at(random.bounded(staffCount));
        if (random.bounded(5) == 0)
            teacher = teacher.toLower();
        if (random.bounded(17) == 0)
            teacher = QStringLiteral("Ghost");
        QString classCode = QStringLiteral("%1.%2").arg(1 + random.bounded(3)).arg(1 + random.bounded(12));
        QString subject = subjects.at(random.bounded(subjects.size()));
        if (random.bounded(6) == 0)
            subject = subject.toUpper();
        // About one time in twenty the range runs to 6, so now and then a lesson falls on a
        // weekday outside the week of five days.
        const int weekday = 1 + random.bounded(random.bounded(20) == 0 ? 6 : 5);
        const int period = 1 + random.bounded(3); // crowded: clashes come often
        const QString lesson = QStringLiteral("%1|%2|%3|%4|%5").arg(classCode, subject, teacher).arg(weekday).arg(period);
        lessons << lesson;
        // The repeated line is planted in full, so both its assignment and its slot are stored
        // twice.
        if (random.bounded(9) == 0)
            lessons << lesson;
    }
    QVERIFY(plantLessons(db, lessons));
}

} // namespace

// QtTest runs each private slot as a test, once for each row of its _data() function where there
// is one. All share m_db and m_connection, which are made anew around each run, so no test sees
// the rows of another.
class TestClashes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<db::Connection> m_connection;

    // The Clashes object works through m_connection, so a transaction opened on that connection
    // affects its answers. A second call replaces the connection, and an object from an earlier
    // call must not be used after that. Tests plant their first rows before calling it.
    Clashes open()
    {
        m_connection = std::make_unique<db::Connection>();
        m_connection->Open(db::windowConnectionString(m_db->folder()));
        return Clashes(*m_connection);
    }

    // Class 1.2 of the sample school as the arrangement window shows it.
    void sampleWeek(const QString &classCode, QList<SubjectTeacher> &teachers, std::array<QString, 50> &week)
    {
        // Appends to teachers and sets the filled slots of week, so both should be empty on entry.
        // It reads through the connection of m_db and therefore gives the rows as committed, with
        // other connections' open changes left out.
        for (const QVariantList &row : m_db->rows(
                 QStringLiteral("select csubject, cteacher from trclass where cclasscode = ? order by rowid"),
                 {classCode}))
            teachers.append({row.at(0).toString(), row.at(1).toString()});
        for (const QVariantList &row :
             m_db->rows(QStringLiteral("select itimew, itimen, csjname from classarray where cclasscode = ?"),
                        {classCode}))
            week.at(clashes::slotOf(row.at(0).toInt(), row.at(1).toInt())) = row.at(2).toString();
    }

private slots:
    // QtTest calls this before every test function and every data row.
    void init() { m_db = std::make_unique<TempDatabase>(); }

    void cleanup()
    {
        // Tests that never call open(), such as classCodeOrder(), leave the pointer null. The
        // connection is closed and dropped before m_db, since it has that database's file open.
        if (m_connection)
            m_connection->Close();
        m_connection.reset();
        m_db.reset();
    }

    // Each row holds one rule. Rows for the sample school leave staff and lessons empty, so that
    // planting them adds nothing to it.
    void schoolClashes_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QStringList>("staff");
        QTest::addColumn<QStringList>("lessons");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("sample school: one clash")
            << true << QStringList{} << QStringList{}
            << QStringList{QStringLiteral("周明远|2|1|1.1 数学,1.2 数学")};
        QTest::newRow("triple booking names three classes")
            << false << QStringList{"A"}
            << QStringList{"3.1|数学|A|1|3", "1.2|数学|A|1|3", "2.1|物理|A|1|3", "1.2|数学|A|1|4"}
            << QStringList{QStringLiteral("A|1|3|1.2 数学,2.1 物理,3.1 数学")};
        QTest::newRow("same subject, other teacher")
            << false << QStringList{"A", "B"} << QStringList{"1.1|数学|A|1|1", "1.2|数学|B|1|1"} << QStringList{};
        QTest::newRow("staff name with blanks, stored in other case")
            << false << QStringList{"  Wang\t"} << QStringList{"1.1|English|WANG|3|2", "1.2|English|wang|3|2"}
            << QStringList{"Wang|3|2|1.1 English,1.2 English"};
        QTest::newRow("removed teacher is no clash")
            << false << QStringList{"A"} << QStringList{"1.1|数学|Ghost|1|1", "1.2|数学|Ghost|1|1"} << QStringList{};
        QTest::newRow("identical duplicate rows count once")
            << false << QStringList{"A"} << QStringList{"1.1|数学|A|1|1", "1.1|数学|A|1|1", "1.1|数学|a|1|1"}
            << QStringList{};
        // B has 1.1 and 1.3 together at 1|5 and 2|1, but 1.1 alone at 1|6, which is therefore
        // missing from the answer. B comes before A because the list starts with B; the later "B "
        // doesn't count.
        QTest::newRow("staff order, then weekday, then period; 1.2 before 1.10")
            << false << QStringList{"B", "A", "B "}
            << QStringList{"1.10|数学|A|1|2", "1.2|数学|A|1|2", "1.1|语文|B|2|1", "1.3|语文|B|2|1",
                           "1.1|语文|B|1|5", "1.3|语文|B|1|5", "1.1|语文|B|1|6"}
            << QStringList{"B|1|5|1.1 语文,1.3 语文", "B|2|1|1.1 语文,1.3 语文", "A|1|2|1.2 数学,1.10 数学"};
        QTest::newRow("no lessons at all") << false << QStringList{"A"} << QStringList{} << QStringList{};
    }

    void schoolClashes()
    {
        QFETCH(bool, sample);
        QFETCH(QStringList, staff);
        QFETCH(QStringList, lessons);
        QFETCH(QStringList, expected);
        if (sample)
            fillSampleSchool(m_db->folder());
        QVERIFY(plantStaff(*m_db, staff));
        QVERIFY(plantLessons(*m_db, lessons));
        Clashes clashes = open();
        QCOMPARE(describeClashes(clashes.schoolClashes()), expected);
    }

    void elsewhereAtOneSlot_data()
    {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("classCode");
        QTest::addColumn<QStringList>("expected");
        // The class asked from is left out of the answer. Asked from 2.1, which isn't part of the
        // clash, both lessons are named.
        QTest::newRow("from 1.2") << kZhou << 2 << 1 << "1.2" << QStringList{"1.1 数学"};
        QTest::newRow("from 1.1") << kZhou << 2 << 1 << "1.1" << QStringList{"1.2 数学"};
        QTest::newRow("from another class") << kZhou << 2 << 1 << "2.1" << QStringList{"1.1 数学", "1.2 数学"};
        QTest::newRow("name typed with blanks") << QStringLiteral("  周明远 ") << 2 << 1 << "1.2"
                                                << QStringList{"1.1 数学"};
        QTest::newRow("a period he teaches nowhere else") << kZhou << 2 << 2 << "1.2" << QStringList{};
        QTest::newRow("not on the staff list") << QStringLiteral("王小二") << 2 << 1 << "1.2" << QStringList{};
        QTest::newRow("blank name") << QStringLiteral("  ") << 2 << 1 << "1.2" << QStringList{};
    }

    void elsewhereAtOneSlot()
    {
        QFETCH(QString, teacher);
        QFETCH(int, weekday);
        QFETCH(int, period);
        QFETCH(QString, classCode);
        QFETCH(QStringList, expected);
        fillSampleSchool(m_db->folder());
        Clashes clashes = open();
        QCOMPARE(describeLessons(clashes.elsewhere(teacher, weekday, period, classCode)), expected);
    }

    void removedTeacherNoLongerClashes()
    {
        fillSampleSchool(m_db->folder());
        // Only the staff entry goes; the teacher's assignments and slots stay. The answers must
        // therefore turn on the staff list and not on the lesson rows.
        QVERIFY(m_db->exec(QStringLiteral("delete from teacher where cTrName = ?"), {kZhou}));
        Clashes clashes = open();
        QVERIFY(!clashes.isOnStaff(kZhou));
        QVERIFY(clashes.elsewhere(kZhou, 2, 1, QStringLiteral("1.2")).isEmpty());
        QVERIFY(clashes.schoolClashes().isEmpty());
    }

    // The week of 1.2 as shown, with one change made on screen.
    void weekAsShown_data()
    {
        QTest::addColumn<QString>("subject"); // whose teacher is changed ("" = none)
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<int>("blankSlot"); // -1 = none
        QTest::addColumn<QStringList>("expected"); // "slot teacher subject: elsewhere"

        // Slot 1 is weekday 2, period 1, as slots are counted from 0 along the weekdays.
        const QStringList asStored{"1 周明远 数学: 1.1 数学"};
        QTest::newRow("as stored") << QString() << QString() << -1 << asStored;
        QTest::newRow("teacher typed with blanks") << "数学" << "  周明远 " << -1 << asStored;
        QTest::newRow("changed to a free teacher") << "数学" << "唐一鸣" << -1 << QStringList{};
        QTest::newRow("changed to a name off the staff list") << "数学" << "王小二" << -1 << QStringList{};
        QTest::newRow("subject without a teacher") << "数学" << "" << -1 << QStringList{};
        QTest::newRow("the clashing slot left blank") << QString() << QString() << 1 << QStringList{};
        // 何立群 has 地理 in 2.1 on Tuesday period 1 as well.
        QTest::newRow("changed to a teacher busy elsewhere") << "数学" << "何立群" << -1
                                                             << QStringList{"1 何立群 数学: 2.1 地理"};
    }

    void weekAsShown()
    {
        QFETCH(QString, subject);
        QFETCH(QString, teacher);
        QFETCH(int, blankSlot);
        QFETCH(QStringList, expected);
        fillSampleSchool(m_db->folder());
        QList<SubjectTeacher> teachers;
        std::array<QString, 50> week;
        sampleWeek(QStringLiteral("1.2"), teachers, week);
        // Makes sure the sample class was really loaded. With an empty list, the rows that expect
        // no clash would pass without testing anything.
        QCOMPARE(teachers.size(), 10);
        // The change is made in the list alone, and the database still gives 1.2's 数学 to 周明远. The
        // result shows that the class's own teachers are taken from what is passed in, and those
        // of the other classes from the stored rows.
        for (SubjectTeacher &t : teachers) {
            if (!subject.isEmpty() && t.subject == subject)
                t.teacher = teacher;
        }
        if (blankSlot >= 0)
            week.at(blankSlot).clear();

        Clashes clashes = open();
        QStringList got;
        for (const clashes::SlotClash &c : clashes.weekClashes(QStringLiteral("1.2"), teachers, week))
            got << QStringLiteral("%1 %2 %3: %4").arg(c.slot).arg(c.teacher, c.subject,
                                                           describeLessons(c.elsewhere).join(u','));
        QCOMPARE(got, expected);
    }

    // The check an editing window repeats: each teacher read once, until forget().
    void weekCheckKeepsWhatItRead()
    {
        fillSampleSchool(m_db->folder());
        QList<SubjectTeacher> teachers;
        std::array<QString, 50> week;
        sampleWeek(QStringLiteral("1.2"), teachers, week);
        Clashes clashes = open();
        clashes::WeekCheck check(clashes, QStringLiteral("1.2"));
        auto slotsOf = [](const QList<clashes::SlotClash> &found) {
            QList<int> numbers;
            for (const clashes::SlotClash &c : found)
                numbers << c.slot;
            return numbers;
        };
        QCOMPARE(slotsOf(check.clashes(teachers, week)), QList<int>{1});
        // Ten teachers are read for the first check, and the count stays at ten for the second,
        // which was answered from what had been kept.
        QCOMPARE(check.teachersRead(), 10);
        QCOMPARE(slotsOf(check.clashes(teachers, week)), QList<int>{1});
        QCOMPARE(check.teachersRead(), 10);

        // Rows written meanwhile are seen after forget(), as weekClashes sees them at once.
        QVERIFY(plantLessons(*m_db, {QStringLiteral("2.2|历史|郑佳怡|4|1")}));
        // The planted lesson puts 郑佳怡 in 2.2 on weekday 4, period 1, which is slot 3. The kept
        // answer doesn't show it yet: a WeekCheck notices changes only after forget().
        QCOMPARE(slotsOf(check.clashes(teachers, week)), QList<int>{1});
        QCOMPARE(slotsOf(clashes.weekClashes(QStringLiteral("1.2"), teachers, week)), (QList<int>{1, 3}));
        check.forget();
        QCOMPARE(slotsOf(check.clashes(teachers, week)), (QList<int>{1, 3}));
        // Ten and not twenty: forget() starts the count again along with the reading.
        QCOMPARE(check.teachersRead(), 10);
    }

    // The school read once is kept for the next read, in this window or in
    // another on the same file, and read again as soon as anyone commits a
    // change: never an answer from before the change. (The commit mark
    // itself is tested with either journal in tst_data.)
    void aChangeByAnotherConnectionIsSeenOnTheNextRead_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::newRow("a clash added") << QStringList{"insert into trclass values ('2.2', '历史', '郑佳怡')",
                                                      "insert into classarray values ('2.2', 4, 1, '历史')"};
        QTest::newRow("the clashing teacher removed") << QStringList{"delete from teacher where cTrName = '周明远'"};
        // Moving the lesson of 1.1 from period 1 to 9 leaves 周明远 with 1.2 alone at the old slot,
        // so the clash goes away.
        QTest::newRow("a lesson moved") << QStringList{
            "update classarray set itimen = 9 where cclasscode = '1.1' and itimew = 2 and itimen = 1"};
        QTest::newRow("another teacher for a subject") << QStringList{
            "update trclass set cteacher = '冯若溪' where cclasscode = '1.1' and csubject = '数学'"};
    }

    void aChangeByAnotherConnectionIsSeenOnTheNextRead()
    {
        QFETCH(QStringList, change);
        fillSampleSchool(m_db->folder());
        Clashes clashes = open();
        // These first calls make sure the picture has been read before its reads are counted
        // below.
        const QStringList clashList = describeClashes(clashes.schoolClashes());
        const QStringList free = describeFree(clashes.freeTeachers(2, 1));
        QCOMPARE(folded(clashes.schoolClashes()), Reference(*m_db).clashes());
        QVERIFY(!clashList.isEmpty());

        // Read again, here and from a second window: nothing is read anew.
        const int reads = clashes::SchoolPicture::readsMade();
        QCOMPARE(describeClashes(clashes.schoolClashes()), clashList);
        QCOMPARE(describeFree(clashes.freeTeachers(2, 1)), free);
        db::Connection second;
        second.Open(db::windowConnectionString(m_db->folder()));
        Clashes again(second);
        QCOMPARE(describeClashes(again.schoolClashes()), clashList);
        // The counter is shared by all windows, so an unchanged figure shows that the second
        // connection used the picture read through the first.
        QCOMPARE(clashes::SchoolPicture::readsMade(), reads);

        // Written through the connection of m_db, which neither window uses, so both have to find
        // out about the change from the file.
        for (const QString &statement : change)
            QVERIFY(m_db->exec(statement));
        // Has to be built after the change, because Reference reads the rows once, in its
        // constructor.
        const Reference reference(*m_db);
        for (Clashes *c : {&clashes, &again}) {
            QCOMPARE(folded(c->schoolClashes()), reference.clashes());
            QCOMPARE(describeFree(c->freeTeachers(2, 1)), reference.free(2, 1));
            QCOMPARE(describeFree(c->freeTeachers(4, 0)), reference.free(4, 0));
        }
        // Guards the test itself: a change that altered neither answer would let an outdated
        // picture pass the comparisons above.
        QVERIFY(describeClashes(clashes.schoolClashes()) != clashList
                || describeFree(clashes.freeTeachers(2, 1)) != free);
        // One read for the change, kept for both windows.
        QCOMPARE(clashes::SchoolPicture::readsMade(), reads + 1);

        // The live checks answer from the picture now; the statements, which
        // an open transaction leaves to answer, agree.
        QList<SubjectTeacher> teachers;
        std::array<QString, 50> week;
        sampleWeek(QStringLiteral("1.2"), teachers, week);
        auto described = [&](Clashes &c) {
            QStringList out;
            for (const clashes::SlotClash &found : c.weekClashes(QStringLiteral("1.2"), teachers, week))
                out << QStringLiteral("%1 %2 %3").arg(found.slot).arg(found.teacher, describeLessons(found.elsewhere).join(u','));
            out << describeLessons(c.elsewhere(kZhou, 2, 1, QStringLiteral("1.2")));
            out << QString::number(c.isOnStaff(kZhou));
            return out;
        };
        // Taken before the transaction opens, since from then on the same questions go to the
        // statements and there would be nothing to compare them with.
        const QStringList fromPicture = described(clashes);
        QCOMPARE(clashes::SchoolPicture::readsMade(), reads + 1);
        db::Transaction transaction(*m_connection);
        QCOMPARE(described(clashes), fromPicture);
    }

    // This window's own change, not yet committed, shows in its reads; rolled
    // back, the picture kept from before stands again.
    void anOpenTransactionReadsItsOwnChange()
    {
        fillSampleSchool(m_db->folder());
        Clashes clashes = open();
        const QStringList before = describeClashes(clashes.schoolClashes());
        QVERIFY(!before.isEmpty());
        const int reads = clashes::SchoolPicture::readsMade();
        {
            // The inner block ends the transaction without a commit, which rolls the deletion back
            // before the checks that follow.
            db::Transaction transaction(*m_connection);
            m_connection->Execute(QStringLiteral("delete from teacher where cTrName = ?"), {kZhou});
            QVERIFY(clashes.schoolClashes().isEmpty());
            QVERIFY(!clashes.isOnStaff(kZhou));
        }
        QCOMPARE(describeClashes(clashes.schoolClashes()), before);
        QVERIFY(clashes.isOnStaff(kZhou));
        // No new picture was read, neither for the answers inside the transaction nor after it was
        // rolled back.
        QCOMPARE(clashes::SchoolPicture::readsMade(), reads);
    }

    // Another school's file put in place of this one (a restore) is read as
    // itself by the next window.
    void aFilePutInPlaceIsReadAnew()
    {
#ifdef Q_OS_WIN
        QSKIP("the file's identity on Windows is only that it exists, so a file put in place is noticed by its header "
              "alone; Windows does not let a file the program has open be replaced");
#endif
        fillSampleSchool(m_db->folder());
        {
            Clashes clashes = open();
            QVERIFY(!clashes.schoolClashes().isEmpty());
        }
        TempDatabase other;
        QVERIFY(plantStaff(other, {"Li", "Wang"}));
        QVERIFY(plantLessons(other, {"3.1|Art|Li|5|2", "3.2|Art|li|5|2", "3.3|Art|Wang|1|1"}));
        // All three connections are closed before the rename, so that none still has either file
        // open while one takes the other's place.
        m_connection->Close();
        m_db->closeConnection();
        other.closeConnection();
        // std::rename() puts the file over an existing one on POSIX systems. encodeName() gives
        // the path in the form the file system expects.
        QVERIFY(std::rename(QFile::encodeName(other.filePath()).constData(),
                            QFile::encodeName(m_db->filePath()).constData())
                == 0);
        Clashes clashes = open();
        // Li and li are one teacher, in 3.1 and 3.2 at the same time. Wang has a single lesson, on
        // weekday 1, hence none that day and one in the week.
        QCOMPARE(describeClashes(clashes.schoolClashes()), QStringList{"Li|5|2|3.1 Art,3.2 Art"});
        QCOMPARE(describeFree(clashes.freeTeachers(5, 2)), QStringList{"Wang 0 1"});
    }

    // A file whose rows the columns would not hold as the program writes
    // them (a weekday stored as text, a name as a blob) is answered by the
    // statements, with their own rules.
    void oddlyTypedRowsAreLeftToTheStatements()
    {
        fillSampleSchool(m_db->folder());
        Clashes clashes = open();
        const QStringList before = describeClashes(clashes.schoolClashes());
        // Gives 周明远 a lesson that the odd slots belong to. If the weekday 2.5 were cut to 2, 2.2
        // 历史 would join the clash already standing at weekday 2, period 1, and the list would no
        // longer equal before.
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('2.2', '历史', '周明远')")));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('2.2', '二', 1, '历史')")));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('2.2', 2.5, 1, '历史')")));
        const int reads = clashes::SchoolPicture::readsMade();
        QCOMPARE(describeClashes(clashes.schoolClashes()), before);
        // The attempt that is refused counts as a read. The later calls add none, so the refusal
        // is remembered as long as the file stays the same.
        QCOMPARE(clashes::SchoolPicture::readsMade(), reads + 1);
        // Refused once for that file as it stands: the statements answer.
        QCOMPARE(describeClashes(clashes.schoolClashes()), before);
        // Reference turns weekdays to numbers with toInt(), which gives 0 for 二 and for 2.5. Such
        // lessons count towards the week but to no day.
        QCOMPARE(describeFree(clashes.freeTeachers(2, 1)), Reference(*m_db).free(2, 1));
        QCOMPARE(clashes::SchoolPicture::readsMade(), reads + 1);
    }

    void describeNamesTeacherClassAndSubject()
    {
        // The teacher is named once, and each further lesson adds its own class and subject after
        // a 、.
        QCOMPARE(Clashes::describe(kZhou, {{"1.1", "数学"}}), QStringLiteral("周明远 此时在 1.1班 上 数学"));
        QCOMPARE(Clashes::describe(kZhou, {{"1.1", "数学"}, {"2.1", "物理"}}),
                 QStringLiteral("周明远 此时在 1.1班 上 数学、2.1班 上 物理"));
    }

    void freeTeachers_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("expected");

        // The small school: lessons on Monday and Tuesday only.
        QTest::newRow("a slot with no lessons: everyone")
            << false << 3 << 4 << QStringList{"B 0 3", "A 0 2", "C 0 0"};
        QTest::newRow("Monday period 1") << false << 1 << 1 << QStringList{"C 0 0"};
        QTest::newRow("Monday, all day") << false << 1 << 0 << QStringList{"C 0 0"};
        QTest::newRow("Tuesday period 2") << false << 2 << 2 << QStringList{"A 0 2", "C 0 0"};
        QTest::newRow("Tuesday period 3") << false << 2 << 3 << QStringList{"A 0 2", "C 0 0"};
        // B is free in period 1 but has lessons in periods 2 and 3, which makes 2 that day. With
        // the one on Monday that is 3 in the week, as the lesson in period 2 is stored twice and
        // counted once.
        QTest::newRow("Tuesday period 1") << false << 2 << 1 << QStringList{"B 2 3", "A 0 2", "C 0 0"};
        QTest::newRow("Tuesday, all day") << false << 2 << 0 << QStringList{"A 0 2", "C 0 0"};
        // Busy then: 周明远 (1.1, 1.2), 何立群 (2.1), 冯若溪 (3.2).
        QTest::newRow("sample school, Tuesday period 1")
            << true << 2 << 1
            << QStringList{"林书言 0 15", "陈雨桐 5 15", "赵文博 0 20", "孙晓岚 4 19", "吴志诚 0 20",
                           "郑佳怡 5 20", "高思源 0 20", "许静安 5 20", "唐一鸣 0 5"};
    }

    void freeTeachers()
    {
        QFETCH(bool, sample);
        QFETCH(int, weekday);
        QFETCH(int, period);
        QFETCH(QStringList, expected);
        if (sample) {
            fillSampleSchool(m_db->folder());
        } else {
            // B is on the list twice and counted once; Ghost is not on it.
            QVERIFY(plantStaff(*m_db, {"B", "A", " b", "C"}));
            QVERIFY(plantLessons(*m_db, {"1.1|数学|A|1|1", "1.2|数学|A|1|2", "1.1|语文|B|1|1", "1.1|语文|b|2|2",
                                         "1.1|语文|B|2|2", "1.2|语文|B|2|3", "1.3|体育|Ghost|3|4"}));
        }
        Clashes clashes = open();
        QCOMPARE(describeFree(clashes.freeTeachers(weekday, period)), expected);
    }

    // Each lesson counts once however it is stored: repeated rows, its class
    // or subject in another case, the teacher's name in another case; a row
    // at a weekday outside the week still counts to the week.
    void freeTeachersCountEachLessonOnce_data()
    {
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("busy then") << 3 << 2 << QStringList{"Li 0 0"};
        // The seven planted lines come down to four lessons: English in 1.1 and 1.2 on weekday 3,
        // Art in 1.2 on weekday 4 and Art in 1.3 on weekday 6. Two of them are on weekday 3.
        QTest::newRow("free then, two that day") << 3 << 1 << QStringList{"Wang 2 4", "Li 0 0"};
        QTest::newRow("busy that day") << 4 << 0 << QStringList{"Li 0 0"};
        QTest::newRow("free all day") << 5 << 0 << QStringList{"Wang 0 4", "Li 0 0"};
    }

    void freeTeachersCountEachLessonOnce()
    {
        QFETCH(int, weekday);
        QFETCH(int, period);
        QFETCH(QStringList, expected);
        QVERIFY(plantStaff(*m_db, {"  Wang\t", "Li", "WANG"}));
        QVERIFY(plantLessons(*m_db, {"1.1|English|WANG|3|2", "1.1|english|wang|3|2", "1.1|English|Wang|3|2",
                                     "1.1|English|Wang|3|2", "1.2|English|wang|3|3", "1.2|Art|Wang|4|1",
                                     "1.3|Art|Wang|6|1"}));
        Clashes clashes = open();
        QCOMPARE(describeFree(clashes.freeTeachers(weekday, period)), expected);
    }

    // Read a part of the staff at a time, the school's clashes and free
    // teachers are the ones the rules give for the whole school at once.
    void wholeSchoolReadsFollowTheRules_data()
    {
        QTest::addColumn<int>("staffCount");
        QTest::newRow("fewer names than parts") << 12;
        QTest::newRow("several names a part") << 150;
    }

    void wholeSchoolReadsFollowTheRules()
    {
        QFETCH(int, staffCount);
        plantOddSchool(*m_db, staffCount);
        // The helper's checks can't leave this function by themselves; without this the test would
        // go on with a half-filled school.
        if (QTest::currentTestFailed())
            return;
        const Reference reference(*m_db);
        Clashes clashes = open();
        const QStringList expected = reference.clashes();
        // Makes sure the random school really has clashes, so that the comparison isn't between
        // two nearly empty lists.
        QVERIFY(expected.size() > 3);
        QCOMPARE(folded(clashes.schoolClashes()), expected);
        int calls = 0;
        // Answers true on each call, so it counts the steps and never stops the read. The result
        // can then be dereferenced below.
        const auto counted = [&calls](int, int) { return ++calls > 0; };
        QCOMPARE(folded(*clashes.schoolClashes(counted)), expected);
        QVERIFY(calls > 1);
        // Periods 1 to 3 are crowded; nobody teaches in period 7.
        for (const auto &[weekday, period] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{4, 0}, std::pair{5, 7}}) {
            // Period 0 takes the way that asks for a whole day, and period 7 the one where no
            // lesson stands and all the staff must be listed.
            const QStringList free = reference.free(weekday, period);
            QCOMPARE(describeFree(clashes.freeTeachers(weekday, period)), free);
            QCOMPARE(describeFree(*clashes.freeTeachers(weekday, period, counted)), free);
        }
    }

    // The progress goes up to the staff names read; a false answer stops
    // the read, which then gives nothing rather than a part.
    void wholeSchoolReadsTellProgressAndStop_data()
    {
        QTest::addColumn<bool>("clashList");
        QTest::newRow("clash list") << true;
        QTest::newRow("free teachers") << false;
    }

    void wholeSchoolReadsTellProgressAndStop()
    {
        QFETCH(bool, clashList);
        plantOddSchool(*m_db, 150);
        if (QTest::currentTestFailed())
            return;
        Clashes clashes = open();
        // The staff once per name and without blank entries, which is fewer than the rows planted.
        const int names = int(Reference(*m_db).staff.size());
        // Brings both reads under one form, so that the checks below serve either: true for a
        // result, false for none.
        auto read = [&](const clashes::Progress &progress) {
            return clashList ? clashes.schoolClashes(progress).has_value()
                             : clashes.freeTeachers(2, 1, progress).has_value();
        };
        QList<int> done;
        // A total other than the number of names answers false, which stops the read and makes
        // this check fail.
        QVERIFY(read([&](int d, int total) {
            done << d;
            return total == names;
        }));
        QVERIFY(done.size() > 10);
        QCOMPARE(done.first(), 0);
        QCOMPARE(done.last(), names);
        QVERIFY(std::is_sorted(done.cbegin(), done.cend()));
        // Stops at the first call, at the fourth and at the very last one. Exactly stopAt + 1
        // calls mean that the read asked nothing more once refused. The last case also needs a
        // repeated read to report as many steps as the first one did.
        for (int stopAt : {0, 3, int(done.size()) - 1}) {
            int calls = 0;
            QVERIFY(!read([&](int, int) { return calls++ < stopAt; }));
            QCOMPARE(calls, stopAt + 1);
        }
    }

    void classCodeOrder()
    {
        // The parts are compared as numbers: as text, "1.10" would come before "1.2" and "10.1"
        // before "2.1". A code is not less than itself, which std::sort needs of any comparison,
        // the one in Reference::clashes() included.
        QVERIFY(domain::classLess("1.2", "1.10"));
        QVERIFY(domain::classLess("2.1", "10.1"));
        QVERIFY(!domain::classLess("1.10", "1.2"));
        QVERIFY(!domain::classLess("1.1", "1.1"));
    }
};

// The .moc file is included after the class because Q_OBJECT is used in a source file here, so its
// generated code needs the full class definition above it.
TARNWELL_TEST_MAIN(TestClashes)
#include "tst_clashes.moc"
