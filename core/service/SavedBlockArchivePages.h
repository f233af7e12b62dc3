#pragma once

// Page lookups that the archive's operations share.
#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::SavedBlockArchive {

/// The first page with exactly that caption.
std::optional<QvnPage> firstPage(QvnProject& project, std::string_view caption);
/// The captions of every page.
std::set<std::string, std::less<>> pageCaptions(QvnProject& project);
/// The captions beginning with "*".
std::set<std::string, std::less<>> macroCaptions(QvnProject& project);
/// The blocks of each macro page ("*" + name), in document order, found in one pass.
using MacroPageBlocks = std::map<std::string, std::vector<XmlNodePtr>, std::less<>>;
MacroPageBlocks macroPageBlocks(QvnProject& project);
/// The MACRO_NAME of each of the blocks that is not a "Macro IO" block, in order.
std::vector<std::string> calledMacros(const std::vector<XmlNodePtr>& blocks,
                                      const CatalogView& catalog);
/// The macro and the macros it needs, breadth first, each once.
std::vector<std::string> walkMacros(std::string_view name, const MacroPageBlocks& pages,
                                    const CatalogView& catalog);
/// Removes the first attribute of that name.
void removeFirstAttribute(XmlNode& node, std::string_view name);

} // namespace tarvik::SavedBlockArchive
