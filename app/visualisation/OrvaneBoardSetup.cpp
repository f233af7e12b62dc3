/*
 * Takes a board from registration to its first published values as a chain of asynchronous steps.
 * The service issues a credential, the board receives it with the network settings, and the
 * board's status is then polled until it publishes, fails or the polls run out. Each step starts
 * the next from its callback, so only one is under way at a time. The sheet shows the progress but
 * is not needed for it: once it is gone, the chain runs on silently. Endings go through finish(),
 * which deletes the object.
 */
#include "visualisation/OrvaneBoardSetup.h"

#include "account/TarvikAccount.h"
#include "comm/QbnMaster.h"
#include "connection/WatchController.h"
#include "shell/QvnDocument.h"

#include <QTimer>

#include <utility>

namespace tarvik {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The board's identifier as the board and the project keep it.
std::string lowercase(std::string id) {
    // Changes ASCII letters only, independent of the locale: "A1-Ff" becomes "a1-ff".
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return id;
}

} // namespace

// Nobody keeps a pointer to the setup: the document is its parent and deletes it on closing,
// otherwise it deletes itself at the end.
void OrvaneBoardSetup::runSetup(QvnDocument& document, WatchController& watch,
                                OrvaneBoardSheet& sheet, TarvikAccount& account,
                                OrvaneBoardSheet::Pause pause, Request request) {
    auto* setup =
        new OrvaneBoardSetup(document, watch, sheet, account, std::move(pause), std::move(request));
    setup->registerBoard();
}

OrvaneBoardSetup::OrvaneBoardSetup(QvnDocument& document, WatchController& watch,
                                   OrvaneBoardSheet& sheet, TarvikAccount& account,
                                   OrvaneBoardSheet::Pause pause, Request request)
    : QObject(&document), m_document(&document), m_watch(&watch), m_sheet(&sheet),
      m_account(account), m_pause(std::move(pause)), m_request(std::move(request)) {
    // Without a given pause a timer is used. Passing the context drops the callback when the setup
    // is deleted during the wait.
    if (!m_pause) {
        m_pause = [](std::chrono::milliseconds delay, QObject* context,
                     std::function<void()> done) {
            QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(done));
        };
    }
}

// The account call gets no context object, so a guarded pointer tells the callback whether the
// setup still exists.
void OrvaneBoardSetup::registerBoard() {
    QPointer<OrvaneBoardSetup> self(this);
    m_account.authorised<OrvaneDeviceCredential>(
        [registration = m_request.registration](const TarvikIDClient& client,
                                                const TarvikIDCredential& credential,
                                                std::stop_token stop) {
            return client.registerOrvaneDevice(registration, TarvikIDClient::Bearer{credential},
                                               stop);
        },
        [self](Outcome<OrvaneDeviceCredential> outcome) {
            if (!self) {
                return;
            }
            if (!outcome.ok()) {
                self->fail(outcome.error);
                return;
            }
            // Kept for the later steps: id and secret go to the board, and the url is shown on
            // success.
            self->m_credential = std::move(*outcome.value);
            self->transfer();
        });
}

// If the document or the watch has gone, the setup ends without a message.
void OrvaneBoardSetup::transfer() {
    step(QStringLiteral("Posílám nastavení do desky…"));
    if (!m_document || !m_watch) {
        finish();
        return;
    }
    OrvaneBoardSheet::openBoardMaster(
        *m_document, *m_watch, OrvaneBoardSheet::transferTimeoutMs, this,
        [this](OrvaneBoardSheet::MasterOpener open) {
            const Request& r = m_request;
            const OrvaneDeviceCredential& c = m_credential;
            // Opening the master and configuring the board are left to the background. The lambda
            // holds copies of all values, so it reads no member while the main thread goes on.
            runInBackground(
                this,
                [open = std::move(open), network = r.network.ssid, password = r.password,
                 host = c.host, session = r.registration.session, device = lowercase(c.id),
                 secret = c.secret, plan = r.plan]() -> std::shared_ptr<QbnMaster> {
                    std::shared_ptr<QbnMaster> master = open();
                    const bool accepted = BoardSetup::configure(network, password, host, session,
                                                                device, secret, plan, *master);
                    // Keeps three results apart: an exception is an error with its own message,
                    // null means that the board refused, and a master means that it accepted and
                    // can be polled.
                    return accepted ? master : nullptr;
                },
                [this](Outcome<std::shared_ptr<QbnMaster>> outcome) {
                    if (!outcome.ok()) {
                        fail(outcome.error);
                        return;
                    }
                    // The opened master is kept so that polling uses it again instead of opening
                    // another.
                    m_master = std::move(*outcome.value);
                    transferred(m_master != nullptr);
                });
        });
}

