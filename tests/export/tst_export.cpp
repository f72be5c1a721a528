#include "FullDisk.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "data/Connection.h"
#include "export/CalendarSettings.h"
#include "export/CsvExport.h"
#include "export/IcsExport.h"
#include "export/SchoolCalendar.h"
#include "cover/Calendar.h"
#include "export/SchoolSheet.h"
#include "export/SchoolTimetable.h"
#include "export/XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

using namespace exporting;

namespace {

const QStringList kSubjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                               QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物"),
                               QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("政治"),
                               QStringLiteral("体育")};

// Lines "class|subject|teacher|slot": a teacher makes a trclass row, a slot
// a classarray row; either may be empty.
void fill(TempDatabase &db, const QStringList &staff, const QStringList &lines)
{
    QVERIFY(db.exec(QStringLiteral("begin")));
    for (const QString &name : staff)
        QVERIFY(db.exec(QStringLiteral("insert into teacher values (?, null, null)"), {name}));
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        QCOMPARE(f.size(), 4);
        if (!f.at(2).isEmpty())
            QVERIFY(db.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {f.at(0), f.at(1), f.at(2)}));
        if (!f.at(3).isEmpty()) {
            const int slot = f.at(3).toInt();
            QVERIFY(db.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                            {f.at(0), week::weekdayOfSlot(slot), week::periodOfSlot(slot), f.at(1)}));
        }
    }
    QVERIFY(db.exec(QStringLiteral("commit")));
}

// A school of whole weeks: class k has subject (slot + k) mod 10 in each
// slot and a teacher of its own per subject, except that the last class's
// subject of slot 0 is taught by the first class's teacher of slot 0, which
// gives that teacher five clashes (slots 0, 10, 20, 30, 40).
QStringList wholeWeeks(int classes)
{
    QStringList lines;
    auto codeOf = [](int k) { return QStringLiteral("%1.%2").arg(k / 20 + 1).arg(k % 20 + 1); };
    for (int k = 0; k < classes; ++k) {
        for (int s = 0; s < 10; ++s) {
            QString teacher = QStringLiteral("师%1").arg(k * 10 + s);
            if (k == classes - 1 && s == (classes - 1) % 10)
                teacher = QStringLiteral("师0");
            lines << QStringLiteral("%1|%2|%3|").arg(codeOf(k), kSubjects.at(s), teacher);
        }
        for (int slot = 0; slot < kSlots; ++slot)
            lines << QStringLiteral("%1|%2||%3").arg(codeOf(k), kSubjects.at((slot + k) % 10)).arg(slot);
    }
    return lines;
}

SchoolTimetable readSchool(TempDatabase &db)
{
    db::Connection connection;
    connection.Open(db::windowConnectionString(db.folder()));
    SchoolTimetable school = SchoolTimetable::read(connection);
    connection.Close();
    return school;
}

QByteArray runPython(const QString &script, const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TARNWELL_PYTHON3), QStringList{QStringLiteral("-c"), script} + args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("python3 failed: %s", process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QJsonValue pythonJson(const QString &script, const QStringList &args)
{
    const QByteArray out = runPython(script, args);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("python3 output is no JSON: %s", out.constData());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QString runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                         QRegularExpression::MultilineOption)
                                          .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfPageText(const QString &path, int page)
{
    const QString n = QString::number(page + 1);
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                                 path, QStringLiteral("-")});
}

// A class code standing alone, not as part of 1.10 or 11.1.
QRegularExpression codeToken(const QString &code)
{
    return QRegularExpression(QStringLiteral("(?<![\\d.])%1(?![\\d.])").arg(QRegularExpression::escape(code)));
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ExportResult exportAs(const QString &kind, const SchoolTimetable &school, const QString &path,
                      const Progress &progress = {})
{
    if (kind == QLatin1String("csv"))
        return writeLessonsCsv(school, path, progress);
    if (kind == QLatin1String("xlsx"))
        return writeSchoolXlsx(school, path, progress);
    if (kind == QLatin1String("pdf"))
        return SchoolSheet(school, {SheetOptions::Paper::A4, false}).writePdf(path, progress);
    CalendarSettings settings;
    settings.setTerm(QDate(2026, 9, 1), QDate(2027, 1, 15));
    return writeTeacherIcs(school.teachers().first(), settings, path);
}

const char *kCsvReader = R"(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    print(json.dumps(list(csv.reader(f))))
)";

const char *kXlsxReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {'names': wb.sheetnames,
       'freeze': {ws.title: ws.freeze_panes for ws in wb.worksheets},
       'cell': wb[sys.argv[2]][sys.argv[3]].value,
       'width': wb[sys.argv[2]].column_dimensions['B'].width,
       'clashes': [[c for c in row] for row in wb['冲突'].iter_rows(values_only=True)],
       'lessons': wb['全部课程'].max_row - 1}
print(json.dumps(out))
)";

const char *kIcsReader = R"(
import json, sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
events = []
for e in cal.walk('VEVENT'):
    rule = e.get('RRULE')
    events.append({'summary': str(e.get('SUMMARY')),
                   'start': e.decoded('DTSTART').isoformat(),
                   'end': e.decoded('DTEND').isoformat(),
                   'freq': [str(x) for x in rule.get('FREQ')],
                   'until': [x.isoformat() for x in rule.get('UNTIL')]})
print(json.dumps(events))
)";

} // namespace

