#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace tarvik {

struct CompiledProgram;
class PlcProfiles;

/// How much of each board resource a compiled program uses against the limit its board profile
/// sets: program memory in total and per thread, menu items, RAM and ROM variables, EEPROM.
namespace CompileSummary {

/// One row; a limit of 0 or less is unknown.
struct Row {
    QString label;
    long long used = 0;
    long long limit = 0;

    bool over() const { return limit > 0 && used > limit; }
    bool operator==(const Row&) const = default;
};

/// Sizes of own-firmware boards and of the LOGO! are counted in bytes, the others in words.
bool countsInBytes(const std::string& profile, const PlcProfiles& profiles);
/// The key's value read as a decimal integer with an optional sign; 0 otherwise.
long long profileLimit(std::string_view key, const std::string& profile,
                       const PlcProfiles& profiles);
std::vector<Row> rows(const CompiledProgram& program, const std::string& profile,
                      const PlcProfiles& profiles);
/// The rows as a grid of label, "used / limit" and a bar, red where a row is over its limit.
QWidget* table(const std::vector<Row>& rows, QWidget* parent = nullptr);

} // namespace CompileSummary

} // namespace tarvik
