#pragma once

#include "shell/StartOptions.h"

#include <QMainWindow>

class QCloseEvent;
class QShowEvent;

namespace tarvik {

class Application;
class BoardConnections;
class BreadboardAttachment;
class EditorState;
class QvnDocument;
class StatusLine;

/// The window of one project document, 1400 x 880, with its own EditorState. It owns the
/// document, binds the state to it when it first comes on screen, applies the start options,
/// keeps a shown page that exists after every change, and asks before closing with changes.
class ProjectWindow : public QMainWindow, private StartServices {
    Q_OBJECT

public:
    /// Takes the document over.
    ProjectWindow(QvnDocument* document, Application& application, QWidget* parent = nullptr);

    QvnDocument& document() const { return *m_document; }
    EditorState& state() const { return *m_state; }
    Application& application() const { return m_application; }
    /// The window's live breadboard, bound when the window first shows.
    BreadboardAttachment& breadboard() const { return *m_breadboard; }
    StatusLine& statusLine() const { return *m_statusLine; }
    /// The window's board watch and LOGO! drive.
    BoardConnections& connections() const { return *m_connections; }

    /// The captions the window lists, by the editor option for hidden pages.
    QStringList listedPages() const;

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
    /// The pages listed before the latest change.
    QStringList m_listed;
};

} // namespace tarvik
