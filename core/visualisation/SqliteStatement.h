#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

/// A statement prepared for one call and finalised when it goes out of scope; empty when SQLite
/// cannot prepare it.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

    void text(int index, const std::string& value) const;
    void number(int index, double value) const;
    void integer(int index, std::int64_t value) const;
    /// Whether a step gives a row.
    bool row() const;
    double column(int index) const;

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace tarvik
