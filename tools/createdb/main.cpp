// Makes a Tarnwell database, dataUse.mdb, in a folder.
//
//   tarnwell-createdb FOLDER               an empty database; fails if one exists
//   tarnwell-createdb --if-missing FOLDER  does nothing if one exists
//   tarnwell-createdb --sample FOLDER      a small sample school to try the program on

#include "SampleSchool.h"

#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "cover/Cover.h"
#include "planning/ClassPlanStore.h"
#include "planning/LessonLockStore.h"
#include "planning/RuleStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    const bool sample = args.removeAll(QStringLiteral("--sample")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: tarnwell-createdb [--if-missing] [--sample] FOLDER\n");
        return 2;
    }
    const QString folder = QDir(args.first()).absolutePath();
    const QString path = db::databaseFilePath(folder);
    // The database under any spelling of its name counts: the build and the
    // installation must not put a second, empty one beside a DataUse.mdb.
    const QStringList existing = db::databaseSpellings(folder);
    if (existing.size() > 1) {
        const db::DbError twice(db::DbError::Kind::TwoSpellings, existing.join(QLatin1Char('\n')), existing.first());
        std::fprintf(stderr, "tarnwell-createdb: %s\n", qPrintable(twice.userMessage()));
        return 1;
    }
    if (ifMissing && !existing.isEmpty())
        return 0;
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "tarnwell-createdb: %s\n",
                     qPrintable(QStringLiteral("文件夹不存在：%1\n请先建立这个文件夹，或指定一个已有的文件夹。")
                                    .arg(QDir::toNativeSeparators(folder))));
        return 1;
    }
    try {
        db::createDatabase(folder);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "tarnwell-createdb: %s\n", qPrintable(e.userMessage()));
        return 1;
    }
    // A new file starts with the table of per-class plans as well, so the
    // automatic arrangement needs no question on first use.
    try {
        db::Connection connection;
        connection.Open(db::windowConnectionString(folder));
        planning::ClassPlanStore(connection).createTable();
        planning::LessonLockStore(connection).createTable();
        // And the school calendar and the cover records, so the cover
        // window starts without a question.
        cover::CoverStore(connection).createTables();
        // And the office's arranging rules (teachers' free times, blocked
        // slots), so entering them needs no question either.
        planning::RuleStore(connection).createTables();
        connection.Close();
    } catch (const db::DbError &e) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        std::fprintf(stderr, "tarnwell-createdb: %s\n", qPrintable(e.userMessage()));
        return 1;
    }
    if (sample) {
        try {
            fillSampleSchool(folder);
        } catch (const db::DbError &e) {
            // Leave nothing half made behind.
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
            std::fprintf(stderr, "tarnwell-createdb: %s\n", qPrintable(e.userMessage()));
            return 1;
        }
    }
    std::printf("created %s%s\n", qPrintable(QDir::toNativeSeparators(path)), sample ? " (sample school)" : "");
    return 0;
}
