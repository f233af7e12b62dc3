/*
 * Serves two views of the same area vectors: read and write take a typed variable reference, while
 * readArea and writeArea take a numeric area code and move raw little-endian bytes. Both views go
 * through slot, so an index outside an area turns into a zero or a skipped store. The helpers take
 * no lock themselves; the public operations hold m_lock for their whole body and do not call one
 * another, which matters because the mutex is not recursive.
 */
#include "simulator/PlcMemory.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace tarvik {

namespace {

// The sign is tested before the cast, since a negative index made unsigned would be a huge number.
// Callers pass long long, so sums such as start + k cannot wrap at the int limit before they are
// checked here.
template <typename T> std::optional<std::size_t> slot(const std::vector<T>& area, long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= area.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

// Going through uint16_t stops sign extension: -1 becomes 0xFFFF, not 0xFFFFFFFF.
std::uint32_t bitsOf(std::int16_t v) {
    return static_cast<std::uint16_t>(v);
}
std::uint32_t bitsOf(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
std::uint32_t bitsOf(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// The result is an out parameter so that the element type picks the overload. Only the low 16 bits
// count: 0xFFFE gives -2.
void fromBits(std::uint32_t bits, std::int16_t& out) {
    out = static_cast<std::int16_t>(bits);
}
void fromBits(std::uint32_t bits, std::int32_t& out) {
    out = static_cast<std::int32_t>(bits);
}
void fromBits(std::uint32_t bits, float& out) {
    out = std::bit_cast<float>(bits);
}

// Always appends count * sizeof(T) bytes, so a caller can find element k by its offset even when
// part of the range lies outside the area. The int16 value 0x1234 goes out as 0x34, 0x12.
template <typename T>
void appendElements(std::vector<std::uint8_t>& out, const std::vector<T>& area, long long start,
                    int count) {
    for (int k = 0; k < count; ++k) {
        const auto at = slot(area, start + k);
        const std::uint32_t bits = at ? bitsOf(area[*at]) : 0;
        for (std::size_t b = 0; b < sizeof(T); ++b) {
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
    }
}

template <typename T>
void storeElements(std::vector<T>& area, long long start, std::span<const std::uint8_t> bytes) {
    // Counts whole elements only: 7 bytes hold one 4-byte element and the last 3 are ignored.
    for (std::size_t k = 0; (k + 1) * sizeof(T) <= bytes.size(); ++k) {
        std::uint32_t bits = 0;
        for (std::size_t b = 0; b < sizeof(T); ++b) {
            bits |= static_cast<std::uint32_t>(bytes[k * sizeof(T) + b]) << (8 * b);
        }
        // A skipped element still uses up its bytes, so with start -1 the first element is dropped
        // and the second lands at index 0.
        if (const auto at = slot(area, start + static_cast<long long>(k))) {
            fromBits(bits, area[*at]);
        }
    }
}

} // namespace

PlcMemory::PlcMemory(Sizes sizes)
    : m_ints(sizes.ints), m_longs(sizes.longs), m_floats(sizes.floats), m_romInts(sizes.romInts),
      m_romLongs(sizes.romLongs), m_romFloats(sizes.romFloats), m_program(sizes.program) {}

SimValue PlcMemory::read(const VarRef& ref) const {
    const std::lock_guard guard(m_lock);
    switch (ref.kind) {
    case VarRef::Kind::bit: {
        const auto at = slot(m_ints, ref.index);
        // The bit number is checked before the shift, because shifting by a negative count is
        // undefined.
        if (!at || ref.bit < 0 || ref.bit > 15) {
            return SimValue(false);
        }
        // The word is shifted as unsigned so that bit 15 behaves like the others: -32768 is
        // 0x8000, and shifted by 15 it gives 1.
        return SimValue(((static_cast<std::uint16_t>(m_ints[*at]) >> ref.bit) & 1) != 0);
    }
    case VarRef::Kind::integer: {
        const auto at = slot(m_ints, ref.index);
        // The typed zero keeps the expression an int16_t; a plain 0 would promote it to int and
        // could change the type the SimValue gets.
        return SimValue(at ? m_ints[*at] : std::int16_t{0});
    }
    case VarRef::Kind::longInt: {
        const auto at = slot(m_longs, ref.index);
        return SimValue(at ? m_longs[*at] : std::int32_t{0});
    }
    case VarRef::Kind::floating:
        break;
    }
    const auto at = slot(m_floats, ref.index);
    return SimValue(at ? m_floats[*at] : 0.0f);
}

void PlcMemory::write(const VarRef& ref, const SimValue& value) {
    const std::lock_guard guard(m_lock);
    switch (ref.kind) {
    case VarRef::Kind::bit:
        if (const auto at = slot(m_ints, ref.index); at && ref.bit >= 0 && ref.bit <= 15) {
            // Changes one bit and keeps the other 15, which are separate variables: bit 3 gives
            // mask 0x0008. The lock must span both the read and the store of the word, or a
            // parallel write to a neighbouring bit could be lost.
            const auto mask = static_cast<std::uint16_t>(1u << ref.bit);
            auto word = static_cast<std::uint16_t>(m_ints[*at]);
            word = value.isTrue() ? static_cast<std::uint16_t>(word | mask)
                                  : static_cast<std::uint16_t>(word & ~mask);
            m_ints[*at] = static_cast<std::int16_t>(word);
        }
        return;
    case VarRef::Kind::integer:
        if (const auto at = slot(m_ints, ref.index)) {
            m_ints[*at] = value.intValue();
        }
        return;
    case VarRef::Kind::longInt:
        if (const auto at = slot(m_longs, ref.index)) {
            m_longs[*at] = value.longValue();
        }
        return;
    case VarRef::Kind::floating:
        if (const auto at = slot(m_floats, ref.index)) {
            m_floats[*at] = value.floatValue();
        }
        return;
    }
}

std::vector<std::uint8_t> PlcMemory::readArea(int code, int start, int count) const {
    const std::lock_guard guard(m_lock);
    std::vector<std::uint8_t> out;
    if (count <= 0) {
        return out;
    }
    switch (static_cast<Area>(code)) {
    case Area::romInts:
        appendElements(out, m_romInts, start, count);
        break;
    case Area::romLongs:
        appendElements(out, m_romLongs, start, count);
        break;
    case Area::romFloats:
        appendElements(out, m_romFloats, start, count);
        break;
    case Area::ints:
        appendElements(out, m_ints, start, count);
        break;
    case Area::longs:
        appendElements(out, m_longs, start, count);
        break;
    case Area::floats:
        appendElements(out, m_floats, start, count);
        break;
    case Area::program:
        // Element n is the byte pair 2n, 2n + 1; each byte outside the program reads 0.
        for (long long k = 0; k < count; ++k) {
            for (long long b = 0; b < 2; ++b) {
                const auto at = slot(m_program, 2 * (start + k) + b);
                out.push_back(at ? m_program[*at] : 0);
            }
        }
        break;
    default:
        // An unknown code answers with 2 bytes an element, the same length as an int area.
        out.assign(2 * static_cast<std::size_t>(count), 0);
        break;
    }
    return out;
}

void PlcMemory::writeArea(int code, int start, std::span<const std::uint8_t> bytes) {
    const std::lock_guard guard(m_lock);
    switch (static_cast<Area>(code)) {
    case Area::romInts:
        storeElements(m_romInts, start, bytes);
        break;
    case Area::romLongs:
        storeElements(m_romLongs, start, bytes);
        break;
    case Area::romFloats:
        storeElements(m_romFloats, start, bytes);
        break;
    case Area::ints:
        storeElements(m_ints, start, bytes);
        break;
    case Area::longs:
        storeElements(m_longs, start, bytes);
        break;
    case Area::floats:
        storeElements(m_floats, start, bytes);
        break;
    case Area::program:
        // An odd last byte is ignored: 5 bytes store two pairs.
        for (std::size_t k = 0; 2 * k + 1 < bytes.size(); ++k) {
            const long long element = start + static_cast<long long>(k);
            // Looks up the second byte of the pair, so a pair is stored whole or not at all; if
            // that byte is inside the program, the one before it is too.
            if (const auto at = slot(m_program, 2 * element + 1)) {
                if (element >= 0) {
                    m_program[*at - 1] = bytes[2 * k];
                    m_program[*at] = bytes[2 * k + 1];
                }
            }
        }
        break;
    default:
        break;
    }
}

void PlcMemory::clearVariables() {
    const std::lock_guard guard(m_lock);
    // Only the values are reset; the areas keep their sizes, so valid indexes stay valid.
    std::fill(m_ints.begin(), m_ints.end(), std::int16_t{0});
    std::fill(m_longs.begin(), m_longs.end(), std::int32_t{0});
    std::fill(m_floats.begin(), m_floats.end(), 0.0f);
}

} // namespace tarvik
