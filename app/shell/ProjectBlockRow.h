#pragma once

#include "shell/LibraryDragSource.h"

#include <optional>

namespace tarvik {

/// The library row of a block of the project (a macro or a custom block) or of the account:
/// a coloured square, the name with an optional symbol after it, and a one-line pin summary.
class ProjectBlockRow : public LibraryDragSource {
    Q_OBJECT

public:
    ProjectBlockRow(const QString& name, const QString& detail, const QColor& color,
                    const std::optional<QString>& badge, QWidget* parent = nullptr);
};

} // namespace tarvik
