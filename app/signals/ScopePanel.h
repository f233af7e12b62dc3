#pragma once

#include "signals/ScopeLogic.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tarvik {

class EditorState;
class QvnDocument;
class ScopeScreen;
class Simulator;
class Stepper;

/// The oscilloscope panel: the screen with its status line and readouts beside a column of
/// controls for run and stop, single shot, clearing, time base, trigger and the four channels.
/// It owns no data: it shows its source and calls the operations of its logic. Its capture
/// takes samples only while the panel is on screen.
class ScopePanel : public QWidget {
    Q_OBJECT

public:
    using Source = ScopeLogic::Source;

    /// One block of the channel menus: its ID, NAME and output pins (index and label).
    struct BlockOutputs {
        std::int64_t id = 0;
        QString name;
        std::vector<std::pair<int, QString>> outputs;

        bool operator==(const BlockOutputs&) const = default;
    };

    explicit ScopePanel(Source source, QWidget* parent = nullptr);
    /// The panel of a project window over its editor's simulation.
    static ScopePanel* simulation(EditorState& state, QvnDocument& document,
                                  QWidget* parent = nullptr);

    ScopeLogic& logic() { return m_logic; }
    const ScopeLogic& logic() const { return m_logic; }

    /// A new frame of whatever feeds the capture: re-assigns the default channels and redraws.
    void setFrame(std::int64_t frame);
    void setRunning(bool running);
    /// One frame of the editor's simulation with its simulator, none once it stopped.
    void simulationFrame(std::int64_t frame, const Simulator* simulator);

    /// The blocks outside macro pages with output pins, sorted by name as users read names.
    std::vector<BlockOutputs> blockOutputs() const;

    /// Chooses the window to show and draws the screen, status line, readouts and controls.
    void refresh();

    ScopeScreen* screen() const { return m_screen; }
    QLabel* status() const { return m_status; }
    /// The readout line of a channel; hidden while the channel has no source.
    QLabel* readout(int channel) const { return m_channels[std::size_t(channel)].readout; }
    /// The channel's source menu, filled afresh.
    QMenu* sourceMenu(int channel);
    QToolButton* sourceButton(int channel) const { return m_channels[std::size_t(channel)].menu; }
    /// The scale, offset and "Auto" controls of a channel, shown only with a source.
    QWidget* channelControls(int channel) const {
        return m_channels[std::size_t(channel)].controls;
    }
    QComboBox* scaleChoice(int channel) const { return m_channels[std::size_t(channel)].scale; }
    Stepper* offsetStepper(int channel) const { return m_channels[std::size_t(channel)].offset; }
    QPushButton* runButton() const { return m_run; }
    QLabel* timeBaseLabel() const { return m_timeBase; }
    QLineEdit* levelField() const { return m_level; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Channel {
        QToolButton* menu = nullptr;
        QWidget* controls = nullptr;
        QComboBox* scale = nullptr;
        Stepper* offset = nullptr;
        QLabel* readout = nullptr;
        /// The scale the picker lists its items for.
        std::optional<double> listedScale;
    };

    QWidget* buildControls();
    QWidget* buildChannel(int channel);
    void fillSourceMenu(QMenu& menu, int channel);
    void scheduleRefresh();
    void updateControls();
    void readLevel();

    ScopeLogic m_logic;
    bool m_refreshPending = false;
    ScopeScreen* m_screen = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_run = nullptr;
    QLabel* m_timeBase = nullptr;
    QButtonGroup* m_mode = nullptr;
    QComboBox* m_triggerChannel = nullptr;
    QButtonGroup* m_edge = nullptr;
    QLineEdit* m_level = nullptr;
    std::array<Channel, ScopeCapture::channelCount> m_channels;
};

} // namespace tarvik
