/*
 * Tests the serial port without hardware. A pseudo-terminal pair stands in for the cable: the port
 * opens one end by path and the test reads and writes the other as the board. Port listing runs
 * against a made-up /dev and /sys tree in the temporary directory, whose paths are passed to the
 * list. Failures are checked for their kind and text and for descriptors left open.
 */
#include "comm/SerialPort.h"

#include "comm/CommError.h"
#include "comm/SerialPortList.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal pair: the port under test opens the slave side by its path, the test plays
// the board on the master side.
class PtyPair : public testing::Test {
protected:
    void SetUp() override {
        char name[256];
        // Both ends stay open until TearDown(), so the pair and its settings survive while ports
        // are opened and closed on the path in between.
        ASSERT_EQ(openpty(&m_board, &m_slave, name, nullptr, nullptr), 0);
        m_path = name;
    }
    void TearDown() override {
        ::close(m_board);
        ::close(m_slave);
    }

    int m_board = -1;
    int m_slave = -1;
    std::string m_path;
};

TEST_F(PtyPair, OpensRawAndExchangesBytesBothWays) {
    SerialPort port(m_path, 19200, true);
    EXPECT_EQ(port.path(), m_path);
    termios settings;
    ASSERT_EQ(tcgetattr(port.fd(), &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B19200);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // A pseudo-terminal keeps no parity setting, so only what it keeps is checked here.
    EXPECT_FALSE(settings.c_cflag & (PARODD | CSTOPB));
    EXPECT_TRUE(settings.c_cflag & CLOCAL);
    EXPECT_FALSE(settings.c_lflag & ICANON);
    // With VMIN 0 and VTIME 1 a read returns as soon as bytes arrive, or empty after a tenth of a
    // second.
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 1);
    EXPECT_EQ(fcntl(port.fd(), F_GETFL) & O_NONBLOCK, 0) << "reads block again";

    // Bytes that a cooked line would change (CR, ^C, ^D) pass untouched.
    const std::vector<std::uint8_t> frame{0x10, 0x0D, 0x03, 0x04, 0x69, 0x16};
    EXPECT_EQ(port.write(frame), 6);
    std::uint8_t received[16];
    ASSERT_EQ(::read(m_board, received, sizeof received), 6);
    EXPECT_EQ(std::vector<std::uint8_t>(received, received + 6), frame);

    // Three bytes are sent but two are asked for first. The third must stay queued for the next
    // read, which then returns one byte although eight were allowed.
    ASSERT_EQ(::write(m_board, "\x68\x03\x03", 3), 3);
    EXPECT_EQ(port.read(2), (std::vector<std::uint8_t>{0x68, 0x03})) << "at most as asked";
    EXPECT_EQ(port.read(8), (std::vector<std::uint8_t>{0x03}));
}

