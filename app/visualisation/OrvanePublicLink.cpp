// The service's records name a member `signals`, which the window toolkit takes for its own
// keyword: they come before any Qt header.
#include "service/OrvaneServiceRecords.h"

#include "visualisation/OrvanePublicLink.h"

#include "account/TarvikAccount.h"
#include "connection/BoardConnections.h"
#include "service/TarvikIDError.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "visualisation/DocumentSerial.h"
#include "visualisation/OrvaneDialogs.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneLiveSource.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneStations.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace tarvik {

namespace {

// Owns the running links, keyed by the document's serial. Each link sits behind a unique_ptr, so
// references to it stay valid while the map changes.
std::map<std::uint64_t, std::unique_ptr<OrvanePublicLink>>& registry() {
    static std::map<std::uint64_t, std::unique_ptr<OrvanePublicLink>> links;
    return links;
}

// The keys a writable-keys message offers.
std::set<std::string> offeredKeys(const std::string& writable) {
    // A message without an array under "keys" leaves the set empty, and then no viewer's write
    // gets through.
    std::set<std::string> keys;
    const nlohmann::json message = OrvaneJson::object(writable);
    if (const nlohmann::json* list = OrvaneJson::member(message, "keys");
        list != nullptr && list->is_array()) {
        for (const nlohmann::json& key : *list) {
            if (key.is_string()) {
                keys.insert(key.get<std::string>());
            }
        }
    }
    return keys;
}

} // namespace

/// What one publication carried, so its answer is judged by what the viewers were offered.
struct OrvanePublicLink::Cycle {
    TarvikIDClient::Publish publish;
    // The document as it was when the messages were built. Recording this one as sent, not the one
    // present when the answer arrives, lets an edit made meanwhile go out with a later tick.
    std::optional<std::vector<std::uint8_t>> document;
    std::set<std::string> writable;
    /// Viewers could operate only with a PIN check or users to pass.
    bool operable = false;
};

// Works in two steps: the name is claimed at the service, and only the answer creates, registers
// and starts the link. Until then running() finds nothing for the document.
void OrvanePublicLink::start(const QString& name, QvnDocument& document, EditorState& state,
                             BoardConnections& connections, TarvikAccount& account, Started started,
                             Ended ended) {
    // A link already running is ended first, so its session is given back.
    stop(document);
    // The window may close while the claim is under way, so the answer looks at these before it
    // touches anything.
    QPointer<QvnDocument> weakDocument(&document);
    QPointer<EditorState> weakState(&state);
    QPointer<BoardConnections> weakConnections(&connections);
    account.authorised<OrvanePublicSession>(
        [name = name.toStdString()](const TarvikIDClient& client,
                                    const TarvikIDCredential& credential, std::stop_token stop) {
            return client.createOrvaneSession(name, TarvikIDClient::Bearer{credential}, stop);
        },
        [weakDocument, weakState, weakConnections, &account, started = std::move(started),
         ended = std::move(ended)](Outcome<OrvanePublicSession> outcome) mutable {
            if (!outcome.ok()) {
                started(nullptr, outcome.error);
                return;
            }
            if (!weakDocument || !weakState || !weakConnections) {
                return;
            }
            // Another start for the same document may have finished since the first stop.
            // Assigning over its registry entry would destroy that link without giving its session
            // back.
            stop(*weakDocument);
            std::unique_ptr<OrvanePublicLink> link(
                new OrvanePublicLink(outcome.value->name, outcome.value->url, *weakDocument,
                                     *weakState, *weakConnections, account, std::move(ended)));
            OrvanePublicLink& made = *link;
            // Registered before the first tick and the callback, so both already see the link as
            // the running one.
            registry()[documentSerial(*weakDocument)] = std::move(link);
            made.m_timer.start();
            // Publishes at once instead of waiting a second for the timer.
            made.tick();
            started(&made, nullptr);
        });
}

