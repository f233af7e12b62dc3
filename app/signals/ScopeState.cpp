/*
 * Holds the oscilloscope settings and announces real changes. The setters share one
 * compare-and-store helper, so writing an equal value emits nothing, and a slot that writes the
 * same value back does not start a loop. Indexes are clamped before they are stored or used, which
 * lets the getters and the time base lookup index their arrays without a check.
 */
#include "signals/ScopeState.h"

#include <algorithm>
#include <cstddef>

namespace tarvik {

namespace {

// Stores before it returns true, so slots run by the caller's emit already read the new value.
template <class T> bool assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

std::size_t channelIndex(int channel) {
    // Clamps while still signed; cast first, -1 would become a huge index. With four channels, -1
    // gives 0 and 7 gives 3.
    return static_cast<std::size_t>(std::clamp(channel, 0, int(ScopeCapture::channelCount) - 1));
}

} // namespace

QString ScopeState::modeText(Mode mode) {
    return mode == Mode::automatic ? QStringLiteral("Auto") : QStringLiteral("Normal");
}

std::optional<ScopeState::Mode> ScopeState::modeFromText(const QString& text) {
    for (const Mode mode : allModes) {
        // The match is exact, including case; any other text gives an empty result, not a default
        // mode.
        if (modeText(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

ScopeState::ScopeState(QObject* parent) : QObject(parent) {}

void ScopeState::setRunning(bool value) {
    if (assign(m_running, value)) {
        emit runningChanged();
    }
}

void ScopeState::setSingle(bool value) {
    if (assign(m_single, value)) {
        emit singleChanged();
    }
}

void ScopeState::setMode(Mode value) {
    if (assign(m_mode, value)) {
        emit modeChanged();
    }
}

void ScopeState::setTimeIndex(int value) {
    // Clamping comes before the comparison, so 15 while already at the last index, 11, emits
    // nothing.
    if (assign(m_timeIndex, std::clamp(value, 0, int(timeBases.size()) - 1))) {
        emit timeIndexChanged();
    }
}

double ScopeState::division() const {
    return timeBases[static_cast<std::size_t>(m_timeIndex)];
}

void ScopeState::setTriggerChannel(int value) {
    if (assign(m_triggerChannel, int(channelIndex(value)))) {
        emit triggerChannelChanged();
    }
}

void ScopeState::setEdge(ScopeCapture::Edge value) {
    if (assign(m_edge, value)) {
        emit edgeChanged();
    }
}

void ScopeState::setLevel(double value) {
    if (assign(m_level, value)) {
        emit levelChanged();
    }
}

void ScopeState::setScale(const Channels& value) {
    if (assign(m_scale, value)) {
        emit scaleChanged();
    }
}

void ScopeState::setScale(int channel, double value) {
    // Edits a copy and hands it to the list setter, so comparison and signal stay in one place.
    Channels next = m_scale;
    next[channelIndex(channel)] = value;
    setScale(next);
}

void ScopeState::setOffset(const Channels& value) {
    if (assign(m_offset, value)) {
        emit offsetChanged();
    }
}

void ScopeState::setOffset(int channel, double value) {
    Channels next = m_offset;
    next[channelIndex(channel)] = value;
    setOffset(next);
}

} // namespace tarvik
