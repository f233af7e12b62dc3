#pragma once

#include "shell/SavedBlock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tarvik {

class QvnDocument;
class QvnProject;

/// "Moje bloky": the signed-in account's saved blocks as the editor shows them, the one
/// user-facing message of the feature and the names of the blocks being worked on. The work
/// itself (listing, download, upload, the links of project copies) is done by the account's
/// service; without one nobody is signed in and every operation is refused before it starts.
/// One instance for the program; main thread only.
class SavedBlocks : public QObject {
    Q_OBJECT

public:
    /// The account side of the saved blocks. Each operation may finish later; it writes its
    /// outcome into the model's fields and calls `done` where there is one. The model calls
    /// an operation only while the service reports a signed-in user. A document's window may
    /// close before a late answer: an operation that finishes later holds the document through
    /// a QPointer and drops the answer once it is gone.
    class Service {
    public:
        virtual ~Service() = default;
        virtual bool signedIn() const = 0;
        virtual void refresh(SavedBlocks& model, bool force) = 0;
        /// The name of the project macro holding the block, none on failure.
        virtual void insert(SavedBlocks& model, const SavedBlock& block, QvnDocument& document,
                            std::function<void(std::optional<QString>)> done) = 0;
        virtual void save(SavedBlocks& model, const QString& macroName, QvnDocument& document,
                          std::function<void(bool)> done) = 0;
        virtual void remove(SavedBlocks& model, const SavedBlock& block) = 0;
        virtual void rename(SavedBlocks& model, const SavedBlock& block, const QString& newName,
                            QvnDocument& document) = 0;
        virtual void update(SavedBlocks& model, const QString& macroName,
                            QvnDocument& document) = 0;
        virtual void saveChanges(SavedBlocks& model, const QString& macroName,
                                 QvnDocument& document) = 0;
        /// Whether the linked copy differs from the form it was saved or taken in.
        virtual bool isModified(const QString& macroName, QvnDocument& document) = 0;
        virtual void scheduleLinkCheck(SavedBlocks& model, QvnDocument& document) = 0;
    };

    static SavedBlocks& shared();
    explicit SavedBlocks(QObject* parent = nullptr);
    ~SavedBlocks() override;

    /// Hands the model its service; none means signed out. Announces the account change.
    void setService(std::unique_ptr<Service> service);
    bool signedIn() const;
    /// Tells the views that the user signed in or out.
    void noteAccountChanged();

    const std::vector<SavedBlock>& blocks() const { return m_blocks; }
    void setBlocks(const std::vector<SavedBlock>& value);
    bool loading() const { return m_loading; }
    void setLoading(bool value);
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& value);
    const std::set<QString>& busy() const { return m_busy; }
    void setBusy(const std::set<QString>& value);

    /// Why a block cannot be saved for all projects now; none while somebody is signed in.
    std::optional<QString> unavailableReason() const;
    /// The listed block with this id.
    const SavedBlock* block(const QUuid& id) const;
    /// Whether the macro is linked to a listed block with a higher revision than its copy.
    bool hasNewerVersion(const QString& macroName, QvnProject& project) const;
    bool isModified(const QString& macroName, QvnDocument& document) const;

    /// Signed out it empties the list and asks nobody.
    void refresh(bool force);
    void insert(const SavedBlock& block, QvnDocument& document,
                std::function<void(std::optional<QString>)> done);
    /// Signed out it puts the reason into the message and reports failure.
    void save(const QString& macroName, QvnDocument& document, std::function<void(bool)> done);
    void remove(const SavedBlock& block);
    void rename(const SavedBlock& block, const QString& newName, QvnDocument& document);
    void update(const QString& macroName, QvnDocument& document);
    void saveChanges(const QString& macroName, QvnDocument& document);
    void scheduleLinkCheck(QvnDocument& document);

signals:
    void signedInChanged();
    void blocksChanged();
    void loadingChanged();
    void messageChanged();
    void busyChanged();

private:
    std::unique_ptr<Service> m_service;
    std::vector<SavedBlock> m_blocks;
    bool m_loading = false;
    std::optional<QString> m_message;
    std::set<QString> m_busy;
};

} // namespace tarvik
