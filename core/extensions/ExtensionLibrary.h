#pragma once

#include "catalog/ExtensionSource.h"
#include "extensions/ExtensionPackage.h"
#include "extensions/GuidOrder.h"
#include "macros/ExtensionTemplates.h"
#include "project/MacroPin.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// The registry of installed extension packages: every admitted block as a macro template and
/// a catalog definition, found by GUID (any letter case), by name and by extension id.
///
/// One lock guards everything. install() builds the new tables without it and holds it only
/// to swap them in, so readers see the whole old state or the whole new one. The lock is not
/// re-entrant, and reading a project takes it (refreshPins runs as a load step): nothing that
/// reads a project may run while it is held.
class ExtensionLibrary final : public ExtensionSource, public BuiltinMacros::ExtensionTemplates {
public:
    using Template = BuiltinMacros::Template;
    using Problem = ExtensionPackage::Problem;

    ExtensionLibrary();
    ~ExtensionLibrary() override;
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

    /// The process-wide library, created on first use.
    static ExtensionLibrary& shared();

    // ---- These take the lock themselves ----

    /// Replaces everything by the packages of the list, checked against the catalog's own
    /// blocks; never fails. A package with problems stays listed without blocks; a block whose
    /// name or GUID an earlier one (by package id, then list order) took is left out alone.
    void install(const std::vector<ExtensionPackage>& packages, const BlockCatalog& catalog);
    /// The package registered under exactly that id; nullptr when none is.
    std::shared_ptr<const ExtensionPackage> package(std::string_view id);
    /// Every registered package, in no particular order.
    std::vector<std::shared_ptr<const ExtensionPackage>> allPackages();
    /// What kept the blocks of the package with that id out at the last install; empty for a
    /// package that passed and for an unknown id.
    std::vector<Problem> problems(std::string_view id);
    /// A copy of the registered definitions, in registration order.
    std::vector<BlockDef> blockDefs();
    /// definition() between taking and releasing the lock.
    std::optional<BlockDef> lockingDefinition(std::string_view guid);
    /// The first registered template with exactly that name.
    std::optional<Template> templateNamed(std::string_view name) override;
    /// 0 at creation, one more after every install.
    std::int64_t generation();
    /// Brings the pins of the project's placed extension blocks to their installed template;
    /// true when any block changed. Takes the lock once per block, never while changing it.
    bool refreshPins(QvnProject& project);

    // ---- These are called with lock() held ----

    std::mutex& lock() override { return m_lock; }
    const std::vector<BlockDef>& defs() const override { return *m_state.defs; }
    /// The definition of the registered block with that GUID, in any letter case.
    const BlockDef* definition(std::string_view guid) const override;
    /// The template of the registered block with that GUID, in any letter case.
    std::optional<Template> templateWithGUID(std::string_view guid) override;

private:
    /// What refreshing placed blocks needs of a template, shared so that a look-up under the
    /// lock copies a pointer only.
    struct PinPlan {
        MacroInterface interface;
        Template::PinTexts defaults;
    };
    /// One registered block. Its template's library bytes are shared by the package's blocks
    /// and filled in only when the template is handed out.
    struct Registered {
        Template blockTemplate;
        std::shared_ptr<const std::vector<std::uint8_t>> library;
        std::shared_ptr<const PinPlan> pins;
    };
    struct State {
        std::map<std::string, std::shared_ptr<const ExtensionPackage>, std::less<>> packages;
        std::map<std::string, std::vector<Problem>, std::less<>> problems;
        std::vector<Registered> registered;
        /// Entry i is the definition of registered[i]; on the heap so that it outlives the
        /// install that replaces it.
        std::unique_ptr<std::vector<BlockDef>> defs = std::make_unique<std::vector<BlockDef>>();
        std::unordered_map<std::string, std::size_t, GuidHash, GuidEqual> byGuid;
    };

    static State build(const std::vector<ExtensionPackage>& packages, const BlockCatalog& catalog);
    std::shared_ptr<const PinPlan> pinPlan(std::string_view guid);

    std::mutex m_lock;
    State m_state;
    /// The definitions of earlier installs: a definition once handed out stays valid.
    std::vector<std::unique_ptr<std::vector<BlockDef>>> m_retiredDefs;
    std::int64_t m_generation = 0;
};

} // namespace tarvik
