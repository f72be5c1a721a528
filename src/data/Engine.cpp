#include "data/Engine.h"

#include <QList>

namespace db {

namespace {

QList<Session *> &liveSessions()
{
    static QList<Session *> sessions;
    return sessions;
}

} // namespace

Session::Session()
{
    liveSessions().append(this);
}

Session::~Session()
{
    liveSessions().removeOne(this);
}

int openSessionCount()
{
    return int(liveSessions().size());
}

void forEachOpenSession(const std::function<void(Session &)> &visit)
{
    const QList<Session *> sessions = liveSessions();
    for (Session *session : sessions)
        visit(*session);
}

} // namespace db
