#include "data/Engine.h"

#include <QList>
#include <QMutex>

namespace db {

namespace {

QList<Session *> &liveSessions()
{
    static QList<Session *> sessions;
    return sessions;
}

// Seats of a load test open sessions from threads of their own.
QMutex &liveSessionsLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

Session::Session()
{
    const QMutexLocker locker(&liveSessionsLock());
    liveSessions().append(this);
}

Session::~Session()
{
    const QMutexLocker locker(&liveSessionsLock());
    liveSessions().removeOne(this);
}

int openSessionCount()
{
    const QMutexLocker locker(&liveSessionsLock());
    return int(liveSessions().size());
}

void forEachOpenSession(const std::function<void(Session &)> &visit)
{
    QList<Session *> sessions;
    {
        const QMutexLocker locker(&liveSessionsLock());
        sessions = liveSessions();
    }
    for (Session *session : sessions)
        visit(*session);
}

void releaseCachedPages()
{
    forEachOpenSession([](Session &session) { session.releaseCachedPages(); });
}

} // namespace db
