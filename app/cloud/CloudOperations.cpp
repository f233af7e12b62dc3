/*
 * Provides the program-wide operations object and fetches a project's current content straight
 * through the account, bypassing the library.
 */
#include "cloud/CloudOperations.h"

#include "Error.h"
#include "account/TarvikAccount.h"
#include "service/CloudRecords.h"

namespace tarvik {

CloudLibraryOperations& CloudLibraryOperations::program() {
    static CloudLibraryOperations operations(CloudLibrary::instance(), TarvikAccount::shared());
    return operations;
}

void CloudLibraryOperations::currentContent(const std::string& id,
                                            std::function<void(Outcome<Bytes>)> done) {
    m_account.authorised<Bytes>(
        [id](const TarvikIDClient& client, const TarvikIDCredential& credential,
             std::stop_token stop) {
            const auto bytes = client.downloadProject(id, credential, stop).data();
            // A download that yields no data is thrown as an Error, so it is not passed on as
            // empty content.
            if (!bytes) {
                throw Error(CloudLibrary::corruptContent);
            }
            return *bytes;
        },
        std::move(done));
}

} // namespace tarvik
