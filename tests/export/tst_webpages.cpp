/*
 * Checks the web page export from outside: a small school goes into a temporary database, is read
 * back as a timetable and written out as a folder of pages, and those pages are then read by a
 * separate Python process. That reader returns one JSON object with the title, tags, links, list
 * items and table rows of the pages, and the tests compare these with what the database was given.
 * Further tests cancel the export at chosen steps, offer it folders it must refuse and print pages
 * with a browser. Unchanged folders are shown by comparing digests taken before and after.
 */
#include "HostileText.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "cover/Cover.h"
#include "data/Connection.h"
#include "export/SchoolTimetable.h"
#include "export/WebPages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace exporting;

namespace {

// Lines "class|subject|teacher|slot", as tst_export's: a teacher makes a
// trclass row, a slot a classarray row.
void fill(TempDatabase &db, const QStringList &staff, const QStringList &lines)
{
    // One transaction holds all the rows. A failed QVERIFY here returns from this helper alone, so
    // the calling test is marked as failed but goes on running.
    QVERIFY(db.exec(QStringLiteral("begin")));
    for (const QString &name : staff)
        QVERIFY(db.exec(QStringLiteral("insert into teacher values (?, null, null)"), {name}));
    // A line needs exactly four fields, so no name may contain '|'. An empty teacher or slot drops
    // that half: "1.2|数学||7" adds a lesson without a second trclass row for 1.2 and 数学.
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        QCOMPARE(f.size(), 4);
        if (!f.at(2).isEmpty())
            QVERIFY(db.exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {f.at(0), f.at(1), f.at(2)}));
        if (!f.at(3).isEmpty()) {
            // Slots run across the week and then down the day: slot 7 is weekday 3, period 2, and
            // slot 49 is weekday 5, period 10. toInt gives 0 for text that is no number, which
            // would be taken as Monday's first period.
            const int slot = f.at(3).toInt();
            QVERIFY(db.exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                            {f.at(0), week::weekdayOfSlot(slot), week::periodOfSlot(slot), f.at(1)}));
        }
    }
    QVERIFY(db.exec(QStringLiteral("commit")));
}

// A small school: three classes in two grades ("1.10" after "1.2"), three
// teachers, 周明远 booked twice on Monday's first period.
void fillSchool(TempDatabase &db, const QString &zhou = QStringLiteral("周明远"),
                const QString &subject = QStringLiteral("数学"), const QString &code = QStringLiteral("1.2"))
{
    // The values go in by one arg call per line, so a "%1" inside a hostile name is not expanded
    // again. The staff order is the order given here. The lesson of 2.1 in slot 3 has no teacher,
    // which covers a cell that shows its subject alone.
    fill(db, {zhou, QStringLiteral("Wang"), QStringLiteral("陈雨桐")},
         {QStringLiteral("%1|%2|%3|0").arg(code, subject, zhou), QStringLiteral("%1|%2||7").arg(code, subject),
          QStringLiteral("%1|语文|陈雨桐|1").arg(code), QStringLiteral("1.10|英语|Wang|49"),
          QStringLiteral("1.10|物理|%1|0").arg(zhou), QStringLiteral("2.1|语文|陈雨桐|22"),
          QStringLiteral("2.1|体育||3")});
}

// The connection ends with this function, and the tests go on using the returned timetable without
// it.
SchoolTimetable readSchool(TempDatabase &db)
{
    db::Connection connection;
    connection.Open(db::windowConnectionString(db.folder()));
    return SchoolTimetable::read(connection);
}

// Every page parsed by html5lib as a browser does, stopping at the first
// parse error (strict), and checked by tidy; what the page says, as text.
const char *kReader = R"(
import glob, json, os, subprocess, sys
import html5lib

def text(el):
    return None if el is None else ''.join(el.itertext())

out = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], '*'))):
    name = os.path.basename(path)
    page = {}
    out[name] = page
    try:
        doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(path, 'rb').read())
    except Exception as e:
        page['error'] = repr(e)
        continue
    tidy = subprocess.run(['tidy', '-q', '-e', '-utf8', path], capture_output=True, text=True)
    page['tidy'] = tidy.stderr if tidy.returncode else ''
    page['title'] = text(doc.find('.//title'))
    page['h1'] = text(doc.find('.//h1'))
    page['tags'] = sorted({el.tag for el in doc.iter() if isinstance(el.tag, str)})
    page['attributes'] = sorted({a for el in doc.iter() for a in el.attrib})
    page['links'] = [a.get('href') for a in doc.iter('a')]
    page['items'] = [text(li) for li in doc.iter('li')]
    # Each row's cells, each cell as its pieces of text.
    page['rows'] = [[[t.strip() for t in cell.itertext() if t.strip()] for cell in tr if cell.tag in ('th', 'td')]
                    for tr in doc.iter('tr')]
print(json.dumps(out))
)";

// Hands the folder to the script as sys.argv[1] and parses the JSON it prints. A page that does
// not parse gets an "error" entry and leaves the exit code at 0, so the empty object returned here
// stands for a failure of the run itself, such as a missing module or tool or the two-minute
// limit. Comparing keys or counts with the file list then fails.
QJsonObject readPages(const QString &folder)
{
    QProcess python;
    python.start(QStringLiteral(TARNWELL_PYTHON3), {QStringLiteral("-c"), QString::fromUtf8(kReader), folder});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning("python3 failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A cell that is empty or absent gives an empty list, so a free period compares equal to an empty
// expectation.
QStringList pieces(const QJsonValue &cell)
{
    QStringList out;
    for (const QJsonValue &v : cell.toArray())
        out << v.toString();
    return out;
}

// Every file and its content under a folder, to see that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Folders are entered recursively under "name/inner" keys and get a "<folder>" entry of their
    // own, so an empty leftover folder shows as well. Hidden entries are listed too. Bytes are
    // compared, not times.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile f(dir.filePath(name));
        files.insert(name, f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                                       : QByteArray("<folder>"));
        if (QFileInfo(dir.filePath(name)).isDir())
            for (auto [inner, hash] : snapshot(dir.filePath(name)).asKeyValueRange())
                files.insert(name + QLatin1Char('/') + inner, hash);
    }
    return files;
}

// Closed lists: a script or img element, or an id, style or onclick attribute, fails because it is
// not named here. An element or attribute newly used by the writer has to be added before its
// pages pass.
const QSet<QString> kTags = {"html", "head", "meta", "title", "style", "body", "nav", "main", "h1", "h2", "h3",
                             "ul", "li", "a", "bdi", "span", "p", "table", "thead", "tbody", "tr", "th", "td"};
const QSet<QString> kAttributes = {"lang", "charset", "name", "content", "href", "class", "scope"};

// The page names no element and attribute but the writer's own, and every
// link leads to a page of the folder.
void checkMarkup(const QString &name, const QJsonObject &page, const QStringList &files)
{
    // The parse error comes first because a page that failed to parse carries no other key, and
    // the lists missing below would pass as empty. The same holds for a page absent from the
    // reader's output, so completeness is a matter for the caller.
    QVERIFY2(!page.contains("error"), qPrintable(name + QLatin1Char(' ') + page.value("error").toString()));
    // tidy exits with 0 when it has neither warnings nor errors, and the reader keeps its messages
    // for any other code, so a mere warning fails here too.
    QVERIFY2(page.value("tidy").toString().isEmpty(), qPrintable(name + QLatin1Char('\n') + page.value("tidy").toString()));
    for (const QJsonValue &tag : page.value("tags").toArray())
        QVERIFY2(kTags.contains(tag.toString()), qPrintable(name + QLatin1Char(' ') + tag.toString()));
    for (const QJsonValue &attribute : page.value("attributes").toArray())
        QVERIFY2(kAttributes.contains(attribute.toString()), qPrintable(name + QLatin1Char(' ') + attribute.toString()));
    // Links are compared as bare file names, so an address elsewhere, a path with a folder in it
    // or an anchor without href, which arrives as an empty string, fails.
    for (const QJsonValue &link : page.value("links").toArray())
        QVERIFY2(files.contains(link.toString()), qPrintable(name + QStringLiteral(" → ") + link.toString()));
}

