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

LaunchMode chooseMode(const std::vector<std::string>& arguments) {
    using Kind = LaunchMode::Kind;
    if (contains(arguments, "-TarvikPrintAppearance")) {
        return flagOnly(Kind::printAppearance, "-TarvikPrintAppearance");
    }
    if (auto mode = modeWithArguments(arguments, "-TarvikRenderPNG", Kind::renderPage, 2)) {
        const std::size_t ticksIndex = *indexOf(arguments, "-TarvikRenderPNG") + 3;
        if (ticksIndex < arguments.size()) {
            if (auto ticks = parseDecimal(arguments[ticksIndex])) {
                // The page render cannot run backwards; a negative count runs no tick.
                mode->ticks = std::max<long long>(*ticks, 0);
            }
        }
        return *mode;
    }
    if (contains(arguments, "-TarvikTestLogoDrive")) {
        return flagOnly(Kind::testLogoDrive, "-TarvikTestLogoDrive");
    }
    struct Entry {
        std::string_view flag;
        Kind kind;
        std::size_t count;
    };
    static constexpr Entry modes[] = {
        {"-TarvikRenderLogo", Kind::renderLogo, 1},
        {"-TarvikRenderBoard", Kind::renderBoard, 2},
        {"-TarvikRenderBreadboard", Kind::renderBreadboard, 2},
        {"-TarvikTestBreadboardDevices", Kind::testBreadboardDevices, 2},
        {"-TarvikRenderBreadboardPlus", Kind::renderBreadboardPlus, 2},
        {"-TarvikRenderAIPanel", Kind::renderAIPanel, 1},
        {"-TarvikRenderScope", Kind::renderScope, 2},
    };
    for (const Entry& entry : modes) {
        if (auto mode = modeWithArguments(arguments, entry.flag, entry.kind, entry.count)) {
            // The AI panel's picture takes a project for the board beside it when one follows.
            const std::size_t project = *indexOf(arguments, entry.flag) + 2;
            if (entry.kind == Kind::renderAIPanel && project < arguments.size()) {
                mode->arguments.push_back(arguments[project]);
            }
            return *mode;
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

} // namespace tarvik
