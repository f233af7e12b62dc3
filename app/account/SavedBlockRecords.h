#pragma once

#include "service/StoreRecords.h"
#include "shell/SavedBlock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace tarvik {

/// The saved-block records as the service sends them and as the editor shows them, and the
/// account's cache of its list.
class SavedBlockRecords {
public:
    static SavedBlock fromRecord(const TarvikIDClient::SavedBlock& record);
    /// The account id as kept in a profile: the upper-case UUID text.
    static QString accountId(const QUuid& id);
    static QString idText(const QUuid& id);

    /// "SavedBlocks-" + account id + ".json" in the application's data folder.
    static std::filesystem::path cacheURL(const QString& accountId);
    /// The cached list; empty when there is none or it is not a list of records.
    static std::vector<SavedBlock> readCache(const QString& accountId);
    /// Writes the list owner-only; a failure is ignored (the next listing writes it again).
    static void writeCache(const QString& accountId, const std::vector<SavedBlock>& blocks);
};

} // namespace tarvik
