#include "simulation/MicrobitBoardView.h"

#include "simulation/MicrobitBoardArea.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

MicrobitBoardView::MicrobitBoardView(VirtualBoardView& view, QWidget* footer, QWidget* parent)
    : BoardSectionContent(view, parent), m_board(new MicrobitBoardArea(*this, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_board, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->addStretch(1);
    footer->setParent(this);
    side->addWidget(footer, 0, Qt::AlignRight);
    row->addLayout(side);
}

MicrobitBoardView::~MicrobitBoardView() = default;

void MicrobitBoardView::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_snapshot = snapshot;
    m_board->update();
    emit snapshotChanged();
}

std::optional<double> MicrobitBoardView::outputLevel(const VirtualBoard::Snapshot& s, int n) {
    const auto index = std::size_t(n);
    const std::optional<bool> out = index < s.dout.size() ? s.dout[index] : std::nullopt;
    if (out == true) {
        return 1.0;
    }
    if (index < s.pwm.size() && s.pwm[index]) {
        return std::clamp(*s.pwm[index] / 255.0, 0.0, 1.0);
    }
    if (out == false) {
        return 0.0;
    }
    return std::nullopt;
}

bool MicrobitBoardView::inputOn(const VirtualBoard::Snapshot& s, int input) {
    const auto index = std::size_t(input);
    return index < s.di.size() && s.di[index].value_or(false);
}

bool MicrobitBoardView::speakerActive(const VirtualBoard::Snapshot& s) {
    return std::any_of(s.tones.begin(), s.tones.end(), [](const VirtualBoard::Device& tone) {
        return !tone.values.empty() && tone.values.front() != 0;
    });
}

bool MicrobitBoardView::micActive() const {
    return m_snapshot.microbitSoundLevel >= 91 || m_state.clapping;
}

bool MicrobitBoardView::ringClickable(int pin) const {
    return !outputLevel(m_snapshot, pin) && !m_view.isAnalogInputWired(pin);
}

void MicrobitBoardView::pressGroup(const std::vector<int>& inputs) {
    const bool anyHeld = std::any_of(inputs.begin(), inputs.end(),
                                     [this](int input) { return m_state.held.contains(input); });
    if (anyHeld) {
        return;
    }
    m_state.held.insert(inputs.begin(), inputs.end());
    const bool allOn = std::all_of(inputs.begin(), inputs.end(),
                                   [this](int input) { return inputOn(m_snapshot, input); });
    const bool value = m_view.switches() ? !allOn : true;
    m_view.perform([inputs, value](Simulator& sim) {
        for (const int input : inputs) {
            sim.setDigitalInput(input, value);
        }
    });
}

void MicrobitBoardView::releaseGroup(const std::vector<int>& inputs) {
    const bool allHeld = std::all_of(inputs.begin(), inputs.end(),
                                     [this](int input) { return m_state.held.contains(input); });
    if (!allHeld) {
        return;
    }
    for (const int input : inputs) {
        m_state.held.erase(input);
    }
    if (m_view.switches()) {
        return;
    }
    m_view.perform([inputs](Simulator& sim) {
        for (const int input : inputs) {
            sim.setDigitalInput(input, false);
        }
    });
}

void MicrobitBoardView::showEvent(QShowEvent* event) {
    BoardSectionContent::showEvent(event);
}

} // namespace tarvik
