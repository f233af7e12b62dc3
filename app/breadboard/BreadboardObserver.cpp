/*
 * Registers a listener with the model for exactly the observer's lifetime and passes each reported
 * field on as a signal.
 */
#include "breadboard/BreadboardObserver.h"

namespace tarvik {

BreadboardObserver::BreadboardObserver(std::shared_ptr<Breadboard> board, QObject* parent)
    : QObject(parent), m_board(std::move(board)),
      m_listener(m_board->addListener([this](Breadboard::Field field) { emit changed(field); })) {}

BreadboardObserver::~BreadboardObserver() {
    m_board->removeListener(m_listener);
}

} // namespace tarvik
