/*
 * Reads the "users" section of a document into users, roles and rights, and answers from it whose
 * name and PIN were given and what a role may do. The rights a document gives a role stand in
 * place of the built-in ones, which serve just the roles it leaves out. While disabled, the two
 * checks go opposite ways: allows grants whatever is asked, authenticate admits nobody.
 */
#include "visualisation/OrvaneScadaUsers.h"

#include "service/SHA256Digest.h"
#include "visualisation/OrvaneJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

namespace {

// Built on the first call and then returned by reference. The empty "viewer" entry gives the same
// answer as a role that is not in the table: no rights.
const std::map<std::string, std::vector<std::string>>& defaultRights() {
    static const std::map<std::string, std::vector<std::string>> rights{
        {"viewer", {}},
        {"operator", {"ovladat", "alarmy_potvrdit"}},
        {"technician", {"ovladat", "alarmy_potvrdit", "recepty", "alarmy_odlozit"}},
        {"admin",
         {"ovladat", "recepty", "alarmy_potvrdit", "alarmy_odlozit", "uzivatele", "konec"}}};
    return rights;
}

std::vector<OrvaneScadaUsers::User> readUsers(const nlohmann::json& list) {
    std::vector<OrvaneScadaUsers::User> users;
    // One element that is no object rejects the whole list, while an object without a usable name
    // is only skipped below. So [{"name": "a"}, 5] gives no users, but [{"name": "a"}, {}] gives
    // one.
    if (!list.is_array() ||
        !std::all_of(list.begin(), list.end(), [](const auto& e) { return e.is_object(); })) {
        return users;
    }
    for (const nlohmann::json& entry : list) {
        const auto name = OrvaneJson::text(entry.value("name", nlohmann::json()));
        if (!name || name->empty()) {
            continue;
        }
        const auto role = OrvaneJson::text(entry.value("role", nlohmann::json()));
        const auto pin = OrvaneJson::text(entry.value("pin", nlohmann::json()));
        // A user without a role becomes a "viewer". One without a PIN stays in the list with an
        // empty hash, which authenticate refuses.
        users.push_back({*name, role.value_or("viewer"), pin.value_or("")});
    }
    return users;
}

} // namespace

OrvaneScadaUsers OrvaneScadaUsers::fromDocument(const nlohmann::json& document) {
    OrvaneScadaUsers result;
    const nlohmann::json* section = OrvaneJson::member(document, "users");
    if (section == nullptr || !section->is_object()) {
        return result;
    }
    const nlohmann::json* list = OrvaneJson::member(*section, "users");
    if (list != nullptr) {
        result.users = readUsers(*list);
    }
    const nlohmann::json* enabled = OrvaneJson::member(*section, "enabled");
    // Needs a literal true and a "users" array together. An array that yields no users still
    // enables the check, and then no login succeeds.
    result.enabled = enabled != nullptr && enabled->is_boolean() && enabled->get<bool>() &&
                     list != nullptr && list->is_array();
    if (const nlohmann::json* rights = OrvaneJson::member(*section, "rights");
        rights != nullptr && rights->is_object()) {
        for (const auto& [role, names] : rights->items()) {
            if (!names.is_array()) {
                continue;
            }
            // Creates the role's entry before any name is read, so "operator": [] is an override
            // that takes away every right instead of falling back to the defaults.
            std::vector<std::string>& kept = result.rights[role];
            for (const nlohmann::json& name : names) {
                if (name.is_string()) {
                    kept.push_back(name.get<std::string>());
                }
            }
        }
    }
    return result;
}

std::vector<std::string> OrvaneScadaUsers::rightsOf(const std::string& role) const {
    // An override replaces the defaults and is not merged with them: "operator": ["ovladat"]
    // leaves that role without "alarmy_potvrdit".
    if (const auto found = rights.find(role); found != rights.end()) {
        return found->second;
    }
    if (const auto found = defaultRights().find(role); found != defaultRights().end()) {
        return found->second;
    }
    return {};
}

bool OrvaneScadaUsers::allows(const std::string& role, const std::string& right) const {
    if (!enabled) {
        return true;
    }
    const auto held = rightsOf(role);
    return std::find(held.begin(), held.end(), right) != held.end();
}

std::string OrvaneScadaUsers::pinHash(const std::string& name, const std::string& pin) {
    return SHA256Digest::hex(std::string(pinPrefix) + name + ":" + pin);
}

std::optional<OrvaneScadaUsers::User>
OrvaneScadaUsers::authenticate(const std::string& name, const std::string& pin) const {
    if (!enabled) {
        return std::nullopt;
    }
    const auto user =
        std::find_if(users.begin(), users.end(), [&](const User& u) { return u.name == name; });
    if (user == users.end() || user->pin.empty()) {
        return std::nullopt;
    }
    const std::string given = pinHash(name, pin);
    // The loop below indexes both texts by the length of the first, so unequal lengths must leave
    // here.
    if (given.size() != user->pin.size()) {
        return std::nullopt;
    }
    // Every byte is compared, so the time taken tells nothing of where a guess goes wrong.
    unsigned difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // XOR gives 0 only for equal bytes, and OR keeps each bit once set, so the result is 0
        // only when all bytes match.
        difference |= static_cast<unsigned char>(given[i]) ^
                      static_cast<unsigned char>(user->pin[i]);
    }
    return difference == 0 ? std::optional(*user) : std::nullopt;
}

} // namespace tarvik
