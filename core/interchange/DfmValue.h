#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tarvik {

struct DfmValue;

/// The properties of an object or of a collection item, keyed by property path (dots included).
using DfmProperties = std::map<std::string, DfmValue>;

/// A bare identifier (True, clRed, taCenter); never equal to a string of the same text.
struct DfmIdent {
    std::string text;
    bool operator==(const DfmIdent&) const = default;
};

/// Identifiers in square brackets.
struct DfmSet {
    std::vector<std::string> members;
    bool operator==(const DfmSet&) const = default;
};

/// One property value of form text. Doubles compare by IEEE equality, so a NaN equals nothing.
struct DfmValue {
    enum class Kind { integer, real, string, ident, set, list, collection, binary };
    using List = std::vector<DfmValue>;
    using Collection = std::vector<DfmProperties>;
    using Bytes = std::vector<std::uint8_t>;
    using Payload =
        std::variant<std::int64_t, double, std::string, DfmIdent, DfmSet, List, Collection, Bytes>;

    Payload payload;

    static DfmValue integer(std::int64_t value) { return {Payload(value)}; }
    static DfmValue real(double value) { return {Payload(value)}; }
    static DfmValue string(std::string text) { return {Payload(std::move(text))}; }
    static DfmValue ident(std::string text) { return {Payload(DfmIdent{std::move(text)})}; }
    static DfmValue set(std::vector<std::string> members) {
        return {Payload(DfmSet{std::move(members)})};
    }
    static DfmValue list(List items) { return {Payload(std::move(items))}; }
    static DfmValue collection(Collection items) { return {Payload(std::move(items))}; }
    static DfmValue binary(Bytes bytes) { return {Payload(std::move(bytes))}; }

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    /// The payload when the value is of that kind, else nullptr.
    template <typename T> const T* as() const { return std::get_if<T>(&payload); }

    bool operator==(const DfmValue&) const = default;
};

} // namespace tarvik
