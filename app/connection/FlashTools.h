#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

/// Where the outside flashing tools live: the board packages of the user's Arduino
/// installation, and for esptool and avrdude also the system's program folders.
namespace FlashTools {

/// The system folders searched for esptool and avrdude, in order.
std::vector<std::filesystem::path> systemFolders(const std::filesystem::path& home);
/// The entries of a folder of installed versions, newest first (digit runs compare as
/// numbers); none when the folder cannot be read.
std::vector<std::string> versionsNewestFirst(const std::filesystem::path& folder);

std::optional<std::filesystem::path> findEsptool(const std::filesystem::path& home,
                                                 const std::vector<std::filesystem::path>& folders);
/// The tool and its configuration file (empty for a system avrdude, which knows its own).
std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
findAvrdude(const std::filesystem::path& home, const std::vector<std::filesystem::path>& folders);
/// A tool of the Arduino board packages only (bossac, dfu-util).
std::optional<std::filesystem::path> findArduinoTool(const std::filesystem::path& home,
                                                     const std::string& folder,
                                                     const std::string& executable);

} // namespace FlashTools

} // namespace tarvik
