#pragma once

#include "cloud/CloudLibrary.h"
#include "cloud/CloudTransferDelay.h"

#include <QString>
#include <QWidgetAction>

#include <optional>

class QProgressBar;
class QToolButton;

namespace tarvik {

/// The toolbar item of a project window that shows the cloud state of the window's document
/// and opens the cloud window when clicked. It follows the library's states as they change and
/// is hidden for an unsaved document and for a file outside the cloud folder. While a transfer
/// of the project has run for longer than a second, a small bar beside the text shows how far
/// it is.
class CloudStatusBadge : public QWidgetAction {
    Q_OBJECT

public:
    /// What the badge shows for one state.
    struct Label {
        QString symbol;
        QString text;
        QString toolTip;

        bool operator==(const Label&) const = default;
    };
    static Label label(const CloudLibrary::SyncState& state);

    explicit CloudStatusBadge(CloudLibrary& library, QObject* parent = nullptr);

    /// The file of the window's document; none while it is unsaved.
    void setPath(std::optional<QString> path);
    QToolButton* button() const { return m_button; }
    QProgressBar* progressBar() const { return m_bar; }

signals:
    void cloudWindowRequested();

private:
    void update();
    void updateProgress();

    CloudLibrary& m_library;
    QToolButton* m_button;
    QProgressBar* m_bar;
    std::optional<QString> m_path;
    CloudTransferDelay m_transfers;
};

} // namespace tarvik
