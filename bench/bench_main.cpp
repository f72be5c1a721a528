// Measures the program's own paths against the same statements run straight
// on SQLite, on a full school (1×: 240 classes, 300 teachers), ten times and
// a hundred times that (24,000 classes, 30,000 teachers, 1.2 M slot rows),
// and the real executable from outside under an X server.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" tarnwell-bench [--quick] [--fresh] [--no-x100]
//   tarnwell-bench --data-only     the data layer's rows alone: no windows, no real program, no X server
//   tarnwell-bench --cover-only    代课安排's rows alone, likewise
//
// Paired: each round times the program's path and then the raw one (the
// order turning every round), so both see the same machine; a row shows the
// medians over the rounds and the median ratio with its smallest and
// largest. The schools are generated once into $TMPDIR/tarnwell-bench and
// kept for later runs (--fresh makes them again).

#include "RawSqlite.h"
#include "RealProgram.h"
#include "SchoolGenerator.h"

#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "cover/Cover.h"
#include "data/Transaction.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/SubjectList.h"
#include "domain/TeacherWeek.h"
#include "domain/WorkTables.h"
#include "query/TeacherQueryWindow.h"
#include "reports/DataEnv.h"
#include "shell/Appearance.h"
#include "shell/Forms.h"
#include "shell/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Answers every box with OK/No and counts them, so that nothing waits.
class SilentUi : public shell::UiServices
{
public:
    int messageBox(QWidget *, const shell::MessageRequest &request) override
    {
        ++boxes;
        lastText = request.text;
        return request.buttons == shell::MsgButtons::Ok ? shell::vbOK : shell::vbNo;
    }
    void beep() override {}
    void setBusyPointer(QWidget *, bool) override {}
    void endProgram(int) override {}
    int boxes = 0;
    QString lastText;
};

SilentUi g_ui;

// What the event loop would have done meanwhile: without it the posted
// events of every window opened pile up, and each later one pays for them.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int g_rounds = 11;
double g_budgetMs = 25; // per side per round

template <typename T>
volatile T g_sink;

