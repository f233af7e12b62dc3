#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace tarvik {

/// Moves a database's write-ahead log into the database on a thread and a connection of its
/// own, once a commit has left the log long. A checkpoint copies thousands of pages: done by the
/// writing connection it would stall whoever holds that connection's lock, recorder and reader
/// alike. Without a connection of its own it leaves the writer's automatic checkpoints alone.
class WalCheckpointer {
public:
    /// Pages in the log after a commit that call for a checkpoint (SQLite's own default).
    static constexpr int duePages = 1000;
    /// Pages past which the log has outgrown the checkpoints that let the writer go on (it
    /// writes faster than they copy): the next checkpoint holds the writer until the log starts
    /// anew, as the writer's own would. A log that only grew would slow every read.
    static constexpr int restartPages = 10 * duePages;

    /// Takes over the checkpoints of the connection writer, which must stay open until this
    /// object is gone, to the database at url.
    WalCheckpointer(sqlite3* writer, const std::filesystem::path& url);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    static int onCommit(void* self, sqlite3* db, const char* name, int pages);
    void run();

    sqlite3* m_writer = nullptr;
    sqlite3* m_own = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    int m_pages = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tarvik
