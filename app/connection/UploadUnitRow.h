#pragma once

#include "comm/CommProfile.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace tarvik {

class QvnProject;
class SettingsStore;

/// The row naming the unit a program goes to (icon, kind, port or address, "Jednotka…"), and
/// the rule by which the upload and the I2C scan get that unit: the project's own, with the
/// serial device this computer remembers.
class UploadUnitRow : public QWidget {
    Q_OBJECT

public:
    /// The serial devices in the system's order.
    using PortList = std::function<std::vector<std::string>()>;

    /// The project's unit "Projekt" with the remembered device, else the first found, else none.
    static CommProfile unitProfile(QvnProject& project, const SettingsStore& settings,
                                   const PortList& ports = {});
    static QString connectionKindName(const CommProfile& unit, const std::string& profile);
    static QString detailLine(const CommProfile& unit, const std::string& profile);
    /// The upload view's bottom line.
    static QString targetLine(const CommProfile& unit, const std::string& profile);
    static QString iconName(const CommProfile& unit);

    /// `configure` opens the unit configuration.
    UploadUnitRow(std::function<void()> configure, QWidget* parent = nullptr);

    /// Shows the unit; the button is disabled while a run goes on.
    void showUnit(const CommProfile& unit, const std::string& profile, bool running);

private:
    QLabel* m_icon;
    QLabel* m_headline;
    QLabel* m_detail;
    QPushButton* m_button;
};

} // namespace tarvik
