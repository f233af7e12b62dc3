#pragma once

#include "ai/AIController.h"

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace tarvik {

class DocumentController;
class EditorState;
class QvnDocument;

/// The end of an assistant answer that carries a plan: what the plan holds, the problems the
/// assistant left in it, and its one action (insert as a new page, replace the page, apply to
/// the project, open as a new project), which once done turns into a green confirmation.
class AIPlanCard : public QWidget {
    Q_OBJECT

public:
    /// What the action works on: the window's document and editor state (with its chat), and
    /// the program's documents, where a new project opens.
    struct Window {
        QvnDocument& document;
        EditorState& state;
        DocumentController& documents;
    };

    /// True when the message carries a page plan or a project plan, and so ends with a card.
    static bool hasCard(const AIController::Message& message);

    /// The card of the message, which must carry a plan; the card keeps its own copy.
    AIPlanCard(const AIController::Message& message, Window window, QWidget* parent = nullptr);

private:
    void addPageSummary();
    void addProjectSummary();
    /// The button while the plan is not used yet, else the confirmation.
    void showActionLine();
    void showRefusal(const QStringList& reasons);
    void act();

    AIController::Message m_message;
    Window m_window;
    QVBoxLayout* m_layout;
    /// Why the last attempt was refused; none until one was.
    QWidget* m_refusal = nullptr;
    QWidget* m_actionLine = nullptr;
};

} // namespace tarvik
