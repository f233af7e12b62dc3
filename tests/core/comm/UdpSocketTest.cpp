/*
 * Checks the building blocks below the UDP transport and then the socket itself. CommError texts
 * and kinds, address resolution and the time-out conversion are tested as plain calls. The socket
 * tests then bind to loopback, exchange a datagram, wait for one that never comes and collide on a
 * port. Ports are chosen by the system and read back with localPort, so no test depends on a fixed
 * port being free.
 */
#include "comm/UdpSocket.h"

#include "comm/CommError.h"
#include "comm/SocketAddress.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

namespace tarvik {
namespace {

std::string dotted(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN];
    // inet_ntop returns a pointer into the local buffer; the conversion to std::string copies the
    // text before the buffer goes away.
    return inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
}

TEST(CommErrorTest, EachCaseShowsItsCzechText) {
    const struct {
        CommError error;
        CommError::Kind kind;
        const char* text;
    } cases[] = {
        {CommError::portOpen("/dev/ttyUSB0"), CommError::Kind::PortOpen,
         "Port /dev/ttyUSB0 nejde otevřít (je připojený? nepoužívá ho jiný program?)"},
        {CommError::portSetup("/dev/ttyS0"), CommError::Kind::PortSetup,
         "Port /dev/ttyS0 nejde nastavit"},
        {CommError::socket("socket"), CommError::Kind::Socket, "Síťová chyba: socket"},
        {CommError::host("plc.local"), CommError::Kind::Host, "Adresa plc.local nejde najít"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.kind(), c.kind);
        // Reads the text through the base class as well, since a handler that catches Error must
        // show the same message.
        const Error& base = c.error;
        EXPECT_STREQ(base.what(), c.text);
    }
}

TEST(ResolveAddressTest, DottedAddressesNamesAndFailures) {
    const auto loopback = resolveAddress("127.0.0.1", 502);
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->sin_family, AF_INET);
    // The port is stored in network byte order, ready for the socket calls.
    EXPECT_EQ(loopback->sin_port, htons(502));
    EXPECT_EQ(dotted(*loopback), "127.0.0.1");
    EXPECT_EQ(dotted(*resolveAddress("10.1.2.3", 1)), "10.1.2.3");

    const auto localhost = resolveAddress("localhost", 7);
    ASSERT_TRUE(localhost) << "localhost resolves through the system resolver";
    EXPECT_EQ(ntohl(localhost->sin_addr.s_addr) >> 24, 127u);

    // An IPv6 address has no IPv4 form; the resolver answers it without asking the network.
    EXPECT_FALSE(resolveAddress("::1", 1));
}

TEST(SocketTimeoutTest, SplitsMillisecondsIntoSecondsAndMicroseconds) {
    // 1500 ms splits into 1 whole second and a rest of 500 ms, which is 500 * 1000 = 500000
    // microseconds.
    const timeval t = socketTimeout(1500);
    EXPECT_EQ(t.tv_sec, 1);
    EXPECT_EQ(t.tv_usec, 500000);
}

TEST(UdpSocketTest, ExchangesDatagramsOnLoopbackAndKnowsTheSender) {
    // Port 0 lets the system choose, so localPort has to report the real number, which the sends
    // and checks below rely on.
    UdpSocket a(0, 1000, "127.0.0.1");
    UdpSocket b(0, 1000, "127.0.0.1");
    ASSERT_NE(a.localPort(), 0);
    timeval timeout;
    socklen_t length = sizeof timeout;
    // Reads the option back from the kernel: the 1000 ms given to the constructor must appear as a
    // receive time-out of 1 s.
    ASSERT_EQ(getsockopt(a.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, &length), 0);
    EXPECT_EQ(timeout.tv_sec, 1);

    const std::vector<std::uint8_t> payload{1, 2, 3, 0x68};
    ASSERT_TRUE(a.sendTo(*resolveAddress("127.0.0.1", b.localPort()), payload));
    const auto received = b.receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->bytes, payload);
    // The sender's port is the one a is bound to, so an answer sent to received->from would reach
    // a.
    EXPECT_EQ(ntohs(received->from.sin_port), a.localPort());
    EXPECT_EQ(dotted(received->from), "127.0.0.1");
}

TEST(UdpSocketTest, SilentPeerGivesNothingAfterTheTimeout) {
    UdpSocket socket(0, 150, "127.0.0.1");
    const auto start = std::chrono::steady_clock::now();
    // A time-out is an ordinary empty result here, not an exception, unlike the read time-out of
    // TcpSocket.
    EXPECT_FALSE(socket.receive());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST(UdpSocketTest, APortInUseIsReportedAndNothingStaysOpen) {
    // Stays alive for the whole test, which keeps its port taken while the second socket tries to
    // bind it.
    UdpSocket holder(0, 100, "127.0.0.1");
    const std::uint16_t port = holder.localPort();
    try {
        UdpSocket second(port, 100, "127.0.0.1");
        FAIL() << "a second socket took the port";
    } catch (const CommError& error) {
        EXPECT_EQ(error.kind(), CommError::Kind::Socket);
        EXPECT_EQ(std::string(error.what()),
                  "Síťová chyba: port " + std::to_string(port) +
                      " je obsazený jiným programem – zvol jiný, od 1024 výš");
    }
    // An address that does not resolve also fails in the constructor, so no half-built socket
    // reaches the caller.
    EXPECT_THROW(UdpSocket(0, 100, "not an address"), CommError);
}

// A port below 1024 refused to a user is no port in use; the tests may run as root, who is
// never refused, so the texts are checked by errno.
TEST(UdpSocketTest, BindFailuresTellAReservedPortFromOneInUse) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {EADDRINUSE, "port 59 je obsazený jiným programem – zvol jiný, od 1024 výš"},
        {EACCES, "port 59 smí otevřít jen správce počítače (porty pod 1024 jsou vyhrazené) – "
                 "zvol port od 1024 výš"},
        {EADDRNOTAVAIL, "port 59 nejde otevřít (adresa není k dispozici)"},
    };
    for (const auto& c : cases) {
        // The text depends only on the port and the errno value passed in, so no real bind has to
        // fail.
        EXPECT_EQ(UdpSocket::bindFailureText(59, c.error), c.text);
    }
}

} // namespace
} // namespace tarvik
