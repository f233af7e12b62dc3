#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string_view>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace tarvik {

/// The order in which users read names in a list, as a file browser lists them: Czech letter
/// order, letter case ignored, runs of digits compared by value ("Motor 2" before "Motor 10").
class OrvaneNameOrder {
public:
    OrvaneNameOrder();
    ~OrvaneNameOrder();
    OrvaneNameOrder(const OrvaneNameOrder&) = delete;
    OrvaneNameOrder& operator=(const OrvaneNameOrder&) = delete;

    /// Negative, zero or positive as a sorts before, with or after b.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    std::unique_ptr<icu::Collator> m_collator;
};

} // namespace tarvik
