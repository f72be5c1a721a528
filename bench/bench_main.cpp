// Measures the program's own paths on a full school, against the same
// statements run straight on SQLite, and on a school ten times larger.
//
//   tarnwell-bench [--quick]
//
// Prints a table of microseconds per operation (ours, raw SQLite, ratio),
// the cost of durable commits, and the program's peak memory.

#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/SubjectList.h"
#include "domain/TeacherWeek.h"
#include "RawSqlite.h"
#include "SchoolGenerator.h"

#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "data/AppFolder.h"
#include "query/TeacherQueryWindow.h"
#include "reports/ClassReportWindow.h"
#include "reports/DataEnv.h"
#include "reports/ReportLayout.h"
#include "reports/ReportShow.h"
#include "reports/TeacherReportWindow.h"
#include "shell/Appearance.h"
#include "shell/Forms.h"
#include "shell/SplashWindow.h"
#include "shell/UiServices.h"
#include "teachers/TeacherRecordWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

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

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Figure
{
    double ours = 0;
    double raw = 0;
};

// results[school][operation]
std::map<std::string, std::map<std::string, Figure>> g_results;
std::vector<std::string> g_order;

class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            // name: "<school>/<operation>/<ours|raw>"
            const auto a = name.find('/');
            const auto b = name.rfind('/');
            if (a == std::string::npos || a == b)
                continue;
            const std::string school = name.substr(0, a);
            const std::string op = name.substr(a + 1, b - a - 1);
            const std::string side = name.substr(b + 1);
            const double micros = run.GetAdjustedRealTime(); // time unit set to microseconds
            Figure &f = g_results[school][op];
            (side == "raw" ? f.raw : f.ours) = micros;
            if (std::find(g_order.begin(), g_order.end(), op) == g_order.end())
                g_order.push_back(op);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct SchoolRun
{
    std::string label;
    QTemporaryDir dir;
    School school;
};

