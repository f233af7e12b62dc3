#pragma once

#include "catalog/ResolvedPins.h"
#include "project/QvnModule.h"

#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvik {

class BlockCatalog;
class PlcProfiles;

/// The resolved pins of placed blocks on one catalog, profile and profile table, without their
/// help texts: worked out once per block element and kept once per distinct set, as blocks of
/// one type mostly have equal pins. A compilation and a project check of the same project can
/// share one, so that neither resolves the pins of a block the other has resolved.
///
/// An element's pins are taken as they were when first asked for; the elements asked about are
/// kept alive with the cache, so that no address stands for another element later.
class ResolvedPinCache {
public:
    ResolvedPinCache(const BlockCatalog& catalog, std::string profile, const PlcProfiles& profiles);

    /// Whether pins resolved on that catalog, profile and table are the ones kept here.
    bool resolvesFor(const BlockCatalog& catalog, std::string_view profile,
                     const PlcProfiles& profiles) const;

    /// BlockCatalog::resolvedPins() of the block with empty help texts, valid as long as the
    /// cache.
    const ResolvedPins& pins(const QvnModule& module);

private:
    /// Orders pin sets by everything kept of them.
    struct PinSetOrder {
        bool operator()(const ResolvedPins& a, const ResolvedPins& b) const;
    };
    struct Element {
        XmlNodePtr node;
        const ResolvedPins* pins = nullptr;
    };

    const BlockCatalog& m_catalog;
    std::string m_profile;
    const PlcProfiles& m_profiles;
    std::set<ResolvedPins, PinSetOrder> m_pinSets;
    /// Where the entries of `m_elements` live, given back all at once: a large project has an
    /// entry for every block.
    std::pmr::monotonic_buffer_resource m_memory;
    std::pmr::unordered_map<const XmlNode*, Element> m_elements{&m_memory};
};

} // namespace tarvik
