// "The same teacher, class, subject" on the file and on the server: oddly
// typed and oddly stored names get one answer from both engines, the
// file's (SQLite's NOCASE folds A-Z and nothing else), and a name typed
// anew is stored as the office means it while a stored one stays as it is.
#include "SeatFixture.h"
#include "clashes/Clashes.h"
#include "data/Recordset.h"
#include "domain/ClassArrangement.h"
#include "domain/School.h"
#include "domain/StaffStore.h"
#include "domain/SubjectList.h"
#include "domain/TeacherWeek.h"
#include "export/ChooserLists.h"
#include "staffimport/StaffImport.h"

#include <QtTest>

using seattest::Rows;
using seattest::School;

namespace {

const QString kZhou = QStringLiteral("周明远");
const QString kMath = QStringLiteral("数学");

// The answer one engine gives, the stored text written as it is (an old
// file, another program), the asked one as the office types it.
bool sameOn(const QString &engine, const QString &kind, const QString &stored, const QString &asked)
{
    School school(engine);
    auto seat = school.seat();
    if (kind == QLatin1String("class")) {
        school.exec(QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values (?, ?, ?)"),
                    {stored, kMath, kZhou});
        return !domain::ClassArrangement(*seat).teacherOf(asked, kMath).isEmpty();
    }
    if (kind == QLatin1String("teacher")) {
        school.exec(QStringLiteral("insert into teacher (cTrName) values (?)"), {stored});
        school.exec(QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values ('1.1', ?, ?)"),
                    {kMath, stored});
        school.exec(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.1', 1, 1, ?)"),
                    {kMath});
        const auto found = domain::StaffStore(*seat).lookup(asked);
        // And the teacher's week, asked by the name the lookup found, is there.
        return found && !domain::TeacherWeek(*seat).lessons(found->at(0).trimmed()).isEmpty();
    }
    // A subject: the class's teacher row and its week's row name it, each
    // as stored; the lesson is there only where the two are one subject.
    school.exec(QStringLiteral("insert into teacher (cTrName) values (?)"), {kZhou});
    school.exec(QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values ('1.1', ?, ?)"),
                {stored, kZhou});
    school.exec(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.1', 1, 1, ?)"),
                {asked});
    return !domain::TeacherWeek(*seat).lessons(kZhou).isEmpty();
}

QStringList column(School &school, const QString &sql)
{
    QStringList out;
    for (const QVariantList &row : school.rows(sql))
        out << row.value(0).toString();
    return out;
}

// The whole school's answers that name teachers and classes, as one text:
// the double bookings, the free staff on Monday 1, the choosers' lists.
QString schoolAnswers(const QString &engine)
{
    School school(engine);
    for (const char *name : {"Zhou", "Émile", "émile", "周明远"})
        school.exec(QStringLiteral("insert into teacher (cTrName) values (?)"), {QString::fromUtf8(name)});
    const auto lesson = [&](const char *code, const char *subject, const char *teacher, int weekday, int period) {
        school.exec(QStringLiteral("insert into trclass (cclasscode, csubject, cteacher) values (?, ?, ?)"),
                    {QString::fromUtf8(code), QString::fromUtf8(subject), QString::fromUtf8(teacher)});
        school.exec(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)"),
                    {QString::fromUtf8(code), weekday, period, QString::fromUtf8(subject)});
    };
    // Two classes (the file keeps "１.１" apart from "1.1"): Zhou is booked twice.
    lesson("1.1", "数学", "Zhou", 1, 1);
    lesson("１.１", "数学", "zhou", 1, 1);
    // Two teachers: no double booking.
    lesson("3.A", "语文", "Émile", 2, 1);
    lesson("3.b", "英语", "émile", 2, 1);
    // One class in two spellings of A-Z: one lesson of 周明远, not two.
    lesson("4.A", "美术", "周明远", 3, 1);
    school.exec(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values ('4.a', 3, 1, '美术')"));

    auto seat = school.seat();
    QStringList out;
    const clashes::Clashes clashes(*seat);
    for (const clashes::SchoolClash &c : clashes.schoolClashes()) {
        QStringList lessons;
        for (const domain::Lesson &l : c.lessons)
            lessons << l.classCode + u'/' + l.subject;
        out << QStringLiteral("clash %1 %2.%3: %4").arg(c.teacher).arg(c.weekday).arg(c.period).arg(lessons.join(u' '));
    }
    for (const clashes::FreeTeacher &f : clashes.freeTeachers(3, 1))
        out << QStringLiteral("free %1 %2/%3").arg(f.teacher).arg(f.lessonsThatDay).arg(f.lessonsThatWeek);
    const exporting::ChooserLists lists = exporting::ChooserLists::read(*seat);
    out << QStringLiteral("classes ") + lists.classCodes.join(u' ');
    out << QStringLiteral("teachers ") + lists.teachersWithLessons.join(u' ');
    return out.join(u'\n');
}

} // namespace

