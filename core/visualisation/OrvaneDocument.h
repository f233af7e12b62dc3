#pragma once

#include "visualisation/OrvaneBinding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

/// A visualisation document: its JSON text as UTF-8 bytes, kept as it stands. Readers parse the
/// bytes when they need a section; text that is no JSON object reads as an empty object.
struct OrvaneDocument {
    using Bytes = std::span<const std::uint8_t>;

    /// Width and height of the page design area.
    struct DesignSize {
        std::int64_t width = 1280;
        std::int64_t height = 800;
        bool operator==(const DesignSize&) const = default;
    };

    std::vector<std::uint8_t> raw;

    bool operator==(const OrvaneDocument&) const = default;

    /// The bytes of a new document: one empty page "Stránka 1", version 1, 1280 x 800.
    static std::optional<std::vector<std::uint8_t>> empty();
    /// The top-level "version" when it is an integer, else 0.
    static std::int64_t version(Bytes raw);
    static DesignSize designSize(Bytes raw);
    /// The text "id" of each page that has one, in page order.
    static std::vector<std::string> pageIDs(Bytes raw);
    /// Every block pin binding ("module" and "pin" integers, no station) of a "binding" object
    /// anywhere in the pages, one per occurrence.
    static std::vector<OrvaneBinding> bindings(Bytes raw);
};

} // namespace tarvik
