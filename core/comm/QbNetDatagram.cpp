#include "comm/QbNetDatagram.h"

#include "comm/QbNetFrame.h"

namespace tarvik::QbNet {

namespace {

constexpr std::size_t lengthOffset = 14;
constexpr std::size_t frameOffset = 15;
// The frame's checksum byte sits at this offset plus the length byte (0 for a short frame).
constexpr std::size_t checksumBase = 19;

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// xorshift32 seeded from both numbers of the exchange, so that the same frame looks different
// in every exchange and every session.
class Keystream {
public:
    Keystream(std::uint32_t seq, std::uint32_t session)
        : m_state(mix(seq * 0x9E3779B9u ^ session ^ 0x5171A3C5u)) {
        if (m_state == 0) {
            m_state = 0x6D2B79F5u;
        }
    }

    std::uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    std::uint32_t m_state;
};

std::uint32_t authWord(std::uint32_t seq, std::uint32_t session, std::uint8_t checksumByte,
                       std::uint32_t password) {
    std::uint32_t h = mix(password ^ 0xA5C3F00Du);
    h = mix(h ^ seq);
    h = mix(h ^ session);
    return mix(h ^ checksumByte);
}

// XOR with the keystream from offset 15: one word up to offset 18, then enough words from
// offset 19 to cover the frame its length byte announces; bytes past the end stay untouched.
// Being an XOR, the same call scrambles and descrambles.
void scramble(std::vector<std::uint8_t>& bytes, std::uint32_t seq, std::uint32_t session) {
    Keystream keystream(seq, session);
    const std::size_t words = 1 + (bytes[lengthOffset] + 2u + 3u) / 4u;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint32_t key = keystream.next();
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = frameOffset + 4 * w + i;
            if (at < bytes.size()) {
                bytes[at] ^= static_cast<std::uint8_t>(key >> (8 * i));
            }
        }
    }
}

std::vector<std::uint8_t> header(std::uint32_t seq, std::uint16_t flags, std::uint32_t session) {
    std::vector<std::uint8_t> bytes;
    appendU32(bytes, seq);
    bytes.push_back(static_cast<std::uint8_t>(flags));
    bytes.push_back(static_cast<std::uint8_t>(flags >> 8));
    appendU32(bytes, session);
    appendU32(bytes, 0);
    return bytes;
}

} // namespace

std::vector<std::uint8_t> Datagram::encode(std::uint32_t seq, std::uint16_t flags,
                                           std::uint32_t session, std::uint32_t password,
                                           std::span<const std::uint8_t> frame) {
    std::vector<std::uint8_t> bytes = header(seq, flags, session);
    const bool longFrame = frame.size() >= 2 && frame[0] != shortStart;
    bytes.push_back(longFrame ? frame[1] : 0);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    const std::size_t checksumAt = checksumBase + bytes[lengthOffset];
    const std::uint8_t checksumByte = checksumAt < bytes.size() ? bytes[checksumAt] : 0;
    scramble(bytes, seq, session);
    writeU32(bytes, 10, authWord(seq, session, checksumByte, password));
    return bytes;
}

std::optional<Datagram> Datagram::decode(std::span<const std::uint8_t> bytes,
                                         std::uint32_t password) {
    if (bytes.size() < headerSize) {
        return std::nullopt;
    }
    Datagram datagram;
    datagram.seq = readU32(bytes, 0);
    datagram.flags = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    datagram.session = readU32(bytes, 6);
    if (bytes.size() == headerSize) {
        datagram.authOK = true;
        return datagram;
    }
    std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
    scramble(plain, datagram.seq, datagram.session);
    const std::size_t checksumAt = checksumBase + plain[lengthOffset];
    datagram.authOK =
        checksumAt < plain.size() &&
        authWord(datagram.seq, datagram.session, plain[checksumAt], password) == readU32(bytes, 10);
    datagram.frame.assign(plain.begin() + frameOffset, plain.end());
    return datagram;
}

std::vector<std::uint8_t> Datagram::sessionReply(std::uint32_t seq, std::uint32_t session) {
    return header(seq, sessionFlags, session);
}

} // namespace tarvik::QbNet
