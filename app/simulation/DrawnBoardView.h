#pragma once

#include "simulation/BoardSection.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace tarvik {

/// A whole board drawn from the last snapshot, with parts the pointer holds down and sensors the
/// user sets: every such board reads its snapshot and changes its view state the same way.
class DrawnBoardView : public BoardSectionContent {
    Q_OBJECT

public:
    using BoardSectionContent::BoardSectionContent;

    const VirtualBoard::Snapshot& snapshot() const { return m_snapshot; }

    /// Digital input n as the snapshot shows it; an absent entry is off.
    static bool inputOn(const VirtualBoard::Snapshot& snapshot, int input);
    /// Some buzzer sounds a tone other than 0.
    static bool speakerActive(const VirtualBoard::Snapshot& snapshot);

signals:
    /// A value of the view state changed.
    void stateChanged();

protected:
    /// Holds these inputs down and gives the level their press sends: on, or in switch mode the
    /// opposite of their common state; none when one of them is held already.
    std::optional<bool> hold(std::set<int>& held, const std::vector<int>& inputs) const;

    /// Keeps a sensor value within its range, then sends it and tells the controls.
    template <typename Send>
    void setSensor(double& value, double to, double low, double high, Send send) {
        value = std::clamp(to, low, high);
        send();
        emit stateChanged();
    }

    VirtualBoard::Snapshot m_snapshot;
};

} // namespace tarvik
