/*
 * Keeps a page current by polling: a timer compares the application's state with the m_sent fields
 * and sends what differs, while the page's own posts come back through receive() to the host.
 * Until the page reports "ready", push() returns at once and tick() does no more than write the
 * historian. Theme changes, mode switches and "ready" itself all end in push(), which either sends
 * a complete load or asks for a reload and waits for the next "ready". Code that sends a mode or a
 * connection must also record it in its m_sent field, or the next tick acts on a stale comparison.
 */
#include "visualisation/OrvaneCoordinator.h"

#include "connection/BoardConnections.h"
#include "connection/WatchController.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneHostServices.h"
#include "visualisation/OrvaneHttpPush.h"
#include "visualisation/OrvaneLiveSource.h"
#include "visualisation/OrvanePageMessage.h"
#include "visualisation/OrvaneStation.h"
#include "visualisation/OrvaneStations.h"

#include <QCoreApplication>

namespace tarvik {

// The message is spliced in as a JavaScript expression, so it must already be valid JSON:
// {"t":"x"} becomes Orvane.receive({"t":"x"}). The leading test makes the script do nothing while
// the page has no Orvane object.
QString OrvaneCoordinator::sendScript(const std::string& message) {
    return QStringLiteral("window.Orvane && Orvane.receive(") + QString::fromStdString(message) +
           QStringLiteral(")");
}

const QString& OrvaneCoordinator::flushScript() {
    static const QString script = QStringLiteral("window.Orvane && Orvane.flush && Orvane.flush()");
    return script;
}

OrvaneCoordinator::OrvaneCoordinator(QvnDocument& document, EditorState& state,
                                     BoardConnections& connections, bool forceRun, Page page,
                                     QObject* parent)
    : QObject(parent), m_document(&document), m_state(&state), m_connections(&connections),
      m_forceRun(forceRun), m_page(std::move(page)),
      m_host(std::make_shared<OrvaneHost>(document.project(), OrvaneHostServices::standard())),
      m_clock([] { return std::chrono::system_clock::now(); }), m_http(&OrvaneHttpPush::shared()) {
    m_host->setAudit(std::make_shared<OrvaneAudit>(document.project().projectID()));
    // The host may post from its own threads: the text reaches the page from the main thread,
    // while this coordinator lives.
    QPointer<OrvaneCoordinator> self(this);
    m_host->setPost([self](std::string message) {
        // Queued on the application object, so the pointer is tested on the main thread, where the
        // coordinator also lives and dies; it cannot vanish between the test and the send.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, message = std::move(message)] {
                if (self) {
                    self->send(message);
                }
            },
            Qt::QueuedConnection);
    });
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, &OrvaneCoordinator::tick);
}

OrvaneCoordinator::~OrvaneCoordinator() {
    stop();
}

void OrvaneCoordinator::setDark(bool dark) {
    if (dark != m_dark) {
        m_dark = dark;
        push();
    }
}

void OrvaneCoordinator::start() {
    m_timer.start();
}

void OrvaneCoordinator::stop() {
    const bool running = m_timer.isActive();
    m_timer.stop();
    // The flush depends on the timer having run, so the destructor's call after an explicit stop()
    // does not run the script a second time.
    if (running && m_page.run) {
        m_page.run(flushScript());
    }
    if (m_host->source()) {
        m_host->source()->stop(false);
        m_host->setSource(nullptr);
    }
    m_host->stopDevices();
}

void OrvaneCoordinator::receive(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (std::optional<nlohmann::json> message =
            OrvanePageMessage::read(std::string_view(bytes.constData(), bytes.size()))) {
        receive(*message);
    }
}

void OrvaneCoordinator::receive(const nlohmann::json& message) {
    // value() throws on anything but an object, hence the test before it; a missing "t" gives
    // null, which never equals "ready".
    if (message.is_object() && message.value("t", nlohmann::json()) == "ready") {
        m_ready = true;
        // An empty sent mode makes push() send a complete load even when document and theme are
        // unchanged, and keeps it from taking the fresh page for a mode switch and reloading it
        // again.
        m_sentMode.clear();
        push();
        return;
    }
    handle(message);
}

std::string OrvaneCoordinator::currentMode() const {
    if (m_forceRun) {
        return "run";
    }
    if (m_state && m_state->sim().status() != SimulationController::Status::stopped) {
        return "run";
    }
    if (m_connections && m_connections->watch().isWatching()) {
        return "run";
    }
    return "edit";
}

