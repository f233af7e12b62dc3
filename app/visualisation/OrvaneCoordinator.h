#pragma once

#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneHostEvent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneHttpPush;
class QvnDocument;

/// Keeps one hosted visualisation page and the application in step: pushes the document, the
/// mode, the theme, the live values, the connection and the writable keys through the page's
/// one entry point, follows the window's live source and stations, and hands the page's
/// messages to its own host. The page is loading until it reports "ready" and again after a
/// mode switch, which reloads it; while loading nothing is pushed. Main thread only.
class OrvaneCoordinator : public QObject {
    Q_OBJECT

public:
    /// What the coordinator does to its page; the web view runs it, a test records it.
    struct Page {
        std::function<void(const QString& script)> run;
        /// Runs the flush script and reloads the page once it has run.
        std::function<void()> flushAndReload;
    };
    /// What the window does with the events the page leaves to it.
    using EventHandler = std::function<void(const OrvaneHostEvent& event)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::milliseconds tickInterval{100};
    /// The script that hands one message of the host to the page.
    static QString sendScript(const std::string& message);
    /// The script that lets the page save what it holds before it goes.
    static const QString& flushScript();

    /// `forceRun` for a window of its own, which always shows mode "run".
    OrvaneCoordinator(QvnDocument& document, EditorState& state, BoardConnections& connections,
                      bool forceRun, Page page, QObject* parent = nullptr);
    ~OrvaneCoordinator() override;

    OrvaneHost& host() { return *m_host; }
    bool isReady() const { return m_ready; }
    void setEventHandler(EventHandler handler) { m_events = std::move(handler); }
    /// The clock of the tick's HTTP push and automation; the system clock unless a test sets
    /// its own.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    /// Where the tick's HTTP push goes; the program's own unless a test gives its own.
    void setHttpPush(OrvaneHttpPush& push) { m_http = &push; }
    /// The colour theme the page is drawn in; a change pushes a complete load.
    void setDark(bool dark);

    /// Starts the 0.1 s tick.
    void start();
    /// Stops the tick, lets the page flush, stops the source and the field devices.
    void stop();
    /// One post of the page, untrusted: dropped unless it is a JSON object with a text "t".
    void receive(const QString& text);
    void receive(const nlohmann::json& message);

    /// "run" while the window simulates (also paused) or watches, or for a window of its own.
    std::string currentMode() const;
    void push();
    void tick();
    void syncSource();
    /// Hands one message to the page.
    void send(const std::string& message);

private:
    void handle(const nlohmann::json& message);
    void sendConnection();
    void sendCompleteLoad(const std::string& mode);
    std::string theme() const { return m_dark ? "dark" : "light"; }

    QPointer<QvnDocument> m_document;
    QPointer<EditorState> m_state;
    QPointer<BoardConnections> m_connections;
    bool m_forceRun;
    Page m_page;
    EventHandler m_events;
    /// Shared, so an HTTP answer arriving after the coordinator has gone finds no host.
    std::shared_ptr<OrvaneHost> m_host;
    Clock m_clock;
    OrvaneHttpPush* m_http;
    bool m_dark = false;

    bool m_ready = false;
    std::string m_sentMode;
    std::string m_sentTheme;
    std::optional<std::vector<std::uint8_t>> m_sentDoc;
    /// The object behind the host's source; held, so it is never mistaken for a new one.
    std::shared_ptr<const void> m_sourceOwner;
    std::string m_sentConnection;
    std::vector<std::shared_ptr<const void>> m_sentStations;
    QTimer m_timer;
};

} // namespace tarvik
