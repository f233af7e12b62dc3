/*
 * Checks the Modbus framing functions against literal bytes, then the TCP client built on them
 * against scripted peers. A client test either starts a ModbusDevice, whose answer function turns
 * each identifier and PDU into reply bytes or a hang-up, or hands the client a factory for its
 * transport, so that no socket is involved. With a device, the test afterwards looks at the
 * connections accepted and the requests recorded. Those are recorded on the server's thread and
 * read on the test's, hence the lock around them.
 */
#include "comm/ModbusTcpClient.h"

#include "comm/CommError.h"
#include "comm/ModbusError.h"
#include "comm/ModbusFrame.h"

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace tarvik {
namespace {

using testing_support::LoopbackServer;
using testing_support::readExactly;
using testing_support::writeAll;
using Bytes = std::vector<std::uint8_t>;

// Copies the caught error out, so that a test can compare text and exception code in one step.
// None means the call finished without an error; an exception of an unrelated type passes through
// to the test.
template <typename Call> std::optional<ModbusError> modbusErrorOf(Call call) {
    try {
        call();
    } catch (const ModbusError& error) {
        return error;
    }
    return std::nullopt;
}

// The rows that go through request() hold a whole frame, the others a bare PDU. The length field
// counts the unit byte as well as the PDU: five PDU bytes give 6.
TEST(ModbusFrameTest, RequestsMatchTheirWireBytes) {
    const struct {
        Bytes built;
        Bytes wire;
    } cases[] = {
        {ModbusFrame::request(1, 1, ModbusFrame::readRequest(ModbusFrame::readCoils, 0, 10)),
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0A}},
        {ModbusFrame::writeSingleCoil(0x0102, true), {0x05, 0x01, 0x02, 0xFF, 0x00}},
        {ModbusFrame::writeSingleCoil(0x0102, false), {0x05, 0x01, 0x02, 0x00, 0x00}},
        {ModbusFrame::writeSingleRegister(7, 0xABCD), {0x06, 0x00, 0x07, 0xAB, 0xCD}},
        {ModbusFrame::writeMultipleRegisters(0x10, {1, 0x0203}),
         {0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0x00, 0x01, 0x02, 0x03}},
        {ModbusFrame::request(0xFFFF, 9, ModbusFrame::writeSingleRegister(1, 2)),
         {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x06, 0x09, 0x06, 0x00, 0x01, 0x00, 0x02}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.built, c.wire);
    }
}

TEST(ModbusFrameTest, HeaderAndReplyChecks) {
    // The second value is what remains to be read after the header. The unit byte is already in
    // the header, so length 5 leaves 4.
    EXPECT_EQ(ModbusFrame::parseHeader(Bytes{0x12, 0x34, 0, 0, 0, 5, 1}),
              (std::pair<std::uint16_t, std::size_t>{0x1234, 4}));
    // Length 255 would mean a PDU of 254 bytes, one more than Modbus allows, and length 1 leaves
    // no PDU at all. The third header has a protocol field other than zero and the fourth is a
    // byte short.
    const struct {
        Bytes header;
        const char* message;
    } headers[] = {
        {{0, 1, 0, 0, 0, 255, 1}, "neplatná délka Modbus odpovědi 255"},
        {{0, 1, 0, 0, 0, 1, 1}, "neplatná délka Modbus odpovědi 1"},
        {{0, 1, 0, 1, 0, 6, 1}, "neplatná odpověď (není to Modbus TCP)"},
        {{0, 1, 0, 0, 0, 6}, "neplatná odpověď (není to Modbus TCP)"},
    };
    for (const auto& c : headers) {
        const auto error = modbusErrorOf([&] { ModbusFrame::parseHeader(c.header); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.message);
        // A framing fault has no exception code, which keeps it apart from a refusal sent by the
        // device, even one with code 0.
        EXPECT_FALSE(error->exception());
    }

    const Bytes ok{0x03, 0x02, 0x00, 0x07};
    EXPECT_EQ(ModbusFrame::checkResponse(ok, 3), ok);
    // Function 3 is expected throughout. 0x83 is 3 with the top bit set, which marks an exception
    // reply, and the byte after it is the code. If that byte is missing the code is reported as 0.
    const struct {
        Bytes pdu;
        ModbusError error;
    } replies[] = {
        {{}, ModbusError("prázdná Modbus odpověď")},
        {{0x04, 0x02, 0, 0}, ModbusError("odpověď na jinou funkci (4 místo 3)")},
        {{0x83, 0x02}, ModbusError("adresa mimo rozsah zařízení (Modbus výjimka 2)", 2)},
        {{0x83}, ModbusError("Modbus výjimka 0", 0)},
    };
    for (const auto& c : replies) {
        EXPECT_EQ(modbusErrorOf([&] { ModbusFrame::checkResponse(c.pdu, 3); }), c.error);
    }
}

// Codes without a text of their own, such as 5, 9 and 255, fall back to the bare number, and 10
// and 11 share one text. The numeric code is kept in each case.
TEST(ModbusFrameTest, EveryExceptionCodeHasItsCzechText) {
    const struct {
        std::uint8_t code;
        const char* text;
    } cases[] = {
        {1, "zařízení tuto funkci nepodporuje (Modbus výjimka 1)"},
        {2, "adresa mimo rozsah zařízení (Modbus výjimka 2)"},
        {3, "neplatná hodnota nebo počet (Modbus výjimka 3)"},
        {4, "chyba v zařízení (Modbus výjimka 4)"},
        {5, "Modbus výjimka 5"},
        {6, "zařízení je zaneprázdněné (Modbus výjimka 6)"},
        {9, "Modbus výjimka 9"},
        {10, "brána: cílové zařízení neodpovídá (Modbus výjimka 10)"},
        {11, "brána: cílové zařízení neodpovídá (Modbus výjimka 11)"},
        {255, "Modbus výjimka 255"},
    };
    for (const auto& c : cases) {
        const ModbusError error = ModbusFrame::exceptionError(c.code);
        EXPECT_STREQ(error.what(), c.text);
        EXPECT_EQ(error.exception(), c.code);
    }
}

TEST(ModbusFrameTest, BitsAndRegistersDecodeOrRefuseTheirCount) {
    // Bits are taken from the lowest upwards: 0b101 sets items 0 and 2, and 0b10 in the second
    // byte sets item 9. The six bits left over are padding and are not returned.
    EXPECT_EQ(
        ModbusFrame::bits(Bytes{0x01, 0x02, 0b0000'0101, 0b0000'0010}, 10),
        (std::vector<bool>{true, false, true, false, false, false, false, false, false, true}));
    EXPECT_TRUE(ModbusFrame::bits(Bytes{0x01, 0x00}, 0).empty());
    EXPECT_EQ(ModbusFrame::registers(Bytes{0x03, 0x04, 0x12, 0x34, 0xFF, 0xFE}, 2),
              (std::vector<std::uint16_t>{0x1234, 0xFFFE}));
    // Ten bits need two data bytes and the reply has one.
    const auto bitsError = modbusErrorOf([] { ModbusFrame::bits(Bytes{0x01, 0x01, 0xFF}, 10); });
    EXPECT_EQ(bitsError, ModbusError("odpověď má jiný počet bitů"));
    // Asking for no bits still requires the byte-count field, so a lone function code is refused
    // although a count byte of 0 was accepted above.
    EXPECT_EQ(modbusErrorOf([] { ModbusFrame::bits(Bytes{0x01}, 0); }),
              ModbusError("odpověď má jiný počet bitů"));
    // Three registers need six data bytes, and this reply holds four.
    EXPECT_EQ(modbusErrorOf([] {
                  ModbusFrame::registers(Bytes{0x03, 0x04, 0, 1, 0, 2}, 3);
              }),
              ModbusError("odpověď má jiný počet registrů"));
}

// A Modbus TCP device on loopback: it answers each request with what `answer` makes of it
// (none closes the connection), hangs up after each answer if asked to, and keeps every
// request it got.
class ModbusDevice {
public:
    using Answer = std::function<std::optional<Bytes>(std::uint16_t transaction, const Bytes& pdu)>;

    explicit ModbusDevice(Answer answer, bool hangUpAfterAnswer = false)
        : m_answer(std::move(answer)), m_hangUpAfterAnswer(hangUpAfterAnswer),
          m_server([this](int fd) { serve(fd); }) {}

    std::uint16_t port() const { return m_server.port(); }
    int connections() const { return m_server.accepted(); }
    // Returns a copy, so the test can index it while the server's thread may still be appending.
    std::vector<Bytes> requests() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

    // A Modbus reply has the same header as a request, so the request builder serves for both. The
    // unit is fixed at 1, the one the clients here are given.
    static Bytes reply(std::uint16_t transaction, const Bytes& pdu) {
        return ModbusFrame::request(transaction, 1, pdu);
    }

private:
    // Returning from here closes the connection. That happens when the client closes or stays
    // silent for 2 s, when the answer is none, or after one answer if hang-ups are on. Connections
    // are served one after another, so a new one waits until this returns.
    void serve(int fd) {
        while (const auto header = readExactly(fd, 7)) {
            // The length includes the unit byte, already read as the seventh header byte, so a
            // length of 6 leaves five bytes to read.
            const std::size_t length = (*header)[4] << 8 | (*header)[5];
            const auto pdu = readExactly(fd, length - 1);
            if (!pdu) {
                return;
            }
            Bytes request = *header;
            request.insert(request.end(), pdu->begin(), pdu->end());
            {
                // The request is recorded before it is answered, so a client that has its reply
                // can rely on finding the request in the list. The lock is released before the
                // answer runs, because an answer may sleep.
                const std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
            }
            const auto transaction = static_cast<std::uint16_t>((*header)[0] << 8 | (*header)[1]);
            const auto answer = m_answer(transaction, *pdu);
            if (!answer) {
                return;
            }
            writeAll(fd, *answer);
            if (m_hangUpAfterAnswer) {
                return;
            }
        }
    }

    Answer m_answer;
    bool m_hangUpAfterAnswer;
    std::mutex m_lock;
    std::vector<Bytes> m_requests;
    // Declared last because its constructor starts the thread that calls serve(): the other
    // members must exist by then. It is also destroyed first, which joins the thread while they
    // are still alive.
    LoopbackServer m_server;
};

// Registers hold their address, coils are on at even addresses.
std::optional<Bytes> honest(std::uint16_t transaction, const Bytes& pdu) {
    // Start and count are big-endian and need a PDU of at least five bytes. For writes the same
    // bytes are read but the values are not used.
    const int start = pdu[1] << 8 | pdu[2];
    const int count = pdu[3] << 8 | pdu[4];
    Bytes reply{pdu[0]};
    if (pdu[0] == 3 || pdu[0] == 4) {
        reply.push_back(static_cast<std::uint8_t>(2 * count));
        for (int i = 0; i < count; ++i) {
            reply.push_back(static_cast<std::uint8_t>((start + i) >> 8));
            reply.push_back(static_cast<std::uint8_t>(start + i));
        }
    } else if (pdu[0] == 1 || pdu[0] == 2) {
        // Rounds up to whole bytes: 10 coils take (10 + 7) / 8 = 2.
        reply.push_back(static_cast<std::uint8_t>((count + 7) / 8));
        // The 2 covers the function code and the byte count. The added bytes are zero, so the loop
        // only has to set the coils that are on.
        reply.resize(2 + (count + 7) / 8);
        for (int i = 0; i < count; ++i) {
            if ((start + i) % 2 == 0) {
                reply[2 + i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
            }
        }
    } else {
        // Any other function, here the writes, gets its own PDU back as the acknowledgement.
        reply = pdu;
    }
    return ModbusDevice::reply(transaction, reply);
}

TEST(ModbusTcpClientTest, ReadsAndWritesAnHonestDevice) {
    ModbusDevice device(honest);
    ModbusTcpClient client("127.0.0.1", device.port(), 1, 2000);
    EXPECT_EQ(device.connections(), 0) << "no connection before the first exchange";
    EXPECT_EQ(client.readCoils(0, 10),
              (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
    // Addresses 1, 2 and 3 are read, and only the even one is on.
    EXPECT_EQ(client.readDiscreteInputs(1, 3), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(client.readHoldingRegisters(100, 2), (std::vector<std::uint16_t>{100, 101}));
    EXPECT_EQ(client.readInputRegisters(7, 1), (std::vector<std::uint16_t>{7}));
    client.writeCoil(3, true);
    client.writeRegister(4, 0x1234);
    client.writeRegisters(5, {1, 2});
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0],
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0A}));
    // Seven calls made seven exchanges, numbered from 1, and byte 1 is the low half of the
    // identifier.
    EXPECT_EQ(requests[6][1], 7) << "identifiers count up";
    EXPECT_EQ(device.connections(), 1);
}

TEST(ModbusTcpClientTest, ExceptionsKeepTheConnectionAndCountErrorsAreNotRetried) {
    ModbusDevice device([](std::uint16_t transaction, const Bytes& pdu) -> std::optional<Bytes> {
        if (pdu[0] == 3) {
            return ModbusDevice::reply(transaction, {0x83, 0x02});
        }
        // Always two registers, so the request for three below gets a well-formed frame with the
        // wrong count.
        return ModbusDevice::reply(transaction, {pdu[0], 0x04, 0, 1, 0, 2});
    });
    ModbusTcpClient client("127.0.0.1", device.port(), 1, 2000);
    const auto error = modbusErrorOf([&] { client.readHoldingRegisters(0, 1); });
    EXPECT_EQ(error, ModbusError("adresa mimo rozsah zařízení (Modbus výjimka 2)", 2));
    EXPECT_EQ(modbusErrorOf([&] { client.readInputRegisters(0, 3); }),
              ModbusError("odpověď má jiný počet registrů"));
    EXPECT_EQ(device.requests().size(), 2u) << "neither was sent twice";
    EXPECT_EQ(device.connections(), 1);
}

TEST(ModbusTcpClientTest, ForeignRepliesFailAfterOneRetryOnANewConnection) {
    ModbusDevice device([](std::uint16_t transaction, const Bytes& pdu) -> std::optional<Bytes> {
        // The identifier is one behind: request 1 is answered as 0 and the retry, request 2, as 1,
        // so both attempts fail.
        return ModbusDevice::reply(static_cast<std::uint16_t>(transaction - 1),
                                   {pdu[0], 0x02, 0, 0});
    });
    ModbusTcpClient client("127.0.0.1", device.port(), 1, 2000);
    EXPECT_EQ(modbusErrorOf([&] { client.transact(ModbusFrame::readRequest(3, 0, 1)); }),
              ModbusError("odpověď na jiný požadavek"));
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1][1], 2) << "the retry takes a new identifier";
    EXPECT_EQ(device.connections(), 2);
}

