#pragma once

#include "breadboard/Breadboard.h"

#include <QObject>

#include <memory>

namespace tarvik {

/// The Qt side of a breadboard model: every change the model reports becomes a signal, so that
/// widgets can follow it with connections. Keeps the model alive while it lives.
class BreadboardObserver : public QObject {
    Q_OBJECT

public:
    explicit BreadboardObserver(std::shared_ptr<Breadboard> board, QObject* parent = nullptr);
    ~BreadboardObserver() override;

    Breadboard& board() const { return *m_board; }
    const std::shared_ptr<Breadboard>& sharedBoard() const { return m_board; }

signals:
    /// A field views may show changed.
    void changed(tarvik::Breadboard::Field field);

private:
    std::shared_ptr<Breadboard> m_board;
    int m_listener;
};

} // namespace tarvik