const char *kXlsxPageReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({ws.title: {'orientation': ws.page_setup.orientation,
                             'fitToPage': bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
                             # the file leaves out a width of 1, the format's default
                             'fitToWidth': 1 if ws.page_setup.fitToWidth is None else ws.page_setup.fitToWidth,
                             'fitToHeight': ws.page_setup.fitToHeight,
                             'titleRows': ws.print_title_rows} for ws in wb.worksheets}))
)";

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void classOrderAndStaff()
    {
        TempDatabase db;
        fill(db, {QStringLiteral("Wang"), QStringLiteral("Zhou"), QStringLiteral(" zhou "), QStringLiteral("Li")},
             {QStringLiteral("10.1|数学|Wang|0"), QStringLiteral("2.10|数学|Zhou|3"), QStringLiteral("x.1|数学|Li|"),
              QStringLiteral("2.2|语文||4"), QStringLiteral("2.1|数学|Zhou|1")});
        const SchoolTimetable school = readSchool(db);
        QStringList codes;
        for (const ClassWeek &week : school.classes())
            codes << week.code;
        QCOMPARE(codes, (QStringList{"2.1", "2.2", "2.10", "10.1", "x.1"}));
        QStringList staff;
        for (const TeacherWeek &t : school.teachers())
            staff << t.name;
        QCOMPARE(staff, (QStringList{"Wang", "Zhou", "Li"}));
        const TeacherWeek *zhou = school.teacherByName(QStringLiteral("ZHOU"));
        QVERIFY(zhou);
        QCOMPARE(zhou->lessons.size(), 2);
        QCOMPARE(zhou->lessons.at(0).classCode, QStringLiteral("2.1")); // period 1, Tuesday
        QCOMPARE(zhou->lessons.at(1).classCode, QStringLiteral("2.10")); // period 1, Thursday
        QCOMPARE(school.classByCode(QStringLiteral("2.2"))->subjects[4], QStringLiteral("语文"));
        QCOMPARE(school.classByCode(QStringLiteral("2.2"))->teacherAt(4), QString());
        QCOMPARE(school.lessonCount(), 4);
        QCOMPARE(school.teachersWithLessons().size(), 2); // Li has no slot
    }

    void clashRule_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("clashClasses"); // of the one clash expected, empty for none
        QTest::addColumn<int>("clashSlot");
        QTest::addColumn<int>("zhouLessons");

        QTest::newRow("case and blanks") << QStringList{"2.1|数学|Zhou|0", "2.2|语文| zhou |0"}
                                         << QStringList{"2.1", "2.2"} << 0 << 2;
        QTest::newRow("other slots") << QStringList{"2.1|数学|Zhou|0", "2.2|语文|Zhou|1"} << QStringList{} << -1 << 2;
        QTest::newRow("one class, two slots") << QStringList{"2.1|数学|Zhou|0", "2.1|数学||5"} << QStringList{} << -1
                                              << 2;
        QTest::newRow("three classes") << QStringList{"3.1|数学|Zhou|27", "2.2|语文|Zhou|27", "2.1|英语|ZHOU|27"}
                                       << QStringList{"2.1", "2.2", "3.1"} << 27 << 3;
        QTest::newRow("later assignment wins")
            << QStringList{"2.1|数学|Wang|9", "2.1|数学|Zhou|", "2.2|语文|Zhou|9"} << QStringList{"2.1", "2.2"} << 9
            << 2;
        QTest::newRow("later slot wins") << QStringList{"2.1|数学|Zhou|9", "2.1|语文|Wang|9", "2.2|语文|Zhou|9"}
                                         << QStringList{} << -1 << 1;
        QTest::newRow("not on the staff list") << QStringList{"2.1|数学|Guest|0", "2.2|语文|guest|0"}
                                               << QStringList{"2.1", "2.2"} << 0 << 0;
    }

    void clashRule()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, clashClasses);
        QFETCH(int, clashSlot);
        QFETCH(int, zhouLessons);
        TempDatabase db;
        // Zhou is on the staff list twice: each lesson still counts once.
        fill(db, {QStringLiteral("Zhou"), QStringLiteral("Wang"), QStringLiteral("ZHOU ")}, lines);
        const SchoolTimetable school = readSchool(db);
        QCOMPARE(school.teacherByName(QStringLiteral("zhou"))->lessons.size(), zhouLessons);
        if (clashClasses.isEmpty()) {
            QCOMPARE(school.clashes().size(), 0);
            return;
        }
        QCOMPARE(school.clashes().size(), 1);
        const Clash &clash = school.clashes().first();
        QCOMPARE(slotOf(clash.weekday, clash.period), clashSlot);
        QStringList classes;
        for (const Lesson &lesson : clash.lessons)
            classes << lesson.classCode;
        QCOMPARE(classes, clashClasses);
        for (int c = 0; c < school.classes().size(); ++c) {
            const bool expected = clashClasses.contains(school.classes().at(c).code);
            QCOMPARE(school.isClash(c, clashSlot), expected);
            QVERIFY(!school.isClash(c, (clashSlot + 1) % kSlots));
        }
    }

    void sheetNames_data()
    {
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("given");
        const QString x40(40, QLatin1Char('x'));
        const QString ke40(40, QChar(0x8bfe));
        QTest::newRow("forbidden characters") << QStringList{"a[b]c:d*e?f/g\\h"} << QStringList{"a_b_c_d_e_f_g_h"};
        QTest::newRow("too long") << QStringList{x40} << QStringList{x40.left(31)};
        QTest::newRow("chinese, too long") << QStringList{ke40} << QStringList{ke40.left(31)};
        QTest::newRow("repeats, any case") << QStringList{"Zhou", "zhou", "ZHOU"}
                                           << QStringList{"Zhou", "zhou(2)", "ZHOU(3)"};
        QTest::newRow("long repeats") << QStringList{x40, x40} << QStringList{x40.left(31), x40.left(28) + "(2)"};
        QTest::newRow("Excel's own name") << QStringList{"History"} << QStringList{"History(2)"};
        QTest::newRow("apostrophes, blanks") << QStringList{"'3.2'", " ", "''"} << QStringList{"3.2", "Sheet", "Sheet(2)"};
    }

    void sheetNames()
    {
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, given);
        SheetNames names;
        QStringList got;
        for (const QString &w : wanted)
            got << names.take(w);
        QCOMPARE(got, given);
    }

    void csvReadBack_data()
    {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("subject");
        QTest::newRow("comma and quote") << QStringLiteral("Li, \"Big\" Wei") << QStringLiteral("物理,实验");
        QTest::newRow("line breaks") << QStringLiteral("王\n军") << QStringLiteral("语\r\n文");
        QTest::newRow("blanks kept") << QStringLiteral("Zhou") << QStringLiteral(" 数学 ");
    }

    void csvReadBack()
    {
        QFETCH(QString, teacher);
        QFETCH(QString, subject);
        TempDatabase db;
        fill(db, {teacher},
             {QStringLiteral("2.1|%1|%2|0").arg(subject, teacher), QStringLiteral("2.1|%1||49").arg(subject),
              QStringLiteral("1.3|音乐|Wang|12")});
        const SchoolTimetable school = readSchool(db);
        const QString path = QDir(db.folder()).filePath(QStringLiteral("课程.csv"));
        const ExportResult result = writeLessonsCsv(school, path);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QVERIFY(contentOf(path).startsWith("\xEF\xBB\xBF"));

        const QJsonArray rows = pythonJson(QString::fromUtf8(kCsvReader), {path}).toArray();
        QJsonArray expected;
        expected.append(QJsonArray{"班级", "星期", "节次", "科目", "教师"});
        expected.append(QJsonArray{"1.3", "星期三", "3", "音乐", "Wang"});
        expected.append(QJsonArray{"2.1", "星期一", "1", subject, teacher});
        expected.append(QJsonArray{"2.1", "星期五", "10", subject, teacher});
        QCOMPARE(rows, expected);
    }

    // Names a spreadsheet would take for formulas and run: the CSV holds
    // them behind an apostrophe (shown as text), the workbook as text cells.
    void formulaLikeText_data()
    {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("csvTeacher"); // as a CSV reader gives the cells
        QTest::addColumn<QString>("csvSubject");
        const QString link = QStringLiteral("=HYPERLINK(\"http://example.com/x\",\"点我\")");
        const QString command = QStringLiteral("=cmd|' /C calc'!A0");
        QTest::newRow("a link") << link << QStringLiteral("数学") << QLatin1Char('\'') + link << QStringLiteral("数学");
        QTest::newRow("a command, a sum") << command << QStringLiteral("+1+1") << QLatin1Char('\'') + command
                                          << QStringLiteral("'+1+1");
        QTest::newRow("minus and at") << QStringLiteral("-2+3") << QStringLiteral("@SUM(A1)") << QStringLiteral("'-2+3")
                                      << QStringLiteral("'@SUM(A1)");
        // A teacher's name is read trimmed; a subject as it is stored.
        QTest::newRow("tab and carriage return") << QStringLiteral("Li") << QStringLiteral("\t=1+1")
                                                 << QStringLiteral("Li") << QStringLiteral("'\t=1+1");
        QTest::newRow("carriage return") << QStringLiteral("Li") << QStringLiteral("\r=2+2") << QStringLiteral("Li")
                                         << QStringLiteral("'\r=2+2");
        QTest::newRow("harmless") << QStringLiteral("Li=Wang") << QStringLiteral("数学-1") << QStringLiteral("Li=Wang")
                                  << QStringLiteral("数学-1");
    }

    void formulaLikeText()
    {
        QFETCH(QString, teacher);
        QFETCH(QString, subject);
        QFETCH(QString, csvTeacher);
        QFETCH(QString, csvSubject);
        TempDatabase db;
        QVERIFY(db.exec(QStringLiteral("insert into teacher values (?, null, null)"), {teacher}));
        QVERIFY(db.exec(QStringLiteral("insert into trclass values ('2.1', ?, ?)"), {subject, teacher}));
        QVERIFY(db.exec(QStringLiteral("insert into classarray values ('2.1', 1, 1, ?)"), {subject}));
        const SchoolTimetable school = readSchool(db);
        const QString csv = QDir(db.folder()).filePath(QStringLiteral("课程.csv"));
        QVERIFY(writeLessonsCsv(school, csv).ok());
        const QJsonArray rows = pythonJson(QString::fromUtf8(kCsvReader), {csv}).toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).toArray(), (QJsonArray{"2.1", "星期一", "1", csvSubject, csvTeacher}));

        const QString xlsx = QDir(db.folder()).filePath(QStringLiteral("全校.xlsx"));
        const ExportResult result = writeSchoolXlsx(school, xlsx);
        QVERIFY2(result.ok(), qPrintable(result.message));
        const char *reader = R"(
