#include "checking/ProjectIssue.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <numeric>
#include <string_view>
#include <tuple>

namespace tarvik {

namespace {

/// Whether the text is well-formed UTF-8 of code points below U+0300 and the quotes „ and “
/// only. None of those changes in NFC or composes with another: every character that does is
/// U+0300 or above. Czech texts and the fixed pieces of the findings are of this kind, so most
/// need no look-up in the normalisation tables.
bool plainlyNormalized(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    for (std::size_t at = 0; at < text.size();) {
        if (byte(at) < 0x80) {
            ++at;
        } else if (byte(at) >= 0xC2 && byte(at) <= 0xCB && at + 1 < text.size() &&
                   (byte(at + 1) & 0xC0) == 0x80) {
            at += 2;
        } else if (byte(at) == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 &&
                   (byte(at + 2) == 0x9C || byte(at + 2) == 0x9E)) {
            at += 3;
        } else {
            return false;
        }
    }
    return true;
}

/// The NFC form as UTF-8 where it differs from the text: the byte order of UTF-8 is the order
/// of code points, and canonically equivalent spellings (a precomposed "á" and "a" + acute)
/// become equal.
std::optional<std::string> normalizedCopy(std::string_view text) {
    if (plainlyNormalized(text)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (U_FAILURE(status) || (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status))) {
        return std::nullopt;
    }
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized =
        nfc->normalize(icu::UnicodeString::fromUTF8(piece), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string key;
    normalized.toUTF8String(key);
    return key;
}

/// The listing key of a finding, viewing the finding's own texts or their normalised copies.
struct SortKey {
    ProjectIssue::Severity severity;
    std::string_view page;
    std::string_view title;

    bool operator<(const SortKey& other) const {
        return std::tie(severity, page, title) < std::tie(other.severity, other.page, other.title);
    }
};

/// Makes the keys of findings and keeps the few normalised texts they view: a check lists a
/// finding for nearly every block, and copying every page and title would cost more than the
/// sorting.
class SortKeys {
public:
    /// The key views the finding, which must outlive it.
    SortKey of(const ProjectIssue& issue) {
        return SortKey{.severity = issue.severity,
                       .page = key(issue.page ? std::string_view(*issue.page) : ""),
                       .title = key(issue.title)};
    }

private:
    std::string_view key(std::string_view text) {
        if (auto copy = normalizedCopy(text)) {
            // A deque keeps its strings in place as it grows.
            return m_normalized.emplace_back(std::move(*copy));
        }
        return text;
    }

    std::deque<std::string> m_normalized;
};

} // namespace

std::optional<ProjectIssue::Severity> ProjectIssue::severityFromRaw(int raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<Severity>(raw);
}

bool ProjectIssue::areInOrder(const ProjectIssue& a, const ProjectIssue& b) {
    SortKeys keys;
    return keys.of(a) < keys.of(b);
}

void ProjectIssue::sort(std::vector<ProjectIssue>& issues) {
    // Each text is normalised once, not once per comparison.
    SortKeys made;
    std::vector<SortKey> keys;
    keys.reserve(issues.size());
    for (const ProjectIssue& issue : issues) {
        keys.push_back(made.of(issue));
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
