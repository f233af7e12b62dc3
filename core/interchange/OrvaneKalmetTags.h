#pragma once

#include "visualisation/OrvaneBinding.h"
#include "visualisation/OrvaneSignalSettings.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarvik {

/// The visualisation's tags as the older SCADA program Kalmet can take them: it knows only the
/// PLC's own signals, so tag references become signal bindings and every tag that has none
/// (internal, of a foreign device, missing) is reported once.
namespace OrvaneKalmetHMI {

/// One row of the tag table; a member of a user-type tag is named "tag.member".
struct Tag {
    std::string name;
    /// "kind" ("plc", "device", "internal" ...), "module", "pin", "station", "device".
    nlohmann::json source = nlohmann::json::object();
    std::optional<std::string> unit;
    std::optional<std::string> description;
    std::optional<double> k;
    std::optional<double> q;
    std::optional<int> precision;

    /// The PLC signal of a "plc" source with numeric module and pin; none for anything else.
    std::optional<OrvaneBinding> binding() const;
};

/// Rows by name, in ascending name order.
using TagTable = std::map<std::string, Tag>;
/// Driver label ("S7" or "Modbus") by device id.
using DeviceDrivers = std::unordered_map<std::string, std::string>;

/// The tags of a document, user-type tags expanded one level into their base-type members;
/// a later row replaces an earlier one of the same name.
TagTable tagTable(const nlohmann::json& document);
/// The label of every device with an id; of two with the same id the first counts.
DeviceDrivers deviceDrivers(const nlohmann::json& devices);

/// The tags whose references lost their value, each name once, in the order first met.
class TagLosses {
public:
    void internal(const std::string& name);
    void foreignDevice(const std::string& name, const std::string& label);
    void missing(const std::string& name);

    /// The report lines: internal tags, then foreign-device tags, then missing tags.
    std::vector<std::string> lines() const;

private:
    std::vector<std::string> m_internal;
    std::vector<std::pair<std::string, std::string>> m_foreign;
    std::vector<std::string> m_missing;
    std::unordered_set<std::string> m_seenInternal;
    std::unordered_set<std::string> m_seenForeign;
    std::unordered_set<std::string> m_seenMissing;
};

/// Turns tag names into PLC signal bindings against one tag table, noting the losses.
class TagResolver {
public:
    TagResolver(const TagTable& tags, const DeviceDrivers& drivers, TagLosses& losses)
        : m_tags(tags), m_drivers(drivers), m_losses(losses) {}

    /// The binding a tag name stands for; none (and a noted loss) when it has none.
    std::optional<OrvaneBinding> resolveTag(const std::string& name) const;
    /// The value with every {"tag": name} object replaced by the binding's object, or by
    /// {"unresolvedTag": name} when the tag has no binding.
    nlohmann::json resolveReferences(const nlohmann::json& value) const;
    /// A log's keys with "tag:" keys turned into value keys, those without a binding dropped.
    nlohmann::json resolveLogKeys(const nlohmann::json& keys) const;

private:
    const TagTable& m_tags;
    const DeviceDrivers& m_drivers;
    TagLosses& m_losses;
};

/// What the tags add to the PLC signals: the tag that names each signal and extra settings.
struct TagSignals {
    std::unordered_map<OrvaneBinding, Tag, OrvaneBindingHash> tagOf;
    std::vector<OrvaneSignalSettings> settings;
};

/// The first tag in name order names a signal and gives its settings; a tag's unit, scaling,
/// precision and description lay over the document's own entry for the signal. Tags on a
/// station add nothing.
TagSignals tagSignals(const TagTable& tags,
                      const std::vector<OrvaneSignalSettings>& documentSettings);

} // namespace OrvaneKalmetHMI

} // namespace tarvik
