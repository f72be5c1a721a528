// 年级课表 on the full school (1×: 12 grades of 20 classes, 300 teachers,
// every slot filled) and on a hundred times that (12 grades of 2,000
// classes, 30,000 teachers, 1.2 M slot rows): the window opened on a grade
// and on the whole school, and the colouring of a drag's targets.
//
//   tarnwell-grid-bench [--runs N] [--no-x100] [--fresh]
//
// Prints milliseconds, each row's 1× and 100× figures side by side: the
// median of N runs (default 20; a fifth of that, at least 3, for opening at
// 100×) and the slowest. "opened" is the window made, the weeks read and
// the first paint of the grid done; "targets" is picking up a lesson: all
// fifty slots of its class checked and the row repainted. The schools are
// kept in $TMPDIR/tarnwell-bench, shared with tarnwell-bench (--fresh makes
// them again).

#include "SchoolGenerator.h"

#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "gradegridui/GradeGridWindow.h"
#include "gradegridui/GradeGridWindows.h"
#include "shell/Appearance.h"
#include "shell/Forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figure
{
    double median = 0, slowest = 0;
    size_t runs = 0;
};

Figure figureOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back(), ms.size()};
}

// Made once, kept in the temporary folder for later runs (the marker file
// is the one tarnwell-bench leaves).
School schoolAt(const QString &folder, const SchoolShape &shape, bool fresh)
{
    const QString done = QDir(folder).filePath(QStringLiteral("complete"));
    if (fresh || !QFile::exists(done)) {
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
    School school;
    db::Connection conn;
    conn.Open(db::windowConnectionString(folder));
    for (db::Query *q = &conn.session().run(QStringLiteral("select cTrName from teacher order by rowid")); q->next();)
        school.teachers << q->value(0).toString();
    for (db::Query *q = &conn.session().run(
             QStringLiteral("select cclasscode from trclass group by cclasscode order by min(rowid)"));
         q->next();)
        school.classCodes << q->value(0).toString();
    return school;
}

std::vector<double> timed(int runs, const std::function<void()> &before, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

gradegridui::GradeGridWindow *openWindow(const QString &grade)
{
    auto *w = qobject_cast<gradegridui::GradeGridWindow *>(shell::forms().show(gradegridui::GradeGridWindow::kFormName));
    if (!w)
        return nullptr;
    const int index = w->Combo1->findData(grade);
    if (index >= 0)
        w->Combo1->setCurrentIndex(index);
    w->repaint();
    w->Grid1->viewport()->repaint();
    return w;
}

// The four rows on one school.
std::vector<Figure> measure(const QString &folder, int runs, int openRuns)
{
    db::setAppFolder(folder);
    const auto discard = [] {
        shell::forms().discardAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    std::vector<Figure> figures;
    // The first grade is what the window opens on; the whole school is one choice away.
    figures.push_back(figureOf(timed(openRuns, discard, [] { openWindow(QStringLiteral("1")); })));
    figures.push_back(figureOf(timed(openRuns, discard, [] { openWindow(QString()); })));

    gradegridui::GradeGridWindow *w = openWindow(QString());
    gradegridui::GridModel *model = w->gridModel();
    int row = 0;
    figures.push_back(figureOf(timed(runs * 10, [&] { model->cancelPick(); }, [&] {
        row = (row + 37) % model->rowCount();
        model->pickUp(model->index(row, row % week::kSlots));
        w->Grid1->viewport()->repaint();
    })));
    gradegrid::GradeGrid *grid = w->grid();
    figures.push_back(figureOf(timed(runs * 10, [] {}, [&] {
        row = (row + 37) % grid->classCount();
        (void)grid->targets(row, row % week::kSlots);
    })));
    discard();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    shell::setupAppearance(app);
    int runs = 20;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());
    const bool huge = !args.contains(QStringLiteral("--no-x100"));
    const bool fresh = args.contains(QStringLiteral("--fresh"));
    gradegridui::registerGradeGridWindows(shell::forms());

    struct Size
    {
        const char *label;
        const char *folder;
        SchoolShape shape;
        int openRuns;
    };
    std::vector<Size> sizes{{"1×", "x1", {12, 20, 300}, runs}};
    if (huge)
        sizes.push_back({"100×", "x100", {12, 2000, 30000}, std::max(3, runs / 5)});

    const QString root = QDir::temp().filePath(QStringLiteral("tarnwell-bench"));
    std::vector<std::vector<Figure>> all;
    for (const Size &size : sizes) {
        const QString folder = QDir(root).filePath(QString::fromLatin1(size.folder));
        std::fprintf(stderr, "%s school...\n", size.label);
        const School school = schoolAt(folder, size.shape, fresh);
        std::printf("%-5s school: %lld classes, %lld teachers\n", size.label, qlonglong(school.classCodes.size()),
                    qlonglong(school.teachers.size()));
        all.push_back(measure(folder, runs, size.openRuns));
    }

    const char *rows[] = {"opened on a grade", "opened on the school", "a drag's targets coloured (school shown)",
                          "the move rules alone: 50 targets"};
    std::printf("\n%-42s", "");
    for (const Size &size : sizes)
        std::printf("   %-32s", size.label);
    std::printf("\n");
    for (size_t r = 0; r < std::size(rows); ++r) {
        std::printf("%-42s", rows[r]);
        for (const std::vector<Figure> &figures : all)
            std::printf("   median %8.2f  slowest %8.2f ms", figures[r].median, figures[r].slowest);
        std::printf("\n");
    }
    std::printf("(runs: opening %d at 1×%s; targets %d)\n", runs,
                huge ? qPrintable(QStringLiteral(", %1 at 100×").arg(sizes.back().openRuns)) : "", runs * 10);
    return 0;
}
