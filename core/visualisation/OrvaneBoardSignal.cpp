/*
 * Translates between a board's raw values and the JSON that viewers exchange with the online
 * service. Outgoing, valuesMessage scales each raw value by its signal's k and q and files it
 * under the signal's key, and writableMessage lists the keys open to writing. Incoming, writes
 * finds the signal for each message's key and lets rawValue check and unscale the request. The
 * position in the signals list is the link to the board, so both directions need the same list in
 * the same order.
 */
#include "visualisation/OrvaneBoardSignal.h"

#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// The raw value a viewer's message asks the board to store at that signal; none when the
// message asks for nothing the signal allows.
std::optional<double> rawValue(const nlohmann::json& message, const OrvaneBoardSignal& signal) {
    const nlohmann::json* type = OrvaneJson::member(message, "t");
    const auto typeText = type != nullptr ? OrvaneJson::text(*type) : std::nullopt;
    if (!typeText) {
        return std::nullopt;
    }
    // A button stores raw 1 or 0 directly: neither the limits nor k and q are applied to it.
    if (*typeText == "press") {
        return 1.0;
    }
    if (*typeText == "release") {
        return 0.0;
    }
    if (*typeText != "write") {
        return std::nullopt;
    }
    const nlohmann::json* member = OrvaneJson::member(message, "value");
    const auto value = member != nullptr ? OrvaneJson::number(*member) : std::nullopt;
    // The limits belong to the shown value, so they are compared before unscaling; both ends are
    // allowed. With k = 2 and q = 5, a written 25 is checked as 25 and then becomes raw 10. A k of
    // 0 cannot be divided by, so the value then passes through as it stands, without q.
    if (!value || !std::isfinite(*value) || (signal.min && *value < *signal.min) ||
        (signal.max && *value > *signal.max)) {
        return std::nullopt;
    }
    // A value that only overflows once unscaled would reach the board as no number at all.
    const double raw = signal.k == 0 ? *value : (*value - signal.q) / signal.k;
    // For example, 1e300 with k = 1e-10 is finite itself but gives 1e310, beyond the range of a
    // double.
    return std::isfinite(raw) ? std::optional(raw) : std::nullopt;
}

} // namespace

nlohmann::json BoardWrite::toJson() const {
    return {{"i", i}, {"v", OrvaneJson::numberValue(v)}};
}

nlohmann::json OrvaneBoardSignal::toJson() const {
    nlohmann::json json{{"key", key},
                        {"k", OrvaneJson::numberValue(k)},
                        {"q", OrvaneJson::numberValue(q)},
                        {"writable", writable}};
    if (min) {
        json["min"] = OrvaneJson::numberValue(*min);
    }
    if (max) {
        json["max"] = OrvaneJson::numberValue(*max);
    }
    return json;
}

std::optional<std::string>
OrvaneBoardSignal::valuesMessage(std::span<const std::optional<double>> raw,
                                 std::span<const OrvaneBoardSignal> signals) {
    nlohmann::json entries = nlohmann::json::object();
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const OrvaneBoardSignal& signal = signals[i];
        // The signals decide the length: a raw list that is too short yields null for the rest,
        // and surplus raw values are ignored. With k = 2 and q = 5, raw 10 is shown as 25.
        const bool present = i < raw.size() && raw[i] && std::isfinite(*raw[i]);
        entries[signal.key] =
            present ? OrvaneJson::numberValue(*raw[i] * signal.k + signal.q) : nlohmann::json();
    }
    return OrvaneJson::write(nlohmann::json{{"t", "values"}, {"v", std::move(entries)}});
}

std::string OrvaneBoardSignal::writableMessage(std::span<const OrvaneBoardSignal> signals) {
    std::string text = R"({"t":"writable","keys":[)";
    bool first = true;
    for (const OrvaneBoardSignal& signal : signals) {
        if (!signal.writable) {
            continue;
        }
        // The comma goes before each key but the first, so skipped signals leave no gap and no
        // writable signal at all gives an empty array.
        text += first ? "\"" : ",\"";
        text += signal.key;
        text += '"';
        first = false;
    }
    return text + "]}";
}

std::vector<BoardWrite> OrvaneBoardSignal::writes(std::span<const nlohmann::json> messages,
                                                  std::span<const OrvaneBoardSignal> signals) {
    std::vector<BoardWrite> result;
    for (const nlohmann::json& message : messages) {
        const nlohmann::json* key = OrvaneJson::member(message, "key");
        const auto keyText = key != nullptr ? OrvaneJson::text(*key) : std::nullopt;
        if (!keyText) {
            continue;
        }
        const auto signal = std::find_if(signals.begin(), signals.end(),
                                         [&](const auto& s) { return s.key == *keyText; });
        if (signal == signals.end() || !signal->writable) {
            continue;
        }
        if (const auto raw = rawValue(message, *signal)) {
            // The distance from the start of the list is the plan index. Repeated writes to one
            // signal are all kept, in message order.
            result.push_back({static_cast<int>(signal - signals.begin()), *raw});
        }
    }
    return result;
}

} // namespace tarvik