void OrvanePublicLink::stop(QvnDocument& document) {
    const auto found = registry().find(documentSerial(document));
    if (found == registry().end()) {
        return;
    }
    // The link leaves the registry first, so running() returns null from here on and a new start
    // is free to register its own.
    std::unique_ptr<OrvanePublicLink> link = std::move(found->second);
    registry().erase(found);
    // Makes published() drop the answer of a cycle still under way, viewers' writes included.
    link->m_stopped = true;
    link->m_timer.stop();
    // The request carries its own copy of the name, as the link may be deleted before it is sent
    // or answered.
    link->m_account.authorised<Done>(
        [name = link->m_name](const TarvikIDClient& client, const TarvikIDCredential& credential,
                              std::stop_token stop) {
            client.deleteOrvaneSession(name, TarvikIDClient::Bearer{credential}, stop);
            return Done{};
        },
        [](Outcome<Done>) {});
    // A cycle under way finishes on the object, which goes once the event loop comes back.
    link.release()->deleteLater();
}

OrvanePublicLink* OrvanePublicLink::running(QvnDocument& document) {
    const auto found = registry().find(documentSerial(document));
    return found == registry().end() ? nullptr : found->second.get();
}

OrvanePublicLink::OrvanePublicLink(std::string name, std::string url, QvnDocument& document,
                                   EditorState& state, BoardConnections& connections,
                                   TarvikAccount& account, Ended ended)
    : m_name(std::move(name)), m_url(std::move(url)),
      m_host(std::make_unique<OrvaneHost>(document.project())), m_document(&document),
      m_state(&state), m_connections(&connections), m_account(account),
      m_ended(ended ? std::move(ended) : Ended([](const QString& message) {
          OrvaneDialogs::ask(nullptr, QStringLiteral("Veřejný odkaz skončil"), message,
                             {QStringLiteral("OK")});
      })) {
    // Only the interval is set here; start() sets the timer going once the link is registered.
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, &OrvanePublicLink::tick);
}

OrvanePublicLink::~OrvanePublicLink() = default;

void OrvanePublicLink::tick() {
    if (!m_document || !m_state || !m_connections) {
        m_timer.stop();
        return;
    }
    // Ticks during a cycle are dropped, not queued: when a publication takes 2.5 s, the ticks at 1
    // s and 2 s do nothing and the one at 3 s publishes the values of that moment.
    if (m_busy || m_stopped) {
        return;
    }
    m_host->stations() = OrvaneStations::stations(*m_document, *m_state, m_connections->watch());
    OrvaneLiveSource live = OrvaneLiveSource::of(*m_document, *m_state, *m_connections);
    // A new source is made only when the owner changes. When the live data ends, the owner turns
    // null and the host's source is cleared.
    if (live.owner != m_sourceOwner) {
        m_sourceOwner = std::move(live.owner);
        m_host->setSource(live.make ? live.make() : nullptr);
    }

    auto cycle = std::make_shared<Cycle>();
    cycle->document = m_document->project().orvaneDocument();
    // The load message goes out only when the document differs from the last one the service
    // accepted; other cycles carry just the connection, values and writable keys, with the control
    // check and users where there are any.
    if (cycle->document != m_sentDoc) {
        cycle->publish.load = m_host->viewerLoadMessage();
    }
    cycle->publish.connection = m_host->connectionMessage();
    cycle->publish.values = m_host->valuesMessage();
    cycle->publish.writable = m_host->writableKeysMessage();
    // Read from the very message being sent, so the answer's writes are checked against what this
    // publication offered and not against a later state.
    cycle->writable = offeredKeys(cycle->publish.writable);
    if (const std::optional<OrvaneRemoteHub::Control> control =
            OrvaneRemoteControl::of(*m_document)) {
        cycle->publish.control = TarvikIDClient::Publish::Control{control->salt, control->hash};
    }
    cycle->publish.users = m_host->usersJSON();
    cycle->operable = cycle->publish.control.has_value() || cycle->publish.users.has_value();

    // Stays set until the answer has been dealt with, which keeps cycles from overlapping.
    m_busy = true;
    QPointer<OrvanePublicLink> self(this);
    m_account.authorised<TarvikIDClient::Publication>(
        [name = m_name, publish = cycle->publish](const TarvikIDClient& client,
                                                  const TarvikIDCredential& credential,
                                                  std::stop_token stop) {
            return client.publishOrvaneSession(name, publish, TarvikIDClient::Bearer{credential},
                                               stop);
        },
        [self, cycle](Outcome<TarvikIDClient::Publication> outcome) {
            // The link may have been stopped and deleted while the request was out.
            if (!self) {
                return;
            }
            if (outcome.ok()) {
                self->published(*cycle, outcome.value->writes, outcome.value->viewers);
            } else {
                self->failed(outcome.error);
            }
        });
}

