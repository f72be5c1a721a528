#include "data/Transaction.h"

#include "data/Connection.h"

namespace db {

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_outermost = connection.m_txDepth == 0;
    if (m_outermost) {
        // Take the write lock at once, so that a busy file fails here and
        // not half way through the rewrite.
        connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ++connection.m_txDepth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    if (m_connection.m_txDepth > 0)
        --m_connection.m_txDepth;
    if (m_outermost && m_connection.isOpen()) {
        try {
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The engine has rolled back on its own after a failed commit.
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_outermost)
        m_connection.exec(QStringLiteral("COMMIT"));
    m_done = true;
    if (m_connection.m_txDepth > 0)
        --m_connection.m_txDepth;
}

} // namespace db
