#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvik {

/// The process arguments split into "-Key value" settings for this launch and the files to open.
struct LaunchArguments {
    /// Key (without its "-") -> the text after it; the first occurrence of a key counts.
    std::map<std::string, std::string, std::less<>> values;
    /// Every other argument after the program path, in order.
    std::vector<std::string> files;

    /// An argument that begins with "-" and has a further argument after it names a setting
    /// whose value is that next argument; a trailing flag without a value sets nothing.
    static LaunchArguments parse(const std::vector<std::string>& arguments);
};

} // namespace tarvik
