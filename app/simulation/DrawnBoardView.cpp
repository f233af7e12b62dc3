/*
 * Answers questions about the last snapshot and decides what a press on a set of inputs should
 * send.
 */
#include "simulation/DrawnBoardView.h"

#include "simulation/VirtualBoardView.h"

namespace tarvik {

bool DrawnBoardView::inputOn(const VirtualBoard::Snapshot& s, int input) {
    const auto index = std::size_t(input);
    return index < s.di.size() && s.di[index].value_or(false);
}

bool DrawnBoardView::speakerActive(const VirtualBoard::Snapshot& s) {
    return std::any_of(s.tones.begin(), s.tones.end(), [](const VirtualBoard::Device& tone) {
        return !tone.values.empty() && tone.values.front() != 0;
    });
}

std::optional<bool> DrawnBoardView::hold(std::set<int>& held,
                                         const std::vector<int>& inputs) const {
    // One input already held refuses the whole press, and the set is left as it was.
    const bool anyHeld = std::any_of(inputs.begin(), inputs.end(),
                                     [&held](int input) { return held.contains(input); });
    if (anyHeld) {
        return std::nullopt;
    }
    held.insert(inputs.begin(), inputs.end());
    const bool allOn = std::all_of(inputs.begin(), inputs.end(),
                                   [this](int input) { return inputOn(m_snapshot, input); });
    // In switch mode a mixed pair, one on and one off, is switched on; only when all are on does
    // the press send off.
    return m_view.switches() ? !allOn : true;
}

} // namespace tarvik
