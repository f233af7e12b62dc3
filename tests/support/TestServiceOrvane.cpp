// The visualisation's calls of the test service: public links, alarm e-mail and boards.
#include "support/TestServiceState.h"

#include <stdexcept>

namespace tarvik::test {

namespace {

// Any name that reaches a path: the client alone decides what it sends there.
constexpr const char* kName = "([^/]+)";

// The order of the tests matters: [] on a const JSON value needs an object that has the key. An
// empty string passes, as just the type is checked.
bool hasText(const nlohmann::json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string();
}

} // namespace

// A name identifies at most one link, because opening a session refuses a second one of the same
// name. The caller must hold m_lock for as long as it uses the reference. An unknown name throws,
// so a mistake in a test shows at once.
TarvikIDTestService::OrvaneSession&
TarvikIDTestService::linkNamed(const std::string& session) const {
    for (const auto& link : m_orvaneSessions) {
        if (link->name == session) {
            return *link;
        }
    }
    throw std::invalid_argument("the test service holds no link " + session);
}

// Plays a viewer who sets a value. The message waits on the link until the client's next publish,
// whose answer delivers it.
void TarvikIDTestService::queueOrvaneWrite(const std::string& session, nlohmann::json message) {
    const std::lock_guard lock(m_lock);
    linkNamed(session).writes.push_back(std::move(message));
}

void TarvikIDTestService::setOrvaneViewers(const std::string& session, std::int64_t viewers) {
    const std::lock_guard lock(m_lock);
    linkNamed(session).viewers = viewers;
}

// The link is marked, not removed: its name stays taken and publishing answers 410 until the owner
// opens the session again.
void TarvikIDTestService::endOrvaneSession(const std::string& session) {
    const std::lock_guard lock(m_lock);
    linkNamed(session).ended = true;
}

// True for an ended session too, since that one is still in the list; it turns false when the
// client deletes the link.
bool TarvikIDTestService::hasOrvaneSession(const std::string& session) const {
    const std::lock_guard lock(m_lock);
    return std::ranges::any_of(m_orvaneSessions,
                               [&](const auto& link) { return link->name == session; });
}

// Returns a copy of the accepted request bodies in order of arrival, so a test can read them
// without the lock.
std::vector<nlohmann::json> TarvikIDTestService::orvaneAlarmMails() const {
    const std::lock_guard lock(m_lock);
    return m_orvaneMails;
}

// Sets the flag that the device list reports and the resume call clears. Unlike linkNamed(), an
// unknown id is passed over in silence.
void TarvikIDTestService::pauseOrvaneDevice(const std::string& id) {
    const std::lock_guard lock(m_lock);
    for (const auto& device : m_orvaneDevices) {
        if (device->record["id"] == id) {
            device->record["paused"] = true;
        }
    }
}

// An empty result means the board is not registered, or was deleted by its owner.
std::optional<nlohmann::json> TarvikIDTestService::orvaneDevice(const std::string& id) const {
    const std::lock_guard lock(m_lock);
    for (const auto& device : m_orvaneDevices) {
        if (device->record["id"] == id) {
            return device->record;
        }
    }
    return std::nullopt;
}

// Registers the session, alarm mail and board calls. Calls that name one session or board go
// through the own and board lambdas, which take m_lock, find the entry belonging to the signed-in
// account and run the callback under that lock. Bodies are checked for the fields the real
// exchange needs, and much of what they carry is not kept.
void TarvikIDTestService::routeOrvane() {
    on("POST", "/v1/orvane/sessions",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const nlohmann::json body = parsed(request);
           if (!hasText(body, "name")) {
               return deny(response, {400, "bad_request", "Chybí název relace."});
           }
           const std::string name = body["name"];
           const std::lock_guard lock(m_lock);
           // A name belongs to the account that opened it first. If one account holds "hala",
           // another asking for it gets 409, while the holder asking again gets its existing link
           // back.
           for (const auto& link : m_orvaneSessions) {
               if (link->name != name) {
                   continue;
               }
               if (link->owner != signIn->account) {
                   return deny(response,
                               {409, "name_taken", "Název relace už používá někdo jiný."});
               }
               // Opening an existing link again also revives an ended one. Its queued writes and
               // viewer count are left as they were, so the next publish still delivers what was
               // waiting.
               link->ended = false;
               return answer(response, 200,
                             {{"name", name}, {"url", "https://tarvik.cz/v/" + name}});
           }
           auto link = std::make_shared<OrvaneSession>();
           link->owner = signIn->account;
           link->name = name;
           m_orvaneSessions.push_back(link);
           answer(response, 200, {{"name", name}, {"url", "https://tarvik.cz/v/" + name}});
       });

