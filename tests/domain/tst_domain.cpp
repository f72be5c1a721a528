/*
 * Runs the domain classes against a temporary database and checks what they return and what they
 * leave stored. A database test seeds raw rows through the TempDatabase fixture, calls the class
 * under test through a separate db::Connection, then compares the results or reads the tables back
 * through the fixture, so a save isn't judged by the code that wrote it. Failures are forced with
 * triggers, a renamed table or an open transaction, and the tests then check that the old rows
 * survive. Fixture and connection are the shared state: the fixture is created first and released
 * last, around every test row.
 */
#include "TempDatabase.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/StaffStore.h"
#include "domain/SubjectList.h"
#include "domain/TeacherWeek.h"
#include "domain/WorkTables.h"

#include <QCoreApplication>
#include <QtTest>

using domain::Lesson;
using domain::Lessons;

namespace {

using Rows = QList<QVariantList>;

// A row-per-line fixture: table name, then the values of each row.
void insertRows(TempDatabase &fixture, const QString &table, const Rows &rows)
{
    // The statement names no columns, so a row must hold a value for each column of the table, in
    // table order. Use an empty QVariant for NULL.
    for (const QVariantList &row : rows) {
        // One placeholder per value: a teacher row of three gives "insert into teacher values
        // (?,?,?)". Passing the values beside the SQL text lets a fixture store NULLs, numbers and
        // blobs as well as text.
        QStringList marks(row.size(), QStringLiteral("?"));
        QVERIFY(fixture.exec(QStringLiteral("insert into %1 values (%2)").arg(table, marks.join(QLatin1Char(','))), row));
    }
}

// Makes inserts into one table fail from now on, while deletes and updates still work, so a save
// that replaces rows breaks partway. Seed the table before calling this, since the trigger stops
// fixture inserts too. The trigger name is fixed, so a second call on the same database would
// clash with the first.
void failInsertsInto(TempDatabase &fixture, const QString &table)
{
    QVERIFY(fixture.exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'forced'); END")
                             .arg(table)));
}

// Weekday and period both count from 1, as in the stored rows; the slot index counts from 0.
QString cellAt(const domain::ClassArrangement::Week &cells, int weekday, int period)
{
    return cells.at(week::slotOf(weekday, period));
}

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which it calls around
// each data row, and the _data slots, which supply those rows. A row therefore can't see tables or
// triggers left by another.
class TestDomain : public QObject
{
    Q_OBJECT

private:
    // Declared before m_conn so that, should cleanup() not run, the connection is still destroyed
    // first.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;

    void open()
    {
        // The location comes from db::appFolder() and not from m_db, which is why init() creates
        // the fixture before calling this.
        m_conn = std::make_unique<db::Connection>();
        m_conn->Open(db::windowConnectionString(db::appFolder()));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        open();
    }
    void cleanup()
    {
        // The connection has to close before the database beneath it is removed.
        m_conn.reset();
        m_db.reset();
    }

    void weekSlotsRoundTrip()
    {
        // Counting distinct slots completes the proof: with every slot in range and as many
        // different ones as kSlots, no two weekday and period pairs share a slot and none is left
        // unused.
        QSet<int> seen;
        for (int period = 1; period <= week::kPeriods; ++period) {
            for (int weekday = 1; weekday <= week::kWeekdays; ++weekday) {
                const int slot = week::slotOf(weekday, period);
                QVERIFY(slot >= 0 && slot < week::kSlots);
                QCOMPARE(week::weekdayOfSlot(slot), weekday);
                QCOMPARE(week::periodOfSlot(slot), period);
                seen.insert(slot);
            }
        }
        QCOMPARE(int(seen.size()), week::kSlots);
    }

    // Names come back in stored order with their blanks, duplicates and NULL rows intact. QCOMPARE
    // treats a null and an empty QString as equal, so the last entry shows that a NULL name reads
    // as empty text, not which of the two it is.
    void staffNamesAsStored()
    {
        insertRows(*m_db, QStringLiteral("teacher"),
                   {{QStringLiteral("  张伟 "), {}, {}}, {QStringLiteral("李娜"), {}, {}}, {QStringLiteral("  张伟 "), {}, {}},
                    {QVariant(), {}, {}}});
        QCOMPARE(domain::StaffStore(*m_conn).names(),
                 (QStringList{QStringLiteral("  张伟 "), QStringLiteral("李娜"), QStringLiteral("  张伟 "), QString()}));
    }

