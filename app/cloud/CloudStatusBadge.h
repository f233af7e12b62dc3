#pragma once

#include "cloud/CloudLibrary.h"

#include <QString>
#include <QWidget>

#include <optional>

class QToolButton;

namespace tarvik {

/// The cloud state of a project window's document in its toolbar: a button that opens the
/// cloud window, shown only for a local copy of a cloud project.
class CloudStatusBadge : public QWidget {
    Q_OBJECT

public:
    /// What the button shows for a state.
    struct Label {
        QString symbol;
        QString text;
        QString tooltip;
        bool operator==(const Label&) const = default;
    };
    static Label label(const CloudLibrary::SyncState& state);

    explicit CloudStatusBadge(CloudLibrary& library, QWidget* parent = nullptr);

    /// The document's file; none while it is unsaved.
    void setPath(const std::optional<QString>& path);
    QToolButton* button() const { return m_button; }

signals:
    void cloudWindowRequested();

private:
    void refresh();

    CloudLibrary& m_library;
    std::optional<QString> m_path;
    QToolButton* m_button;
};

} // namespace tarvik
