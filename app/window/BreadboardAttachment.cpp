/*
 * Each layout change restarts a single-shot timer, and its timeout or flush() writes the layout
 * into the project with a copy of the old tree as the undo step. In the other direction a document
 * revision loads the stored layout into the model unless a write is waiting. Both directions
 * compare layouts first, so a write and the reload it may cause end there.
 */
#include "window/BreadboardAttachment.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardTicker.h"
#include "shell/QvnDocument.h"

namespace tarvik {

BreadboardAttachment::BreadboardAttachment(QObject* parent) : QObject(parent) {
    m_write.setSingleShot(true);
    m_write.setTimerType(Qt::PreciseTimer);
    m_write.setInterval(writeDelay);
    connect(&m_write, &QTimer::timeout, this, &BreadboardAttachment::write);
}

BreadboardAttachment::~BreadboardAttachment() {
    // Board targets may hold the model a little longer; its changes no longer reach us.
    if (m_breadboard) {
        m_breadboard->onLayoutChange = nullptr;
    }
}

void BreadboardAttachment::attach(QvnDocument& document) {
    if (m_breadboard) {
        return;
    }
    m_document = &document;
    const std::optional<BreadboardLayout> stored = BreadboardLayout::read(document.project());
    m_breadboard = std::make_shared<Breadboard>(stored);
    // Without a stored layout the new model's own one is the baseline, so write() finds no
    // difference until the user changes something.
    m_baseline = stored ? stored : m_breadboard->layout();
    m_breadboard->onLayoutChange = [this] { scheduleWrite(); };
    // The model ticks against whatever board view attaches it to a running simulation.
    new BreadboardTicker(new BreadboardObserver(m_breadboard, this), this);
    connect(&document, &QvnDocument::revisionChanged, this, [this] {
        if (m_document) {
            reload(*m_document);
        }
    });
    emit breadboardChanged();
}

void BreadboardAttachment::scheduleWrite() {
    if (m_document) {
        m_write.start();
    }
}

void BreadboardAttachment::write() {
    if (!m_document || !m_breadboard) {
        return;
    }
    const BreadboardLayout current = m_breadboard->layout();
    const std::optional<BreadboardLayout> before = reference(*m_document);
    if (before == current) {
        return;
    }
    // A layout holding a number JSON cannot carry has no text: the project keeps its item.
    const std::optional<std::string> json = current.jsonText();
    if (!json) {
        return;
    }
    QvnProject& project = m_document->project();
    // The copy must be taken before the breadboard item is set, or the undo step would hold the
    // new layout.
    XmlNodePtr snapshot = project.root()->copy();
    project.setBreadboardDocument(std::vector<std::uint8_t>(json->begin(), json->end()));
    m_document->registerUndo(std::move(snapshot), QStringLiteral("Nepájivé pole"));
}

void BreadboardAttachment::flush() {
    if (m_write.isActive()) {
        // A timer left running would time out once more and make reload() turn changes away until
        // then.
        m_write.stop();
        write();
    }
}

void BreadboardAttachment::reload(QvnDocument& document) {
    if (!m_breadboard || m_write.isActive()) {
        return;
    }
    const std::optional<BreadboardLayout> stored = reference(document);
    if (stored && *stored != m_breadboard->layout()) {
        m_breadboard->apply(*stored);
    }
}

// When a change leaves the project without a stored layout, the baseline lets reload() take the
// model back to where it started.
std::optional<BreadboardLayout> BreadboardAttachment::reference(QvnDocument& document) const {
    const std::optional<BreadboardLayout> stored = BreadboardLayout::read(document.project());
    return stored ? stored : m_baseline;
}

} // namespace tarvik
