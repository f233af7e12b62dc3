#include "checking/CheckSummary.h"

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
    const QString counts = QString::number(errors) + QStringLiteral(" chyb, ") +
                           QString::number(warnings) + QStringLiteral(" varování, ") +
                           QString::number(tips) + QStringLiteral(" tipů");
    if (errors > 0) {
        return {counts, CheckStyle::severitySymbol(ProjectIssue::Severity::error), CheckStyle::red};
    }
    if (warnings > 0) {
        return {counts, CheckStyle::severitySymbol(ProjectIssue::Severity::warning),
                CheckStyle::orange};
    }
    QString text = QStringLiteral("Nenašla jsem žádné chyby");
    if (tips > 0) {
        text += QStringLiteral(" – jen ") + QString::number(tips) +
                QStringLiteral(" tipů na vylepšení");
    }
    text += QStringLiteral(". Program by měl jít zkompilovat a nahrát.");
    return {text, QStringLiteral("checkmark.seal.fill"), CheckStyle::green};
}

} // namespace tarvik
