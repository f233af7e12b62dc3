/*
 * Plays the controller's side of S7 over TCP on the loopback address, answering from a block of
 * memory the owner can read and change. One thread accepts connections and queues them, and worker
 * threads take them from the queue and serve each until it ends. serveClient cuts the stream into
 * frames, answer interprets a request, and readVar and writeVar carry it out. m_lock guards the
 * memory, the counters, the queue and the list of open sockets, and it is not held during network
 * calls that may block. Threads are reused and joined in the destructor.
 */
#include "comm/LogoTestServer.h"

#include "comm/CommError.h"
#include "comm/S7Frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace tarvik {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t connectRequestType = 0xE0;
constexpr std::uint8_t dataType = 0xF0;
constexpr std::uint8_t calledTsapCode = 0xC2;
constexpr std::uint8_t setupFunction = 0xF0;
constexpr std::uint8_t readFunction = 0x04;
constexpr std::uint8_t writeFunction = 0x05;
constexpr std::size_t itemSpecSize = 12;
constexpr std::uint8_t userdataType = 0x07;
/// Reply header (12 bytes) and the function and item count before the read results.
constexpr std::size_t readReplyOverhead = 14;

// Transport sizes of a requested item, and those of the data items of a reply.
constexpr std::uint8_t bitItem = 0x01;
constexpr std::uint8_t bitData = 0x03;
constexpr std::uint8_t byteData = 0x04;

constexpr std::uint8_t itemOK = 0xFF;
constexpr std::uint8_t itemHardware = 0x03;
constexpr std::uint8_t itemOutOfRange = 0x05;
constexpr std::uint8_t itemMissing = 0x0A;

// The output image Q1-Q24 in the VM, and the end of the user's VM.
constexpr int outputBase = 1064;
constexpr int outputBytes = 3;
// Writes through data block 1 are judged against this bound, apart from those to the output image.
constexpr int userVMEnd = 852;

// High byte first, as S7 sends numbers: 0x01 0x02 gives 258. The caller must make sure that both
// bytes exist.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Higher bits are cut off, so the value has to fit into 16 bits.
void appendU16(Bytes& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// All areas are windows into one memory. Output byte 0 of area 0x82 is therefore the same cell as
// byte 1064 of data block 1, and a change through one shows in the other.
std::optional<int> areaBase(std::uint8_t area) {
    switch (area) {
    case 0x81:
        return 1024;
    case 0x82:
        return outputBase;
    case 0x83:
        return 1104;
    case 0x84:
        return 0;
    default:
        return std::nullopt;
    }
}

/// Bytes one element of an item's transport size takes: words and double words count their
/// elements, the byte and character sizes (and any other) count bytes.
int elementBytes(std::uint8_t transportSize) {
    switch (transportSize) {
    case 0x04: // WORD
    case 0x05: // INT
        return 2;
    case 0x06: // DWORD
    case 0x07: // DINT
    case 0x08: // REAL
        return 4;
    default:
        return 1;
    }
}

/// Appends `count` bytes of the frame being read into `into`. Before its first byte the wait has
/// no end (an idle connection may stay); once a frame has begun, a peer that sends nothing more
/// for `stallTimeoutMs` has stalled, and false ends its connection.
bool receiveExactly(int fd, Bytes& into, std::size_t count, int stallTimeoutMs) {
    const std::size_t target = into.size() + count;
    std::uint8_t buffer[512];
    // TCP may deliver a frame in pieces, so this repeats until the target is reached. The time
    // limit starts anew with each piece: it bounds the silence between pieces, not the whole
    // frame.
    while (into.size() < target) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, into.empty() ? -1 : stallTimeoutMs);
        // A signal interrupted the wait, which says nothing about the connection.
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        // Never asks for more than is still due, so the start of a following frame stays in the
        // socket for the next call.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, target - into.size()), 0);
        if (got <= 0) {
            return false;
        }
        into.insert(into.end(), buffer, buffer + got);
    }
    return true;
}

void sendAll(int fd, const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // One send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
        // connection into an error result; otherwise a signal could end the whole process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return; // the next receive ends the connection
        }
        sent += static_cast<std::size_t>(n);
    }
}