    // The search text matches both rows when case is ignored, so getting 40 and not 41 shows that
    // the earlier row wins. The name returned is the stored spelling, and the NULL third column
    // reads as empty text.
    void staffLookupFindsTheFirstOfTheName()
    {
        insertRows(*m_db, QStringLiteral("teacher"),
                   {{QStringLiteral("Ann Lee"), QStringLiteral("40"), QVariant()},
                    {QStringLiteral("ann lee"), QStringLiteral("41"), QStringLiteral("second")}});
        const domain::StaffStore staff(*m_conn);
        const auto found = staff.lookup(QStringLiteral("ANN LEE"));
        QVERIFY(found.has_value());
        QCOMPARE(*found, (std::array<QString, 3>{QStringLiteral("Ann Lee"), QStringLiteral("40"), QString()}));
        QVERIFY(!staff.lookup(QStringLiteral("Nobody")).has_value());
    }

    // An empty sabotage text marks the successful case. The two triggers break the change at its
    // two halves, removing the old row and writing the new one.
    void staffChangeSave_data()
    {
        QTest::addColumn<QString>("sabotage");
        QTest::newRow("saved") << QString();
        QTest::newRow("old row cannot go")
            << QStringLiteral("CREATE TRIGGER boom BEFORE DELETE ON teacher BEGIN SELECT RAISE(ABORT, 'forced'); END");
        QTest::newRow("new row cannot be written")
            << QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON teacher BEGIN SELECT RAISE(ABORT, 'forced'); END");
    }
    // A change is a delete followed by a new row, not an update in place, so a changed teacher
    // moves to the end of the table. The two failing cases check that neither half can take effect
    // alone.
    void staffChangeSave()
    {
        QFETCH(QString, sabotage);
        insertRows(*m_db, QStringLiteral("teacher"),
                   {{QStringLiteral("甲"), {}, {}}, {QStringLiteral("乙"), {}, {}}, {QStringLiteral("丙"), {}, {}}});
        if (!sabotage.isEmpty())
            QVERIFY(m_db->exec(sabotage));
        const domain::StaffStore staff(*m_conn);
        db::Recordset rows;
        staff.openRows(rows);
        rows.MoveNext(); // the teacher under change is current, as in the window
        const domain::StaffStore::Fields changed{QStringLiteral("乙二"), QStringLiteral("30"), QVariant()};
        if (sabotage.isEmpty()) {
            // 乙 is the second of three rows; after the save the table reads 甲, 丙, 乙二. The
            // recordset must follow the teacher to the new place, hence the check on its current
            // row.
            staff.changeSave(rows, 1, changed);
            QCOMPARE(rows.text(0), QStringLiteral("乙二"));
            QCOMPARE(m_db->rows(QStringLiteral("select cTrName from teacher order by rowid")),
                     (Rows{{QStringLiteral("甲")}, {QStringLiteral("丙")}, {QStringLiteral("乙二")}}));
        } else {
            // After a failure the stored rows, the recordset's size and its current row must be as
            // they were, so the caller can go on with the same teacher. An open transaction left
            // behind would block the next save.
            QVERIFY_THROWS_EXCEPTION(db::DbError, staff.changeSave(rows, 1, changed));
            QCOMPARE(m_db->rows(QStringLiteral("select cTrName from teacher order by rowid")),
                     (Rows{{QStringLiteral("甲")}, {QStringLiteral("乙")}, {QStringLiteral("丙")}}));
            QCOMPARE(rows.RecordCount(), 3);
            QCOMPARE(rows.text(0), QStringLiteral("乙"));
            QVERIFY(!m_conn->session().inTransaction());
        }
        QCOMPARE(rows.RecordCount(), 3);
    }

