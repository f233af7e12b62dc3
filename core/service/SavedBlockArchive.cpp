// Packing a macro with the macro pages it needs: the walk, the copy, the package and its hash.
#include "service/SavedBlockArchive.h"

#include "macros/CustomBlock.h"
#include "service/SavedBlockArchivePages.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace tarvik::SavedBlockArchive {

FailureError::FailureError(Failure failure)
    : Error(failure == Failure::notABlock ? "Obsah není uložený blok."
                                          : "Blok v projektu nemá svůj list makra."),
      failure(failure) {}

std::vector<std::string> requiredMacros(std::string_view name, QvnProject& project,
                                        const CatalogView& catalog) {
    const std::set<std::string, std::less<>> captions = macroCaptions(project);
    const std::vector<QvnModule> modules = project.modules();
    std::deque<std::string> queue{std::string(name)};
    std::vector<std::string> result;
    while (!queue.empty()) {
        const std::string next = std::move(queue.front());
        queue.pop_front();
        if (std::ranges::find(result, next) != result.end() || !captions.contains("*" + next)) {
            continue;
        }
        result.push_back(next);
        for (const std::string& called : calledMacros(modules, "*" + next, catalog)) {
            queue.push_back(called);
        }
    }
    return result;
}

void copyMacros(const std::vector<std::string>& names, QvnProject& source, QvnProject& target,
                const CatalogView& catalog) {
    std::deque<std::string> queue(names.begin(), names.end());
    std::set<std::string, std::less<>> taken;
    const std::vector<QvnModule> sourceModules = source.modules();
    while (!queue.empty()) {
        const std::string name = std::move(queue.front());
        queue.pop_front();
        if (!taken.insert(name).second) {
            continue;
        }
        const std::string caption = "*" + name;
        if (firstPage(target, caption)) {
            continue;
        }
        const std::optional<QvnPage> from = firstPage(source, caption);
        if (!from) {
            continue;
        }
        target.addPage(caption);
        const std::optional<QvnPage> to = firstPage(target, caption);
        for (const auto& [key, value] : from->node->attributes) {
            if (key != "CAPTION") {
                to->node->setAttribute(value, key);
            }
        }
        target.copyPageContents(caption, source, caption);
        for (const std::string& called : calledMacros(sourceModules, caption, catalog)) {
            queue.push_back(called);
        }
    }
}

std::string package(std::string_view name, QvnProject& project,
                    const std::optional<std::string>& savedAs, const CatalogView& catalog) {
    const std::string caption = "*" + std::string(name);
    if (!firstPage(project, caption)) {
        throw FailureError(Failure::missingPage);
    }
    QvnProject packed(QvnProject::newProjectRoot(QvnProject::creatorName()));
    packed.root()->setAttribute(project.root()->attribute("PROFILE").value_or(""), "PROFILE");
    copyMacros(requiredMacros(name, project, catalog), project, packed, catalog);
    for (const QvnPage& page : packed.pages()) {
        for (const std::string_view attribute : linkAttributes) {
            removeFirstAttribute(*page.node, attribute);
        }
    }
    if (savedAs && *savedAs != name) {
        const std::string savedCaption = "*" + *savedAs;
        if (firstPage(packed, savedCaption)) {
            // A dependency already bears the saved name: it moves aside first.
            const std::set<std::string, std::less<>> captions = macroCaptions(packed);
            int n = 2;
            while (captions.contains(savedCaption + " " + std::to_string(n))) {
                ++n;
            }
            packed.renamePage(savedCaption, savedCaption + " " + std::to_string(n));
        }
        packed.renamePage(caption, savedCaption);
    }
    return packed.data(QvnProject::FileFormat::tarvikXML);
}

std::string package(std::string_view projectData, std::string_view name,
                    const CatalogView& catalog) {
    QvnProject project = QvnProject::read(projectData);
    return package(name, project, std::nullopt, catalog);
}

std::string hash(std::string_view bytes) {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        value ^= static_cast<unsigned char>(c);
        value *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string packageHash(std::string_view name, QvnProject& project, const CatalogView& catalog) {
    try {
        return hash(package(name, project, std::nullopt, catalog));
    } catch (const FailureError&) {
        return "";
    }
}

std::string kind(std::string_view name, QvnProject& project) {
    const std::vector<std::string> custom = CustomBlock::codeBlockNames(project);
    return std::ranges::find(custom, name) != custom.end() ? "custom" : "macro";
}

std::string summary(std::string_view name, QvnProject& project, const CatalogView& catalog) {
    const MacroInterface pins = project.macroPins(name, catalog);
    const auto join = [](const std::vector<const MacroPin*>& list) {
        std::string text;
        for (const MacroPin* pin : list) {
            text += (text.empty() ? "" : ", ") + pin->name;
        }
        return text;
    };
    std::vector<const MacroPin*> in;
    for (const auto* group : {&pins.inputs, &pins.params}) {
        for (const MacroPin& pin : *group) {
            in.push_back(&pin);
        }
    }
    std::vector<const MacroPin*> out;
    for (const MacroPin& pin : pins.outputs) {
        out.push_back(&pin);
    }
    return join(in) + " \u2192 " + join(out);
}

std::string uniqueName(std::string_view name, const std::set<std::string, std::less<>>& captions) {
    const std::string base(name);
    if (!captions.contains("*" + base)) {
        return base;
    }
    int n = 2;
    while (captions.contains("*" + base + " " + std::to_string(n))) {
        ++n;
    }
    return base + " " + std::to_string(n);
}

bool wouldRecurse(std::string_view name, std::string_view pageCaption, QvnProject& project,
                  const CatalogView& catalog) {
    if (!pageCaption.starts_with('*')) {
        return false;
    }
    const std::vector<std::string> required = requiredMacros(name, project, catalog);
    return std::ranges::find(required, pageCaption.substr(1)) != required.end();
}

} // namespace tarvik::SavedBlockArchive
