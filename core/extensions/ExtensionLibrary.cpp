// The registry of installed extension packages: install and look-ups.
#include "extensions/ExtensionLibrary.h"

#include "catalog/BlockCatalog.h"
#include "extensions/PackageCheck.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace tarvik {

// Publishes an empty table and state, so look-ups before the first install() find nothing instead
// of a null pointer. The atomic holds a bare pointer, while m_tables owns the table.
ExtensionLibrary::ExtensionLibrary() {
    auto empty = std::make_unique<const Table>();
    m_table.store(empty.get(), std::memory_order_release);
    m_tables.push_back(std::move(empty));
    auto state = std::make_shared<State>();
    state->table = m_table.load(std::memory_order_relaxed);
    m_state.store(std::move(state), std::memory_order_release);
}

ExtensionLibrary::~ExtensionLibrary() = default;

ExtensionLibrary& ExtensionLibrary::shared() {
    static ExtensionLibrary library;
    return library;
}

// Makes the next state and its table without publishing either. Only packages that pass
// checkPackage() register blocks, but every id keeps its package and its problems, so a refused
// one can still be looked up.
std::pair<ExtensionLibrary::State, std::unique_ptr<const ExtensionLibrary::Table>>
ExtensionLibrary::build(const std::vector<ExtensionPackage>& packages,
                        const BlockCatalog& catalog) {
    State state;
    for (const ExtensionPackage& package : packages) {
        state.packages[package.manifest.id] = std::make_shared<const ExtensionPackage>(package);
    }
    std::vector<const ExtensionPackage*> sorted;
    for (const ExtensionPackage& package : packages) {
        sorted.push_back(&package);
    }
    // Ordering by id makes the winner of a clash between packages independent of the order in
    // which they were given.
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
        // Blocks need a package without problems, with a library and with a macro list; otherwise
        // it registers nothing.
        if (!check.problems.empty() || !check.library || !package->macros) {
            continue;
        }
        // One copy of the library bytes is shared by all blocks of the package. The stored
        // templates leave their library empty, and handedOut() fills it in.
        const auto library = std::make_shared<const std::vector<std::uint8_t>>(
            package->libraryData().value_or(std::vector<std::uint8_t>{}));
        for (const ExtensionBlock& block : *package->macros) {
            // The first block to take a name or GUID keeps it. If packages a and b both bring a
            // block called Pump, the one from a is registered and the one from b is skipped.
            if (names.contains(block.name) || guids.contains(block.guid)) {
                continue;
            }
            names.insert(block.name);
            guids.insert(block.guid);
            // at() throws if the check returned no interface under this block's name.
            const MacroInterface& interface = check.interfaces.at(block.name);
            Template::PinTexts help;
            Template::PinTexts defaults;
            if (block.help) {
                help.insert(block.help->begin(), block.help->end());
            }
            if (block.defaults) {
                defaults.insert(block.defaults->begin(), block.defaults->end());
            }
            // The members are initialised in the order written, so the template copies the
            // defaults before the pin plan moves them away.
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
                             .pins = PinPlan{.interface = interface,
                                             .defaults = std::move(defaults)}};
            state.registered.push_back(std::move(entry));
        }
    }
    // defs gets one entry for each registered block in the same order, so a position found in
    // byGuid is valid in both lists; registered() depends on this. The index is taken before
    // push_back, when the size is still the new entry's position.
    auto table = std::make_unique<Table>();
    for (const Registered& entry : state.registered) {
        BlockDef def = entry.blockTemplate.blockDef();
        def.addon = entry.blockTemplate.addon;
        table->byGuid.emplace(def.guid, table->defs.size());
        table->defs.push_back(std::move(def));
    }
    // The state points at the table without owning it. Moving the unique_ptr leaves the table at
    // its address, but the caller must keep it as long as the state is used.
    state.table = table.get();
    return {std::move(state), std::move(table)};
}

