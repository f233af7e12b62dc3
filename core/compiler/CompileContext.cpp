#include "compiler/CompileContext.h"

#include "project/XmlNode.h"

#include <utility>

namespace tarvik {

CompileContext::CompileContext(QvnProject project, const BlockCatalog& catalog,
                               const PlcProfiles& profiles, std::string profile)
    : project(std::move(project)), catalog(catalog), profiles(profiles),
      profile(std::move(profile)) {}

std::optional<std::string> CompileContext::profileValue(std::string_view key) const {
    return profiles.value(key, profile);
}

std::int64_t CompileContext::profileInt(std::string_view key, std::int64_t fallback) const {
    const std::optional<std::string> text = profileValue(key);
    if (!text) {
        return fallback;
    }
    return parseDecimal(*text).value_or(fallback);
}

std::string CompileContext::canonicalProfile() const {
    return profiles.canonicalName(profile);
}

void CompileContext::indexFlat() {
    m_flatIndex.clear();
    m_outputs.assign(flat.size(), std::nullopt);
    m_flatIndex.reserve(flat.size());
    alloc.reserve(flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        m_flatIndex.try_emplace(flat[i].key, i);
    }
}

const FlatModule* CompileContext::flatModule(const ModuleKey& key) const {
    auto found = m_flatIndex.find(key);
    return found == m_flatIndex.end() ? nullptr : &flat[found->second];
}

std::optional<VarRef> CompileContext::variable(const ModuleKey& key, std::string_view out) const {
    auto table = alloc.find(key);
    if (table == alloc.end()) {
        return std::nullopt;
    }
    auto entry = table->second.find(out);
    if (entry == table->second.end()) {
        return std::nullopt;
    }
    return entry->second;
}

std::optional<VarRef> CompileContext::variable(const std::optional<Resolved>& source) const {
    if (!source || !source->isWire()) {
        return std::nullopt;
    }
    return variable(source->wire.key, source->wire.out);
}

const ResolvedPins& CompileContext::resolvedPins(const QvnModule& module) {
    auto found = m_resolvedPins.find(module.node.get());
    if (found == m_resolvedPins.end()) {
        found = m_resolvedPins
                    .emplace(module.node.get(), catalog.resolvedPins(module, profile, &profiles))
                    .first;
    }
    return found->second;
}

std::optional<std::size_t> CompileContext::flatPosition(const FlatModule& module) const {
    // Compared as addresses: only blocks that live in `flat` itself have a position.
    const std::less<const FlatModule*> before;
    if (flat.empty() || before(&module, flat.data()) ||
        !before(&module, flat.data() + flat.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(&module - flat.data());
}

const std::vector<BlockOutput>* CompileContext::knownOutputs(const FlatModule& module) const {
    const std::optional<std::size_t> at = flatPosition(module);
    if (!at || *at >= m_outputs.size() || !m_outputs[*at]) {
        return nullptr;
    }
    return &*m_outputs[*at];
}

const std::vector<BlockOutput>& CompileContext::keepOutputs(const FlatModule& module,
                                                            std::vector<BlockOutput> outputs) {
    const std::optional<std::size_t> at = flatPosition(module);
    if (!at || *at >= m_outputs.size()) {
        // A block from elsewhere (a copy) has no place in the table.
        return m_otherOutputs.emplace_back(std::move(outputs));
    }
    return m_outputs[*at].emplace(std::move(outputs));
}

} // namespace tarvik
