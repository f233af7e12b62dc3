/*
 * Stands in for the cloud operations behind the cloud window and its sheets, doing no work of its
 * own. Each asynchronous request is written to a text log, and where it takes a callback, the
 * callback is stored in a pending field. A test first triggers the request through the widget,
 * then checks the log and calls the stored callback with answer() or failure(). Nothing is
 * answered on its own, so a test can look at the state in between, answer out of order or not
 * answer at all.
 */
#pragma once

#include "cloud/CloudOperations.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace tarvik::test {

/// Records every operation the window asks for as "name:id…"; sheet operations keep their
/// callbacks so a test answers them when and how it likes.
class FakeCloudOperations : public CloudOperations {
public:
    std::vector<std::string> calls;
    // Gains one item for each "change:" entry in the log and in the same order, since the log
    // holds just the project ids.
    std::vector<TarvikIDClient::CloudChange> changes;
    QStringList folderPaths;
    std::optional<QString> error;

    // Holds one callback: a new request replaces the one before, and calling it does not clear it.
    // Calling it before any request throws std::bad_function_call.
    std::function<void(Outcome<std::vector<CloudLibrary::Version>>)> pendingVersions;
    // Keeps every request with its revision, in the order asked, and removes none. Tests rely on
    // this to answer an older request late and to count how many were made.
    std::vector<std::pair<std::int64_t, std::function<void(Outcome<Bytes>)>>> pendingVersionData;
    std::function<void(Outcome<Bytes>)> pendingCurrent;
    std::function<void(std::optional<QString>)> pendingRestore;
    Bytes restoredContent;
    std::function<void(bool)> pendingCreate;
    QString createdName;
    // Listing, adding and removing members share this list, and the text in front of each callback
    // tells which of them is waiting.
    std::vector<std::pair<std::string, MembersCallback>> pendingMembers;
    std::function<void(std::optional<QString>)> pendingLink;
    std::function<void()> pendingRevoke;

    void open(const Project& p) override { calls.push_back("open:" + p.id); }
    void copyToMyCloud(const Project& p) override { calls.push_back("copy:" + p.id); }
    void leaveShared(const Project& p) override { calls.push_back("leave:" + p.id); }
    void restore(const Project& p) override { calls.push_back("restore:" + p.id); }
    // The flag shows in the log as a different word: "erase:" for a permanent deletion, "trash:"
    // otherwise.
    void deleteProject(const Project& p, bool permanently) override {
        calls.push_back((permanently ? "erase:" : "trash:") + p.id);
    }
    std::function<void()> pendingChange;

    void sync() override { calls.push_back("sync"); }
    void refresh() override { calls.push_back("refresh"); }
    void search(const QString& text, bool inTrash) override {
        // The suffix appears for a search in the trash alone, so "search:sem" and
        // "search:sem:trash" are different requests.
        calls.push_back("search:" + text.toStdString() + (inTrash ? ":trash" : ""));
    }
    void importFiles(std::vector<QString> paths) override {
        // Two paths give "import:/a:/b", and an empty list gives plain "import".
        std::string call = "import";
        for (const auto& path : paths) {
            call += ":" + path.toStdString();
        }
        calls.push_back(call);
    }
    void change(std::vector<Project> projects, TarvikIDClient::CloudChange change,
                std::function<void()> done) override {
        pendingChange = std::move(done);
        std::string call = "change:";
        // Ids are joined without a separator: projects A and B are logged as "change:AB".
        for (const auto& p : projects) {
            call += p.id;
        }
        calls.push_back(call);
        changes.push_back(change);
    }
    void rename(const Project& p, const QString& name) override {
        calls.push_back("rename:" + p.id + ":" + name.toStdString());
    }
    void saveCopyAsFile(const Project& p, const QString& path) override {
        calls.push_back("save:" + p.id + ":" + path.toStdString());
    }
    void loadPreview(const Project& p) override {
        calls.push_back("preview:" + p.id + "@" + std::to_string(p.revision));
    }
    QStringList folders() const override { return folderPaths; }
    // The content is ignored here; the log keeps the name and whether the project is to be opened,
    // as in "create+open:Semafor" against "create:Semafor".
    void create(const QString& name, Bytes, bool open, std::function<void(bool)> done) override {
        calls.push_back(std::string("create") + (open ? "+open:" : ":") + name.toStdString());
        createdName = name;
        pendingCreate = std::move(done);
    }
    void versions(const std::string& id,
                  std::function<void(Outcome<std::vector<CloudLibrary::Version>>)> done) override {
        calls.push_back("versions:" + id);
        pendingVersions = std::move(done);
    }
    void versionData(const std::string& id, std::int64_t revision,
                     std::function<void(Outcome<Bytes>)> done) override {
        calls.push_back("version:" + id + "@" + std::to_string(revision));
        pendingVersionData.emplace_back(revision, std::move(done));
    }
    void currentContent(const std::string& id, std::function<void(Outcome<Bytes>)> done) override {
        calls.push_back("current:" + id);
        pendingCurrent = std::move(done);
    }
    void restoreVersion(const Project& p, Bytes content,
                        std::function<void(std::optional<QString>)> done) override {
        calls.push_back("restoreVersion:" + p.id);
        // Kept so that a test can compare the bytes to be restored with those it supplied for the
        // version.
        restoredContent = std::move(content);
        pendingRestore = std::move(done);
    }
    // Returns what the test put in the error field, which therefore has to be set before the
    // callback that makes the widget read it.
    std::optional<QString> errorText() const override { return error; }
    void members(const std::string& id, MembersCallback done) override {
        calls.push_back("members:" + id);
        pendingMembers.emplace_back("members", std::move(done));
    }
    void addMember(const std::string& id, const QString& email, bool edit,
                   MembersCallback done) override {
        calls.push_back("add:" + id + ":" + email.toStdString() + (edit ? ":edit" : ":read"));
        pendingMembers.emplace_back("add", std::move(done));
    }
    void removeMember(const std::string& id, const QString& email, MembersCallback done) override {
        calls.push_back("remove:" + id + ":" + email.toStdString());
        pendingMembers.emplace_back("remove", std::move(done));
    }
    void createShareLink(const std::string& id,
                         std::function<void(std::optional<QString>)> done) override {
        calls.push_back("link:" + id);
        pendingLink = std::move(done);
    }
    void revokeShareLink(const std::string& id, std::function<void()> done) override {
        calls.push_back("revoke:" + id);
        pendingRevoke = std::move(done);
    }
};

/// A value answer of a pending call.
template <class T> Outcome<T> answer(T value) {
    // The null exception pointer marks success. T is deduced from the argument, so callers need
    // not name it.
    return {std::move(value), nullptr};
}
/// A failed answer of a pending call.
template <class T> Outcome<T> failure(const std::exception_ptr& error) {
    // No argument mentions T, so the caller has to write it out, as in failure<Bytes>(error).
    return {std::nullopt, error};
}

} // namespace tarvik::test