class TestSameName : public QObject
{
    Q_OBJECT

private slots:
    void oneAnswerOnBothEngines_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("same");
        // Typed oddly: the entry is taken as meant.
        QTest::newRow("class typed full-width") << "class" << "1.1" << "１.１" << true;
        QTest::newRow("class typed zero-width") << "class" << "1.1" << "1.1\u200B" << true;
        QTest::newRow("class typed with a blank") << "class" << "1.1" << "1.1 " << true;
        QTest::newRow("class ascii case") << "class" << "3.A" << "3.a" << true;
        // 教员入库's 查询 takes the name exactly as typed.
        QTest::newRow("teacher typed with blanks") << "teacher" << "Zhou" << "\u3000zhou " << false;
        QTest::newRow("teacher typed zero-width") << "teacher" << kZhou << kZhou + u'\u200B' << false;
        QTest::newRow("teacher typed full-width") << "teacher" << "Zhou" << "ｚｈｏｕ" << false;
        QTest::newRow("teacher ascii case") << "teacher" << "Zhou" << "ZHOU" << true;
        QTest::newRow("teacher stored odd, asked so") << "teacher" << kZhou + u'\u200B' << kZhou + u'\u200B' << true;
        QTest::newRow("subject ascii case") << "subject" << "Math" << "MATH" << true;
        // Stored oddly, or apart only beyond A-Z: two names, as in the file.
        QTest::newRow("class non-ascii case") << "class" << "Ä.1" << "ä.1" << false;
        QTest::newRow("class stored full-width") << "class" << "１.１" << "1.1" << false;
        QTest::newRow("class stored zero-width") << "class" << "1.1\u200B" << "1.1" << false;
        QTest::newRow("teacher non-ascii case") << "teacher" << "Émile" << "émile" << false;
        QTest::newRow("teacher stored zero-width") << "teacher" << kZhou + u'\u200B' << kZhou << false;
        QTest::newRow("teacher stored full-width") << "teacher" << "ＺＨＯＵ" << "zhou" << false;
        QTest::newRow("subject full-width") << "subject" << "Ｍａｔｈ" << "Math" << false;
        QTest::newRow("subject zero-width") << "subject" << kMath + u'\u200B' << kMath << false;
        QTest::newRow("subject non-ascii case") << "subject" << "Éco" << "éco" << false;
        QTest::newRow("subject trailing blank") << "subject" << kMath + u' ' << kMath << false;
    }
    void oneAnswerOnBothEngines()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, same);
        const bool onFile = sameOn(QStringLiteral("file"), kind, stored, asked);
        const bool onServer = sameOn(QStringLiteral("server"), kind, stored, asked);
        QCOMPARE(onFile, same);
        QCOMPARE(onServer, same);
    }

    // The lists of the whole school say the same on both engines.
    void theSchoolsListsAlike()
    {
        const QString onFile = schoolAnswers(QStringLiteral("file"));
        QVERIFY2(onFile.startsWith(QStringLiteral("clash Zhou 1.1: 1.1/数学 １.１/数学\n")), qPrintable(onFile));
        QCOMPARE(schoolAnswers(QStringLiteral("server")), onFile);
    }

    // The key the libraries group rows by folds what the engines fold (A-Z)
    // and takes each text as meant.
    void nameKeyFoldsAsTheEngines()
    {
        QCOMPARE(domain::nameKey(QStringLiteral("zHOU ")), domain::nameKey(QStringLiteral("Zhou")));
        QCOMPARE(domain::nameKey(QStringLiteral("１.１\u200B")), domain::nameKey(QStringLiteral("1.1")));
        QVERIFY(domain::nameKey(QStringLiteral("Émile")) != domain::nameKey(QStringLiteral("émile")));
        QVERIFY(domain::nameKey(QStringLiteral("Ä.1")) != domain::nameKey(QStringLiteral("ä.1")));
    }

    // 教员入库 keeps a name as typed and the subject list a subject as its
    // window trimmed it, as they always did, on both engines; the staff import takes the names of
    // its file as meant, and a name on the list typed oddly for the one there.
    void namesOnEntry_data() { seattest::engines(); }
    void namesOnEntry()
    {
        QFETCH(QString, engine);
        School school(engine);
        auto seat = school.seat();
        const domain::StaffStore staff(*seat);
        db::Recordset rows;
        staff.openRows(rows);
        const QString typed = QStringLiteral("\u3000Ｌｉ Hua\u200B ");
        staff.add(rows, {typed, QStringLiteral("40"), QVariant()});
        QCOMPARE(column(school, QStringLiteral("select cTrName from teacher order by rowid")), QStringList{typed});

        domain::SubjectList subjects(*seat);
        subjects.read();
        subjects.save({kMath + u'\u200B', QStringLiteral("Ｐｅ")});
        QCOMPARE(column(school, QStringLiteral("select csjname from subject order by rowid")),
                 (QStringList{kMath + u'\u200B', QStringLiteral("Ｐｅ")}));

        school.exec(QStringLiteral("insert into teacher (cTrName) values ('Li Hua')"));
        const staffimport::Preview preview = staffimport::previewBytes(
            QStringLiteral("Ｗａｎｇ\u200B,30,\nli hua ,31,\n").toUtf8(), domain::StaffStore(*seat).names());
        QCOMPARE(preview.rows.size(), 2);
        QCOMPARE(preview.rows.at(0).name, QStringLiteral("Wang"));
        QVERIFY(preview.rows.at(0).willBeAdded());
        QVERIFY(!preview.rows.at(1).willBeAdded());
    }
};

QTEST_GUILESS_MAIN(TestSameName)
#include "tst_samename.moc"