    // classLoad() asks for class 3.2 with the subjects 语文 and math in every case, so
    // expectedTeachers has two entries in that order.
    void classLoad_data()
    {
        QTest::addColumn<Rows>("teachers");
        QTest::addColumn<Rows>("timetable");
        QTest::addColumn<QStringList>("expectedTeachers");
        QTest::addColumn<QList<int>>("probe"); // weekday, period, ...
        QTest::addColumn<QStringList>("expectedCells");

        const QString c = QStringLiteral("3.2");
        QTest::newRow("empty class") << Rows{} << Rows{} << QStringList{QString(), QString()} << QList<int>{1, 1, 5, 10}
                                     << QStringList{QString(), QString()};
        QTest::newRow("first stored row wins")
            << Rows{{c, QStringLiteral("语文"), QStringLiteral("甲")}, {c, QStringLiteral("语文"), QStringLiteral("乙")}}
            << Rows{{c, 3, 7, QStringLiteral("数学")}, {c, 3, 7, QStringLiteral("语文")}}
            << QStringList{QStringLiteral("甲"), QString()} << QList<int>{3, 7, 4, 7}
            << QStringList{QStringLiteral("数学"), QString()};
        // 3.20 equals 3.2 as a number but is another class, so codes have to be compared as text.
        // Subjects match without regard to case: the stored MATH answers the request for math.
        QTest::newRow("other classes and case")
            << Rows{{QStringLiteral("3.20"), QStringLiteral("语文"), QStringLiteral("丙")},
                    {c, QStringLiteral("MATH"), QStringLiteral("丁")}}
            << Rows{{QStringLiteral("3.20"), 1, 1, QStringLiteral("英语")}, {c, 5, 10, QStringLiteral("Music")}}
            << QStringList{QString(), QStringLiteral("丁")} << QList<int>{1, 1, 5, 10}
            << QStringList{QString(), QStringLiteral("Music")};
    }
    void classLoad()
    {
        QFETCH(Rows, teachers);
        QFETCH(Rows, timetable);
        QFETCH(QStringList, expectedTeachers);
        QFETCH(QList<int>, probe);
        QFETCH(QStringList, expectedCells);
        insertRows(*m_db, QStringLiteral("trclass"), teachers);
        insertRows(*m_db, QStringLiteral("classarray"), timetable);
        const auto loaded = domain::ClassArrangement(*m_conn).load(QStringLiteral("3.2"),
                                                                  {QStringLiteral("语文"), QStringLiteral("math")});
        QCOMPARE(loaded.teachers, expectedTeachers);
        // The probe list is flat: cell k is looked up at entries 2k and 2k+1. With {1, 1, 5, 10},
        // k = 1 reads weekday 5, period 10.
        for (int k = 0; k < expectedCells.size(); ++k)
            QCOMPARE(cellAt(loaded.cells, probe.at(2 * k), probe.at(2 * k + 1)), expectedCells.at(k));
        // Counting the filled cells of the whole week catches a lesson that lands in a cell not
        // probed. It works as long as a case probes every cell it expects to be filled.
        int filled = 0;
        for (const QString &cell : loaded.cells)
            filled += cell.isEmpty() ? 0 : 1;
        QCOMPARE(filled, int(std::count_if(expectedCells.begin(), expectedCells.end(),
                                           [](const QString &s) { return !s.isEmpty(); })));
    }