// The called TSAP of a connection request, none when it names none.
std::optional<std::uint16_t> calledTsap(const Bytes& packet) {
    // The parameters start at byte 11, after the 4-byte frame header and 7 fixed bytes. Each is a
    // code, a length and its value, so a one-byte value at 11 leads on to 14. The step is at least
    // 2, so the loop ends even with zero lengths.
    for (std::size_t at = 11; at + 2 <= packet.size();) {
        const std::uint8_t code = packet[at];
        const std::size_t length = packet[at + 1];
        if (code == calledTsapCode && length == 2 && at + 4 <= packet.size()) {
            return u16(packet, at + 2);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// Reads are answered while a whole item description is present.
std::size_t answeredReads(std::span<const std::uint8_t> params) {
    // Needs at least two parameter bytes, which answer checks first. With three items announced
    // but 26 bytes present, (26 - 2) / 12 gives 2, so readVar stays within the data.
    return std::min<std::size_t>(params[1], (params.size() - 2) / itemSpecSize);
}

Bytes connectConfirm(const Bytes& request) {
    // Bytes 8 and 9 return the requester's own reference. The leading 0x11 counts the 17 bytes
    // after it: nine here and the eight copied below from a full 22-byte request.
    Bytes confirm{0x11, 0xD0, request[8], request[9], 0x00, 0x01, 0x00, 0xC0, 0x01, 0x0A};
    if (request.size() > 14) {
        confirm.insert(confirm.end(), request.begin() + 14,
                       request.begin() +
                           static_cast<std::ptrdiff_t>(std::min<std::size_t>(22, request.size())));
    }
    return S7Frame::tpkt(confirm);
}

// Builds the 12-byte reply header followed by parameters and data. readReplyOverhead counts on
// this size, so the two must change together.
Bytes acknowledgement(std::uint16_t ref, const Bytes& params, const Bytes& data,
                      std::uint8_t errorClass = 0, std::uint8_t errorCode = 0) {
    Bytes pdu{0x32, 0x03, 0x00, 0x00};
    appendU16(pdu, ref);
    appendU16(pdu, params.size());
    appendU16(pdu, data.size());
    pdu.push_back(errorClass);
    pdu.push_back(errorCode);
    pdu.insert(pdu.end(), params.begin(), params.end());
    pdu.insert(pdu.end(), data.begin(), data.end());
    return pdu;
}

/// A userdata request (clock, SZL and the like) is refused in its own shape: the userdata header
/// without error bytes, the parameters of a response to the same function group, subfunction and
/// sequence number carrying the error "function not supported", and an empty data item "object
/// does not exist".
Bytes userdataRefusal(std::uint16_t ref, std::span<const std::uint8_t> params) {
    // Bytes that are not there read as 0, so a shortened request still gets a well-formed refusal.
    const auto param = [&](std::size_t at) -> std::uint8_t {
        return at < params.size() ? params[at] : 0;
    };
    // The function group keeps its low four bits and gets the response mark: 0x44 in the request
    // becomes 0x84.
    const Bytes answerParams{
        0x00,     0x01,     0x12, 0x08, 0x12, static_cast<std::uint8_t>(0x80 | (param(5) & 0x0F)),
        param(6), param(7), 0x00, 0x00, 0x81, 0x04};
    const Bytes data{itemMissing, 0x00, 0x00, 0x00};
    Bytes pdu{0x32, userdataType, 0x00, 0x00};
    appendU16(pdu, ref);
    appendU16(pdu, answerParams.size());
    appendU16(pdu, data.size());
    pdu.insert(pdu.end(), answerParams.begin(), answerParams.end());
    pdu.insert(pdu.end(), data.begin(), data.end());
    return pdu;
}

} // namespace

// The stall limit is raised to at least 1 ms: poll would not wait at all with 0 and would wait
// without end with a negative value.
LogoTestServer::LogoTestServer(std::uint16_t port, std::set<std::uint16_t> acceptedTsaps, int pdu,
                               std::chrono::milliseconds stallTimeout)
    : m_acceptedTsaps(std::move(acceptedTsaps)), m_pdu(pdu),
      m_stallTimeoutMs(
          static_cast<int>(std::max<std::chrono::milliseconds::rep>(stallTimeout.count(), 1))),
      m_vm(vmSize, 0) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listenFd < 0) {
        throw CommError::socket("socket");
    }
    const int on = 1;
    // Lets the port be bound again while closed connections of an earlier server still linger in
    // the system.
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, SOMAXCONN) != 0) {
        ::close(m_listenFd);
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // before this.
        throw CommError::socket("port " + std::to_string(port) + " je obsazený");
    }
    socklen_t length = sizeof address;
    // With port 0 the system picks a free port. Asking the socket afterwards yields the real
    // number in either case.
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The listening socket is closed last: while the accept thread still runs, a closed descriptor's
// number could already belong to something else.
LogoTestServer::~LogoTestServer() {
    stop();
    m_acceptThread.join();
    // Only the accept loop makes threads, so the list no longer changes.
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    ::close(m_listenFd);
}

