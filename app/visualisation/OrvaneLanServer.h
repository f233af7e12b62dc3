#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneLanTransport;
class OrvaneRemoteHub;
class OrvaneScadaServer;
class QvnDocument;
struct OrvaneLanRequest;

/// The visualisation of one open document for browsers on the local network: the viewer page
/// and the polls and posts of the viewers, answered at once from the document's remote hub,
/// which it feeds every 0.5 s with the window's live source and stations. At most one per
/// document; the project window stops it when it closes. Main thread only.
class OrvaneLanServer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds tickInterval{500};

    /// The document's running server, or a new one listening on `address` (every address of
    /// the computer unless a test names its own) with the document's remote-control check.
    /// With `scada` the server's hub must serve that SCADA server, whose host it leaves to the
    /// server's owner: a running server with another hub is replaced by one on the same port
    /// where that port can still be had, else on another. Throws CommError when it cannot
    /// listen; then nothing is registered.
    static OrvaneLanServer& start(QvnDocument& document, EditorState& state,
                                  BoardConnections& connections,
                                  const QString& address = QStringLiteral("0.0.0.0"),
                                  std::shared_ptr<OrvaneScadaServer> scada = nullptr);
    /// Takes the document's server down; nothing when it has none.
    static void stop(QvnDocument& document);
    /// The document's server, or null.
    static OrvaneLanServer* running(QvnDocument& document);

    ~OrvaneLanServer() override;

    OrvaneRemoteHub& hub() const { return *m_hub; }
    /// The listening port; 0 after the listener stopped.
    std::uint16_t port() const { return m_port; }
    /// Runs `done` on a later turn of the event loop with whether the server listens.
    void whenReady(std::function<void(bool listening)> done);
    /// The addresses to give viewers: http://, each up non-loopback IPv4 address and the port;
    /// http://localhost and the port when there is none.
    QStringList urls() const;
    /// Where the viewer page's files come from (the application's "orvane" folder).
    void setPages(std::optional<std::filesystem::path> pages) { m_pages = std::move(pages); }

    /// Feeds the hub the window's stations and live source (unless a SCADA server's owner feeds
    /// its host), then lets it tick; stops the listener once the document or its window has
    /// gone.
    void tick();

private:
    OrvaneLanServer(QvnDocument& document, EditorState& state, BoardConnections& connections,
                    std::shared_ptr<OrvaneScadaServer> scada);
    /// Listens on the port, or on one the system picks when it is 0 or taken.
    void listen(const QString& address, std::uint16_t port);
    std::string answer(const OrvaneLanRequest& request);
    void close();

    std::unique_ptr<OrvaneRemoteHub> m_hub;
    std::unique_ptr<OrvaneLanTransport> m_transport;
    QTimer m_timer;
    std::uint16_t m_port = 0;
    QPointer<QvnDocument> m_document;
    QPointer<EditorState> m_state;
    QPointer<BoardConnections> m_connections;
    std::shared_ptr<const void> m_sourceOwner;
    std::optional<std::filesystem::path> m_pages;
    /// The viewers of a server this one replaced hold sequence numbers up to this: the hub's
    /// numbers are shown above it, so that their next polls get everything of the new hub.
    std::int64_t m_seqBase = 0;
    /// The highest sequence number handed to a viewer.
    std::int64_t m_seqShown = 0;
};

} // namespace tarvik
