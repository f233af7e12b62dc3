/*
 * Turns messages from the pages into actions on the host or into events for its owner. Each
 * message must be an object with a text "t"; it is offered to the device handler first and then
 * matched by type. Writes and presses are routed to a source, page requests become events, and the
 * rest goes to the historian, audit and report calls. Field helpers give none for a missing or
 * wrongly typed value, and a message lacking a field it needs ends as an event of kind none.
 */
#include "visualisation/OrvaneHost.h"

#include "visualisation/OrvaneJson.h"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace tarvik {

namespace {

using Kind = OrvaneHostEvent::Kind;

// Counted in characters as the user sees them, not in bytes, unlike the size limit below.
constexpr std::size_t maxNameCharacters = 120;
constexpr std::size_t maxSavedBytes = 49'999'999;
constexpr std::int64_t defaultHistoryPoints = 500;
constexpr std::int64_t maxHistoryPoints = 4000;

const nlohmann::json* field(const nlohmann::json& message, const char* key) {
    return OrvaneJson::member(message, key);
}

std::optional<std::string> textField(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = field(message, key);
    return value != nullptr ? OrvaneJson::text(*value) : std::nullopt;
}

std::optional<double> numberField(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = field(message, key);
    return value != nullptr ? OrvaneJson::number(*value) : std::nullopt;
}

/// A number taken as an integer: the fraction cut off towards zero, saturated to 64 bits.
std::optional<std::int64_t> integerField(const nlohmann::json& message, const char* key) {
    const auto number = numberField(message, key);
    if (!number || std::isnan(*number)) {
        return std::nullopt;
    }
    // 2^63, the first value above the 64-bit range, as the largest such integer has no exact
    // double. Casting a double outside the range is undefined, so the ends are compared first:
    // 12.9 gives 12, -3.7 gives -3 and 1e19 the largest integer, while -2^63 itself still fits and
    // is cast.
    constexpr double limit = 9223372036854775808.0;
    const double cut = std::trunc(*number);
    return cut >= limit    ? std::numeric_limits<std::int64_t>::max()
           : cut < -limit ? std::numeric_limits<std::int64_t>::min()
                          : static_cast<std::int64_t>(cut);
}

std::optional<bool> booleanField(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = field(message, key);
    return value != nullptr && value->is_boolean() ? std::optional(value->get<bool>())
                                                   : std::nullopt;
}

/// A list of texts; none for anything else, also a list holding something that is no text.
std::optional<std::vector<std::string>> textsField(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = field(message, key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const nlohmann::json& element : *value) {
        if (!element.is_string()) {
            // One wrong element spoils the whole list, so a caller does not work with part of what
            // was asked.
            return std::nullopt;
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

/// The first characters of a text as the user sees them: a cut never splits a letter from its
/// accent or an emoji from its modifier.
std::string firstCharacters(const std::string& text, std::size_t count) {
    // Boundaries are positions in UTF-16 units, so the cut is made in this string and not in the
    // UTF-8 text.
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return text;
    }
    characters->setText(unicode);
    std::int32_t end = characters->first();
    // Each step moves past one whole character: for "e" with a combining accent followed by "xy"
    // the boundaries are 0, 2, 3 and 4, and a count of 2 cuts at 3. Running out of characters
    // first returns the text unchanged.
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            return text;
        }
        end = next;
    }
    std::string cut;
    unicode.tempSubString(0, end).toUTF8String(cut);
    return cut;
}

OrvaneHostEvent none() {
    return OrvaneHostEvent::of(Kind::none);
}

} // namespace

