#pragma once

#include "macros/ExtensionTemplates.h"
#include "macros/Template.h"
#include "project/CatalogView.h"
#include "project/PagePoint.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::BuiltinMacros {

/// The page attribute naming the template a macro page implements.
inline constexpr std::string_view macroAttribute = "TARVIK_MACRO";
/// The page attribute of a further macro page that came with a template's library.
inline constexpr std::string_view partAttribute = "TARVIK_MACRO_PART";

/// The six built-in templates, in palette order; built once, never changed.
std::span<const Template> templates();
/// The help texts of the C, R, Q and nQ pins every flip-flop shares.
const Template::PinTexts& flipFlopHelp();
/// Older names a TARVIK_MACRO mark may hold -> the template name.
const std::map<std::string, std::string, std::less<>>& legacyNames();

/// The extension registry asked when the built-in list has no answer; nullptr removes it.
void setExtensionTemplates(ExtensionTemplates* source);

/// The template whose GUID equals this one in any letter case: built-in first, then the
/// extensions under their lock.
std::optional<Template> templateWithGUID(std::string_view guid);
/// The template whose name equals this one exactly: built-in first, then the extensions.
std::optional<Template> templateNamed(std::string_view name);

/// Places an instance of the template; none when the catalog does not know its GUID.
std::optional<QvnModule> addInstance(const Template& t, QvnProject& project, std::string_view page,
                                     PagePoint at, const CatalogView& catalog);

/// A project in which every template instance is a "Macro" block calling a macro page of its
/// template, instances inside those pages included (at most 16 rounds). The given project is
/// never changed; when there is nothing to do it is returned itself, else a deep copy.
QvnProject materialize(const QvnProject& project, const CatalogView& catalog);
/// Turns the instances into "Macro" blocks calling their template's macro page.
void expandInstances(const std::vector<QvnModule>& instances, QvnProject& project,
                     std::string_view macroGUID, const CatalogView& catalog);
/// The macro name of the template's page in the project: an existing marked page, else a
/// page built under a free name (from the library when it has one).
std::string macroPage(const Template& t, QvnProject& project, const CatalogView& catalog);
/// Copies the template's macro page, and the macros it calls, from library bytes into the
/// project as the macro `name`; none when the bytes are no project or lack the page.
std::optional<std::string> importLibrary(const Template& t,
                                         const std::vector<std::uint8_t>& library,
                                         std::string_view name, QvnProject& project,
                                         const CatalogView& catalog);
/// The way back after reading: removes the macro pages written for templates (and their part
/// pages) and turns the "Macro" blocks that called them into template instances.
void restoreInstances(QvnProject& project, const CatalogView& catalog);

/// Registers the template definitions with the shared catalog, restoring as a step of every
/// project read and materialising as a step before every write in the older editor's format.
/// Call once at start-up, before the shared catalog is first used.
void installHooks();

} // namespace tarvik::BuiltinMacros
