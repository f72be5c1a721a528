#include "data/Transaction.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Engine.h"

namespace db {

Transaction::Transaction(Connection &connection, Nesting nesting, Durability durability)
{
    Session &session = connection.session();
    if (session.inTransaction()) {
        if (nesting == Nesting::Refuse)
            throw DbError(DbError::Kind::Statement,
                          QStringLiteral("a transaction is already open on this connection"), connection.filePath());
        if (durability == Durability::Durable && session.durability() == Durability::Scratch)
            throw DbError(DbError::Kind::Statement,
                          QStringLiteral("a durable change cannot join a scratch transaction"), connection.filePath());
    } else {
        session.begin(durability);
        m_outermost = true;
    }
    m_session = connection.sessionRef();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    // An inner guard's failure undoes the whole rewrite it took part in.
    if (const std::shared_ptr<Session> session = m_session.lock())
        session->rollback();
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_outermost) {
        const std::shared_ptr<Session> session = m_session.lock();
        if (!session)
            throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is closed"));
        session->commit();
    }
    m_done = true;
}

} // namespace db
