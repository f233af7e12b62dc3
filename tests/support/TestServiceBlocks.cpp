// The saved-block and extension store calls of the test service.
#include "support/TestServiceState.h"

#include "Base64.h"

namespace tarvik::test {

// Packages are told apart by their manifest id. A second one with the same id replaces the first
// in place, so the order of the listing and the accounts' installed marks stay as they were.
void TarvikIDTestService::addStorePackage(const nlohmann::json& package) {
    const std::lock_guard lock(m_lock);
    for (nlohmann::json& offered : m_storePackages) {
        if (offered["manifest"]["id"] == package["manifest"]["id"]) {
            offered = package;
            return;
        }
    }
    m_storePackages.push_back(package);
}

// Replaces the earlier release as a whole, and an empty optional clears it.
void TarvikIDTestService::setLatestRelease(std::optional<nlohmann::json> release) {
    const std::lock_guard lock(m_lock);
    m_latestRelease = std::move(release);
}

// The handlers keep the helpers below by value, since they run after this method has returned.
// listing, findPackage and nameTaken take no lock and count on the caller to hold m_lock, while
// own takes it itself.
void TarvikIDTestService::routeBlocksAndStore() {
    const auto listing = [this](const Account& account) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& package : m_storePackages) {
            // The installed mark belongs to the account, so one package can show true for one user
            // and false for another.
            const std::string id = package["manifest"]["id"];
            items.push_back({{"manifest", package["manifest"]},
                             {"installed", m_installed[account.id].contains(id)}});
        }
        return nlohmann::json{{"items", items}};
    };
    // The pointer leads into m_storePackages, so it may be used only while m_lock is held:
    // addStorePackage can change the list once the lock is free.
    const auto findPackage = [this](const std::string& id) -> const nlohmann::json* {
        for (const auto& package : m_storePackages) {
            if (package["manifest"]["id"] == id) {
                return &package;
            }
        }
        return nullptr;
    };
    on("GET", "/v1/store",
       [this, listing](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           answer(response, 200, listing(*signIn->account));
       });
    for (const char* method : {"PUT", "DELETE"}) {
        // The string_view compares the text, where two plain char pointers would compare
        // addresses. Each route then captures its own value of install.
        const bool install = std::string_view(method) == "PUT";
        on(method, "/v1/store/([a-z0-9-]+)",
           [this, listing, findPackage, install](const httplib::Request& request,
                                                 httplib::Response& response) {
               SignIn* signIn = bearerSignIn(request);
               const std::lock_guard lock(m_lock);
               const std::string id = request.matches[1];
               // This check comes before both actions, so removing an id the store does not offer
               // is a 404 as well.
               if (!findPackage(id)) {
                   return deny(response, {404, "not_found", "Rozšíření nebylo nalezeno."});
               }
               // Both actions can be repeated: installing twice keeps one entry, and removing a
               // package that is not installed changes nothing. Either way the answer is the full
               // listing with the new marks.
               if (install) {
                   m_installed[signIn->account->id].insert(id);
               } else {
                   m_installed[signIn->account->id].erase(id);
               }
               answer(response, 200, listing(*signIn->account));
           });
    }
    on("GET", "/v1/store/([a-z0-9-]+)/content",
       [this, findPackage](const httplib::Request& request, httplib::Response& response) {
           const std::lock_guard lock(m_lock);
           if (const nlohmann::json* package = findPackage(request.matches[1])) {
               // The whole package goes out here, where the listing gives only its manifest.
               return answer(response, 200, *package);
           }
           deny(response, {404, "not_found", "Rozšíření nebylo nalezeno."});
       });

    // The account's block with the id of the path, or a 404 answer.
    const auto own = [this](const httplib::Request& request, httplib::Response& response,
                            const auto& act) {
        SignIn* signIn = bearerSignIn(request);
        const std::lock_guard lock(m_lock);
        for (const auto& block : m_blocks) {
            // A block of another account is passed over, so its id gives the same 404 as one that
            // does not exist.
            if (block->record["id"] == request.matches[1] && block->owner == signIn->account) {
                // act runs with m_lock held, so it must not lock again. The return right after it
                // matters, because the DELETE action erases from m_blocks and the loop could not
                // go on.
                return act(*block);
            }
        }
        deny(response, {404, "not_found", "Blok nebyl nalezen."});
    };
    const auto nameTaken = [this](const Account& owner, const std::string& name,
                                  const Block* except) {
        // A name has to be unique within one account, not across accounts. except leaves out the
        // block being updated, so it can keep its own name, and nullptr compares with all the
        // owner's blocks.
        return std::ranges::any_of(m_blocks, [&](const auto& block) {
            return block->owner.get() == &owner && block.get() != except &&
                   block->record["name"] == name;
        });
    };
    const std::string blocks = "/v1/cloud/blocks";
    on("GET", blocks, [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const std::lock_guard lock(m_lock);
        nlohmann::json listed = nlohmann::json::array();
        for (const auto& block : m_blocks) {
            if (block->owner == signIn->account) {
                // The records do not hold the content, which a client gets by asking for a single
                // block.
                listed.push_back(block->record);
            }
        }
        answer(response, 200, {{"blocks", listed}, {"total", listed.size()}});
    });
    on("POST", blocks,
       [this, nameTaken](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const nlohmann::json body = parsed(request);
           const std::lock_guard lock(m_lock);
           const std::string name = body.value("name", "");
           if (nameTaken(*signIn->account, name, nullptr)) {
               return deny(response, {409, "name_taken", "Blok s tímto jménem už máš."});
           }
           auto block = std::make_shared<Block>();
           block->owner = signIn->account;
           // The content stays as Base64 text, but size counts the decoded bytes: "QUJD" has four
           // characters and gives 3. Text that strict decoding rejects gives 0.
           block->content = body.value("content", "");
           // Read once, so a new block has equal createdAt and updatedAt.
           const std::string now = isoDate(std::chrono::system_clock::now());
           block->record = {
               {"id", serviceID()},
               {"name", name},
               {"kind", body.value("kind", "macro")},
               {"summary", body.value("summary", "")},
               {"profile", body.value("profile", "")},
               {"revision", 1},
               {"size",
                base64DecodeStrict(block->content).value_or(std::vector<std::uint8_t>{}).size()},
               {"createdAt", now},
               {"updatedAt", now}};
           m_blocks.push_back(block);
           answer(response, 201, block->record);
       });
    // own reads the id as matches[1], so kID has to bring the capturing group.
    const std::string one = blocks + "/" + kID;
    on("GET", one, [own](const httplib::Request& request, httplib::Response& response) {
        own(request, response, [&](Block& block) {
            answer(response, 200, {{"block", block.record}, {"content", block.content}});
        });
    });
    on("PUT", one, [own, nameTaken](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = parsed(request);
        own(request, response, [&](Block& block) {
            // Guards against lost updates. If two clients both hold revision 1, the first PUT
            // makes it 2 and the second, still sending 1, gets the conflict. A missing
            // baseRevision becomes -1, which matches no block because revisions start at 1.
            if (body.value("baseRevision", std::int64_t(-1)) != block.record["revision"]) {
                return deny(response, {409, "conflict", "Blok se mezitím změnil."});
            }
            // Passing the block itself as the exception lets a client send the unchanged name
            // along with an update.
            if (body.contains("name") && nameTaken(*block.owner, body["name"], &block)) {
                return deny(response, {409, "name_taken", "Blok s tímto jménem už máš."});
            }
            // A field that is not sent keeps its value. kind is not in this list, so it stays as
            // it was created.
            for (const char* key : {"name", "summary", "profile"}) {
                if (body.contains(key)) {
                    block.record[key] = body[key];
                }
            }
            block.content = body.value("content", "");
            // Raised only after both checks have passed, so a refused PUT leaves the revision as
            // it was and the client can try again with the same number.
            block.record["revision"] = block.record["revision"].get<std::int64_t>() + 1;
            block.record["updatedAt"] = isoDate(std::chrono::system_clock::now());
            answer(response, 200, block.record);
        });
    });
    on("DELETE", one, [this, own](const httplib::Request& request, httplib::Response& response) {
        own(request, response, [&](Block& block) {
            // Compares addresses, so exactly this block goes. Erasing may free it, so nothing
            // after this line may use block.
            std::erase_if(m_blocks, [&](const auto& b) { return b.get() == &block; });
            response.status = 200;
            response.set_content("gone", "text/plain");
        });
    });
}

} // namespace tarvik::test
