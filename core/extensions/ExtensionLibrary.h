#pragma once

#include "catalog/ExtensionSource.h"
#include "extensions/ExtensionPackage.h"
#include "extensions/GuidOrder.h"
#include "macros/ExtensionTemplates.h"
#include "project/MacroPin.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// The registry of installed extension packages: every admitted block as a macro template and
/// a catalog definition, found by GUID (any letter case), by name and by extension id.
///
/// Readers take no lock. Every install builds new tables and publishes them in one step, so a
/// reader sees the whole old state or the whole new one: the catalog's view (definitions and
/// their GUID index) through a plain atomic pointer, since every placed block of every project
/// is looked up there, and the rest through a shared snapshot. The catalog's views of earlier
/// installs are kept for the library's life: a definition once handed out stays valid.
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

    /// Replaces everything by the packages of the list, checked against the catalog's own
    /// blocks; never fails. A package with problems stays listed without blocks; a block whose
    /// name or GUID an earlier one (by package id, then list order) took is left out alone.
    /// Installs run one at a time.
    void install(const std::vector<ExtensionPackage>& packages, const BlockCatalog& catalog);
    /// The package registered under exactly that id; nullptr when none is.
    std::shared_ptr<const ExtensionPackage> package(std::string_view id) const;
    /// Every registered package, in no particular order.
    std::vector<std::shared_ptr<const ExtensionPackage>> allPackages() const;
    /// What kept the blocks of the package with that id out at the last install; empty for a
    /// package that passed and for an unknown id.
    std::vector<Problem> problems(std::string_view id) const;
    /// The first registered template with exactly that name.
    std::optional<Template> templateNamed(std::string_view name) override;
    /// The template of the registered block with that GUID, in any letter case.
    std::optional<Template> templateWithGUID(std::string_view guid) override;
    /// The definitions of the latest install, in registration order.
    const std::vector<BlockDef>& defs() const override;
    /// The definition of the registered block with that GUID, in any letter case.
    const BlockDef* definition(std::string_view guid) const override;
    /// 0 at creation, one more after every install.
    std::int64_t generation() const;
    /// Brings the pins of the project's placed extension blocks to their installed template;
    /// true when any block changed. Reads one install's templates throughout.
    bool refreshPins(QvnProject& project);

private:
    /// What refreshing placed blocks needs of a template.
    struct PinPlan {
        MacroInterface interface;
        Template::PinTexts defaults;
    };
    /// One registered block. Its template's library bytes are shared by the package's blocks
    /// and filled in only when the template is handed out.
    struct Registered {
        Template blockTemplate;
        std::shared_ptr<const std::vector<std::uint8_t>> library;
        PinPlan pins;
    };
    /// The catalog's view of one install: entry i of defs is the definition of registered[i].
    struct Table {
        std::vector<BlockDef> defs;
        std::unordered_map<std::string, std::size_t, GuidHash, GuidEqual> byGuid;
    };
    /// One install, never changed once published.
    struct State {
        std::map<std::string, std::shared_ptr<const ExtensionPackage>, std::less<>> packages;
        std::map<std::string, std::vector<Problem>, std::less<>> problems;
        std::vector<Registered> registered;
        const Table* table = nullptr;
        std::int64_t generation = 0;
    };

    static std::pair<State, std::unique_ptr<const Table>>
    build(const std::vector<ExtensionPackage>& packages, const BlockCatalog& catalog);
    std::shared_ptr<const State> snapshot() const { return m_state.load(std::memory_order_acquire); }
    /// The registered block with that GUID in the state; nullptr when none is.
    static const Registered* registered(const State& state, std::string_view guid);
    static Template handedOut(const Registered& entry);

    /// Serialises installs and guards m_tables.
    std::mutex m_installing;
    /// Every table ever published, the current one last.
    std::vector<std::unique_ptr<const Table>> m_tables;
    std::atomic<const Table*> m_table;
    std::atomic<std::shared_ptr<const State>> m_state;
};

} // namespace tarvik
