#include "comm/SerialPortList.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

struct Found {
    fs::path path;
    bool isUSB;
};

bool isBuiltInPortName(const std::string& name) {
    return name.size() > 4 && name.starts_with("ttyS") &&
           std::all_of(name.begin() + 4, name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace

SerialPortList::SerialPortList(fs::path devRoot, fs::path sysRoot)
    : m_devRoot(std::move(devRoot)), m_sysRoot(std::move(sysRoot)) {}

// The kernel creates ttyS0 to ttyS31 whether or not a UART exists; only ports with a device
// behind them and a known port type (sysfs "type" other than 0) are real.
bool SerialPortList::hasHardware(const std::string& name) const {
    const fs::path tty = m_sysRoot / "class" / "tty" / name;
    std::error_code error;
    if (!fs::exists(tty / "device", error)) {
        return false;
    }
    std::ifstream typeFile(tty / "type");
    int type = -1;
    if (!(typeFile >> type)) {
        return true;
    }
    return type != 0;
}

std::vector<SerialPort::Info> SerialPortList::list() const {
    std::vector<Found> found;
    std::set<fs::path> seen;
    const auto add = [&](const fs::path& path, bool isUSB) {
        if (seen.insert(path).second) {
            found.push_back({path, isUSB});
        }
    };
    std::error_code error;
    // Links named after the adapter; they point at the ttyUSB/ttyACM node (or another name
    // some drivers use), which is what the port is opened by.
    const fs::path byId = m_devRoot / "serial" / "by-id";
    for (fs::directory_iterator it(byId, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError) {
            continue;
        }
        if (target.is_relative()) {
            target = (byId / target).lexically_normal();
        }
        // A link can outlive its adapter for a moment after unplugging.
        if (fs::exists(target, linkError)) {
            add(target, true);
        }
    }
    std::vector<std::string> names;
    error.clear();
    for (fs::directory_iterator it(m_devRoot, error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
            add((m_devRoot / name).lexically_normal(), true);
        } else if (isBuiltInPortName(name) && hasHardware(name)) {
            add((m_devRoot / name).lexically_normal(), false);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.isUSB != b.isUSB) {
            return a.isUSB;
        }
        return a.path.filename().string() < b.path.filename().string();
    });
    std::vector<SerialPort::Info> infos;
    for (const Found& port : found) {
        const std::string path = port.path.string();
        infos.push_back({path, path, port.isUSB || SerialPort::isUSB(port.path.filename())});
    }
    return infos;
}

} // namespace tarvik
