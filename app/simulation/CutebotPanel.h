#pragma once

#include "simulation/BoardSection.h"
#include "simulation/CutebotCar.h"

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tarvik {

class CutebotField;
class CutebotRemote;

/// The virtual robot car beside the micro:bit: its field and track, its readings and its IR
/// remote. Shown only once the running program has used the car.
class CutebotPanel : public BoardSectionContent {
    Q_OBJECT

public:
    explicit CutebotPanel(VirtualBoardView& view, QWidget* parent = nullptr);

    /// The settings key of the chosen track.
    static constexpr const char* trackKey = "cutebotTrack";

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    const std::optional<CutebotCar>& car() const { return m_car; }

    QComboBox* trackPicker() const { return m_track; }
    QPushButton* startButton() const { return m_start; }
    CutebotField* field() const { return m_field; }
    CutebotRemote* remote() const { return m_remote; }
    /// The readings grid's value of a row ("Kola", "Otočení", "Čára", "Sonar", "Serva"); none
    /// while the row is hidden.
    std::optional<QString> reading(const QString& label) const;
    bool showsCrash() const;

    /// The texts of the readings.
    static QString speedsText(const CutebotCar& car);
    static QString lineText(const CutebotCar& car);
    static QString sonarText(const CutebotCar& car);
    /// None while the motor stands and every servo is at 90°.
    static std::optional<QString> servosText(const CutebotCar& car);

private:
    void takeSnapshot();
    void showCar();

    std::optional<CutebotCar> m_car;
    QComboBox* m_track;
    QPushButton* m_start;
    CutebotField* m_field;
    CutebotRemote* m_remote;
    QGridLayout* m_grid;
    std::vector<std::pair<QLabel*, QLabel*>> m_rows;
    QLabel* m_crash;
};

} // namespace tarvik
