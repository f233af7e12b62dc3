/*
 * Carries out the action of a plan card: validate, build, hand over. Each action asks
 * PlanValidator first and returns its reasons before anything is built, so an outcome with
 * refusals means that the document was left alone. Three actions build on a copy of the document's
 * project and pass it to take, which swaps the contents in and registers the undo.
 * openAsNewProject builds on a fresh project instead and shows it as a document of its own.
 */
#include "ai/AIPlanActions.h"

#include "ai/AIPlanText.h"
#include "ai/PlanBuilder.h"
#include "ai/PlanValidator.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/DocumentController.h"
#include "shell/QvnDocument.h"

#include <set>
#include <vector>

namespace tarvik::AIPlanActions {

namespace {

// Called only with at least one reason, because an empty refusals list is what tells the card that
// the action succeeded. The recorded text and the page keep their defaults.
AIPlanOutcome refused(const std::vector<std::string>& reasons) {
    AIPlanOutcome outcome;
    for (const std::string& reason : reasons) {
        outcome.refusals.append(QString::fromStdString(reason));
    }
    return outcome;
}

/// A working copy of the document's project: a plan is built there first, so that the document
/// takes the whole of it in one step.
QvnProject workingCopy(QvnDocument& document) {
    return QvnProject(document.project().root()->copy());
}

/// The document takes the tree built on the working copy, as one undo step.
void take(QvnDocument& document, const QvnProject& working, const QString& undoName) {
    // The old tree must be copied before replaceContents, or undo would bring back the new
    // contents.
    XmlNodePtr before = document.project().root()->copy();
    document.project().replaceContents(*working.root());
    document.registerUndo(std::move(before), undoName);
}

} // namespace

QString newPageName(QvnProject& project, const std::optional<std::string>& planName) {
    std::set<QString> taken;
    for (const QvnPage& page : project.pages()) {
        taken.insert(QString::fromStdString(page.caption()));
    }
    // An empty name counts as a missing one.
    QString base =
        planName && !planName->empty() ? QString::fromStdString(*planName) : QStringLiteral("AI");
    // A leading "*" marks macro pages, so none is kept anywhere in the name.
    base.remove(QLatin1Char('*'));
    // The "*" is gone before names are compared, so the name checked is the name used. With pages
    // "Not" and "Not 2" present, a plan named "*Not" becomes "Not 3": "Not" is taken, number 2 is
    // taken, number 3 is free.
    QString name = base;
    for (int number = 2; taken.contains(name); ++number) {
        name = base + QLatin1Char(' ') + QString::number(number);
    }
    return name;
}

QString newProjectName(const std::optional<std::string>& planName) {
    QString name = planName && !planName->empty() ? QString::fromStdString(*planName)
                                                  : QStringLiteral("AI projekt");
    return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

AIPlanOutcome insertPlan(const ProjectPlan& plan, QvnDocument& document) {
    if (const auto problems = PlanValidator::problems(plan); !problems.empty()) {
        return refused(problems);
    }
    QvnProject working = workingCopy(document);
    // The name is chosen once, against the captions in the copy, and then serves the builder, the
    // undo step, the message's record and the page to show.
    const QString page = newPageName(working, plan.name);
    // What the builder could not build stays out; the rest is taken, as one undo step.
    PlanBuilder::buildPage(plan, working, page.toStdString(), BlockCatalog::shared());
    take(document, working, QStringLiteral("AI: ") + page);
    return {{}, page, page};
}

// The page is found by its caption and reported back under it; the plan's own name is not used
// here.
AIPlanOutcome replacePage(const ProjectPlan& plan, const QString& page, QvnDocument& document) {
    if (const auto problems = PlanValidator::problems(plan); !problems.empty()) {
        return refused(problems);
    }
    QvnProject working = workingCopy(document);
    PlanBuilder::replacePage(plan, working, page.toStdString(), BlockCatalog::shared());
    take(document, working, QString::fromUtf8("AI: úprava listu ") + page);
    return {{}, page, page};
}

AIPlanOutcome applyProjectPlan(const ProjectPlanSet& plan, QvnDocument& document) {
    if (const auto problems = PlanValidator::problems(plan); !problems.empty()) {
        return refused(problems);
    }
    QvnProject working = workingCopy(document);
    const PlanBuilder::ProjectResult result =
        PlanBuilder::applyProjectPlan(plan, working, false, BlockCatalog::shared());
    take(document, working, QString::fromUtf8("AI: úprava projektu"));
    AIPlanOutcome outcome{{}, AIPlanText::appliedToProject(), std::nullopt};
    // Shows the first built page that is not a macro page: from "*Add", "Main", "Test" it takes
    // "Main". When only macros were built the page stays unset, and the editor remains where it
    // is.
    for (const std::string& built : result.pages) {
        if (!built.starts_with('*')) {
            outcome.page = QString::fromStdString(built);
            break;
        }
    }
    return outcome;
}

AIPlanOutcome openAsNewProject(const ProjectPlanSet& plan, const QvnProject& project,
                               DocumentController& documents) {
    if (const auto problems = PlanValidator::problems(plan); !problems.empty()) {
        return refused(problems);
    }
    QvnProject built(QvnProject::newProjectRoot(QvnProject::creatorName()));
    // setAttribute takes the value first and the name second. A project without the attribute
    // passes on an empty value.
    built.root()->setAttribute(project.root()->attribute("PROFILE").value_or(""), "PROFILE");
    PlanBuilder::applyProjectPlan(plan, built, true, BlockCatalog::shared());
    const QString name = newProjectName(plan.name);
    // The built project is moved into the new document here, so all work on it has to be finished
    // by now. No page is returned, as the plan went to another window and this editor has nothing
    // to switch to.
    documents.show(QvnDocument::untitled(std::move(built), name));
    return {{}, AIPlanText::openedAsNewProject(name), std::nullopt};
}

} // namespace tarvik::AIPlanActions