void OrvaneBoardSetup::transferred(bool accepted) {
    if (!accepted) {
        report(OrvaneBoardSheet::Phase::failed(QStringLiteral(
            "Deska nastavení nepřijala. Nahraj do ní nejnovější firmware Tarviku.")));
        return;
    }
    if (m_document) {
        // The project learns of the board only after the board has accepted, and gets the same
        // lower-case id that was sent to it.
        OrvaneBoardSheet::storeBoard(*m_document, m_request.registration.session,
                                     lowercase(m_credential.id));
    }
    step(QStringLiteral("Deska se připojuje k Wi‑Fi ") + text(m_request.network.ssid) +
         QStringLiteral("…"));
    // The board gets time to join the network before it is asked for the first time.
    m_pause(OrvaneBoardSheet::pollPause, this, [this] { poll(); });
}

// Counts the attempt before asking, so polls without a status use up the limit too. The shared
// master stays alive for the worker even if the setup is deleted meanwhile.
void OrvaneBoardSetup::poll() {
    ++m_polls;
    runInBackground(
        this, [master = m_master] { return BoardSetup::status(*master); },
        [this](Outcome<std::optional<BoardCloudStatus>> outcome) {
            if (!outcome.ok()) {
                fail(outcome.error);
                return;
            }
            judge(*outcome.value);
        });
}

// Decides after each poll whether to end or wait. No status, or a Wi‑Fi state that is neither
// failed nor joined, counts as not ready yet and goes straight to the poll limit.
void OrvaneBoardSetup::judge(const std::optional<BoardCloudStatus>& status) {
    using Wifi = BoardCloudStatus::Wifi;
    using Server = BoardCloudStatus::Server;
    if (status && status->wifi == Wifi::failed) {
        report(OrvaneBoardSheet::Phase::failed(
            status->message.empty() ? QStringLiteral("Wi‑Fi se nepřipojila. Zkontroluj heslo.")
                                    : text(status->message)));
        return;
    }
    if (status && status->wifi == Wifi::joined) {
        switch (status->server) {
        // These four answers are final, so polling stops at once. The board's own message is
        // preferred to the general text.
        case Server::refused:
        case Server::limit:
        case Server::paused:
        case Server::denied:
            report(OrvaneBoardSheet::Phase::failed(status->message.empty()
                                                       ? QStringLiteral("Server desku odmítl.")
                                                       : text(status->message)));
            return;
        case Server::ok:
            // An accepted connection alone is not success: ok without published values falls
            // through and is polled again like an unreachable server.
            if (status->published) {
                if (m_sheet) {
                    // The password is cleared from the sheet only on success; after a failure it
                    // stays there for another try.
                    m_sheet->setPassword({});
                }
                report(OrvaneBoardSheet::Phase::done(text(m_credential.url)));
                return;
            }
            [[fallthrough]];
        case Server::none:
        case Server::unreachable:
            step(QStringLiteral("Wi‑Fi připojena (") + QString::number(status->rssi) +
                 QStringLiteral(" dBm), ověřuji spojení se serverem Tarviku…"));
            break;
        }
    }
    // Checked after the status, so a success on the very last poll still counts.
    if (m_polls >= OrvaneBoardSheet::maxPolls) {
        report(OrvaneBoardSheet::Phase::failed(QStringLiteral(
            "Deska se do minuty neozvala serveru. Zkontroluj, že síť má přístup k internetu.")));
        return;
    }
    m_pause(OrvaneBoardSheet::pollPause, this, [this] { poll(); });
}

// Shows the final phase and ends the setup, so callers must return right after it and start no
// further step.
void OrvaneBoardSetup::report(const OrvaneBoardSheet::Phase& phase) {
    if (m_sheet) {
        m_sheet->setPhase(phase);
    }
    finish();
}

void OrvaneBoardSetup::step(const QString& text) {
    if (m_sheet) {
        m_sheet->setStep(text);
    }
}

void OrvaneBoardSetup::fail(const std::exception_ptr& error) {
    report(OrvaneBoardSheet::Phase::failed(TarvikAccount::errorMessage(error)));
}

void OrvaneBoardSetup::finish() {
    // Deletion waits for the event loop, because this is reached from within the object's own
    // methods and callbacks.
    deleteLater();
}

} // namespace tarvik
