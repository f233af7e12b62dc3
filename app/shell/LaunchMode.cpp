#include "shell/LaunchMode.h"

#include "project/XmlNode.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tarvik {

namespace {

std::optional<std::size_t> indexOf(const std::vector<std::string>& arguments,
                                   std::string_view flag) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - arguments.begin());
}

bool contains(const std::vector<std::string>& arguments, std::string_view flag) {
    return indexOf(arguments, flag).has_value();
}

LaunchMode flagOnly(LaunchMode::Kind kind, std::string_view flag) {
    LaunchMode mode;
    mode.kind = kind;
    mode.flag = std::string(flag);
    return mode;
}

// The flag's mode with the arguments that follow it, when there are enough of them.
std::optional<LaunchMode> modeWithArguments(const std::vector<std::string>& arguments,
                                            std::string_view flag, LaunchMode::Kind kind,
                                            std::size_t count) {
    const auto index = indexOf(arguments, flag);
    if (!index || *index + count >= arguments.size()) {
        return std::nullopt;
    }
    LaunchMode mode = flagOnly(kind, flag);
    mode.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(*index + 1),
                          arguments.begin() + static_cast<std::ptrdiff_t>(*index + 1 + count));
    return mode;
}

struct Entry {
    std::string_view flag;
    LaunchMode::Kind kind;
    std::size_t count;
    /// The operands as the usage line names them.
    std::string_view operands;
};

// The modes in the order in which they are tried; the appearance line comes before them all.
constexpr Entry modes[] = {
    {"-TarvikRenderPNG", LaunchMode::Kind::renderPage, 2, "projekt výstup.png [průchody]"},
    {"-TarvikTestLogoDrive", LaunchMode::Kind::testLogoDrive, 0, ""},
    {"-TarvikRenderLogo", LaunchMode::Kind::renderLogo, 1, "výstup.png"},
    {"-TarvikRenderBoard", LaunchMode::Kind::renderBoard, 2, "projekt výstup.png"},
    {"-TarvikRenderBreadboard", LaunchMode::Kind::renderBreadboard, 2, "projekt výstup.png"},
    {"-TarvikTestBreadboardDevices", LaunchMode::Kind::testBreadboardDevices, 2,
     "projekt výstup.png"},
    {"-TarvikRenderBreadboardPlus", LaunchMode::Kind::renderBreadboardPlus, 2,
     "projekt výstup.png"},
    {"-TarvikRenderAIPanel", LaunchMode::Kind::renderAIPanel, 1, "výstup.png [projekt]"},
    {"-TarvikRenderScope", LaunchMode::Kind::renderScope, 2, "projekt výstup.png"},
};

LaunchMode chooseMode(const std::vector<std::string>& arguments) {
    using Kind = LaunchMode::Kind;
    if (contains(arguments, "-TarvikPrintAppearance")) {
        return flagOnly(Kind::printAppearance, "-TarvikPrintAppearance");
    }
    for (const Entry& entry : modes) {
        auto mode = modeWithArguments(arguments, entry.flag, entry.kind, entry.count);
        if (!mode) {
            continue;
        }
        // What may follow the operands: the page render's passes, the AI panel's project for
        // the board beside it.
        const std::size_t next = *indexOf(arguments, entry.flag) + entry.count + 1;
        if (entry.kind == Kind::renderPage && next < arguments.size()) {
            if (auto ticks = parseDecimal(arguments[next])) {
                // The page render cannot run backwards; a negative count runs no tick.
                mode->ticks = std::max<long long>(*ticks, 0);
            }
        }
        if (entry.kind == Kind::renderAIPanel && next < arguments.size()) {
            mode->arguments.push_back(arguments[next]);
        }
        return *mode;
    }
    // A flag given without its operands is passed over for a later complete mode; when none
    // runs, the launch was plainly meant for a mode and is not a windowed one.
    for (const Entry& entry : modes) {
        if (entry.count > 0 && contains(arguments, entry.flag)) {
            return flagOnly(Kind::missingOperands, entry.flag);
        }
    }
    return {};
}

} // namespace

LaunchMode LaunchMode::parse(const std::vector<std::string>& arguments) {
    LaunchMode mode = chooseMode(arguments);
    mode.startsServices = !contains(arguments, "-TarvikAccount") &&
                          !contains(arguments, "-TarvikTestProjectBreadboard") &&
                          !contains(arguments, "-TarvikCloudTest");
    return mode;
}

std::string LaunchMode::usage(std::string_view flag) {
    for (const Entry& entry : modes) {
        if (entry.flag == flag && entry.count > 0) {
            return "Použití: tarvik " + std::string(flag) + " " + std::string(entry.operands);
        }
    }
    return {};
}

} // namespace tarvik
