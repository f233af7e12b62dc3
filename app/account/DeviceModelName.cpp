#include "account/DeviceModelName.h"

#include "FileBytes.h"

#include <QStringDecoder>

namespace tarvik {

std::string deviceModelName(const std::filesystem::path& file) {
    std::string bytes;
    if (FileBytes::read(file, bytes)) {
        return "Linux";
    }
    // The kernel ends the value with a line break; firmware pads it with NULs or spaces.
    const auto trimmed = [](char c) { return c == '\0' || c == ' ' || c == '\n'; };
    while (!bytes.empty() && trimmed(bytes.back())) {
        bytes.pop_back();
    }
    std::size_t start = 0;
    while (start < bytes.size() && trimmed(bytes[start])) {
        ++start;
    }
    bytes.erase(0, start);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size()))));
    if (bytes.empty() || utf8.hasError()) {
        return "Linux";
    }
    return bytes;
}

} // namespace tarvik
