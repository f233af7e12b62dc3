/*
 * Keeps an audit trail as JSON lines and answers queries about it. append() checks an entry,
 * copies only known members with their texts cut to length, and adds one line under the lock.
 * entries() reads the whole file under the same lock, then filters and sorts its copy, and
 * queryReply() wraps that result for a page. The static helpers take no lock, so their callers
 * have to guard the file.
 */
#include "visualisation/OrvaneAudit.h"

#include "FileBytes.h"
#include "visualisation/OrvaneHistorian.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <unistd.h>

namespace tarvik {

namespace {

constexpr std::size_t shortText = 64;
constexpr std::size_t longText = 500;

std::optional<double> finiteNumber(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The pointer leads into the object and is valid only while that object lives unchanged.
const std::string* text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                       : nullptr;
}

} // namespace

OrvaneAudit::OrvaneAudit(const std::string& projectID,
                         const std::optional<std::filesystem::path>& folder)
    : m_file((folder ? *folder : OrvaneHistorian::directory(projectID)) / "audit.jsonl") {}

std::string OrvaneAudit::firstCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // A character takes at least one UTF-16 unit, so a text with no more units than the count fits
    // whole and needs no break iterator.
    if (static_cast<std::size_t>(unicode.length()) <= count) {
        std::string result;
        return unicode.toUTF8String(result);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::int32_t end = unicode.length();
    if (U_SUCCESS(status)) {
        breaks->setText(unicode);
        end = breaks->first();
        // Each step moves the end behind one more character, so a letter with a combining accent
        // counts once and is not split. Running out of boundaries means that the text is shorter
        // than the count.
        for (std::size_t n = 0; n < count; ++n) {
            const std::int32_t next = breaks->next();
            if (next == icu::BreakIterator::DONE) {
                end = unicode.length();
                break;
            }
            end = next;
        }
    } else {
        // Without a break iterator the cut falls back to code points, which keeps surrogate pairs
        // whole but may part a letter from its accent.
        end = unicode.moveIndex32(0, static_cast<std::int32_t>(count));
    }
    std::string result;
    return unicode.tempSubStringBetween(0, end).toUTF8String(result);
}

bool OrvaneAudit::longerThan(std::string_view text, std::size_t count) {
    // A text of at most count bytes cannot have more characters than that, which spares the
    // cutting for short texts.
    return text.size() > count && firstCharacters(text, count).size() < text.size();
}

bool OrvaneAudit::appendBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // O_APPEND makes the system place each write at the current end of the file, even when another
    // process has added to it meanwhile.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return false;
    }
    // One write keeps the lines of a call together after whatever another writer appended.
    std::size_t done = 0;
    bool written = true;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped; a
        // signal that interrupts it before any byte is written only causes another try.
        const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close() comes first in the condition so that the descriptor is released after a failed
    // write, too.
    return ::close(descriptor) == 0 && written;
}

std::vector<nlohmann::json> OrvaneAudit::readObjects(const std::filesystem::path& file) {
    std::vector<nlohmann::json> objects;
    std::string bytes;
    if (FileBytes::read(file, bytes)) {
        return objects;
    }
    const std::string_view all(bytes);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        if (end > start) {
            // Lines are parsed one by one without exceptions, so a damaged line is skipped and
            // does not hide those after it.
            nlohmann::json line = nlohmann::json::parse(all.substr(start, end - start), nullptr,
                                                        false);
            if (line.is_object()) {
                objects.push_back(std::move(line));
            }
        }
        // For a last line without a line break, end is the size of the text, and this step ends
        // the loop.
        start = end + 1;
    }
    return objects;
}

bool OrvaneAudit::append(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return false;
    }
    const std::optional<double> at = finiteNumber(entry, "at");
    const std::string* action = text(entry, "action");
    if (!at || !action || action->empty()) {
        return false;
    }
    nlohmann::json line = nlohmann::json::object();
    // The JSON number itself is copied, not the double made from it, so an integer time stays an
    // integer in the file.
    line["at"] = entry.at("at");
    line["action"] = firstCharacters(*action, shortText);
    const std::string* user = text(entry, "user");
    // "user" is written even when it is unknown, as an empty text, while the optional members
    // below are left out.
    line["user"] = user ? firstCharacters(*user, shortText) : std::string();
    for (const char* key : {"key", "reason"}) {
        if (const std::string* value = text(entry, key)) {
            line[key] = firstCharacters(*value, longText);
        }
    }
    // The old and new value keep their type: 21.5 stays a number and a text is cut to 500
    // characters. Anything else, such as true or null, is left out.
    for (const char* key : {"from", "to"}) {
        if (finiteNumber(entry, key)) {
            line[key] = entry.at(key);
        } else if (const std::string* value = text(entry, key)) {
            line[key] = firstCharacters(*value, longText);
        }
    }
    std::string bytes;
    try {
        bytes = line.dump() + "\n";
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    // The line is complete before the lock is taken, so the lock covers just the write.
    const std::lock_guard guard(m_lock);
    return appendBytes(m_file, bytes);
}

std::vector<nlohmann::json> OrvaneAudit::entries(std::size_t limit, double fromMs,
                                                 double toMs) const {
    std::vector<nlohmann::json> objects;
    {
        const std::lock_guard guard(m_lock);
        objects = readObjects(m_file);
    }
    std::vector<std::pair<double, nlohmann::json>> matching;
    for (nlohmann::json& object : objects) {
        const auto at = object.find("at");
        if (at == object.end() || !at->is_number()) {
            continue;
        }
        const double moment = at->get<double>();
        // Both ends belong to the span, so an entry made exactly at toMs is found.
        if (moment >= fromMs && moment <= toMs) {
            matching.emplace_back(moment, std::move(object));
        }
    }
    // The sort must be stable, or entries of the same moment would lose the order of the file. The
    // limit is applied only afterwards, so what it cuts off are the oldest entries.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<nlohmann::json> result;
    for (std::size_t i = 0; i < matching.size() && i < limit; ++i) {
        result.push_back(std::move(matching[i].second));
    }
    return result;
}

std::optional<std::string> OrvaneAudit::queryReply(const nlohmann::json& request,
                                                   double nowMs) const {
    if (!request.is_object() || !text(request, "id")) {
        return std::nullopt;
    }
    // A bound that is missing or no number falls back to its default, so a request with only an
    // "id" asks for everything from 0 up to nowMs.
    const auto number = [&](const char* key, double fallback) {
        const auto found = request.find(key);
        return found != request.end() && found->is_number() ? found->get<double>() : fallback;
    };
    nlohmann::json reply = {{"t", "auditLog"},
                            {"id", request.at("id")},
                            {"entries", entries(pageLimit, number("from", 0), number("to", nowMs))}};
    try {
        return reply.dump();
    } catch (const nlohmann::json::exception&) {
        // dump() throws on text that is not valid UTF-8; such a reply is dropped and the caller
        // gets none.
        return std::nullopt;
    }
}

} // namespace tarvik
