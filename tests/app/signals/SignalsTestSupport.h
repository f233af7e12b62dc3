#pragma once

#include "comm/LiveValues.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tarvik::test {

/// Live values of a few block outputs, as a simulation or a watched board gives them.
class FakeValues : public LiveValues {
public:
    std::map<std::pair<std::int64_t, int>, PinState> outputs;

    std::optional<PinState> outputValue(std::int64_t module, int output) const override {
        const auto found = outputs.find({module, output});
        return found != outputs.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<PinState> inputValue(std::int64_t, int, bool) const override {
        return std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

/// Places a block of that type on the page and names it. `id` replaces its ID attribute; none
/// removes it, the empty text keeps the one the project gave.
QvnModule addBlock(QvnProject& project, const char* type, const std::string& name,
                   const std::string& page = "List 1",
                   std::optional<std::string> id = std::string());

} // namespace tarvik::test
