#include "shell/StartupBackup.h"

#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/ServerSeat.h"
#include "shell/Form.h"
#include "shell/Forms.h"
#include "shell/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#ifdef TARNWELL_SERVER_SEATS
#include "data/pg/ServerModule.h"
#endif

namespace shell {

namespace {

// Long enough for a school's database on an ordinary disk; a copy that takes
// longer is given up and tried again at the next start.
constexpr int kBudgetMs = 1500;

} // namespace

QString seatServerName()
{
    if (!db::usesServerDatabase())
        return {};
    return db::serverOf(db::windowConnectionString(db::appFolder())).trimmed();
}

namespace {

// One copy between the server and a file through the engine's module,
// loaded beforehand (callable on any thread: the module opens its own
// session). call runs it with the progress that also hears a cancel;
// failed says what the office reads when it did not go through, and
// unsupported what a build without server seats says.
template<typename Call>
backup::Outcome throughServer(const QString &conninfo, const backup::Progress &progress,
                              const backup::CancelCheck &cancel, Call call,
                              const std::function<QString(const QString &)> &failed, const QString &unsupported)
{
    backup::Outcome outcome;
    if (conninfo.isNull()) {
        outcome.error = QStringLiteral("本机没有使用数据库服务器。");
        return outcome;
    }
#ifdef TARNWELL_SERVER_SEATS
    Q_UNUSED(unsupported)
    QString problem;
    const pg::ServerModule *server = pg::loadServerModule(&problem);
    if (!server) {
        outcome.error = problem;
        return outcome;
    }
    const pg::SchoolFileCopy copy = call(*server, [&](int done, int total) {
        return (!progress || progress(done, total)) && !(cancel && cancel());
    });
    outcome.ok = copy.ok;
    outcome.cancelled = copy.cancelled;
    if (!copy.ok && !copy.cancelled)
        outcome.error = failed(copy.error);
#else
    Q_UNUSED(progress)
    Q_UNUSED(cancel)
    Q_UNUSED(call)
    Q_UNUSED(failed)
    outcome.error = unsupported;
#endif
    return outcome;
}

backup::Outcome copyServerSchoolAt(const QString &conninfo, const QString &target, const backup::Progress &progress,
                                   const backup::CancelCheck &cancel)
{
    return throughServer(
        conninfo, progress, cancel,
        [&](const auto &server, const auto &step) { return server.copySchoolToFile(conninfo, target, step); },
        [&](const QString &error) {
            return QStringLiteral("备份没有写成：\n%1\n\n%2").arg(QDir::toNativeSeparators(target), error);
        },
        QStringLiteral("这个版本的程序不带数据库服务器的功能，无法备份服务器上的数据。"));
}

} // namespace

backup::Outcome copyServerSchool(const QString &target, const backup::Progress &progress,
                                 const backup::CancelCheck &cancel)
{
    return copyServerSchoolAt(db::serverOf(db::windowConnectionString(db::appFolder())), target, progress, cancel);
}

backup::Outcome restoreServerSchool(const QString &backupFile, const QString &safetyFile,
                                    const backup::Progress &progress, const backup::CancelCheck &cancel)
{
    const QString conninfo = db::serverOf(db::windowConnectionString(db::appFolder()));
    return throughServer(
        conninfo, progress, cancel,
        [&](const auto &server, const auto &step) {
            return server.restoreSchoolFromFile(conninfo, backupFile, safetyFile, step);
        },
        [](const QString &error) { return QStringLiteral("没有恢复，服务器上的数据未改动。\n\n%1").arg(error); },
        QStringLiteral("这个版本的程序不带数据库服务器的功能，无法恢复服务器上的数据。"));
}

namespace {

// Today's copy, taken on a thread of its own once the menu is up; the window
// thread hears of its end through a queued call.
struct DailyJob
{
    std::mutex mutex;
    std::thread worker;
    std::atomic<bool> stop{false};
    bool started = false;
    bool done = false;
    bool delivered = false;
    QString warning;
    std::function<void()> beforeCopy;

