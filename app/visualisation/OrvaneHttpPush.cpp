/*
 * Takes a view's tick through a row of gates: a configured host name, nothing under way for the
 * document, a name not declined, a name approved, the period over, and a request to send. An
 * unapproved name leads to a queued question, and a later tick finds the answer recorded. Requests
 * under way and the times of the last ones are kept by document serial, so several views of one
 * document share them; approvals and refusals are kept by host name and hold across documents.
 */
#include "visualisation/OrvaneHttpPush.h"

#include "account/BackgroundCall.h"
#include "service/CurlTransport.h"
#include "settings/SettingsStore.h"
#include "visualisation/DocumentSerial.h"
#include "visualisation/OrvaneDialogs.h"
#include "visualisation/OrvaneHost.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

OrvaneHttpPush& OrvaneHttpPush::shared() {
    // Allocated once and never deleted, so no destructor runs during static destruction at exit.
    static OrvaneHttpPush* push = new OrvaneHttpPush(
        SettingsStore::shared(),
        [](const QString& message, const QString& informative, const QStringList& buttons) {
            return OrvaneDialogs::ask(nullptr, message, informative, buttons);
        });
    return *push;
}

OrvaneHttpPush::OrvaneHttpPush(SettingsStore& settings, Ask ask)
    : m_settings(settings), m_ask(std::move(ask)) {}

void OrvaneHttpPush::pushHttp(const std::shared_ptr<OrvaneHost>& host, QvnDocument& document,
                              std::chrono::system_clock::time_point now) {
    const std::optional<std::string> name = host->httpHost();
    if (!name) {
        return;
    }
    const std::uint64_t serial = documentSerial(document);
    if (m_inFlight.contains(serial) || m_declined.contains(*name)) {
        return;
    }
    const std::vector<std::string> approved = approvedHosts();
    if (std::find(approved.begin(), approved.end(), *name) == approved.end()) {
        askHttpApproval(*name);
        return;
    }
    if (const auto last = m_lastSent.find(serial); last != m_lastSent.end()) {
        const std::chrono::duration<double> elapsed = now - last->second;
        // With a period of 5 s the threshold is 4.5 s: at 4.4 s elapsed the tick returns, at 4.5 s
        // it goes on.
        if (host->httpInterval() - 0.5 > elapsed.count()) {
            return;
        }
    }
    std::optional<HttpRequest> request = host->httpRequest(now);
    if (!request) {
        return;
    }
    // Set only once there is a request, so a host that had none is asked again at the next tick.
    // The period counts from start to start, and a failed request waits it out like any other.
    m_lastSent[serial] = now;
    m_inFlight.insert(serial);
    const std::chrono::milliseconds timeout = host->httpTimeout();
    runInBackground(
        this,
        [request = std::move(*request), timeout](std::stop_token stop) {
            const CurlTransport transport(
                CurlTimeouts{timeout, std::chrono::ceil<std::chrono::seconds>(timeout), timeout});
            return transport.perform(request, stop);
        },
        [this, serial, weak = std::weak_ptr<OrvaneHost>(host)](Outcome<HttpResult> outcome) {
            // Erased before the outcome is looked at, since a mark left behind by a failure would
            // block the document for good.
            m_inFlight.erase(serial);
            // Failures end here without a word; the document sends again after its period.
            if (!outcome.ok()) {
                return;
            }
            const HttpResult& result = *outcome.value;
            if (!result || result->status < 200 || result->status > 299 || result->body.empty()) {
                return;
            }
            if (const std::shared_ptr<OrvaneHost> alive = weak.lock()) {
                alive->applyHttpReply(result->body);
            }
        });
}

void OrvaneHttpPush::askHttpApproval(const std::string& name) {
    if (m_asking) {
        return;
    }
    // Set when the question is queued, not when it is shown, as further ticks arrive before and
    // during the modal dialog. The queued call lets the current tick finish before the dialog
    // opens. Another name turned away here is not remembered; its own next tick asks again.
    m_asking = true;
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            const QString host = QString::fromStdString(name);
            answer(name,
                   m_ask(QStringLiteral("Odesílat hodnoty na ") + host + QStringLiteral("?"),
                         QStringLiteral("Vizualizace má zapnuté odesílání dat (HTTP). Za běhu "
                                        "bude pravidelně posílat vybrané proměnné na ") +
                             host +
                             QStringLiteral(" a může z odpovědi zapisovat zpět. Povol to jen u "
                                            "projektu, kterému věříš."),
                         {QStringLiteral("Povolit"), QStringLiteral("Nepovolit")}));
        },
        Qt::QueuedConnection);
}

void OrvaneHttpPush::answer(const std::string& name, int chosen) {
    if (chosen == 0) {
        // Read again: another program window may have approved a name meanwhile.
        std::vector<std::string> approved = approvedHosts();
        approved.push_back(name);
        m_settings.set(approvedHostsSetting, nlohmann::json(approved).dump());
    } else {
        m_declined.insert(name);
    }
    // Cleared only after the name is approved or declined, so the next tick finds a decision and
    // does not ask again.
    m_asking = false;
}

std::vector<std::string> OrvaneHttpPush::approvedHosts() const {
    std::vector<std::string> names;
    const std::optional<std::string> stored = m_settings.stringValue(approvedHostsSetting);
    if (!stored) {
        return names;
    }
    // Parsing without exceptions gives a discarded value for damaged text, which is not an array.
    // Within an array other types are skipped: ["a", 5] yields just "a".
    const nlohmann::json array = nlohmann::json::parse(*stored, nullptr, false);
    if (!array.is_array()) {
        return names;
    }
    for (const nlohmann::json& entry : array) {
        if (entry.is_string()) {
            names.push_back(entry.get<std::string>());
        }
    }
    return names;
}

} // namespace tarvik
