#include "addons/AddonBoardSlot.h"

#include "addons/Addons.h"
#include "addons/EditorAddonHost.h"
#include "addons/TarvikAddon.h"
#include "shell/QvnDocument.h"

#include <QStackedLayout>

#include <utility>
#include <vector>

namespace tarvik {

AddonBoardSlot::AddonBoardSlot(QvnDocument& document, EditorState& state,
                               BoardConnections& connections, QWidget* fallback, Addons& addons,
                               QWidget* parent)
    : QWidget(parent), m_document(document), m_addons(addons),
      m_host(std::make_unique<EditorAddonHost>(document, state, connections)),
      m_stack(new QStackedLayout(this)), m_fallback(fallback), m_profile(profile()) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_fallback);
    connect(&m_document, &QvnDocument::revisionChanged, this, [this] {
        if (profile() != m_profile) {
            m_profile = profile();
            // The view chosen for the old profile is not the board of the new one.
            showChosen();
            refresh();
        }
    });
    connect(&m_addons, &Addons::generationChanged, this, &AddonBoardSlot::refresh);
}

// The add-on views go first: their code stays loaded, but the host they were handed goes with
// the slot.
AddonBoardSlot::~AddonBoardSlot() {
    delete m_board;
}

QWidget* AddonBoardSlot::shown() const {
    return m_stack->currentWidget();
}

std::string AddonBoardSlot::profile() const {
    return m_document.project().root()->attribute("PROFILE").value_or("");
}

void AddonBoardSlot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void AddonBoardSlot::refresh() {
    const std::string current = profile();
    // A copy: an add-on's call may change the manager's list.
    const std::vector<std::pair<std::string, std::shared_ptr<TarvikAddon>>> addons(
        m_addons.loaded().begin(), m_addons.loaded().end());
    for (const auto& [name, addon] : addons) {
        QWidget* view = nullptr;
        try {
            view = addon->boardView(current, *m_host);
        } catch (...) {
            // An add-on that fails offers nothing; the next one is asked.
        }
        if (view != nullptr) {
            setBoard(view, current);
            return;
        }
    }
    setBoard(nullptr, current);
}

void AddonBoardSlot::setBoard(QWidget* view, const std::string& profile) {
    if (m_board != view) {
        delete m_board;
        m_board = view;
        if (view != nullptr) {
            m_stack->addWidget(view);
        }
    }
    m_boardProfile = profile;
    showChosen();
}

void AddonBoardSlot::showChosen() {
    const bool addon = m_board && m_boardProfile == profile();
    m_stack->setCurrentWidget(addon ? m_board.data() : m_fallback);
}

} // namespace tarvik