// µs per call, over at least the budget.
double perCall(const std::function<void()> &call)
{
    QElapsedTimer timer;
    int calls = 0;
    timer.start();
    do {
        call();
        ++calls;
    } while (timer.nsecsElapsed() < qint64(g_budgetMs * 1e6));
    return timer.nsecsElapsed() / 1000.0 / calls;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row
{
    std::string op;
    std::vector<double> ours, raw;
};

struct Table
{
    std::string school;
    std::vector<Row> rows;
    RealFigures real;
};

void paired(Table &table, const std::string &op, const std::function<void()> &ours, const std::function<void()> &raw)
{
    Row row{op, {}, {}};
    // One unrecorded round first: the machine's caches and clock settle on
    // this work, which would otherwise be charged to whichever row runs first.
    perCall(ours);
    if (raw)
        perCall(raw);
    for (int round = 0; round < g_rounds; ++round) {
        if (!raw || round % 2 == 0) {
            row.ours.push_back(perCall(ours));
            if (raw)
                row.raw.push_back(perCall(raw));
        } else {
            row.raw.push_back(perCall(raw));
            row.ours.push_back(perCall(ours));
        }
    }
    std::fprintf(stderr, "  %-44s %10.1f µs\n", op.c_str(), median(row.ours));
    table.rows.push_back(std::move(row));
}

// The staff in name order (the lists' case-blind order): the first, a middle
// and the last name are where an index either helps or a scan shows.
QStringList threeTeachers(const QStringList &teachers)
{
    QStringList sorted = teachers;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return {sorted.first(), sorted.at(sorted.size() / 2), sorted.last()};
}

const char *const kWhich[] = {"first", "middle", "last"};

School readSchool(const QString &folder)
{
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    School school;
    auto &session = conn.session();
    for (db::Query *q = &session.run(QStringLiteral("select cTrName from teacher order by rowid")); q->next();)
        school.teachers << q->value(0).toString();
    for (db::Query *q = &session.run(QStringLiteral("select csjname from subject order by rowid")); q->next();)
        school.subjects << q->value(0).toString();
    for (db::Query *q = &session.run(
             QStringLiteral("select cclasscode from trclass group by cclasscode order by min(rowid)"));
         q->next();)
        school.classCodes << q->value(0).toString();
    return school;
}

// Made once, kept in the temporary folder for later runs.
School schoolAt(const QString &folder, const SchoolShape &shape, bool fresh)
{
    const QString done = QDir(folder).filePath(QStringLiteral("complete"));
    if (!fresh && QFile::exists(done))
        return readSchool(folder);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    School school = generateSchool(folder, shape);
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    std::fprintf(stderr, "  generated in %.1f s\n", timer.elapsed() / 1000.0);
    return school;
}

// The cover tables and a month of covers, once per kept school: a cover for
// every teacher on one day of March 2027, given by the next on the staff
// list (the counts read as many rows as the school has teachers).
void prepareCovers(db::Connection &conn, const School &school)
{
    cover::CoverStore store(conn);
    if (store.hasTables())
        return;
    store.createTables();
    cover::CalendarStore(conn).saveTerm({QDate(2027, 2, 22), QDate(2027, 7, 2), false});
    db::Transaction transaction(conn);
    for (qsizetype t = 0; t < school.teachers.size(); ++t) {
        const QDate day = QDate(2027, 3, 1).addDays(t % 31);
        conn.Execute(QStringLiteral("insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent,"
                                    " ikind, ccover, cnote) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {cover::CalendarStore::dateText(day), day.dayOfWeek(), int(t % 10) + 1,
                      school.classCodes.at(t % school.classCodes.size()), school.subjects.at(t % school.subjects.size()),
                      school.teachers.at(t), 0, school.teachers.at((t + 1) % school.teachers.size()), QString()});
    }
    transaction.commit();
}

// 代课安排: a teacher away the whole week of 8 March 2027 (five teaching days):
// the lessons left open and the ranked substitutes of each, as the window
// lists them; and the counts of March. The raw side runs the statements a
// hand-written program would: the teacher's lessons, then for each lesson
// the staff without a lesson then, the subject's and the class's teachers
// and the covers so far.
void measureCover(Table &table, const QString &folder, const School &school, RawSqlite &raw)
{
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    prepareCovers(conn, school);
    const cover::CoverStore store(conn);
    const QString teacher = school.teachers.at(school.teachers.size() / 2);
    const cover::Absence week{0, teacher, QDate(2027, 3, 8), QDate(2027, 3, 12), {}, QStringLiteral("病假")};
    // As the window opens on the week: the open lessons listed, the first
    // chosen and its substitutes ranked.
    paired(table, "cover: a week's open lessons, the first's suggestions", [&] {
        const QList<cover::OpenLesson> open = store.openLessons(week);
        g_sink<int> = int(open.size() + store.suggestions(open.value(0)).size());
    }, [&] { g_sink<int> = raw.coverWeek(teacher, 5, false); });
    // Every lesson's substitutes at once: a minute and more a call at 100×
    // (each lesson reads who is free then from the whole school), so only
    // on the smaller schools.
    if (school.teachers.size() <= 3000) {
        paired(table, "cover: a week's open lessons, suggestions of each", [&] {
            int n = 0;
            for (const cover::OpenLesson &open : store.openLessons(week))
                n += int(store.suggestions(open).size());
            g_sink<int> = n;
        }, [&] { g_sink<int> = raw.coverWeek(teacher, 5, true); });
    }
    paired(table, "cover: counts of a month", [&] { g_sink<int> = int(store.counts(QDate(2027, 3, 1), QDate(2027, 3, 31)).size()); },
           [&] { g_sink<int> = raw.coverCounts(QStringLiteral("2027-03-01"), QStringLiteral("2027-03-31")); });
}

void measure(Table &table, const QString &folder, const School &school, bool withWindows)
{
    db::setAppFolder(folder);
    reports::DataEnv::release();
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    db::Connection writer;
    writer.Open(db::windowConnectionString(folder));
    RawSqlite raw(db::databaseFilePath(folder));
    const domain::ClassArrangement arrangement(conn);
    domain::ClassArrangement saving(writer);
    const domain::TeacherWeek teacherWeek(conn);
    domain::WorkTables tables(conn, writer);
    const QStringList subjects = school.subjects.mid(0, 10);
    const QStringList teachers = threeTeachers(school.teachers);
    int k = 0;
    const auto nextClass = [&] { return school.classCodes.at(k++ % school.classCodes.size()); };

    paired(table, "view class, data layer (two reads)",
           [&] { g_sink<int> = int(arrangement.load(nextClass(), subjects).teachers.size()); },
           [&] { g_sink<int> = raw.viewClassTwoScans(nextClass(), subjects); });
    paired(table, "view class, 60 single lookups (raw only)",
           [&] { g_sink<int> = raw.viewClass(nextClass(), subjects); }, {});
    {
        // The class is saved as it stands: a save that changed it would
        // change the kept school a little with every run, and the class
        // order read from the file with it.
        const QString code = QStringLiteral("1.3");
        const domain::ClassArrangement::Loaded stored = saving.load(code, subjects);
        const QStringList classTeachers = stored.teachers;
        const domain::ClassArrangement::Week cells = stored.cells;
        QStringList slotSubjects;
        for (const QString &subject : cells)
            slotSubjects << subject;
        paired(
            table, "save class, data layer",
            [&] {
                saving.saveTeachers(code, subjects, classTeachers);
                saving.saveTimetable(code, cells);
            },
            [&] { raw.saveClass(code, subjects, classTeachers, slotSubjects); });
    }
    for (int t = 0; t < 3; ++t) {
        const QString name = teachers.at(t);
        paired(table, std::string("teacher query, data layer, ") + kWhich[t],
               [&] { g_sink<int> = int(teacherWeek.lessons(name).size()); },
               [&] { g_sink<int> = raw.queryTeacher(name); });
    }
    for (int t = 0; t < 3; ++t) {
        const QString name = teachers.at(t);
        paired(table, std::string("teacher report fill, data layer, ") + kWhich[t],
               [&] { tables.fillTeacherTable(name); }, [&] { raw.fillTeacherReport(name); });
    }
    paired(table, "class report fill, data layer", [&] { tables.fillClassTable(nextClass()); },
           [&] { raw.fillClassReport(nextClass()); });
    // The fills commit their work table without waiting for the disk, on
    // both sides alike, so the rows above still include what the file
    // system charges for the writes. These read the same rows and lay out
    // the ten periods without writing them (what printing many reports at
    // once pays per report): the program's own cost beside the statement's.
    for (int t = 0; t < 3; ++t) {
        const QString name = teachers.at(t);
        paired(table, std::string("teacher report rows, no table written, ") + kWhich[t],
               [&] { g_sink<int> = int(tables.teacherPeriodRows(name).size()); },
               [&] { g_sink<int> = raw.teacherReportRows(name); });
    }
    paired(table, "class report rows, no table written",
           [&] { g_sink<int> = int(tables.classPeriodRows(nextClass()).size()); },
           [&] { g_sink<int> = raw.classReportRows(nextClass()); });
    measureCover(table, folder, school, raw);

    if (!withWindows)
        return;
    // The windows' handlers in this process (offscreen), widgets included.
    {
        auto *form = shell::forms().load<arrangement::ArrangementWindow>(QStringLiteral("Form2"));
        paired(table, "view class, window handler", [&] {
            const QString code = nextClass();
            form->Combo1[0]->setEditText(code.section(QLatin1Char('.'), 0, 0));
            form->Combo1[1]->setEditText(code.section(QLatin1Char('.'), 1, 1));
            form->onCbClicked(0);
        }, {});
        shell::forms().discardAll();
        settle();
    }
    {
        auto *form = shell::forms().load<query::TeacherQueryWindow>(QStringLiteral("Form3"));
        for (int t = 0; t < 3; t += 2) {
            const QString name = teachers.at(t);
            paired(table, std::string("teacher query, window handler, ") + kWhich[t], [&] {
                form->Combo1->setEditText(name);
                form->onCommand1Clicked();
            }, {});
        }
        shell::forms().discardAll();
        settle();
    }
    for (const char *name : {"Form2", "Form3", "Form6"}) {
        paired(table, std::string("open ") + name + " (load handler, in process)", [&] {
            shell::forms().load(QString::fromLatin1(name));
            shell::forms().discardAll();
            settle();
        }, {});
    }
    reports::DataEnv::release();
}

void printTable(const std::vector<Table> &tables)
{
    for (const Table &table : tables) {
        std::printf("\n%s\n", table.school.c_str());
        std::printf("%-46s %11s %11s %7s %15s\n", "operation", "ours µs", "raw µs", "ratio", "ratio min–max");
        for (const Row &row : table.rows) {
            const double ours = median(row.ours);
            if (row.raw.empty()) {
                std::printf("%-46s %11.1f %11s %7s %15s\n", row.op.c_str(), ours, "-", "-", "-");
                continue;
            }
            std::vector<double> ratios;
            for (size_t i = 0; i < row.ours.size() && i < row.raw.size(); ++i)
                ratios.push_back(row.ours[i] / row.raw[i]);
            const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
            std::printf("%-46s %11.1f %11.1f %7.2f %7.2f–%-7.2f\n", row.op.c_str(), ours, median(row.raw), median(ratios),
                        *lo, *hi);
        }
        const RealFigures &real = table.real;
        if (!real.note.isEmpty()) {
            std::printf("real program: %s\n", qPrintable(real.note));
            continue;
        }
        std::printf("real program (ms)                              %11s\n", "");
        std::printf("  exec → splash painted                        %11.1f\n", real.splashMs);
        std::printf("  exec → menu painted (splash's 1 s included)  %11.1f\n", real.menuMs);
        for (qsizetype i = 0; i < real.windows.size(); ++i) {
            const auto &[entry, shown] = real.windows.at(i);
            std::printf("  %s → painted%*s%11.1f   (done: %.0f; resident then: %.1f MiB)\n", qPrintable(entry),
                        int(36 - 2 * entry.size()), "", shown, real.readyMs.value(i, -1),
                        real.rssKb.value(i, -1) / 1024.0);
        }
        std::printf("  打印课程表 确定 → preview painted              %11.1f\n", real.classPreviewMs);
        std::printf("  打印教师代课报表 → preview painted             %11.1f\n", real.teacherPreviewMs);
        std::printf("  (each click figure includes one xdotool start: %.1f ms)\n", real.xdotoolMs);
        std::printf("  peak memory, every window and both previews open: %.1f MiB\n", real.peakKb / 1024.0);
        std::printf("  (resident then: own %.1f, files %.1f, shared with the X server %.1f MiB)\n", real.anonKb / 1024.0,
                    real.fileKb / 1024.0, real.shmemKb / 1024.0);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // This process draws offscreen; the real program it starts uses the X server.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication::setQuitOnLastWindowClosed(false);
    shell::setupAppearance(app);
    shell::setUi(&g_ui);
    registerAllWindows(shell::forms());

    bool quick = false, fresh = false, huge = true, realOnly = false, dataOnly = false, coverOnly = false;
    for (int i = 1; i < argc; ++i) {
        realOnly |= std::strcmp(argv[i], "--real-only") == 0;
        dataOnly |= std::strcmp(argv[i], "--data-only") == 0;
        coverOnly |= std::strcmp(argv[i], "--cover-only") == 0;
        quick |= std::strcmp(argv[i], "--quick") == 0;
        fresh |= std::strcmp(argv[i], "--fresh") == 0;
        huge &= std::strcmp(argv[i], "--no-x100") != 0;
    }
    if (quick) {
        g_rounds = 3;
        g_budgetMs = 3;
    }

    const QString root = QDir::temp().filePath(QStringLiteral("tarnwell-bench"));
    struct Size
    {
        const char *label;
        const char *folder;
        SchoolShape shape;
    };
    std::vector<Size> sizes{{"1× (240 classes, 300 teachers)", "x1", {12, 20, 300}},
                            {"10× (2,400 classes, 3,000 teachers)", "x10", {12, 200, 3000}}};
    if (huge)
        sizes.push_back({"100× (24,000 classes, 30,000 teachers, 1.2 M slot rows)", "x100", {12, 2000, 30000}});

    std::vector<Table> tables;
    for (const Size &size : sizes) {
        std::fprintf(stderr, "%s\n", size.label);
        const QString folder = QDir(root).filePath(QString::fromLatin1(size.folder));
        const School school = schoolAt(folder, size.shape, fresh);
        Table table{size.label, {}, {}};
        if (coverOnly) {
            RawSqlite raw(db::databaseFilePath(folder));
            measureCover(table, folder, school, raw);
        } else if (!realOnly) {
            measure(table, folder, school, !dataOnly);
        }
        if (dataOnly || coverOnly) {
            table.real.note = QStringLiteral("not measured (--data-only, --cover-only)");
        } else {
            std::fprintf(stderr, "  the real program...\n");
            table.real = measureRealProgram(QCoreApplication::applicationDirPath(), folder);
        }
        tables.push_back(std::move(table));
    }

    std::printf("\n%d rounds, %.0f ms per side per round; %d cores; load average before: ", g_rounds, g_budgetMs,
                QThread::idealThreadCount());
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("%s", loadavg.readAll().constData());
    printTable(tables);
    if (g_ui.boxes > 0)
        std::printf("note: %d message boxes were answered during the run (last: %s)\n", g_ui.boxes,
                    qPrintable(g_ui.lastText));
    return 0;
}
