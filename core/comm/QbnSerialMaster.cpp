/*
 * Sends a request frame over a serial line and picks the reply out of the incoming byte stream.
 * The constructors all end in a SharedSerialLine, whose lock an exchange holds through all its
 * attempts, so masters sharing the line do not mix their requests and replies. One attempt writes
 * the request, then hunts for a start byte, collects the rest of that frame and decodes it, all
 * against a single deadline.
 */
#include "comm/QbnSerialMaster.h"

#include "comm/CommProfile.h"
#include "comm/CommSettings.h"
#include "comm/SerialPort.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarvik {

namespace {

using Clock = std::chrono::steady_clock;

// One read of the line takes at most this many bytes.
constexpr std::size_t maxRead = 256;

// Appends bytes from the line until `count` more have come; false when the deadline passed.
bool readBefore(SerialLine& line, std::vector<std::uint8_t>& into, std::size_t count,
                Clock::time_point deadline) {
    // The target counts the bytes already collected. Reading no further than it leaves the start
    // of a following frame on the line.
    const std::size_t target = into.size() + count;
    while (into.size() < target) {
        // The deadline is looked at between reads, so a read already under way is not cut short. A
        // read that brings nothing just leads to another round.
        if (Clock::now() >= deadline) {
            return false;
        }
        const std::vector<std::uint8_t> got = line.read(std::min(target - into.size(), maxRead));
        into.insert(into.end(), got.begin(), got.end());
    }
    return true;
}

} // namespace

QbnSerialMaster::QbnSerialMaster(const std::string& path, int baudRate, bool evenParity,
                                 std::uint8_t plcAddress, std::uint8_t ownAddress, int timeoutMs)
    : m_shared(SharedSerialLine::open(path, baudRate, evenParity)), m_plcAddress(plcAddress),
      m_ownAddress(ownAddress), m_timeoutMs(timeoutMs) {}

// The temporary profile lives until the delegated constructor has finished, so passing it by
// reference is enough, and speed and parity come from the same reading of the project.
QbnSerialMaster::QbnSerialMaster(const std::string& path, const CommSettings& settings,
                                 QvnProject& project)
    : QbnSerialMaster(path, settings, CommProfile(project, "Projekt")) {}

QbnSerialMaster::QbnSerialMaster(const std::string& path, const CommSettings& settings,
                                 const CommProfile& section)
    : QbnSerialMaster(path, section.baudRate, section.evenParity, settings.plcAddress,
                      settings.pcAddress,
                      std::min(settings.timeoutMs, CommProfile::maxMasterTimeoutMs)) {}

// The line gets a SharedSerialLine of its own instead of being looked up by a path, so exchange
// works the same way for both kinds.
QbnSerialMaster::QbnSerialMaster(std::unique_ptr<SerialLine> line, std::uint8_t plcAddress,
                                 std::uint8_t ownAddress, int timeoutMs)
    : m_shared(std::make_shared<SharedSerialLine>(std::move(line))), m_plcAddress(plcAddress), m_ownAddress(ownAddress),
      m_timeoutMs(timeoutMs) {}

std::vector<std::string> QbnSerialMaster::availablePorts() {
    std::vector<std::string> paths;
    for (const SerialPort::Info& info : SerialPort::list()) {
        paths.push_back(info.path);
    }
    return paths;
}

std::optional<QbNet::Frame> QbnSerialMaster::exchange(const QbNet::Frame& request, int retries) {
    const std::lock_guard<std::mutex> guard(m_shared->exchangeLock());
    // With 3 retries the request goes out up to four times. A board whose reply got lost therefore
    // receives the same request again.
    for (int attemptNo = 0; attemptNo <= retries; ++attemptNo) {
        if (std::optional<QbNet::Frame> reply = attempt(request)) {
            return reply;
        }
    }
    return std::nullopt;
}

std::optional<QbNet::Frame> QbnSerialMaster::attempt(const QbNet::Frame& request) {
    SerialLine& line = m_shared->line();
    line.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    line.write(QbNet::encode(request));
    // The deadline is set after the pause and the write, so neither uses up the reply time. Noise
    // and echoes do not extend it, because later rounds of the loop keep the same deadline.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (;;) {
        std::vector<std::uint8_t> bytes;
        if (!readBefore(line, bytes, 1, deadline)) {
            return std::nullopt;
        }
        bool complete = false;
        if (bytes[0] == QbNet::longStart) {
            // The first read must succeed before bytes[1], the length, may be used. A length of 7
            // makes 1 + 3 + 9 = 13 bytes in all; a length of 255 asks for 257 more, which takes at
            // least two reads.
            complete = readBefore(line, bytes, 3, deadline) &&
                       readBefore(line, bytes, std::size_t{bytes[1]} + 2, deadline);
        } else if (bytes[0] == QbNet::shortStart) {
            complete = readBefore(line, bytes, 5, deadline);
        } else {
            continue; // noise or the tail of an earlier reply: look for the next start byte
        }
        if (!complete) {
            continue; // the next read fails at the deadline
        }
        std::optional<QbNet::Frame> frame = QbNet::decode(bytes);
        // A complete frame that does not decode ends this attempt at once, and exchange goes on to
        // the next one without waiting out the deadline.
        if (!frame) {
            return std::nullopt;
        }
        // On a half-duplex line the request comes back as its own echo.
        if (frame->sa == request.sa && frame->da == request.da) {
            continue;
        }
        return frame;
    }
}

} // namespace tarvik
