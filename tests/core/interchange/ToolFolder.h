#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace tarvik {

/// A temporary folder in which a test hands our files to an independent Debian tool.
class ToolFolder {
public:
    explicit ToolFolder(std::string_view tag)
        : m_path(std::filesystem::temp_directory_path() /
                 ("tarvik-" + std::string(tag) + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ToolFolder() { std::filesystem::remove_all(m_path); }
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    /// The quoted path of a file in the folder, for a command line.
    std::string arg(std::string_view name) const { return "'" + (m_path / name).string() + "'"; }

    template <typename Bytes> void write(std::string_view name, const Bytes& bytes) const {
        std::ofstream(m_path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::string read(std::string_view name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// Runs the command in the folder; its exit status.
    int run(const std::string& command) const {
        return std::system(("cd '" + m_path.string() + "' && " + command).c_str());
    }

private:
    std::filesystem::path m_path;
};

} // namespace tarvik
