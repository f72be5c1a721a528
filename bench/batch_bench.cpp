// 批量打印与导出 opened on generated schools, beside the floor of what it
// lists: the classes and the staff with lessons read straight
// (exporting::ChooserLists) on a connection of their own. Each round opens
// a new window, as the menu does, until it has painted with its lists
// filled; min and median of the rounds, paired with the floor's.
//
//   tarnwell-batch-bench [--quick]     (--quick: without the hundredfold school)

#include "SchoolGenerator.h"

#include "data/AppFolder.h"
#include "data/Connection.h"
#include "export/ChooserLists.h"
#include "exportui/BatchWindow.h"
#include "exportui/BatchWindows.h"
#include "shell/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Spread
{
    double min = 0;
    double median = 0;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    exportui::registerBatchWindows(shell::forms());
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    struct Row
    {
        const char *label;
        SchoolShape shape;
    };
    std::vector<Row> rows{{"school", {12, 20, 300}}, {"x10", {12, 200, 3000}}};
    if (!quick)
        rows.push_back({"x100", {12, 2000, 30000}});
    std::printf("%-8s | %21s | %21s | %6s | %s\n", "ms", "window open min/med", "lists floor min/med", "ratio",
                "teachers listed");
    for (const Row &row : rows) {
        QTemporaryDir dir;
        std::fprintf(stderr, "generating %s...\n", row.label);
        generateSchool(dir.path(), row.shape);
        db::setAppFolder(dir.path());
        std::vector<double> open, floor;
        int listed = 0;
        for (int round = 0; round < 5; ++round) {
            {
                QElapsedTimer timer;
                timer.start();
                db::Connection connection;
                connection.Open(db::windowConnectionString(dir.path()));
                const auto lists = exporting::ChooserLists::read(connection, [](int, int) { return true; });
                connection.Close();
                floor.push_back(timer.nsecsElapsed() / 1e6);
            }
            QElapsedTimer timer;
            timer.start();
            auto *window = qobject_cast<exportui::BatchWindow *>(shell::forms().show(exportui::BatchWindow::kFormName));
            QCoreApplication::processEvents();
            open.push_back(timer.nsecsElapsed() / 1e6);
            listed = window ? window->lstTeachers->count() : -1;
            shell::forms().unload(exportui::BatchWindow::kFormName);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        const Spread o = spread(open);
        const Spread f = spread(floor);
        std::printf("%-8s | %10.1f %10.1f | %10.1f %10.1f | %6.2f | %d\n", row.label, o.min, o.median, f.min, f.median,
                    o.median / f.median, listed);
        std::fflush(stdout);
    }
    return 0;
}