void registerBenchmarks(SchoolRun &run)
{
    const std::string prefix = run.label + "/";
    const QString folder = run.dir.path();
    School *school = &run.school;

    auto use = [folder] {
        db::setAppFolder(folder);
        reports::DataEnv::release();
    };

    // 1. View and Save of one class.
    benchmark::RegisterBenchmark((prefix + "view class/ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<arrangement::ArrangementWindow>(QStringLiteral("Form2"));
        int k = 0;
        for (auto _ : state) {
            const QString code = school->classCodes.at(k++ % school->classCodes.size());
            form->Combo1[0]->setEditText(code.section(QLatin1Char('.'), 0, 0));
            form->Combo1[1]->setEditText(code.section(QLatin1Char('.'), 1, 1));
            form->onCbClicked(0);
        }
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark((prefix + "save class/ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<arrangement::ArrangementWindow>(QStringLiteral("Form2"));
        const QString code = school->classCodes.first();
        form->Combo1[0]->setEditText(code.section(QLatin1Char('.'), 0, 0));
        form->Combo1[1]->setEditText(code.section(QLatin1Char('.'), 1, 1));
        int k = 0;
        for (auto _ : state) {
            state.PauseTiming();
            form->onCbClicked(1); // Modify: loads the class, unlocks the lists
            form->Combo2[0]->setEditText(school->teachers.at(k % school->teachers.size()));
            form->Combo3[0]->setEditText(school->subjects.at(k++ % school->subjects.size()));
            state.ResumeTiming();
            form->onCbClicked(2); // Save: both tables rewritten and committed
        }
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);

    // The same three paths through the domain classes alone, the windows'
    // own data code without the widgets: what it adds to SQLite.
    benchmark::RegisterBenchmark((prefix + "view class, data layer/ours").c_str(), [=](benchmark::State &state) {
        db::Connection conn;
        conn.Open(db::windowConnectionString(folder));
        domain::SubjectList subjects(conn);
        const domain::ClassArrangement arrangement(conn);
        int k = 0;
        for (auto _ : state) {
            subjects.read();
            const QStringList names = subjects.names(10);
            benchmark::DoNotOptimize(arrangement.load(school->classCodes.at(k++ % school->classCodes.size()), names));
        }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "view class, data layer/raw").c_str(), [=](benchmark::State &state) {
        RawSqlite raw(db::databaseFilePath(folder));
        int k = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(raw.viewClass(school->classCodes.at(k++ % school->classCodes.size()), school->subjects));
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "save class, data layer/ours").c_str(), [=](benchmark::State &state) {
        db::Connection conn;
        conn.Open(db::windowConnectionString(folder));
        domain::ClassArrangement arrangement(conn);
        const QString code = school->classCodes.at(2);
        const QStringList teachers = school->teachers.mid(0, int(school->subjects.size()));
        domain::ClassArrangement::Week cells;
        for (int i = 0; i < week::kSlots; ++i)
            cells[i] = school->subjects.at(i % school->subjects.size());
        for (auto _ : state) {
            arrangement.saveTeachers(code, school->subjects, teachers);
            arrangement.saveTimetable(code, cells);
        }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "save class, data layer/raw").c_str(), [=](benchmark::State &state) {
        RawSqlite raw(db::databaseFilePath(folder));
        const QString code = school->classCodes.at(2);
        const QStringList teachers = school->teachers.mid(0, int(school->subjects.size()));
        QStringList slotSubjects;
        for (int i = 0; i < week::kSlots; ++i)
            slotSubjects << school->subjects.at(i % school->subjects.size());
        for (auto _ : state)
            raw.saveClass(code, school->subjects, teachers, slotSubjects);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "teacher query, data layer/ours").c_str(), [=](benchmark::State &state) {
        db::Connection conn;
        conn.Open(db::windowConnectionString(folder));
        const domain::TeacherWeek teacherWeek(conn);
        for (auto _ : state)
            benchmark::DoNotOptimize(teacherWeek.lessons(school->busyTeacher).size());
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "teacher query, data layer/raw").c_str(), [=](benchmark::State &state) {
        RawSqlite raw(db::databaseFilePath(folder));
        for (auto _ : state)
            benchmark::DoNotOptimize(raw.queryTeacher(school->busyTeacher));
    })->Unit(benchmark::kMicrosecond);

    // 2. The teacher query of the busiest teacher, grid filled.
    benchmark::RegisterBenchmark((prefix + "teacher query/ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<query::TeacherQueryWindow>(QStringLiteral("Form3"));
        form->Combo1->setEditText(school->busyTeacher);
        for (auto _ : state)
            form->onCommand1Clicked();
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);

    // 3. The report fills (ten rows written, committed) and rendering to PDF.
    benchmark::RegisterBenchmark((prefix + "class report fill/ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<reports::ClassReportWindow>(QStringLiteral("Form5"));
        int k = 0;
        for (auto _ : state) {
            form->setClassCode(school->classCodes.at(k++ % school->classCodes.size()));
            form->FillWorkTable();
        }
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "class report fill/raw").c_str(), [=](benchmark::State &state) {
        RawSqlite raw(db::databaseFilePath(folder));
        int k = 0;
        for (auto _ : state)
            raw.fillClassReport(school->classCodes.at(k++ % school->classCodes.size()));
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "teacher report fill/ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<reports::TeacherReportWindow>(QStringLiteral("Form6"));
        for (auto _ : state) {
            form->setTeacherName(school->busyTeacher);
            form->FillWorkTable();
        }
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "teacher report fill/raw").c_str(), [=](benchmark::State &state) {
        RawSqlite raw(db::databaseFilePath(folder));
        for (auto _ : state)
            raw.fillTeacherReport(school->busyTeacher);
    })->Unit(benchmark::kMicrosecond);

    const auto renderBench = [=](const char *op, std::function<reports::ReportLayout()> layout) {
        benchmark::RegisterBenchmark((prefix + op + "/ours").c_str(), [=](benchmark::State &state) {
            use();
            const QString pdf = QDir(folder).filePath(QStringLiteral("bench.pdf"));
            reports::setReportViewer([pdf](std::shared_ptr<reports::Report> report) { report->writePdf(pdf); });
            for (auto _ : state)
                reports::showReport(layout());
            reports::setReportViewer({});
        })->Unit(benchmark::kMicrosecond);
    };
    renderBench("class report to PDF", reports::classRepLayout);
    renderBench("teacher report to PDF", reports::trRepLayout);

    // The teacher window's button acts on the whole staff list.
    benchmark::RegisterBenchmark((prefix + "teacher window: > and <</ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<teachers::TeacherRecordWindow>(QStringLiteral("Form1"));
        for (auto _ : state) {
            form->onCommand1Clicked(2); // next
            form->onCommand1Clicked(0); // first
        }
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((prefix + "teacher window: lookup/ours").c_str(), [=](benchmark::State &state) {
        use();
        auto *form = shell::forms().load<teachers::TeacherRecordWindow>(QStringLiteral("Form1"));
        qobject_cast<QLineEdit *>(form->Text1[3])->setText(school->teachers.last());
        for (auto _ : state)
            form->onQueryCommClicked();
        shell::forms().discardAll();
        settle();
    })->Unit(benchmark::kMicrosecond);

    // 4. Opening each window (its load handler), and start-up to the menu.
    for (const char *name : {"Form1", "Form2", "Form3", "Form4", "Form5", "Form6", "frmAbout"}) {
        benchmark::RegisterBenchmark((prefix + "open " + name + "/ours").c_str(), [=](benchmark::State &state) {
            use();
            for (auto _ : state) {
                shell::forms().load(QString::fromLatin1(name));
                state.PauseTiming();
                shell::forms().discardAll();
                settle();
                state.ResumeTiming();
            }
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark((prefix + "start-up to menu/ours").c_str(), [=](benchmark::State &state) {
        use();
        for (auto _ : state) {
            auto *splash = qobject_cast<shell::SplashWindow *>(shell::forms().show(QStringLiteral("fmloading")));
            splash->onTimer1Tick(); // the designed second is not counted
            state.PauseTiming();
            shell::forms().discardAll();
            settle();
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMicrosecond);
}

void printTable(long peakKb, double durableSave, double lazySave)
{
    std::printf("\n%-26s", "operation (µs)");
    for (const auto &[school, figures] : g_results) {
        Q_UNUSED(figures)
        std::printf(" | %12s %10s %6s", (school + " ours").c_str(), "raw", "ratio");
    }
    std::printf("\n");
    for (const std::string &op : g_order) {
        std::printf("%-26s", op.c_str());
        for (const auto &[school, figures] : g_results) {
            const auto it = figures.find(op);
            if (it == figures.end()) {
                std::printf(" | %12s %10s %6s", "-", "-", "-");
                continue;
            }
            Figure f = it->second;
            // A handler's row is set against the same raw statements as its
            // data-layer row, which are run once.
            if (f.raw <= 0) {
                const auto layer = figures.find(op + ", data layer");
                if (layer != figures.end())
                    f.raw = layer->second.raw;
            }
            if (f.raw > 0)
                std::printf(" | %12.1f %10.1f %6.2f", f.ours, f.raw, f.ours / f.raw);
            else
                std::printf(" | %12.1f %10s %6s", f.ours, "-", "-");
        }
        std::printf("\n");
    }
    std::printf("\nDurable commits (synchronous=FULL) cost, raw save of one class: %.1f µs vs %.1f µs with "
                "synchronous=OFF (%.1fx)\n",
                durableSave, lazySave, lazySave > 0 ? durableSave / lazySave : 0.0);
    std::printf("Peak memory, full school loaded and every window open: %.1f MiB\n", peakKb / 1024.0);
}

double timeRawSave(const QString &folder, const School &school, const char *synchronous)
{
    RawSqlite raw(db::databaseFilePath(folder), synchronous);
    QStringList teachers = school.teachers.mid(0, int(school.subjects.size()));
    QStringList slotSubjects;
    for (int i = 0; i < week::kSlots; ++i)
        slotSubjects << school.subjects.at(i % school.subjects.size());
    const int rounds = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        raw.saveClass(school.classCodes.at(1), school.subjects, teachers, slotSubjects);
    return timer.nsecsElapsed() / 1000.0 / rounds;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    shell::setupAppearance(app);
    shell::setUi(&g_ui);
    registerAllWindows(shell::forms());

    std::vector<char *> args(argv, argv + argc);
    bool quick = false;
    args.erase(std::remove_if(args.begin(), args.end(),
                              [&](char *a) { return std::strcmp(a, "--quick") == 0 && (quick = true); }),
               args.end());
    std::string minTime = "--benchmark_min_time=0.2";
    if (quick)
        minTime = "--benchmark_min_time=0.01";
    args.push_back(minTime.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    std::fprintf(stderr, "generating a full school (12 × 20 classes, 300 teachers)...\n");
    SchoolRun full{"school", {}, {}};
    full.school = generateSchool(full.dir.path(), {12, 20, 300});
    std::fprintf(stderr, "generating a school ten times larger (12 × 200 classes, 3000 teachers)...\n");
    SchoolRun large{"school x10", {}, {}};
    large.school = generateSchool(large.dir.path(), {12, 200, 3000});

    registerBenchmarks(full);
    registerBenchmarks(large);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // Peak memory with the full school loaded and every window open.
    db::setAppFolder(full.dir.path());
    reports::DataEnv::release();
    for (const char *name : {"Form1", "Form2", "Form3", "Form4", "Form5", "Form6", "frmAbout", "fmStart"})
        shell::forms().show(QString::fromLatin1(name));
    QCoreApplication::processEvents();
    const long peak = peakMemoryKb();
    shell::forms().discardAll();
    settle();

    const double durable = timeRawSave(full.dir.path(), full.school, "FULL");
    const double lazy = timeRawSave(full.dir.path(), full.school, "OFF");
    printTable(peak, durable, lazy);
    if (g_ui.boxes > 0)
        std::printf("note: %d message boxes were answered during the run (last: %s)\n", g_ui.boxes,
                    qPrintable(g_ui.lastText));
    reports::DataEnv::release();
    benchmark::Shutdown();
    return 0;
}
