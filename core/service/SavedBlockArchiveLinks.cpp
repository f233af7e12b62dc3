// The links of a project's copies to saved blocks: reading, stamping, removing, inserting a
// downloaded block and following a rename made in the account.
#include "service/SavedBlockArchive.h"

#include "service/SavedBlockArchivePages.h"
#include "service/ServiceJson.h"

#include <algorithm>

namespace tarvik::SavedBlockArchive {

namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    // toupper is undefined for negative values, so the characters go in as unsigned char.
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// Removes every node whose attribute is "*" + name, keeping the others in order.
void removeNodes(XmlList<XmlNodePtr>& nodes, std::string_view attribute, std::string_view name) {
    const std::string caption = "*" + std::string(name);
    // Nodes without the attribute stay.
    erase_if(nodes, [&](const XmlNodePtr& node) {
        const std::string* value = node->findAttribute(attribute);
        return value != nullptr && *value == caption;
    });
}

// Every page whose TARVIK_LIB_PART is the id in the upper-case form stamps write.
std::vector<QvnPage> partPages(QvnProject& project, const std::string& id) {
    // The pages are gathered before the caller acts on them, so removeCopy() can take pages out
    // while it goes through this list.
    std::vector<QvnPage> parts;
    for (const QvnPage& page : project.pages()) {
        const std::string* part = page.node->findAttribute(partAttribute);
        if (part != nullptr && *part == id) {
            parts.push_back(page);
        }
    }
    return parts;
}

// Takes out the project's copy E linked to the id: its dependency pages, its own blocks,
// drawing objects and page. Calls of E elsewhere stay.
void removeCopy(QvnProject& project, const std::string& copy, const std::string& id) {
    // Dependencies are found by the id they were stamped with, not by following calls, so a macro
    // that the copy calls but that was not stamped stays.
    for (const QvnPage& part : partPages(project, id)) {
        project.removePage(part.caption());
    }
    const std::string caption = "*" + copy;
    for (const QvnModule& module : project.modules()) {
        if (module.page() == caption) {
            project.removeModule(module.id());
        }
    }
    // Only the first such section is handled; a project without one has no drawing objects to
    // remove.
    for (const XmlNodePtr& child : project.root()->children) {
        if (child->name == "PROJECT_GRAPHICS") {
            removeNodes(child->children, "PAGE", copy);
            break;
        }
    }
    removeNodes(project.pagesElement()->children, "CAPTION", copy);
}

} // namespace

std::optional<Link> link(std::string_view name, QvnProject& project) {
    const std::optional<QvnPage> page = firstPage(project, "*" + std::string(name));
    if (!page) {
        return std::nullopt;
    }
    const std::optional<std::string> id = page->node->attribute(idAttribute);
    // An id that is not a UUID counts as no link at all, whatever the other link attributes say.
    const std::optional<std::string> uuid = id ? ServiceJson::parseUuid(*id) : std::nullopt;
    if (!uuid) {
        return std::nullopt;
    }
    // A missing revision reads as 0 and a missing hash as "". The empty hash differs from that of
    // any copy that can be packed, so such a copy counts as modified in applyRename().
    return Link{.id = *uuid,
                .revision = page->node->intAttribute(revisionAttribute).value_or(0),
                .hash = page->node->attribute(hashAttribute).value_or(""),
                .savedAs = page->node->attribute(savedAsAttribute)};
}

std::optional<std::string> linkedBlockName(std::string_view id, QvnProject& project) {
    const std::string wanted = upper(id);
    for (const QvnPage& page : project.pages()) {
        const std::string* value = page.node->findAttribute(idAttribute);
        if (value != nullptr && upper(*value) == wanted) {
            // Drops the leading asterisk. The min() covers an empty caption, for which substr(1)
            // would throw.
            return page.caption().substr(std::min<std::size_t>(1, page.caption().size()));
        }
    }
    return std::nullopt;
}

bool isRenamedInAccount(std::string_view name, QvnProject& project) {
    // A link without a saved name does not count as renamed.
    const std::optional<Link> current = link(name, project);
    return current && current->savedAs && *current->savedAs != name;
}

void stampLink(std::string_view name, QvnProject& project, std::string_view id,
               std::int64_t revision, const std::optional<std::string>& hash,
               const CatalogView& catalog) {
    std::vector<std::string> dependencies = requiredMacros(name, project, catalog);
    // The first entry is the block itself, which gets the full link below; the others get just the
    // part mark. The list is empty when the block has no page.
    if (!dependencies.empty()) {
        dependencies.erase(dependencies.begin());
    }
    const std::string caption = "*" + std::string(name);
    const std::string upperID = upper(id);
    for (const QvnPage& page : project.pages()) {
        const std::string pageCaption = page.caption();
        if (pageCaption == caption) {
            page.node->setAttribute(upperID, idAttribute);
            page.node->setAttribute(std::to_string(revision), revisionAttribute);
            // A dependency that is itself linked to a saved block is left unmarked. With a part
            // mark, removeCopy() would delete it together with this block, and unlink() would
            // strip its own link.
            page.node->setAttribute(std::string(name), savedAsAttribute);
        } else if (pageCaption.starts_with('*') &&
                   std::ranges::find(dependencies, pageCaption.substr(1)) != dependencies.end() &&
                   !page.node->findAttribute(idAttribute)) {
            page.node->setAttribute(upperID, partAttribute);
        }
    }
    // The marks written above do not influence this hash, because packing removes them. A given
    // hash is stored as it is, even an empty one.
    const std::string stamped = hash ? *hash : packageHash(name, project, catalog);
    // The hash goes to the first page with the caption, the one link() reads, while the id and
    // revision above go to all pages bearing it.
    if (const std::optional<QvnPage> page = firstPage(project, caption)) {
        page->node->setAttribute(stamped, hashAttribute);
    }
}