    // teachersOf() and weekOf() fetch a class in bulk, while teacherOf() and subjectOf() look up
    // one item. The single lookups serve as the reference here, so a change to the matching rules
    // has to be made on both sides.
    void classInTwoReadsShowsWhatTheSingleLookupsShow()
    {
        // Duplicates, a later row of another value, case, blanks, NULLs, a
        // blob, numbers stored as text or real, slots out of the week, rows
        // of a class whose code differs only in case or by a blank.
        const QString c = QStringLiteral("3.2");
        insertRows(*m_db, QStringLiteral("trclass"),
                   {{c, QStringLiteral("语文"), QStringLiteral("甲")},
                    {c, QStringLiteral("语文"), QStringLiteral("乙")},
                    {c, QStringLiteral("MATH"), QStringLiteral("丁")},
                    {c, QStringLiteral("math"), QStringLiteral("戊")},
                    {c, QStringLiteral("英语 "), QStringLiteral("己")},
                    {c, QStringLiteral("物理"), QVariant()},
                    {c, QStringLiteral("物理"), QStringLiteral("庚")},
                    {c, QByteArray("化学"), QStringLiteral("辛")},
                    {c, QVariant(), QStringLiteral("壬")},
                    {c, 42, QStringLiteral("癸")},
                    {QStringLiteral("3.2 "), QStringLiteral("历史"), QStringLiteral("子")},
                    {QStringLiteral("3.20"), QStringLiteral("历史"), QStringLiteral("丑")},
                    {c, QStringLiteral("Ä"), QStringLiteral("寅")}});
        // Weekday 6, period 11 and slot 0,0 have no cell in the week; the comparison shows it if
        // one way lets such a row into a cell and the other doesn't. The same goes for weekdays
        // like 2.5 or x, for which no fixed result is asserted below.
        insertRows(*m_db, QStringLiteral("classarray"),
                   {{c, 1, 1, QStringLiteral("语文")},
                    {c, 1, 1, QStringLiteral("数学")},
                    {c, QStringLiteral("2"), 3, QStringLiteral("英语")},
                    {c, 2.0, 4, QStringLiteral("物理")},
                    {c, 2.5, 5, QStringLiteral("化学")},
                    {c, QStringLiteral("x"), 6, QStringLiteral("生物")},
                    {c, 6, 1, QStringLiteral("出界")},
                    {c, 5, 11, QStringLiteral("出界")},
                    {c, 0, 0, QStringLiteral("出界")},
                    {c, 3, 3, QVariant()},
                    {c, 3, 3, QStringLiteral("迟")},
                    {c, QVariant(), 7, QStringLiteral("空")},
                    {c, 4, 9, QByteArray("blob")},
                    {c, 5, 10, QStringLiteral("末")},
                    {QStringLiteral("3.20"), 4, 4, QStringLiteral("别班")}});
        // 语文 is asked for twice, so a bulk read has to fill both positions of the result. Entries
        // after the eighth are compared between the two ways but have no fixed expectation.
        const QStringList subjects{QStringLiteral("语文"), QStringLiteral("math"), QStringLiteral("英语"),
                                   QStringLiteral("英语 "), QStringLiteral("物理"), QStringLiteral("化学"),
                                   QStringLiteral("42"), QStringLiteral("历史"), QStringLiteral("ä"),
                                   QStringLiteral("语文"), QString(), QStringLiteral("无")};
        const domain::ClassArrangement arrangement(*m_conn);
        // The near-miss code 3.20 has rows of its own, and 9.9 has none, which covers a class
        // unknown to both tables.
        for (const QString &code : {c, QStringLiteral("3.20"), QStringLiteral("9.9")}) {
            const QStringList teachers = arrangement.teachersOf(code, subjects);
            QCOMPARE(teachers.size(), subjects.size());
            for (qsizetype i = 0; i < subjects.size(); ++i) {
                const QString single = arrangement.teacherOf(code, subjects.at(i));
                QCOMPARE(teachers.at(i), single);
                // The comparison above can't tell a null string from an empty one, so nullness is
                // checked separately.
                QCOMPARE(teachers.at(i).isNull(), single.isNull()); // no row, or a row holding NULL
            }
            const auto cells = arrangement.weekOf(code);
            for (int slot = 0; slot < week::kSlots; ++slot) {
                const QString single = arrangement.subjectOf(code, slot);
                QCOMPARE(cells.at(slot), single);
                QCOMPARE(cells.at(slot).isNull(), single.isNull());
            }
        }
        // What the fixture means, so that both ways cannot agree on nothing.
        const QStringList teachers = arrangement.teachersOf(c, subjects);
        // The first row wins, so math gives 丁 from MATH and not 戊. 英语 without the trailing blank
        // finds nothing, and with it finds 己. 物理 gives empty text because its first row holds
        // NULL, though 庚 follows. The blob 化学 doesn't equal the text, the number 42 does match
        // "42", and 历史 belongs to other class codes.
        QCOMPARE(teachers.mid(0, 8), (QStringList{QStringLiteral("甲"), QStringLiteral("丁"), QString(), QStringLiteral("己"),
                                                  QLatin1String(""), QString(), QStringLiteral("癸"), QString()}));
        const auto cells = arrangement.weekOf(c);
        QCOMPARE(cellAt(cells, 1, 1), QStringLiteral("语文"));
        QCOMPARE(cellAt(cells, 2, 3), QStringLiteral("英语"));
        QCOMPARE(cellAt(cells, 2, 4), QStringLiteral("物理"));
        // The first row for this cell holds NULL and hides the later 迟. The result is empty but
        // not null, which tells a stored NULL from a missing row.
        QCOMPARE(cellAt(cells, 3, 3), QLatin1String(""));
        QVERIFY(!cellAt(cells, 3, 3).isNull());
        QCOMPARE(cellAt(cells, 5, 10), QStringLiteral("末"));

        // A class that cannot be read fails both ways alike.
        QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE classarray RENAME TO classarray_gone")));
        // An unreadable table must raise an error; returning an empty week would look like a class
        // without lessons.
        QVERIFY_THROWS_EXCEPTION(db::DbError, arrangement.weekOf(c));
        QVERIFY_THROWS_EXCEPTION(db::DbError, arrangement.subjectOf(c, 0));
        // Teachers come from trclass, so losing classarray must not affect them.
        QCOMPARE(arrangement.teachersOf(c, subjects), teachers);
        QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE classarray_gone RENAME TO classarray")));
    }

