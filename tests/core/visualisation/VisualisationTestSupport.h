#pragma once

#include "visualisation/OrvaneAlarmLog.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace tarvik::testing {

/// A fresh temporary folder that $XDG_DATA_HOME points at for the length of a test. The
/// per-project registries never drop an entry, so every case asks for a project ID of its own.
class VisualisationTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        m_folder = std::filesystem::temp_directory_path() /
                   ("tarvik-visualisation-" + std::to_string(getpid()) + "-" +
                    std::to_string(counter++));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        const char* saved = std::getenv("XDG_DATA_HOME");
        m_hadXdg = saved != nullptr;
        m_savedXdg = saved ? saved : "";
        setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    }
    void TearDown() override {
        m_hadXdg ? setenv("XDG_DATA_HOME", m_savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    /// A project ID no other case of this process uses.
    static std::string freshProjectID() {
        static std::atomic<int> counter{0};
        return "7E0D5C1A-0000-4000-8000-" + std::to_string(100000000000 + getpid() * 1000 +
                                                           counter++);
    }

    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// A report generator writing into the test's folder, with its own alarm log there, in
    /// Prague's time zone.
    std::shared_ptr<OrvaneReports> pragueReports(std::shared_ptr<OrvaneAudit> audit) const {
        auto generator = std::make_shared<OrvaneReports>(
            m_folder / "reports", nullptr, std::move(audit),
            std::make_shared<OrvaneAlarmLog>(m_folder / "alarms.jsonl"));
        generator->setTimeZone("Europe/Prague");
        return generator;
    }

    std::filesystem::path m_folder;

private:
    bool m_hadXdg = false;
    std::string m_savedXdg;
};

} // namespace tarvik::testing
