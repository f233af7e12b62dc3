#pragma once

#include "breadboard/BreadboardLayout.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace tarvik {

class Breadboard;
class QvnDocument;

/// Joins a project window's live breadboard to its project: the model is made from the stored
/// layout when the window first shows, its layout is written back as one undo step "Nepájivé
/// pole" once the user has left it unchanged for a moment, and it is reloaded when the project
/// changes underneath it (undo, redo, edits from elsewhere). Main thread only.
class BreadboardAttachment : public QObject {
    Q_OBJECT

public:
    /// How long the layout must stay unchanged before it is written.
    static constexpr std::chrono::milliseconds writeDelay{600};

    explicit BreadboardAttachment(QObject* parent = nullptr);
    ~BreadboardAttachment() override;

    /// The model bound to the project; none until attached.
    Breadboard* breadboard() const { return m_breadboard.get(); }
    /// The same model, for a board view that keeps it.
    const std::shared_ptr<Breadboard>& sharedBreadboard() const { return m_breadboard; }
    /// The layout the model had when it was bound.
    const std::optional<BreadboardLayout>& baseline() const { return m_baseline; }
    /// Whether a write waits for the layout to settle.
    bool writePending() const { return m_write.isActive(); }

    /// Binds a model to the document's project, once, and reloads it after every change of the
    /// document; later calls change nothing.
    void attach(QvnDocument& document);
    /// Loads the project's layout into the model; nothing while a write waits, so the user's
    /// newest layout is never overwritten.
    void reload(QvnDocument& document);
    /// Writes a waiting layout now, so closing the window within the wait loses nothing.
    void flush();

signals:
    /// The model was bound.
    void breadboardChanged();

private:
    /// The layout-change handler: (re)starts the wait before the write.
    void scheduleWrite();
    void write();
    /// The layout stored in the project, else the baseline.
    std::optional<BreadboardLayout> reference(QvnDocument& document) const;

    std::shared_ptr<Breadboard> m_breadboard;
    std::optional<BreadboardLayout> m_baseline;
    QPointer<QvnDocument> m_document;
    QTimer m_write;
};

} // namespace tarvik
