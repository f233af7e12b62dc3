/*
 * Counts the findings by severity and turns the counts into one text, symbol and colour. The
 * gravest severity present decides: one error among many warnings still gives the red verdict.
 * Tips alone do not prevent the green one.
 */
#include "checking/CheckSummary.h"

#include "CzechNoun.h"
#include "checking/CheckStyle.h"

namespace tarvik {

CheckSummary CheckSummary::of(const std::vector<ProjectIssue>& issues) {
    qsizetype errors = 0;
    qsizetype warnings = 0;
    qsizetype tips = 0;
    for (const ProjectIssue& issue : issues) {
        switch (issue.severity) {
        case ProjectIssue::Severity::error:
            ++errors;
            break;
        case ProjectIssue::Severity::warning:
            ++warnings;
            break;
        case ProjectIssue::Severity::info:
            ++tips;
            break;
        }
    }
    constexpr CzechNoun errorNoun{"chyba", "chyby", "chyb"};
    constexpr CzechNoun tipNoun{"tip", "tipy", "tipů"};
    // Errors and tips need a noun form chosen by number, while "varování" is the same for every
    // count and takes a bare number.
    const QString counts = QString::fromStdString(errorNoun.counted(errors)) +
                           QStringLiteral(", ") + QString::number(warnings) +
                           QStringLiteral(" varování, ") +
                           QString::fromStdString(tipNoun.counted(tips));
    if (errors > 0) {
        return {counts, CheckStyle::severitySymbol(ProjectIssue::Severity::error), CheckStyle::red};
    }
    if (warnings > 0) {
        return {counts, CheckStyle::severitySymbol(ProjectIssue::Severity::warning),
                CheckStyle::orange};
    }
    // Reached only with no errors and no warnings, so the counts text is not used. An empty list
    // gets this sentence without the part about tips.
    QString text = QStringLiteral("Nenašla jsem žádné chyby");
    if (tips > 0) {
        text += QStringLiteral(" – jen ") + QString::fromStdString(tipNoun.counted(tips)) +
                QStringLiteral(" na vylepšení");
    }
    text += QStringLiteral(". Program by měl jít zkompilovat a nahrát.");
    return {text, QStringLiteral("checkmark.seal.fill"), CheckStyle::green};
}

} // namespace tarvik
