#pragma once

#include "visualisation/OrvaneBinding.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

class OrvaneSource;

/// The periodic HTTP push of a visualisation: which values go to which endpoint how often, and
/// which of them the endpoint's answer may set.
struct OrvaneHttpConfig {
    /// One value sent under its name.
    struct Item {
        /// Always without a station.
        OrvaneBinding binding;
        std::string name;
        /// The answer may set the value.
        bool twoWay = false;

        bool operator==(const Item&) const = default;
    };

    /// The endpoint as the URL parser gives it back: the request goes to exactly the URL whose
    /// host was checked.
    std::string url;
    /// The endpoint's host name, lower-cased.
    std::string host;
    /// Seconds between requests; at least 5.
    double period = 10;
    /// Never empty.
    std::vector<Item> items;

    /// The most answer bytes read.
    static constexpr std::size_t maxReplyBytes = 65536;

    /// The document's enabled "http" section with an allowed endpoint and at least one item.
    static std::optional<OrvaneHttpConfig> fromDocument(std::span<const std::uint8_t> document);
    /// HTTPS anywhere; plain HTTP only to localhost, ".local" names and the private IPv4 ranges
    /// 10/8, 127/8, 192.168/16 and 172.16/12, written as four plain decimal numbers.
    static bool isAllowed(std::string_view url);

    /// The request body: every item's shown value (null when there is none) under its name,
    /// keys sorted, compact; "{}" should it not be writable.
    std::string body(const OrvaneSource& source) const;
    std::string
    body(const std::function<std::optional<double>(const OrvaneBinding&)>& valueOf) const;
    /// The finite numbers (never Booleans) the answer gives for two-way items, in item order.
    std::vector<std::pair<OrvaneBinding, double>> replyWrites(std::string_view answer) const;
};

} // namespace tarvik
