#pragma once

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik::test {

/// Open documents that also record which files were brought forward, and can refuse to open.
struct ShowingDocuments : FakeDocuments {
    std::vector<QString> shown;
    std::optional<QString> refusal;

    std::optional<QString> openAndShow(const QString& path) override {
        shown.push_back(key(path));
        return refusal ? refusal : FakeDocuments::openAndShow(path);
    }
};

/// A signed-in library whose project windows the test watches, and the projects on the service.
struct OperationsFixture : CloudFixture {
    ShowingDocuments windows;

    OperationsFixture() {
        signIn();
        library->setDocuments(windows);
    }

    /// A project of the signed-in account on the service, listed in the library.
    CloudLibrary::Project addListed(const std::string& name, std::string_view content) {
        const std::string id = service.addProject("zak@skola.cz", name, bytesOf(content));
        sync();
        return listed(id);
    }
    CloudLibrary::Project listed(const std::string& id) const {
        for (const auto* list :
             {&library->projects(), &library->sharedProjects(), &library->trash()}) {
            for (const auto& project : *list) {
                if (project.id == id) {
                    return project;
                }
            }
        }
        ADD_FAILURE() << "not listed: " << id;
        return {};
    }
    std::string serviceContent(const std::string& id) const {
        const auto state = service.project(id);
        return state ? std::string(state->content.begin(), state->content.end()) : "";
    }
    /// How many requests had the method and a target that begins with the text.
    std::size_t sent(const std::string& method, const std::string& target) const {
        std::size_t n = 0;
        for (const auto& seen : service.requests()) {
            n += seen.method == method && seen.target.starts_with(target) ? 1 : 0;
        }
        return n;
    }
    /// Runs an operation that calls back with a value, and waits for the value.
    template <class Value, class Start> Value awaitValue(Start start) {
        std::optional<Value> value;
        start([&](Value result) { value = std::move(result); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return value.has_value(); }, 60'000));
        return value.value_or(Value{});
    }
};

inline const std::string projects = "/v1/cloud/projects";

/// A download answer of the service with that content text, for scripting corrupt content.
inline std::string contentAnswer(const std::string& id, const std::string& content) {
    const nlohmann::json answer = {{"project",
                                    {{"id", id},
                                     {"name", "Semafor"},
                                     {"profile", "Braxo-P"},
                                     {"revision", 1},
                                     {"size", 2},
                                     {"createdAt", "2026-02-03T13:00:00Z"},
                                     {"updatedAt", "2026-02-03T13:00:00Z"}}},
                                   {"content", content}};
    return answer.dump();
}

} // namespace tarvik::test
