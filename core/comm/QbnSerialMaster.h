#pragma once

#include "comm/QbnMaster.h"
#include "comm/SerialLine.h"
#include "comm/SharedSerialLine.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvik {

class QvnProject;
struct CommSettings;
struct CommProfile;

/// The board-protocol master over a serial line (a board's USB adapter or an RS485 converter).
/// Masters opened on one device path share its line and take turns, one exchange at a time.
class QbnSerialMaster : public QbnMaster {
public:
    /// Opens the port, or joins the master already using it; throws its CommError.
    QbnSerialMaster(const std::string& path, int baudRate, bool evenParity, std::uint8_t plcAddress,
                    std::uint8_t ownAddress, int timeoutMs);
    /// Addresses and time-out (at most 2000 ms) from the settings, speed and parity from the
    /// project's COMMUNICATION section.
    QbnSerialMaster(const std::string& path, const CommSettings& settings, QvnProject& project);
    /// Over a line the caller opened (a test hands in its own).
    QbnSerialMaster(std::unique_ptr<SerialLine> line, std::uint8_t plcAddress,
                    std::uint8_t ownAddress, int timeoutMs);

    using QbnMaster::exchange;
    std::uint8_t plcAddress() const override { return m_plcAddress; }
    std::uint8_t ownAddress() const override { return m_ownAddress; }
    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int retries) override;

    /// The paths of the serial devices of this computer, USB adapters first.
    static std::vector<std::string> availablePorts();

private:
    QbnSerialMaster(const std::string& path, const CommSettings& settings,
                    const CommProfile& section);
    std::optional<QbNet::Frame> attempt(const QbNet::Frame& request);

    std::shared_ptr<SharedSerialLine> m_shared;
    std::uint8_t m_plcAddress;
    std::uint8_t m_ownAddress;
    int m_timeoutMs;
};

} // namespace tarvik
