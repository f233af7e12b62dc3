#pragma once

#include "project/PagePoint.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One CONNECTION element: a wire from an output pin (OUT_*) into an input or parameter pin (IN_*).
struct QvnConnection {
    /// A wire colour, each component 0...255.
    struct Color {
        int red = 0;
        int green = 0;
        int blue = 0;

        bool operator==(const Color&) const = default;
    };

    XmlNodePtr node;

    std::optional<std::int64_t> inModuleID() const { return node->intAttribute("IN_MODULE_ID"); }
    std::optional<std::int64_t> inPinID() const { return node->intAttribute("IN_PIN_ID"); }
    std::optional<std::int64_t> outModuleID() const { return node->intAttribute("OUT_MODULE_ID"); }
    std::optional<std::int64_t> outPinID() const { return node->intAttribute("OUT_PIN_ID"); }

    /// COLOR as 0x00BBGGRR ("$" hexadecimal, else decimal); none when absent, unreadable or the
    /// default-colour mark 0x20000000.
    std::optional<Color> color() const;
    /// Writes COLOR as "$BBGGRR"; none removes the first COLOR.
    void setColor(const std::optional<Color>& color);
    /// NAME; none when absent or empty.
    std::optional<std::string> name() const;
    /// The integer X, Y of the POINT children of POINTS; empty without POINTS.
    std::vector<PagePoint> points() const;
    /// Replaces the content of POINTS (appended when missing) with one POINT per point.
    void setPoints(const std::vector<PagePoint>& points);
};

} // namespace tarvik
