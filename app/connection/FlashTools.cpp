/*
 * Finds flashing tools on disk by trying fixed places in order and returning the first executable
 * file. The Arduino packages under the user's home come first, newest version leading, and a
 * version without the tool gives way to the next older one. esptool and avrdude then fall back to
 * the given system folders, while other Arduino tools do not. Nothing is cached, so each call
 * looks at the disk again.
 */
#include "connection/FlashTools.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace tarvik::FlashTools {

namespace {

namespace fs = std::filesystem;

// It must stay relative: joining an absolute path with `/` would drop the home folder in front of
// it.
const fs::path arduinoPackages = ".arduino15/packages";

// Directories usually carry the execute permission too, so the check for a regular file has to
// come first. A missing path or a read error counts as no.
bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

/// Less when `a` sorts before `b` with runs of digits compared by value.
bool numericLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // With "4.10.0" and "4.9.1" the runs "10" and "9" meet, and the longer one is greater,
        // whereas plain text order would put "4.9.1" last.
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) {
                ++endA;
            }
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) {
                ++endB;
            }
            std::string_view runA = std::string_view(a).substr(i, endA - i);
            std::string_view runB = std::string_view(b).substr(j, endB - j);
            // Leading zeros go, so "07" equals "7", and a run of zeros only becomes empty. Length
            // and then text decide, so no run is too long for a number type.
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size();
            }
            if (runA != runB) {
                return runA < runB;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // One name has run out here; the one with less left sorts first, so "4.5" comes before
    // "4.5.1".
    return a.size() - i < b.size() - j;
}

} // namespace

std::vector<fs::path> systemFolders(const fs::path& home) {
    return {"/usr/bin", "/usr/local/bin", home / ".local/bin"};
}

std::vector<std::string> versionsNewestFirst(const fs::path& folder) {
    std::vector<std::string> entries;
    std::error_code error;
    // The error_code overloads keep a missing folder from throwing; the loop then does not run and
    // the list stays empty.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path().filename().string());
    }
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return numericLess(b, a); });
    return entries;
}

std::optional<fs::path> findEsptool(const fs::path& home, const std::vector<fs::path>& folders) {
    const fs::path versions = home / arduinoPackages / "esp32/tools/esptool_py";
    for (const std::string& version : versionsNewestFirst(versions)) {
        if (const fs::path tool = versions / version / "esptool"; isExecutableFile(tool)) {
            return tool;
        }
    }
    for (const fs::path& folder : folders) {
        // The folder order outweighs the name: "esptool.py" in the first folder wins over
        // "esptool" in the second.
        for (const char* name : {"esptool", "esptool.py"}) {
            if (isExecutableFile(folder / name)) {
                return folder / name;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::pair<fs::path, fs::path>> findAvrdude(const fs::path& home,
                                                         const std::vector<fs::path>& folders) {
    const fs::path versions = home / arduinoPackages / "arduino/tools/avrdude";
    for (const std::string& version : versionsNewestFirst(versions)) {
        if (const fs::path tool = versions / version / "bin/avrdude"; isExecutableFile(tool)) {
            // Tool and configuration come from the same version folder, so the two belong
            // together.
            return std::pair(tool, versions / version / "etc/avrdude.conf");
        }
    }
    for (const fs::path& folder : folders) {
        if (isExecutableFile(folder / "avrdude")) {
            return std::pair(folder / "avrdude", fs::path());
        }
    }
    return std::nullopt;
}

std::optional<fs::path> findArduinoTool(const fs::path& home, const std::string& folder,
                                        const std::string& executable) {
    const fs::path versions = home / arduinoPackages / "arduino/tools" / folder;
    for (const std::string& version : versionsNewestFirst(versions)) {
        if (const fs::path tool = versions / version / executable; isExecutableFile(tool)) {
            return tool;
        }
    }
    return std::nullopt;
}

} // namespace tarvik::FlashTools
