/*
 * Fills a temporary database with staff, assignments and slots, then gets the chooser lists from
 * it in two ways. ChooserLists::read() builds them directly, while SchoolTimetable::read() loads
 * the whole week, from which BatchDocument works out its own. The first test compares the direct
 * lists with answers written out by hand and with BatchDocument's; the second does so for the read
 * that reports progress, and then stops that read at several points. In both, the rows go in
 * through TempDatabase, whose connection is closed before the one under test opens.
 */
#include "TempDatabase.h"
#include "TestMain.h"

#include "exportui/BatchDocument.h"
#include "data/Connection.h"
#include "export/ChooserLists.h"
#include "export/SchoolTimetable.h"

#include <QtTest>

using Rows = QList<QStringList>;

namespace {

// The window's lists read by a few statements must be the ones the whole
// school's week gives: any difference would offer a class or teacher the
// document then leaves out, or hide one it has.
class TestChooserLists : public QObject
{
    Q_OBJECT

private slots:
    void theListsAreTheWholeSchoolsLists_data()
    {
        QTest::addColumn<QStringList>("staff");
        QTest::addColumn<Rows>("assignments"); // class, subject, teacher
        QTest::addColumn<Rows>("slotRows");    // class, weekday, period, subject
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("teachers");

        // Wang drops out because 王芳 is a later assignment for the same class and subject, and Idle
        // because 1.3 has no slot for 体育. ANN stays, since "English" and "english" count as one
        // subject. Names come back trimmed, in staff order, in the spelling of the first entry:
        // li, not LI.
        QTest::newRow("names as typed, twice, or not on the list")
            << QStringList{" Zhou ", "li", "LI", "Wang", "Wang", "王芳", "", "ANN ", "Idle"}
            << Rows{{"1.1", "数学", "zhou"},   {"1.1", "语文", "Li "},   {"1.2", "英语", "Nobody"},
                    {"1.2", "数学", "Wang"},   {"1.2", "数学", "王芳"}, {"1.3", "English", " ann"},
                    {"1.3", "体育", "Idle"}}
            << Rows{{"1.1", "1", "1", "数学"}, {"1.1", "2", "1", "语文"}, {"1.1", "3", "1", "数学"},
                    {"1.2", "1", "1", "英语"}, {"1.2", "1", "2", "数学"}, {"1.3", "5", "10", "english"}}
            << QStringList{"1.1", "1.2", "1.3"} << QStringList{"Zhou", "li", "王芳", "ANN"};

        // An assignment alone makes a class, so 1.10 is listed without a slot. 1.A and 1.a are one
        // class, spelt as first met. Yu is the one teacher left: 2.1 ends with 语文 in its slot, and
        // neither Ma nor Gao has a subject that stands in a slot.
        QTest::newRow("codes in grade and class order, odd codes after")
            << QStringList{"Ma", "Yu", "Gao", "Art"}
            << Rows{{"1.10", "体育", "Gao"}, {"高一甲", "数学", "Ma"}, {"1.2", "数学", "Ma"},   {"10.1", "数学", "Ma"},
                    {"2.1", "数学", "Ma"},   {"2.1", "语文", "Yu"},   {"1.A", "数学", "Ma"},   {"1.a", "语文", "Ma"}}
            << Rows{// 2.1's first slot is 语文 in the end: a blank row later does not clear it.
                    {"2.1", "1", "1", "数学"}, {"2.1", "1", "1", "语文"}, {"2.1", "1", "1", "  "},
                    // A class with lessons but no teachers; one with only blanks
                    // and one with a slot outside the week are no classes.
                    {"3.1", "2", "2", "美术"}, {"4.1", "1", "1", " "}, {"5.1", "6", "1", "美术"},
                    {"5.2", "1", "11", "美术"}, {"5.3", "0", "1", "美术"},
                    // Spelt as its first row that counts.
                    {"7.b", "1", "1", " "}, {"7.B", "1", "2", "美术"}, {"7.b", "1", "3", "美术"}}
            << QStringList{"1.2", "1.10", "2.1", "3.1", "10.1", "1.A", "7.B", "高一甲"} << QStringList{"Yu"};

        // For 6.2, "Maths" and "maths" are the same subject, so Other replaces Old there and meets
        // the slot stored as "MATHS".
        QTest::newRow("a later assignment replaces the earlier teacher")
            << QStringList{"Old", "New", "Other"}
            << Rows{{"6.1", "数学", "Old"}, {"6.1", "语文", "Other"}, {"6.1", "数学", "New"}, {"6.2", "Maths", "Old"},
                    {"6.2", "maths", "Other"}}
            << Rows{{"6.1", "1", "1", "数学"}, {"6.1", "2", "1", "数学"}, {"6.2", "4", "4", "MATHS"}}
            << QStringList{"6.1", "6.2"} << QStringList{"New", "Other"};

        QTest::newRow("an empty school") << QStringList{"Zhou"} << Rows{} << Rows{} << QStringList{}
                                         << QStringList{};
    }

