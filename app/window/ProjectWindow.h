#pragma once

#include "shell/DocumentWindow.h"
#include "shell/StartOptions.h"

#include <cstdint>
#include <optional>

class QCloseEvent;
class QShowEvent;

namespace tarvik {

class Application;
class BoardConnections;
class BreadboardAttachment;
class EditorState;
class LiveValues;
class Simulator;
class QvnDocument;
class StatusLine;

/// The window of one project document, 1400 x 880, with its own EditorState. It owns the
/// document, binds the state to it when it first comes on screen, applies the start options,
/// keeps a shown page that exists after every change, and asks before closing with changes.
class ProjectWindow : public DocumentWindow, private StartServices {
    Q_OBJECT

public:
    /// Takes the document over.
    ProjectWindow(QvnDocument* document, Application& application, QWidget* parent = nullptr);
    ~ProjectWindow() override;

    QvnDocument& document() const override { return *m_document; }
    EditorState& state() const override { return *m_state; }
    Application& application() const { return m_application; }
    /// The window's live breadboard, bound when the window first shows.
    BreadboardAttachment& breadboard() const { return *m_breadboard; }
    StatusLine& statusLine() const { return *m_statusLine; }
    /// The window's board watch and LOGO! drive.
    BoardConnections& connections() const { return *m_connections; }

    void closeWithoutSaving() override;

    /// The captions the window lists, by the editor option for hidden pages.
    QStringList listedPages() const;

    /// Each new frame of the simulation or of the board watch: while the graph is shown it
    /// records a sample of the source's output values.
    void recordGraphSample(const LiveValues& source);
    /// Each new frame of the editor's simulation with its simulator, none once it stopped:
    /// feeds the oscilloscope panel and records the graph's sample.
    void simulationFrame(std::int64_t frame, const Simulator* simulator);
    /// After every step of the simulation in which a program thread ran, at the simulated
    /// time in ms: samples the window's oscilloscope channels while its panel is shown.
    void recordScopeSample(Simulator& simulator, double time);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void updateTitle();
    /// After an undo the shown page may be gone, and hiding may take it off the tabs: the first
    /// listed page is shown then. A hidden page opened on purpose (a macro's page from the
    /// library) stays shown while it is edited.
    void keepShownPage();

    void startSimulation() override;
    void autoStartScada() override;
    void openPanelWindow() override;
    void startLanServer(const std::optional<QString>& pin) override;

    Application& m_application;
    QvnDocument* m_document;
    EditorState* m_state;
    BreadboardAttachment* m_breadboard;
    StatusLine* m_statusLine;
    BoardConnections* m_connections;
    bool m_started = false;
    bool m_closingUnasked = false;
    /// The document's file before its latest change of file.
    std::optional<QString> m_shownPath;
    /// The pages listed before the latest change.
    QStringList m_listed;
};

} // namespace tarvik
