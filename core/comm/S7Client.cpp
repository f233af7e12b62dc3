/*
 * Runs one S7 connection as a strict request-and-reply sequence over a stream. Construction
 * performs the handshake (transport connect request, then PDU setup), and the granted PDU length
 * then limits what read and write send. Each later job gets a fresh reference, goes out through
 * exchange, and its packet is handed to the S7Frame parsers. The mutex keeps whole reads and
 * writes from interleaving, while close stays outside it so that it can break off a waiting call.
 */
#include "comm/S7Client.h"

#include "comm/CommError.h"
#include "comm/S7Error.h"
#include "comm/S7Frame.h"
#include "comm/TcpSocket.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace tarvik {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t connectConfirm = 0xD0;
constexpr int probePdu = 480;
constexpr int smallestPdu = 64;
// Header, parameters and item header of a one-item write.
constexpr std::size_t writeOverhead = 29;

// The caller must have checked that the packet holds at least 13 bytes, as the reference sits in
// bytes 11 and 12.
std::uint16_t replyRef(const Bytes& packet) {
    return static_cast<std::uint16_t>((packet[S7Frame::pduOffset + 4] << 8) |
                                      packet[S7Frame::pduOffset + 5]);
}

} // namespace

std::string S7Client::Tsap::description() const {
    char text[24];
    std::snprintf(text, sizeof text, "%02X.%02X / %02X.%02X", local >> 8, local & 0xFF, remote >> 8,
                  remote & 0xFF);
    return text;
}

S7Client::S7Client(const std::string& host, std::uint16_t port, Tsap tsap, int timeoutMs,
                   int pduLength)
    : m_transport(std::make_unique<TcpSocket>(host, port, timeoutMs)), m_tsap(tsap) {
    // If this throws, the destructor does not run for the half-built client, so open closes the
    // transport itself.
    open(pduLength);
}

S7Client::S7Client(std::unique_ptr<StreamTransport> transport, Tsap tsap, int pduLength)
    : m_transport(std::move(transport)), m_tsap(tsap) {
    open(pduLength);
}

S7Client::~S7Client() {
    close();
}

void S7Client::open(int askedPdu) {
    try {
        m_transport->send(S7Frame::connectRequest(m_tsap.local, m_tsap.remote));
        const Bytes confirm = receiveFrame();
        if (confirm[5] != connectConfirm) { // receiveFrame keeps at least 7 bytes
            throw S7Error("PLC odmítlo spojení s TSAP " + m_tsap.description());
        }
        const std::uint16_t ref = nextRef();
        const int granted =
            S7Frame::negotiatedPdu(exchange(S7Frame::setupRequest(askedPdu, ref), ref));
        // The result stays between 64 and the asked length: asking 480, a grant of 240 gives 240,
        // 960 gives 480 and 20 gives 64.
        m_pduLength = std::max(smallestPdu, std::min(granted, askedPdu));
    } catch (const CommError& error) {
        close();
        // Transport failures during the handshake become S7Error, which lets connect go on to the
        // next TSAP pair.
        throw S7Error(error.what());
    } catch (const S7Error&) {
        close();
        throw;
    }
}

std::unique_ptr<S7Client> S7Client::connect(const std::string& host, std::uint16_t port,
                                            const std::vector<Tsap>& tsaps, int timeoutMs) {
    std::string failures;
    for (const Tsap& tsap : tsaps) {
        try {
            return std::make_unique<S7Client>(host, port, tsap, timeoutMs, probePdu);
        } catch (const S7Error& error) {
            // Only S7Error is collected; a CommError from opening the socket leaves the loop,
            // since another TSAP would not help there.
            failures += "\nTSAP " + tsap.description() + ": " + error.what();
        }
    }
    throw S7Error("Žádná kombinace TSAP neprošla:" + (failures.empty() ? "\n" : failures));
}

std::uint16_t S7Client::nextRef() {
    m_ref = static_cast<std::uint16_t>(m_ref + 1);
    // After 65535 the counter wraps to 0, which is skipped, so the next reference is 1.
    if (m_ref == 0) {
        m_ref = 1;
    }
    return m_ref;
}

