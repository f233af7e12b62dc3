#include "comm/SharedSerialLine.h"

#include "comm/SerialPort.h"

#include <map>

namespace tarvik {

std::shared_ptr<SharedSerialLine> SharedSerialLine::open(const std::string& path, int baudRate,
                                                         bool evenParity) {
    static std::mutex registryLock;
    static std::map<std::string, std::weak_ptr<SharedSerialLine>> open;
    const std::lock_guard<std::mutex> guard(registryLock);
    if (std::shared_ptr<SharedSerialLine> line = open[path].lock()) {
        return line;
    }
    auto line = std::make_shared<SharedSerialLine>(
        std::make_unique<SerialPort>(path, baudRate, evenParity));
    open[path] = line;
    // Paths whose lines have all closed leave the table, so it stays as long as the port list.
    std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
    return line;
}

} // namespace tarvik