    // A save replaces all rows of the one class: 旧 disappears, while the rows of 4.1 stay,
    // including the one for the same subject.
    void classSaveTrimsSkipsBlanksAndKeepsOtherClasses()
    {
        insertRows(*m_db, QStringLiteral("trclass"),
                   {{QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("旧")},
                    {QStringLiteral("4.1"), QStringLiteral("语文"), QStringLiteral("别班")}});
        insertRows(*m_db, QStringLiteral("classarray"), {{QStringLiteral("4.1"), 1, 1, QStringLiteral("语文")}});
        domain::ClassArrangement arrangement(*m_conn);
        // Subjects and teachers pair up by position. 数学 is paired with blanks and gets no row,
        // while " 语文 " and " 张三 " are stored trimmed.
        arrangement.saveTeachers(QStringLiteral("3.2"), {QStringLiteral(" 语文 "), QStringLiteral("数学"), QStringLiteral("英语")},
                                 {QStringLiteral(" 张三 "), QStringLiteral("   "), QStringLiteral("李四")});
        domain::ClassArrangement::Week cells;
        // The cells not set here are empty and, like the blank one at 1,1, produce no row. Of the
        // whole week two rows are stored.
        cells[week::slotOf(2, 3)] = QStringLiteral(" 数学 ");
        cells[week::slotOf(5, 10)] = QStringLiteral("英语");
        cells[week::slotOf(1, 1)] = QStringLiteral("  ");
        arrangement.saveTimetable(QStringLiteral("3.2"), cells);

        QCOMPARE(m_db->rows(QStringLiteral("select * from trclass order by rowid")),
                 (Rows{{QStringLiteral("4.1"), QStringLiteral("语文"), QStringLiteral("别班")},
                       {QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("张三")},
                       {QStringLiteral("3.2"), QStringLiteral("英语"), QStringLiteral("李四")}}));
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")),
                 (Rows{{QStringLiteral("4.1"), 1, 1, QStringLiteral("语文")},
                       {QStringLiteral("3.2"), 2, 3, QStringLiteral("数学")},
                       {QStringLiteral("3.2"), 5, 10, QStringLiteral("英语")}}));
        // 数学 has a lesson but no teacher row, so the two tables are independent: its teacher reads
        // as empty while its cell is filled.
        const auto loaded = arrangement.load(QStringLiteral("3.2"), {QStringLiteral("语文"), QStringLiteral("数学")});
        QCOMPARE(loaded.teachers, (QStringList{QStringLiteral("张三"), QString()}));
        QCOMPARE(cellAt(loaded.cells, 2, 3), QStringLiteral("数学"));
    }

    void classSaveFailureKeepsPreviousRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("teachers") << QStringLiteral("trclass");
        QTest::newRow("timetable") << QStringLiteral("classarray");
    }
    // The trigger lets deletes through, so an old row removed ahead of the refused insert has to
    // be brought back by a rollback. The snapshot is taken before the trigger is added.
    void classSaveFailureKeepsPreviousRows()
    {
        QFETCH(QString, table);
        insertRows(*m_db, QStringLiteral("trclass"), {{QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("旧")}});
        insertRows(*m_db, QStringLiteral("classarray"), {{QStringLiteral("3.2"), 1, 1, QStringLiteral("语文")}});
        const Rows before = m_db->rows(QStringLiteral("select * from %1 order by rowid").arg(table));
        failInsertsInto(*m_db, table);
        domain::ClassArrangement arrangement(*m_conn);
        domain::ClassArrangement::Week cells;
        // Blank cells are skipped on saving, so an empty week would insert nothing and never reach
        // the trigger.
        cells.fill(QStringLiteral("数学"));
        if (table == QLatin1String("trclass"))
            QVERIFY_THROWS_EXCEPTION(db::DbError, arrangement.saveTeachers(QStringLiteral("3.2"), {QStringLiteral("语文")},
                                                                           {QStringLiteral("新")}));
        else
            QVERIFY_THROWS_EXCEPTION(db::DbError, arrangement.saveTimetable(QStringLiteral("3.2"), cells));
        QCOMPARE(m_db->rows(QStringLiteral("select * from %1 order by rowid").arg(table)), before);
        // The connection is usable again: nothing is left half begun.
        QVERIFY(!m_conn->session().inTransaction());
    }

    // The argument of names() is an upper limit: 1 cuts the list of two to its first name, and 10
    // returns all three. After the save the list's own recordset must already show the new rows,
    // without another read().
    void subjectListSaves()
    {
        insertRows(*m_db, QStringLiteral("subject"), {{QStringLiteral("旧一")}, {QStringLiteral("旧二")}});
        domain::SubjectList list(*m_conn);
        list.read();
        QCOMPARE(list.names(1), QStringList{QStringLiteral("旧一")});
        list.save({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")});
        QCOMPARE(list.rows().RecordCount(), 3);
        QCOMPARE(list.names(10), (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}));
        QCOMPARE(m_db->rows(QStringLiteral("select csjname from subject order by rowid")),
                 (Rows{{QStringLiteral("语文")}, {QStringLiteral("数学")}, {QStringLiteral("英语")}}));
    }

    // SaveFailure reports the step that failed and the zero-based position of the name concerned,
    // or -1 when no single name is to blame.
    void subjectListFailureSaysWhereAndKeepsTheList_data()
    {
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        // The trigger refuses 数学 alone, so 语文 has already been written when the failure comes at
        // index 1. That first insert has to be undone together with the removal of the old names.
        QTest::newRow("second name refused")
            << QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON subject WHEN new.csjname = '数学' "
                              "BEGIN SELECT RAISE(ABORT, 'forced'); END")
            << int(domain::SubjectList::Step::Write) << 1;
        QTest::newRow("delete refused")
            << QStringLiteral("CREATE TRIGGER boom BEFORE DELETE ON subject BEGIN SELECT RAISE(ABORT, 'forced'); END")
            << int(domain::SubjectList::Step::Delete) << -1;
        // Here the empty sabotage text tells the test to hold a transaction of its own, which
        // makes save() fail at its very first step.
        QTest::newRow("already in a transaction") << QString() << int(domain::SubjectList::Step::Begin) << -1;
    }
    void subjectListFailureSaysWhereAndKeepsTheList()
    {
        QFETCH(QString, sabotage);
        QFETCH(int, step);
        QFETCH(int, index);
        insertRows(*m_db, QStringLiteral("subject"), {{QStringLiteral("旧一")}, {QStringLiteral("旧二")}});
        if (!sabotage.isEmpty())
            QVERIFY(m_db->exec(sabotage));
        domain::SubjectList list(*m_conn);
        list.read();
        // Optional, so that the transaction exists in that one case and can be ended at a chosen
        // moment. It opens after read(), leaving the list loaded normally.
        std::optional<db::Transaction> outer;
        if (sabotage.isEmpty())
            outer.emplace(*m_conn);
        bool thrown = false;
        // Caught by hand because the test needs the exception's step and index. The flag makes a
        // save that succeeds fail the test.
        try {
            list.save({QStringLiteral("语文"), QStringLiteral("数学")});
        } catch (const domain::SubjectList::SaveFailure &failure) {
            thrown = true;
            QCOMPARE(int(failure.step()), step);
            QCOMPARE(failure.index(), index);
        }
        QVERIFY(thrown);
        // Ends the outer transaction, which was never committed, before the list and the table are
        // checked.
        outer.reset();
        QCOMPARE(list.rows().RecordCount(), 2);
        QCOMPARE(list.names(10), (QStringList{QStringLiteral("旧一"), QStringLiteral("旧二")}));
        QCOMPARE(m_db->rows(QStringLiteral("select csjname from subject order by rowid")),
                 (Rows{{QStringLiteral("旧一")}, {QStringLiteral("旧二")}}));
    }

    // The expected numbers belong to the fixed timetable in teacherWeek(): 林书言 has 语文 in 3.2 at
    // 1,1 and 5,3 and 数学 in 4.1 at 2,9 and 1,1. That makes four lessons with 1,1 booked twice.
    void teacherWeek_data()
    {
        QTest::addColumn<Rows>("staff");
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<int>("lessons");
        QTest::addColumn<QList<int>>("doubleBooked");
        QTest::newRow("on the staff once") << Rows{{QStringLiteral("林书言"), {}, {}}} << QStringLiteral("林书言") << 4
                                           << QList<int>{week::slotOf(1, 1)};
        // Once trimmed, both staff rows are the same name. Counting lessons per staff row would
        // give 8 instead of 4 and mark every slot as double booked.
        QTest::newRow("on the staff twice, each lesson once")
            << Rows{{QStringLiteral("林书言"), {}, {}}, {QStringLiteral(" 林书言\t"), {}, {}}} << QStringLiteral("林书言") << 4
            << QList<int>{week::slotOf(1, 1)};
        // trclass still assigns lessons to 林书言 here, yet the result is empty: a teacher has to be
        // on the staff list to have a week.
        QTest::newRow("not on the staff") << Rows{{QStringLiteral("别人"), {}, {}}} << QStringLiteral("林书言") << 0
                                          << QList<int>{};
        QTest::newRow("case-blind name") << Rows{{QStringLiteral("Ann Lee"), {}, {}}} << QStringLiteral("ANN LEE") << 1
                                         << QList<int>{};
    }
    void teacherWeek()
    {
        QFETCH(Rows, staff);
        QFETCH(QString, teacher);
        QFETCH(int, lessons);
        QFETCH(QList<int>, doubleBooked);
        insertRows(*m_db, QStringLiteral("teacher"), staff);
        insertRows(*m_db, QStringLiteral("trclass"),
                   {{QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("林书言")},
                    {QStringLiteral("4.1"), QStringLiteral("数学"), QStringLiteral("林书言")},
                    {QStringLiteral("5.5"), QStringLiteral("英语"), QStringLiteral("Ann Lee")}});
        insertRows(*m_db, QStringLiteral("classarray"),
                   {{QStringLiteral("4.1"), 2, 9, QStringLiteral("数学")},
                    {QStringLiteral("3.2"), 1, 1, QStringLiteral("语文")},
                    {QStringLiteral("4.1"), 1, 1, QStringLiteral("数学")},
                    {QStringLiteral("3.2"), 5, 3, QStringLiteral("语文")},
                    {QStringLiteral("5.5"), 1, 1, QStringLiteral("英语")}});
        const domain::TeacherWeek week(*m_conn);
        const Lessons stored = week.lessons(teacher);
        QCOMPARE(int(stored.size()), lessons);
        QCOMPARE(domain::TeacherWeek::doubleBookedSlots(stored), doubleBooked);
        const Lessons byPeriod = week.lessonsByPeriod(teacher);
        QCOMPARE(int(byPeriod.size()), lessons);
        // Equal periods are allowed, as two lessons at 1,1 share one. The order among them isn't
        // checked.
        for (qsizetype i = 1; i < byPeriod.size(); ++i)
            QVERIFY(byPeriod.at(i - 1).period <= byPeriod.at(i).period);
        if (lessons == 4) {
            // Stored order: by trclass row, then classarray row.
            QCOMPARE(stored.first(), (Lesson{QStringLiteral("3.2"), QStringLiteral("语文"), 1, 1}));
            // Class 4.1 stores its lesson at 2,9 before the one at 1,1, so the latter comes last.
            // Sorted by period, the last would be 2,9, so this also shows that lessons() doesn't
            // sort.
            QCOMPARE(stored.last(), (Lesson{QStringLiteral("4.1"), QStringLiteral("数学"), 1, 1}));
        }
    }

    // If slots run through the weekdays of one period and then the next, weekday 6 of period 1
    // would land on weekday 1 of period 2 and fake a clash. The pair at 0,0 does share a place,
    // but not one in the week. Only the pair at 5,10 counts, reported once as the last slot.
    void doubleBookingsIgnoreLessonsOffTheWeek()
    {
        const Lessons lessons{{QStringLiteral("1.1"), QStringLiteral("a"), 6, 1}, {QStringLiteral("1.2"), QStringLiteral("a"), 1, 2},
                              {QStringLiteral("1.3"), QStringLiteral("a"), 0, 0}, {QStringLiteral("1.4"), QStringLiteral("a"), 0, 0},
                              {QStringLiteral("1.5"), QStringLiteral("a"), 5, 10}, {QStringLiteral("1.6"), QStringLiteral("a"), 5, 10}};
        QCOMPARE(domain::TeacherWeek::doubleBookedSlots(lessons), QList<int>{week::kSlots - 1});
    }

    void tenPeriods_data()
    {
        QTest::addColumn<Lessons>("lessons");
        QTest::addColumn<QStringList>("rows"); // one text per period: the five cells joined by '|'
        // Five single spaces joined by '|': a cell without a lesson holds one space, not empty
        // text.
        const QString blank5 = QStringLiteral(" | | | | ");
        QTest::newRow("no lessons") << Lessons{} << QStringList(10, blank5);
        QStringList spread(10, blank5);
        spread[0] = QStringLiteral("甲| | | | ");
        spread[9] = QStringLiteral(" | | | |乙");
        QTest::newRow("first and last") << Lessons{{{}, QStringLiteral("甲"), 1, 1}, {{}, QStringLiteral("乙"), 5, 10}} << spread;
        QStringList later(10, blank5);
        later[2] = QStringLiteral(" |后| | | ");
        QTest::newRow("later lesson wins a cell")
            << Lessons{{{}, QStringLiteral("先"), 2, 3}, {{}, QStringLiteral("后"), 2, 3}} << later;
        QStringList stray(10, blank5);
        stray[4] = QStringLiteral("五| | | | ");
        stray[1] = QStringLiteral("二| | | | ");
        // Out of order: the second lesson falls into the period being assembled.
        stray[4] = QStringLiteral("五|二| | | ");
        stray[1] = blank5;
        // Rows are handed over in period order. By the time 五 is placed in period 5, period 2 has
        // gone out blank, so 二 joins the row for period 5 under its own weekday, 2. The lessons
        // with weekday 0 and period 11 appear in no row.
        QTest::newRow("stray order never runs past ten")
            << Lessons{{{}, QStringLiteral("五"), 1, 5}, {{}, QStringLiteral("二"), 2, 2}, {{}, QStringLiteral("x"), 0, 3},
                       {{}, QStringLiteral("y"), 3, 11}}
            << stray;
    }
    void tenPeriods()
    {
        QFETCH(Lessons, lessons);
        QFETCH(QStringList, rows);
        QStringList written;
        QList<int> periods;
        using Cells = domain::WorkTables::Cells;
        Cells blank;
        blank.fill(QStringLiteral(" "));
        // The first callback puts a lesson into the row being built, the second receives the
        // finished row with its period. Weekday 1 goes to index 0, so the first relies on being
        // handed weekdays within the week.
        domain::WorkTables::assembleTenPeriods<Cells>(
            lessons, blank, [](Cells &cells, const Lesson &l) { cells[l.weekday - 1] = l.subject; },
            [&](int period, const Cells &cells) {
                periods << period;
                written << QStringList(cells.begin(), cells.end()).join(QLatin1Char('|'));
            });
        // Ten rows in ascending order come out whatever the lessons are, even for an empty list.
        QCOMPARE(periods, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(written, rows);
    }

    void workTablesFill()
    {
        insertRows(*m_db, QStringLiteral("teacher"), {{QStringLiteral("林书言"), {}, {}}});
        insertRows(*m_db, QStringLiteral("trclass"), {{QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("林书言")}});
        insertRows(*m_db, QStringLiteral("classarray"),
                   {{QStringLiteral("3.2"), 4, 6, QStringLiteral("语文")}, {QStringLiteral("3.2"), 1, 2, QStringLiteral("数学")}});
        // WorkTables takes two connections to the same database. The writer's is the one checked
        // for an open transaction at the end.
        db::Connection writer;
        writer.Open(db::windowConnectionString(db::appFolder()));
        domain::WorkTables tables(*m_conn, writer);
        tables.fillClassTable(QStringLiteral("3.2"));
        const Rows ct = m_db->rows(QStringLiteral("select * from tempCT order by rowid"));
        QCOMPARE(ct.size(), 10);
        // Column 0 is the period and columns 1 to 5 are the weekdays. Index 1 is thus period 2,
        // with 数学 on weekday 1 and single spaces elsewhere.
        QCOMPARE(ct.at(1), (QVariantList{2, QStringLiteral("数学"), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
                                        QStringLiteral(" ")}));
        // The lesson at weekday 4, period 6: row index 5, and column 4 because the period takes
        // column 0.
        QCOMPARE(ct.at(5).at(4), QVariant(QStringLiteral("语文")));
        tables.fillTeacherTable(QStringLiteral("林书言"));
        // In this table a weekday has a subject and a class column; those of weekday 4 are enough
        // to find the one lesson 林书言 teaches.
        const Rows tt = m_db->rows(QStringLiteral("select iTimeN, cSubject4, cClassCode4 from tempTT order by rowid"));
        QCOMPARE(tt.size(), 10);
        QCOMPARE(tt.at(5), (QVariantList{6, QStringLiteral("语文"), QStringLiteral("3.2")}));
        QCOMPARE(tt.at(0), (QVariantList{1, QStringLiteral(" "), QStringLiteral(" ")}));

        // A failing fill leaves the previous rows whole.
        failInsertsInto(*m_db, QStringLiteral("tempCT"));
        // Class 9.9 has no lessons, but a fill writes its ten rows of blanks regardless, so the
        // trigger is still hit. The rows of 3.2 from the earlier fill must remain.
        QVERIFY_THROWS_EXCEPTION(db::DbError, tables.fillClassTable(QStringLiteral("9.9")));
        QCOMPARE(m_db->rows(QStringLiteral("select * from tempCT order by rowid")), ct);
        QVERIFY(!writer.session().inTransaction());
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDomain)
#include "tst_domain.moc"
