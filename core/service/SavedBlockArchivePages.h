#pragma once

// Page lookups that the archive's operations share.
#include "project/CatalogView.h"
#include "project/QvnProject.h"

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
/// The MACRO_NAME of every block on the page that is not a "Macro IO" block, in order.
std::vector<std::string> calledMacros(const std::vector<QvnModule>& modules,
                                      std::string_view caption, const CatalogView& catalog);
/// Removes the first attribute of that name.
void removeFirstAttribute(XmlNode& node, std::string_view name);

} // namespace tarvik::SavedBlockArchive
