#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tarvik {

class LogoMonitorController;

/// The user's own VM values in the LOGO! window: one row per watch item with its address and
/// live value, and a row that adds an item. The list itself is the controller's, which hands it
/// to the monitor and stores it; the editor's fields start empty in every new view.
class LogoWatchListView : public QWidget {
    Q_OBJECT

public:
    /// The whole VM of a LOGO! 8; the I/O image above the user's part may be watched too.
    static constexpr std::int64_t lastAddress = 1469;

    explicit LogoWatchListView(LogoMonitorController& controller, QWidget* parent = nullptr);

    /// A decimal integer with an optional sign between blanks and tabs, within 64 bits.
    static std::optional<std::int64_t> parseAddress(const QString& text);

    /// Appends an item from the editor's fields when the address is within the VM, then
    /// empties the name and the address.
    void addWatchItem();
    void removeWatchItem(const std::string& id);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* addressField() const { return m_address; }
    QComboBox* formatPicker() const { return m_format; }
    QSpinBox* bitStepper() const { return m_bit; }
    QPushButton* addButton() const { return m_add; }
    /// The grid of items; hidden while the list is empty.
    QWidget* rows() const { return m_rows; }

private:
    void rebuildRows();
    void updateValues();
    void updateEditor();

    LogoMonitorController& m_controller;
    QWidget* m_rows;
    QGridLayout* m_grid;
    QLineEdit* m_name;
    QLineEdit* m_address;
    QComboBox* m_format;
    QSpinBox* m_bit;
    QPushButton* m_add;
};

} // namespace tarvik