TEST_F(PtyPair, OpensAgainWithSettingsThePseudoTerminalCannotKeep) {
    // The parity is dropped by the device; a second opening with the same settings then asks
    // for nothing it can change.
    for (const bool evenParity : {true, true, false, true}) {
        // The sequence covers repeating a setting as well as changing it both ways. The byte sent
        // each time shows that the port works and did not merely open.
        SCOPED_TRACE(evenParity);
        SerialPort port(m_path, 19200, evenParity);
        EXPECT_EQ(port.write({0x10}), 1);
        std::uint8_t received = 0;
        EXPECT_EQ(::read(m_board, &received, 1), 1);
    }
    { SerialPort slower(m_path, 9600, true); }
    termios settings;
    // Read through the test's own descriptor after the port has closed, because the settings
    // belong to the device and not to the descriptor that made them.
    ASSERT_EQ(tcgetattr(m_slave, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B9600) << "a new speed still takes effect";
}

TEST_F(PtyPair, SilentLineReadsEmptyAfterATenthOfASecond) {
    SerialPort port(m_path, 9600, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(port.read(64).empty());
    const auto waited = std::chrono::steady_clock::now() - start;
    // The expected wait is 100 ms. The lower bound leaves room for timer rounding, the upper one
    // for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(80));
    EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST_F(PtyPair, FlushDiscardsPendingInput) {
    SerialPort port(m_path, 115200, false);
    ASSERT_EQ(::write(m_board, "stale", 5), 5);
    // Gives the bytes time to reach the port's input queue. If they arrived after the flush, the
    // read below would find them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.flush();
    EXPECT_TRUE(port.read(16).empty());
}

TEST_F(PtyPair, SetupFailuresNameThePathAndLeaveNothingOpen) {
    // dup() returns the lowest free descriptor number. If the failed constructor left its
    // descriptor open, the same call afterwards would give a higher number, for example 6 instead
    // of 5.
    const int before = ::dup(0);
    ::close(before);
    try {
        SerialPort port(m_path, 12345, false);
        FAIL() << "a baud rate the system has no speed for was accepted";
    } catch (const CommError& error) {
        // The path exists and opens, so the failure is one of setup. The missing device further
        // down fails earlier and is reported as PortOpen.
        EXPECT_EQ(error.kind(), CommError::Kind::PortSetup);
        EXPECT_EQ(std::string(error.what()), "Port " + m_path + " nejde nastavit");
    }
    const int after = ::dup(0);
    ::close(after);
    EXPECT_EQ(after, before) << "the descriptor of the failed port was closed";

    try {
        SerialPort port("/nonexistent/ttyUSB9", 9600, false);
        FAIL();
    } catch (const CommError& error) {
        EXPECT_EQ(error.kind(), CommError::Kind::PortOpen);
        EXPECT_EQ(error.detail(), "/nonexistent/ttyUSB9");
    }
}

TEST_F(PtyPair, BootLoaderManoeuvresOpenTheirOwnPort) {
    // Both functions take a path and open the port themselves, so no SerialPort may be needed
    // beforehand. A missing device is reported as false, not as an exception.
    EXPECT_TRUE(SerialPort::touch1200(m_path));
    EXPECT_TRUE(SerialPort::resetESP(m_path));
    EXPECT_FALSE(SerialPort::touch1200("/nonexistent/ttyACM0"));
    EXPECT_FALSE(SerialPort::resetESP("/nonexistent/ttyACM0"));
}

TEST(SerialPortTest, UsbNames) {
    for (const char* name : {"ttyUSB0", "ttyACM3", "cu.usbserial-1420", "cu.usbmodem14101",
                             "cu.wchusbserial1410", "cu.SLAB_USBtoUART"}) {
        EXPECT_TRUE(SerialPort::isUSB(name)) << name;
    }
    // "xttyUSB0" shows that the known prefixes count just at the start of the name.
    for (const char* name : {"ttyS0", "ttyAMA0", "xttyUSB0", "cu.Bluetooth-Incoming-Port"}) {
        EXPECT_FALSE(SerialPort::isUSB(name)) << name;
    }
}

// A fake /dev and /sys: USB adapters with and without by-id links, a driver with its own node
// name, and built-in ports with and without hardware.
class FakeDevices : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs side by side apart. Anything left by an
        // earlier run under the same name is removed before the tree is built.
        m_root = fs::path(testing::TempDir()) /
                 ("serial-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(dev() / "serial" / "by-id");
        fs::create_directories(sys() / "class" / "tty");
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path dev() const { return m_root / "dev"; }
    fs::path sys() const { return m_root / "sys"; }
    // An ordinary file takes the place of the device node, so listing has to work from names and
    // links without opening anything.
    void node(const std::string& name) const { std::ofstream(dev() / name).put('\0'); }
    void byId(const std::string& link, const std::string& target) const {
        // The link is relative to serial/by-id, so two steps up lead back to the fake /dev. The
        // target need not exist, which allows a dangling link.
        fs::create_symlink(fs::path("../..") / target, dev() / "serial" / "by-id" / link);
    }
    void builtIn(const std::string& name, const char* type) const {
        node(name);
        const fs::path tty = sys() / "class" / "tty" / name;
        fs::create_directories(tty);
        // A null type creates the class entry alone, without device directory or type file.
        if (type != nullptr) {
            fs::create_directories(tty / "device");
            std::ofstream(tty / "type") << type << "\n";
        }
    }

    fs::path m_root;
};

TEST_F(FakeDevices, ListsEachDeviceOnceUsbFirstAndOnlyRealBuiltInPorts) {
    node("ttyUSB1");
    node("ttyUSB0");
    node("ttyACM0");
    // The name does not start with a known USB prefix, so the by-id link below is what marks this
    // node as a USB port.
    node("ttyCH343USB0");
    node("tty0");
    node("null");
    // ttyUSB1 can now be found both by name and through its link, but must be listed once and
    // under its node path.
    byId("usb-FTDI_FT232R_A1-if00-port0", "ttyUSB1");
    byId("usb-Espressif_CH343-if00", "ttyCH343USB0");
    byId("usb-unplugged-if00", "ttyUSB7"); // a link left behind by an adapter just pulled
    builtIn("ttyS0", "4");
    builtIn("ttyS1", "0");     // the kernel's placeholder for a UART that is not there
    builtIn("ttyS2", nullptr); // no device behind it
    builtIn("ttyS10", "4");

    // The temporary directory may contain redundant parts, so the expected paths are normalised
    // before they are compared.
    const std::string d = dev().lexically_normal().string() + "/";
    const std::vector<SerialPort::Info> expected{
        {d + "ttyACM0", d + "ttyACM0", true}, {d + "ttyCH343USB0", d + "ttyCH343USB0", true},
        {d + "ttyUSB0", d + "ttyUSB0", true}, {d + "ttyUSB1", d + "ttyUSB1", true},
        {d + "ttyS0", d + "ttyS0", false},    {d + "ttyS10", d + "ttyS10", false},
    };
    EXPECT_EQ(SerialPortList(dev(), sys()).list(), expected);
}

TEST_F(FakeDevices, MissingDirectoriesGiveAnEmptyList) {
    // A missing tree is no error. The second check has the directories in place but with nothing
    // in them.
    EXPECT_TRUE(SerialPortList(m_root / "nothing", m_root / "nothing").list().empty());
    EXPECT_TRUE(SerialPortList(dev(), sys()).list().empty());
}

} // namespace
} // namespace tarvik