void OrvanePublicLink::published(const Cycle& cycle, const std::vector<nlohmann::json>& writes,
                                 std::int64_t viewers) {
    m_busy = false;
    if (m_stopped) {
        return; // an answer after the stop changes nothing
    }
    // Recorded only on success: after a failed publication the next tick still sees a difference
    // and sends the load message again.
    if (cycle.publish.load) {
        m_sentDoc = cycle.document;
    }
    m_viewers = viewers;
    m_failures = 0;
    if (!cycle.operable) {
        return; // without a PIN or users, viewers only watch
    }
    // A write has to pass two checks, a known operation and an offered key. If only "a" was
    // offered, a press on "b" is dropped without a reply here.
    for (const nlohmann::json& write : writes) {
        const nlohmann::json* type = OrvaneJson::member(write, "t");
        const nlohmann::json* key = OrvaneJson::member(write, "key");
        const bool operation = type != nullptr && type->is_string() &&
                               (*type == "write" || *type == "press" || *type == "release");
        if (operation && key != nullptr && key->is_string() &&
            cycle.writable.contains(key->get<std::string>())) {
            m_host->handleMessage(write);
        }
    }
}

// Sorts failures into three: any error but status 410 is counted and the next tick tries again; a
// first "session_ended" claims the name anew; any other 410 ends the link.
void OrvanePublicLink::failed(std::exception_ptr error) {
    const std::optional<TarvikIDError> service = TarvikAccount::serviceError(error);
    if (!service || service->status != 410) {
        ++m_failures;
        m_busy = false;
        return;
    }
    // One reclaim is allowed in the life of a link, as m_reclaimed is never cleared. A second
    // "session_ended" therefore ends it, so the link cannot go on claiming the name over and over.
    if (service->code != "session_ended" || m_reclaimed) {
        m_busy = false;
        end(QString::fromStdString(service->message));
        return;
    }
    // m_busy stays set through the reclaim, so no tick publishes to the ended session in the
    // meantime.
    QPointer<OrvanePublicLink> self(this);
    m_account.authorised<OrvanePublicSession>(
        [name = m_name](const TarvikIDClient& client, const TarvikIDCredential& credential,
                        std::stop_token stop) {
            return client.createOrvaneSession(name, TarvikIDClient::Bearer{credential}, stop);
        },
        [self,
         first = QString::fromStdString(service->message)](Outcome<OrvanePublicSession> outcome) {
            if (!self) {
                return;
            }
            self->m_busy = false;
            if (!outcome.ok()) {
                // The user is told why the session ended, not why claiming it again failed.
                self->end(first);
                return;
            }
            self->m_reclaimed = true;
            // The new session has received nothing yet, so forgetting the sent document makes the
            // next tick include the load message for a project that has one.
            self->m_sentDoc.reset();
        });
}

void OrvanePublicLink::end(const QString& message) {
    // Copied because stop() hands the link over for deletion, and a handler that runs an event
    // loop, as a dialog does, could outlive it. Stopping first also means the handler finds no
    // running link.
    const Ended ended = m_ended;
    if (m_document) {
        stop(*m_document);
    }
    ended(message);
}

} // namespace tarvik
