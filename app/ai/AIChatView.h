#pragma once

#include "ai/AIAnswerText.h"
#include "ai/AIController.h"
#include "ai/AIMessageRow.h"
#include "ai/AISettingsPopover.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class AIRequestField;
class AIRowButton;
class AISegmentedPicker;
class DocumentController;
class EditorState;
class QvnDocument;

/// The AI side panel of a project window: the conversation of the window's AI chat, the kind
/// and reach of the next request, the request field and a status line with the model and the
/// limit. Everything it shows belongs to the chat, the document or the editor state.
class AIChatView : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Mode = AIController::Mode;
    using Scope = AIController::Scope;

    /// The panel of the window's own chat (`state.ai()`).
    AIChatView(QvnDocument& document, EditorState& state, QWidget* parent = nullptr);
    /// The panel of another chat, for a test.
    AIChatView(QvnDocument& document, EditorState& state, AIController& ai,
               QWidget* parent = nullptr);
    ~AIChatView() override;

    /// How much of the account's AI limit is used; none without a limit.
    static std::optional<QString> usageText(const std::optional<AIController::Usage>& limit);
    /// When the limit starts again.
    static QString resetNote(const AIController::Usage& limit);
    static QString placeholder(Scope scope, Mode mode, const QString& page);
    static QString progressText(Mode mode);
    /// The requests offered in an empty conversation.
    static const QStringList& examples();

    /// The time the local usage is read at; the system clock unless a test sets another.
    void setClock(Clock clock);
    /// The program's documents, where a plan opens as a new project; answers carry their plan
    /// cards once the panel has them.
    void setDocuments(DocumentController& documents);
    /// Where a clicked web address goes; the desktop's browser unless a test sets another.
    void setLinkOpener(AIAnswerView::LinkOpener openLink);

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool value);

    /// Seconds the local usage still asks to wait before the next request, none when none.
    std::optional<std::int64_t> waitSeconds() const;
    QString statusText() const;
    QColor statusColour() const;

    void send();
    /// Switches to the help mode and asks for a review of the whole project.
    void analyseProject();
    /// Puts the example into the field in the build mode; sends nothing.
    void useExample(const QString& example);

    QAbstractButton* clearButton() const;
    QAbstractButton* settingsButton() const;
    QAbstractButton* closeButton() const;
    QAbstractButton* sendButton() const;
    AIRequestField* requestField() const { return m_field; }
    AISegmentedPicker* modePicker() const { return m_modePicker; }
    AISegmentedPicker* scopePicker() const { return m_scopePicker; }
    QLabel* statusLine() const { return m_status; }
    QScrollArea* conversation() const { return m_scroll; }
    QWidget* emptyState() const { return m_emptyState; }
    QLabel* emptyText() const { return m_emptyText; }
    AIRowButton* analyseButton() const { return m_analyse; }
    const QList<AIRowButton*>& exampleButtons() const { return m_examples; }
    QWidget* progressRow() const { return m_progress; }
    QLabel* progressLabel() const { return m_progressText; }
    /// The rows of the messages, in order.
    QList<QWidget*> messageRows() const;
    AISettingsPopover* popover() const { return m_popover; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        QUuid id;
        std::optional<QString> insertedPage;
        QWidget* widget;
    };

    QWidget* makeHeader();
    QWidget* makeConversation();
    QWidget* makeInputArea();
    /// What the assistant bubble of a message shows below the answer.
    std::vector<QWidget*> planCards(const AIController::Message& message);
    void updateMessages();
    void updateEmptyState();
    void updateProgress();
    void updatePickers();
    void updateField();
    void updateButtons();
    void updateStatus();
    void scrollToLastMessage();

    QvnDocument& m_document;
    EditorState& m_state;
    AIController& m_ai;
    Clock m_clock;
    AIAnswerView::LinkOpener m_openLink;
    DocumentController* m_documents = nullptr;
    bool m_showSettings = false;
    /// A message came or went and the conversation has not yet scrolled to the last one.
    bool m_scrollPending = false;

    QToolButton* m_clear;
    QToolButton* m_settings;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QWidget* m_emptyState;
    QLabel* m_emptyText;
    AIRowButton* m_analyse;
    QList<AIRowButton*> m_examples;
    std::vector<Row> m_rows;
    QWidget* m_progress;
    QLabel* m_progressText;
    AISegmentedPicker* m_modePicker;
    AISegmentedPicker* m_scopePicker;
    AIRequestField* m_field;
    QToolButton* m_send;
    QLabel* m_status;
    QTimer* m_tick;
    QPointer<AISettingsPopover> m_popover;
};

} // namespace tarvik
