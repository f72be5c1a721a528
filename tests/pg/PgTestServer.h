#pragma once

#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#ifndef Q_OS_WIN
#include <signal.h>
#endif

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The cluster a CTest fixture started (tests/pg/pg-cluster.sh): where it is
// and how to reach it as its superuser.
namespace pgtest {

inline QString stateDir(const char *variable = "TARNWELL_PG_STATE")
{
    return qEnvironmentVariable(variable);
}

inline QString readState(const QString &name, const char *variable = "TARNWELL_PG_STATE")
{
#ifdef Q_OS_WIN
    // No Unix socket from a Windows program: the same trusted superuser over
    // an address of its own (pg-cluster.sh).
    const QString fileName = name == QLatin1String("conninfo") ? QStringLiteral("win-conninfo") : name;
#else
    const QString &fileName = name;
#endif
    QFile file(QDir(stateDir(variable)).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no test cluster: %s is not set or %s is missing (run through ctest, which starts one)", variable,
               qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The same description with dbname replaced.
inline QString withDatabase(const QString &conninfo, const QString &database)
{
    QString out = conninfo;
    out.replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=") + database);
    return out;
}

// A database of its own for one test, dropped again afterwards; with the
// school's tables when asked.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(const QString &tag, bool withSchool = true, const char *variable = "TARNWELL_PG_STATE")
        : m_variable(variable)
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("t_%1_%2_%3").arg(tag).arg(QCoreApplication::applicationPid()).arg(++counter);
        auto admin = pg::PgSession::open(readState(QStringLiteral("conninfo"), variable));
        admin->execute(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(m_name));
        if (withSchool) {
            auto session = pg::PgSession::open(conninfo());
            pg::createServerSchema(*session);
        }
    }
    ~ScratchDatabase()
    {
        try {
            auto admin = pg::PgSession::open(readState(QStringLiteral("conninfo"), m_variable));
            admin->execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
        } catch (const pg::PgError &e) {
            qWarning("could not drop %s: %s", qPrintable(m_name), e.what());
        }
    }
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    const QString &name() const { return m_name; }
    // Over the socket, as the superuser, without a password.
    QString conninfo() const { return withDatabase(readState(QStringLiteral("conninfo"), m_variable), m_name); }
    // Over 127.0.0.1, where the server asks for a password.
    QString tcpConninfo() const { return withDatabase(readState(QStringLiteral("tcp-conninfo"), m_variable), m_name); }
    QString asUser(const QString &role) const
    {
        QString out = conninfo();
        out.replace(QStringLiteral("user=tarnwell"), QStringLiteral("user=") + role);
        return out;
    }

private:
    const char *m_variable;
    QString m_name;
};

// Runs one of the program's tools; its exit code, and what it printed.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(QDir(qEnvironmentVariable("TARNWELL_TOOLS_DIR")).filePath(tool), args);
    ToolRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
#ifdef Q_OS_WIN
    // A Windows console program writes in the system's code page.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
#else
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
#endif
    return run;
}

#ifndef Q_OS_WIN
// A server process stopped as a frozen server is (kill -STOP), and let go
// again however the test ends: at the end of the scope, or after a while
// from a thread of its own should the test itself hang waiting for it.
class StoppedBackend
{
public:
    explicit StoppedBackend(qint64 pid, int letGoAfterSeconds = 15) : m_pid(pid_t(pid))
    {
        QVERIFY(::kill(m_pid, SIGSTOP) == 0);
        m_watchdog = std::thread([this, letGoAfterSeconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_over.wait_for(lock, std::chrono::seconds(letGoAfterSeconds), [this] { return m_done; });
            ::kill(m_pid, SIGCONT);
        });
    }
    ~StoppedBackend()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_over.notify_one();
        if (m_watchdog.joinable())
            m_watchdog.join();
    }
    StoppedBackend(const StoppedBackend &) = delete;
    StoppedBackend &operator=(const StoppedBackend &) = delete;

private:
    pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_over;
    bool m_done = false;
    std::thread m_watchdog;
};
#endif

} // namespace pgtest
