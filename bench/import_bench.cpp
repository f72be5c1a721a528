// What bringing data in and keeping copies costs on real sizes:
//
//   tarnwell-import-bench [--runs N]
//
// Prints, in milliseconds (best and median of N runs, default 5): the
// preview and import of a 300-row staff list, into an empty staff list and
// into a full school; and the backup, daily backup and restore of a full
// school (12 × 20 classes, 300 teachers).

#include "SchoolGenerator.h"

#include "backup/Backup.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "staffimport/StaffImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A staff list as a spreadsheet program saves it: a byte-order mark, a
// header, quoted details with commas and line breaks.
QByteArray staffList(int rows)
{
    QByteArray csv("\xef\xbb\xbf姓名,年龄,详细信息\r\n");
    for (int i = 0; i < rows; ++i) {
        csv += QStringLiteral("新教师%1,%2,\"任教 %3 年，担任班主任\r\n第二行\"\r\n")
                   .arg(i + 1, 4, 10, QLatin1Char('0'))
                   .arg(25 + i % 35)
                   .arg(1 + i % 30)
                   .toUtf8();
    }
    return csv;
}

struct Figure
{
    double best = 0;
    double median = 0;
};

// Runs setup (not timed) and work (timed) `runs` times.
Figure measure(int runs, const std::function<void()> &setup, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

void row(const char *what, const Figure &figure, const char *note = "")
{
    std::printf("%-48s %10.1f %10.1f  %s\n", what, figure.best, figure.median, note);
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "tarnwell-import-bench: %s\n", qPrintable(why));
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }

    const QByteArray csv = staffList(300);
    std::printf("%-48s %10s %10s\n", "operation (ms)", "best", "median");

    // Preview and import of 300 rows: the file is read and parsed, checked
    // against the staff list, and the rows appended in one transaction.
    for (const bool fullSchool : {false, true}) {
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<db::Connection> connection;
        QString file;
        int added = 0;
        const Figure figure = measure(
            runs,
            [&] {
                connection.reset();
                dir = std::make_unique<QTemporaryDir>();
                if (fullSchool)
                    generateSchool(dir->path(), SchoolShape());
                else
                    db::createDatabase(dir->path());
                file = dir->filePath(QStringLiteral("staff.csv"));
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
                    fail(QStringLiteral("cannot write %1").arg(file));
                out.close();
                connection = std::make_unique<db::Connection>();
                connection->Open(db::windowConnectionString(dir->path()));
            },
            [&] {
                staffimport::StaffImport import(*connection);
                const staffimport::Preview preview = import.preview(file);
                added = import.importRows(preview).added;
            });
        if (added != 300)
            fail(QStringLiteral("the import added %1 of 300 rows").arg(added));
        row(fullSchool ? "preview + import 300 rows, full school" : "preview + import 300 rows, empty list", figure,
            figure.median < 1000 ? "(goal < 1000: met)" : "(goal < 1000: MISSED)");
    }

    // Copies of a full school.
    QTemporaryDir dir;
    generateSchool(dir.path(), SchoolShape());
    const QString live = db::databaseFilePath(dir.path());
    db::Connection window; // a window's connection stays open throughout, as in the program
    window.Open(db::windowConnectionString(dir.path()));
    const QString target = dir.filePath(QStringLiteral("copy.mdb"));

    const Figure copy = measure(runs, [] {}, [&] {
        const auto outcome = backup::backupTo(live, target);
        if (!outcome.ok)
            fail(outcome.error);
    });
    const QByteArray size = QByteArray::number(double(QFileInfo(target).size()) / 1024.0 / 1024.0, 'f', 2);
    row("back up the full school", copy, ("(" + size + " MiB, checked)").constData());

    int day = 0;
    const Figure daily = measure(runs, [] {}, [&] {
        backup::DailyOptions options;
        const QDate today = QDate(2026, 1, 1).addDays(day++);
        options.clock = [today] { return QDateTime(today, QTime(8, 0)); };
        const auto result = backup::dailyBackup(live, options);
        if (!result.warning.isEmpty())
            fail(result.warning);
    });
    row("daily backup at start-up, full school", daily, "(copy + rotation)");

    const Figure check = measure(runs, [] {}, [&] {
        if (const QString reason = backup::checkBackup(target); !reason.isEmpty())
            fail(reason);
    });
    row("check a backup of the full school", check);

    const Figure restore = measure(runs, [] {}, [&] {
        const auto result = backup::restoreFrom(target, live);
        if (!result.ok)
            fail(result.error);
    });
    row("restore the full school (with its safety copy)", restore);
    return 0;
}
