/*
 * Lets tests run the "Moje bloky" model against a scripted account. The scope installs the fake
 * service in the process-wide shared model and keeps a pointer to it, through which a test sets
 * flags and data and reads the recorded calls. The fake answers synchronously: it updates the
 * model or document and runs the callback before returning, so results can be checked on the next
 * line. Because the model outlives the tests, the scope must live longer than the widgets using it
 * and resets the model at its end.
 */
#pragma once

#include "project/QvnProject.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {

/// An account service for "Moje bloky" without a network: it lists `listing`, inserts the
/// macro page "*" + name of a block's packed project from `contents`, and records each call.
struct FakeSavedBlockService : SavedBlocks::Service {
    bool in = true;
    bool offline = false;
    bool modified = false;
    std::vector<SavedBlock> listing;
    std::map<QUuid, std::string> contents;
    QStringList calls;

    bool signedIn() const override { return in; }
    // `force` changes only the recorded text. The listing is handed over at once, so the model is
    // never seen loading through this fake.
    void refresh(SavedBlocks& model, bool force) override {
        calls.append(force ? QStringLiteral("refresh!") : QStringLiteral("refresh"));
        model.setBlocks(listing);
    }
    void insert(SavedBlocks& model, const SavedBlock& block, QvnDocument& document,
                std::function<void(std::optional<QString>)> done) override {
        calls.append(QStringLiteral("insert ") + block.name);
        QvnProject& project = document.project();
        // The attribute is compared as plain text, so the id must have the same form as when it is
        // written below: upper case, no braces.
        const std::string id = block.id.toString(QUuid::WithoutBraces).toUpper().toStdString();
        for (const QvnPage& page : project.pages()) {
            if (page.isMacro() && page.node->attribute("TARVIK_LIB_ID") == id) {
                // The caption without its leading "*" is the macro name callers expect.
                done(QString::fromStdString(page.caption().substr(1)));
                return;
            }
        }
        // Checked only after the search for a linked copy, so a block already in the project can
        // be inserted again without a connection.
        if (offline) {
            model.setMessage(
                QStringLiteral("Bez připojení k internetu blok z Moje bloky stáhnout nejde."));
            done(std::nullopt);
            return;
        }
        calls.append(QStringLiteral("download ") + block.name);
        // at() throws for a block without packed contents, so a test has to fill `contents` before
        // inserting it.
        QvnProject packed = QvnProject::read(contents.at(block.id));
        // Taken before the import, so that undo removes the page together with its link
        // attributes.
        XmlNodePtr before = project.root()->copy();
        // The page is looked up again by the caption importPage returns, not by the one asked for.
        const std::string caption = project.importPage("*" + block.name.toStdString(), packed);
        for (const QvnPage& page : project.pages()) {
            if (page.caption() == caption) {
                // setAttribute takes the value first and the name second.
                page.node->setAttribute(id, "TARVIK_LIB_ID");
                page.node->setAttribute(std::to_string(block.revision), "TARVIK_LIB_REV");
                page.node->setAttribute(std::string("hash"), "TARVIK_LIB_HASH");
            }
        }
        // Registered last, when the page already carries its link, since registering an edit is
        // what sets off the link check.
        document.registerUndo(std::move(before), QStringLiteral("Vložit ") + block.name);
        model.setMessage(std::nullopt);
        done(QString::fromStdString(caption.substr(1)));
    }
    void save(SavedBlocks&, const QString& macroName, QvnDocument&,
              std::function<void(bool)> done) override {
        calls.append(QStringLiteral("save ") + macroName);
        done(true);
    }
    void remove(SavedBlocks& model, const SavedBlock& block) override {
        calls.append(QStringLiteral("delete ") + block.name);
        // Erases by the block's == and then publishes the shortened list, so the row disappears at
        // once.
        std::erase(listing, block);
        model.setBlocks(listing);
    }
    void rename(SavedBlocks&, const SavedBlock& block, const QString& newName,
                QvnDocument&) override {
        // Neither the listing nor the model changes, so a test can check the new name only in the
        // recorded call.
        calls.append(QStringLiteral("rename ") + block.name + QStringLiteral(" > ") + newName);
    }
    void update(SavedBlocks&, const QString& macroName, QvnDocument&) override {
        calls.append(QStringLiteral("update ") + macroName);
    }
    void saveChanges(SavedBlocks&, const QString& macroName, QvnDocument&) override {
        calls.append(QStringLiteral("saveChanges ") + macroName);
    }
    // One answer for every macro, set by the test through `modified`.
    bool isModified(const QString&, QvnDocument&) override { return modified; }
    void scheduleLinkCheck(SavedBlocks&, QvnDocument&) override {
        calls.append(QStringLiteral("check"));
    }
};

/// Gives the shared "Moje bloky" model a fake service for one test and leaves it signed out
/// and empty afterwards.
struct SavedBlocksScope {
    // Not an owner: the model holds the service. The pointer is valid only until another service
    // is set.
    FakeSavedBlockService* service;

    SavedBlocksScope() {
        auto fake = std::make_unique<FakeSavedBlockService>();
        // The address has to be taken before the move, which leaves `fake` null.
        service = fake.get();
        SavedBlocks::shared().setService(std::move(fake));
    }
    ~SavedBlocksScope() {
        SavedBlocks& saved = SavedBlocks::shared();
        saved.setService(nullptr);
        saved.setBlocks({});
        saved.setMessage(std::nullopt);
        saved.setBusy({});
        saved.setLoading(false);
    }
    // A copy's destructor would take the service away and empty the model while the first scope
    // was still in use.
    SavedBlocksScope(const SavedBlocksScope&) = delete;
    SavedBlocksScope& operator=(const SavedBlocksScope&) = delete;
};

} // namespace tarvik::test
