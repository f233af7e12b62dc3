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
    // Plain ASCII is already in NFC; most titles and pages are not, but many are.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normalized =
        U_SUCCESS(status) ? nfc->normalize(source, status) : source;
    std::string key;
    (U_SUCCESS(status) ? normalized : source).toUTF8String(key);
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