// Callable more than once; only the first call acts. It wakes the threads but does not wait for
// them, which is the destructor's part.
void LogoTestServer::stop() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    // Shutting down wakes the blocked accept and receives; each thread closes its own socket.
    ::shutdown(m_listenFd, SHUT_RDWR);
    // A worker removes its descriptor from this list under the same lock before closing it, so no
    // number that has been given away is shut down here.
    for (const int fd : m_clients) {
        ::shutdown(fd, SHUT_RDWR);
    }
    // Queued sockets have no worker to close them yet, so that is done here.
    for (const int fd : m_waiting) {
        ::close(fd);
    }
    m_waiting.clear();
    m_work.notify_all();
    m_room.notify_all();
}

void LogoTestServer::acceptLoop() {
    // Room is awaited before accepting, so connections beyond maxConnections stay in the system's
    // own queue instead of being turned away.
    while (awaitRoom()) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        // Saved at once, because taking the lock may overwrite errno.
        const int error = errno;
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_stopped) {
            return;
        }
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            // Out of descriptors or memory: a connection that ends frees some.
            m_room.wait_for(lock, std::chrono::milliseconds(10));
        } else if (error != EINTR && error != ECONNABORTED && error != EPROTO) {
            return;
        }
    }
}

// Only the accept thread adds connections, so the room found here cannot be used up before its
// accept returns.
bool LogoTestServer::awaitRoom() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_room.wait(lock, [&] { return m_stopped || openConnections() < maxConnections; });
    return !m_stopped;
}

void LogoTestServer::admit(int fd) {
    const std::lock_guard<std::mutex> guard(m_lock);
    // A LOGO! in Slave mode serves one master.
    if (m_stopped || (m_slave && openConnections() > 0)) {
        ::close(fd);
        return;
    }
    m_waiting.push_back(fd);
    // A worker counts as free until it takes a socket, even when already notified. One queued
    // socket with one free worker needs no thread; a second one arriving before the first is taken
    // does.
    if (static_cast<int>(m_waiting.size()) > m_freeWorkers) {
        // Free from the start, so that no second thread is made for the same socket.
        ++m_freeWorkers;
        try {
            // The new thread blocks on m_lock until this method returns, then finds the socket in
            // the queue.
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: this one connection is refused, the server goes on.
            --m_freeWorkers;
            // The lock has been held since the push, so the last element is still this socket.
            m_waiting.pop_back();
            ::close(fd);
            return;
        }
    }
    m_work.notify_one();
}

void LogoTestServer::work() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_work.wait(lock, [&] { return m_stopped || !m_waiting.empty(); });
        if (m_stopped) {
            return;
        }
        // The free count and the queue shrink under one lock, which keeps the comparison in admit
        // correct.
        --m_freeWorkers;
        const int fd = m_waiting.front();
        m_waiting.pop_front();
        // Listed before the lock is released, so that a stop from now on can shut this socket down
        // and end its receive.
        m_clients.push_back(fd);
        // Serving takes m_lock itself for each request, so holding it here would block the thread
        // on its own lock.
        lock.unlock();
        serveClient(fd);
        lock.lock();
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
        ::close(fd);
        // With the master gone the outputs drop: bytes 1064 to 1066 become 0 before another worker
        // can touch the memory.
        if (m_slave) {
            std::fill_n(m_vm.begin() + outputBase, outputBytes, 0);
        }
        ++m_freeWorkers;
        // One notification is enough, because only the accept thread waits for room.
        m_room.notify_one();
    }
}

// The caller must hold m_lock. Sockets still in the queue count as open too.
int LogoTestServer::openConnections() const {
    return static_cast<int>(m_clients.size() + m_waiting.size());
}