void OrvaneCoordinator::push() {
    if (!m_ready || !m_document) {
        return;
    }
    // The stations and the source are brought up to date first, because the load is composed by
    // the host that holds them.
    syncSource();
    std::optional<std::vector<std::uint8_t>> doc = m_document->project().orvaneDocument();
    const std::string mode = currentMode();
    // Only a mode that was really sent can be switched. With "edit" sent and a simulation started,
    // the mode is now "run": the page is reloaded, and its next "ready" brings the load for "run".
    if (!m_sentMode.empty() && m_sentMode != mode) {
        // The page is loaded anew for the other mode and reports "ready" again.
        m_ready = false;
        m_sentMode.clear();
        if (m_page.flushAndReload) {
            m_page.flushAndReload();
        }
        return;
    }
    if (mode != m_sentMode || theme() != m_sentTheme || doc != m_sentDoc) {
        m_sentTheme = theme();
        m_sentDoc = std::move(doc);
        sendCompleteLoad(mode);
    }
}

void OrvaneCoordinator::tick() {
    const std::chrono::system_clock::time_point now = m_clock();
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    // The page records only while values come; what it recorded last is written all the same.
    if (m_host->historianUsed()) {
        if (const auto historian = m_host->historian()) {
            historian->writeDue(seconds);
        }
    }
    if (!m_ready || !m_document) {
        return;
    }
    syncSource();
    // Of mode, theme and document, the tick itself compares only the mode; a change of the others
    // goes out with the next push().
    if (currentMode() != m_sentMode) {
        push();
    }
    const std::string connection = m_host->connectionMessage();
    // The tick runs ten times a second, so the connection is sent only when its text differs from
    // the last one.
    if (connection != m_sentConnection) {
        m_sentConnection = connection;
        send(connection);
    }
    if (std::optional<std::string> values = m_host->valuesMessage()) {
        send(*values);
    }
    m_http->pushHttp(m_host, *m_document, now);
    m_host->runAutomation(seconds);
}

void OrvaneCoordinator::syncSource() {
    if (!m_document || !m_state || !m_connections) {
        return;
    }
    m_host->stations() = OrvaneStations::stations(*m_document, *m_state, m_connections->watch());
    // Stations are compared by identity, not content: one entry for the station and one for its
    // source if it has one, so two stations of which one has a source give three. The list holds
    // its objects, so a new object cannot reuse an old address and pass for it.
    std::vector<std::shared_ptr<const void>> ids;
    for (const auto& [id, station] : m_host->stations()) {
        ids.push_back(station);
        if (station->source()) {
            ids.push_back(station->source());
        }
    }
    if (ids != m_sentStations) {
        m_sentStations = std::move(ids);
        // With no mode sent since "ready", the complete load is left to push().
        if (m_ready && !m_sentMode.empty()) {
            sendCompleteLoad(m_sentMode);
        }
    }

    OrvaneLiveSource live = OrvaneLiveSource::of(*m_document, *m_state, *m_connections);
    // Two null owners count as equal too, so having no source stays as it is without further
    // messages.
    if (live.owner == m_sourceOwner) {
        return;
    }
    // This has to come before setSource(), which replaces the host's pointer to the old source.
    if (m_host->source()) {
        m_host->source()->releaseAll();
    }
    m_host->setSource(live.make ? live.make() : nullptr);
    m_sourceOwner = std::move(live.owner);
    if (m_ready) {
        sendConnection();
        send(m_host->writableKeysMessage());
    }
}

void OrvaneCoordinator::send(const std::string& message) {
    if (m_page.run) {
        m_page.run(sendScript(message));
    }
}

void OrvaneCoordinator::sendConnection() {
    m_sentConnection = m_host->connectionMessage();
    send(m_sentConnection);
}

void OrvaneCoordinator::sendCompleteLoad(const std::string& mode) {
    // The mode is recorded before anything is sent. The connection and the writable keys follow
    // the load even when unchanged, since a complete load starts the page's state over.
    m_sentMode = mode;
    send(m_host->loadMessage(mode, theme()));
    sendConnection();
    send(m_host->writableKeysMessage());
}

void OrvaneCoordinator::handle(const nlohmann::json& message) {
    OrvaneHostEvent event = m_host->handleMessage(message);
    switch (event.kind) {
    case OrvaneHostEvent::Kind::none:
        return;
    case OrvaneHostEvent::Kind::reply:
        send(event.text);
        return;
    case OrvaneHostEvent::Kind::docChanged:
        if (m_document) {
            // What the page holds already is not sent back to it.
            m_sentDoc = event.document;
            // The copy is the state undo returns to, so it must be taken before the project
            // receives the new document.
            XmlNodePtr before = m_document->project().root()->copy();
            m_document->project().setOrvaneDocument(event.document);
            m_document->registerUndo(std::move(before), QStringLiteral("Upravit vizualizaci"));
        }
        return;
    default:
        // The remaining kinds belong to the window; without a handler they are dropped.
        if (m_events) {
            m_events(event);
        }
        return;
    }
}

} // namespace tarvik