std::int64_t OrvaneHost::nowMs() const {
    if (m_services.calls.now) {
        return m_services.calls.now();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

OrvaneHostEvent OrvaneHost::handleMessageText(std::string_view text) {
    const auto parsed = OrvaneJson::parse(text);
    return parsed ? handleMessage(*parsed) : none();
}

// The event is dropped: a write or a log entry still takes effect, but a reply or a request to the
// owner, such as "docChanged", goes no further.
void OrvaneHost::receiveRemoteMessage(const nlohmann::json& message) {
    handleMessage(message);
}

OrvaneHostEvent OrvaneHost::handleMessage(const nlohmann::json& message) {
    // A message may be a JSON text inside a JSON string; each round unwraps one level and the text
    // gets shorter, so this ends.
    if (message.is_string()) {
        return handleMessageText(message.get_ref<const std::string&>());
    }
    const auto type = textField(message, "t");
    if (!message.is_object() || !type) {
        return none();
    }
    // Must come before the program writes, as both share the types "write", "press" and "release":
    // the device handler claims keys starting with "dev:" and gives an empty optional for others,
    // which then reach programMessage.
    if (auto event = handleDeviceMessage(message)) {
        return std::move(*event);
    }
    if (*type == "write" || *type == "press" || *type == "release") {
        return programMessage(*type, message);
    }
    if (*type == "docChanged") {
        const auto doc = textField(message, "doc");
        if (!doc) {
            return none();
        }
        OrvaneHostEvent event = OrvaneHostEvent::of(Kind::docChanged);
        event.document.assign(doc->begin(), doc->end());
        return event;
    }
    if (*type == "openGraph") {
        OrvaneHostEvent event = OrvaneHostEvent::of(Kind::openGraph);
        // Missing keys, or a list with an element that is no text, give an event with an empty
        // list and do not cancel the message.
        event.keys = textsField(message, "keys").value_or(std::vector<std::string>{});
        return event;
    }
    if (*type == "saveFile") {
        auto name = textField(message, "name");
        auto text = textField(message, "text");
        // Text over the limit is refused whole and not cut, as a shortened file would be
        // incomplete; a long name is merely shortened.
        if (!name || !text || text->size() > maxSavedBytes) {
            return none();
        }
        OrvaneHostEvent event = OrvaneHostEvent::of(Kind::saveFile);
        event.name = firstCharacters(*name, maxNameCharacters);
        event.text = std::move(*text);
        return event;
    }
    if (*type == "addVariable") {
        auto element = textField(message, "element");
        const auto module = integerField(message, "module");
        const auto pin = integerField(message, "pin");
        if (!element || !module || !pin) {
            return none();
        }
        OrvaneHostEvent event = OrvaneHostEvent::of(Kind::addVariable);
        event.name = std::move(*element);
        event.module = *module;
        event.pin = *pin;
        event.param = booleanField(message, "param").value_or(false);
        return event;
    }
    if (*type == "exit") {
        return OrvaneHostEvent::of(Kind::exit);
    }
    if (*type == "addStation") {
        return OrvaneHostEvent::of(Kind::addStation);
    }
    if (*type == "boardUpload") {
        return OrvaneHostEvent::of(Kind::boardUpload);
    }
    if (*type == "scriptError") {
        OrvaneHostEvent event = OrvaneHostEvent::of(Kind::scriptError);
        event.text = textField(message, "message").value_or("");
        return event;
    }
    if (*type == "alarmMail") {
        auto alarm = textField(message, "alarm");
        auto text = textField(message, "text");
        if (!alarm || !text) {
            return none();
        }
        OrvaneHostEvent event = OrvaneHostEvent::of(Kind::alarmMail);
        event.mail = {std::move(*alarm), std::move(*text),
                      textField(message, "level").value_or("alarm"),
                      booleanField(message, "cleared").value_or(false), std::nullopt};
        return event;
    }
    return serviceMessage(*type, message);
}

OrvaneHostEvent OrvaneHost::programMessage(const std::string& type, const nlohmann::json& message) {
    const auto key = textField(message, "key");
    // Each step gives none when the one before failed, so an unreadable key or a station without a
    // source ends the message with no effect.
    const auto binding = key ? OrvaneBinding::fromKey(*key) : std::nullopt;
    const auto routed = binding ? route(*binding) : std::nullopt;
    if (!routed) {
        return none();
    }
    if (type == "write") {
        if (const auto value = numberField(message, "value")) {
            routed->source->write(routed->binding, *value);
        }
    } else if (type == "press") {
        routed->source->press(routed->binding);
    } else {
        routed->source->release(routed->binding);
    }
    return none();
}

OrvaneHostEvent OrvaneHost::serviceMessage(const std::string& type, const nlohmann::json& message) {
    const OrvaneServiceCalls& calls = m_services.calls;
    if (type == "logConfig") {
        const nlohmann::json* logs = field(message, "logs");
        const bool listed = logs != nullptr && calls.hasLogs && calls.hasLogs(*logs);
        // Once in use, the historian is also passed a configuration without logs, so an emptied
        // list still reaches it; before that, such a message does not open it.
        if (listed || m_historianUsed) {
            m_historianUsed = true;
            if (const auto opened = historian(); opened && calls.setLogs) {
                calls.setLogs(*opened, logs != nullptr ? *logs : nlohmann::json::array(), nowMs());
            }
        }
        return none();
    }
    if (type == "logValues") {
        const nlohmann::json* values = field(message, "v");
        if (!m_historianUsed || values == nullptr || !values->is_object()) {
            return none();
        }
        std::map<std::string, double> numbers;
        for (const auto& [key, value] : values->items()) {
            // Values that are no number are left out, and the rest is still recorded.
            if (const auto number = OrvaneJson::number(value)) {
                numbers.emplace(key, *number);
            }
        }
        const auto at = integerField(message, "at");
        if (const auto opened = historian(); opened && calls.record) {
            calls.record(*opened, numbers, at.value_or(nowMs()));
        }
        return none();
    }
    if (type == "historyQuery") {
        const auto id = textField(message, "id");
        const auto keys = textsField(message, "keys");
        const auto from = integerField(message, "from");
        const auto to = integerField(message, "to");
        if (!id || !keys || !from || !to) {
            return none();
        }
        // The number of points is held between 0 and 4000: 9000 gives 4000, -5 gives 0 and a
        // missing "max" gives 500, so the cast to int below cannot overflow.
        const std::int64_t most = std::clamp<std::int64_t>(
            integerField(message, "max").value_or(defaultHistoryPoints), 0, maxHistoryPoints);
        // Starts empty and is sent even so: a complete query is answered under its "id" also when
        // the historian is not in use or could not be opened.
        nlohmann::json series = nlohmann::json::object();
        if (m_historianUsed && calls.query) {
            if (const auto opened = historian()) {
                series = calls.query(*opened, *keys, static_cast<int>(most), *from, *to);
            }
        }
        return OrvaneHostEvent::reply(OrvaneJson::write(nlohmann::json{
            {"t", "history"}, {"id", *id}, {"series", std::move(series)}}).value_or("{}"));
    }
    if (type == "audit") {
        if (m_audit && calls.auditAppend) {
            calls.auditAppend(*m_audit, message);
        }
        return none();
    }
    if (type == "auditQuery") {
        if (m_audit && calls.auditQuery) {
            if (auto reply = calls.auditQuery(*m_audit, message)) {
                return OrvaneHostEvent::reply(std::move(*reply));
            }
        }
        return none();
    }
    static const char* const reportTypes[] = {"reportsList", "reportNow",  "reportFile",
                                              "openReports", "openReport", "alarmEvents"};
    // Checked against a fixed list, so an unknown type ends as an event of kind none and does not
    // reach the report call.
    if (std::find(std::begin(reportTypes), std::end(reportTypes), type) != std::end(reportTypes)) {
        return handleReportMessage(type, message);
    }
    return none();
}

OrvaneHostEvent OrvaneHost::handleReportMessage(const std::string& type,
                                                const nlohmann::json& message) {
    if (!m_services.calls.reportMessage) {
        return none();
    }
    // The host itself is passed along, so the call can reach its project and services.
    return m_services.calls.reportMessage(*this, type, message);
}

} // namespace tarvik
