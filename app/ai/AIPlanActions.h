#pragma once

#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace tarvik {

class DocumentController;
class QvnDocument;
class QvnProject;

/// What a card's action came to: refused, with the reasons, and nothing changed; or done, with
/// what the message records and the page to show.
struct AIPlanOutcome {
    QStringList refusals;
    QString recorded;
    std::optional<QString> page;
};

/// The actions of the plan cards. A plan comes from the model: each action refuses one past the
/// validator's limits, which would be unsafe to build, and builds any other on a copy of the
/// project; what the builder could not build stays out, and the rest reaches the document as one
/// undo step named "AI: …". Main thread only.
namespace AIPlanActions {

/// The caption a page plan gets as a new page: its name without "*" (else "AI"), followed by
/// " 2", " 3" … while a page of the project has it.
QString newPageName(QvnProject& project, const std::optional<std::string>& planName);
/// The name of a project opened from a plan: its name with "/" as "-", else "AI projekt".
QString newProjectName(const std::optional<std::string>& planName);

/// Adds the page plan as a new page.
AIPlanOutcome insertPlan(const ProjectPlan& plan, QvnDocument& document);
/// Rebuilds the blocks of the page from the page plan.
AIPlanOutcome replacePage(const ProjectPlan& plan, const QString& page, QvnDocument& document);
/// Applies the project plan to the project: its pages and macros are made or replaced, the
/// pages it names removed.
AIPlanOutcome applyProjectPlan(const ProjectPlanSet& plan, QvnDocument& document);
/// Builds the project plan as a new project on this project's board profile and opens it in a
/// window of its own, untitled and changed; this project stays as it is. Throws what opening
/// the window throws.
AIPlanOutcome openAsNewProject(const ProjectPlanSet& plan, const QvnProject& project,
                               DocumentController& documents);

} // namespace AIPlanActions

} // namespace tarvik
