/*
 * Keeps what the views show about saved blocks and passes each operation on to the current
 * service, but only while signedIn() holds. The service is handed the model itself and reports
 * back through the setters. Each setter stores the value before it signals and stays silent when
 * nothing changed, so a repeated result causes no redraw. Questions about a macro's link combine
 * the list held here with the link read from the project.
 */
#include "shell/SavedBlocks.h"

#include "shell/QvnDocument.h"

namespace tarvik {

SavedBlocks& SavedBlocks::shared() {
    // Allocated once and never deleted, so its destructor does not run during static destruction,
    // when the Qt application object may already be gone.
    static SavedBlocks* const instance = new SavedBlocks;
    return *instance;
}

SavedBlocks::SavedBlocks(QObject* parent) : QObject(parent) {}

SavedBlocks::~SavedBlocks() = default;

void SavedBlocks::setService(std::unique_ptr<Service> service) {
    // The service is replaced before the signal, so a slot that calls signedIn() gets the new
    // service's answer. The block list stays as it is until refresh() or the service sets it.
    m_service = std::move(service);
    noteAccountChanged();
}

bool SavedBlocks::signedIn() const {
    return m_service && m_service->signedIn();
}

void SavedBlocks::noteAccountChanged() {
    emit signedInChanged();
}

void SavedBlocks::setBlocks(const std::vector<SavedBlock>& value) {
    if (m_blocks != value) {
        m_blocks = value;
        emit blocksChanged();
    }
}

void SavedBlocks::setLoading(bool value) {
    if (m_loading != value) {
        m_loading = value;
        emit loadingChanged();
    }
}

void SavedBlocks::setMessage(const std::optional<QString>& value) {
    if (m_message != value) {
        m_message = value;
        emit messageChanged();
    }
}

void SavedBlocks::setBusy(const std::set<QString>& value) {
    if (m_busy != value) {
        m_busy = value;
        emit busyChanged();
    }
}

std::optional<QString> SavedBlocks::unavailableReason() const {
    if (signedIn()) {
        return std::nullopt;
    }
    return QStringLiteral("Bloky pro všechny projekty se ukládají do Tarvik Cloudu pod tvým "
                          "účtem. Přihlas se k Tarvik ID (účet je zdarma).");
}

const SavedBlock* SavedBlocks::block(const QUuid& id) const {
    for (const SavedBlock& block : m_blocks) {
        if (block.id == id) {
            // Points into m_blocks: the next setBlocks() with a different list can leave it
            // dangling, so copy whatever must outlast that.
            return &block;
        }
    }
    return nullptr;
}

bool SavedBlocks::hasNewerVersion(const QString& macroName, QvnProject& project) const {
    const std::optional<SavedBlockLink> link = SavedBlockLink::read(project, macroName);
    // No link, or a link to a block that is not in the list, leaves this null and the answer
    // false. A copy at revision 3 with 5 in the list gives true, 5 and 5 gives false.
    const SavedBlock* saved = link ? block(link->id) : nullptr;
    return saved && saved->revision > link->revision;
}

bool SavedBlocks::isModified(const QString& macroName, QvnDocument& document) const {
    // The order matters: signedIn() rules out a null m_service, and the service is asked only
    // about a macro that has a link.
    return signedIn() && SavedBlockLink::read(document.project(), macroName) &&
           m_service->isModified(macroName, document);
}

void SavedBlocks::refresh(bool force) {
    if (!signedIn()) {
        setBlocks({});
        return;
    }
    m_service->refresh(*this, force);
}

void SavedBlocks::insert(const SavedBlock& block, QvnDocument& document,
                         std::function<void(std::optional<QString>)> done) {
    if (!signedIn()) {
        // The callback runs before insert() returns and must not be empty, since calling an empty
        // std::function throws. Unlike save(), this sets no message.
        done(std::nullopt);
        return;
    }
    m_service->insert(*this, block, document, std::move(done));
}

void SavedBlocks::save(const QString& macroName, QvnDocument& document,
                       std::function<void(bool)> done) {
    // There is a reason exactly when signedIn() is false, so m_service is not null past this
    // block.
    if (const std::optional<QString> reason = unavailableReason()) {
        setMessage(reason);
        done(false);
        return;
    }
    m_service->save(*this, macroName, document, std::move(done));
}

void SavedBlocks::remove(const SavedBlock& block) {
    // Signed out, the call does nothing and reports nothing; the operations below follow the same
    // rule.
    if (signedIn()) {
        m_service->remove(*this, block);
    }
}

void SavedBlocks::rename(const SavedBlock& block, const QString& newName, QvnDocument& document) {
    if (signedIn()) {
        m_service->rename(*this, block, newName, document);
    }
}

void SavedBlocks::update(const QString& macroName, QvnDocument& document) {
    if (signedIn()) {
        m_service->update(*this, macroName, document);
    }
}

void SavedBlocks::saveChanges(const QString& macroName, QvnDocument& document) {
    if (signedIn()) {
        m_service->saveChanges(*this, macroName, document);
    }
}

void SavedBlocks::scheduleLinkCheck(QvnDocument& document) {
    if (signedIn()) {
        m_service->scheduleLinkCheck(*this, document);
    }
}

} // namespace tarvik
