#pragma once

#include "comm/SerialLine.h"

#include <string>
#include <vector>

namespace tarvik {

/// An open serial device in raw mode, 8 data bits, 1 stop bit, even parity or none.
class SerialPort : public SerialLine {
public:
    /// One listed serial device.
    struct Info {
        std::string path;
        std::string title;
        bool isUSB = false;
        bool operator==(const Info&) const = default;
    };

    /// Opens and configures the device; throws CommError and then leaves nothing open.
    SerialPort(const std::string& path, int baudRate, bool evenParity);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    std::vector<std::uint8_t> read(std::size_t maxBytes) override;
    long write(const std::vector<std::uint8_t>& bytes) override;
    void flush() override;

    void setDTR(bool on);
    void setRTS(bool on);

    const std::string& path() const { return m_path; }
    int fd() const { return m_fd; }

    /// Restarts boards with a native USB port into their boot loader; false when the port
    /// cannot be opened.
    static bool touch1200(const std::string& path);
    /// The reset pulse that puts ESP boards into their boot loader; false when the port cannot
    /// be opened.
    static bool resetESP(const std::string& path);
    /// The serial devices of this computer, USB adapters first.
    static std::vector<Info> list();
    /// Whether a device name looks like a USB serial adapter.
    static bool isUSB(const std::string& name);

private:
    void setModemLine(int line, bool on);

    std::string m_path;
    int m_fd;
};

} // namespace tarvik
