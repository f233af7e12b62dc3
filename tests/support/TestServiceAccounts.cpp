// The account, device and AI calls of the test service.
#include "support/TestServiceState.h"

#include "Base64.h"

namespace tarvik::test {

// Adds an account straight to the list, without the search for a taken email that the register
// route makes. Two calls with one email give two accounts, and login then picks the first whose
// password matches too.
std::string TarvikIDTestService::addAccount(const std::string& email, const std::string& password,
                                            const std::string& displayName) {
    auto account = std::make_shared<Account>();
    account->id = serviceID();
    account->email = email;
    account->password = password;
    account->displayName = displayName;
    account->createdAt = "2024-09-01T08:00:00Z";
    const std::lock_guard lock(m_lock);
    m_accounts.push_back(account);
    return account->id;
}

// Counts sign-ins, not accounts: two logins with one email give 2, a refresh leaves it at 2 and a
// logout makes it 1. A logout keeps the entry in m_signIns and only clears active.
int TarvikIDTestService::activeSessions(const std::string& email) const {
    const std::lock_guard lock(m_lock);
    return int(std::ranges::count_if(m_signIns, [&](const auto& signIn) {
        return signIn->active && signIn->account->email == email;
    }));
}

void TarvikIDTestService::expireAccessTokens() {
    const std::lock_guard lock(m_lock);
    for (const auto& signIn : m_signIns) {
        // A default time_point is the clock's epoch, so the expiry lies far in the past. The
        // refresh token and active are untouched, so a refresh can still bring the sign-in a new
        // access token.
        signIn->accessExpiry = std::chrono::system_clock::time_point();
    }
}

// The caller must hold m_lock, also because the lookup in m_installed adds an empty entry for an
// account that has none yet.
nlohmann::json TarvikIDTestService::userRecord(const Account& account) {
    nlohmann::json user = account.profile();
    user["addons"] = account.addons;
    user["extensions"] = m_installed[account.id];
    return user;
}

// Replaces the whole list, which userRecord then reports as addons. An unknown email changes
// nothing.
void TarvikIDTestService::setAccountAddons(const std::string& email,
                                           std::vector<std::string> names) {
    const std::lock_guard lock(m_lock);
    for (const auto& account : m_accounts) {
        if (account->email == email) {
            // Copied, not moved, because the loop goes on and a second account with the same email
            // must get the full list too.
            account->addons = names;
        }
    }
}

// The handlers run after this method has returned, so they hold session by value. It captures just
// this, so the service must outlive its routes.
void TarvikIDTestService::routeAccounts() {
    // Issues new tokens for a sign-in: the refresh token rotates with every answer.
    const auto session = [this](SignIn& signIn) {
        // Needs m_lock, which the login and refresh handlers hold. With the counter at 4 the new
        // pair starts with access-5- and refresh-5-.
        const std::string n = std::to_string(++m_tokenCounter);
        signIn.accessToken = "access-" + n + "-" + serviceID();
        signIn.refreshToken = "refresh-" + n + "-" + serviceID();
        // m_ahead shifts the expiry, while expiresIn below tells the client the plain lifetime:
        // with a lifetime of 900 seconds and m_ahead at one hour, the expiry is 4500 seconds from
        // now and the client is still told 900.
        signIn.accessExpiry =
            std::chrono::system_clock::now() + m_ahead + std::chrono::seconds(m_accessLifetime);
        return nlohmann::json{{"accessToken", signIn.accessToken},
                              {"refreshToken", signIn.refreshToken},
                              {"expiresIn", m_accessLifetime},
                              {"user", userRecord(*signIn.account)}};
    };

    on("GET", "/v1/config", [](const httplib::Request&, httplib::Response& response) {
        answer(response, 200,
               {{"api", "1"},
                {"ai", "1"},
                {"web", "https://www.tarvik.cz/"},
                {"minAppVersion", "0.1"}});
    });
    on("POST", "/v1/auth/register",
       [this](const httplib::Request& request, httplib::Response& response) {
           const nlohmann::json body = parsed(request);
           const std::string email = body.value("email", "");
           // The search and the insertion share one lock, so two registrations at once cannot both
           // take the same email.
           const std::lock_guard lock(m_lock);
           for (const auto& account : m_accounts) {
               if (account->email == email) {
                   return deny(response, {409, "email_taken", "Tento e-mail už má účet."});
               }
           }
           auto account = std::make_shared<Account>();
           account->id = serviceID();
           account->email = email;
           account->password = body.value("password", "");
           account->displayName = body.value("displayName", "");
           account->locale = body.value("locale", "cs");
           account->createdAt = isoDate(std::chrono::system_clock::now());
           m_accounts.push_back(account);
           // Registering creates no sign-in and returns no token, so the client has to log in
           // next. The status depends on whether the body has a parentEmail key, whatever its
           // value.
           answer(response, 201,
                  {{"status", body.contains("parentEmail") ? "parent_consent" : "verify_email"}});
       });
    on("POST", "/v1/auth/login",
       [this, session](const httplib::Request& request, httplib::Response& response) {
           const nlohmann::json body = parsed(request);
           const std::lock_guard lock(m_lock);
           for (const auto& account : m_accounts) {
               if (account->email == body.value("email", "") &&
                   account->password == body.value("password", "")) {
                   // Each login adds a new sign-in with its own device id, even for a device that
                   // has logged in before.
                   auto signIn = std::make_shared<SignIn>();
                   signIn->account = account;
                   signIn->publicKey =
                       *base64DecodeStrict(body["device"]["publicKey"].get<std::string>());
                   signIn->deviceID = serviceID();
                   // Kept whole, because the device list later reads name, platform and appVersion
                   // from it.
                   signIn->device = body["device"];
                   m_signIns.push_back(signIn);
                   return answer(response, 200, session(*signIn));
               }
           }
           // An unknown email and a wrong password end in the same answer.
           deny(response, {401, "invalid_credentials", "E-mail nebo heslo nesouhlasí."});
       });
    on("POST", "/v1/auth/refresh",
       [this, session](const httplib::Request& request, httplib::Response& response) {
           const std::string token = parsed(request).value("refreshToken", "");
           const std::lock_guard lock(m_lock);
           for (const auto& signIn : m_signIns) {
               // session overwrites the token matched here, so sending the old one again ends in
               // the 401. A signed-out entry fails too, though its token is still stored.
               if (signIn->active && signIn->refreshToken == token) {
                   return answer(response, 200, session(*signIn));
               }
           }
           deny(response, {401, "invalid_token", "Přihlášení vypršelo."});
       });
    on("POST", "/v1/auth/logout",
       [this](const httplib::Request& request, httplib::Response& response) {
           // Logging out succeeds even when no sign-in is found, and the body is plain text, not
           // JSON.
           if (SignIn* signIn = bearerSignIn(request)) {
               const std::lock_guard lock(m_lock);
               signIn->active = false;
           }
           response.status = 200;
           response.set_content("bye", "text/plain");
       });
    // Both answer 204 with no body, whether or not the email has an account.
    for (const char* path : {"/v1/auth/resend", "/v1/auth/forgot"}) {
        on("POST", path,
           [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    }
    on("GET", "/v1/me", [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const std::lock_guard lock(m_lock);
        answer(response, 200, userRecord(*signIn->account));
    });
    on("PATCH", "/v1/me", [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const nlohmann::json body = parsed(request);
        const std::lock_guard lock(m_lock);
        // The current value serves as the default, so a PATCH with only locale leaves displayName
        // alone.
        signIn->account->displayName = body.value("displayName", signIn->account->displayName);
        signIn->account->locale = body.value("locale", signIn->account->locale);
        answer(response, 200, userRecord(*signIn->account));
    });
    on("DELETE", "/v1/me", [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const std::string password = parsed(request).value("password", "");
        const std::lock_guard lock(m_lock);
        // Checked before anything changes, so a wrong password leaves the account and its sign-ins
        // intact.
        if (password != signIn->account->password) {
            return deny(response, {403, "wrong_password", "Heslo nesouhlasí."});
        }
        // The sign-ins hold shared pointers to the account, so it outlives its removal from the
        // list and the comparison below still works. That loop ends the caller's own session along
        // with the account's others.
        std::erase(m_accounts, signIn->account);
        for (const auto& other : m_signIns) {
            if (other->account == signIn->account) {
                other->active = false;
            }
        }
        response.status = 204;
    });
    on("GET", "/v1/ai/usage", [](const httplib::Request&, httplib::Response& response) {
        answer(response, 200,
               {{"period", "day"}, {"used", 5}, {"budget", 20}, {"resetsOn", "zítra"}});
    });
    // The second entry spells its status with a capital letter and carries a note, which the first
    // leaves out, so a reader of this list meets both forms.
    on("GET", "/v1/ai/models", [](const httplib::Request&, httplib::Response& response) {
        answer(response, 200,
               nlohmann::json::array({{{"id", "fast"},
                                       {"title", "Rychlý"},
                                       {"provider", "p"},
                                       {"status", "available"},
                                       {"recommended", true}},
                                      {{"id", "big"},
                                       {"title", "Velký"},
                                       {"provider", "p"},
                                       {"status", "Available"},
                                       {"note", "jen pro učitele"},
                                       {"recommended", false}}}));
    });
    on("GET", "/v1/me/devices",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* current = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           nlohmann::json devices = nlohmann::json::array();
           for (const auto& signIn : m_signIns) {
               if (signIn->active && signIn->account == current->account) {
                   // A copy is put in lower case for the answer while the stored id stays as it
                   // is. The DELETE route below matches only capital A to F, so a client has to
                   // convert the id back before it removes a device.
                   std::string id = signIn->deviceID;
                   std::ranges::transform(id, id.begin(), [](unsigned char c) {
                       return static_cast<char>(std::tolower(c));
                   });
                   // current compares addresses, so exactly the sign-in that made the request is
                   // marked, even if two devices share a name.
                   devices.push_back({{"id", id},
                                      {"name", signIn->device.value("name", "")},
                                      {"platform", signIn->device.value("platform", "")},
                                      {"appVersion", signIn->device.value("appVersion", "")},
                                      {"lastSeenAt", isoDate(std::chrono::system_clock::now())},
                                      {"current", signIn.get() == current}});
               }
           }
           answer(response, 200, devices);
       });
    on("DELETE", R"(/v1/me/devices/([0-9A-F-]{36}))",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* current = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           for (const auto& signIn : m_signIns) {
               // A device of another account gives the same 404 as an unknown id. The caller's own
               // device is not excluded, so this can end the current session.
               if (signIn->active && signIn->account == current->account &&
                   signIn->deviceID == request.matches[1]) {
                   signIn->active = false;
                   response.status = 204;
                   return;
               }
           }
           deny(response, {404, "not_found", "Zařízení nebylo nalezeno."});
       });
}

} // namespace tarvik::test
