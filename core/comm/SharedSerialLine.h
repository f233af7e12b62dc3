#pragma once

#include "comm/SerialLine.h"

#include <memory>
#include <mutex>
#include <string>

namespace tarvik {

/// One serial device as every master on its path sees it: the open line and the lock that lets
/// only one request and its answer travel on it at a time. Two masters that opened the same
/// device each on their own would interleave their frames and read each other's answers.
class SharedSerialLine {
public:
    /// A line of its own, shared with nobody (a test hands in its own line).
    explicit SharedSerialLine(std::unique_ptr<SerialLine> line) : m_line(std::move(line)) {}
    SharedSerialLine(const SharedSerialLine&) = delete;
    SharedSerialLine& operator=(const SharedSerialLine&) = delete;

    /// The device already open on that path, whatever speed and parity it was opened with, or
    /// the device opened now; throws CommError. The device closes when its last user lets go.
    static std::shared_ptr<SharedSerialLine> open(const std::string& path, int baudRate,
                                                  bool evenParity);

    /// Only while exchangeLock() is held.
    SerialLine& line() { return *m_line; }
    std::mutex& exchangeLock() { return m_lock; }

private:
    std::unique_ptr<SerialLine> m_line;
    std::mutex m_lock;
};

} // namespace tarvik
