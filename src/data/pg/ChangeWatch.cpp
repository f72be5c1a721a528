#include "data/pg/ChangeWatch.h"

#include "data/pg/PgSession.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace pg {

QString seatTag()
{
    return QStringLiteral("tarnwell %1").arg(QCoreApplication::applicationPid());
}

ChangeWatch::ChangeWatch(const QString &conninfo, QObject *parent)
    : QObject(parent), m_session(PgSession::open(conninfo))
{
    if (!conninfo.contains(QLatin1String("application_name")))
        m_session->execute(QStringLiteral("set application_name = '%1'").arg(seatTag()));
    PgQuery &own = m_session->run(QStringLiteral("select current_setting('application_name')"));
    m_ownTag = own.next() ? own.value(0).toString() : QString();
    own.finish();
    m_session->execute(QStringLiteral("listen tarnwell_changed"));
    m_notifier = new QSocketNotifier(PQsocket(m_session->handle()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ChangeWatch::readNotices);
}

ChangeWatch::~ChangeWatch() = default;

void ChangeWatch::readNotices()
{
    PGconn *conn = m_session->handle();
    if (!conn || !PQconsumeInput(conn)) {
        // The server went away: the note is a courtesy, so it simply stops.
        m_notifier->setEnabled(false);
        return;
    }
    while (PGnotify *notice = PQnotifies(conn)) {
        const QStringList parts = QString::fromUtf8(notice->extra).split(QLatin1Char('|'));
        PQfreemem(notice);
        if (parts.size() >= 3 && parts.mid(2).join(QLatin1Char('|')) != m_ownTag)
            emit changed(parts.at(0), parts.at(1));
    }
}

} // namespace pg
