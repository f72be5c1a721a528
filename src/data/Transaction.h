#pragma once

#include "data/Engine.h"

#include <memory>

namespace db {

class Connection;
class Session;

// Makes a rewrite all or nothing: begun on construction, undone on
// destruction unless commit() ran.
//
// Nesting is said, never guessed: a plain guard on a connection already in
// a transaction throws DbError, so that a step meant to stand alone cannot
// quietly become part of another's rewrite. A guard made with Nesting::Join
// takes part in the transaction already open (its commit leaves the outcome
// to the outer guard; its destruction without commit undoes the whole), and
// begins one of its own when none is open.
//
// Every transaction is durable unless it says Durability::Scratch (see
// Engine.h); a durable guard refuses to join a scratch transaction, whose
// commit would not keep its change.
class Transaction
{
public:
    enum class Nesting { Refuse, Join };

    explicit Transaction(Connection &connection, Nesting nesting = Nesting::Refuse,
                         Durability durability = Durability::Durable);
    Transaction(Connection &connection, Durability durability)
        : Transaction(connection, Nesting::Refuse, durability)
    {
    }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError when the commit fails; the destructor then rolls back.
    void commit();

private:
    std::weak_ptr<Session> m_session;
    bool m_outermost = false;
    bool m_done = false;
};

} // namespace db
