/*
 * Round-trips values through the desktop keyring: a written value reads back byte for byte, a
 * removed key reads as empty, and two stores with different service names keep separate items
 * under one key. Without TARVIK_KEYRING_TEST both tests skip before they touch a store.
 */
#include "shell/KeychainSecretStore.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Needs a running secret service: tests/support/with-keyring.sh runs this in a D-Bus session
// of its own with a fresh, unlocked keyring.
TEST(KeychainSecretStoreTest, WritesReadsAndRemovesInTheDesktopKeyring) {
    if (qEnvironmentVariableIsEmpty("TARVIK_KEYRING_TEST")) {
        GTEST_SKIP() << "no secret service session";
    }
    KeychainSecretStore store;
    const QString key = QStringLiteral("keyring-test");
    // The explicit length is needed because the literal holds a zero byte after the r. Built
    // without it, the string would end there at 18 characters; 20 takes in the zero and the x.
    const std::string value = std::string("{\"refreshToken\":\"r\0x\"}", 20);
    ASSERT_TRUE(store.write(key, value));
    EXPECT_EQ(store.read(key), value);
    store.remove(key);
    EXPECT_FALSE(store.read(key));
}

TEST(KeychainSecretStoreTest, StoresOfTwoServicesKeepTheirOwnItems) {
    if (qEnvironmentVariableIsEmpty("TARVIK_KEYRING_TEST")) {
        GTEST_SKIP() << "no secret service session";
    }
    KeychainSecretStore tarvik;
    KeychainSecretStore older(QStringLiteral("holtwane.Tarvik.gemini"));
    const QString key = QStringLiteral("apiKey");
    ASSERT_TRUE(tarvik.write(key, "ours"));
    ASSERT_TRUE(older.write(key, "theirs"));
    older.remove(key);
    EXPECT_FALSE(older.read(key));
    EXPECT_EQ(tarvik.read(key), "ours");
    tarvik.remove(key);
}

} // namespace
} // namespace tarvik
