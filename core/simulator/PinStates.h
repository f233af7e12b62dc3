#pragma once

#include "simulator/PinState.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvik {

/// A module's output states: a fixed number of them, which the module holds itself until its
/// simulator moves the outputs of all its modules into one array in run order, so that a run
/// writes them one after the other instead of all over the heap. A copy always holds its own.
class PinStates {
public:
    using value_type = PinState;
    using size_type = std::size_t;
    using reference = PinState&;
    using const_reference = const PinState&;
    using iterator = PinState*;
    using const_iterator = const PinState*;

    PinStates() = default;
    PinStates(std::vector<PinState> states)
        : m_owned(std::move(states)), m_data(m_owned.data()), m_size(m_owned.size()) {}
    PinStates(std::initializer_list<PinState> states) : PinStates(std::vector<PinState>(states)) {}
    PinStates(const PinStates& other)
        : PinStates(std::vector<PinState>(other.begin(), other.end())) {}
    PinStates& operator=(const PinStates& other) {
        if (this != &other) {
            *this = PinStates(std::vector<PinState>(other.begin(), other.end()));
        }
        return *this;
    }
    PinStates& operator=(PinStates&& other) noexcept {
        m_owned = std::move(other.m_owned);
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    PinState* data() { return m_data; }
    const PinState* data() const { return m_data; }
    PinState* begin() { return m_data; }
    PinState* end() { return m_data + m_size; }
    const PinState* begin() const { return m_data; }
    const PinState* end() const { return m_data + m_size; }
    PinState& operator[](std::size_t n) { return m_data[n]; }
    const PinState& operator[](std::size_t n) const { return m_data[n]; }
    PinState& at(std::size_t n) { return m_data[checked(n)]; }
    const PinState& at(std::size_t n) const { return m_data[checked(n)]; }
    PinState& back() { return m_data[m_size - 1]; }
    const PinState& back() const { return m_data[m_size - 1]; }

    /// Moves the states to `storage`, room for size() of them that outlives this, where they
    /// stay from then on.
    void relocate(PinState* storage) {
        std::copy(begin(), end(), storage);
        m_owned = {};
        m_data = storage;
    }

    friend bool operator==(const PinStates& a, const PinStates& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::size_t checked(std::size_t n) const {
        if (n >= m_size) {
            throw std::out_of_range("PinStates::at");
        }
        return n;
    }

    std::vector<PinState> m_owned;
    PinState* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace tarvik
