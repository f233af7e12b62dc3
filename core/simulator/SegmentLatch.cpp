/*
 * Turns multiplexed display outputs into two steady digits. Each update stores the driven segments
 * as the pattern of the digit selected at that moment, together with the time. Reading shows a
 * digit while it is the current one or was selected recently enough, and `digits` darkens both
 * once no segment channel is driven.
 */
#include "simulator/SegmentLatch.h"

#include <algorithm>

namespace tarvik {

namespace {

std::optional<bool> channel(std::span<const std::optional<bool>> outputs, std::size_t index) {
    return index < outputs.size() ? outputs[index] : std::nullopt;
}

} // namespace

void SegmentLatch::update(std::span<const std::optional<bool>> outputs, double now) {
    m_used = std::any_of(segmentChannels.begin(), segmentChannels.end(),
                         [&](std::size_t index) { return channel(outputs, index).has_value(); });
    if (!m_used) {
        // The program let go of the display: keep what was latched, show nothing.
        return;
    }
    m_current = channel(outputs, selectChannel).value_or(false) ? 1 : 0;
    std::uint8_t pattern = 0;
    // Channels 11, 12 and 13 true set bits 0, 1 and 2, giving 0x07; an undriven channel leaves its
    // bit 0.
    for (std::size_t bit = 0; bit < segmentChannels.size(); ++bit) {
        if (channel(outputs, segmentChannels[bit]).value_or(false)) {
            pattern = static_cast<std::uint8_t>(pattern | (1u << bit));
        }
    }
    const auto current = static_cast<std::size_t>(m_current);
    m_patterns[current] = pattern;
    m_lastSelected[current] = now;
}

std::optional<std::uint8_t> SegmentLatch::digit(int index, double now) const {
    if (index != 0 && index != 1) {
        return std::nullopt;
    }
    const auto entry = static_cast<std::size_t>(index);
    // The other digit still shows 249 ms after its last selection and is dark at 250. One never
    // selected holds minus infinity, so its age is infinite.
    if (index == m_current || now - m_lastSelected[entry] < holdMilliseconds) {
        return m_patterns[entry];
    }
    return std::nullopt;
}

std::array<std::optional<std::uint8_t>, 2> SegmentLatch::digits(double now) const {
    if (!m_used) {
        return {std::nullopt, std::nullopt};
    }
    return {digit(0, now), digit(1, now)};
}

} // namespace tarvik
