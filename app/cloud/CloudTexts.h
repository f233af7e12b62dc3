#pragma once

#include "service/CloudRecords.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace tarvik {

/// The date relative to now in Czech, with named days where the language has them
/// ("včera", "před 3 hodinami").
QString relativeDateText(ServiceDate date, std::chrono::system_clock::time_point now);

/// A size in bytes in the user's locale, in multiples of 1024.
QString byteCountText(std::int64_t bytes);

/// "Projekty v cloudu: 12 · neomezeně (10 000+ projektů)".
QString quotaCountText(const TarvikIDClient::CloudQuota& quota);
/// The second footer line outside the trash.
QString quotaKeepText(const TarvikIDClient::CloudQuota& quota);
/// The second footer line in the trash: "Koš se vysypává po 30 dnech."
QString trashKeepText(const TarvikIDClient::CloudQuota& quota);

} // namespace tarvik
