#pragma once

#include "visualisation/OrvaneAlarmMail.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {

/// What a page message asks of the window that shows the page; only the members of its kind
/// are filled in.
struct OrvaneHostEvent {
    enum class Kind {
        docChanged,
        openGraph,
        scriptError,
        alarmMail,
        reply,
        addVariable,
        saveFile,
        reveal,
        none,
        exit,
        addStation,
        boardUpload
    };

    Kind kind = Kind::none;
    /// docChanged: the new document bytes.
    std::vector<std::uint8_t> document;
    /// openGraph: the value keys.
    std::vector<std::string> keys;
    /// scriptError: the message; reply: the message text; saveFile: the file's text.
    std::string text;
    /// saveFile: the file name; addVariable: the element.
    std::string name;
    /// alarmMail.
    OrvaneAlarmMail mail;
    /// addVariable.
    std::int64_t module = 0;
    std::int64_t pin = 0;
    bool param = false;
    /// reveal: the file to show in the file browser.
    std::filesystem::path location;

    bool operator==(const OrvaneHostEvent&) const = default;

    static OrvaneHostEvent of(Kind kind) {
        OrvaneHostEvent event;
        event.kind = kind;
        return event;
    }
    static OrvaneHostEvent reply(std::string text) {
        OrvaneHostEvent event = of(Kind::reply);
        event.text = std::move(text);
        return event;
    }
};

} // namespace tarvik