Bytes S7Client::receiveFrame() {
    Bytes frame = m_transport->receive(4);
    if (frame[0] != 3) {
        throw S7Error("neplatná TPKT hlavička");
    }
    // The length counts the 4 header bytes already read, so a value of 22 leaves 18 to receive.
    const std::size_t length = static_cast<std::size_t>((frame[2] << 8) | frame[3]);
    if (length < 7) {
        throw S7Error("neplatná délka TPKT " + std::to_string(length));
    }
    const Bytes rest = m_transport->receive(length - 4);
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

Bytes S7Client::exchange(const Bytes& job, std::uint16_t ref) {
    try {
        m_transport->send(job);
        Bytes reply = receiveFrame();
        // A reply to another request means the stream is out of step: nothing after it can be
        // trusted either.
        if (reply.size() >= S7Frame::pduOffset + 6 && reply[S7Frame::pduOffset] == 0x32 &&
            replyRef(reply) != ref) {
            throw S7Error("odpověď na jiný požadavek");
        }
        return reply;
    } catch (...) {
        // Closes on a failed send, receive or reference check. Errors the parsers find in read and
        // write are thrown outside this block and leave the connection open.
        close();
        throw;
    }
}

std::vector<Bytes> S7Client::read(const std::vector<S7ReadItem>& items) {
    // Held over all requests of the plan, so no other read or write slips between them.
    const std::lock_guard<std::mutex> guard(m_lock);
    std::unordered_map<S7ReadItem, Bytes> pieces;
    for (const std::vector<S7ReadItem>& request : S7Frame::planReads(items, m_pduLength)) {
        const std::uint16_t ref = nextRef();
        const std::vector<S7ReadResult> results =
            S7Frame::parseRead(exchange(S7Frame::readRequest(request, ref), ref), request);
        for (std::size_t i = 0; i < request.size(); ++i) {
            if (results[i].error) {
                throw S7Error(*results[i].error);
            }
            pieces[request[i]] = results[i].data;
        }
    }
    std::vector<Bytes> assembled;
    for (const S7ReadItem& item : items) {
        Bytes bytes;
        // Joins the pieces by address: 500 bytes from 0 with a PDU of 240 come as pieces at 0, 222
        // and 444. The cursor advances by the bytes received, so a short piece leads to a start
        // that may have no piece.
        for (int cursor = item.start; static_cast<int>(bytes.size()) < item.length;) {
            const auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const auto& entry) {
                return entry.first.area == item.area && entry.first.db == item.db &&
                       entry.first.start == cursor;
            });
            // An empty piece would never move the cursor, so it must end the loop as an error.
            if (piece == pieces.end() || piece->second.empty()) {
                throw S7Error("odpověď neobsahuje všechna data");
            }
            bytes.insert(bytes.end(), piece->second.begin(), piece->second.end());
            cursor += static_cast<int>(piece->second.size());
        }
        // The guard keeps a negative length from turning into a huge size; such items yield an
        // empty array.
        if (item.length > 0) {
            bytes.resize(static_cast<std::size_t>(item.length));
        }
        assembled.push_back(std::move(bytes));
    }
    return assembled;
}

Bytes S7Client::readVM(int start, int length) {
    return read({S7ReadItem::vm(start, length)}).front();
}

void S7Client::write(S7Area area, int db, int start, const Bytes& data) {
    const std::lock_guard<std::mutex> guard(m_lock);
    // Writes are not split: with a PDU of 240, 211 bytes pass and 212 are refused before anything
    // is sent.
    if (data.size() + writeOverhead > static_cast<std::size_t>(m_pduLength)) {
        throw S7Error("zápis " + std::to_string(data.size()) + " B se nevejde do PDU");
    }
    const S7ReadItem item{area, db, start, static_cast<int>(data.size())};
    const std::uint16_t ref = nextRef();
    const std::vector<std::optional<std::string>> results =
        S7Frame::parseWrite(exchange(S7Frame::writeRequest({{item, data}}, ref), ref), {item});
    if (!results.empty() && results.front()) {
        throw S7Error(*results.front());
    }
}

void S7Client::close() {
    // Takes no lock: exchange calls this with m_lock held, and a waiting read would otherwise
    // block the close meant to end it.
    m_transport->close();
}

} // namespace tarvik
