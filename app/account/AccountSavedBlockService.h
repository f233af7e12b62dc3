#pragma once

#include "account/LinkedCopyHashes.h"
#include "shell/SavedBlocks.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

class AccountTimers;
class TarvikAccount;

/// "Moje bloky" of the signed-in Tarvik ID account: lists them from the service and from the
/// account's cache file, works on single blocks and uploads the changed copies of a project.
/// Follows the account: every change of the signed-in state is announced to the model, and a
/// sign-out forgets whose list the model holds.
class AccountSavedBlockService : public QObject, public SavedBlocks::Service {
    Q_OBJECT

public:
    /// `timers` date the listings and time the pass over linked copies after an edit.
    AccountSavedBlockService(SavedBlocks& model, TarvikAccount& account,
                             std::shared_ptr<AccountTimers> timers);
    /// Hands the model a service on the account.
    static void install(SavedBlocks& model, TarvikAccount& account,
                        std::shared_ptr<AccountTimers> timers);

    /// The account whose list the model holds, none before the first refresh.
    const std::optional<QString>& cachedFor() const { return m_cachedFor; }

    bool signedIn() const override;
    void refresh(SavedBlocks& model, bool force) override;
    void insert(SavedBlocks& model, const SavedBlock& block, QvnDocument& document,
                std::function<void(std::optional<QString>)> done) override;
    void save(SavedBlocks& model, const QString& macroName, QvnDocument& document,
              std::function<void(bool)> done) override;
    void remove(SavedBlocks& model, const SavedBlock& block) override;
    void rename(SavedBlocks& model, const SavedBlock& block, const QString& newName,
                QvnDocument& document) override;
    void update(SavedBlocks& model, const QString& macroName, QvnDocument& document) override;
    void saveChanges(SavedBlocks& model, const QString& macroName, QvnDocument& document) override;
    bool isModified(const QString& macroName, QvnDocument& document) override;
    void scheduleLinkCheck(SavedBlocks& model, QvnDocument& document) override;
    /// One pass over the document's linked copies: each one changed here is uploaded.
    void syncLinkedCopies(SavedBlocks& model, QvnDocument& document);

    /// Sorts by name as a file manager lists names: Czech, ignoring case, numbers by value.
    static void sortByName(std::vector<SavedBlock>& blocks);

private:
    void accountChanged();
    void notYetAvailable(SavedBlocks& model);
    /// Downloads the block into the document as one undo step; the installed macro's name.
    void download(SavedBlocks& model, const SavedBlock& block, QvnDocument& document,
                  const QString& actionName, std::function<void(std::optional<QString>)> done);
    /// Lists the blocks as refresh does, then calls `after` (at once when nothing is listed).
    void list(SavedBlocks& model, bool force, std::function<void()> after);
    /// Uploads the linked copy as the next revision of its saved block; `failed` gets the
    /// failure, `done` runs last on every path with whether it was saved.
    void uploadCopy(SavedBlocks& model, QvnDocument& document, const QString& macroName,
                    const SavedBlock& record, std::int64_t baseRevision,
                    std::function<void(const std::exception_ptr&)> failed,
                    std::function<void(bool)> done);
    /// The rest of a pass, from the index-th linked page on.
    void syncFrom(SavedBlocks& model, QPointer<QvnDocument> document, std::vector<QString> names,
                  std::size_t index, bool listed);
    /// The answered record in place of the listed one with its id, optionally sorted.
    static void putRecord(SavedBlocks& model, const SavedBlock& record, bool append);
    void writeCache(SavedBlocks& model);

    SavedBlocks& m_model;
    TarvikAccount& m_account;
    std::shared_ptr<AccountTimers> m_timers;
    bool m_wasSignedIn;
    std::optional<QString> m_cachedFor;
    std::optional<std::chrono::system_clock::time_point> m_lastRefresh;
    /// The latest pass scheduled for each document; only that one runs.
    std::map<const QvnDocument*, std::int64_t> m_generation;
    LinkedCopyHashes m_hashes;
};

} // namespace tarvik
