/*
 * Serves a document's visualisation over HTTP, with a static registry owning at most one server
 * for each document serial. A request arrives on the transport's thread, is queued to the main
 * thread, and answer() routes it to the hub or the page files before the reply callback takes the
 * result back. Meanwhile a timer feeds the hub with the document's stations and live source,
 * unless the hub stands on a SCADA server. close() ends the timer, the transport and the hub's own
 * source; the destructor calls it, and so does the tick once the document, state or connections
 * are gone.
 */
#include "visualisation/OrvaneLanServer.h"

#include "comm/CommError.h"
#include "connection/BoardConnections.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "visualisation/DocumentSerial.h"
#include "visualisation/OrvaneAssets.h"
#include "visualisation/OrvaneLanRoute.h"
#include "visualisation/OrvaneLanTransport.h"
#include "visualisation/OrvaneLiveSource.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStations.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace tarvik {

namespace {

// Erasing an entry destroys its server, and the destructor closes it; stop() relies on this.
std::map<std::uint64_t, std::unique_ptr<OrvaneLanServer>>& registry() {
    static std::map<std::uint64_t, std::unique_ptr<OrvaneLanServer>> servers;
    return servers;
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

OrvaneLanServer& OrvaneLanServer::start(QvnDocument& document, EditorState& state,
                                        BoardConnections& connections, const QString& address,
                                        std::shared_ptr<OrvaneScadaServer> scada) {
    // The subscript creates an empty entry for a new document. References into a std::map survive
    // changes to other entries, so this one holds until the end.
    std::unique_ptr<OrvaneLanServer>& entry = registry()[documentSerial(document)];
    // A running server is kept, and the address ignored, when no SCADA server is asked for or the
    // hub already uses that one.
    if (entry && (!scada || entry->m_hub->scada() == scada)) {
        return *entry;
    }
    // The replacing server listens where the old one did, so that its viewers' next polls
    // reach it; the old one goes first to free the port.
    const std::uint16_t previousPort = entry ? entry->port() : 0;
    // Port and sequence number must be read before the reset destroys the old server.
    const std::int64_t previousSeq = entry ? entry->m_seqShown : 0;
    entry.reset();
    std::unique_ptr<OrvaneLanServer> server(
        new OrvaneLanServer(document, state, connections, std::move(scada)));
    // The new hub counts from the start, but viewers must see numbers that go on rising. If the
    // old server had shown 40, this hub's 1 goes out as 41. A viewer's acknowledgement of 41 is
    // turned back into 1, and one of 35 into 0 instead of -5.
    server->m_seqBase = server->m_seqShown = previousSeq;
    server->m_hub->setControl(OrvaneRemoteControl::of(document));
    try {
        server->listen(address, previousPort);
    } catch (...) {
        // Removes the empty entry the subscript made; after a failed replacement the old server is
        // gone as well. The reference is dead from here on, so nothing but the rethrow may follow.
        registry().erase(documentSerial(document));
        throw;
    }
    entry = std::move(server);
    return *entry;
}

void OrvaneLanServer::stop(QvnDocument& document) {
    registry().erase(documentSerial(document));
}

OrvaneLanServer* OrvaneLanServer::running(QvnDocument& document) {
    const auto found = registry().find(documentSerial(document));
    return found == registry().end() ? nullptr : found->second.get();
}

OrvaneLanServer::OrvaneLanServer(QvnDocument& document, EditorState& state,
                                 BoardConnections& connections,
                                 std::shared_ptr<OrvaneScadaServer> scada)
    : m_hub(scada ? std::make_unique<OrvaneRemoteHub>(std::move(scada))
                  : std::make_unique<OrvaneRemoteHub>(document.project())),
      m_document(&document), m_state(&state), m_connections(&connections),
      m_pages(OrvaneAssets::folder()) {
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, &OrvaneLanServer::tick);
}

OrvaneLanServer::~OrvaneLanServer() {
    close();
}

void OrvaneLanServer::listen(const QString& address, std::uint16_t port) {
    QPointer<OrvaneLanServer> self(this);
    // Requests arrive on the transport's thread; the hub answers them on the main thread.
    const OrvaneLanTransport::Handler handler = [self](OrvaneLanRequest request,
                                                       OrvaneLanTransport::Reply reply) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, request = std::move(request), reply = std::move(reply)] {
                // A request still queued when close() ran finds no transport and gets no reply;
                // the hub is not asked.
                if (self && self->m_transport) {
                    reply(self->answer(request));
                }
            },
            Qt::QueuedConnection);
    };
    OrvaneLanTransport::Options options;
    options.address = address.toStdString();
    options.port = port;
    try {
        m_transport = std::make_unique<OrvaneLanTransport>(handler, options);
    } catch (const CommError&) {
        // Port 0 already means any free port, so there is nothing left to fall back on and the
        // error goes to the caller.
        if (port == 0) {
            throw;
        }
        // Someone else has taken the port meanwhile: any free one serves.
        options.port = 0;
        m_transport = std::make_unique<OrvaneLanTransport>(handler, options);
    }
    // Read back from the transport, because a request for port 0 leaves the choice of the number
    // to the system.
    m_port = m_transport->port();
    m_timer.start();
}

