#pragma once

#include "ai/AIAnswerText.h"
#include "ai/AIController.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace tarvik {

/// A rounded rectangle of one colour behind its children.
class AIBubble : public QWidget {
    Q_OBJECT

public:
    AIBubble(QColor fill, QWidget* parent = nullptr);

    const QColor& fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

/// What an assistant bubble shows below the answer for the message's plans.
using PlanCardFactory = std::function<std::vector<QWidget*>(const AIController::Message&)>;

/// One message of the chat: the user's request at the right on the highlight colour, an answer
/// at the left with its plan cards, or a failure in orange.
QWidget* makeMessageRow(const AIController::Message& message,
                        const AIAnswerView::LinkOpener& openLink, const PlanCardFactory& cards);

} // namespace tarvik
