#pragma once

#include "comm/CommProfile.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace tarvik {

class QbnMaster;
class QvnDocument;
class SettingsStore;

/// The sheet "Zařízení na sběrnici I²C": the board's firmware tries the addresses 1 to 126 of
/// its bus and the sheet lists those that answered with the devices usually found there.
class I2CScanSheet : public QDialog {
    Q_OBJECT

public:
    /// What the sheet reaches outside the project; unset ones are the process's own.
    struct Services {
        SettingsStore* settings = nullptr;
        std::function<std::vector<std::string>()> ports;
        /// Opens the unit's connection (a test hands in its own board).
        std::function<std::unique_ptr<QbnMaster>(const CommProfile& unit)> open;
    };

    explicit I2CScanSheet(QvnDocument& document, QWidget* parent = nullptr);
    I2CScanSheet(QvnDocument& document, Services services, QWidget* parent = nullptr);

    const std::optional<std::vector<int>>& found() const { return m_found; }
    const std::optional<QString>& error() const { return m_error; }
    bool running() const { return m_running; }
    bool isZariZez() const;

    void scan();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CommProfile unitProfile() const;
    void finish(std::optional<std::vector<int>> found, bool answered);
    void redraw();
    void fitHeight();

    QvnDocument& m_document;
    Services m_services;
    SettingsStore& m_settings;
    std::optional<std::vector<int>> m_found;
    std::optional<QString> m_error;
    bool m_running = false;

    QWidget* m_result = nullptr;
    QLabel* m_unit = nullptr;
    QPushButton* m_again = nullptr;
};

} // namespace tarvik
