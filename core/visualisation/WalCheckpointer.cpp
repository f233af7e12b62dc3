#include "visualisation/WalCheckpointer.h"

#include <sqlite3.h>

namespace tarvik {

namespace {

/// How long a restarting checkpoint waits for the writer's transaction to end.
constexpr int busyTimeoutMs = 2000;

} // namespace

WalCheckpointer::WalCheckpointer(sqlite3* writer, const std::filesystem::path& url)
    : m_writer(writer) {
    if (sqlite3_open_v2(url.c_str(), &m_own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(m_own);
        m_own = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_own, busyTimeoutMs);
    // A connection learns that the database keeps a write-ahead log only when it first reads;
    // until then every checkpoint it is asked for does nothing, and the log grows without end.
    sqlite3_exec(m_own, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    // The hook replaces the writer's automatic checkpoints.
    sqlite3_wal_hook(m_writer, &WalCheckpointer::onCommit, this);
    m_thread = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer() {
    if (!m_own) {
        return;
    }
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    {
        const std::lock_guard guard(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_close(m_own);
}

int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= duePages) {
        auto* checkpointer = static_cast<WalCheckpointer*>(self);
        {
            const std::lock_guard guard(checkpointer->m_mutex);
            checkpointer->m_due = true;
            checkpointer->m_pages = pages;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_due || m_stop; });
        if (m_stop) {
            return;
        }
        m_due = false;
        // Passive copies what no reader still needs and never waits for the writer.
        const int mode =
            m_pages >= restartPages ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
        lock.unlock();
        sqlite3_wal_checkpoint_v2(m_own, nullptr, mode, nullptr, nullptr);
        lock.lock();
    }
}

} // namespace tarvik
