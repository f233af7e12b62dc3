#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QWebEnginePage;
class QWebEngineView;

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneCoordinator;
class QvnDocument;

/// A visualisation page of a document, hosted in the project window (in place of the program
/// while the window shows the visualisation) or in a window of its own. The page loads on the
/// "orvane:" scheme; navigation elsewhere, new windows and permission requests are refused, so
/// only our own pages reach the bridge. Taking the view down stops its coordinator.
class OrvaneWebView : public QWidget {
    Q_OBJECT

public:
    /// The page folder is the application's "orvane" resource folder unless a test gives its
    /// own; without a folder no page loads.
    struct Pages {
        std::optional<std::filesystem::path> folder;
        QString entry = QStringLiteral("host.html");
        /// The application's own pages.
        static Pages shipped();
    };

    OrvaneWebView(QvnDocument& document, EditorState& state, BoardConnections& connections,
                  bool forceRun, const Pages& pages, QWidget* parent = nullptr);
    OrvaneWebView(QvnDocument& document, EditorState& state, BoardConnections& connections,
                  bool forceRun, QWidget* parent = nullptr);
    ~OrvaneWebView() override;

    OrvaneCoordinator& coordinator() const { return *m_coordinator; }
    /// What the page's "exit" and a graph opened from it do to a window of its own.
    void setOnExit(std::function<void()> onExit) { m_onExit = std::move(onExit); }
    /// Whether a page is shown (the pages' folder exists).
    bool hasPage() const { return m_page != nullptr; }
    /// Runs a script in the page and hands its result to `done` (for the tests of the page).
    void evaluate(const QString& script, std::function<void(const QVariant&)> done);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    OrvaneCoordinator* m_coordinator;
    std::function<void()> m_onExit;
};

} // namespace tarvik