    void theListsAreTheWholeSchoolsLists()
    {
        QFETCH(QStringList, staff);
        QFETCH(Rows, assignments);
        QFETCH(Rows, slotRows);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, teachers);

        TempDatabase db;
        for (const QString &name : staff)
            QVERIFY(db.exec(QStringLiteral("insert into teacher values (?, null, null)"), {name}));
        for (const QStringList &a : assignments)
            QVERIFY(db.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {a.at(0), a.at(1), a.at(2)}));
        for (const QStringList &s : slotRows)
            QVERIFY(db.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                            {s.at(0), s.at(1).toInt(), s.at(2).toInt(), s.at(3)}));
        db.closeConnection();

        db::Connection connection;
        connection.Open(db::windowConnectionString(db.folder()));
        const exporting::SchoolTimetable school = exporting::SchoolTimetable::read(connection);
        const exporting::ChooserLists lists = exporting::ChooserLists::read(connection);

        // The fixed answers come first: comparing with BatchDocument alone would let through a
        // mistake that both ways of reading share.
        QCOMPARE(lists.classCodes, codes);
        QCOMPARE(lists.teachersWithLessons, teachers);
        QCOMPARE(lists.classCodesOf(), exportui::BatchDocument::classCodes(school));
        QCOMPARE(lists.teachersWithLessons, exportui::BatchDocument::teachersWithLessons(school));
        QCOMPARE(lists.grades(), exportui::BatchDocument::grades(school));
        // Besides the real grades this asks for one with blanks around it, one that no class has
        // and a full class code. Whatever BatchDocument answers to such input, the lists must
        // answer too.
        for (const QString &grade : lists.grades() + QStringList{" 1 ", "99", "1.2"})
            QCOMPARE(lists.classCodesOf(grade), exportui::BatchDocument::classCodes(school, grade));
    }

    // Read in steps, the lists are the same; a false answer from the
    // progress stops the read, which then gives nothing rather than a part.
    void inStepsTheListsAreTheSameAndCanBeStopped()
    {
        TempDatabase db;
        // More names than parts, some in other cases, blank, or off the list.
        for (int i = 0; i < 40; ++i) {
            // Two digits give T00 to T39. Every fifth name is stored in lower case with a leading
            // blank, so it matches its assignment only after trimming and case folding.
            const QString name = QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(db.exec(QStringLiteral("insert into teacher values (?, null, null)"),
                            {i % 5 == 0 ? QStringLiteral(" ") + name.toLower() : name}));
            // Each i gets a class of its own: 7 gives 1 + 7 % 3 = 2 and 1 + 7 / 3 = 3, so 2.3.
            QVERIFY(db.exec(QStringLiteral("insert into trclass values (?, '数学', ?)"),
                            {QStringLiteral("%1.%2").arg(1 + i % 3).arg(1 + i / 3), i % 4 == 0 ? name.toLower() : name}));
            // The seven multiples of 6 below 40 get no slot, which leaves the 33 teachers expected
            // further down.
            if (i % 6 != 0)
                QVERIFY(db.exec(QStringLiteral("insert into classarray values (?, ?, 1, '数学')"),
                                {QStringLiteral("%1.%2").arg(1 + i % 3).arg(1 + i / 3), 1 + i % 5}));
        }
        QVERIFY(db.exec(QStringLiteral("insert into trclass values ('9.9', '数学', 'Nobody')")));
        QVERIFY(db.exec(QStringLiteral("insert into classarray values ('8.1', 2, 2, '美术')")));
        db.closeConnection();

        db::Connection connection;
        connection.Open(db::windowConnectionString(db.folder()));
        const exporting::SchoolTimetable school = exporting::SchoolTimetable::read(connection);
        QList<int> steps;
        int total = -1;
        const auto lists = exporting::ChooserLists::read(connection, [&](int done, int all) {
            steps << done;
            total = all;
            return true;
        });
        QVERIFY(lists);
        QCOMPARE(lists->classCodesOf(), exportui::BatchDocument::classCodes(school));
        QCOMPARE(lists->teachersWithLessons, exportui::BatchDocument::teachersWithLessons(school));
        QCOMPARE(lists->teachersWithLessons.size(), 33);
        QVERIFY(lists->classCodes.contains(QStringLiteral("8.1")));
        QVERIFY(steps.size() > 5);
        QCOMPARE(steps.first(), 0);
        QCOMPARE(steps.last(), total);
        QVERIFY(std::is_sorted(steps.cbegin(), steps.cend()));

        // The callback answers true stopAt times and then false, so stopAt + 1 calls mean that
        // nothing was asked after the refusal. With 0 the first call refuses; with steps.size() -
        // 1 the last one does, and even then, with all the work reported as done, the result must
        // be empty.
        for (int stopAt : {0, 2, int(steps.size()) - 1}) {
            int calls = 0;
            QVERIFY(!exporting::ChooserLists::read(connection, [&](int, int) { return calls++ < stopAt; }));
            QCOMPARE(calls, stopAt + 1);
        }
    }
};

} // namespace

TARNWELL_TEST_MAIN(TestChooserLists)
#include "tst_chooserlists.moc"
