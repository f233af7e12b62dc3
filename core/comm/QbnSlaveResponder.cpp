/*
 * Plays the board's side of the protocol: it sorts a request by frame kind, code and mark, carries
 * it out on the QbnSlaveMemory and builds the reply. Reads and writes each come in two forms, a
 * single VM element or a block of elements, and the run-control word is diverted to the board's
 * start, stop and running state instead of its memory. Whatever is addressed to this board but
 * cannot be served gets a refusal, so the master need not wait for its time-out. The responder
 * itself holds no state that changes between requests.
 */
#include "comm/QbnSlaveResponder.h"

#include "comm/QbnRequests.h"

namespace tarvik {

namespace {

// These two fit QbnRequests::acknowledged, which masks the code with 0xCF: 0x00 passes and 0x01
// does not.
constexpr std::uint8_t acknowledgeCode = 0x00;
constexpr std::uint8_t refuseCode = 0x01;
// A VM request: mark, area, address (2 bytes).
constexpr std::size_t vmHeader = 4;
// Mark, kind byte and five words make 2 + 5 * 2 = 12 bytes. It has to match the length parseBlock
// expects, because write cuts the elements off here.
constexpr std::size_t blockHeader = 12;

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Needs at least the four bytes of a VM header, which both callers have made sure of. Address 960
// (0x03C0) arrives as C0 03.
bool isRunControl(std::span<const std::uint8_t> data) {
    return data[1] == 0 && u16(data, 2) == QbnRequests::runControlAddress;
}

} // namespace

QbnSlaveResponder::QbnSlaveResponder(std::uint8_t address, QbnSlaveMemory& memory)
    : m_address(address), m_memory(memory) {}

std::optional<QbNet::Frame> QbnSlaveResponder::answer(const QbNet::Frame& request) {
    // Staying silent matters on a shared bus, where the board really addressed sends its own
    // reply.
    if (request.da != m_address) {
        return std::nullopt;
    }
    if (request.kind == QbNet::Frame::Kind::Short) {
        if (request.fc == QbnRequests::statusCode) {
            return QbNet::Frame::shortFrame(request.sa, m_address, m_memory.boardState());
        }
    } else if (request.fc == QbnRequests::readCode && !request.data.empty() &&
               request.data[0] == QbnRequests::readMark) {
        return read(request);
    } else if (request.fc == QbnRequests::writeCode && request.data.size() >= vmHeader &&
               request.data[0] == QbnRequests::writeMark) {
        return write(request);
    }
    return acknowledge(request, false);
}

QbNet::Frame QbnSlaveResponder::read(const QbNet::Frame& request) {
    const std::span<const std::uint8_t> data = request.data;
    // The exact length tells a VM read from a block read, which needs at least 12 bytes.
    if (data.size() == vmHeader) {
        if (isRunControl(data)) {
            // A stopped board reads as 2, although 1 is the value written to stop it.
            const std::uint16_t word =
                m_memory.isRunning() ? QbnRequests::runControlRun : QbnRequests::runControlStopped;
            const std::uint8_t bytes[2]{static_cast<std::uint8_t>(word & 0xFF),
                                        static_cast<std::uint8_t>(word >> 8)};
            // The local span hides the method of the same name, hence this->.
            return this->data(request, bytes);
        }
        if (const auto bytes = m_memory.read(data[1], u16(data, 2), 1, 0)) {
            return this->data(request, *bytes);
        }
        return acknowledge(request, false);
    }
    const std::optional<QbnRequests::Block> block = QbnRequests::parseBlock(data);
    // No block and an unknown kind both leave the size empty, so the one test below covers them
    // before block is used.
    const std::optional<std::size_t> size =
        block ? QbnRequests::elementSize(block->kind) : std::nullopt;
    // The answer carries the 0x81 mark before the elements in one frame.
    if (!size || block->elementCount() * *size > QbNet::maxData - 1) {
        return acknowledge(request, false);
    }
    if (const auto bytes =
            m_memory.read(block->area, block->firstElement(), block->elementCount(), block->kind)) {
        return this->data(request, *bytes);
    }
    return acknowledge(request, false);
}

QbNet::Frame QbnSlaveResponder::write(const QbNet::Frame& request) {
    const std::span<const std::uint8_t> data = request.data;
    // The block form is tried first; data too short for it or without the block flag is taken as a
    // VM write.
    if (const std::optional<QbnRequests::Block> block = QbnRequests::parseBlock(data)) {
        if (!QbnRequests::elementSize(block->kind)) {
            return acknowledge(request, false);
        }
        return acknowledge(request, m_memory.write(block->area, block->firstElement(), block->kind,
                                                   data.subspan(blockHeader)));
    }
    const std::span<const std::uint8_t> value = data.subspan(vmHeader);
    if (isRunControl(data)) {
        // A value shorter than two bytes becomes -1, which matches neither command and is refused.
        // Bytes after the first word are ignored.
        const int word = value.size() >= 2 ? u16(value, 0) : -1;
        if (word == QbnRequests::runControlStop) {
            m_memory.stop();
        } else if (word == QbnRequests::runControlRun) {
            m_memory.start();
        } else {
            return acknowledge(request, false);
        }
        return acknowledge(request, true);
    }
    return acknowledge(request, m_memory.write(data[1], u16(data, 2), 0, value));
}

QbNet::Frame QbnSlaveResponder::data(const QbNet::Frame& request,
                                     std::span<const std::uint8_t> bytes) const {
    std::vector<std::uint8_t> reply{QbnRequests::dataReply};
    reply.insert(reply.end(), bytes.begin(), bytes.end());
    // Checks the bytes the memory really returned, whose number may differ from what was asked
    // for.
    if (reply.size() > QbNet::maxData) {
        return acknowledge(request, false);
    }
    return QbNet::Frame::longFrame(request.sa, m_address, request.fc, std::move(reply));
}

// The requester's address becomes the destination and this board's address the source.
QbNet::Frame QbnSlaveResponder::acknowledge(const QbNet::Frame& request, bool done) const {
    return QbNet::Frame::shortFrame(request.sa, m_address, done ? acknowledgeCode : refuseCode);
}

} // namespace tarvik
