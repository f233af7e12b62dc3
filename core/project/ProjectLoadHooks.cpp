/*
 * Keeps two process-wide lists of callbacks behind one mutex and runs a list over a project in the
 * order it was filled. Registering, copying and clearing hold the lock, while the callbacks work
 * from a snapshot, so a hook may itself register another without a deadlock.
 */
#include "project/ProjectLoadHooks.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<ProjectLoadHooks::Hook> postRead;
    std::vector<ProjectLoadHooks::Hook> preQvnWrite;
};

Registry& registry() {
    // Built on first use, so registering from another file's static initialiser works too.
    static Registry instance;
    return instance;
}

void add(std::vector<ProjectLoadHooks::Hook>& list, ProjectLoadHooks::Hook hook) {
    std::lock_guard guard(registry().lock);
    list.push_back(std::move(hook));
}

void run(const std::vector<ProjectLoadHooks::Hook>& list, QvnProject& project) {
    std::vector<ProjectLoadHooks::Hook> hooks;
    {
        std::lock_guard guard(registry().lock);
        // With the copy, an addition or a reset during a run counts only from the next run.
        hooks = list;
    }
    // Run outside the lock: a hook may take locks of its own (the extension library's) or read
    // another project, which runs the hooks again.
    for (const auto& hook : hooks) {
        hook(project);
    }
}

} // namespace

void ProjectLoadHooks::addPostRead(Hook hook) {
    add(registry().postRead, std::move(hook));
}

void ProjectLoadHooks::addPreQvnWrite(Hook hook) {
    add(registry().preQvnWrite, std::move(hook));
}

void ProjectLoadHooks::runPostRead(QvnProject& project) {
    run(registry().postRead, project);
}

void ProjectLoadHooks::runPreQvnWrite(QvnProject& project) {
    run(registry().preQvnWrite, project);
}

void ProjectLoadHooks::reset() {
    std::lock_guard guard(registry().lock);
    registry().postRead.clear();
    registry().preQvnWrite.clear();
}

} // namespace tarvik
