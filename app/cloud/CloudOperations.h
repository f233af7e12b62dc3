#pragma once

#include "cloud/CloudLibrary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class TarvikAccount;

/// What the cloud window and its sheets ask of the library: each call starts the operation
/// and returns at once; outcomes for the window arrive in the library's fields, outcomes a
/// sheet shows through the callbacks. Tests put a recording fake in its place.
class CloudOperations {
public:
    using Project = TarvikIDClient::CloudProject;
    using Bytes = std::vector<std::uint8_t>;
    using MembersCallback = CloudLibrary::MembersCallback;

    virtual ~CloudOperations() = default;

    /// A listing of the projects, the trash and the shared projects.
    virtual void sync() = 0;
    /// The toolbar's "Obnovit": a sync that says why nothing comes while nobody is signed in.
    virtual void refresh() = 0;
    /// The server's hits for the text into the library's found ids.
    virtual void search(const QString& text, bool inTrash) = 0;
    virtual void importFiles(std::vector<QString> paths) = 0;
    virtual void open(const Project& project) = 0;
    virtual void copyToMyCloud(const Project& project) = 0;
    virtual void leaveShared(const Project& project) = 0;
    virtual void restore(const Project& project) = 0;
    virtual void deleteProject(const Project& project, bool permanently) = 0;
    /// The change for each project in order; `done` when the library has finished.
    virtual void change(std::vector<Project> projects, TarvikIDClient::CloudChange change,
                        std::function<void()> done = {}) = 0;
    virtual void rename(const Project& project, const QString& name) = 0;
    virtual void saveCopyAsFile(const Project& project, const QString& path) = 0;
    virtual void loadPreview(const Project& project) = 0;
    /// The folder paths to offer, parents included, in the order to show them.
    virtual QStringList folders() const = 0;
    /// True when the project was created (and opened when asked).
    virtual void create(const QString& name, Bytes data, bool open,
                        std::function<void(bool)> done) = 0;

    virtual void
    versions(const std::string& id,
             std::function<void(Outcome<std::vector<CloudLibrary::Version>>)> done) = 0;
    virtual void versionData(const std::string& id, std::int64_t revision,
                             std::function<void(Outcome<Bytes>)> done) = 0;
    /// The project's current content on the service.
    virtual void currentContent(const std::string& id,
                                std::function<void(Outcome<Bytes>)> done) = 0;
    /// The message for the user when the version was not made current; none when it was.
    virtual void restoreVersion(const Project& project, Bytes content,
                                std::function<void(std::optional<QString>)> done) = 0;
    /// The library's failure text of its last operation.
    virtual std::optional<QString> errorText() const = 0;

    virtual void members(const std::string& id, MembersCallback done) = 0;
    virtual void addMember(const std::string& id, const QString& email, bool edit,
                           MembersCallback done) = 0;
    virtual void removeMember(const std::string& id, const QString& email,
                              MembersCallback done) = 0;
    /// The new link; none after a failure, which the library reports itself.
    virtual void createShareLink(const std::string& id,
                                 std::function<void(std::optional<QString>)> done) = 0;
    virtual void revokeShareLink(const std::string& id, std::function<void()> done) = 0;
};

/// The operations of the program's library, with the account for content it does not fetch.
class CloudLibraryOperations : public CloudOperations {
public:
    CloudLibraryOperations(CloudLibrary& library, TarvikAccount& account)
        : m_library(library), m_account(account) {}
    /// The operations of the program's library and account, made on first use.
    static CloudLibraryOperations& program();

    void sync() override { m_library.sync(); }
    void refresh() override { m_library.refresh(); }
    void search(const QString& text, bool inTrash) override { m_library.search(text, inTrash); }
    void importFiles(std::vector<QString> paths) override {
        m_library.importFiles(std::move(paths));
    }
    void open(const Project& project) override { m_library.open(project); }
    void copyToMyCloud(const Project& project) override { m_library.copyToMyCloud(project); }
    void leaveShared(const Project& project) override { m_library.leaveShared(project); }
    void restore(const Project& project) override { m_library.restore(project); }
    void deleteProject(const Project& project, bool permanently) override {
        m_library.deleteProject(project, permanently);
    }
    void change(std::vector<Project> projects, TarvikIDClient::CloudChange change,
                std::function<void()> done) override {
        m_library.change(std::move(projects), std::move(change), std::move(done));
    }
    void rename(const Project& project, const QString& name) override {
        m_library.rename(project.id, name);
    }
    void saveCopyAsFile(const Project& project, const QString& path) override {
        m_library.saveCopyAsFile(project, path);
    }
    void loadPreview(const Project& project) override { m_library.loadPreview(project); }
    QStringList folders() const override { return m_library.folders(); }
    void create(const QString& name, Bytes data, bool open,
                std::function<void(bool)> done) override {
        m_library.create(name, std::move(data), open, std::move(done));
    }
    void versions(const std::string& id,
                  std::function<void(Outcome<std::vector<CloudLibrary::Version>>)> done) override {
        m_library.versions(id, std::move(done));
    }
    void versionData(const std::string& id, std::int64_t revision,
                     std::function<void(Outcome<Bytes>)> done) override {
        m_library.versionData(id, revision, std::move(done));
    }
    void currentContent(const std::string& id, std::function<void(Outcome<Bytes>)> done) override;
    void restoreVersion(const Project& project, Bytes content,
                        std::function<void(std::optional<QString>)> done) override {
        m_library.restoreVersion(project, std::move(content), std::move(done));
    }
    std::optional<QString> errorText() const override { return m_library.error(); }
    void members(const std::string& id, MembersCallback done) override {
        m_library.members(id, std::move(done));
    }
    void addMember(const std::string& id, const QString& email, bool edit,
                   MembersCallback done) override {
        m_library.addMember(id, email, edit, std::move(done));
    }
    void removeMember(const std::string& id, const QString& email, MembersCallback done) override {
        m_library.removeMember(id, email, std::move(done));
    }
    void createShareLink(const std::string& id,
                         std::function<void(std::optional<QString>)> done) override {
        m_library.createShareLink(id, std::move(done));
    }
    void revokeShareLink(const std::string& id, std::function<void()> done) override {
        m_library.revokeShareLink(id, std::move(done));
    }

private:
    CloudLibrary& m_library;
    TarvikAccount& m_account;
};

} // namespace tarvik
