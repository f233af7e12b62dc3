// The operations on single saved blocks: insert, update, save, rename and delete.
#include "account/AccountSavedBlockService.h"

#include "account/SavedBlockRecords.h"
#include "account/SavedBlockSteps.h"
#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "service/SavedBlockArchive.h"
#include "shell/QvnDocument.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace tarvik {

namespace {

namespace Archive = SavedBlockArchive;

using namespace SavedBlockSteps;

} // namespace

// Reorders the caller's vector in place; putRecord relies on it when a name is new or changed. In
// numeric mode "Police 2" comes before "Police 10", where comparing character by character would
// put "Police 10" first.
void AccountSavedBlockService::sortByName(std::vector<SavedBlock>& blocks) {
    QCollator collator{QLocale(QLocale::Czech)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // "Police" and "police" compare as equal here, and the stable sort keeps such blocks in the
    // order they came in, so the list doesn't shuffle between calls.
    std::stable_sort(blocks.begin(), blocks.end(), [&](const SavedBlock& a, const SavedBlock& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

// With `append` the entry with the record's id is dropped first, so an id can't end up listed
// twice, and the sort then finds the block its place. Without it the entry is overwritten where it
// stands, and a record whose id isn't listed is ignored: a download answered after the block left
// the list doesn't bring it back.
void AccountSavedBlockService::putRecord(SavedBlocks& model, const SavedBlock& record,
                                         bool append) {
    std::vector<SavedBlock> blocks = model.blocks();
    if (append) {
        std::erase_if(blocks, [&](const SavedBlock& b) { return b.id == record.id; });
        blocks.push_back(record);
        sortByName(blocks);
    } else {
        std::replace_if(
            blocks.begin(), blocks.end(), [&](const SavedBlock& b) { return b.id == record.id; },
            record);
    }
    // The list is edited as a copy and goes back whole, so a pointer obtained from model.block()
    // must not be relied on after this call.
    model.setBlocks(blocks);
}

// The cache is filed under an account, so nothing is written while m_cachedFor is empty, as after
// a sign-out. It stores what the model holds at that moment, so putRecord or setBlocks has to come
// first.
void AccountSavedBlockService::writeCache(SavedBlocks& model) {
    if (m_cachedFor) {
        SavedBlockRecords::writeCache(*m_cachedFor, model.blocks());
    }
}

// Shared by insert and update. The model or the document may be gone by the time the answer comes,
// hence the two guards. A missing model ends the work without calling `done`; on the other paths
// the busy name is cleared first and `done` then runs once, with the installed macro's name or
// with nothing.
void AccountSavedBlockService::download(SavedBlocks& model, const SavedBlock& block,
                                        QvnDocument& document, const QString& actionName,
                                        std::function<void(std::optional<QString>)> done) {
    // The mark must be cleared under the name it was set with, and the answer may carry a newer
    // name, so the callback keeps its own copy of `block` for that.
    addBusy(model, block.name);
    const QPointer<SavedBlocks> guard(&model);
    const QPointer<QvnDocument> target(&document);
    m_account.authorised<TarvikIDClient::SavedBlockContent>(
        [id = utf8(SavedBlockRecords::idText(block.id))](const TarvikIDClient& client,
                                                         const TarvikIDCredential& credential,
                                                         std::stop_token stop) {
            return client.downloadBlock(id, TarvikIDClient::Bearer{credential}, stop);
        },
        [guard, target, block, actionName,
         done = std::move(done)](Outcome<TarvikIDClient::SavedBlockContent> outcome) {
            if (!guard) {
                return;
            }
            const auto fail = [&](const std::exception_ptr& error) {
                guard->setMessage(failureText(
                    error,
                    QStringLiteral("Bez připojení k internetu blok z Moje bloky stáhnout nejde."),
                    QStringLiteral("Blok %1 se nepodařilo načíst.").arg(block.name)));
                removeBusy(*guard, block.name);
                done(std::nullopt);
            };
            if (!outcome.ok()) {
                fail(outcome.error);
                return;
            }
            if (!target) {
                // The document closed meanwhile: there is nothing to insert into.
                removeBusy(*guard, block.name);
                done(std::nullopt);
                return;
            }
            const auto& content = *outcome.value;
            const auto bytes = content.data();
            // Content without usable data is reported before the project is touched, so this path
            // leaves no undo step behind.
            if (!bytes) {
                fail(std::make_exception_ptr(Archive::FailureError(Archive::Failure::notABlock)));
                return;
            }
            QvnProject& project = target->project();
            // Archive::insert works on the live project, so the state to return to has to be
            // copied before it runs.
            XmlNodePtr before = project.root()->copy();
            std::optional<QString> installed;
            std::exception_ptr failure;
            try {
                installed = QString::fromStdString(Archive::insert(
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                    content.block.name, content.block.id, content.block.revision, project,
                    BlockCatalog::shared()));
            } catch (...) {
                failure = std::current_exception();
            }
            // The step is registered even when insert threw: the exception waits in `failure`
            // until here, so whatever was changed before the throw can still be undone. Reporting
            // the failure first would return without that step.
            target->registerUndo(std::move(before), actionName);
            if (failure) {
                fail(failure);
                return;
            }
            // The downloaded record may be newer than the listed one, so its name and revision
            // replace the old entry.
            putRecord(*guard, SavedBlockRecords::fromRecord(content.block), false);
            guard->setMessage(std::nullopt);
            removeBusy(*guard, block.name);
            done(installed);
        });
}

// When the project already has a copy linked to this block's id, its name goes to `done` with no
// download and no undo step. `done` may therefore run before insert returns as well as later, and
// a caller has to cope with both.
void AccountSavedBlockService::insert(SavedBlocks& model, const SavedBlock& block,
                                      QvnDocument& document,
                                      std::function<void(std::optional<QString>)> done) {
    if (const auto copy = Archive::linkedBlockName(utf8(SavedBlockRecords::idText(block.id)),
                                                   document.project())) {
        done(QString::fromStdString(*copy));
        return;
    }
    download(model, block, document, QStringLiteral("Vložit ") + block.name, std::move(done));
}

// Finds the saved block by the id in the copy's link, because the macro may have another name in
// this project. A macro without a link, or one whose block isn't in the model's list, is left
// alone without a message. Local changes to the copy aren't compared first.
void AccountSavedBlockService::update(SavedBlocks& model, const QString& macroName,
                                      QvnDocument& document) {
    const auto link = Archive::link(utf8(macroName), document.project());
    const SavedBlock* saved =
        link ? model.block(QUuid::fromString(QString::fromStdString(link->id))) : nullptr;
    if (!saved) {
        return;
    }
    download(model, *saved, document, QStringLiteral("Aktualizovat ") + macroName,
             [](std::optional<QString>) {});
}

// Packs the macro during the call, so the request carries its state at that moment, and stamps the
// link only after the answer, which supplies the id and the revision. `done` gets false on a
// failure, but also when the block was saved and the document closed meanwhile, since no copy was
// linked then.
void AccountSavedBlockService::save(SavedBlocks& model, const QString& macroName,
                                    QvnDocument& document, std::function<void(bool)> done) {
    addBusy(model, macroName);
    // Captures the arguments by reference, so it may be used only until save returns; the answer's
    // callback works through its guards instead.
    const auto packingFailed = [&](const std::exception& error) {
        model.setMessage(QStringLiteral("Blok %1 se nepodařilo uložit: %2")
                             .arg(macroName, QString::fromUtf8(error.what())));
        removeBusy(model, macroName);
        done(false);
    };
    QvnProject& project = document.project();
    std::string package;
    try {
        package = Archive::package(utf8(macroName), project, std::nullopt, BlockCatalog::shared());
    } catch (const std::exception& error) {
        packingFailed(error);
        return;
    }
    const std::string kind = Archive::kind(utf8(macroName), project);
    const std::string summary = Archive::summary(utf8(macroName), project, BlockCatalog::shared());
    // A project without the PROFILE attribute sends an empty profile.
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const QPointer<SavedBlocks> guard(&model);
    const QPointer<QvnDocument> target(&document);
    m_account.authorised<TarvikIDClient::SavedBlock>(
        [name = utf8(macroName), kind, summary, profile,
         package](const TarvikIDClient& client, const TarvikIDCredential& credential,
                  std::stop_token stop) {
            return client.createBlock(name, kind, summary, profile, package,
                                      TarvikIDClient::Bearer{credential}, stop);
        },
        [guard, target, macroName, done](Outcome<TarvikIDClient::SavedBlock> outcome) {
            if (!guard) {
                return;
            }
            if (!outcome.ok()) {
                guard->setMessage(failureText(
                    outcome.error,
                    QStringLiteral("Bez připojení k internetu blok uložit nejde. Zatím zůstává "
                                   "jen v tomto projektu."),
                    QStringLiteral("Blok %1 se nepodařilo uložit: %2")
                        .arg(macroName, TarvikAccount::errorMessage(outcome.error))));
                removeBusy(*guard, macroName);
                done(false);
                return;
            }
            const auto& record = *outcome.value;
            // The block exists on the service whether or not the document is still open, so only
            // the stamping depends on `target`, while the list gets the record either way.
            if (target) {
                QvnProject& project = target->project();
                XmlNodePtr before = project.root()->copy();
                Archive::stampLink(utf8(macroName), project, record.id, record.revision,
                                   std::nullopt, BlockCatalog::shared());
                target->registerUndo(std::move(before),
                                     QStringLiteral("Uložit %1 do Moje bloky").arg(macroName));
            }
            // The id is new to the list, so the record has to be appended; a replacement would
            // find nothing to replace.
            putRecord(*guard, SavedBlockRecords::fromRecord(record), true);
            guard->setMessage(std::nullopt);
            removeBusy(*guard, macroName);
            done(target != nullptr);
        });
}

// Needs two requests: the stored block is downloaded and repacked under the new name, then sent
// back, and `renamed` finally brings the project and the list into line. The package comes from
// the stored block and not from the project's copy, so local changes don't travel along with the
// name. Nothing but the busy mark and the message changes here until the service has accepted the
// name.
void AccountSavedBlockService::rename(SavedBlocks& model, const SavedBlock& block,
                                      const QString& newName, QvnDocument& document) {
    const QString name = newName.trimmed();
    // For a block called "Police", the input " Police " trims to the same name and no request goes
    // out.
    if (name.isEmpty() || name == block.name) {
        return;
    }
    addBusy(model, block.name);
    const QPointer<SavedBlocks> guard(&model);
    const QPointer<QvnDocument> target(&document);
    const QString id = SavedBlockRecords::idText(block.id);
    // Uses `guard` without testing it, so each caller checks first that the model still exists.
    const auto fail = [guard, block](const std::exception_ptr& error) {
        guard->setMessage(
            failureText(error, QStringLiteral("Bez připojení k internetu blok přejmenovat nejde."),
                        QStringLiteral("Blok %1 se nepodařilo přejmenovat.").arg(block.name)));
        removeBusy(*guard, block.name);
    };
    // `oldName` is the name in the downloaded record, which may be newer than the one in the list.
    const auto renamed = [this, guard, target, block, id, name,
                          fail](const std::string& oldName,
                                Outcome<TarvikIDClient::SavedBlock> outcome) {
        if (!guard) {
            return;
        }
        if (!outcome.ok()) {
            fail(outcome.error);
            return;
        }
        const auto& record = *outcome.value;
        // Without a copy linked to this id there is nothing to rename in the project, and an undo
        // step would undo nothing.
        if (target && Archive::linkedBlockName(utf8(id), target->project())) {
            QvnProject& project = target->project();
            XmlNodePtr before = project.root()->copy();
            Archive::applyRename(record.id, oldName, utf8(name), record.revision, project,
                                 BlockCatalog::shared());
            target->registerUndo(std::move(before),
                                 QStringLiteral("Přejmenovat ") + QString::fromStdString(oldName));
        }
        // Appending is used for its sort, since a new name may belong elsewhere: with Police and
        // Skříň listed, renaming Police to Stůl moves it behind Skříň.
        putRecord(*guard, SavedBlockRecords::fromRecord(record), true);
        writeCache(*guard);
        guard->setMessage(std::nullopt);
        // Still the old name, because that is what was marked busy.
        removeBusy(*guard, block.name);
    };
    m_account.authorised<TarvikIDClient::SavedBlockContent>(
        [id = utf8(id)](const TarvikIDClient& client, const TarvikIDCredential& credential,
                        std::stop_token stop) {
            return client.downloadBlock(id, TarvikIDClient::Bearer{credential}, stop);
        },
        [this, guard, id, name, fail, renamed](Outcome<TarvikIDClient::SavedBlockContent> outcome) {
            if (!guard) {
                return;
            }
            if (!outcome.ok()) {
                fail(outcome.error);
                return;
            }
            const auto& record = outcome.value->block;
            std::string package;
            try {
                const auto bytes = outcome.value->data();
                if (!bytes) {
                    throw Archive::FailureError(Archive::Failure::notABlock);
                }
                // The bytes are read into a project of their own, apart from the open document. An
                // exception from reading or packing ends the rename before the second request.
                QvnProject saved = QvnProject::read(
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
                package = Archive::package(record.name, saved, utf8(name), BlockCatalog::shared());
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            m_account.authorised<TarvikIDClient::SavedBlock>(
                [id = utf8(id), name = utf8(name), record,
                 package](const TarvikIDClient& client, const TarvikIDCredential& credential,
                          std::stop_token stop) {
                    // Summary and profile go back as they came. The downloaded revision is the
                    // base, which lets the service notice a save made between the two requests.
                    return client.updateBlock(id, name, record.summary, record.profile, package,
                                              record.revision, TarvikIDClient::Bearer{credential},
                                              stop);
                },
                [renamed, oldName = record.name](Outcome<TarvikIDClient::SavedBlock> saved) {
                    renamed(oldName, std::move(saved));
                });
        });
}

// The entry leaves the list only after the answer, so a failed deletion has nothing to put back.
// Documents aren't touched here.
void AccountSavedBlockService::remove(SavedBlocks& model, const SavedBlock& block) {
    addBusy(model, block.name);
    const QPointer<SavedBlocks> guard(&model);
    m_account.authorised<Done>(
        [id = utf8(SavedBlockRecords::idText(block.id))](const TarvikIDClient& client,
                                                         const TarvikIDCredential& credential,
                                                         std::stop_token stop) {
            client.deleteBlock(id, TarvikIDClient::Bearer{credential}, stop);
            return Done{};
        },
        [this, guard, block](Outcome<Done> outcome) {
            if (!guard) {
                return;
            }
            const auto error = TarvikAccount::serviceError(outcome.error);
            // A 404 means the service no longer has the block, which is what the user asked for,
            // so the entry goes and no error is shown.
            const bool gone = outcome.ok() || (error && error->status == 404);
            if (gone) {
                std::vector<SavedBlock> blocks = guard->blocks();
                std::erase_if(blocks, [&](const SavedBlock& b) { return b.id == block.id; });
                guard->setBlocks(blocks);
            }
            if (outcome.ok()) {
                writeCache(*guard);
                guard->setMessage(std::nullopt);
            } else if (!gone) {
                guard->setMessage(failureText(
                    outcome.error, QStringLiteral("Bez připojení k internetu blok smazat nejde."),
                    TarvikAccount::errorMessage(outcome.error)));
            }
            removeBusy(*guard, block.name);
        });
}

} // namespace tarvik