void setSavedAs(std::string_view name, QvnProject& project) {
    const std::string caption = "*" + std::string(name);
    for (const QvnPage& page : project.pages()) {
        // The first linked page with the caption is changed and the search ends; an unlinked block
        // is left as it is.
        if (page.caption() == caption && page.node->findAttribute(idAttribute)) {
            page.node->setAttribute(std::string(name), savedAsAttribute);
            return;
        }
    }
}

void unlink(std::string_view name, QvnProject& project) {
    // The link is read as a value before anything is removed: its id is still needed to recognise
    // the dependency pages once the block's own attributes are gone.
    const std::optional<Link> current = link(name, project);
    if (!current) {
        return;
    }
    const std::string caption = "*" + std::string(name);
    for (const QvnPage& page : project.pages()) {
        const std::string* part = page.node->findAttribute(partAttribute);
        if (page.caption() == caption || (part != nullptr && *part == current->id)) {
            for (const std::string_view attribute : linkAttributes) {
                removeFirstAttribute(*page.node, attribute);
            }
        }
    }
}

std::string insert(std::string_view content, std::string_view name, std::string_view id,
                   std::int64_t revision, QvnProject& project, const CatalogView& catalog) {
    // Reading the content and both checks for the block come before the first change to the
    // project, so a failure in them leaves it untouched.
    QvnProject package = QvnProject::read(content);
    const std::string wanted(name);
    if (!firstPage(package, "*" + wanted)) {
        throw FailureError(Failure::notABlock);
    }
    const std::vector<std::string> list = requiredMacros(wanted, package, catalog);
    if (list.empty()) {
        throw FailureError(Failure::notABlock);
    }
    const std::string upperID = upper(id);
    const std::optional<std::string> existing = linkedBlockName(upperID, project);
    if (existing) {
        // The old copy goes before the taken names are collected, so its captions are free again.
        // A copy "Pump" with the dependency "Valve" can then be replaced without the new one
        // becoming "Valve 2".
        removeCopy(project, *existing, upperID);
    }

    // Names already in the project, chosen in this insertion or borne by the package's other
    // pages are all taken, so that no two pages ever end up with one caption.
    std::set<std::string, std::less<>> taken = pageCaptions(project);
    // These are the captions before any renaming below; names chosen later are added to the taken
    // set instead.
    const std::set<std::string, std::less<>> packageCaptions = macroCaptions(package);
    const auto place = [&](const std::string& original, const std::string& chosen) {
        if (chosen != original) {
            package.renamePage("*" + original, "*" + chosen);
        }
        taken.insert("*" + chosen);
    };
    // The name's own caption is left out, or it would clash with itself and be numbered for
    // nothing. If the project has its own "Valve" and the package brings another, the package's
    // becomes "Valve 2".
    const auto free = [&](const std::string& original) {
        std::set<std::string, std::less<>> others = taken;
        for (const std::string& caption : packageCaptions) {
            if (caption != "*" + original) {
                others.insert(caption);
            }
        }
        return uniqueName(original, others);
    };
    // A replaced copy keeps the name it has in the project, even when the saved block is called
    // something else, so that calls left elsewhere still find it.
    const std::string newName = existing ? *existing : free(wanted);
    place(wanted, newName);
    // Entry 0 is the block itself, placed just above.
    for (std::size_t i = 1; i < list.size(); ++i) {
        place(list[i], free(list[i]));
    }

    // The walk is repeated because the list still holds the names from before the renaming.
    // Renaming must come before the copy: copyMacros() skips names the project already has and
    // would leave the package's version out.
    copyMacros(requiredMacros(newName, package, catalog), package, project, catalog);
    // Only a replacement takes over a name that blocks remaining in the project may already call.
    if (existing) {
        project.updateMacroBlocks(newName, catalog);
    }
    // Without a given hash the copy is hashed as it now stands, with its final names, so a fresh
    // insertion counts as unmodified.
    stampLink(newName, project, upperID, revision, std::nullopt, catalog);
    return newName;
}

std::optional<std::string> applyRename(std::string_view id, std::string_view oldName,
                                       std::string_view newName, std::int64_t revision,
                                       QvnProject& project, const CatalogView& catalog) {
    const std::optional<std::string> copy = linkedBlockName(id, project);
    // Finding the copy by its id text is not enough: link() also needs that id to be a valid UUID.
    const std::optional<Link> current = copy ? link(*copy, project) : std::nullopt;
    if (!current) {
        return std::nullopt;
    }
    // This must be decided before the rename, because the package contains the block's name and
    // its hash changes with it.
    const bool unchanged = packageHash(*copy, project, catalog) == current->hash;
    std::string result = *copy;
    const std::string renamed = "*" + std::string(newName);
    // A copy renamed by hand in the project keeps its name, and so does one whose new name is
    // occupied. Equal old and new names also end here, since the copy's own page occupies the
    // name.
    if (*copy == oldName && !firstPage(project, renamed)) {
        project.renamePage("*" + *copy, renamed);
        result = std::string(newName);
    }
    // An unmodified copy gets a new hash that includes the new name. A modified one keeps the
    // stored hash: stamped with H1 and now packing to H2, it is stamped with H1 again and still
    // differs.
    stampLink(result, project, id, revision,
              unchanged ? std::nullopt : std::optional(current->hash), catalog);
    return result;
}

} // namespace tarvik::SavedBlockArchive
