/*
 * Resolves a block's pins through the catalog on the first request and hands out the stored set
 * afterwards. pins() maps the element's address to a set that elements with equal pins share, as
 * judged by PinSetOrder. The catalog and profile table are held by reference and must outlive the
 * cache.
 */
#include "catalog/ResolvedPinCache.h"

#include "catalog/BlockCatalog.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvik {

ResolvedPinCache::ResolvedPinCache(const BlockCatalog& catalog, std::string profile,
                                   const PlcProfiles& profiles)
    : m_catalog(catalog), m_profile(std::move(profile)), m_profiles(profiles) {}

bool ResolvedPinCache::resolvesFor(const BlockCatalog& catalog, std::string_view profile,
                                   const PlcProfiles& profiles) const {
    // Catalog and table are compared by address, so an equal copy counts as a different one.
    return &catalog == &m_catalog && profile == m_profile && &profiles == &m_profiles;
}

// Sets that order neither way become one entry, so a field kept but not compared here would be
// lost. Help is not compared because pins() empties it first.
bool ResolvedPinCache::PinSetOrder::operator()(const ResolvedPins& a, const ResolvedPins& b) const {
    const auto pinOrder = [](const ResolvedPin& x, const ResolvedPin& y) {
        return std::tie(x.index, x.kind, x.type, x.label) <
               std::tie(y.index, y.kind, y.type, y.label);
    };
    const auto sideOrder = [&](const std::vector<ResolvedPin>& x,
                               const std::vector<ResolvedPin>& y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), pinOrder);
    };
    for (const auto side : {&ResolvedPins::inputs, &ResolvedPins::params, &ResolvedPins::outputs}) {
        if (sideOrder(a.*side, b.*side)) {
            return true;
        }
        if (sideOrder(b.*side, a.*side)) {
            return false;
        }
    }
    return false;
}

const ResolvedPins& ResolvedPinCache::pins(const QvnModule& module) {
    Element& known = m_elements[module.node.get()];
    // If resolving throws, the new entry keeps its null pins and the next call tries again.
    if (known.pins == nullptr) {
        ResolvedPins pins = m_catalog.resolvedPins(module, m_profile, &m_profiles);
        // Labels, indexes and types are read; the help texts would only fill memory.
        for (std::vector<ResolvedPin>* side : {&pins.inputs, &pins.params, &pins.outputs}) {
            for (ResolvedPin& pin : *side) {
                pin.help = std::string();
            }
        }
        known.node = module.node;
        // insert() returns the earlier equal set if there is one, and std::set never moves its
        // elements, so the stored address stays valid.
        known.pins = &*m_pinSets.insert(std::move(pins)).first;
    }
    return *known.pins;
}

} // namespace tarvik
