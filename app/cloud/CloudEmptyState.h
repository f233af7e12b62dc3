#pragma once

#include "cloud/CloudPlace.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

/// What a place without projects says.
struct CloudEmptyText {
    QString symbol;
    QString title;
    QString subtitle;
    /// "Nahrát ze souboru…" and "Nový projekt" below the texts.
    bool actions = false;

    /// The first rule that fits: the trash, a search (as typed), then the place.
    static CloudEmptyText of(const std::optional<CloudPlace>& place, const QString& search);
};

/// The centred symbol, texts and (in the all place) the two buttons.
class CloudEmptyState : public QWidget {
    Q_OBJECT

public:
    CloudEmptyState(const CloudEmptyText& text, std::function<void()> startImport,
                    std::function<void()> createEmptyProject, QWidget* parent = nullptr);
};

} // namespace tarvik
