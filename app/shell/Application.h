#pragma once

#include <QObject>
#include <QStringList>

namespace tarvik {

class DocumentController;
class EditorOptions;
class SettingsStore;
class SingleWindows;

/// The running program: its documents, its single windows, the user's defaults and the canvas
/// options, reached by every project window and its menus.
class Application : public QObject {
    Q_OBJECT

public:
    /// The store must outlive the application.
    explicit Application(SettingsStore& settings, QObject* parent = nullptr);
    ~Application() override;

    SettingsStore& settings() const { return m_settings; }
    /// The canvas options of every project window.
    EditorOptions& options() const { return *m_options; }
    DocumentController& documents() const { return *m_documents; }
    SingleWindows& singleWindows() const { return *m_singleWindows; }

    /// At launch and when a later launch hands its files over: opens the files; without any, a
    /// new untitled project when no project window is open, else the last one comes forward.
    /// When none of the files opens and no window is left, the untitled project opens too.
    void openFiles(const QStringList& files);
    /// Closes every project window (each asks about its changes), then quits.
    void quit();

private:
    SettingsStore& m_settings;
    EditorOptions* m_options;
    DocumentController* m_documents;
    SingleWindows* m_singleWindows;
};

} // namespace tarvik
