/*
 * Runs TcpSocket against real loopback peers and checks both the data it moves and the way it
 * fails. In most tests the lambda given to LoopbackServer plays the peer on the accepted
 * descriptor, while the test body drives the client side. The connect tests build raw sockets
 * instead, because they need a peer that refuses or stays silent. Failures are compared as full
 * Czech messages, and elapsed time tells a prompt failure from one that waited for the time-out.
 */
#include "comm/TcpSocket.h"

#include "comm/CommError.h"

#include "LoopbackServer.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarvik {
namespace {

using testing_support::awaitClose;
using testing_support::LoopbackServer;
using testing_support::readExactly;
using testing_support::writeAll;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The prefix is the one CommError::socket puts before its detail, so a test spells out only the
// detail.
std::string socketText(const std::string& text) {
    return "Síťová chyba: " + text;
}

// The Czech text a call throws, or "" when it did not throw a CommError.
template <typename Call> std::string commErrorOf(Call call) {
    // Catches CommError alone. Another exception type passes through and fails the test instead of
    // being mistaken for "no error".
    try {
        call();
    } catch (const CommError& error) {
        return error.what();
    }
    return "";
}

TEST(TcpSocketTest, SendsAndReceivesWholeArrays) {
    LoopbackServer echo([](int fd) {
        if (const auto request = readExactly(fd, 4)) {
            // The reply is the request reversed, so 1 2 3 4 comes back as 4 3 2 1 and cannot be
            // confused with the bytes that were sent.
            writeAll(fd, {request->rbegin(), request->rend()});
        }
        awaitClose(fd);
    });
    TcpSocket socket("127.0.0.1", echo.port(), 2000);
    // The peer has sent nothing yet, so receive(0) has to return without waiting for data. A stray
    // byte from the empty send would shift the four the peer reads and change its reply.
    socket.send({});
    EXPECT_TRUE(socket.receive(0).empty());
    socket.send({1, 2, 3, 4});
    EXPECT_EQ(socket.receive(4), (Bytes{4, 3, 2, 1}));
    socket.close();
}

TEST(TcpSocketTest, ConnectFailures) {
    // A bound port that does not listen refuses at once.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port stays 0 and bind picks a free port, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const auto start = Clock::now();
    // Refused at once, long before the minute the connection may take.
    EXPECT_EQ(commErrorOf([&] { TcpSocket("127.0.0.1", ntohs(address.sin_port), 60'000); }),
              socketText("127.0.0.1:" + port + " odmítl spojení"));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    ::close(holder);

    EXPECT_EQ(commErrorOf([] { TcpSocket("::1", 102, 100); }), "Adresa ::1 nejde najít");
}

TEST(TcpSocketTest, ConnectToAPeerThatNeverAnswersTimesOut) {
    // A listener whose accept queue is full drops further connection requests unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing here calls accept, so the filler connection below is enough to use up a backlog of
    // 0. It has to stay alive during the second attempt.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);
    const TcpSocket filler("127.0.0.1", port, 1000);

    const auto start = Clock::now();
    EXPECT_EQ(commErrorOf([&] { TcpSocket("127.0.0.1", port, 200); }),
              socketText("127.0.0.1:" + std::to_string(port) + " neodpovídá"));
    const auto waited = Clock::now() - start;
    // The lower bound, 20 ms under the 200 ms time-out, shows that the connect really waited. The
    // wide upper bound leaves room for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(180));
    EXPECT_LT(waited, std::chrono::seconds(30));
    ::close(listener);
}

TEST(TcpSocketTest, PeerClosingOrStayingSilentDuringARead) {
    // The peer leaves after 3 of the 5 bytes asked for; receive has to throw rather than return a
    // short array.
    LoopbackServer shortReply([](int fd) { writeAll(fd, {1, 2, 3}); });
    TcpSocket closing("127.0.0.1", shortReply.port(), 2000);
    EXPECT_EQ(commErrorOf([&] { closing.receive(5); }), socketText("protistrana ukončila spojení"));

    LoopbackServer silent([](int fd) { awaitClose(fd); });
    // The third argument limits reads as well as the connect, so 200 ms is also how long receive
    // waits here.
    TcpSocket quiet("127.0.0.1", silent.port(), 200);
    const auto start = Clock::now();
    EXPECT_EQ(commErrorOf([&] { quiet.receive(1); }), socketText("odpověď nepřišla včas"));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(180));
    EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST(TcpSocketTest, WritingToAGonePeerThrowsInsteadOfRaisingSigpipe) {
    LoopbackServer gone([](int) {});
    TcpSocket socket("127.0.0.1", gone.port(), 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Bytes block(65536, 0x55);
    std::string error;
    // The kernel can accept the first writes after the peer has gone, so one send proves nothing.
    // The loop goes on until a send fails, for at most 200 blocks of 64 KiB. An unhandled SIGPIPE
    // would end the whole test process here.
    for (int i = 0; i < 200 && error.empty(); ++i) {
        error = commErrorOf([&] { socket.send(block); });
    }
    EXPECT_EQ(error, socketText("protistrana ukončila spojení"));
}

TEST(TcpSocketTest, CloseWakesAReadBlockedInAnotherThreadAndClosesOnce) {
    LoopbackServer silent([](int fd) { awaitClose(fd); });
    int fd = -1;
    {
        // The 120 s time-out is twice the 60 s limit checked below, so a read that ends within the
        // limit was not ended by its time-out.
        TcpSocket socket("127.0.0.1", silent.port(), 120'000);
        fd = socket.fd();
        std::string error;
        const auto start = Clock::now();
        std::thread reader([&] { error = commErrorOf([&] { socket.receive(1); }); });
        // Gives the reader time to block in receive before the socket is closed under it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        socket.close();
        // The reader writes error without a lock, so it may be read only after the join.
        reader.join();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(60)) << "close woke the read";
        EXPECT_EQ(error, socketText("protistrana ukončila spojení"));
        socket.close();
        EXPECT_FALSE(commErrorOf([&] { socket.send({1}); }).empty()) << "closed stays closed";
    }
    // F_GETFD fails on a descriptor that is not open. The check stands outside the block because
    // the socket's destructor has to run first.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "released with the object";
}

} // namespace
} // namespace tarvik
