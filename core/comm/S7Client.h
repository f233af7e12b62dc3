#pragma once

#include "comm/S7ReadItem.h"
#include "comm/StreamTransport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvik {

/// One S7 connection over ISO-on-TCP to a Siemens PLC (a LOGO! 8 above all): opened with one
/// TSAP pair, PDU length negotiated, then byte ranges read and written one exchange at a time.
/// A client whose exchange broke off closes itself, so that a late reply can never be taken
/// for the answer to a later request.
class S7Client {
public:
    /// A TSAP pair: the calling (this side's) and the called (the PLC's) TSAP.
    struct Tsap {
        std::uint16_t local = 0;
        std::uint16_t remote = 0;

        /// "01.00 / 02.00"
        std::string description() const;
        bool operator==(const Tsap&) const = default;
    };

    /// Connects and negotiates; throws CommError when the TCP connection cannot be opened,
    /// S7Error for everything after it.
    S7Client(const std::string& host, std::uint16_t port, Tsap tsap, int timeoutMs, int pduLength);
    /// Negotiates over a connection the caller opened (a test hands in its own peer).
    S7Client(std::unique_ptr<StreamTransport> transport, Tsap tsap, int pduLength);
    ~S7Client();
    S7Client(const S7Client&) = delete;
    S7Client& operator=(const S7Client&) = delete;

    /// Tries the pairs in order, each on a new connection asking for a PDU of 480; the first
    /// that opens is returned. A failing TCP connect is thrown at once as CommError.
    static std::unique_ptr<S7Client> connect(const std::string& host, std::uint16_t port,
                                             const std::vector<Tsap>& tsaps, int timeoutMs);

    /// One byte array per item, each exactly the item's length; throws S7Error or CommError.
    std::vector<std::vector<std::uint8_t>> read(const std::vector<S7ReadItem>& items);
    std::vector<std::uint8_t> readVM(int start, int length);
    /// Writes one item; throws S7Error or CommError.
    void write(S7Area area, int db, int start, const std::vector<std::uint8_t>& data);
    /// Ends the connection, also while another thread waits in a read or write.
    void close();

    const Tsap& tsap() const { return m_tsap; }
    int pduLength() const { return m_pduLength; }

private:
    void open(int askedPdu);
    std::uint16_t nextRef();
    std::vector<std::uint8_t> receiveFrame();
    /// Sends a job and returns its reply; a broken or mismatched exchange closes the client.
    std::vector<std::uint8_t> exchange(const std::vector<std::uint8_t>& job, std::uint16_t ref);

    std::unique_ptr<StreamTransport> m_transport;
    Tsap m_tsap;
    int m_pduLength = 0;
    std::uint16_t m_ref = 1;
    std::mutex m_lock;
};

} // namespace tarvik
