#pragma once

#include "catalog/ResolvedPins.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

class BlockCatalog;
class PlcProfiles;
struct BoardPinout;

/// A read-only index of one project's blocks and wires, built afresh for each check or
/// explanation: which output drives a pin, which pins an output feeds, what an unwired pin
/// holds, in which thread a block runs, and how sources are named in Czech.
///
/// A pin index is the position of the pin element on its side; a block's identifier is its
/// integer ID, 0 when missing. A wire from a block that no longer exists counts as no wire.
class ProjectFacts {
public:
    /// The block and output pin that drive a pin.
    struct Driver {
        QvnModule module;
        int output = 0;
        /// The driving block's identifier.
        std::int64_t moduleID = 0;
    };
    /// A pin an output feeds.
    struct Consumer {
        QvnModule module;
        int index = 0;
        bool isParam = false;
    };
    /// A block's program thread.
    struct Thread {
        std::string name;
        /// Milliseconds.
        double interval = 100;
    };

    /// The profile table is read for thread names and the board of the project's PROFILE.
    ProjectFacts(QvnProject project, const BlockCatalog& catalog, const PlcProfiles& profiles);

    QvnProject& project() { return m_project; }
    const BlockCatalog& catalog() const { return m_catalog; }
    const PlcProfiles& profiles() const { return m_profiles; }
    /// The root PROFILE, empty when missing.
    const std::string& profile() const { return m_profile; }
    /// The pin map of the board the project's profile names.
    const BoardPinout& board() const { return m_board; }

    /// The first block in document order with that identifier.
    std::optional<QvnModule> module(std::int64_t id) const;
    /// The driver of the block's pin `index` on the input or parameter side.
    std::optional<Driver> source(const QvnModule& module, int index, bool isParam) const;
    /// The same for the block with that identifier, for callers that hold it already.
    std::optional<Driver> source(std::int64_t moduleID, int index, bool isParam) const;
    /// The VALUE of an unwired pin read as a number ("," as "."; the whole text, no blanks);
    /// none when wired, when the pin does not exist or the text is no number.
    std::optional<double> constantValue(const QvnModule& module, int index, bool isParam) const;
    /// Every wired target of an output that still exists, in wire order.
    std::vector<Consumer> consumers(const QvnModule& module, int output) const;
    /// The THREAD_ID's name and interval from the profile, else "vlákno " + n and 100 ms.
    Thread thread(const QvnModule& module) const;
    /// The label of an output pin, else the index in decimal.
    std::string outputLabel(const QvnModule& module, int index) const;
    /// How an output reads when named as a value source ("proměnná „Start“", "C1.Q" ...).
    std::string outputText(const QvnModule& module, int pin) const;
    /// Where an input or parameter pin takes its value from: the source's output, a constant
    /// or the stored value, with " (negovaný)" for an inverted pin.
    std::string sourceText(const QvnModule& module, int index, bool isParam) const;
    /// The catalog type name, "?" for a GUID the catalog lacks.
    const std::string& typeName(const QvnModule& module) const;
    /// The catalog definition of the block's GUID, nullptr when the catalog lacks it.
    const BlockDef* definition(const QvnModule& module) const;
    /// Whether consumers() of the output would not be empty, without listing them.
    bool hasConsumers(std::int64_t moduleID, int output) const;
    /// The pins the block really has on the project's profile.
    ResolvedPins resolvedPins(const QvnModule& module) const;

    /// A pin element's VALUE as a number: "0" when missing, "," read as ".", the whole text.
    static std::optional<double> pinNumber(const XmlNode& pin);
    /// The element of pin `index` on a side, nullptr when there is none.
    static const XmlNode* pinElement(const QvnModule& module, PinKind kind, int index);

private:
    struct PinKey {
        std::int64_t module;
        std::int64_t pin;
        bool isParam;
        bool operator==(const PinKey&) const = default;
    };
    struct OutputKey {
        std::int64_t module;
        std::int64_t pin;
        bool operator==(const OutputKey&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const PinKey& key) const;
        std::size_t operator()(const OutputKey& key) const;
    };
    /// Hashes GUID texts and views of them alike.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct Wire {
        std::int64_t module;
        std::int64_t pin;
        bool isParam;
    };
    struct Source {
        std::int64_t module;
        std::int64_t output;
    };
    /// A block by its identifier, with its definition looked up when first asked: checks ask
    /// for the types of sources again and again, an explanation for a few blocks only.
    struct Entry {
        QvnModule module;
        mutable std::optional<const BlockDef*> def;
    };

    void addWires(const std::vector<QvnConnection>& wires, bool isParam);
    /// The catalog definition of a GUID, looked up in the catalog once per distinct text.
    const BlockDef* definition(std::string_view guid) const;

    QvnProject m_project;
    const BlockCatalog& m_catalog;
    const PlcProfiles& m_profiles;
    std::string m_profile;
    const BoardPinout& m_board;
    /// Where the entries of the indexes live, given back all at once: they hold an entry or
    /// two for every block and wire of the project.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_memory =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    std::pmr::unordered_map<std::int64_t, Entry> m_byID{m_memory.get()};
    std::pmr::unordered_map<PinKey, Source, KeyHash> m_sources{m_memory.get()};
    std::pmr::unordered_map<OutputKey, std::pmr::vector<Wire>, KeyHash> m_consumers{m_memory.get()};
    /// Catalog definitions by GUID as written: a project has many blocks of few types.
    mutable std::unordered_map<std::string, const BlockDef*, TextHash, std::equal_to<>> m_byGUID;
    /// Thread names and intervals by THREAD_ID: a check asks for the same few many times.
    mutable std::unordered_map<std::int64_t, Thread> m_threads;
};

} // namespace tarvik
