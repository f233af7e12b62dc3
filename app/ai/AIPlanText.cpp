/*
 * Composes the Czech texts of the plan cards; the functions keep no state and depend only on their
 * arguments. Names from the plan arrive as UTF-8 and are converted by one helper, and numbers go
 * through CzechNoun, which joins them with the noun. Headings and lines describe a plan before it
 * is used, and the last three functions word the result afterwards.
 */
#include "ai/AIPlanText.h"

#include "CzechNoun.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace tarvik::AIPlanText {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Only a missing name gives the fallback; one that is present but empty is kept.
QString nameOr(const std::optional<std::string>& name, const char* fallback) {
    return name ? text(*name) : QString::fromUtf8(fallback);
}

// A missing list and an empty one both give an empty text, so a macro without inputs reads "Makro
// X ( → Q)".
QString pinNames(const std::optional<std::vector<ProjectPlanSet::Pin>>& pins) {
    QStringList names;
    for (const ProjectPlanSet::Pin& pin : pins.value_or(std::vector<ProjectPlanSet::Pin>{})) {
        names.append(text(pin.name));
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QString blockSummary(const std::vector<ProjectPlan::Block>& blocks) {
    std::map<std::string, int> counts;
    for (const ProjectPlan::Block& block : blocks) {
        // A type met for the first time starts at 0. RS, And, Not, Not are counted as And 1, Not
        // 2, RS 1, and the sort by count turns that into "Not ×2, And, RS".
        ++counts[block.type];
    }
    // The map gives the types in byte order, which for UTF-8 is code-point order; the stable
    // sort keeps it among equal counts.
    std::vector<std::pair<std::string, int>> ordered(counts.begin(), counts.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (const auto& [type, count] : ordered) {
        parts.append(count == 1 ? text(type)
                                : text(type) + QString::fromUtf8(" ×") + QString::number(count));
    }
    return parts.join(QStringLiteral(", "));
}

// The size is cast from unsigned to the signed 64-bit type before it goes to the noun.
QString counted(const CzechNoun& noun, std::size_t count) {
    return QString::fromStdString(noun.counted(static_cast<std::int64_t>(count)));
}

QString pageHeading(const ProjectPlan& plan) {
    return nameOr(plan.name, "Program") + QString::fromUtf8(" · ") +
           counted(blockNoun, plan.blocks.size()) + QString::fromUtf8(", ") +
           counted(wireNoun, plan.wires.size());
}

QString projectHeading(const ProjectPlanSet& plan) {
    // A plan without a macro list counts as 0 macros, and the heading still states that number.
    const std::size_t macros = plan.macros ? plan.macros->size() : 0;
    return nameOr(plan.name, "Projekt") + QString::fromUtf8(" · ") +
           counted(pageNoun, plan.pages.size()) + QString::fromUtf8(", ") +
           counted(macroNoun, macros) + QString::fromUtf8(", ") +
           counted(blockNoun, plan.blockCount());
}

// Without blocks the summary is empty and the line ends after the colon.
QString pageLine(const ProjectPlanSet::Page& page) {
    return QString::fromUtf8("List „") + text(page.name) + QString::fromUtf8("“: ") +
           blockSummary(page.blocks);
}

QString macroLine(const ProjectPlanSet::Macro& macro) {
    return QString::fromUtf8("Makro ") + text(macro.name) + QStringLiteral(" (") +
           pinNames(macro.inputs) + QString::fromUtf8(" → ") + pinNames(macro.outputs) +
           QStringLiteral(")");
}

std::optional<QString> removeLine(const ProjectPlanSet& plan) {
    // The card leaves the line out on an empty result; otherwise a bare "Odebere: " would be
    // shown.
    if (!plan.remove || plan.remove->empty()) {
        return std::nullopt;
    }
    QStringList names;
    for (const std::string& name : *plan.remove) {
        names.append(text(name));
    }
    return QString::fromUtf8("Odebere: ") + names.join(QStringLiteral(", "));
}

// Takes the bare caption, since that is what the message records for a page plan; the sentence is
// made only when the card shows it.
QString insertedOnPage(const QString& page) {
    return QString::fromUtf8("Vloženo na list „") + page + QString::fromUtf8("“ (Ctrl+Z vrátí)");
}

QString appliedToProject() {
    return QString::fromUtf8("Použito na projekt (Ctrl+Z vrátí)");
}

// Carries no undo hint, unlike the two above, because the current project was not changed and has
// nothing to take back.
QString openedAsNewProject(const QString& name) {
    return QString::fromUtf8("Otevřeno jako nový projekt „") + name + QString::fromUtf8("“");
}

} // namespace tarvik::AIPlanText
