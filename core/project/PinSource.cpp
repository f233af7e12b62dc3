#include "project/PinSource.h"

#include <charconv>
#include <string>
#include <string_view>

namespace tarvik {

namespace {

/// The pin address of a binding child, refused when the child is missing, an id is not an
/// integer or the block id is negative.
std::optional<InputSource> binding(const XmlNode& element, std::string_view childName) {
    auto link = element.child(childName);
    if (!link) {
        return std::nullopt;
    }
    auto moduleID = link->intAttribute("IN_MODULE_ID");
    auto pin = link->intAttribute("IN_PIN_ID");
    if (!moduleID || !pin || *moduleID < 0) {
        return std::nullopt;
    }
    return InputSource{*moduleID, *pin};
}

/// A range bound read as a number (optional "+", decimal fraction allowed), else the fallback.
double rangeBound(const XmlNode& link, std::string_view name, double fallback) {
    std::string stored = link.attribute(name).value_or("");
    std::string_view text = stored;
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    bool whole = !text.empty() && ec == std::errc() && end == text.data() + text.size();
    return whole ? value : fallback;
}

} // namespace

std::optional<InputSource> inputSource(const XmlNode& element) {
    return binding(element, "INPUT");
}

std::optional<ValueSource> valueSource(const XmlNode& element) {
    auto target = binding(element, "VALUE");
    if (!target || target->pin < 0) {
        return std::nullopt;
    }
    auto link = element.child("VALUE");
    return ValueSource{target->moduleID, target->pin, rangeBound(*link, "LOW", 0),
                       rangeBound(*link, "HIGH", 100)};
}

} // namespace tarvik