void LogoTestServer::serveClient(int fd) {
    // Until a setup says otherwise, the connection may use the server's whole PDU.
    int negotiated = m_pdu;
    for (;;) {
        // A fresh buffer for each frame is what gives the wait for its first byte no time limit.
        Bytes packet;
        // The first four bytes give the length of the whole frame, themselves included: with 22,
        // another 18 are read. Anything under 5, or a frame without byte 5, ends the connection,
        // since the type is read from there.
        if (!receiveExactly(fd, packet, 4, m_stallTimeoutMs) || packet[0] != 3 ||
            u16(packet, 2) < 5 ||
            !receiveExactly(fd, packet, u16(packet, 2) - 4u, m_stallTimeoutMs) ||
            packet.size() <= 5) {
            break;
        }
        if (packet[5] == connectRequestType) {
            const std::optional<std::uint16_t> tsap =
                packet.size() >= 13 ? calledTsap(packet) : std::nullopt;
            // A TSAP outside the accepted set gets no reply; the connection is simply closed, so a
            // client can go on to its next pair.
            if (!tsap || m_acceptedTsaps.count(*tsap) == 0) {
                break;
            }
            sendAll(fd, connectConfirm(packet));
        } else if (packet[5] == dataType) {
            // 17 bytes are the 7 in front of the S7 part plus the 10-byte job header, which answer
            // reads without checking again.
            if (packet.size() < 17 || packet[7] != 0x32) {
                break;
            }
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                // Counts requests that end in a refusal as well.
                ++m_requests;
            }
            Bytes payload{0x02, 0xF0, 0x80};
            const Bytes reply = answer(std::span(packet).subspan(S7Frame::pduOffset), negotiated);
            payload.insert(payload.end(), reply.begin(), reply.end());
            sendAll(fd, S7Frame::tpkt(payload));
        } else {
            break;
        }
    }
}

// The lengths in the header are clipped to the bytes received, so a false length cannot lead
// outside the request. A 29-byte PDU with 14 parameter bytes and 5 data bytes is split at 10 and
// 24. At least 10 bytes are required.
Bytes LogoTestServer::answer(std::span<const std::uint8_t> pdu, int& negotiated) {
    const std::uint16_t ref = u16(pdu, 4);
    const std::size_t paramEnd = std::min<std::size_t>(10 + u16(pdu, 6), pdu.size());
    const std::span<const std::uint8_t> params = pdu.subspan(10, paramEnd - 10);
    const std::size_t dataEnd = std::min<std::size_t>(paramEnd + u16(pdu, 8), pdu.size());
    const std::span<const std::uint8_t> data = pdu.subspan(paramEnd, dataEnd - paramEnd);
    if (pdu[1] == userdataType) {
        return userdataRefusal(ref, params);
    }
    if (params.empty()) {
        return acknowledgement(ref, {}, {}, 0x87, 0x00);
    }
    switch (params[0]) {
    case setupFunction: {
        // The smaller size wins: a client asking for 480 from a server set to 240 gets 240. A
        // setup too short to name a size gets the server's own.
        const int granted = params.size() > 7 ? std::min<int>(m_pdu, u16(params, 6)) : m_pdu;
        negotiated = granted;
        Bytes answerParams{setupFunction, 0x00, 0x00, 0x01, 0x00, 0x01};
        appendU16(answerParams, static_cast<std::size_t>(granted));
        return acknowledgement(ref, answerParams, {});
    }
    case readFunction:
    case writeFunction: {
        // A job without its item count asks for nothing that can be answered; neither a request
        // nor a reply may be longer than the connection's PDU.
        const auto refused = [&] { return acknowledgement(ref, {}, {}, 0x85, 0x00); };
        if (pdu.size() > static_cast<std::size_t>(negotiated) || params.size() < 2) {
            return refused();
        }
        if (params[0] == writeFunction) {
            // The announced item count is echoed as it came, and writeVar returns a code for each
            // announced item, even one whose description is absent.
            return acknowledgement(ref, {writeFunction, params[1]}, writeVar(params, data));
        }
        const Bytes results = readVar(params);
        // The reply's size is known only after reading. With 240 bytes agreed, 14 go to the
        // overhead and 4 to the item header, so a single item can bring at most 222 bytes.
        if (readReplyOverhead + results.size() > static_cast<std::size_t>(negotiated)) {
            return refused();
        }
        return acknowledgement(
            ref, {readFunction, static_cast<std::uint8_t>(answeredReads(params))}, results);
    }
    default:
        return acknowledgement(ref, {}, {}, 0x81, 0x04);
    }
}

