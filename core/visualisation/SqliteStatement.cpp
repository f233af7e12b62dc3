/*
 * Carries one SQLite statement from preparation to finalising: values are bound first, then each
 * step moves to a row whose columns can be read.
 */
#include "visualisation/SqliteStatement.h"

#include <sqlite3.h>

namespace tarvik {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

// SQLite copies the text, up to its first zero byte, so the string need not outlive the call. Bind
// positions start at 1, column positions at 0.
void SqliteStatement::text(int index, const std::string& value) const {
    sqlite3_bind_text(m_statement, index, value.c_str(), -1, SQLITE_TRANSIENT);
}

void SqliteStatement::number(int index, double value) const {
    sqlite3_bind_double(m_statement, index, value);
}

void SqliteStatement::integer(int index, std::int64_t value) const {
    sqlite3_bind_int64(m_statement, index, value);
}

// False covers both the end of the rows and an error.
bool SqliteStatement::row() const {
    return sqlite3_step(m_statement) == SQLITE_ROW;
}

double SqliteStatement::column(int index) const {
    return sqlite3_column_double(m_statement, index);
}

} // namespace tarvik
