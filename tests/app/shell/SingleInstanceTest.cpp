/*
 * Checks how a second launch passes its files to the running program through a socket at a given
 * path. The receiver must be listening before a hand-over can succeed; the paths then arrive in a
 * signal on the receiver's event loop.
 */
#include "shell/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace tarvik {
namespace {

TEST(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheRunningOne) {
    QTemporaryDir dir;
    const QString name = dir.filePath("tarvik.socket");
    SingleInstance running(name);
    // Nobody answers yet: the launch goes on alone.
    EXPECT_FALSE(SingleInstance(name).handOff({"/tmp/a.jzt"}, 200));
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::filesReceived);

    // A non-ASCII letter and a space must survive the transfer unchanged.
    const QStringList files = {QString::fromUtf8("/home/žák/Semafor.jzt"), "/tmp/b c.qvn"};
    // The later launch blocks on its socket, so it runs beside this thread's event loop.
    auto handedOff =
        std::async(std::launch::async, [&] { return SingleInstance(name).handOff(files); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 60000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), files);
    EXPECT_TRUE(handedOff.get());

    // A launch without files must still reach the running program, as a signal with an empty list.
    auto empty = std::async(std::launch::async, [&] { return SingleInstance(name).handOff({}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 60000));
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
    EXPECT_TRUE(empty.get());
}

TEST(SingleInstanceTest, ASocketLeftByAnEndedProgramIsTakenOver) {
    QTemporaryDir dir;
    const QString name = dir.filePath("tarvik.socket");
    {
        // An ordinary file occupies the socket's path here, and listen() has to succeed despite
        // it.
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance running(name);
    EXPECT_TRUE(running.listen());
}

} // namespace
} // namespace tarvik
