// The add-on downloads of the test service.
#include "support/TestServiceState.h"

namespace tarvik::test {

// An empty optional withdraws the package, and a download then gets the 404. An empty string is
// still a package and is served with no bytes.
void TarvikIDTestService::setAddonPackage(const std::string& name,
                                          std::optional<std::string> bytes) {
    const std::lock_guard lock(m_lock);
    if (bytes) {
        m_addonPackages[name] = std::move(*bytes);
    } else {
        m_addonPackages.erase(name);
    }
}

void TarvikIDTestService::routeAddons() {
    // The pattern takes lower-case letters, digits and hyphens, so a package stored under another
    // kind of name cannot be requested.
    on("POST", "/v1/addons/([a-z0-9-]+)",
       [this](const httplib::Request& request, httplib::Response& response) {
           bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           // The account's own add-on list plays no part here: the stored packages alone decide
           // between bytes and 404.
           const auto found = m_addonPackages.find(request.matches[1]);
           if (found == m_addonPackages.end()) {
               return deny(response, {404, "addon_missing", "Doplněk na serveru Tarvik ID není."});
           }
           response.status = 200;
           response.set_content(found->second, "application/octet-stream");
       });
}

} // namespace tarvik::test
