/*
 * take() finds a prepared statement by the address of its SQL text, preparing and keeping it on
 * first use. The Use it returns resets the statement when destroyed. A statement that fails to
 * prepare is owned by its Use alone and goes with it.
 */
#include "store/SqliteStatementCache.h"

// m_failed is declared before m_statement, so it is already set when kept is null and its pointer
// is read.
SqliteStatementCache::Use::Use(SqliteStatement *kept, std::unique_ptr<SqliteStatement> failed)
    : m_failed(std::move(failed))
    , m_statement(kept ? kept : m_failed.get())
{}

SqliteStatementCache::Use::~Use()
{
    m_statement->reset();
}

SqliteStatementCache::Use SqliteStatementCache::take(const SqliteConnection &connection,
                                                     const char *sql)
{
    if (const auto kept = m_statements.find(sql); kept != m_statements.end())
        return Use(kept->second.get(), nullptr);
    auto statement = std::make_unique<SqliteStatement>(connection, sql);
    if (!statement->isValid())
        return Use(nullptr, std::move(statement));
    SqliteStatement *const kept = statement.get();
    m_statements.emplace(sql, std::move(statement));
    return Use(kept, nullptr);
}
