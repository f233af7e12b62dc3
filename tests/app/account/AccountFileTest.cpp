/*
 * Tests how an account record is split between a file in the data folder and a secret store, and
 * what is left when one of the two fails. The fixture's tests save and load directly, over a
 * temporary data folder and secrets in memory. The last test signs a whole session in at the test
 * service and then makes a second one over the same folder and secrets.
 */
#include "account/AccountFile.h"

#include "AccountTestSupport.h"
#include "core/service/ServiceTestSupport.h"
#include "service/TarvikIDSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

const std::string kRecord =
    R"({"refreshToken":"refresh-secret","profile":{"id":"P"},"lastSync":"2027-01-01T00:00:00Z",)"
    R"("deviceKey":"AAEC"})";

// The mask drops the file type bits, so folders and files both compare with a plain octal value.
unsigned rights(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

struct AccountFileFixture : ::testing::Test {
    // Declared first, so the data folder is redirected before the file object is made and until
    // after it is gone.
    test::TemporaryDataHome home;
    std::shared_ptr<test::MemorySecretStore> secrets = std::make_shared<test::MemorySecretStore>();
    AccountFile file{secrets};
};

TEST_F(AccountFileFixture, FirstSaveIsPrivateAndKeepsSecretsOutOfTheFile) {
    const fs::path folder = fs::path(home.path().toStdString()) / "Tarvik";
    ASSERT_FALSE(fs::exists(folder));
    file.save(kRecord);

    EXPECT_EQ(AccountFile::url(), folder / "account.json");
    EXPECT_EQ(rights(folder), 0700u);
    EXPECT_EQ(rights(AccountFile::url()), 0600u);
    // Exactly one name: a helper file left behind by the save would fail here.
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"account.json"});

    const std::string onDisk = fileText(AccountFile::url());
    EXPECT_EQ(onDisk.find("refresh-secret"), std::string::npos);
    EXPECT_EQ(onDisk.find("deviceKey"), std::string::npos);
    EXPECT_NE(onDisk.find("lastSync"), std::string::npos);
    EXPECT_NE(secrets->values.at("account").find("refresh-secret"), std::string::npos);

    const auto loaded = file.load();
    ASSERT_TRUE(loaded);
    // Compared as parsed JSON, because the joined record may have its keys in another order than
    // the saved text.
    EXPECT_EQ(nlohmann::json::parse(*loaded), nlohmann::json::parse(kRecord));
}

TEST_F(AccountFileFixture, RemovingForgetsFileAndSecretAndNeverFails) {
    file.save(std::nullopt); // nothing there yet
    EXPECT_FALSE(file.load());
    file.save(kRecord);
    file.save(std::nullopt);
    EXPECT_FALSE(fs::exists(AccountFile::url()));
    EXPECT_TRUE(secrets->values.empty());
    EXPECT_FALSE(file.load());
}

// An empty string is a value of its own here and comes back as one, unlike nullopt, which removes
// the record.
TEST_F(AccountFileFixture, BytesOtherThanARecordPassUnchanged) {
    for (const std::string bytes : {"", "[1,2]", "not json"}) {
        file.save(bytes);
        EXPECT_EQ(file.load(), bytes);
    }
    EXPECT_TRUE(secrets->values.empty());
}

TEST_F(AccountFileFixture, WithoutSecretServiceNothingIsKept) {
    // Saved once while the store works, so there is an old file that the second save has to
    // remove.
    file.save(kRecord);
    secrets->available = false;
    file.save(kRecord);
    EXPECT_FALSE(fs::exists(AccountFile::url()));
    EXPECT_FALSE(file.load());
}

TEST_F(AccountFileFixture, FailedWriteKeepsWhatWasThere) {
    // A data folder that is a regular file stops even a root process.
    const fs::path folder = fs::path(home.path().toStdString()) / "Tarvik";
    std::ofstream(folder) << "old";
    file.save(kRecord);
    EXPECT_EQ(fileText(folder), "old");
    EXPECT_FALSE(file.load());
    // The blocking file has to go first, since the next save needs a folder of the same name.
    fs::remove(folder);

    if (::geteuid() == 0) {
        return; // rights do not stop root
    }
    file.save(kRecord);
    const std::string before = fileText(AccountFile::url());
    // The folder can still be read but takes no new entries. The account file itself stays
    // writable, so a save that wrote straight into it would succeed and change the text compared
    // below.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    file.save(R"({"refreshToken":"other","profile":{}})");
    // The rights come back before the test ends, or the temporary folder could not be emptied.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(fileText(AccountFile::url()), before);
}

TEST(AccountFileSessionTest, SignedInSessionSurvivesARestartWithoutARequest) {
    test::TemporaryDataHome home;
    test::ServiceFixture f;
    f.service.addAccount("zak@skola.cz", "heslo", "Žák");
    const auto secrets = std::make_shared<test::MemorySecretStore>();
    const TarvikIDClient::Device device{"install-1", "Počítač", "linux", "0.1", std::nullopt};
    const auto clock = [] { return std::chrono::system_clock::now(); };
    {
        // This session ends with the block, so the second one can know only what the folder and
        // the secrets hold.
        TarvikIDSession session(f.client, std::make_shared<AccountFile>(secrets), device,
                                DeviceKeyFactory::platform(), clock);
        session.signIn("zak@skola.cz", "heslo");
    }
    const std::string onDisk = fileText(AccountFile::url());
    EXPECT_EQ(onDisk.find("refresh-"), std::string::npos);
    EXPECT_NE(onDisk.find("zak@skola.cz"), std::string::npos);

    // Cleared after the sign-in, so the last check sees only the second session's requests.
    f.service.clearRequests();
    TarvikIDSession restarted(f.client, std::make_shared<AccountFile>(secrets), device,
                              DeviceKeyFactory::platform(), clock);
    ASSERT_TRUE(restarted.initialSnapshot().isSignedIn());
    EXPECT_EQ(restarted.initialSnapshot().profile->email, "zak@skola.cz");
    EXPECT_TRUE(f.service.requests().empty());
}

} // namespace
} // namespace tarvik
