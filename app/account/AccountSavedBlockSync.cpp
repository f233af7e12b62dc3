// Keeping the project's linked copies in step with the saved blocks: the upload of a changed
// copy, the pass two seconds after the last edit, saving a copy's changes over a newer version
// and the status of a copy.
#include "account/AccountSavedBlockService.h"

#include "account/AccountTimers.h"
#include "account/SavedBlockRecords.h"
#include "account/SavedBlockSteps.h"
#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "service/SavedBlockArchive.h"
#include "shell/QvnDocument.h"

#include <QPointer>

namespace tarvik {

namespace {

namespace Archive = SavedBlockArchive;
using namespace SavedBlockSteps;

// A burst of edits gives one pass this long after its last edit.
constexpr std::chrono::milliseconds kSyncDelay{2000};

} // namespace

// Used by the automatic pass and by saveChanges, which differ in `baseRevision`: the revision this
// copy was last in step with, or the one now listed. On success the copy's link gets the new
// revision and hash, so the copy stops counting as changed. On a failure `failed` runs before
// `finish`, while the name is still marked busy.
void AccountSavedBlockService::uploadCopy(SavedBlocks& model, QvnDocument& document,
                                          const QString& macroName, const SavedBlock& record,
                                          std::int64_t baseRevision,
                                          std::function<void(const std::exception_ptr&)> failed,
                                          std::function<void(bool)> done) {
    QvnProject& project = document.project();
    addBusy(model, macroName);
    const auto finish = [guard = QPointer<SavedBlocks>(&model), macroName, done](bool ok) {
        if (guard) {
            removeBusy(*guard, macroName);
        }
        done(ok);
    };
    const bool renamed = Archive::isRenamedInAccount(utf8(macroName), project);
    // Taken along with the package, before the request. An edit made while the upload runs is not
    // in the package, and as it gives a different hash than the one stamped later, the next pass
    // sees the copy as changed.
    const std::string hash = m_hashes.current(macroName, document);
    std::string package;
    try {
        package =
            Archive::package(utf8(macroName), project,
                             renamed ? utf8(macroName) : utf8(record.name), BlockCatalog::shared());
    } catch (...) {
        // No request has been sent at this point, so both callbacks run before uploadCopy returns.
        failed(std::current_exception());
        finish(false);
        return;
    }
    const std::string summary = Archive::summary(utf8(macroName), project, BlockCatalog::shared());
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const QPointer<SavedBlocks> guard(&model);
    const QPointer<QvnDocument> target(&document);
    m_account.authorised<TarvikIDClient::SavedBlock>(
        [id = utf8(SavedBlockRecords::idText(record.id)),
         name = renamed ? std::optional<std::string>(utf8(macroName)) : std::nullopt, summary,
         profile, package,
         baseRevision](const TarvikIDClient& client, const TarvikIDCredential& credential,
                       std::stop_token stop) {
            // The name is sent only if the copy's own name is meant for the account. Otherwise it
            // is left out and the package carries the listed name: a copy called "Police 2" here,
            // linked to "Police", is uploaded as "Police".
            return client.updateBlock(id, name, summary, profile, package, baseRevision,
                                      TarvikIDClient::Bearer{credential}, stop);
        },
        [guard, target, macroName, hash, failed,
         finish](Outcome<TarvikIDClient::SavedBlock> outcome) {
            if (!guard) {
                return;
            }
            if (!outcome.ok()) {
                failed(outcome.error);
            } else if (target) {
                Archive::stampLink(utf8(macroName), target->project(), outcome.value->id,
                                   outcome.value->revision, hash, BlockCatalog::shared());
                // Stamping changes the project, so the document's revision is raised, but unlike
                // in `save` no undo step is registered for it.
                target->raiseRevision();
                putRecord(*guard, SavedBlockRecords::fromRecord(*outcome.value), false);
            }
            finish(outcome.ok());
        });
}

// Lists with `force` first, because the upload is based on the listed revision. If the link says 3
// and the list says 5, the upload is based on 5, where the automatic pass would send 3 and could
// be answered with a conflict. A copy without a link, or whose block isn't listed, is left alone.
void AccountSavedBlockService::saveChanges(SavedBlocks& model, const QString& macroName,
                                           QvnDocument& document) {
    const auto link = Archive::link(utf8(macroName), document.project());
    if (!link) {
        return;
    }
    const QPointer<SavedBlocks> guard(&model);
    const QPointer<QvnDocument> target(&document);
    list(model, true, [this, guard, target, macroName, id = link->id] {
        if (!guard || !target) {
            return;
        }
        const SavedBlock* record = guard->block(QUuid::fromString(QString::fromStdString(id)));
        if (!record) {
            return;
        }
        // The base is the service's latest revision: this version wins over one saved
        // meanwhile from another project.
        uploadCopy(
            *guard, *target, macroName, *record, record->revision,
            [guard](const std::exception_ptr& error) {
                if (guard) {
                    guard->setMessage(TarvikAccount::errorMessage(error));
                }
            },
            [guard](bool ok) {
                if (guard && ok) {
                    guard->setMessage(std::nullopt);
                }
            });
    });
}

// A macro without a link has nothing to be compared with and counts as unmodified.
bool AccountSavedBlockService::isModified(const QString& macroName, QvnDocument& document) {
    const auto link = Archive::link(utf8(macroName), document.project());
    return link && m_hashes.current(macroName, document) != link->hash;
}

void AccountSavedBlockService::scheduleLinkCheck(SavedBlocks& model, QvnDocument& document) {
    if (!m_account.signedIn()) {
        return;
    }
    // Each call outdates the passes already waiting for this document. Three quick edits get the
    // numbers 1, 2 and 3, and when the timers fire only the third still matches. Documents count
    // separately, so editing one doesn't cancel another's pass.
    const std::int64_t generation = ++m_generation[&document];
    const QPointer<AccountSavedBlockService> self(this);
    const QPointer<SavedBlocks> guard(&model);
    const QPointer<QvnDocument> target(&document);
    // The timer isn't cancelled when something closes, so the service, the model and the document
    // are all tested when it fires.
    m_timers->after(kSyncDelay, [self, guard, target, generation] {
        if (self && guard && target && self->m_generation[target.data()] == generation) {
            self->syncLinkedCopies(*guard, *target);
        }
    });
}

// Collects the names first, because the pass stretches over several answers and the pages may
// change meanwhile. A page captioned "*Police" that carries the id attribute gives the name
// "Police"; other pages are skipped.
void AccountSavedBlockService::syncLinkedCopies(SavedBlocks& model, QvnDocument& document) {
    std::vector<QString> names;
    for (const QvnPage& page : document.project().pages()) {
        const std::string caption = page.caption();
        if (caption.starts_with('*') && page.node->attribute(Archive::idAttribute)) {
            names.push_back(QString::fromStdString(caption.substr(1)));
        }
    }
    syncFrom(model, &document, std::move(names), 0, !model.blocks().empty());
}

// Walks the names until one needs the service, then returns and lets the callback resume the walk.
// With three names and only the second changed, the first is skipped, the second is uploaded and
// its answer continues with the third. Closing the document ends the pass.
void AccountSavedBlockService::syncFrom(SavedBlocks& model, QPointer<QvnDocument> document,
                                        std::vector<QString> names, std::size_t index,
                                        bool listed) {
    // The copies go one after the other: each may wait for the service.
    for (; document && index < names.size(); ++index) {
        const QString& name = names[index];
        QvnProject& project = document->project();
        // Looked up afresh at each turn, since the copy may have been removed, unlinked or edited
        // since the names were collected. A busy name is skipped because another operation on it
        // is still running.
        const auto link = Archive::link(utf8(name), project);
        if (!link || m_hashes.current(name, *document) == link->hash ||
            model.busy().contains(name)) {
            continue;
        }
        const QPointer<SavedBlocks> guard(&model);
        // Resumes at the same index with `listed` set, so a listing that fails or comes back empty
        // isn't asked for again in this pass.
        if (!listed) {
            // At most one listing a pass, and only when there was no list to compare with.
            list(model, true, [this, guard, document, names, index] {
                if (guard) {
                    syncFrom(*guard, document, names, index, true);
                }
            });
            return;
        }
        const SavedBlock* record = model.block(QUuid::fromString(QString::fromStdString(link->id)));
        if (!record) {
            continue;
        }
        // A copy, because the callbacks outlive this call and the record lives in a list that may
        // be replaced by then.
        const SavedBlock saved = *record;
        const bool renamed = Archive::isRenamedInAccount(utf8(name), project);
        const auto failed = [guard, document, name, saved,
                             renamed](const std::exception_ptr& error) {
            // Failures that didn't come from the service are passed over in silence, and so is
            // "offline". The link keeps its old hash in these cases, so the copy still counts as
            // changed and a later pass tries again.
            const auto serviceError = TarvikAccount::serviceError(error);
            if (!guard || !document || !serviceError) {
                return;
            }
            QvnProject& project = document->project();
            if (serviceError->code == "name_taken" && renamed) {
                // The copy keeps its name here and the saved block keeps its own; the project
                // records that, and the message tells the user both names.
                Archive::setSavedAs(utf8(name), project);
                guard->setMessage(QStringLiteral("V Moje bloky už je jiný blok %1. Tady se blok "
                                                 "jmenuje %1, v Moje bloky zůstává %2.")
                                      .arg(name, saved.name));
                document->raiseRevision();
            } else if (serviceError->status == 404) {
                // The saved block no longer exists, so the copy loses its link and stays in the
                // project as an ordinary block.
                Archive::unlink(utf8(name), project);
                document->raiseRevision();
            } else if (serviceError->code == "conflict") {
                guard->setMessage(
                    QStringLiteral("Blok %1 se mezitím změnil v jiném projektu. Pravým tlačítkem "
                                   "na něm vyber Aktualizovat (změny tady se ztratí), nebo Uložit "
                                   "tuto verzi do Moje bloky.")
                        .arg(name));
            } else if (serviceError->code != "offline") {
                guard->setMessage(QString::fromStdString(serviceError->message));
            }
        };
        // The base is the revision in the link, so a version saved meanwhile from elsewhere leads
        // to a conflict instead of being overwritten. The walk goes on whatever the result, so one
        // failed copy doesn't hold up the rest.
        uploadCopy(model, *document, name, saved, link->revision, failed,
                   [this, guard, document, names, index](bool) {
                       if (guard) {
                           syncFrom(*guard, document, names, index + 1, true);
                       }
                   });
        return;
    }
}

} // namespace tarvik