Bytes LogoTestServer::readVar(std::span<const std::uint8_t> params) {
    const std::lock_guard<std::mutex> guard(m_lock);
    Bytes results;
    const std::size_t count = answeredReads(params);
    for (std::size_t i = 0; i < count; ++i) {
        // No length is given for this view; answeredReads guarantees that the 12 bytes are there.
        const std::span<const std::uint8_t> spec = params.subspan(2 + i * itemSpecSize);
        const bool bit = spec[3] == bitItem;
        // A bit item reads its one bit as a byte 0 or 1.
        const int length = bit ? 1 : u16(spec, 4) * elementBytes(spec[3]);
        const int db = u16(spec, 6);
        const std::uint8_t area = spec[8];
        // The address counts bits in three bytes: 8513 means byte 1064, bit 1.
        const int bitAddress = (spec[9] << 16) | (spec[10] << 8) | spec[11];
        const std::optional<int> base = areaBase(area);
        const auto s7Area = s7AreaFromCode(area);
        Bytes result;
        // Area 0x84 knows data block 1 alone. An area set to be refused gives the same answer as
        // one that does not exist, while the other items of the request are still read.
        if (!base || (area == 0x84 && db != 1) || (s7Area && m_refusedAreas.count(*s7Area))) {
            result = {itemMissing, 0, 0, 0};
        } else if (const int start = *base + bitAddress / 8;
                   start + length > static_cast<int>(m_vm.size())) {
            result = {itemOutOfRange, 0, 0, 0};
        } else if (bit) {
            result = {itemOK, bitData, 0x00, 0x01,
                      static_cast<std::uint8_t>(
                          (m_vm[static_cast<std::size_t>(start)] >> (bitAddress % 8)) & 1)};
        } else {
            result = {itemOK, byteData};
            // The length of byte data is sent in bits: two words are 4 bytes and are announced as
            // 32.
            appendU16(result, static_cast<std::size_t>(length) * 8);
            result.insert(result.end(), m_vm.begin() + start, m_vm.begin() + start + length);
        }
        // Items start at even positions, so an odd result is padded unless it is the last: a bit
        // result of 5 bytes becomes 6.
        if (result.size() % 2 == 1 && i + 1 < count) {
            result.push_back(0x00);
        }
        results.insert(results.end(), result.begin(), result.end());
    }
    return results;
}