    // The account's link of the path's name, or a 404 answer.
    const auto own = [this](const httplib::Request& request, httplib::Response& response,
                            const auto& act) {
        SignIn* signIn = bearerSignIn(request);
        const std::lock_guard lock(m_lock);
        for (const auto& link : m_orvaneSessions) {
            // Both the name and the owner must match, so another account's link gives the same 404
            // as one that does not exist.
            if (link->name == request.matches[1] && link->owner == signIn->account) {
                // The callback runs with m_lock held and must not take it again. It gets the
                // shared pointer itself, so that the delete call can find the entry in the list.
                return act(link);
            }
        }
        deny(response, {404, "not_found", "Relace nebyla nalezena."});
    };
    on("POST", std::string("/v1/orvane/sessions/") + kName + "/publish",
       [own](const httplib::Request& request, httplib::Response& response) {
           const nlohmann::json body = parsed(request);
           own(request, response, [&](const std::shared_ptr<OrvaneSession>& link) {
               // The end is checked before the body, so a client publishing to an ended session
               // learns that, even if its message is incomplete.
               if (link->ended) {
                   return deny(response, {410, "session_ended", "Relace skončila."});
               }
               // The two fields are checked for presence and type, but the published values are
               // not stored; tests look at the answer's side of the exchange.
               if (!hasText(body, "connection") || !hasText(body, "writable")) {
                   return deny(response, {400, "bad_request", "Neúplná publikace."});
               }
               // The answer copies the queue before it is emptied, so the order of these two lines
               // matters. With two writes waiting, this publish returns both and the next returns
               // an empty array, so each write is delivered once.
               answer(response, 200, {{"writes", link->writes}, {"viewers", link->viewers}});
               link->writes = nlohmann::json::array();
           });
       });
    // Deleting removes the link together with its queued writes and frees the name for any
    // account, which ending a session does not do.
    on("DELETE", std::string("/v1/orvane/sessions/") + kName,
       [this, own](const httplib::Request& request, httplib::Response& response) {
           own(request, response, [&](const std::shared_ptr<OrvaneSession>& link) {
               std::erase(m_orvaneSessions, link);
               response.status = 204;
           });
       });

    on("POST", "/v1/orvane/alarm-mail",
       [this](const httplib::Request& request, httplib::Response& response) {
           const nlohmann::json body = parsed(request);
           // The hasText() calls come first and prove that the body is an object, which the
           // lookups of "cleared" rely on. That field must be a real boolean: the text "true" is
           // refused.
           if (!hasText(body, "alarm") || !hasText(body, "text") || !hasText(body, "level") ||
               !body.contains("cleared") || !body["cleared"].is_boolean()) {
               return deny(response, {400, "bad_request", "Neúplný e-mail alarmu."});
           }
           const std::lock_guard lock(m_lock);
           // No mail is sent. The whole body is kept, extra fields included, for
           // orvaneAlarmMails() to hand to the test.
           m_orvaneMails.push_back(body);
           response.status = 204;
       });

    on("POST", "/v1/orvane/devices",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const nlohmann::json body = parsed(request);
           // The load and signals are required but do not go into the record. The session is taken
           // as given, without a check that a link of that name exists.
           if (!hasText(body, "session") || !hasText(body, "load") || !body.contains("signals") ||
               !body["signals"].is_array()) {
               return deny(response, {400, "bad_request", "Neúplná registrace desky."});
           }
           const std::lock_guard lock(m_lock);
           auto device = std::make_shared<OrvaneDevice>();
           device->owner = signIn->account;
           // The record is what the device list and orvaneDevice() return, so a field added here
           // shows up in both. A new board starts unpaused.
           device->record = {{"id", serviceID()},
                             {"session", body["session"]},
                             {"createdAt", isoDate(std::chrono::system_clock::now())},
                             {"paused", false}};
           m_orvaneDevices.push_back(device);
           // The secret appears in this answer alone: it is not put in the record, so later calls
           // cannot return it. It comes from a second serviceID() call, separate from the one that
           // made the board's id.
           answer(response, 200,
                  {{"id", device->record["id"]},
                   {"secret", "klic-" + serviceID()},
                   {"host", "desky.tarvik.cz"},
                   {"url", "https://tarvik.cz/v/" + body["session"].get<std::string>()}});
       });
    on("GET", "/v1/orvane/devices",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           nlohmann::json listed = nlohmann::json::array();
           for (const auto& device : m_orvaneDevices) {
               // Boards of other accounts are left out; an account without any gets an empty
               // array, not an error.
               if (device->owner == signIn->account) {
                   listed.push_back(device->record);
               }
           }
           answer(response, 200, listed);
       });
    // The account's board of the path's id, or a 404 answer.
    const auto board = [this](const httplib::Request& request, httplib::Response& response,
                              const auto& act) {
        SignIn* signIn = bearerSignIn(request);
        const std::lock_guard lock(m_lock);
        for (const auto& device : m_orvaneDevices) {
            // The same rule as for links: a board of another account answers 404, as if it did not
            // exist.
            if (device->record["id"] == request.matches[1] && device->owner == signIn->account) {
                return act(device);
            }
        }
        deny(response, {404, "not_found", "Deska nebyla nalezena."});
    };
    // Removes the board's registration and leaves the session it was registered for untouched.
    on("DELETE", std::string("/v1/orvane/devices/") + kID,
       [this, board](const httplib::Request& request, httplib::Response& response) {
           board(request, response, [&](const std::shared_ptr<OrvaneDevice>& device) {
               std::erase(m_orvaneDevices, device);
               response.status = 204;
           });
       });
    on("POST", std::string("/v1/orvane/devices/") + kID + "/resume",
       [board](const httplib::Request& request, httplib::Response& response) {
           board(request, response, [&](const std::shared_ptr<OrvaneDevice>& device) {
               // Undoes pauseOrvaneDevice(). Resuming a board that is not paused changes nothing
               // and also answers 204.
               device->record["paused"] = false;
               response.status = 204;
           });
       });
}

} // namespace tarvik::test
