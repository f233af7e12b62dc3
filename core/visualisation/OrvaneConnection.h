#pragma once

#include <string>

namespace tarvik {

/// The state of a live data source's connection as the pages show it.
struct OrvaneConnection {
    enum class Kind { disconnected, simulation, plc, logo };

    Kind kind = Kind::disconnected;
    /// Why it is disconnected; empty for the other kinds.
    std::string reason;

    static OrvaneConnection disconnected(std::string reason) {
        return {Kind::disconnected, std::move(reason)};
    }
    static OrvaneConnection simulation() { return {Kind::simulation, {}}; }
    static OrvaneConnection plc() { return {Kind::plc, {}}; }
    static OrvaneConnection logo() { return {Kind::logo, {}}; }

    bool operator==(const OrvaneConnection&) const = default;
};

} // namespace tarvik