TEST(ModbusTcpClientTest, ADroppedConnectionIsReopenedWithoutAnError) {
    // The device forgets its connection after every answer, as after a power cut.
    ModbusDevice device(honest, true);
    ModbusTcpClient client("127.0.0.1", device.port(), 1, 2000);
    EXPECT_EQ(client.readHoldingRegisters(1, 1), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(client.readHoldingRegisters(2, 1), (std::vector<std::uint16_t>{2}));
    // The second read found the first connection gone and was repeated on a new one without the
    // caller noticing.
    EXPECT_EQ(device.connections(), 2);
    client.close();
    EXPECT_EQ(client.readHoldingRegisters(3, 1), (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(device.connections(), 3) << "close drops the connection, the next call reopens";
}

TEST(ModbusTcpClientTest, SilentDeviceTimesOutAfterTheRetry) {
    ModbusDevice device([](std::uint16_t, const Bytes&) -> std::optional<Bytes> {
        // Twice the client's 150 ms, so its wait runs out before the device hangs up; an earlier
        // hang-up would be a different failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return std::nullopt;
    });
    ModbusTcpClient client("127.0.0.1", device.port(), 1, 150);
    const auto start = std::chrono::steady_clock::now();
    try {
        client.readCoils(0, 1);
        FAIL() << "a silent device answered";
    } catch (const CommError& error) {
        EXPECT_STREQ(error.what(), "Síťová chyba: odpověď nepřišla včas");
    }
    // A wide bound that catches a hang without depending on the machine's speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// An in-memory device that answers every request at once, for the identifier wrap.
class EchoTransport : public StreamTransport {
public:
    // Replaces whatever was left and starts again at its first byte, so one request is held at a
    // time.
    void send(const Bytes& bytes) override {
        m_pending = bytes;
        m_at = 0;
    }
    // Hands out the next part of the echo, as the client takes a reply in pieces. The count must
    // not exceed what is left.
    Bytes receive(std::size_t count) override {
        Bytes part(m_pending.begin() + static_cast<long>(m_at),
                   m_pending.begin() + static_cast<long>(m_at + count));
        m_at += count;
        return part;
    }
    void close() override {}

private:
    Bytes m_pending;
    std::size_t m_at = 0;
};

TEST(ModbusTcpClientTest, TransactionIdentifierWrapsToZero) {
    int opened = 0;
    ModbusTcpClient client(1, [&] {
        ++opened;
        return std::make_unique<EchoTransport>();
    });
    // The reply to a single register write repeats the request, so a plain echo is a valid answer
    // with the right identifier.
    const Bytes write = ModbusFrame::writeSingleRegister(1, 2);
    // Uses up identifiers 1 to 65535, which leaves 0 for the call after the loop.
    for (int i = 0; i < 65535; ++i) {
        client.transact(write);
    }
    EXPECT_EQ(client.transact(write), write) << "identifier 0 follows 65535";
    EXPECT_EQ(opened, 1);
}

TEST(ModbusTcpClientTest, ConnectFailureIsThrownAtOnce) {
    int attempts = 0;
    ModbusTcpClient client(1, [&]() -> std::unique_ptr<StreamTransport> {
        ++attempts;
        throw CommError::socket("127.0.0.1:502 odmítl spojení");
    });
    EXPECT_THROW(client.readCoils(0, 1), CommError);
    // The single retry is for a failed exchange; a connection that cannot be opened is not tried
    // again.
    EXPECT_EQ(attempts, 1);
}

} // namespace
} // namespace tarvik
