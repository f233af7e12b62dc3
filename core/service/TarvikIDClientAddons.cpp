// The add-on download of the service client.
#include "service/TarvikIDClient.h"

#include "Version.h"
#include "extensions/AddonPackage.h"

namespace tarvik {

std::string TarvikIDClient::addonPackage(const std::string& name, const Auth& auth,
                                         std::stop_token stop) const {
    // The name goes into the path as it is, so only names of the account's own form may.
    if (!AddonPackage::isValidName(name)) {
        throw TarvikIDError(0, "invalid_name", "Neplatný název doplňku.");
    }
    HttpRequest built = request("POST", "v1/addons/" + name);
    built.maxResponseBytes = AddonPackage::maxPackageBytes;
    built.headers.set("Content-Type", "application/json");
    built.body = encode({{"platform", AddonPackage::platform()}, {"appVersion", kAppShortVersion}});
    return send(built, auth, stop);
}

} // namespace tarvik
