#pragma once

#include "ai/AIAnswerText.h"
#include "ai/AIController.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <vector>

namespace tarvik {

/// A rounded rectangle of one palette colour behind its children, taken when it is drawn, so
/// that it follows a switch of the appearance.
class AIBubble : public QWidget {
    Q_OBJECT

public:
    AIBubble(QPalette::ColorRole role, double opacity, QWidget* parent = nullptr);

    /// The colour drawn now.
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole m_role;
    double m_opacity;
};

/// What an assistant bubble shows below the answer for the message's plans.
using PlanCardFactory = std::function<std::vector<QWidget*>(const AIController::Message&)>;

/// One message of the chat: the user's request at the right on the highlight colour, an answer
/// at the left with its plan cards, or a failure in orange.
QWidget* makeMessageRow(const AIController::Message& message,
                        const AIAnswerView::LinkOpener& openLink, const PlanCardFactory& cards);

} // namespace tarvik
