#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// What the remote-viewer hub sees of a running visualisation: its document, the messages it
/// sends to pages and its handling of a viewer's messages.
class OrvaneRemoteProvider {
public:
    virtual ~OrvaneRemoteProvider() = default;

    /// The current document bytes; none without a document.
    virtual std::optional<std::vector<std::uint8_t>> documentData() const = 0;
    /// The "load" message for a remote viewer.
    virtual std::string viewerLoadMessage() = 0;
    /// The "connection" message.
    virtual std::string connectionMessage() const = 0;
    /// The "values" message with every current value; none when there is nothing to report.
    virtual std::optional<std::string> valuesMessage() = 0;
    /// The "writable" message listing every key a page may write.
    virtual std::string writableKeysMessage() = 0;
    /// Handles a viewer's message like a page's, dropping anything meant for a window.
    virtual void receiveRemoteMessage(const nlohmann::json& message) = 0;
    /// True while a live data source is set.
    virtual bool hasSource() const = 0;
    /// Shelves an alarm until the moment (seconds since 1970).
    virtual void shelveAlarm(const std::string& id, double until) = 0;
};

} // namespace tarvik
