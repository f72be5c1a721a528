// Makes an empty Tarnwell database, dataUse.mdb, in a folder.
//
//   tarnwell-createdb FOLDER             fails if FOLDER/dataUse.mdb exists
//   tarnwell-createdb --if-missing FOLDER  does nothing if it exists

#include "data/AppFolder.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tarnwell-createdb [--if-missing] FOLDER\n");
        return 2;
    }
    const QString folder = QDir(args.first()).absolutePath();
    const QString path = db::databaseFilePath(folder);
    if (ifMissing && QFileInfo::exists(path))
        return 0;
    try {
        db::createDatabase(folder);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "tarnwell-createdb: %s\n", qPrintable(e.userMessage()));
        return 1;
    }
    std::printf("created %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return 0;
}
