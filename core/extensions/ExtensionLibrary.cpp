// The registry of installed extension packages: install and look-ups.
#include "extensions/ExtensionLibrary.h"

#include "catalog/BlockCatalog.h"
#include "extensions/PackageCheck.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace tarvik {

ExtensionLibrary::ExtensionLibrary() = default;
ExtensionLibrary::~ExtensionLibrary() = default;

ExtensionLibrary& ExtensionLibrary::shared() {
    static ExtensionLibrary library;
    return library;
}

ExtensionLibrary::State ExtensionLibrary::build(const std::vector<ExtensionPackage>& packages,
                                                const BlockCatalog& catalog) {
    State state;
    for (const ExtensionPackage& package : packages) {
        state.packages[package.manifest.id] = std::make_shared<const ExtensionPackage>(package);
    }
    std::vector<const ExtensionPackage*> sorted;
    for (const ExtensionPackage& package : packages) {
        sorted.push_back(&package);
    }
    std::ranges::stable_sort(sorted, [](const ExtensionPackage* a, const ExtensionPackage* b) {
        return a->manifest.id < b->manifest.id;
    });

    std::set<std::string, std::less<>> names;
    std::unordered_set<std::string, GuidHash, GuidEqual> guids;
    for (const ExtensionPackage* package : sorted) {
        PackageCheck check = checkPackage(*package, catalog);
        // Several copies of one id: the problems go with the copy that package() answers,
        // the last one given, which the stable sort also puts last.
        state.problems[package->manifest.id] = check.problems;
        if (!check.problems.empty() || !check.library || !package->macros) {
            continue;
        }
        const auto library = std::make_shared<const std::vector<std::uint8_t>>(
            package->libraryData().value_or(std::vector<std::uint8_t>{}));
        for (const ExtensionBlock& block : *package->macros) {
            if (names.contains(block.name) || guids.contains(block.guid)) {
                continue;
            }
            names.insert(block.name);
            guids.insert(block.guid);
            const MacroInterface& interface = check.interfaces.at(block.name);
            Template::PinTexts help;
            Template::PinTexts defaults;
            if (block.help) {
                help.insert(block.help->begin(), block.help->end());
            }
            if (block.defaults) {
                defaults.insert(block.defaults->begin(), block.defaults->end());
            }
            Registered entry{.blockTemplate = Template{.name = block.name,
                                                       .guid = block.guid,
                                                       .title = block.title,
                                                       .description = block.description,
                                                       .category = block.category,
                                                       .inputs = interface.inputs,
                                                       .params = interface.params,
                                                       .outputs = interface.outputs,
                                                       .help = std::move(help),
                                                       .defaults = defaults,
                                                       .plus = false,
                                                       // The macro pages come from the library.
                                                       .build = [](MacroBuilder&) {},
                                                       .addon = package->manifest.id,
                                                       .library = std::nullopt},
                             .library = library,
                             .pins = std::make_shared<const PinPlan>(
                                 PinPlan{.interface = interface, .defaults = std::move(defaults)})};
            state.registered.push_back(std::move(entry));
        }
    }
    for (const Registered& entry : state.registered) {
        BlockDef def = entry.blockTemplate.blockDef();
        def.addon = entry.blockTemplate.addon;
        state.byGuid.emplace(def.guid, state.defs->size());
        state.defs->push_back(std::move(def));
    }
    return state;
}

void ExtensionLibrary::install(const std::vector<ExtensionPackage>& packages,
                               const BlockCatalog& catalog) {
    // Checking reads the libraries as projects, which takes the lock: it runs before.
    State next = build(packages, catalog);
    {
        std::lock_guard guard(m_lock);
        m_retiredDefs.push_back(std::move(m_state.defs));
        std::swap(m_state, next);
        ++m_generation;
    }
    // The replaced tables are freed here, after the lock: readers wait for the swap alone.
}

std::shared_ptr<const ExtensionPackage> ExtensionLibrary::package(std::string_view id) {
    std::lock_guard guard(m_lock);
    const auto found = m_state.packages.find(id);
    return found != m_state.packages.end() ? found->second : nullptr;
}

std::vector<std::shared_ptr<const ExtensionPackage>> ExtensionLibrary::allPackages() {
    std::lock_guard guard(m_lock);
    std::vector<std::shared_ptr<const ExtensionPackage>> result;
    for (const auto& [id, package] : m_state.packages) {
        result.push_back(package);
    }
    return result;
}

std::vector<ExtensionLibrary::Problem> ExtensionLibrary::problems(std::string_view id) {
    std::lock_guard guard(m_lock);
    const auto found = m_state.problems.find(id);
    return found != m_state.problems.end() ? found->second : std::vector<Problem>{};
}

std::vector<BlockDef> ExtensionLibrary::blockDefs() {
    std::lock_guard guard(m_lock);
    return *m_state.defs;
}

std::optional<BlockDef> ExtensionLibrary::lockingDefinition(std::string_view guid) {
    std::lock_guard guard(m_lock);
    const BlockDef* def = definition(guid);
    return def != nullptr ? std::optional(*def) : std::nullopt;
}

std::optional<BuiltinMacros::Template> ExtensionLibrary::templateNamed(std::string_view name) {
    std::lock_guard guard(m_lock);
    for (const Registered& entry : m_state.registered) {
        if (entry.blockTemplate.name == name) {
            Template t = entry.blockTemplate;
            t.library = *entry.library;
            return t;
        }
    }
    return std::nullopt;
}

std::int64_t ExtensionLibrary::generation() {
    std::lock_guard guard(m_lock);
    return m_generation;
}

const BlockDef* ExtensionLibrary::definition(std::string_view guid) const {
    const auto found = m_state.byGuid.find(guid);
    return found != m_state.byGuid.end() ? &(*m_state.defs)[found->second] : nullptr;
}

std::optional<BuiltinMacros::Template> ExtensionLibrary::templateWithGUID(std::string_view guid) {
    const auto found = m_state.byGuid.find(guid);
    if (found == m_state.byGuid.end()) {
        return std::nullopt;
    }
    const Registered& entry = m_state.registered[found->second];
    Template t = entry.blockTemplate;
    t.library = *entry.library;
    return t;
}

std::shared_ptr<const ExtensionLibrary::PinPlan> ExtensionLibrary::pinPlan(std::string_view guid) {
    std::lock_guard guard(m_lock);
    const auto found = m_state.byGuid.find(guid);
    return found != m_state.byGuid.end() ? m_state.registered[found->second].pins : nullptr;
}

} // namespace tarvik
