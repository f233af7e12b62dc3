/*
 * Holds the slow paths of set(): appending a new short key and storing long ones.
 */
#include "simulator/BlockState.h"

namespace tarvik {

void BlockState::add(std::uint64_t word, std::int64_t value) {
    // No duplicate check here: set() has already searched m_short for the word.
    m_short.push_back({word, value});
}

void BlockState::setLong(std::string_view key, std::int64_t value) {
    for (auto& [name, stored] : m_long) {
        if (name == key) {
            stored = value;
            return;
        }
    }
    m_long.emplace_back(std::string(key), value);
}

} // namespace tarvik
