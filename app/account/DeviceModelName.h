#pragma once

#include <filesystem>
#include <string>

namespace tarvik {

/// The computer's model name as the firmware reports it, NUL characters and spaces trimmed
/// from both ends; "Linux" when there is none or it is not UTF-8.
std::string deviceModelName(const std::filesystem::path& file = "/sys/class/dmi/id/product_name");

} // namespace tarvik