// Returns the first of the two names found on the search path, or an empty string, which the
// printing test takes as its reason to skip.
QString chromium()
{
    for (const char *name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// A tool that is missing, runs over two minutes or exits with an error gives an empty string, so
// the patterns the caller looks for are not found and its check fails.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Each test makes its own database and its own temporary folder, so they can run alone or in any
// order. The pages go into a subfolder of the temporary one; comparing the parent's content shows
// whether the export left something beside its target.
class TestWebPages : public QObject
{
    Q_OBJECT

private slots:
    // One page per class in the class order and per teacher with lessons
    // in staff order, each the week of its own, every page valid HTML5;
    // without the cover tables no page of covers.
    void onePagePerClassAndTeacher()
    {
        TempDatabase db;
        fillSchool(db);
        const SchoolTimetable school = readSchool(db);
        QTemporaryDir out;
        const QString folder = QDir(out.path()).filePath(webFolderName());
        // The path must not exist yet, as the false passed to writeWebPages below gives no leave
        // to replace pages.
        QCOMPARE(webFolderState(folder), WebFolder::Missing);
        db::Connection connection;
        connection.Open(db::windowConnectionString(db.folder()));
        // Without the cover tables the answer is no value at all, unlike a day without covers,
        // which is an empty list. That is why covers.html is not among the files expected below.
        const std::optional<CoverDay> covers = coversOfDay(connection, QDate(2027, 1, 4));
        QVERIFY(!covers);
        const ExportResult result = writeWebPages(school, covers, folder, false);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(webFolderState(folder), WebFolder::WebPages);

        const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        // The numbers follow the order of classes and staff, not the names: class-002 is 1.10,
        // which comes after 1.2 although plain text order would put it first.
        QCOMPARE(files, (QStringList{"class-001.html", "class-002.html", "class-003.html", "index.html",
                                     "teacher-001.html", "teacher-002.html", "teacher-003.html"}));
        // Nothing left beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{webFolderName()});

        const QJsonObject pages = readPages(folder);
        // QJsonObject keeps its keys sorted, so they can be compared with the listing sorted by
        // name.
        QCOMPARE(pages.keys(), files);
        for (const QString &name : files)
            checkMarkup(name, pages.value(name).toObject(), files);

        const QJsonObject index = pages.value("index.html").toObject();
        QCOMPARE(index.value("h1").toString(), QStringLiteral("课程表"));
        QCOMPARE(index.value("items").toArray(),
                 (QJsonArray{"1.2", "1.10", "2.1", "周明远", "Wang", "陈雨桐"}));
        QCOMPARE(index.value("links").toArray(),
                 (QJsonArray{"class-001.html", "class-002.html", "class-003.html", "teacher-001.html",
                             "teacher-002.html", "teacher-003.html"}));

        // Each class page: its code, the ten periods by the five weekdays,
        // each lesson its subject and teacher; the double booking marked.
        const QStringList codes = {"1.2", "1.10", "2.1"};
        for (int c = 0; c < codes.size(); ++c) {
            // Three digits padded with zeros: c = 0 gives class-001.html.
            const QJsonObject page = pages.value(QStringLiteral("class-%1.html").arg(c + 1, 3, 10, QLatin1Char('0'))).toObject();
            QCOMPARE(page.value("h1").toString(), codes.at(c) + QStringLiteral(" 班课程表"));
            QCOMPARE(page.value("title").toString(), page.value("h1").toString());
            const QJsonArray rows = page.value("rows").toArray();
            QCOMPARE(rows.size(), 11);
            QCOMPARE(pieces(rows.at(0).toArray().at(1)), QStringList{"星期一"});
            const ClassWeek &week = school.classes().at(c);
            QCOMPARE(week.code, codes.at(c));
            // Row 0 holds the weekday headings and cell 0 the period's name, so period and
            // weekday, both counted from 1, serve directly as indexes. Slot 7 is looked up in row
            // 2, cell 3.
            for (int slot = 0; slot < kSlots; ++slot) {
                const QJsonArray row = rows.at(week::periodOfSlot(slot)).toArray();
                QCOMPARE(pieces(row.at(0)), QStringList{QStringLiteral("第%1节").arg(week::periodOfSlot(slot))});
                // The pieces stand in page order: subject, teacher if there is one, then the clash
                // mark. A free slot expects an empty list, and 2.1 in slot 3 expects 体育 alone.
                QStringList want;
                if (!week.subjects[slot].isEmpty()) {
                    want << week.subjects[slot];
                    if (!week.teacherAt(slot).isEmpty())
                        want << week.teacherAt(slot);
                    if (school.isClash(c, slot))
                        want << QStringLiteral("※ 教师同时另有课");
                }
                QCOMPARE(pieces(row.at(week::weekdayOfSlot(slot))), want);
            }
        }
        // The loop above takes its expectations from the same timetable that was given to the
        // writer, so a lesson read wrongly would agree with itself. These fixed values tie the
        // page to what fillSchool stored.
        const QJsonObject first = pages.value("class-001.html").toObject();
        QCOMPARE(pieces(first.value("rows").toArray().at(1).toArray().at(1)),
                 (QStringList{"数学", "周明远", "※ 教师同时另有课"}));
        QCOMPARE(pieces(first.value("rows").toArray().at(1).toArray().at(2)), (QStringList{"语文", "陈雨桐"}));
        // After the link back come the teachers in slot order: slot 0 周明远, slot 1 陈雨桐, slot 7 周明远
        // again. A teacher is linked at each lesson, not once per page.
        QCOMPARE(first.value("links").toArray(),
                 (QJsonArray{"index.html", "teacher-001.html", "teacher-003.html", "teacher-001.html"}));

        // Each teacher page: the classes and subjects at their periods.
        const QJsonObject zhou = pages.value("teacher-001.html").toObject();
        QCOMPARE(zhou.value("h1").toString(), QStringLiteral("周明远 老师课程表"));
        const QJsonArray monday1 = zhou.value("rows").toArray().at(1).toArray();
        // Both bookings of slot 0 share one cell in class order, followed by the mark with their
        // number.
        QCOMPARE(pieces(monday1.at(1)), (QStringList{"1.2", "数学", "1.10", "物理", "※ 同时有 2 节课"}));
        QCOMPARE(pieces(zhou.value("rows").toArray().at(2).toArray().at(3)), (QStringList{"1.2", "数学"}));
        // Adds one for each of his two subjects that a cell holds: two in Monday's first period
        // and one in slot 7. A lesson repeated in another cell would raise the sum.
        int lessons = 0;
        for (const QJsonValue &row : zhou.value("rows").toArray())
            for (const QJsonValue &cell : row.toArray())
                lessons += pieces(cell).contains(QStringLiteral("数学")) + pieces(cell).contains(QStringLiteral("物理"));
        QCOMPARE(lessons, 3);
        const QJsonObject wang = pages.value("teacher-002.html").toObject();
        QCOMPARE(wang.value("h1").toString(), QStringLiteral("Wang 老师课程表"));
        QCOMPARE(pieces(wang.value("rows").toArray().at(10).toArray().at(5)), (QStringList{"1.10", "英语"}));
        QCOMPARE(wang.value("links").toArray(), (QJsonArray{"index.html", "class-002.html"}));
    }

    // A name holding markup, quotes or characters HTML does not allow stays
    // text: the page shows it as typed (the disallowed characters as �),
    // adds no element, attribute or link, and its file is numbered.
    void hostileNamesStayText_data()
    {
        // This call also has to add the "name" column, since the rows below fill it and no
        // addColumn stands here.
        addHostileNames();
        QTest::newRow("quotes and apostrophes") << QStringLiteral("\"O'Brien\" '');--");
        QTest::newRow("a script") << QStringLiteral("<script>alert(1)</script>");
        QTest::newRow("a comment and cdata") << QStringLiteral("<!-- x --><![CDATA[y]]>");
        QTest::newRow("control characters") << QStringLiteral("a\u0001b\u001Fc\u007F");
        // Expected unchanged: the override is a character HTML allows, and the loop that builds
        // the expected text leaves it alone.
        QTest::newRow("direction override") << QStringLiteral("x\u202Eevil\u202C");
    }

    void hostileNamesStayText()
    {
        QFETCH(QString, name);
        TempDatabase db;
        // The name goes in at three places at once, as teacher, as part of a subject and as part
        // of a class code, so headings, cells and the index all carry it.
        fillSchool(db, name, name + QStringLiteral("课"), name + QStringLiteral(".1"));
        const SchoolTimetable school = readSchool(db);
        QTemporaryDir out;
        const QString folder = QDir(out.path()).filePath(webFolderName());
        const ExportResult result = writeWebPages(school, std::nullopt, folder, false);
        QVERIFY2(result.ok(), qPrintable(result.message));
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        // File names must be built from numbers, never from a name. The pattern has no covers
        // page, as std::nullopt asked for none.
        for (const QString &file : files)
            QVERIFY2(QRegularExpression(QStringLiteral("^(index|class-\\d{3}|teacher-\\d{3})\\.html$")).match(file).hasMatch(),
                     qPrintable(file));
        const QJsonObject pages = readPages(folder);
        // Counted before the loop because a page the reader left out would pass checkMarkup as an
        // empty object.
        QCOMPARE(pages.size(), files.size());
        for (const QString &file : files)
            checkMarkup(file, pages.value(file).toObject(), files);

        // Builds the expected text: a character below 0x20 or equal to 0x7F becomes U+FFFD, one
        // for one, so the length stays the same. Quotes and angle brackets stay as they are, since
        // the reader returns text with its entities already resolved.
        QString shown = name;
        for (QChar &c : shown) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QChar(QChar::ReplacementCharacter);
        }
        const QJsonObject teacher = pages.value("teacher-001.html").toObject();
        QCOMPARE(teacher.value("h1").toString(), shown + QStringLiteral(" 老师课程表"));
        QCOMPARE(teacher.value("title").toString(), shown + QStringLiteral(" 老师课程表"));
        // The class whose code holds the name sorts after the plain ones.
        const QJsonObject klass = pages.value("class-003.html").toObject();
        QCOMPARE(klass.value("h1").toString(), shown + QStringLiteral(".1 班课程表"));
        QCOMPARE(pieces(klass.value("rows").toArray().at(1).toArray().at(1)),
                 (QStringList{shown + QStringLiteral("课"), shown, QStringLiteral("※ 教师同时另有课")}));
        QVERIFY(pages.value("index.html").toObject().value("items").toArray().contains(shown));
    }

    // Today's covers through the cover records: a page of them, linked
    // from the index, each cover's class, subject, absent and covering
    // teacher (or 自习) and note as text.
    void theDaysCoversHaveAPage()
    {
        TempDatabase db;
        fillSchool(db);
        db::Connection connection;
        connection.Open(db::windowConnectionString(db.folder()));
        cover::CoverStore store(connection);
        // Once the tables are there, coversOfDay returns a value; without them it returns none.
        store.createTables();
        cover::Absence away;
        away.teacher = QStringLiteral("周明远");
        away.from = away.to = QDate(2027, 1, 4); // a Monday
        away.reason = QStringLiteral("病假");
        away = store.recordAbsence(away);
        // Only lessons within the absence count, so his third lesson, slot 7 on Wednesday, is not
        // among them.
        const QList<cover::OpenLesson> open = store.openLessons(away);
        QCOMPARE(open.size(), 2); // 1.2 and 1.10, both at Monday's first period
        // The note holds markup to show that it reaches the page as text. The second cover has
        // neither teacher nor note, so its row must show 自习 and an empty last cell.
        store.assign(open.at(0), cover::CoverKind::Teacher, QStringLiteral("Wang"), QStringLiteral("<b>带作业</b>"));
        store.assign(open.at(1), cover::CoverKind::StudyHall);

        const std::optional<CoverDay> covers = coversOfDay(connection, QDate(2027, 1, 4));
        QVERIFY(covers);
        QCOMPARE(covers->covers.size(), 2);
        // The next day has a value with an empty list: the tables exist, but hold nothing for that
        // date.
        QVERIFY(coversOfDay(connection, QDate(2027, 1, 5))->covers.isEmpty());
        QTemporaryDir out;
        const QString folder = QDir(out.path()).filePath(webFolderName());
        const ExportResult result = writeWebPages(readSchool(db), covers, folder, false);
        QVERIFY2(result.ok(), qPrintable(result.message));
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("covers.html")));
        const QJsonObject pages = readPages(folder);
        for (const QString &file : files)
            checkMarkup(file, pages.value(file).toObject(), files);
        const QJsonObject page = pages.value("covers.html").toObject();
        QCOMPARE(page.value("h1").toString(), QStringLiteral("代课安排 2027-01-04 星期一"));
        const QJsonArray rows = page.value("rows").toArray();
        QCOMPARE(rows.size(), 3);
        QStringList heads;
        for (const QJsonValue &cell : rows.at(0).toArray())
            heads << pieces(cell);
        QCOMPARE(heads, (QStringList{"节次", "班级", "科目", "请假教师", "代课", "备注"}));
        // Each cell becomes one string joined from its pieces, so an empty note still takes its
        // place and the columns stay aligned.
        QList<QStringList> covered;
        for (int r = 1; r < rows.size(); ++r) {
            QStringList cells;
            for (const QJsonValue &cell : rows.at(r).toArray())
                cells << pieces(cell).join(QLatin1Char(' '));
            covered << cells;
        }
        // The page is expected in the order openLessons gave, so period, class and subject are
        // taken from there.
        const domain::Lesson &a = open.at(0).lesson;
        const domain::Lesson &b = open.at(1).lesson;
        QCOMPARE(covered.at(0), (QStringList{QStringLiteral("第%1节").arg(a.period), a.classCode, a.subject,
                                             QStringLiteral("周明远"), QStringLiteral("Wang"), QStringLiteral("<b>带作业</b>")}));
        QCOMPARE(covered.at(1), (QStringList{QStringLiteral("第%1节").arg(b.period), b.classCode, b.subject,
                                             QStringLiteral("周明远"), QStringLiteral("自习"), QString()}));
        const QJsonObject index = pages.value("index.html").toObject();
        QVERIFY(index.value("links").toArray().contains(QStringLiteral("covers.html")));
        QVERIFY(index.value("items").toArray().contains(QStringLiteral("代课安排 2027-01-04 星期一（2 节）")));
    }

    // 取消 at any step, before the first page, half way or before the
    // folder is moved into place, leaves the folder that was there as it
    // was and nothing beside it.
    void cancellingLeavesNothing_data()
    {
        // "at" is the number of finished steps at which the callback says stop, "existing" whether
        // pages were there before.
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("existing");
        QTest::newRow("before the first page") << 0 << false;
        QTest::newRow("half way") << 3 << false;
        QTest::newRow("half way, over pages") << 3 << true;
        // At step 7 of 8 the six timetables and the index are written and just the move remains,
        // the last moment at which the old pages can still be kept.
        QTest::newRow("before the rename, over pages") << 7 << true;
    }

    void cancellingLeavesNothing()
    {
        QFETCH(int, at);
        QFETCH(bool, existing);
        TempDatabase db;
        fillSchool(db);
        const SchoolTimetable school = readSchool(db);
        QTemporaryDir out;
        const QString folder = QDir(out.path()).filePath(webFolderName());
        // The old page gets an extra comment because a fresh export of the same school could
        // otherwise equal it and hide a replacement. The QFile closes at the end of this block, so
        // the bytes are written before the snapshot is taken.
        if (existing) {
            QVERIFY(writeWebPages(school, std::nullopt, folder, false).ok());
            QFile old(QDir(folder).filePath(QStringLiteral("class-001.html")));
            QVERIFY(old.open(QIODevice::Append));
            old.write("<!-- as it was -->");
        }
        const auto before = snapshot(out.path());
        int total = -1;
        int last = -1;
        // Returning false asks the export to stop. With at = 3 the counts below 3 let it go on and
        // 3 stops it; "last" still being 3 at the end shows that no later step was reported.
        const ExportResult result = writeWebPages(school, std::nullopt, folder, true, [&](int done, int of) {
            total = of;
            last = done;
            return done < at;
        });
        QVERIFY(result.cancelled());
        QCOMPARE(last, at);
        QCOMPARE(total, 8); // 3 classes, 3 teachers, the index, the move
        QCOMPARE(snapshot(out.path()), before);
    }

    // A folder holding anything but pages of this program is never
    // replaced, nor pages without the caller's say-so; an empty one is
    // used.
    void onlyItsOwnPagesAreReplaced()
    {
        TempDatabase db;
        fillSchool(db);
        const SchoolTimetable school = readSchool(db);
        QTemporaryDir out;
        const QString folder = QDir(out.path()).filePath(webFolderName());
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(webFolderState(folder), WebFolder::Empty);
        QVERIFY(writeWebPages(school, std::nullopt, folder, true).ok());
        QCOMPARE(webFolderState(folder), WebFolder::WebPages);

        const auto pages = snapshot(out.path());
        const ExportResult refused = writeWebPages(school, std::nullopt, folder, false);
        // A refusal is a third outcome, neither done nor cancelled.
        QVERIFY(!refused.ok() && !refused.cancelled());
        QCOMPARE(snapshot(out.path()), pages);

        // The user's own file among them: not ours any more.
        QFile mine(QDir(folder).filePath(QStringLiteral("校徽.png")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        QCOMPARE(webFolderState(folder), WebFolder::Other);
        const auto withMine = snapshot(out.path());
        // Leave to replace covers the program's own pages; one foreign file is enough to withdraw
        // it, though the pages around it are still there.
        const ExportResult other = writeWebPages(school, std::nullopt, folder, true);
        QVERIFY(!other.ok() && !other.cancelled());
        QVERIFY2(other.message.contains(QStringLiteral("没有替换")), qPrintable(other.message));
        QCOMPARE(snapshot(out.path()), withMine);

        // Nor a folder of HTML files some other program wrote.
        const QString foreign = QDir(out.path()).filePath(QStringLiteral("网站"));
        QVERIFY(QDir().mkdir(foreign));
        // The name index.html is one the export uses too, so the state must rest on more than file
        // names.
        QFile index(QDir(foreign).filePath(QStringLiteral("index.html")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("<!DOCTYPE html><title>学校</title>");
        index.close();
        QCOMPARE(webFolderState(foreign), WebFolder::Other);
        // A path that is a file and not a folder is answered as Other as well.
        QCOMPARE(webFolderState(QDir(foreign).filePath(QStringLiteral("index.html"))), WebFolder::Other);
    }

    // A browser prints each timetable on one A4 page across. Needs
    // Debian's chromium; skipped without it.
    void eachTimetablePrintsOnOnePage()
    {
        const QString browser = chromium();
        if (browser.isEmpty())
            QSKIP("chromium is not installed");
        TempDatabase db;
        fillSchool(db);
        QTemporaryDir out;
        const QString folder = QDir(out.path()).filePath(webFolderName());
        QVERIFY(writeWebPages(readSchool(db), std::nullopt, folder, false).ok());
        for (const char *file : {"class-001.html", "teacher-001.html"}) {
            const QString pdf = QDir(out.path()).filePath(QString::fromLatin1(file) + QStringLiteral(".pdf"));
            QProcess print;
            // A profile inside the temporary folder keeps this browser apart from one the user has
            // open. Its own header and footer are turned off so that the text read back is the
            // page's alone.
            print.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                  QStringLiteral("--user-data-dir=") + QDir(out.path()).filePath(QStringLiteral("profile")),
                                  QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--print-to-pdf=") + pdf,
                                  QUrl::fromLocalFile(QDir(folder).filePath(QString::fromLatin1(file))).toString()});
            QVERIFY(print.waitForFinished(120000));
            // Success is judged by the PDF being there; the exit code is not looked at.
            QVERIFY2(QFileInfo::exists(pdf), print.readAllStandardError().constData());
            const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
            // The line end after the 1 matters: without it, 10 or more pages would match too.
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
            // A4 on its side is 297 by 210 mm, or 841.89 by 595.28 points at 72 to the inch; the
            // pattern leaves room for rounding.
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 59[45](\\.\\d+)? pts \\(A4\\)"))), qPrintable(info));
            const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            // The tenth period is the table's last row, so finding it shows that the single page
            // was not cut short.
            QVERIFY2(text.contains(QStringLiteral("第10节")), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("全部课程表"))); // the link back stays on the screen
        }
    }
};

TARNWELL_TEST_MAIN(TestWebPages)
#include "tst_webpages.moc"
