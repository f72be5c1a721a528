#pragma once

#include "domain/School.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace backup {

// Told after each chunk of pages how many are copied of how many (the
// school's one progress, domain::Progress); returning false stops the copy
// as the cancel check does.
using Progress = domain::Progress;
// Asked before each chunk; true stops the copy and leaves no file behind.
using CancelCheck = std::function<bool()>;

struct Outcome
{
    bool ok = false;
    bool cancelled = false;
    QString error;   // for the office, when !ok and not cancelled
};

// Writes a consistent copy of the database at sourceDbPath to targetFile
// while other connections go on writing: the copy holds the state of one
// moment, is written under a temporary name beside the target, checked and
// only then renamed into place. The source's rows are never changed and a
// missing source is never created.
Outcome backupTo(const QString &sourceDbPath, const QString &targetFile, const Progress &progress = {},
                 const CancelCheck &cancel = {});

// Empty when the file is a sound database with the six tables and their
// columns and nothing the program does not know (a trigger, a view, another
// table); otherwise the reason, for the office.
QString checkBackup(const QString &file);

// The folder the automatic copies go to: backups/ beside the database.
QString backupsFolder(const QString &dbPath);
// The automatic copy of one day, e.g. backups/dataUse-2026-12-22.mdb.
QString dailyBackupPath(const QString &dbPath, const QDate &day);
// A copy kept before a change of the whole database, not yet on disk:
// backups/dataUse-<purpose>-2026-12-22-144022.mdb, "-2", "-3"... added while
// the name is taken.
QString stampedCopyPath(const QString &dbPath, const QString &purpose, const QDateTime &when);

struct DailyOptions
{
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    int keep = 14;          // days of copies kept: today's and those of the days before
    int budgetMs = 1500;    // beyond this the copy is given up, not waited for
    CancelCheck stop;       // true gives the copy up at once (the program is ending)
    // Where the school is not the file at dbPath (a seat on a server): makes
    // the day's copy into target instead, and dbPath only names the folder.
    std::function<Outcome(const QString &target, const CancelCheck &cancel)> copy;
};

struct DailyResult
{
    enum class Status { Written, AlreadyToday, NoDatabase, Skipped };
    Status status = Status::Skipped;
    QString file;           // today's copy
    QStringList removed;    // older copies deleted
    QString warning;        // empty unless the copy could not be made or old ones not removed
};

// At start-up: keeps a copy of the database as it was before this day's
// work, one per day, and those of the last `keep` days (today's included);
// older ones are deleted, a copy dated after today is left. Never throws and
// never takes much longer than the budget: a failure is a warning.
DailyResult dailyBackup(const QString &dbPath, const DailyOptions &options = {});

// Copies cut off earlier (a kill or a power cut during a copy) leave hidden
// partial files behind, ".dataUse-2026-12-22.mdb.ab12Cd.part" and the like:
// removes those of the program's own pattern in folder that nothing has
// written to for a while (so that a copy another seat is making goes on).
// Returns what was removed.
QStringList removeLeftoverParts(const QString &folder, const QDateTime &now = QDateTime::currentDateTime());

// Where the state before a restore is kept: backups/dataUse-before-restore-
// <date>-<time>.mdb beside the database, a name not yet taken. Empty, with
// the reason in *error, when the folder cannot be made.
QString safetyCopyPath(const QString &dbPath, const QDateTime &when, QString *error = nullptr);

// What a (checked) backup holds, for the question before it is put back.
struct Holding
{
    int teachers = 0;
    int classes = 0;    // classes with teachers or lessons
    int lessons = 0;
};
Holding whatBackupHolds(const QString &file);

struct RestoreResult : Outcome
{
    QString safetyCopy;     // the copy of the state before the restore
};

// Puts a backup back into the live database: checks it, keeps a copy of the
// current state in backups/, then copies the backup into the live file
// through the engine, so that connections that stay open see the restored
// rows and no journal or window of the old state is left. A backup that
// fails the check is refused and nothing is touched.
RestoreResult restoreFrom(const QString &backupFile, const QString &liveDbPath, const Progress &progress = {},
                          const CancelCheck &cancel = {},
                          const std::function<QDateTime()> &clock = [] { return QDateTime::currentDateTime(); });

} // namespace backup
