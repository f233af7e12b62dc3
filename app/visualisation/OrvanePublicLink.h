#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneHost;
class QvnDocument;
class TarvikAccount;

/// The running visualisation of one open document under a public address of the online
/// service: once a second its viewer messages go to the service's relay session, and the
/// viewers' writes come back with the answer. Writes reach the document only for keys the
/// last publication offered as writable, only while a PIN check or users went out with it, and
/// never after the link stopped. At most one link per document. Main thread only.
class OrvanePublicLink : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds tickInterval{1};
    /// The result of a start: the link, or why there is none.
    using Started = std::function<void(OrvanePublicLink* link, std::exception_ptr error)>;
    /// Tells the user the service ended the link, with the service's message.
    using Ended = std::function<void(const QString& message)>;

    /// Claims the name for the signed-in account and starts publishing; a link the document
    /// already has is stopped first. `ended` is the alert "Veřejný odkaz skončil" unless a
    /// test gives its own.
    static void start(const QString& name, QvnDocument& document, EditorState& state,
                      BoardConnections& connections, TarvikAccount& account, Started started,
                      Ended ended = {});
    /// Stops publishing and gives the session back (failures there are ignored).
    static void stop(QvnDocument& document);
    static OrvanePublicLink* running(QvnDocument& document);

    ~OrvanePublicLink() override;

    const std::string& name() const { return m_name; }
    const std::string& url() const { return m_url; }
    std::int64_t viewers() const { return m_viewers; }
    int failures() const { return m_failures; }
    OrvaneHost& host() const { return *m_host; }

    /// Feeds the host the window's stations and source and publishes, unless a cycle runs.
    void tick();

private:
    struct Cycle;

    OrvanePublicLink(std::string name, std::string url, QvnDocument& document, EditorState& state,
                     BoardConnections& connections, TarvikAccount& account, Ended ended);
    void published(const Cycle& cycle, const std::vector<nlohmann::json>& writes,
                   std::int64_t viewers);
    void failed(std::exception_ptr error);
    void end(const QString& message);

    std::string m_name;
    std::string m_url;
    std::int64_t m_viewers = 0;
    std::unique_ptr<OrvaneHost> m_host;
    QPointer<QvnDocument> m_document;
    QPointer<EditorState> m_state;
    QPointer<BoardConnections> m_connections;
    TarvikAccount& m_account;
    Ended m_ended;
    QTimer m_timer;
    bool m_busy = false;
    bool m_stopped = false;
    std::optional<std::vector<std::uint8_t>> m_sentDoc;
    std::shared_ptr<const void> m_sourceOwner;
    int m_failures = 0;
    bool m_reclaimed = false;
};

} // namespace tarvik