import json, sys, openpyxl
from openpyxl.utils.escape import unescape  # _x000D_ is a carriage return, as Excel reads it
ws = openpyxl.load_workbook(sys.argv[1])['全部课程']
print(json.dumps([[unescape(c.value), c.data_type] for c in ws[2][3:5]]))
)";
        QCOMPARE(pythonJson(QString::fromUtf8(reader), {xlsx}).toArray(),
                 (QJsonArray{QJsonArray{subject, "s"}, QJsonArray{school.classes().first().teacherAt(0), "s"}}));
    }

    void xlsxReadBack()
    {
        TempDatabase db;
        const QString odd = QStringLiteral("Chen/Li: [team]*?");
        fill(db, {QStringLiteral("Zhou"), QStringLiteral("Wang"), odd},
             {QStringLiteral("2.1|数学|Zhou|0"), QStringLiteral("2.1|语文|Wang|1"), QStringLiteral("2.2|英语|zhou|0"),
              QStringLiteral("1.1|体育|%1|49").arg(odd)});
        const SchoolTimetable school = readSchool(db);
        const QString path = QDir(db.folder()).filePath(QStringLiteral("全校.xlsx"));
        const ExportResult result = writeSchoolXlsx(school, path);
        QVERIFY2(result.ok(), qPrintable(result.message));

        const QJsonObject book =
            pythonJson(QString::fromUtf8(kXlsxReader), {path, QStringLiteral("2.1"), QStringLiteral("B2")}).toObject();
        QCOMPARE(book.value("names").toArray(),
                 (QJsonArray{"全部课程", "冲突", "1.1", "2.1", "2.2", "Zhou", "Wang", "Chen_Li_ _team___"}));
        QCOMPARE(book.value("cell").toString(), QStringLiteral("数学\nZhou"));
        QVERIFY(book.value("width").toDouble() > 10);
        QCOMPARE(book.value("lessons").toInt(), 4);
        QCOMPARE(book.value("clashes").toArray(),
                 (QJsonArray{QJsonArray{"教师", "星期", "节次", "班级", "科目"}, QJsonArray{"Zhou", "星期一", 1, "2.1", "数学"},
                             QJsonArray{"zhou", "星期一", 1, "2.2", "英语"}}));
        const QJsonObject freeze = book.value("freeze").toObject();
        QCOMPARE(freeze.value("全部课程").toString(), QStringLiteral("A2"));
        QCOMPARE(freeze.value("冲突").toString(), QStringLiteral("A2"));
        QCOMPARE(freeze.value("2.1").toString(), QStringLiteral("B2"));
        QCOMPARE(freeze.value("Zhou").toString(), QStringLiteral("B2"));
    }

    // Each sheet prints across the page, as wide as the page, its heading
    // row on every page.
    void xlsxSheetsPrintLandscapeToPageWidth()
    {
        TempDatabase db;
        fill(db, {QStringLiteral("Zhou"), QStringLiteral("Wang")},
             {QStringLiteral("2.1|数学|Zhou|0"), QStringLiteral("2.2|英语|zhou|0")});
        const SchoolTimetable school = readSchool(db);
        const QString path = QDir(db.folder()).filePath(QStringLiteral("全校.xlsx"));
        const ExportResult result = writeSchoolXlsx(school, path);
        QVERIFY2(result.ok(), qPrintable(result.message));
        const QJsonObject sheets = pythonJson(QString::fromUtf8(kXlsxPageReader), {path}).toObject();
        for (const char *name : {"全部课程", "冲突", "2.1", "2.2", "Zhou"})
            QVERIFY2(sheets.contains(QString::fromUtf8(name)), name);
        for (auto it = sheets.begin(); it != sheets.end(); ++it) {
            const QJsonObject page = it.value().toObject();
            QCOMPARE(page.value("orientation").toString(), QStringLiteral("landscape"));
            QVERIFY2(page.value("fitToPage").toBool(), qPrintable(it.key()));
            QCOMPARE(page.value("fitToWidth").toInt(), 1);
            QCOMPARE(page.value("fitToHeight").toInt(), 0);
            QCOMPARE(page.value("titleRows").toString(), QStringLiteral("$1:$1"));
        }
    }

    // What the workbook says, cell by cell: every lesson with its teacher in
    // 全部课程, and the clash colour on exactly the clashing cells of the
    // class and teacher sheets.
    void xlsxLessonsAndClashColours()
    {
        TempDatabase db;
        fill(db, {QStringLiteral("Zhou"), QStringLiteral("Wang"), QStringLiteral("Li")},
             {QStringLiteral("2.1|数学|Zhou|0"), QStringLiteral("2.1|语文|Wang|1"), QStringLiteral("2.2|英语|zhou|0"),
              QStringLiteral("2.2|体育||7"), QStringLiteral("1.1|音乐|Li|49"), QStringLiteral("1.1|美术|Wang|6")});
        const SchoolTimetable school = readSchool(db);
        const QString path = QDir(db.folder()).filePath(QStringLiteral("全校.xlsx"));
        const ExportResult result = writeSchoolXlsx(school, path);
        QVERIFY2(result.ok(), qPrintable(result.message));

        const char *reader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def clashing(ws):
    return [c.coordinate for row in ws.iter_rows(min_row=2) for c in row
            if c.fill is not None and c.fill.fill_type == 'solid' and str(c.fill.fgColor.rgb).upper().endswith('F8C8C8')]
print(json.dumps({'lessons': [list(r) for r in wb['全部课程'].iter_rows(min_row=2, values_only=True)],
                  'clashing': {ws.title: clashing(ws) for ws in wb.worksheets[2:]},
                  'zhou': wb['Zhou']['B2'].value}))
)";
        const QJsonObject book = pythonJson(QString::fromUtf8(reader), {path}).toObject();
        QCOMPARE(book.value("lessons").toArray(),
                 (QJsonArray{QJsonArray{"1.1", "星期二", 2, "美术", "Wang"}, QJsonArray{"1.1", "星期五", 10, "音乐", "Li"},
                             QJsonArray{"2.1", "星期一", 1, "数学", "Zhou"}, QJsonArray{"2.1", "星期二", 1, "语文", "Wang"},
                             QJsonArray{"2.2", "星期一", 1, "英语", "zhou"}, QJsonArray{"2.2", "星期三", 2, "体育", QJsonValue()}}));
        QCOMPARE(book.value("clashing").toObject(),
                 (QJsonObject{{"1.1", QJsonArray{}}, {"2.1", QJsonArray{"B2"}}, {"2.2", QJsonArray{"B2"}},
                              {"Zhou", QJsonArray{"B2"}}, {"Wang", QJsonArray{}}, {"Li", QJsonArray{}}}));
        QCOMPARE(book.value("zhou").toString(), QStringLiteral("2.1 数学\n2.2 英语"));
    }

    void calendarSettings()
    {
        TempDatabase db;
        CalendarSettings none = CalendarSettings::load(db.folder());
        QVERIFY(!none.hasTermDates());
        QCOMPARE(none.period(1).start, QTime(8, 0));
        QCOMPARE(none.period(10).end, CalendarSettings::defaultPeriods()[9].end);

        CalendarSettings settings;
        settings.setTerm(QDate(2026, 9, 1), QDate(2027, 1, 15));
        settings.setPeriod(3, QTime(10, 5), QTime(10, 50));
        QString error;
        QVERIFY2(settings.save(db.folder(), &error), qPrintable(error));
        QVERIFY(QFileInfo::exists(QDir(db.folder()).filePath(QStringLiteral("tarnwell-calendar.ini"))));
        const CalendarSettings back = CalendarSettings::load(db.folder());
        QVERIFY(back.hasTermDates());
        QCOMPARE(back.termStart(), QDate(2026, 9, 1));
        QCOMPARE(back.termEnd(), QDate(2027, 1, 15));
        QCOMPARE(back.period(3).start, QTime(10, 5));
        QCOMPARE(back.period(3).end, QTime(10, 50));
        QCOMPARE(back.period(2).start, CalendarSettings::defaultPeriods()[1].start);

        // Nonsense in the file keeps the defaults rather than a broken schedule.
        QFile ini(CalendarSettings::filePath(db.folder()));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[term]\nstart=2027-01-15\nend=2026-09-01\n[periods]\n1_start=25:99\n1_end=08:45\n"
                  "4_start=12:00\n4_end=11:00\n");
        ini.close();
        const CalendarSettings broken = CalendarSettings::load(db.folder());
        QVERIFY(!broken.hasTermDates());
        QCOMPARE(broken.period(1).start, QTime(8, 0));
        QCOMPARE(broken.period(4).start, CalendarSettings::defaultPeriods()[3].start);
    }

    void icsReadBack()
    {
        TempDatabase db;
        fill(db, {QStringLiteral("周明远"), QStringLiteral("Wang")},
             {QStringLiteral("2.1|数学|周明远|0"), QStringLiteral("2.2|英语|周明远|12"),
              QStringLiteral("3.1|物理|周明远|49"), QStringLiteral("3.1|语文|Wang|48")});
        CalendarSettings settings;
        settings.setTerm(QDate(2026, 9, 1), QDate(2027, 1, 15)); // the term opens on a Tuesday
        settings.setPeriod(1, QTime(7, 50), QTime(8, 35));
        settings.setPeriod(3, QTime(10, 5), QTime(10, 50));
        QVERIFY(settings.save(db.folder()));
        const SchoolTimetable school = readSchool(db);
        const QString path = QDir(db.folder()).filePath(QStringLiteral("周明远.ics"));
        const ExportResult result =
            writeTeacherIcs(*school.teacherByName(QStringLiteral("周明远")), CalendarSettings::load(db.folder()), path);
        QVERIFY2(result.ok(), qPrintable(result.message));

        const QJsonArray events = pythonJson(QString::fromUtf8(kIcsReader), {path}).toArray();
        QCOMPARE(events.size(), 3);
        const QJsonArray expected{
            QJsonObject{{"summary", "数学 2.1"}, {"start", "2026-09-07T07:50:00"}, {"end", "2026-09-07T08:35:00"}},
            QJsonObject{{"summary", "英语 2.2"}, {"start", "2026-09-02T10:05:00"}, {"end", "2026-09-02T10:50:00"}},
            QJsonObject{{"summary", "物理 3.1"}, {"start", "2026-09-04T19:55:00"}, {"end", "2026-09-04T20:40:00"}}};
        for (const QJsonValue &want : expected) {
            const QJsonObject w = want.toObject();
            auto found = std::find_if(events.begin(), events.end(), [&](const QJsonValue &e) {
                return e.toObject().value("summary") == w.value("summary");
            });
            QVERIFY2(found != events.end(), qPrintable(w.value("summary").toString()));
            const QJsonObject e = found->toObject();
            QCOMPARE(e.value("start").toString(), w.value("start").toString());
            QCOMPARE(e.value("end").toString(), w.value("end").toString());
            QCOMPARE(e.value("freq").toArray(), QJsonArray{"WEEKLY"});
            QCOMPARE(e.value("until").toArray(), QJsonArray{"2027-01-15T23:59:59"});
        }
    }

    // Each lesson is one event with an ID of its own (two lessons of a class
    // on one weekday, a double booking), the same ID at the next export (a
    // calendar that imports the file again replaces its events), and text
    // as RFC 5545 writes it: a comma, a semicolon, a backslash and a line
    // break escaped.
    void icsEventsAndText()
    {
        TempDatabase db;
        // Long enough that its line is folded.
        const QString name = QStringLiteral("周明远, 高二;组长") + QString(25, QChar(0x957f));
        const QString subject = QStringLiteral("物理,实验;A\\B");
        fill(db, {name},
             {QStringLiteral("2.1|%1|%2|0").arg(subject, name), QStringLiteral("2.1|%1||10").arg(subject),
              QStringLiteral("2.1|%1||30").arg(subject), QStringLiteral("2.2|数学|%1|10").arg(name)});
        CalendarSettings settings;
        settings.setTerm(QDate(2026, 9, 1), QDate(2027, 1, 15));
        const SchoolTimetable school = readSchool(db);
        const TeacherWeek &teacher = *school.teacherByName(name);
        QCOMPARE(teacher.lessons.size(), 4); // three of 2.1 on Monday, and one of 2.2 beside one of them
        const QString path = QDir(db.folder()).filePath(QStringLiteral("周明远.ics"));
        QVERIFY(writeTeacherIcs(teacher, settings, path).ok());

        const char *reader = R"(
import json, sys, icalendar
raw = open(sys.argv[1], 'rb').read()
cal = icalendar.Calendar.from_ical(raw)
lines = raw.decode('utf-8').replace('\r\n ', '').split('\r\n')
print(json.dumps({'uids': [str(e.get('UID')) for e in cal.walk('VEVENT')],
                  'calendar': str(cal.get('X-WR-CALNAME')),
                  'summaries': sorted(str(e.get('SUMMARY')) for e in cal.walk('VEVENT')),
                  'descriptions': sorted(str(e.get('DESCRIPTION')) for e in cal.walk('VEVENT')),
                  'raw': [l for l in lines if l.startswith(('X-WR-CALNAME', 'SUMMARY', 'DESCRIPTION'))]}))
)";
        const QJsonObject first = pythonJson(QString::fromUtf8(reader), {path}).toObject();
        QStringList uids;
        for (const QJsonValue &uid : first.value("uids").toArray())
            uids << uid.toString();
        QCOMPARE(uids.size(), 4);
        QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), 4);
        const QString shown = subject + QStringLiteral(" 2.1");
        QCOMPARE(first.value("summaries").toArray(), (QJsonArray{"数学 2.2", shown, shown, shown}));
        QCOMPARE(first.value("descriptions").toArray().first().toString(), QStringLiteral("星期一 第1节 2.1 ") + subject);
        QCOMPARE(first.value("calendar").toString(), name + QStringLiteral(" 课程表"));
        // On the wire each comma, semicolon and backslash of a text has a
        // backslash before it.
        const auto escaped = [](QString text) {
            text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
            text.replace(QLatin1String(","), QLatin1String("\\,"));
            text.replace(QLatin1String(";"), QLatin1String("\\;"));
            return text;
        };
        const QJsonArray raw = first.value("raw").toArray();
        QCOMPARE(raw.size(), 9);
        QCOMPARE(raw.first().toString(), QStringLiteral("X-WR-CALNAME:") + escaped(name) + QStringLiteral(" 课程表"));
        int summaries = 0;
        int descriptions = 0;
        for (const QJsonValue &line : raw) {
            const QString text = line.toString();
            if (text.startsWith(QLatin1String("SUMMARY:")) && !text.contains(QStringLiteral("数学"))) {
                QCOMPARE(text, QStringLiteral("SUMMARY:") + escaped(subject) + QStringLiteral(" 2.1"));
                ++summaries;
            }
            if (text.startsWith(QLatin1String("DESCRIPTION:")) && text.endsWith(escaped(subject)))
                ++descriptions;
        }
        QCOMPARE(summaries, 3);
        QCOMPARE(descriptions, 3);
        for (const QByteArray &line : contentOf(path).split('\n'))
            QVERIFY2(line.size() <= 76 && line.endsWith('\r') == !line.isEmpty(), line.constData()); // 75 and CR

        QVERIFY(writeTeacherIcs(teacher, settings, path).ok());
        const QJsonObject again = pythonJson(QString::fromUtf8(reader), {path}).toObject();
        QCOMPARE(again.value("uids").toArray(), first.value("uids").toArray());
    }

    // With the school calendar in the database, its term, bell times and
    // teaching days make the calendar: a holiday is left out of each
    // lesson's weeks, a make-up day taught as the weekday added, a weekday
    // taught as another moved; a period without a stored bell time keeps
    // the file's (or the usual) time, and the file's term is not used.
    // Read back and expanded by python's icalendar and dateutil.
    void icsTakesTheSchoolCalendar()
    {
        TempDatabase db;
        fill(db, {QStringLiteral("周明远")},
             {QStringLiteral("2.1|数学|周明远|0"), QStringLiteral("2.2|英语|周明远|12"),
              QStringLiteral("3.1|物理|周明远|48"), QStringLiteral("3.2|化学|周明远|4")});
        CalendarSettings file;
        file.setTerm(QDate(2020, 2, 1), QDate(2020, 6, 30));
        file.setPeriod(3, QTime(10, 5), QTime(10, 50));
        QVERIFY(file.save(db.folder()));
        db::Connection connection;
        connection.Open(db::windowConnectionString(db.folder()));

        // Without the calendar's tables: the file, as before.
        const CalendarSettings before = schoolCalendar(connection, db.folder());
        QVERIFY(!before.hasTeachingDays());
        QCOMPARE(before.termStart(), QDate(2020, 2, 1));

        cover::CalendarStore store(connection);
        store.createTables();
        // Tables without a term: no dates at all, the file's neither.
        const CalendarSettings unset = schoolCalendar(connection, db.folder());
        QVERIFY(unset.hasTeachingDays());
        QVERIFY(!unset.hasTermDates());
        const SchoolTimetable school = readSchool(db);
        const TeacherWeek &zhou = *school.teacherByName(QStringLiteral("周明远"));
        const QString none = QDir(db.folder()).filePath(QStringLiteral("none.ics"));
        QVERIFY(!writeTeacherIcs(zhou, unset, none).ok());
        QVERIFY(!QFileInfo::exists(none));

        std::array<cover::BellTime, 10> bells{};
        bells[0] = {QTime(7, 40), QTime(8, 20)};
        QList<cover::SpecialDay> days;
        for (int d = 1; d <= 7; ++d)
            days.append({QDate(2026, 10, d), 0, QStringLiteral("国庆")});
        days.append({QDate(2026, 9, 4), 1, QStringLiteral("周五上周一的课")});
        days.append({QDate(2026, 9, 27), 3, QStringLiteral("补周三")});
        days.append({QDate(2026, 10, 10), 4, QStringLiteral("补周四")});
        // The term opens on a Tuesday.
        store.save({QDate(2026, 9, 1), QDate(2026, 10, 16), false}, bells, days);
        const CalendarSettings settings = schoolCalendar(connection, db.folder());
        QCOMPARE(settings.termStart(), QDate(2026, 9, 1));
        QCOMPARE(settings.termEnd(), QDate(2026, 10, 16));

        const QString path = QDir(db.folder()).filePath(QStringLiteral("周明远.ics"));
        const ExportResult result = writeTeacherIcs(zhou, settings, path);
        QVERIFY2(result.ok(), qPrintable(result.message));
        const char *reader = R"(
import json, sys, icalendar
from dateutil.rrule import rrulestr, rruleset
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = {}
for e in cal.walk('VEVENT'):
    start, end = e.decoded('DTSTART'), e.decoded('DTEND')
    def values(name):
        v = e.get(name)
        return [d.dt for l in (v if isinstance(v, list) else [v] if v is not None else []) for d in l.dts]
    dates = rruleset()
    if e.get('RRULE') is not None:
        dates.rrule(rrulestr(e['RRULE'].to_ical().decode(), dtstart=start))
    else:
        dates.rdate(start)
    for d in values('RDATE'):
        dates.rdate(d)
    for d in values('EXDATE'):
        dates.exdate(d)
    out[str(e.get('SUMMARY'))] = {'times': [start.time().isoformat(), end.time().isoformat()],
                                  'dates': [d.date().isoformat() for d in dates]}
print(json.dumps(out))
)";
        const QJsonObject events = pythonJson(QString::fromUtf8(reader), {path}).toObject();
        const QJsonObject expected{
            {"数学 2.1", QJsonObject{{"times", QJsonArray{"07:40:00", "08:20:00"}},
                                   {"dates", QJsonArray{"2026-09-04", "2026-09-07", "2026-09-14", "2026-09-21",
                                                        "2026-09-28", "2026-10-12"}}}},
            {"英语 2.2", QJsonObject{{"times", QJsonArray{"10:05:00", "10:50:00"}},
                                   {"dates", QJsonArray{"2026-09-02", "2026-09-09", "2026-09-16", "2026-09-23",
                                                        "2026-09-27", "2026-09-30", "2026-10-14"}}}},
            {"物理 3.1", QJsonObject{{"times", QJsonArray{"19:55:00", "20:40:00"}},
                                   {"dates", QJsonArray{"2026-09-03", "2026-09-10", "2026-09-17", "2026-09-24",
                                                        "2026-10-08", "2026-10-10", "2026-10-15"}}}},
            {"化学 3.2", QJsonObject{{"times", QJsonArray{"07:40:00", "08:20:00"}},
                                   {"dates", QJsonArray{"2026-09-11", "2026-09-18", "2026-09-25", "2026-10-09",
                                                        "2026-10-16"}}}}};
        QCOMPARE(events, expected);
    }

    void icsNeedsTermDates()
    {
        TempDatabase db;
        fill(db, {QStringLiteral("Zhou")}, {QStringLiteral("2.1|数学|Zhou|0")});
        const SchoolTimetable school = readSchool(db);
        const QString path = QDir(db.folder()).filePath(QStringLiteral("zhou.ics"));
        const ExportResult result = writeTeacherIcs(school.teachers().first(), CalendarSettings::load(db.folder()), path);
        QVERIFY(!result.ok() && !result.cancelled());
        QVERIFY2(result.message.contains(QStringLiteral("学期")), qPrintable(result.message));
        QVERIFY(!QFileInfo::exists(path));
    }

    void sheetPages_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("teachers");
        QTest::newRow("A3") << int(SheetOptions::Paper::A3) << false;
        QTest::newRow("A3 with teachers") << int(SheetOptions::Paper::A3) << true;
        QTest::newRow("A4") << int(SheetOptions::Paper::A4) << false;
        QTest::newRow("A4 with teachers") << int(SheetOptions::Paper::A4) << true;
    }

    void sheetPages()
    {
        QFETCH(int, paper);
        QFETCH(bool, teachers);
        TempDatabase db;
        fill(db, {}, wholeWeeks(50));
        const SchoolTimetable school = readSchool(db);
        QCOMPARE(school.clashes().size(), 5);
        const SchoolSheet sheet(school, {SheetOptions::Paper(paper), teachers});
        const QSizeF size = sheet.paperSizePt();
        QVERIFY(size.width() > size.height()); // landscape
        QCOMPARE(qRound(size.width() / 72 * 25.4), paper == int(SheetOptions::Paper::A3) ? 420 : 297);
        QVERIFY(sheet.pageCount() >= 2);
        QCOMPARE(sheet.pageCount(), (50 + sheet.rowsPerPage() - 1) / sheet.rowsPerPage());

        const QString path = QDir(db.folder()).filePath(QStringLiteral("全校总表.pdf"));
        const ExportResult result = sheet.writePdf(path);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(pdfPages(path), sheet.pageCount());

        for (int page = 0; page < sheet.pageCount(); ++page) {
            const QString text = pdfPageText(path, page);
            for (const char *heading : {"全校总表", "班级", "星期一", "星期五"})
                QVERIFY2(text.contains(QString::fromUtf8(heading)), heading);
            const QList<int> rows = sheet.rowsOnPage(page);
            qsizetype at = 0;
            int clashCells = 0;
            for (int row : rows) {
                const QRegularExpressionMatch m = codeToken(sheet.rowHeading(row)).match(text, at);
                QVERIFY2(m.hasMatch(), qPrintable(sheet.rowHeading(row)));
                at = m.capturedEnd();
                int rowClashes = 0;
                for (int slot = 0; slot < kSlots; ++slot)
                    rowClashes += sheet.cell(row, slot).clash ? 1 : 0;
                clashCells += rowClashes;
                if (teachers)
                    continue;
                // The row's line carries its clash marks.
                const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
                const QString line = text.mid(lineStart, text.indexOf(QLatin1Char('\n'), at) - lineStart);
                QCOMPARE(line.count(SchoolSheet::clashMark()), rowClashes);
            }
            for (int other = 0; other < sheet.rowCount(); ++other) {
                if (!rows.contains(other))
                    QVERIFY2(!codeToken(sheet.rowHeading(other)).match(text).hasMatch(), qPrintable(sheet.rowHeading(other)));
            }
            // Every clash cell is marked, plus the legend.
            QCOMPARE(text.count(SchoolSheet::clashMark()), clashCells + 1);
        }
        // Cell text is set at a size one can read, not shrunk to nothing.
        const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                    QStringLiteral("1"), QStringLiteral("-l"),
                                                                    QStringLiteral("1"), path, QStringLiteral("-")});
        const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                     "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">%1</word>")
                                          .arg(kSubjects.at(1)));
        const QRegularExpressionMatch m = word.match(boxes);
        QVERIFY2(m.hasMatch(), qPrintable(boxes.left(2000)));
        // Two characters of at least 5 pt, inside their cell.
        const double wordWidth = m.captured(3).toDouble() - m.captured(1).toDouble();
        QVERIFY2(m.captured(4).toDouble() - m.captured(2).toDouble() >= 5.5, qPrintable(m.captured(0)));
        QVERIFY2(wordWidth >= 9.0 && wordWidth <= sheet.cellRect(0, 0).width(), qPrintable(m.captured(0)));

        QVERIFY(sheet.cell(0, 0).clash && sheet.cell(49, 10).clash && !sheet.cell(1, 0).clash);
        QCOMPARE(sheet.cell(0, 0).teacher, teachers ? QStringLiteral("师0") : QString());
    }

    void paintsAtDeviceResolution()
    {
        TempDatabase db;
        fill(db, {}, wholeWeeks(3));
        const SchoolTimetable school = readSchool(db);
        const SchoolSheet sheet(school, {SheetOptions::Paper::A4, true});
        // The drawn grid's extent, in pixels, on pictures of two resolutions.
        auto inkBounds = [&](int dpi) {
            const QSizeF paper = sheet.paperSizePt() * dpi / 72.0;
            QImage image(paper.toSize(), QImage::Format_RGB32);
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
            image.fill(Qt::white);
            QPainter painter(&image);
            sheet.paintPage(0, painter);
            painter.end();
            QRect ink;
            for (int y = 0; y < image.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(line[x]) < 128)
                        ink |= QRect(x, y, 1, 1);
                }
            }
            return ink;
        };
        const QRect at72 = inkBounds(72);
        const QRect at216 = inkBounds(216);
        QVERIFY(!at72.isEmpty());
        const QRectF grid = sheet.cellRect(0, 0).united(sheet.cellRect(2, kSlots - 1));
        QVERIFY(qAbs(at72.right() - grid.right()) <= 2);
        QVERIFY(qAbs(at216.right() / 3.0 - grid.right()) <= 2);
        QVERIFY(qAbs(at216.top() / 3.0 - at72.top()) <= 2);
        QVERIFY(qAbs(at216.bottom() / 3.0 - at72.bottom()) <= 2);
    }

    void cancelHalfWay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("existing");
        for (const char *kind : {"csv", "xlsx", "pdf"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, new").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, replacing").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << true;
        }
    }

    void cancelHalfWay()
    {
        QFETCH(QString, kind);
        QFETCH(bool, existing);
        TempDatabase db;
        fill(db, {QStringLiteral("师0")}, wholeWeeks(50));
        const SchoolTimetable school = readSchool(db);
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("全校.") + kind);
        const QByteArray old("the file as it was\n");
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const QStringList before = entries(target.path());
        int calls = 0;
        int stoppedAt = -1;
        const ExportResult result = exportAs(kind, school, path, [&](int done, int total) {
            ++calls;
            if (done > 0 && done >= total / 2) {
                stoppedAt = done;
                return false;
            }
            return true;
        });
        QVERIFY(result.cancelled());
        QVERIFY(stoppedAt > 0); // some of the work was done
        QCOMPARE(calls, stoppedAt + 1);
        QCOMPARE(entries(target.path()), before);
        if (existing)
            QCOMPARE(contentOf(path), old);

        // Uncancelled, the same export replaces the file.
        const ExportResult again = exportAs(kind, school, path, [](int, int) { return true; });
        QVERIFY2(again.ok(), qPrintable(again.message));
        QVERIFY(contentOf(path).size() > old.size());
        QCOMPARE(entries(target.path()), QStringList{QFileInfo(path).fileName()});
    }

    // A disk that fills up while an export is written: the export says so,
    // the file it replaces is as it was, and nothing of the attempt is left.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("classes");
        // The small file system exists only in the run under
        // on-small-disk.sh; there only its rows run.
        const bool smallDiskRun = !qEnvironmentVariableIsEmpty("TARNWELL_SMALL_DISK");
        for (const char *kind : {"csv", "xlsx", "pdf", "ics"}) {
            const QString k = QString::fromLatin1(kind);
            if (!smallDiskRun) {
                QTest::newRow(qPrintable(k + QStringLiteral(", the last bytes refused"))) << k << "cut" << true << 2;
                QTest::newRow(qPrintable(k + QStringLiteral(", nothing fits"))) << k << "none" << false << 2;
                QTest::newRow(qPrintable(k + QStringLiteral(", the sync refused"))) << k << "sync" << true << 2;
            }
            QTest::newRow(qPrintable(k + QStringLiteral(", a full file system"))) << k << "small" << true << 2;
        }
        // The workbook is built in the temporary folder first.
        QTest::newRow("xlsx, its temporary folder on the full file system too") << QStringLiteral("xlsx") << "smalltmp"
                                                                                << true << 2;
        // Large enough that its last piece is written straight to the file,
        // not through Qt's buffer.
        if (!smallDiskRun)
            QTest::newRow("csv of 60 classes, the last bytes refused") << QStringLiteral("csv") << "cut" << false << 60;
    }

    void fullDisk()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(bool, existing);
        QFETCH(int, classes);
        const QString smallDisk = qEnvironmentVariable("TARNWELL_SMALL_DISK");
        const bool small = how.startsWith(QLatin1String("small"));
        if (small && smallDisk.isEmpty())
            QSKIP("needs a small file system of its own; the run under on-small-disk.sh has one");

        TempDatabase db;
        fill(db, {QStringLiteral("师0")}, wholeWeeks(classes));
        const SchoolTimetable school = readSchool(db);
        // How long the whole file is, from an export where there is room.
        QTemporaryDir roomy;
        const QString sample = roomy.filePath(QStringLiteral("全校.") + kind);
        QVERIFY(exportAs(kind, school, sample).ok());
        const qint64 size = QFileInfo(sample).size();
        QVERIFY(size > 1000);

        QTemporaryDir target(small ? smallDisk + QStringLiteral("/export-XXXXXX")
                                                           : QDir::tempPath() + QStringLiteral("/export-XXXXXX"));
        QVERIFY(target.isValid());
        const QString path = target.filePath(QStringLiteral("全校.") + kind);
        const QByteArray old("the file as it was\n");
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        const QStringList before = entries(target.path());

        QFile filler(smallDisk + QStringLiteral("/filler"));
        const QByteArray tmpdir = qgetenv("TMPDIR");
        if (how == QLatin1String("smalltmp"))
            qputenv("TMPDIR", QFile::encodeName(smallDisk));
        if (small) {
            // Every block the file system has is taken.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
        } else if (how == QLatin1String("sync")) {
            fulldisk::arm(target.path(), 0, fulldisk::Fails::AtSync);
        } else {
            fulldisk::arm(target.path(), how == QLatin1String("cut") ? size - 100 : 0);
        }
        const ExportResult result = exportAs(kind, school, path);
        const int refused = fulldisk::refusals();
        fulldisk::disarm();
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        if (filler.isOpen())
            QVERIFY(filler.remove());

        if (!small)
            QVERIFY(refused > 0); // the fault was met
        QVERIFY2(!result.ok() && !result.cancelled(), qPrintable(QFileInfo(path).absoluteFilePath()));
        QVERIFY2(result.message.contains(QStringLiteral("磁盘已满")), qPrintable(result.message));
        QVERIFY2(result.message.contains(QDir::toNativeSeparators(path)), qPrintable(result.message));
        QCOMPARE(entries(target.path()), before);
        if (existing)
            QCOMPARE(contentOf(path), old);

        // With room again, the same export goes through.
        const ExportResult again = exportAs(kind, school, path);
        QVERIFY2(again.ok(), qPrintable(again.message));
        QVERIFY(qAbs(QFileInfo(path).size() - size) < 100); // the calendar's time stamp may differ
        QCOMPARE(entries(target.path()), QStringList{QFileInfo(path).fileName()});
    }

    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readOnly"); // else the folder is missing
        for (const char *kind : {"csv", "xlsx", "pdf", "ics", "ini"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, read-only").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, missing").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << false;
        }
    }

    void unwritableFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readOnly);
        TempDatabase db;
        fill(db, {QStringLiteral("Zhou")}, {QStringLiteral("2.1|数学|Zhou|0"), QStringLiteral("2.2|数学|Zhou|0")});
        const SchoolTimetable school = readSchool(db);
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("导出"));
        if (readOnly) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("folder permissions do not bind this user (root); the unprivileged run checks this case");
            }
        }
        const QString reason = readOnly ? QStringLiteral("没有写入权限") : QStringLiteral("文件夹不存在");
        const QString expected = QStringLiteral("无法写入文件夹 %1：%2").arg(QDir::toNativeSeparators(folder), reason);
        QString message;
        if (kind == QLatin1String("ini")) {
            CalendarSettings settings;
            settings.setTerm(QDate(2026, 9, 1), QDate(2027, 1, 15));
            QVERIFY(!settings.save(folder, &message));
            QVERIFY2(message.contains(reason), qPrintable(message));
        } else {
            const ExportResult result = exportAs(kind, school, QDir(folder).filePath(QStringLiteral("全校.") + kind));
            QVERIFY(!result.ok() && !result.cancelled());
            QCOMPARE(result.message, expected);
        }
        if (readOnly) {
            QVERIFY(entries(folder).isEmpty());
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            QVERIFY(!QFileInfo::exists(folder));
        }
    }
};

TARNWELL_TEST_MAIN(TestExport)
#include "tst_export.moc"
