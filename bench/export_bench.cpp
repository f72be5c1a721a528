// Measures the whole-school exports on the full school (240 classes, 300
// teachers) and on a school ten times larger.
//
//   tarnwell-export-bench [--quick] [--keep FOLDER]
//
// For each school and export prints the seconds it took and the peak memory
// (VmHWM) while it ran; the peak is reset before each export, so each figure
// is that export's own. --keep leaves the files in FOLDER to look at;
// --quick measures the full school only.

#include "SchoolGenerator.h"

#include "exportui/BatchDocument.h"
#include "data/Connection.h"
#include "export/ChooserLists.h"
#include "export/CsvExport.h"
#include "export/SchoolSheet.h"
#include "export/SchoolTimetable.h"
#include "export/XlsxExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <malloc.h>

namespace {

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Lets the next VmHWM reading start from the present size (Linux 4.0+).
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

bool g_peakResets = true;

void measure(const char *school, const char *what, const std::function<QString()> &run)
{
    // Hand freed memory back first, so that one export's leftovers do not
    // hide the next one's peak.
    malloc_trim(0);
    g_peakResets = resetPeak() && g_peakResets;
    const long before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const QString detail = run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long peak = statusKb("VmHWM:");
    std::printf("%-10s %-34s %8.2f s %9.1f MB %9.1f MB  %s\n", school, what, seconds, before / 1024.0, peak / 1024.0,
                qPrintable(detail));
    std::fflush(stdout);
}

QString sizeOf(const QString &path, const exporting::ExportResult &result)
{
    if (!result.ok())
        return QStringLiteral("FAILED: ") + result.message;
    return QStringLiteral("%1 MB").arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 1);
}

void runSchool(const char *label, const SchoolShape &shape, const QString &keep)
{
    QTemporaryDir dir;
    const School made = generateSchool(dir.path(), shape);
    const QString out = keep.isEmpty() ? dir.path() : keep;
    const QString prefix = QDir(out).filePath(QString::fromLatin1(label) + QLatin1Char('-'));

    exporting::SchoolTimetable school;
    measure(label, "read the school", [&] {
        db::Connection connection;
        connection.Open(db::windowConnectionString(dir.path()));
        school = exporting::SchoolTimetable::read(connection);
        connection.Close();
        return QStringLiteral("%1 classes, %2 teachers, %3 lessons, %4 clashes")
            .arg(school.classes().size())
            .arg(school.teachers().size())
            .arg(school.lessonCount())
            .arg(school.clashes().size());
    });
    // What 批量打印与导出 lists on opening, without the school's week; the
    // progress dialog's steps are taken (and answered) as the window does.
    measure(label, "batch lists (classes, teachers)", [&] {
        db::Connection connection;
        connection.Open(db::windowConnectionString(dir.path()));
        int steps = 0;
        const auto lists = exporting::ChooserLists::read(connection, [&steps](int, int) { return ++steps > 0; });
        connection.Close();
        return QStringLiteral("%1 classes, %2 teachers, %3 steps")
            .arg(lists->classCodes.size())
            .arg(lists->teachersWithLessons.size())
            .arg(steps);
    });
    measure(label, "XLSX (all sheets)", [&] {
        const QString path = prefix + QStringLiteral("school.xlsx");
        return sizeOf(path, exporting::writeSchoolXlsx(school, path));
    });
    measure(label, "CSV (long format)", [&] {
        const QString path = prefix + QStringLiteral("lessons.csv");
        return sizeOf(path, exporting::writeLessonsCsv(school, path));
    });
    // The zip floor: the CSV's bytes deflated in memory, what any zipped
    // output of the same lessons pays at least.
    measure(label, "zip floor (CSV bytes deflated)", [&] {
        QFile csv(prefix + QStringLiteral("lessons.csv"));
        if (!csv.open(QIODevice::ReadOnly))
            return QStringLiteral("no CSV");
        const QByteArray zipped = qCompress(csv.readAll(), 6);
        return QStringLiteral("%1 MB").arg(zipped.size() / 1048576.0, 0, 'f', 1);
    });
    for (const bool teachers : {false, true}) {
        for (const auto paper : {exporting::SheetOptions::Paper::A3, exporting::SheetOptions::Paper::A4}) {
            const exporting::SchoolSheet sheet(school, {paper, teachers});
            const QString name = QStringLiteral("sheet PDF %1%2, %3 pages")
                                     .arg(paper == exporting::SheetOptions::Paper::A3 ? "A3" : "A4")
                                     .arg(teachers ? " +teachers" : "")
                                     .arg(sheet.pageCount());
            measure(label, qPrintable(name), [&] {
                const QString path = prefix + QStringLiteral("sheet-%1%2.pdf")
                                                  .arg(paper == exporting::SheetOptions::Paper::A3 ? "A3" : "A4")
                                                  .arg(teachers ? "-teachers" : "");
                return sizeOf(path, sheet.writePdf(path));
            });
        }
    }
    // The batch: one page per class or teacher, each page read and painted
    // in turn, streamed to one PDF.
    db::Connection connection;
    connection.Open(db::windowConnectionString(dir.path()));
    for (const bool teachers : {false, true}) {
        exportui::BatchDocument document(connection);
        if (teachers)
            document.addTeachers(exportui::BatchDocument::teachersWithLessons(school));
        else
            document.addClasses(exportui::BatchDocument::classCodes(school));
        const QString name =
            QStringLiteral("batch PDF, %1 %2 pages").arg(document.count()).arg(teachers ? "teacher" : "class");
        measure(label, qPrintable(name), [&] {
            const QString path = prefix + (teachers ? QStringLiteral("teachers.pdf") : QStringLiteral("classes.pdf"));
            return sizeOf(path, document.writePdf(path));
        });
    }
    connection.Close();
    Q_UNUSED(made);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    QString keep;
    if (const qsizetype at = args.indexOf(QStringLiteral("--keep")); at >= 0 && at + 1 < args.size()) {
        keep = args.at(at + 1);
        QDir().mkpath(keep);
    }
    std::printf("%-10s %-34s %10s %12s %12s\n", "school", "export", "time", "RSS before", "peak (VmHWM)");
    runSchool("full", {12, 20, 300}, keep);
    if (!quick)
        runSchool("ten-times", {12, 200, 3000}, keep);
    if (!g_peakResets)
        std::printf("(the peak could not be reset here: each figure is the peak so far)\n");
    return 0;
}
