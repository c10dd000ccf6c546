#pragma once

#include "store/SqliteStatement.h"

#include <memory>
#include <unordered_map>

class SqliteConnection;

// Statements run on every upload are prepared once per connection and kept. A use hands one out
// and, when it ends, resets it and unbinds its parameters, so that no statement holds a read open
// between operations. The cache must be cleared before its connection closes.
class SqliteStatementCache
{
public:
    class Use
    {
    public:
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

        SqliteStatement &operator*() const { return *m_statement; }
        SqliteStatement *operator->() const { return m_statement; }

    private:
        friend class SqliteStatementCache;
        Use(SqliteStatement *kept, std::unique_ptr<SqliteStatement> failed);

        // A statement that did not prepare is not kept: the next use tries again.
        std::unique_ptr<SqliteStatement> m_failed;
        SqliteStatement *m_statement = nullptr;
    };

    // The text is a constant of the program; its address names the statement.
    Use take(const SqliteConnection &connection, const char *sql);
    void clear() { m_statements.clear(); }

private:
    std::unordered_map<const char *, std::unique_ptr<SqliteStatement>> m_statements;
};