    ~DailyJob() { cancelAndWait(); }

    void cancelAndWait()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }
};

DailyJob &dailyJob()
{
    static DailyJob job;
    return job;
}

// What the copy needs, settled on the window thread: the settings and the
// engine's module are the window thread's to read.
backup::DailyOptions dailyOptions()
{
    backup::DailyOptions options;
    options.budgetMs = kBudgetMs;
    options.stop = [] { return dailyJob().stop.load(); };
    // On a server seat the file beside the program is not the school: the
    // copy is the server's, or none.
    if (db::usesServerDatabase()) {
        const QString conninfo = db::serverOf(db::windowConnectionString(db::appFolder()));
#ifdef TARNWELL_SERVER_SEATS
        pg::loadServerModule(nullptr);
#endif
        options.copy = [conninfo](const QString &target, const backup::CancelCheck &cancel) {
            return copyServerSchoolAt(conninfo, target, {}, cancel);
        };
    }
    return options;
}

QString dailyCopy(const QString &dbPath, const backup::DailyOptions &options)
{
    // The server copy tool leaves its cut-off work beside the program.
    backup::removeLeftoverParts(QFileInfo(dbPath).absolutePath());
    return backup::dailyBackup(dbPath, options).warning;
}

void deliverDailyWarning()
{
    DailyJob &job = dailyJob();
    QString warning;
    {
        const std::lock_guard lock(job.mutex);
        // A call queued by an earlier copy finds this one not done yet.
        if (job.delivered || !job.done)
            return;
        job.delivered = true;
        warning = job.warning;
    }
    // Without the menu the program is ending: nobody is left to tell.
    Form *menu = forms().instance(QStringLiteral("fmStart"));
    if (job.stop || !menu)
        return;
    warnAboutDailyBackup(menu, warning);
}

} // namespace

void startDailyBackup(const QString &dbPath)
{
    DailyJob &job = dailyJob();
    finishDailyBackup();
    {
        const std::lock_guard lock(job.mutex);
        job.stop = false;
        job.started = true;
        job.done = false;
        job.delivered = false;
        job.warning.clear();
    }
    const backup::DailyOptions options = dailyOptions();
    // Ending the program stops a copy still under way (it leaves no file and
    // is taken at the next start) rather than leaving it writing.
    static bool stopsAtQuit = false;
    if (QCoreApplication *app = QCoreApplication::instance(); app && !stopsAtQuit) {
        stopsAtQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { dailyJob().cancelAndWait(); });
    }
    const auto copy = [dbPath, options] {
        DailyJob &job = dailyJob();
        if (job.beforeCopy)
            job.beforeCopy();
        const QString warning = dailyCopy(dbPath, options);
        {
            const std::lock_guard lock(job.mutex);
            job.warning = warning;
            job.done = true;
        }
        if (QCoreApplication *app = QCoreApplication::instance(); app && !job.stop)
            QMetaObject::invokeMethod(app, &deliverDailyWarning, Qt::QueuedConnection);
    };
    job.worker = std::thread(copy);
}

bool dailyBackupRunning()
{
    DailyJob &job = dailyJob();
    const std::lock_guard lock(job.mutex);
    return job.started && !job.done;
}

void finishDailyBackup()
{
    DailyJob &job = dailyJob();
    if (job.worker.joinable())
        job.worker.join();
    if (job.started)
        deliverDailyWarning();
}

void setDailyBackupHook(std::function<void()> beforeCopy)
{
    finishDailyBackup();
    dailyJob().beforeCopy = std::move(beforeCopy);
}

void warnAboutDailyBackup(QWidget *parent, const QString &warning)
{
    if (!warning.isEmpty())
        MsgBox(parent, warning, MsgButtons::Ok, MsgIcon::Warning, QStringLiteral("自动备份"));
}

} // namespace shell
