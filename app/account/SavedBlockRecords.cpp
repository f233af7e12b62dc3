/*
 * Translates saved blocks between the service's records and the editor's Qt types, and keeps each
 * account's list in a JSON file. Reading takes the cached objects through
 * TarvikIDClient::SavedBlock::fromJson and then fromRecord(), so the keys and date texts that
 * writeCache() produces must stay readable by that parser.
 */
#include "account/SavedBlockRecords.h"

#include "AppData.h"
#include "FileBytes.h"
#include "PrivateFile.h"
#include "service/ServiceJson.h"

namespace tarvik {

namespace {

QDateTime dateTime(ServiceDate date) {
    return QDateTime::fromSecsSinceEpoch(date.time_since_epoch().count(), Qt::UTC);
}

// Whole seconds only: a time ending in 07.900 is stored as 07.
std::string dateText(const QDateTime& date) {
    return ServiceJson::formatDate(ServiceDate(std::chrono::seconds(date.toSecsSinceEpoch())));
}

} // namespace

SavedBlock SavedBlockRecords::fromRecord(const TarvikIDClient::SavedBlock& record) {
    // Text that is not a UUID gives a null id here; the record is still converted.
    return {.id = QUuid::fromString(QString::fromStdString(record.id)),
            .name = QString::fromStdString(record.name),
            .kind = QString::fromStdString(record.kind),
            .summary = QString::fromStdString(record.summary),
            .profile = QString::fromStdString(record.profile),
            .revision = record.revision,
            .size = record.size,
            .createdAt = dateTime(record.createdAt),
            .updatedAt = dateTime(record.updatedAt)};
}

// QUuid prints lower-case hex digits, so an id starting 3f2a becomes 3F2A.
QString SavedBlockRecords::idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString SavedBlockRecords::accountId(const QUuid& id) {
    return idText(id);
}

// The id is used as given: on a case-sensitive file system another letter case would name another
// file, so pass the form accountId() returns.
std::filesystem::path SavedBlockRecords::cacheURL(const QString& accountId) {
    return appDataLocation() / ("SavedBlocks-" + accountId.toStdString() + ".json");
}

std::vector<SavedBlock> SavedBlockRecords::readCache(const QString& accountId) {
    std::string bytes;
    // A true result means the read failed.
    if (FileBytes::read(cacheURL(accountId), bytes)) {
        return {};
    }
    // With exceptions switched off, malformed text yields a discarded value, which is not an array
    // and so ends in the empty list below.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_array()) {
        return {};
    }
    std::vector<SavedBlock> blocks;
    try {
        for (const auto& record : json) {
            blocks.push_back(fromRecord(TarvikIDClient::SavedBlock::fromJson(record)));
        }
    } catch (const std::exception&) {
        // One bad record drops the whole list, including the blocks already converted, so callers
        // never get a partial one.
        return {};
    }
    return blocks;
}

void SavedBlockRecords::writeCache(const QString& accountId,
                                   const std::vector<SavedBlock>& blocks) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const SavedBlock& block : blocks) {
        json.push_back({{"id", idText(block.id).toStdString()},
                        {"name", block.name.toStdString()},
                        {"kind", block.kind.toStdString()},
                        {"summary", block.summary.toStdString()},
                        {"profile", block.profile.toStdString()},
                        {"revision", block.revision},
                        {"size", block.size},
                        {"createdAt", dateText(block.createdAt)},
                        {"updatedAt", dateText(block.updatedAt)}});
    }
    (void)PrivateFile::writeAtomically(json.dump(), cacheURL(accountId));
}

} // namespace tarvik
