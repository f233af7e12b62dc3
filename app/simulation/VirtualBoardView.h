#pragma once

#include "simulator/BoardTarget.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <set>

class QLabel;
class QStackedLayout;

namespace tarvik {

class BoardSections;
class BoardSettings;
class ToneGenerator;

/// The drawn board of a running program: reads one snapshot per evaluation through its target
/// and sends every press, knob, slider and key to the simulator through the target. Shown in
/// the project window's board panel and in the virtual school board's window.
class VirtualBoardView : public QWidget {
    Q_OBJECT

public:
    /// The board pictures of the picker, in its order.
    enum class Style { byProfile, shield, generic, zariZez, microbit };
    /// The picture the view draws.
    enum class Layout { zariZez, microbit, shield, generic };

    /// `scrolls` false draws a still picture at its natural size (for images) and leaves the
    /// breadboard alone.
    VirtualBoardView(BoardTarget target, const QString& idleMessage, bool scrolls,
                     BoardSettings& settings, ToneGenerator& tone, QWidget* parent = nullptr);
    /// Over the program's shared settings and tone generator.
    VirtualBoardView(BoardTarget target, const QString& idleMessage, bool scrolls,
                     QWidget* parent = nullptr);
    ~VirtualBoardView() override;

    /// The items of the board picker.
    static QStringList styleItems();
    /// The idle face's text where the board waits for the editor's simulation.
    static QString runHint();

    const BoardTarget& target() const { return m_target; }
    /// A new target: the picture follows its flags, and a new pin map re-attaches the
    /// breadboard.
    void setTarget(BoardTarget target);
    int frame() const { return m_frame; }
    /// A new frame of the simulation: a fresh snapshot.
    void setFrame(int frame);
    /// Takes one snapshot and shows it, or the idle face without one.
    void refresh();

    QString idleMessage() const;
    bool showsIdle() const;
    /// The snapshot of the latest evaluation.
    const std::optional<VirtualBoard::Snapshot>& snapshot() const { return m_snapshot; }
    BoardSections& sections() const { return *m_sections; }

    Style style() const { return m_style; }
    void setStyle(Style style);
    bool isZariZez() const;
    bool isMicrobit() const;
    bool isShield() const;
    bool breadboardAvailable() const;
    Layout layout() const;

    BoardSettings& settings() const { return m_settings; }
    bool switches() const;
    bool sound() const;

    /// The full scale of every potentiometer and analog slider, by the breadboard's scale.
    int analogInputMaximum() const;
    /// Whether a breadboard circuit sets that analog input, so its control does nothing.
    bool isAnalogInputWired(int channel) const;

    /// Runs the action on the running simulator through the target; nothing without one.
    void perform(const std::function<void(Simulator&)>& action) const;

    /// A pointer press on a digital input: focuses the view; the first press of a held input
    /// sets it (button) or toggles it (switch).
    void press(int input, const VirtualBoard::Snapshot& snapshot);
    /// The end of that press: a button goes back to 0, a switch keeps its state.
    void release(int input);
    /// Inputs held by the pointer now.
    const std::set<int>& held() const { return m_held; }
    /// A digit key 1-8 going down or up: true when the view acts on it.
    bool handleKey(int digit, bool down, const std::optional<VirtualBoard::Snapshot>& snapshot);
    /// The digital input a digit key reaches on this picture; none when it reaches none.
    std::optional<int> keyInput(int digit) const;

    /// A new pair of the switch-mode and board pickers, `spacing` apart, bound to the view.
    QWidget* makeChooserRow(int spacing = -1);

signals:
    void styleChanged(Style style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// What a target and a picker choice give.
    struct Picture {
        Layout layout = Layout::generic;
        bool breadboardAvailable = true;
    };
    static Picture pictureOf(const BoardTarget& target, Style style);

    /// The picture or the pin map changed: rebuild, and follow with the breadboard.
    void flagsChanged(const Picture& before, const BoardPinout& pinoutBefore);
    void attachBreadboard();
    void releaseHeld();
    void feedTone();

    BoardTarget m_target;
    bool m_scrolls;
    BoardSettings& m_settings;
    ToneGenerator& m_tone;
    int m_frame = 0;
    Style m_style = Style::byProfile;
    std::set<int> m_held;
    std::optional<VirtualBoard::Snapshot> m_snapshot;
    /// The buzzers last handed on, so an unchanged list costs nothing.
    std::optional<std::vector<VirtualBoard::Device>> m_fedTones;
    QStackedLayout* m_faces;
    QLabel* m_idle;
    BoardSections* m_sections;
};

} // namespace tarvik
