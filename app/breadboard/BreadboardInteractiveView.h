#pragma once

#include "simulator/VirtualBoard.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QScrollArea;
class QToolButton;

namespace tarvik {

class Breadboard;
class BreadboardCanvas;
class BreadboardPalette;
class BreadboardPropertiesPanel;
class BreadboardObserver;
class BreadboardPinStrip;

/// The interactive breadboard editor: the toolbar (samples, bench supply, analog scale,
/// enlarging and clearing), the board-pin strip, the board area and the side panel. It edits the
/// shared model only through its setters and sample loaders; two editors on one model (the card
/// and its enlarged copy) show each other's edits at once.
class BreadboardInteractiveView : public QWidget {
    Q_OBJECT

public:
    BreadboardInteractiveView(std::shared_ptr<Breadboard> board,
                              const VirtualBoard::Snapshot& snapshot, bool braxo, bool zariZez,
                              QWidget* parent = nullptr);
    ~BreadboardInteractiveView() override;

    void setSnapshot(const VirtualBoard::Snapshot& snapshot);

    BreadboardObserver& observer() const { return *m_observer; }
    QLabel* badge() const { return m_badge; }
    QToolButton* samples() const { return m_samples; }
    QComboBox* supplyPicker() const { return m_supply; }
    QLabel* boardSupply() const { return m_boardSupply; }
    QComboBox* scalePicker() const { return m_scale; }
    QToolButton* enlarge() const { return m_enlarge; }
    QToolButton* clear() const { return m_clear; }
    BreadboardPinStrip* pinStrip() const { return m_strip; }
    /// The board area, 470 by 250 points, where the board is drawn and worked on.
    BreadboardCanvas* boardArea() const { return m_boardArea; }
    /// The side panel's content: the parts palette or the selected part's properties.
    QScrollArea* sidePanel() const { return m_sidePanel; }
    BreadboardPalette* palette() const { return m_palette; }
    BreadboardPropertiesPanel* properties() const { return m_properties; }
    /// The enlarged copy while it is shown, else nullptr.
    QDialog* enlargedSheet() const { return m_sheet; }

    /// The rail voltage as the badge shows it: "5 V", "12 V", "3,3 V".
    static QString railText(double volts);

private:
    void buildToolbar(QWidget* bar);
    void refresh();
    /// The palette while nothing is selected, else the properties.
    void showSideContent();
    void showSheet();

    std::unique_ptr<BreadboardObserver> m_observer;
    VirtualBoard::Snapshot m_snapshot;
    bool m_braxo;
    bool m_zariZez;
    QLabel* m_badge = nullptr;
    QToolButton* m_samples = nullptr;
    QComboBox* m_supply = nullptr;
    QLabel* m_boardSupply = nullptr;
    QComboBox* m_scale = nullptr;
    QToolButton* m_enlarge = nullptr;
    QToolButton* m_clear = nullptr;
    BreadboardPinStrip* m_strip = nullptr;
    BreadboardCanvas* m_boardArea = nullptr;
    QScrollArea* m_sidePanel = nullptr;
    BreadboardPalette* m_palette = nullptr;
    BreadboardPropertiesPanel* m_properties = nullptr;
    QDialog* m_sheet = nullptr;
};

} // namespace tarvik
