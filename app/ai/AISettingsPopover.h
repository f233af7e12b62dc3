#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class AIController;

/// The model and limit settings of the AI chat: the models the account offers, one of which
/// the user picks, the reload of that list, and how much of the AI limit is used. A popup
/// frame that closes on any click outside it.
class AISettingsPopover : public QFrame {
    Q_OBJECT

public:
    explicit AISettingsPopover(AIController& controller, QWidget* parent = nullptr);

    /// Opens below the anchor, centred on it.
    void showBelow(QWidget* anchor);

    /// How the AI reaches its server: through the signed-in Tarvik ID, or that it needs one.
    QLabel* serverText() const { return m_serverText; }
    QWidget* modelList() const { return m_models; }
    QLabel* loadingText() const { return m_loading; }
    QLabel* errorText() const { return m_error; }
    QPushButton* reloadButton() const { return m_reload; }
    QProgressBar* spinner() const { return m_spinner; }
    QWidget* limitBlock() const { return m_limit; }
    QProgressBar* limitBar() const { return m_bar; }
    QLabel* usageLabel() const { return m_usage; }
    QLabel* resetLabel() const { return m_reset; }

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void updateServer();
    void updateModels();
    void updateLoading();
    void updateLimit();

    AIController& m_controller;
    QLabel* m_serverIcon;
    QLabel* m_serverText;
    QWidget* m_models;
    QVBoxLayout* m_modelRows;
    QLabel* m_loading;
    QLabel* m_error;
    QPushButton* m_reload;
    QProgressBar* m_spinner;
    QWidget* m_limit;
    QProgressBar* m_bar;
    QLabel* m_usage;
    QLabel* m_reset;
};

} // namespace tarvik
