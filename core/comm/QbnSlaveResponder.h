#pragma once

#include "comm/QbNetFrame.h"
#include "comm/QbnSlaveMemory.h"

#include <cstdint>
#include <optional>

namespace tarvik {

/// Answers board-protocol requests addressed to one board from its QbnSlaveMemory, over any
/// transport (the UDP slave's handler, a serial line).
class QbnSlaveResponder {
public:
    /// The memory outlives the responder.
    QbnSlaveResponder(std::uint8_t address, QbnSlaveMemory& memory);

    /// The reply, or none for a request to another board (the master then times out).
    std::optional<QbNet::Frame> answer(const QbNet::Frame& request);

private:
    QbNet::Frame read(const QbNet::Frame& request);
    QbNet::Frame write(const QbNet::Frame& request);
    QbNet::Frame data(const QbNet::Frame& request, std::span<const std::uint8_t> bytes) const;
    QbNet::Frame acknowledge(const QbNet::Frame& request, bool done) const;

    std::uint8_t m_address;
    QbnSlaveMemory& m_memory;
};

} // namespace tarvik
