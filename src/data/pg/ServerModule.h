#pragma once

#include "data/Engine.h"

#include <QObject>
#include <QString>

#include <functional>

// The server engine as the program sees it: a module of its own
// (libtarnwell-server.so beside the executable), loaded only by a seat whose
// tarnwell.ini names a server, so that a seat on the file never maps libpq
// and what it pulls in. The module carries its own copy of the data layer
// below the engine interface; what crosses is the engine, plain values and
// one QObject.

namespace pg {

// What start-up learns from tarnwell.ini and the server it names.
struct ServerSeatCheck
{
    bool usesFile = false;  // the settings choose dataUse.mdb after all
    QString problem;        // one message naming the settings or the server and the fix; empty when fine
    QString connection;     // the libpq description of the server
    QString serverLabel;    // how the office names it
    bool readOnly = false;  // the role may only look
};

using ChangeNote = std::function<void(const QString &table, const QString &classCode)>;

// A backup of the school on the server, written as a database file.
struct SchoolFileCopy
{
    bool ok = false;
    bool cancelled = false;
    QString error;   // for the office, naming the server or the file
};
// Told tables copied of the total; false cancels.
using CopyStep = std::function<bool(int done, int total)>;

struct ServerModule
{
    // Reads tarnwell.ini in the folder and opens the server once; shows
    // nothing and changes nothing.
    ServerSeatCheck (*checkSeat)(const QString &folder);
    // The engine every window's connection opens the server with.
    const db::Engine &(*engine)();
    // Listens for other seats' changes, calling note on the thread of
    // parent; the listener belongs to parent. nullptr when the server will
    // not listen.
    QObject *(*watchChanges)(const QString &conninfo, QObject *parent, ChangeNote note);
    // The school on the server, as of one moment, into a new database file
    // at file (replacing it only once written and checked): the same file
    // format as dataUse.mdb, so the backup opens or restores anywhere.
    SchoolFileCopy (*copySchoolToFile)(const QString &conninfo, const QString &file, const CopyStep &step);
    // Replaces the school on the server by a backup file's, the server's
    // school kept in safetyFile first; refused for a role that may only look.
    SchoolFileCopy (*restoreSchoolFromFile)(const QString &conninfo, const QString &backupFile,
                                            const QString &safetyFile, const CopyStep &step);
};

// Raised whenever ServerModule or what it passes changes shape: a module
// from another build is refused rather than called.
inline constexpr int kServerModuleVersion = 4;

// The module's one entry point; nullptr for another version.
using ServerModuleEntry = const ServerModule *(*)(int version);
inline constexpr char kServerModuleEntry[] = "tarnwell_server_module";

// The module's file: beside the executable, in the build's bin folder as in
// an installed program.
QString serverModulePath();

// Loads the module the first time and keeps it; nullptr when it cannot be
// loaded, with a message for the office naming the file in *problem.
const ServerModule *loadServerModule(QString *problem);

// False when tarnwell.ini is missing or plainly chooses the file: then the
// module is not needed. Anything else (a server, an unreadable or doubtful
// file) is for the module's settings check to judge and word.
bool settingsMayNameServer(const QString &folder);

} // namespace pg
