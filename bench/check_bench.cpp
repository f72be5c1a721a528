// What the start-up look at the database file costs on generated schools:
// the whole school, ten times and a hundred times larger; a file alone and
// a file with a journal left behind by a program that ended without closing.
//
//   tarnwell-check-bench [--quick]     (--quick: without the hundredfold school)

#include "SchoolGenerator.h"

#include "data/AppFolder.h"
#include "data/FileCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

struct Row
{
    const char *label;
    SchoolShape shape;
};

double timeCheck(const QString &path, bool &complete, int rounds)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        complete = db::checkFileBeforeUse(path).complete;
    return timer.nsecsElapsed() / 1e6 / rounds;
}

// A copy of the file with saves still in its journal, as a program killed
// after them leaves it.
QString withLeftJournal(const QString &path, const QString &folder)
{
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "update teacher set cTrAge = cTrAge || '1';"
                         "delete from classarray where cclasscode = '1.1';", nullptr, nullptr, nullptr);
    const QString copy = QDir(folder).filePath(QStringLiteral("dataUse.mdb"));
    QFile::copy(path, copy);
    QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    sqlite3_close_v2(handle);
    return copy;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    std::vector<Row> rows{{"school", {12, 20, 300}}, {"school x10", {12, 200, 3000}}};
    if (!quick)
        rows.push_back({"school x100", {12, 2000, 30000}});

    std::printf("%-12s | %9s | %14s | %20s | %8s\n", "school", "file MiB", "file alone ms", "journal left ms", "complete");
    for (const Row &row : rows) {
        std::fprintf(stderr, "generating %s (%d classes)...\n", row.label, row.shape.grades * row.shape.classesPerGrade);
        QTemporaryDir dir;
        QTemporaryDir crashed;
        generateSchool(dir.path(), row.shape);
        const QString path = db::databaseFilePath(dir.path());
        const double mib = QFileInfo(path).size() / 1048576.0;
        bool completeAlone = false;
        const double alone = timeCheck(path, completeAlone, 3);
        const QString left = withLeftJournal(path, crashed.path());
        bool completeLeft = false;
        const double journal = timeCheck(left, completeLeft, 3);
        std::printf("%-12s | %9.1f | %14.1f | %20.1f | %8s\n", row.label, mib, alone, journal,
                    completeAlone && completeLeft ? "yes" : "no");
        std::fflush(stdout);
    }
    std::printf("\nThe look stops short after %d ms and lets the file through; \"complete\" says whether it saw every page.\n",
                db::kFileCheckBudgetMs);
    return 0;
}
