/*
 * Keeps headers as a flat list searched from the front, so order and repeated names survive. set
 * and value deal with the first match, while remove drops all of them.
 */
#include "service/HttpRequest.h"

#include <algorithm>

namespace tarvik {

// Folds A to Z by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool HttpHeaders::sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

void HttpHeaders::set(std::string_view name, std::string value) {
    for (auto& [key, current] : m_entries) {
        if (sameName(key, name)) {
            current = std::move(value);
            return;
        }
    }
    add(name, std::move(value));
}

void HttpHeaders::add(std::string_view name, std::string value) {
    m_entries.emplace_back(std::string(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(m_entries, [&](const auto& entry) { return sameName(entry.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    for (const auto& [key, current] : m_entries) {
        if (sameName(key, name)) {
            return current;
        }
    }
    return std::nullopt;
}

} // namespace tarvik
