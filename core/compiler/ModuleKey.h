#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

namespace tarvik {

/// The IDs of the macro blocks around a block, outermost first, then the block's own ID. Keys of
/// up to four IDs (a block three macros deep) live in the key itself: a large program holds one
/// key per block and another in every wire's address, and each would otherwise be an allocation
/// of its own. Longer keys keep their IDs on the heap.
class ModuleKey {
public:
    using value_type = std::int64_t;
    using const_iterator = const std::int64_t*;
    using iterator = const_iterator;

    static constexpr std::size_t inlineIds = 4;

    ModuleKey() noexcept : m_inline{} {}
    ModuleKey(std::initializer_list<std::int64_t> ids) : m_inline{} {
        init(std::span(ids.begin(), ids.size()), nullptr);
    }
    /// The key of block `id` inside the macros that `prefix` names.
    ModuleKey(std::span<const std::int64_t> prefix, std::int64_t id) : m_inline{} {
        init(prefix, &id);
    }
    ModuleKey(const ModuleKey& other) : m_inline{} { init(other.ids(), nullptr); }
    ModuleKey(ModuleKey&& other) noexcept : m_inline{} { take(other); }
    ModuleKey& operator=(ModuleKey other) noexcept {
        release();
        take(other);
        return *this;
    }
    ~ModuleKey() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const std::int64_t* data() const { return onHeap() ? m_heap : m_inline; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    std::int64_t front() const { return data()[0]; }
    std::int64_t back() const { return data()[m_size - 1]; }
    std::span<const std::int64_t> ids() const { return {data(), m_size}; }

    friend bool operator==(const ModuleKey& a, const ModuleKey& b) {
        return std::ranges::equal(a.ids(), b.ids());
    }
    friend std::strong_ordering operator<=>(const ModuleKey& a, const ModuleKey& b) {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool onHeap() const { return m_size > inlineIds; }

    /// Fills an empty key with `ids`, followed by `*last` when given.
    void init(std::span<const std::int64_t> ids, const std::int64_t* last) {
        const std::size_t size = ids.size() + (last != nullptr ? 1 : 0);
        std::int64_t* out = m_inline;
        if (size > inlineIds) {
            m_heap = new std::int64_t[size];
            out = m_heap;
        }
        std::copy(ids.begin(), ids.end(), out);
        if (last != nullptr) {
            out[ids.size()] = *last;
        }
        m_size = size;
    }
    /// Moves the IDs of `other` into this empty key and leaves `other` empty.
    void take(ModuleKey& other) noexcept {
        if (other.onHeap()) {
            m_heap = other.m_heap;
            std::fill(std::begin(other.m_inline), std::end(other.m_inline), 0);
        } else {
            std::copy(std::begin(other.m_inline), std::end(other.m_inline), m_inline);
        }
        m_size = other.m_size;
        other.m_size = 0;
    }
    void release() noexcept {
        if (onHeap()) {
            delete[] m_heap;
        }
        m_size = 0;
    }

    std::size_t m_size = 0;
    union {
        std::int64_t m_inline[inlineIds];
        std::int64_t* m_heap;
    };
};

/// Hashes a key path for the compiler's tables. Not noexcept on purpose: the standard library
/// then keeps each key's hash in its table node, and a search compares hashes before it reads
/// a key.
struct ModuleKeyHash {
    std::size_t operator()(const ModuleKey& key) const {
        std::size_t hash = key.size();
        for (std::int64_t id : key) {
            hash ^=
                std::hash<std::int64_t>()(id) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

} // namespace tarvik
