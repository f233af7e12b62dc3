#pragma once

#include "checking/ProjectIssue.h"

#include <QColor>
#include <QString>

#include <vector>

namespace tarvik {

/// The one-line verdict over a check's findings, tips counted even while they are hidden.
struct CheckSummary {
    QString text;
    QString symbol;
    QColor color;

    static CheckSummary of(const std::vector<ProjectIssue>& issues);
};

} // namespace tarvik
