/*
 * Checks which proxy address a launch argument may set, and that an install ID is made once and
 * then read back from the settings. Each test gives its SettingsStore a file of its own and
 * removes it at the end; a second store on the same path plays the next launch.
 */
#include "ai/TarvikAI.h"

#include "settings/LaunchArguments.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tarvik {
namespace {

// The process id keeps test runs going on at the same time apart; within one process the names
// must differ.
std::filesystem::path settingsFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string(name) + "-" + std::to_string(::getpid()) + ".json");
}

TEST(TarvikAITest, ProxyBaseTakesOnlyHttpsOrLoopback) {
    const auto file = settingsFile("tarvik-ai-base");
    SettingsStore settings(file);
    EXPECT_EQ(TarvikAI::proxyBaseURL(settings), "https://id.tarvik.cz/v1beta");
    const struct {
        const char* value;
        const char* base;
    } cases[] = {
        {"http://127.0.0.1:9000/v1beta", "http://127.0.0.1:9000/v1beta"},
        {"https://proxy.example/v1beta", "https://proxy.example/v1beta"},
        {"http://evil.test/v1beta", "https://id.tarvik.cz/v1beta"},
        {"file:///etc/passwd", "https://id.tarvik.cz/v1beta"},
    };
    // One store serves the whole table, so the plain http case right after an accepted https one
    // shows that a refused value falls back to the default, not to the previous address.
    for (const auto& c : cases) {
        settings.setLaunchArguments(
            LaunchArguments::parse({"tarvik", "-TarvikAIBaseURL", c.value}));
        EXPECT_EQ(TarvikAI::proxyBaseURL(settings), c.base) << c.value;
    }
    std::filesystem::remove(file);
}

TEST(TarvikAITest, InstallIDIsMadeOnceAndKept) {
    const auto file = settingsFile("tarvik-ai-install");
    std::string first;
    {
        // This store is gone before the next one opens the file, so the later match rests on what
        // was saved.
        SettingsStore settings(file);
        first = TarvikAI::installID(settings);
        EXPECT_EQ(first.size(), 36U);
        EXPECT_EQ(TarvikAI::installID(settings), first);
    }
    SettingsStore again(file);
    EXPECT_EQ(TarvikAI::installID(again), first) << "the next launch reads the stored one";
    again.set(TarvikAI::installIDSetting, std::string("vlastní"));
    EXPECT_EQ(TarvikAI::installID(again), "vlastní");
    std::filesystem::remove(file);
}

} // namespace
} // namespace tarvik
