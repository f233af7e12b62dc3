#pragma once

// The readers of the online service's answers, driven by the fuzz target and by the test that
// replays its kept inputs: each either reads or throws TarvikIDDecodingError, nothing else.

#include "Base64.h"
#include "service/AccountRecords.h"
#include "service/CloudRecords.h"
#include "service/OrvaneServiceRecords.h"
#include "service/ServerClock.h"
#include "service/ServiceJson.h"
#include "service/StoreRecords.h"
#include "service/TarvikIDSession.h"

#include <string_view>
#include <vector>

namespace tarvik::fuzz {

template <class Record> void decodeOrRefuse(std::string_view body) {
    try {
        (void)TarvikIDClient::decode<Record>(body);
    } catch (const TarvikIDDecodingError&) {
    }
}

/// Reads the bytes as every answer record, as a publication reply, as a stored sign-in, a date
/// and Base64 text.
inline void readServiceAnswer(std::string_view bytes) {
    decodeOrRefuse<TarvikIDClient::Session>(bytes);
    decodeOrRefuse<std::vector<TarvikIDClient::DeviceInfo>>(bytes);
    decodeOrRefuse<std::vector<TarvikIDClient::AIModelChoice>>(bytes);
    decodeOrRefuse<TarvikIDClient::AIUsage>(bytes);
    decodeOrRefuse<TarvikIDClient::CloudListing>(bytes);
    decodeOrRefuse<TarvikIDClient::CloudContent>(bytes);
    decodeOrRefuse<std::vector<TarvikIDClient::CloudMember>>(bytes);
    decodeOrRefuse<TarvikIDClient::CloudChanges>(bytes);
    decodeOrRefuse<TarvikIDClient::StoreListing>(bytes);
    decodeOrRefuse<TarvikIDClient::SavedBlockContent>(bytes);
    decodeOrRefuse<ExtensionPackage>(bytes);
    decodeOrRefuse<TarvikIDSession::Saved>(bytes);
    decodeOrRefuse<OrvanePublicSession>(bytes);
    decodeOrRefuse<OrvaneDeviceCredential>(bytes);
    decodeOrRefuse<std::vector<OrvaneDeviceInfo>>(bytes);
    (void)TarvikIDClient::Publication::fromBody(bytes);
    (void)ServiceJson::parseDate(bytes);
    (void)ServiceJson::parseUuid(bytes);
    (void)ServerClock::parseHttpDate(bytes);
    (void)base64DecodeStrict(bytes);
}

} // namespace tarvik::fuzz
