#pragma once

#include "Error.h"
#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Moves macros between a project and the blocks kept in the account: packs a macro with the
/// macro pages it needs into a stand-alone project document, hashes it, keeps the link
/// attributes that tie a project's copy to the saved block, and inserts, renames and unlinks
/// copies. Works on the project tree only, synchronously; registers no undo.
namespace SavedBlockArchive {

inline constexpr std::string_view idAttribute = "TARVIK_LIB_ID";
inline constexpr std::string_view revisionAttribute = "TARVIK_LIB_REV";
inline constexpr std::string_view hashAttribute = "TARVIK_LIB_HASH";
inline constexpr std::string_view partAttribute = "TARVIK_LIB_PART";
inline constexpr std::string_view savedAsAttribute = "TARVIK_LIB_AS";
inline constexpr std::string_view linkAttributes[] = {idAttribute, revisionAttribute, hashAttribute,
                                                      partAttribute, savedAsAttribute};

/// The link of a project's macro to a saved block.
struct Link {
    /// Upper-case UUID.
    std::string id;
    std::int64_t revision = 0;
    /// The package hash at the last stamp; "" when packing failed then.
    std::string hash;
    /// The block's name when the link was last stamped or recorded.
    std::optional<std::string> savedAs;

    bool operator==(const Link&) const = default;
};

enum class Failure {
    /// The content to insert has no macro page for the block.
    notABlock,
    /// The project to pack has no macro page for the block.
    missingPage,
};

/// A failure of the archive; callers show texts of their own.
class FailureError : public Error {
public:
    explicit FailureError(Failure failure);
    Failure failure;
};

/// The macro and every macro it calls, directly or through others, each once, breadth first;
/// calls of macros without a page add nothing; empty when the macro has no page.
std::vector<std::string> requiredMacros(std::string_view name, QvnProject& project,
                                        const CatalogView& catalog);
/// Copies those macro pages (with their attributes, blocks, wires, constants and drawing
/// objects) and the macros they call; names the target already has are left alone.
void copyMacros(const std::vector<std::string>& names, QvnProject& source, QvnProject& target,
                const CatalogView& catalog);
/// The package of the block: a new project in the native XML form holding its macro pages,
/// without link attributes, the block's page under the saved name when one differs. Throws
/// FailureError missingPage.
std::string package(std::string_view name, QvnProject& project,
                    const std::optional<std::string>& savedAs, const CatalogView& catalog);
/// The package of a block in project file bytes; throws the reader's errors too.
std::string package(std::string_view projectData, std::string_view name,
                    const CatalogView& catalog);
/// FNV-1a, 64 bits, as 16 lower-case hexadecimal digits.
std::string hash(std::string_view bytes);
/// The hash of the block packed under its name, "" when it cannot be packed.
std::string packageHash(std::string_view name, QvnProject& project, const CatalogView& catalog);
/// "custom" for a block written in the custom-block language, else "macro".
std::string kind(std::string_view name, QvnProject& project);
/// Input and parameter pin names, " → ", output pin names.
std::string summary(std::string_view name, QvnProject& project, const CatalogView& catalog);

/// The link of the first page "*" + name; none without it or a UUID in its id.
std::optional<Link> link(std::string_view name, QvnProject& project);
/// The name of the first page linked to the id (compared in upper case).
std::optional<std::string> linkedBlockName(std::string_view id, QvnProject& project);
/// Whether the link records a saved name that differs from the block's name.
bool isRenamedInAccount(std::string_view name, QvnProject& project);
/// Marks the block's pages and its dependency pages (those not linked themselves) with the id
/// and revision, and the hash given or, without one, of its package now.
void stampLink(std::string_view name, QvnProject& project, std::string_view id,
               std::int64_t revision, const std::optional<std::string>& hash,
               const CatalogView& catalog);
/// Records the block's name as its saved name.
void setSavedAs(std::string_view name, QvnProject& project);
/// Removes the link attributes from the block's pages and its dependency pages.
void unlink(std::string_view name, QvnProject& project);
/// Inserts downloaded content (replacing a copy linked to the id) and links it; returns the
/// name the macro got. Names already in the project or in the package are never reused. The
/// project is unchanged when the content is no project (the reader's error) or holds no page
/// for the block (FailureError notABlock).
std::string insert(std::string_view content, std::string_view name, std::string_view id,
                   std::int64_t revision, QvnProject& project, const CatalogView& catalog);
/// The name itself when "*" + name is not taken, else name + " " + n for the smallest free n
/// from 2.
std::string uniqueName(std::string_view name, const std::set<std::string, std::less<>>& captions);
/// Follows a rename made in the account: the copy takes the new name when it still bears the
/// old one and the new one is free; stamped with the revision, a modified copy staying
/// modified. The copy's name afterwards; none without a linked copy.
std::optional<std::string> applyRename(std::string_view id, std::string_view oldName,
                                       std::string_view newName, std::int64_t revision,
                                       QvnProject& project, const CatalogView& catalog);
/// Whether placing the macro on that page would make it contain itself.
bool wouldRecurse(std::string_view name, std::string_view pageCaption, QvnProject& project,
                  const CatalogView& catalog);

} // namespace SavedBlockArchive

} // namespace tarvik
