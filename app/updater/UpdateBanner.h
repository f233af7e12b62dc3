#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace tarvik {

class Updater;

/// The bar along the top of every window while a release is on offer and not postponed: the
/// release, its notes or the last failure, and the buttons, or the progress while it installs.
class UpdateBanner : public QFrame {
    Q_OBJECT

public:
    explicit UpdateBanner(Updater& updater, QWidget* parent = nullptr);

    /// Puts a banner at the top of the window's content: above the central widget of a main
    /// window, else first in the window's vertical layout.
    static UpdateBanner* attach(QWidget& window, Updater& updater);

    /// Whether the bar shows (and takes space).
    bool wanted() const;

signals:
    void wantedChanged(bool wanted);

private:
    void refresh();

    Updater& m_updater;
    QLabel* m_title;
    QLabel* m_detail;
    QProgressBar* m_progress;
    QLabel* m_status;
    QPushButton* m_later;
    QPushButton* m_now;
};

} // namespace tarvik
