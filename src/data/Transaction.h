#pragma once

namespace db {

class Connection;

// Makes a rewrite all or nothing: begun on construction, undone on
// destruction unless commit() ran. A guard inside another guard's
// transaction on the same connection joins it.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError when the commit fails; the destructor then rolls back.
    void commit();

private:
    Connection &m_connection;
    bool m_outermost = false;
    bool m_done = false;
};

} // namespace db
