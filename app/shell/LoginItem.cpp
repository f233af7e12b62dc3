#include "shell/LoginItem.h"

#include "AppData.h"
#include "AtomicFile.h"
#include "FileBytes.h"

#include <QCoreApplication>

#include <optional>

namespace tarvik {

namespace {

constexpr std::string_view group = "[Desktop Entry]";

/// One argument of an Exec line: quoted when it holds a character the line reserves, with the
/// quoted characters escaped, and percent signs doubled so that none reads as a field code.
std::string execArgument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    if (argument.find_first_of(reserved) == std::string_view::npos) {
        text = argument;
    } else {
        text = "\"";
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    std::string doubled;
    for (const char c : text) {
        doubled += c;
        if (c == '%') {
            doubled += '%';
        }
    }
    return doubled;
}

/// A text as the value of a key: the string escapes, which readers undo before the quoting.
std::string escapedValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::string execLine(std::string_view program) {
    return escapedValue(execArgument(program)) + " -" + std::string(LoginItem::launchKey) + " " +
           std::string(LoginItem::launchValue);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// The raw value of a key of the main group, none when the group or the key is missing.
std::optional<std::string> entryValue(const std::string& text, std::string_view key) {
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.starts_with('[')) {
            inGroup = line == group;
            continue;
        }
        const auto equals = line.find('=');
        if (inGroup && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key) {
            return std::string(trimmed(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

std::optional<std::string> fileText(const std::filesystem::path& path) {
    std::string text;
    if (FileBytes::read(path, text)) {
        return std::nullopt;
    }
    return text;
}

/// Ours: the entry starts a program with the launch flag of a login launch.
bool isOurs(const std::string& text) {
    const auto exec = entryValue(text, "Exec");
    const std::string flag =
        " -" + std::string(LoginItem::launchKey) + " " + std::string(LoginItem::launchValue);
    return exec && exec->ends_with(flag);
}

} // namespace

LoginItem::LoginItem(std::filesystem::path folder, std::string program)
    : m_folder(std::move(folder)), m_program(std::move(program)) {}

LoginItem LoginItem::forApplication() {
    return LoginItem(configHome() / "autostart",
                     QCoreApplication::applicationFilePath().toStdString());
}

bool LoginItem::enabled() const {
    const auto text = fileText(file());
    return text && isOurs(*text) && entryValue(*text, "Hidden") != "true";
}

std::error_code LoginItem::registerItem() const {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        return error;
    }
    return AtomicFile::write(file(), entryText(m_program));
}

std::error_code LoginItem::unregisterItem() const {
    const auto text = fileText(file());
    if (!text || !isOurs(*text)) {
        return {};
    }
    std::error_code error;
    std::filesystem::remove(file(), error);
    return error;
}

std::string LoginItem::entryText(std::string_view program) {
    return std::string(group) +
           "\n"
           "Type=Application\n"
           "Name=Tarvik SCADA server\n"
           "Comment=Spustí SCADA server projektu po přihlášení\n"
           "Exec=" +
           execLine(program) +
           "\n"
           "Terminal=false\n";
}

} // namespace tarvik
