#pragma once

#include "interchange/DfmObject.h"
#include "interchange/KalmetImporter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarvik::KalmetImporter {

/// The state of one import: the signal table and its bindings, the report and what the
/// components collect on the way.
class Converter {
public:
    Converter(const std::vector<KalmetSignal>& table, std::map<std::int64_t, OrvaneBinding> map,
              Progress progress, std::size_t work);

    /// The work the progress counts for the objects below the root: one unit per object and one
    /// per item of its lists and collections, so that it moves inside a long object too.
    static std::size_t work(const DfmObject& root);

    /// The document of the root object; none when the progress callback stopped it.
    std::optional<nlohmann::json> convert(const DfmObject& root);

    OrvaneImportReport& report() { return m_report; }

private:
    struct Stopped {};

    void walk(const DfmObject& object, nlohmann::json& pages, nlohmann::json& elements,
              std::int64_t offsetX, std::int64_t offsetY);
    void walkChildren(const DfmObject& object, nlohmann::json& pages, nlohmann::json& elements,
                      std::int64_t offsetX, std::int64_t offsetY);
    /// One unit of work done; throws Stopped when the progress callback says so.
    void tick();
    std::optional<nlohmann::json> element(const DfmObject& object, std::int64_t offsetX,
                                          std::int64_t offsetY);
    void logger(const DfmObject& object);
    void reportMissing(std::int64_t id);
    nlohmann::json signalsList() const;

    /// The binding of the signal identifier in a property; a missing binding is reported.
    std::optional<OrvaneBinding> bound(const DfmValue* value);
    const KalmetSignal* signal(std::int64_t id) const;
    void bind(const DfmObject& object, const OrvaneBinding& binding, std::int64_t id);

    const std::vector<KalmetSignal>& m_signals;
    const std::map<std::int64_t, OrvaneBinding> m_map;
    std::map<std::int64_t, std::size_t> m_firstSignal;
    Progress m_progress;
    std::size_t m_work;
    std::size_t m_done = 0;
    OrvaneImportReport m_report{{}, 0, 0, true};
    /// Settings by module and pin, so that the list comes out in that order.
    std::map<std::pair<std::int64_t, int>, nlohmann::json> m_settings;
    std::set<std::int64_t> m_reportedSignals;
    nlohmann::json m_logging = nlohmann::json::array();
};

/// The binding as a document writes it: {"module", "pin"}.
nlohmann::json bindingJson(const OrvaneBinding& binding);

} // namespace tarvik::KalmetImporter