Bytes LogoTestServer::writeVar(std::span<const std::uint8_t> params,
                               std::span<const std::uint8_t> data) {
    const std::lock_guard<std::mutex> guard(m_lock);
    Bytes codes;
    const std::size_t count = params[1];
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t specAt = 2 + i * itemSpecSize;
        // Each announced item gets a code even when its description or data is missing. The data
        // position does not move here, so codes and items stay in step.
        if (specAt + itemSpecSize > params.size() || at + 4 > data.size()) {
            codes.push_back(itemOutOfRange);
            continue;
        }
        const std::span<const std::uint8_t> spec = params.subspan(specAt, itemSpecSize);
        const int db = u16(spec, 6);
        const std::uint8_t area = spec[8];
        const int bitAddress = (spec[9] << 16) | (spec[10] << 8) | spec[11];
        const std::uint8_t transportSize = data[at + 1];
        const int length = u16(data, at + 2);
        // Transport sizes 3 to 5 give the length in bits, rounded up: 9 bits take 2 bytes. Other
        // sizes give it in bytes.
        const int bytes = transportSize >= 3 && transportSize <= 5 ? (length + 7) / 8 : length;
        const std::size_t valueAt = at + 4;
        const int present = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(bytes), data.size() - valueAt));
        // Moves past the announced length even if fewer bytes came. The position may then lie
        // beyond the data, which the check at the top of the loop catches for the next item.
        at = valueAt + static_cast<std::size_t>(bytes) + (bytes % 2 == 1 && i + 1 < count);
        const int index = bitAddress / 8;
        std::optional<int> target;
        std::uint8_t refusal = itemMissing;
        // Outputs can be written only in slave mode and within their three bytes; otherwise the
        // item is refused as a hardware error.
        if (area == 0x82) {
            refusal = itemHardware;
            if (m_slave && index + present <= outputBytes) {
                target = outputBase + index;
            }
        } else if (area == 0x84 && db == 1) {
            refusal = itemOutOfRange;
            const bool userVM = index + present < userVMEnd;
            // In slave mode the output image is writable through data block 1 too: one byte at
            // 1066 ends exactly at 1067 and passes, one at 1067 does not.
            const bool outputImage = m_slave && bitAddress >= outputBase * 8 &&
                                     index + present <= outputBase + outputBytes;
            if (userVM || outputImage) {
                target = index;
            }
        }
        const bool bit = spec[3] == bitItem;
        // A value that arrived incomplete is refused whole, so no item is ever half written.
        if (!target || present < bytes || (bit && present == 0)) {
            codes.push_back(refusal);
            continue;
        }
        if (bit) {
            // A bit item changes its one bit of the byte.
            const auto mask = static_cast<std::uint8_t>(1u << (bitAddress % 8));
            std::uint8_t& byte = m_vm[static_cast<std::size_t>(*target)];
            // Only the lowest bit of the value byte counts, and the other seven bits of the target
            // byte keep their state.
            byte = static_cast<std::uint8_t>((data[valueAt] & 1) != 0 ? byte | mask : byte & ~mask);
        } else {
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(valueAt), present,
                        m_vm.begin() + *target);
        }
        // Counts items, not requests: one request that writes three items adds 3.
        ++m_writes;
        codes.push_back(itemOK);
    }
    return codes;
}

// The owner's direct way into the memory, without the area and slave mode rules for clients. Bytes
// that fall outside are dropped one by one and the rest are still stored.
void LogoTestServer::write(int address, std::span<const std::uint8_t> bytes) {
    const std::lock_guard<std::mutex> guard(m_lock);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const long at = address + static_cast<long>(i);
        if (at >= 0 && at < static_cast<long>(m_vm.size())) {
            m_vm[static_cast<std::size_t>(at)] = bytes[i];
        }
    }
}

std::vector<std::uint8_t> LogoTestServer::read(int address, int count) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (address < 0 || address > static_cast<int>(m_vm.size()) || count < 0) {
        return {};
    }
    // A range running past the end is shortened, so fewer bytes than asked for may come back.
    const int end = std::min(address + count, static_cast<int>(m_vm.size()));
    return {m_vm.begin() + address, m_vm.begin() + end};
}

void LogoTestServer::setBit(int address, int bit, bool on) {
    const std::lock_guard<std::mutex> guard(m_lock);
    // The bit number may exceed 7: address 1024 with bit 9 means bit 1 of byte 1025.
    const int at = address + bit / 8;
    if (at < 0 || at >= static_cast<int>(m_vm.size())) {
        return;
    }
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    m_vm[static_cast<std::size_t>(at)] =
        static_cast<std::uint8_t>(on ? m_vm[static_cast<std::size_t>(at)] | mask
                                     : m_vm[static_cast<std::size_t>(at)] & ~mask);
}

void LogoTestServer::setWord(int address, std::int16_t value) {
    // The unsigned form gives a negative value its two's complement bytes, high byte first: -2 is
    // stored as 0xFF 0xFE.
    const auto raw = static_cast<std::uint16_t>(value);
    const std::uint8_t bytes[2]{static_cast<std::uint8_t>(raw >> 8),
                                static_cast<std::uint8_t>(raw & 0xFF)};
    // write takes m_lock itself, so the lock must not be held here.
    write(address, bytes);
}

int LogoTestServer::requests() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

int LogoTestServer::writes() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_writes;
}

void LogoTestServer::setRefusedAreas(std::set<S7Area> areas) {
    const std::lock_guard<std::mutex> guard(m_lock);
    // Looked up by readVar for each item, so the new set applies from the next read request on.
    m_refusedAreas = std::move(areas);
}

int LogoTestServer::clientCount() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return openConnections();
}

// Workers stay in the list after their connection ends, so this is the number of threads made so
// far, not of busy ones.
int LogoTestServer::threadCount() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_workers.size());
}

} // namespace tarvik
