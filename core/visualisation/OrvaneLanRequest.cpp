/*
 * Turns the bytes a connection has gathered into a request, or into nothing while they do not yet
 * make one. parse finds the blank line that ends the head, takes method and target from its first
 * line and the body length from the others. The helpers mostly pass views into the caller's
 * buffer, but the request gets its own copies and so outlives that buffer. No state is kept
 * between calls: a buffer that has grown is simply parsed again from its start.
 */
#include "visualisation/OrvaneLanRequest.h"

#include "HexDigit.h"
#include "interchange/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

namespace tarvik {

namespace {

constexpr std::string_view headEnd = "\r\n\r\n";

// Cuts at every separator and keeps empty pieces: "a&&b" at "&" gives "a", "" and "b". Even an
// empty text yields one piece, which is why parse may take the first line unchecked.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        pieces.push_back(text.substr(start, found - start));
        if (found == std::string_view::npos) {
            return pieces;
        }
        start = found + separator.size();
    }
}

// A URL part percent-decoded; none for a broken escape or a result that is no UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked only once all is decoded, because one character may span several escapes: "%C5%99"
    // gives two bytes that are valid only together.
    if (!isUtf8(decoded)) {
        return std::nullopt;
    }
    return decoded;
}

// Whether a character may stand in a URL reference as written (escapes are checked apart).
bool urlCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) {
        return false;
    }
    return std::string_view(R"("<>\^`{|})").find(c) == std::string_view::npos;
}

struct Target {
    std::string path;
    std::map<std::string, std::string> query;
};

// Splits the target before decoding its parts, so that an escaped "?", "&" or "=" stays data and
// does not act as a separator. One bad escape in the path or the query voids the whole target.
std::optional<Target> readTarget(std::string_view target) {
    if (!std::all_of(target.begin(), target.end(), urlCharacter)) {
        return std::nullopt;
    }
    // Cut first, so a "?" inside the fragment starts no query.
    if (const std::size_t fragment = target.find('#'); fragment != std::string_view::npos) {
        target = target.substr(0, fragment);
    }
    std::string_view pathPart = target;
    std::optional<std::string_view> queryPart;
    if (const std::size_t mark = target.find('?'); mark != std::string_view::npos) {
        pathPart = target.substr(0, mark);
        queryPart = target.substr(mark + 1);
    }
    // An absolute address names its scheme and host before the path.
    if (const std::size_t scheme = pathPart.find("://");
        scheme != std::string_view::npos && pathPart.find('/') > scheme) {
        const std::size_t slash = pathPart.find('/', scheme + 3);
        pathPart = slash == std::string_view::npos ? std::string_view() : pathPart.substr(slash);
    }
    Target read;
    std::optional<std::string> path = percentDecoded(pathPart);
    if (!path) {
        return std::nullopt;
    }
    read.path = std::move(*path);
    if (queryPart) {
        for (std::string_view item : split(*queryPart, "&")) {
            const std::size_t equals = item.find('=');
            std::optional<std::string> name = percentDecoded(item.substr(0, equals));
            std::optional<std::string> value = equals == std::string_view::npos
                                                   ? std::string()
                                                   : percentDecoded(item.substr(equals + 1));
            if (!name || !value) {
                return std::nullopt;
            }
            read.query.emplace(std::move(*name), std::move(*value));
        }
    }
    return read;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal integer with an optional sign. One beyond 64 bits is no number, unless `clamp`
// asks for the nearest end of the range instead.
std::optional<long long> decimal(std::string_view text, bool clamp = false) {
    // from_chars takes a minus but no plus, so the plus is removed here. A second sign is refused
    // at once, since otherwise "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Anything left over after the digits makes the whole text no number, as in "12a". On overflow
    // from_chars still moves past all the digits, so a huge number gets beyond this test and is
    // told apart below.
    if (end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range && clamp) {
        return text.front() == '-' ? std::numeric_limits<long long>::min()
                                   : std::numeric_limits<long long>::max();
    }
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> contentLength(const std::vector<std::string_view>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == 0 || colon == std::string_view::npos || colon + 1 == lines[i].size()) {
            continue;
        }
        std::string name(lines[i].substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name != "content-length") {
            continue;
        }
        // A length too long for 64 bits is still a length, and over every limit.
        if (const std::optional<long long> value =
                decimal(trimmed(lines[i].substr(colon + 1)), true)) {
            return value;
        }
    }
    return std::nullopt;
}

bool isHexDigit(char32_t c) {
    const auto in = [c](char32_t from, char32_t to) { return c >= from && c <= to; };
    return in(U'0', U'9') || in(U'a', U'f') || in(U'A', U'F') || in(0xFF10, 0xFF19) ||
           in(0xFF21, 0xFF26) || in(0xFF41, 0xFF46);
}

} // namespace

std::optional<OrvaneLanRequest> OrvaneLanRequest::parse(std::string_view buffer) {
    const std::size_t end = buffer.find(headEnd);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view head = buffer.substr(0, end);
    if (!isUtf8(head)) {
        return std::nullopt;
    }
    const std::vector<std::string_view> lines = split(head, "\r\n");
    std::vector<std::string_view> words;
    for (std::string_view word : split(lines.front(), " ")) {
        if (!word.empty()) {
            words.push_back(word);
        }
    }
    if (words.size() < 2) {
        return std::nullopt;
    }
    OrvaneLanRequest request;
    request.method = std::string(words[0]);
    // An unreadable target does not fail the request: path and query stay empty, and the path
    // becomes "/" below.
    if (std::optional<Target> target = readTarget(words[1])) {
        request.path = std::move(target->path);
        request.query = std::move(target->query);
    }
    if (request.path.empty()) {
        request.path.push_back('/');
    }
    const long long length = contentLength(lines).value_or(0);
    // This has to come before the wait for the body and before the length is cast to an unsigned
    // type, where a negative one would turn huge.
    if (length < 0 || length > static_cast<long long>(maxBytes)) {
        request.tooLong = true;
        return request;
    }
    const std::string_view rest = buffer.substr(end + headEnd.size());
    if (rest.size() < static_cast<std::size_t>(length)) {
        return std::nullopt;
    }
    request.body = std::string(rest.substr(0, static_cast<std::size_t>(length)));
    return request;
}

std::string OrvaneLanRequest::clientId() const {
    const auto found = query.find("c");
    if (found == query.end()) {
        return {};
    }
    const std::u32string characters = utf8Scalars(found->second);
    std::string id;
    // The limit counts characters before filtering, so digits behind the 64th are not reached even
    // if earlier characters were dropped. "a-1F" gives "a1F".
    for (std::size_t i = 0; i < std::min<std::size_t>(64, characters.size()); ++i) {
        if (isHexDigit(characters[i])) {
            appendUtf8(id, characters[i]);
        }
    }
    return id;
}

// Nothing is clamped here: a value beyond 64 bits reads as 0, just like text that is no number.
long long OrvaneLanRequest::after() const {
    const auto found = query.find("n");
    return found == query.end() ? 0 : decimal(found->second).value_or(0);
}

} // namespace tarvik
