#include "comm/SerialPort.h"

#include "comm/CommError.h"
#include "comm/SerialPortList.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace tarvik {

namespace {

std::optional<speed_t> speedConstant(int baudRate) {
    static constexpr std::pair<int, speed_t> speeds[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& [rate, constant] : speeds) {
        if (rate == baudRate) {
            return constant;
        }
    }
    return std::nullopt;
}

/// Applies the line settings. A device that cannot hold part of them (a pseudo-terminal keeps
/// no parity) drops that part; once the rest is already in effect, as when such a device is
/// opened again with the same settings, the system refuses the request as a whole with
/// EINVAL. The line is then as usable as after the first opening, so the settings it kept
/// are compared instead: all of them but the parity must be as asked.
bool applySettings(int fd, const termios& wanted) {
    if (tcsetattr(fd, TCSANOW, &wanted) == 0) {
        return true;
    }
    termios kept;
    if (errno != EINVAL || tcgetattr(fd, &kept) != 0) {
        return false;
    }
    constexpr auto parity = static_cast<tcflag_t>(PARENB | PARODD);
    return kept.c_iflag == wanted.c_iflag && kept.c_oflag == wanted.c_oflag &&
           kept.c_lflag == wanted.c_lflag &&
           (kept.c_cflag & ~parity) == (wanted.c_cflag & ~parity) &&
           cfgetispeed(&kept) == cfgetispeed(&wanted) &&
           cfgetospeed(&kept) == cfgetospeed(&wanted) && kept.c_cc[VMIN] == wanted.c_cc[VMIN] &&
           kept.c_cc[VTIME] == wanted.c_cc[VTIME];
}

} // namespace

SerialPort::SerialPort(const std::string& path, int baudRate, bool evenParity)
    : m_path(path), m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (m_fd < 0) {
        throw CommError::portOpen(path);
    }
    // Opened without waiting for carrier; from here on reads and writes block again.
    fcntl(m_fd, F_SETFL, 0);
    termios settings;
    const std::optional<speed_t> speed = speedConstant(baudRate);
    bool ok = speed.has_value() && tcgetattr(m_fd, &settings) == 0;
    if (ok) {
        cfmakeraw(&settings);
        settings.c_cflag &=
            ~static_cast<tcflag_t>(CSIZE | CSTOPB | CREAD | PARENB | PARODD | CLOCAL);
        settings.c_cflag |= CS8 | CREAD | CLOCAL;
        if (evenParity) {
            settings.c_cflag |= PARENB;
        }
        // A read returns as soon as bytes are there, and empty after 0.1 s of silence.
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 1;
        ok = cfsetspeed(&settings, *speed) == 0 && applySettings(m_fd, settings);
    }
    if (!ok) {
        ::close(m_fd);
        throw CommError::portSetup(path);
    }
}

SerialPort::~SerialPort() {
    ::close(m_fd);
}

std::vector<std::uint8_t> SerialPort::read(std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes(maxBytes < 1 ? 1 : maxBytes);
    const ssize_t got = ::read(m_fd, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

long SerialPort::write(const std::vector<std::uint8_t>& bytes) {
    return static_cast<long>(::write(m_fd, bytes.data(), bytes.size()));
}

void SerialPort::flush() {
    tcflush(m_fd, TCIOFLUSH);
}

void SerialPort::setModemLine(int line, bool on) {
    ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

void SerialPort::setDTR(bool on) {
    setModemLine(TIOCM_DTR, on);
}

void SerialPort::setRTS(bool on) {
    setModemLine(TIOCM_RTS, on);
}

bool SerialPort::touch1200(const std::string& path) {
    try {
        SerialPort port(path, 1200, false);
        port.setDTR(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    } catch (const CommError&) {
        return false;
    }
}

bool SerialPort::resetESP(const std::string& path) {
    try {
        SerialPort port(path, 115200, false);
        port.setDTR(false);
        port.setRTS(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port.setRTS(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    } catch (const CommError&) {
        return false;
    }
}

std::vector<SerialPort::Info> SerialPort::list() {
    return SerialPortList().list();
}

bool SerialPort::isUSB(const std::string& name) {
    for (const char* marker : {"usbserial", "usbmodem", "wchusbserial", "SLAB"}) {
        if (name.find(marker) != std::string::npos) {
            return true;
        }
    }
    return name.starts_with("ttyUSB") || name.starts_with("ttyACM");
}

} // namespace tarvik