// Replaces the whole set of packages instead of adding to it, so a package left out of the list is
// gone afterwards. The lock keeps installs apart; the look-ups here do not take it.
void ExtensionLibrary::install(const std::vector<ExtensionPackage>& packages,
                               const BlockCatalog& catalog) {
    std::lock_guard guard(m_installing);
    // Checking reads the libraries as projects, which looks blocks up here: readers go on
    // with the published state meanwhile.
    auto [next, table] = build(packages, catalog);
    next.generation = snapshot()->generation + 1;
    const Table* published = table.get();
    // Earlier tables stay in m_tables, so pointers from definition() and references from defs()
    // remain valid after another install. The new table gets its owner before readers can reach
    // it.
    m_tables.push_back(std::move(table));
    // The release store pairs with the acquire loads in defs() and definition(). Between this
    // store and the next a reader may see the new table beside the old state, which is why
    // look-ups through a state use that state's own table.
    m_table.store(published, std::memory_order_release);
    m_state.store(std::make_shared<const State>(std::move(next)), std::memory_order_release);
}

// The snapshot keeps the map alive during the search, and the returned pointer keeps the package
// alive after a later install().
std::shared_ptr<const ExtensionPackage> ExtensionLibrary::package(std::string_view id) const {
    const auto current = snapshot();
    const auto found = current->packages.find(id);
    return found != current->packages.end() ? found->second : nullptr;
}

std::vector<std::shared_ptr<const ExtensionPackage>> ExtensionLibrary::allPackages() const {
    const auto current = snapshot();
    std::vector<std::shared_ptr<const ExtensionPackage>> result;
    for (const auto& [id, package] : current->packages) {
        result.push_back(package);
    }
    return result;
}

// An unknown id and a package without problems both give an empty list.
std::vector<ExtensionLibrary::Problem> ExtensionLibrary::problems(std::string_view id) const {
    const auto current = snapshot();
    const auto found = current->problems.find(id);
    return found != current->problems.end() ? found->second : std::vector<Problem>{};
}

// Copies the template and adds the library bytes to the copy, so the registered entry stays
// without them.
BuiltinMacros::Template ExtensionLibrary::handedOut(const Registered& entry) {
    Template t = entry.blockTemplate;
    t.library = *entry.library;
    return t;
}

// Compares names exactly, one entry after another; build() lets each name in once, so the first
// match is the only one.
std::optional<BuiltinMacros::Template> ExtensionLibrary::templateNamed(std::string_view name) {
    const auto current = snapshot();
    for (const Registered& entry : current->registered) {
        if (entry.blockTemplate.name == name) {
            return handedOut(entry);
        }
    }
    return std::nullopt;
}

std::optional<BuiltinMacros::Template> ExtensionLibrary::templateWithGUID(std::string_view guid) {
    const auto current = snapshot();
    const Registered* entry = registered(*current, guid);
    return entry != nullptr ? std::optional(handedOut(*entry)) : std::nullopt;
}

// The list belongs to the table current at the time of the call. After an install() the reference
// still shows the old blocks, so call again for the new ones.
const std::vector<BlockDef>& ExtensionLibrary::defs() const {
    return m_table.load(std::memory_order_acquire)->defs;
}

// Gives null for an unknown GUID; a pointer found earlier goes on describing the block as it was
// then.
const BlockDef* ExtensionLibrary::definition(std::string_view guid) const {
    const Table& table = *m_table.load(std::memory_order_acquire);
    const auto found = table.byGuid.find(guid);
    return found != table.byGuid.end() ? &table.defs[found->second] : nullptr;
}

// Rises by one with each install(), so a changed number tells a caller that its earlier look-ups
// may be out of date.
std::int64_t ExtensionLibrary::generation() const {
    return snapshot()->generation;
}

// Uses the table of the state passed in, not m_table, which may already be that of a newer
// install. The returned pointer lasts only as long as the state.
const ExtensionLibrary::Registered* ExtensionLibrary::registered(const State& state,
                                                                 std::string_view guid) {
    const auto found = state.table->byGuid.find(guid);
    return found != state.table->byGuid.end() ? &state.registered[found->second] : nullptr;
}

} // namespace tarvik
