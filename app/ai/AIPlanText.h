#pragma once

#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarvik::AIPlanText {

// The lines of the plan cards. Names come from the model and are shown as plain text.

/// The block types with their counts, most frequent first, equal counts by type text:
/// "Not ×2, RS". Empty for no blocks.
QString blockSummary(const std::vector<ProjectPlan::Block>& blocks);
/// "Name · 3 bloků, 2 spojů", "Program" for a plan without a name.
QString pageHeading(const ProjectPlan& plan);
/// "Name · 2 listů, 1 maker, 5 bloků", "Projekt" for a plan without a name.
QString projectHeading(const ProjectPlanSet& plan);
/// "List „Name“: " and the page's block summary.
QString pageLine(const ProjectPlanSet::Page& page);
/// "Makro Name (A, B → Q)"; parameters are not listed.
QString macroLine(const ProjectPlanSet::Macro& macro);
/// "Odebere: A, B"; none without pages to remove.
std::optional<QString> removeLine(const ProjectPlanSet& plan);

/// The confirmation of a page plan used on the page.
QString insertedOnPage(const QString& page);
/// What the message records after a project plan was applied.
QString appliedToProject();
/// What the message records after a project plan was opened as a new project.
QString openedAsNewProject(const QString& name);

} // namespace tarvik::AIPlanText
