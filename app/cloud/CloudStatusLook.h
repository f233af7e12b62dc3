#pragma once

#include "cloud/CloudLibrary.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace tarvik {

/// How a project's sync state shows beside its name in the table and on its card.
struct CloudStatusLook {
    QString symbol;
    /// Orange for a problem; otherwise the secondary text colour.
    bool warning = false;
    /// The problem's message; empty for the other states.
    QString tooltip;

    /// A project without a state counts as synced.
    static CloudStatusLook of(const std::optional<CloudLibrary::SyncState>& state);
    QColor color(const QPalette& palette) const;

    bool operator==(const CloudStatusLook&) const = default;
};

} // namespace tarvik
