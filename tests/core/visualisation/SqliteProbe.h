/*
 * Runs ad hoc SQL on a database file and hands the results back as plain strings and numbers. Each
 * query prepares, steps and finalizes its own statement within one call, so none is still open
 * when the connection closes. A query that fails to prepare looks the same as one without rows.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

/// A second connection to a database file, as another program would open it.
class SqliteProbe {
public:
    explicit SqliteProbe(const std::filesystem::path& path) {
        // Without the create flag, a missing file is not made.
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to ten seconds for another connection's lock before reporting busy.
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~SqliteProbe() { sqlite3_close(m_db); }
    // A copy would close the same handle twice.
    SqliteProbe(const SqliteProbe&) = delete;
    SqliteProbe& operator=(const SqliteProbe&) = delete;

    bool exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    /// The first column of the first row as text; empty without a row.
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // SQL NULL comes back as a null pointer and leaves the result empty.
            if (const unsigned char* value = sqlite3_column_text(statement, 0)) {
                // Copied now, since finalizing the statement frees its text.
                result = reinterpret_cast<const char*>(value);
            }
        }
        sqlite3_finalize(statement);
        return result;
    }
    /// Every row of the statement, its columns as numbers.
    std::vector<std::vector<double>> rows(const std::string& sql) {
        std::vector<std::vector<double>> result;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<double>& row = result.emplace_back();
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // SQLite converts here: NULL becomes 0.0.
                    row.push_back(sqlite3_column_double(statement, i));
                }
            }
        }
        sqlite3_finalize(statement);
        return result;
    }
    long long number(const std::string& sql) {
        const std::string value = text(sql);
        // A stored -1 reads like no row; "12.7" gives 12, and non-numeric text throws.
        return value.empty() ? -1 : std::stoll(value);
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace tarvik::testing
