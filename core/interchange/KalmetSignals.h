#pragma once

#include "Error.h"
#include "compiler/VariableExport.h"
#include "interchange/KalmetSignal.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Data that is no usable signal table.
class KalmetSignalsError : public Error {
public:
    KalmetSignalsError() : Error("Soubor není tabulkou signálů Kalmetu.") {}
};

/// The signal tables of the older SCADA program: a dBASE file written from the variable list,
/// and dBASE or CSV tables read back as signals.
namespace KalmetSignals {

/// The dBASE (version 3) table of the rows, dated in the local time zone.
std::vector<std::uint8_t> dbfData(const std::vector<VariableRow>& rows,
                                  std::chrono::system_clock::time_point date);

/// The signals of a dBASE table in record order; throws KalmetSignalsError.
std::vector<KalmetSignal> parseDbf(std::span<const std::uint8_t> data);
/// The signals a CSV table may hold. A dBASE record takes 285 bytes, a CSV line as few as four,
/// while each signal costs about a hundred bytes in memory: beyond this a table is refused.
inline constexpr std::size_t maxCsvSignals = 1'000'000;

/// The signals of a CSV table in line order; throws KalmetSignalsError, also for a table of
/// more than `limit` signals.
std::vector<KalmetSignal> parseCsv(std::span<const std::uint8_t> data,
                                   std::size_t limit = maxCsvSignals);
/// The fields of one CSV line: quotes switch the quoted state (two quotes inside quotes stand
/// for one), the separator ends a field outside quotes.
std::vector<std::string> csvFields(std::string_view line, char separator);

} // namespace KalmetSignals

} // namespace tarvik
