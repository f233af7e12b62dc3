#include "checking/ProjectIssue.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <tuple>

namespace tarvik {

namespace {

/// The NFC form as UTF-8: the byte order of UTF-8 is the order of code points, and canonically
/// equivalent spellings (a precomposed "á" and "a" + acute) become equal.
std::string normalizedKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    // The fixed Czech pieces are already in NFC; only typed names may not be.
    if (U_FAILURE(status) || (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status))) {
        return std::string(text);
    }
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized =
        nfc->normalize(icu::UnicodeString::fromUTF8(piece), status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string key;
    normalized.toUTF8String(key);
    return key;
}

struct SortKey {
    ProjectIssue::Severity severity;
    std::string page;
    std::string title;

    explicit SortKey(const ProjectIssue& issue)
        : severity(issue.severity), page(normalizedKey(issue.page.value_or(""))),
          title(normalizedKey(issue.title)) {}

    bool operator<(const SortKey& other) const {
        return std::tie(severity, page, title) < std::tie(other.severity, other.page, other.title);
    }
};

} // namespace

std::optional<ProjectIssue::Severity> ProjectIssue::severityFromRaw(int raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<Severity>(raw);
}

bool ProjectIssue::areInOrder(const ProjectIssue& a, const ProjectIssue& b) {
    return SortKey(a) < SortKey(b);
}

void ProjectIssue::sort(std::vector<ProjectIssue>& issues) {
    // Each text is normalised once, not once per comparison.
    std::vector<SortKey> keys;
    keys.reserve(issues.size());
    for (const ProjectIssue& issue : issues) {
        keys.emplace_back(issue);
    }
    std::vector<std::size_t> order(issues.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ProjectIssue> sorted;
    sorted.reserve(issues.size());
    for (std::size_t index : order) {
        sorted.push_back(std::move(issues[index]));
    }
    issues = std::move(sorted);
}

} // namespace tarvik
