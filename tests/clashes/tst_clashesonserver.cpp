#include "SeatFixture.h"
#include "TestMain.h"

#include "clashes/Clashes.h"
#include "export/ChooserLists.h"

// The whole-school reads, in parts, give the same answers on the school's
// file and on the server: the parts are ranges of names in each engine's own
// case-blind order.
class TestClashesOnServer : public QObject
{
    Q_OBJECT

    static QStringList clashRows(const QList<clashes::SchoolClash> &rows)
    {
        QStringList out;
        for (const clashes::SchoolClash &c : rows)
            out << QStringLiteral("%1|%2|%3|%4").arg(c.teacher).arg(c.weekday).arg(c.period)
                       .arg(clashes::Clashes::lessonsText(c.lessons).toLower());
        return out;
    }

    static QStringList freeRows(const QList<clashes::FreeTeacher> &rows)
    {
        QStringList out;
        for (const clashes::FreeTeacher &t : rows)
            out << QStringLiteral("%1 %2 %3").arg(t.teacher).arg(t.lessonsThatDay).arg(t.lessonsThatWeek);
        return out;
    }

    struct Answers
    {
        QStringList clashes;
        QList<QStringList> free;
        QStringList codes;
        QStringList teachers;
        int steps = 0;
    };

    static Answers answersOn(const QString &engine)
    {
        seattest::School school(engine);
        // Names with blanks, twice in two cases, blank, off the list; a
        // teacher in another case; a row twice; a slot outside the week.
        for (const char *name : {" Wang ", "li", "LI", "", "Zhou", "Ann", "Bo", "Cy", "Di", "Ed", "Fay", "Gus"})
            school.exec(QStringLiteral("insert into teacher values (?, '40', '')"), {QString::fromUtf8(name)});
        const QStringList lessons{"1.1|数学|wang|1|1", "1.2|数学|WANG|1|1", "1.2|English|Li|1|1",
                                  "1.3|English|li|1|1", "1.3|English|li|1|1", "2.1|Art|Ghost|1|1",
                                  "2.2|Art|Ghost|1|1", "2.1|体育|Zhou|2|3",  "2.2|体育|zhou|2|3",
                                  "3.1|Art|Ann|6|1",    "3.1|Art|Bo|3|2",     "3.2|Art|Cy|3|2",
                                  "3.3|music|Di|4|4",   "3.3|Music|Di|4|4",   "3.4|数学|Fay|5|5"};
        for (const QString &lesson : lessons) {
            const QStringList f = lesson.split(u'|');
            school.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {f[0], f[1], f[2]});
            school.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                        {f[0], f[3].toInt(), f[4].toInt(), f[1]});
        }
        auto seat = school.seat();
        const clashes::Clashes clashes(*seat);
        Answers answers;
        answers.clashes = clashRows(clashes.schoolClashes());
        for (const auto &[weekday, period] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{3, 2}, std::pair{5, 7}})
            answers.free << freeRows(clashes.freeTeachers(weekday, period));
        const auto lists = exporting::ChooserLists::read(*seat, [&answers](int, int) { return ++answers.steps > 0; });
        answers.codes = lists->classCodes;
        answers.teachers = lists->teachersWithLessons;
        return answers;
    }

private slots:
    // Another seat's change is in this seat's next read, on the file (where
    // the school is kept in memory between reads) and on the server.
    void anotherSeatsChangeIsInTheNextRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }

    void anotherSeatsChangeIsInTheNextRead()
    {
        QFETCH(QString, engine);
        seattest::School school(engine);
        for (const char *name : {"Wang", "Li"})
            school.exec(QStringLiteral("insert into teacher values (?, '40', '')"), {QString::fromUtf8(name)});
        auto lesson = [&school](const QString &classCode, const QString &teacher, int weekday, int period) {
            school.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {classCode, QStringLiteral("数学"), teacher});
            school.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                        {classCode, weekday, period, QStringLiteral("数学")});
        };
        lesson(QStringLiteral("1.1"), QStringLiteral("Wang"), 1, 1);
        lesson(QStringLiteral("1.2"), QStringLiteral("Li"), 1, 1);
        auto seat = school.seat();
        const clashes::Clashes clashes(*seat);
        QVERIFY(clashes.schoolClashes().isEmpty());
        QCOMPARE(freeRows(clashes.freeTeachers(1, 2)), (QStringList{"Wang 1 1", "Li 1 1"}));
        QVERIFY(clashes.schoolClashes().isEmpty());

        lesson(QStringLiteral("1.3"), QStringLiteral("Wang"), 1, 1);
        QCOMPARE(clashRows(clashes.schoolClashes()), QStringList{"Wang|1|1|1.1班 数学、1.3班 数学"});
        QCOMPARE(freeRows(clashes.freeTeachers(1, 2)), (QStringList{"Wang 2 2", "Li 1 1"}));
        school.exec(QStringLiteral("delete from teacher where cTrName = ?"), {QStringLiteral("Wang")});
        QVERIFY(clashes.schoolClashes().isEmpty());
        QCOMPARE(freeRows(clashes.freeTeachers(1, 2)), QStringList{"Li 1 1"});
    }

    void bothEnginesGiveTheSameAnswers()
    {
        const Answers file = answersOn(QStringLiteral("file"));
        const Answers server = answersOn(QStringLiteral("server"));
        QCOMPARE(file.clashes, (QStringList{"Wang|1|1|1.1班 数学、1.2班 数学", "li|1|1|1.2班 english、1.3班 english",
                                            "Zhou|2|3|2.1班 体育、2.2班 体育"}));
        QCOMPARE(server.clashes, file.clashes);
        QCOMPARE(file.free.at(0).size(), 8); // ten on the list, two busy
        QCOMPARE(server.free, file.free);
        QCOMPARE(server.codes, file.codes);
        QCOMPARE(server.teachers, file.teachers);
        QCOMPARE(server.steps, file.steps);
        QVERIFY(file.steps > 3);
    }
};

TARNWELL_TEST_MAIN(TestClashesOnServer)
#include "tst_clashesonserver.moc"
