#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

/// The private memory of a block's behaviour: 64-bit numbers under short keys, absent as 0.
/// A handful of keys per block, so a list beats a tree and rewriting a key allocates nothing.
///
/// Timers and counters read and write their state on every tick, so the lookups are defined
/// here, where the behaviours inline them. A key of up to seven bytes (every key the behaviours
/// use) is packed with its length into one word, so that the search compares one number per
/// entry; longer keys live in a list of their own.
class BlockState {
public:
    std::int64_t get(std::string_view key) const {
        if (isShort(key)) {
            const std::uint64_t word = packed(key);
            for (const ShortEntry& entry : m_short) {
                if (entry.key == word) {
                    return entry.value;
                }
            }
            return 0;
        }
        for (const auto& [name, value] : m_long) {
            if (name == key) {
                return value;
            }
        }
        return 0;
    }
    void set(std::string_view key, std::int64_t value) {
        if (isShort(key)) {
            const std::uint64_t word = packed(key);
            for (ShortEntry& entry : m_short) {
                if (entry.key == word) {
                    entry.value = value;
                    return;
                }
            }
            add(word, value);
            return;
        }
        setLong(key, value);
    }
    /// A buffer of samples (the moving average's slots, up to thousands of them), which keyed
    /// entries would make a search per slot on every tick.
    std::vector<std::int16_t>& samples() { return m_samples; }
    const std::vector<std::int16_t>& samples() const { return m_samples; }

    void clear() {
        m_short.clear();
        m_long.clear();
        m_samples.clear();
    }
    bool empty() const { return m_short.empty() && m_long.empty() && m_samples.empty(); }

private:
    struct ShortEntry {
        std::uint64_t key;
        std::int64_t value;
    };

    static constexpr std::size_t shortKeyLength = 7;

    static bool isShort(std::string_view key) { return key.size() <= shortKeyLength; }
    /// The key's bytes in the low seven bytes and its length in the top one, so that keys of
    /// different lengths never share a word.
    static std::uint64_t packed(std::string_view key) {
        std::uint64_t word = 0;
        std::memcpy(&word, key.data(), key.size());
        return word ^ (std::uint64_t{key.size()} << 56);
    }
    // Out of line, so that the searches stay small enough to inline.
    void add(std::uint64_t word, std::int64_t value);
    void setLong(std::string_view key, std::int64_t value);

    std::vector<ShortEntry> m_short;
    std::vector<std::pair<std::string, std::int64_t>> m_long;
    std::vector<std::int16_t> m_samples;
};

} // namespace tarvik