std::string OrvaneLanServer::answer(const OrvaneLanRequest& request) {
    OrvaneRemoteHub& hub = *m_hub;
    // The callbacks hold references to the hub and this server, which is sound because they are
    // used only within this call, on the main thread.
    const OrvaneLanViewers viewers{
        [this, &hub](const std::string& client, std::int64_t after, double now) {
            // An acknowledgement from before the replacement is below everything of this hub.
            OrvaneRemoteHub::PollResult result =
                hub.poll(client, std::max<std::int64_t>(0, after - m_seqBase), now);
            OrvaneLanViewers::Poll poll{result.seq + m_seqBase, {}};
            // The highest number any viewer has been given; start() makes it the base of a
            // replacing server.
            m_seqShown = std::max(m_seqShown, poll.seq);
            for (const OrvaneRemoteHub::Text& message : result.messages) {
                poll.messages.push_back(*message);
            }
            return poll;
        },
        [&hub](const std::string& client, std::string_view body, double now) {
            hub.handleClientMessage(client, body, now);
        }};
    return OrvaneLanRoute::route(request, viewers, m_pages, secondsNow());
}

void OrvaneLanServer::whenReady(std::function<void(bool listening)> done) {
    QPointer<OrvaneLanServer> self(this);
    // listen() has already settled the result; the zero timer only delays the callback until
    // control is back in the event loop. With this server as the timer's context, done is not
    // called if the server is destroyed first.
    QTimer::singleShot(
        0, this, [self, done = std::move(done)] { done(self && self->m_transport != nullptr); });
}

QStringList OrvaneLanServer::urls() const {
    QStringList found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            // Keeps IPv4 addresses of interfaces that are up and not loopback, as those are what
            // another device can reach. Some interfaces carry no address at all, hence the null
            // test before the family is read.
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
                (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
                continue;
            }
            char host[1025];
            // The numeric form avoids a name lookup, which could block.
            if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0,
                              NI_NUMERICHOST) == 0) {
                found.append(
                    QStringLiteral("http://%1:%2").arg(QString::fromLatin1(host)).arg(m_port));
            }
        }
        ::freeifaddrs(list);
    }
    // Without any such interface, or when the list cannot be read, the local name still gives the
    // caller one usable entry.
    if (found.isEmpty()) {
        found.append(QStringLiteral("http://localhost:%1").arg(m_port));
    }
    return found;
}

void OrvaneLanServer::tick() {
    if (!m_document || !m_state || !m_connections) {
        close();
        return;
    }
    if (!m_hub->scada()) {
        m_hub->setStations(OrvaneStations::stations(*m_document, *m_state, m_connections->watch()));
        OrvaneLiveSource live = OrvaneLiveSource::of(*m_document, *m_state, *m_connections);
        // The source is made anew only when the object behind it changes, not on each tick; an
        // owner without a maker leaves the hub with none.
        if (live.owner != m_sourceOwner) {
            m_sourceOwner = std::move(live.owner);
            m_hub->setSource(live.make ? live.make() : nullptr);
        }
    }
    // Runs after the inputs are set, so the hub works with this tick's stations and source; a
    // SCADA hub is ticked too.
    m_hub->tick(secondsNow());
}

void OrvaneLanServer::close() {
    // Each step can be repeated, so the destructor may follow an earlier close. The transport goes
    // before the source is stopped, so no further request is accepted in between.
    m_timer.stop();
    m_transport.reset();
    m_port = 0;
    // The source of a SCADA server's host belongs to the server's owner.
    if (!m_hub->scada() && m_hub->source()) {
        m_hub->source()->stop(false);
    }
}

} // namespace tarvik
