/*
 * Exercises the extension store and the saved blocks of TarvikIDClient against the same kind of
 * recording test service. Tests that use the fixture start with two packages and one account, call
 * the client, and compare the request sent with the state the service reports afterwards. Saved
 * blocks carry a revision that each update must name, so later steps depend on the revisions left
 * by earlier ones. A second client with a recording transport shows which size limit goes with
 * which request, and decoding rules are checked directly on JSON text.
 */
#include "Base64.h"
#include "ServiceTestSupport.h"
#include "service/AccountRecords.h"
#include "service/StoreRecords.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Client = TarvikIDClient;

// Builds a complete package whose library is valid base64, so that libraryData() has something to
// return. Tests that need a broken one change or cut a copy.
nlohmann::json package(const std::string& id) {
    return {{"manifest",
             {{"id", id},
              {"version", "1.0"},
              {"title", "Cutebot"},
              {"summary", "s"},
              {"description", "d"},
              {"publisher", "p"},
              {"profiles", nlohmann::json::array()},
              {"minApp", "0.1"},
              {"blocks", {"Motor"}}}},
            {"examples", nlohmann::json::array()},
            {"library", base64Encode(std::string_view("<QVN_PROJ/>"))}};
}

// "cutebot-pro" comes first both in the order added and in the alphabet, and the tests rely on it
// being item 0 of a listing.
struct Store : test::ServiceFixture {
    Client::Auth auth;
    Store() {
        service.addStorePackage(package("cutebot-pro"));
        service.addStorePackage(package("sensors"));
        auth = newAccountBearer("zak@skola.cz", "Žák");
    }
};

TEST(TarvikIDClientStoreTest, StoreListsInstallsAndDelivers) {
    Store f;
    const Client::StoreListing listing = f.client.listStore(f.auth);
    ASSERT_EQ(listing.items.size(), 2u);
    EXPECT_FALSE(listing.items[0].installed);
    EXPECT_EQ(f.service.lastRequest().target, "/v1/store");
    EXPECT_EQ(f.service.lastRequest().header("Accept"), "application/json");

    // Installing and uninstalling both answer with the whole listing, so the new state is read
    // from the reply without another request.
    const Client::StoreListing installed = f.client.installExtension("cutebot-pro", f.auth);
    EXPECT_EQ(f.service.lastRequest().method, "PUT");
    EXPECT_EQ(f.service.lastRequest().target, "/v1/store/cutebot-pro");
    EXPECT_TRUE(f.service.lastRequest().body.empty());
    // No body is sent, so no content type may be announced either.
    EXPECT_FALSE(f.service.lastRequest().header("Content-Type"));
    ASSERT_EQ(installed.items.size(), 2u);
    EXPECT_TRUE(installed.items[0].installed);
    EXPECT_FALSE(installed.items[1].installed);

    const ExtensionPackage content = f.client.storeContent("cutebot-pro", f.auth);
    EXPECT_EQ(f.service.lastRequest().target, "/v1/store/cutebot-pro/content");
    EXPECT_EQ(content.manifest.id, "cutebot-pro");
    EXPECT_TRUE(content.libraryData());

    const Client::StoreListing removed = f.client.uninstallExtension("cutebot-pro", f.auth);
    EXPECT_EQ(f.service.lastRequest().method, "DELETE");
    EXPECT_FALSE(removed.items[0].installed);

    // An extension package, like the listings, is refused past 16 MiB before it is parsed.
    const auto recorder = std::make_shared<test::LimitRecorder>();
    const Client limited(f.service.baseURL(), recorder, "linux/0.1", f.clock);
    limited.storeContent("cutebot-pro", f.auth);
    limited.listStore(f.auth);
    EXPECT_EQ(recorder->limits.at("GET /v1/store/cutebot-pro/content"), Client::maxAnswerBytes);
    EXPECT_EQ(recorder->limits.at("GET /v1/store"), Client::maxAnswerBytes);
}

// A listing or package far larger than any real one is refused before it is parsed.
TEST(TarvikIDClientStoreTest, AnswersOverTheBoundAreRefused) {
    Store f;
    nlohmann::json huge = package("cutebot-pro");
    // The library alone fills the bound, and the surrounding JSON pushes the document over it.
    huge["library"] = std::string(ExtensionPackage::maxDocumentBytes, 'A');
    // The same body serves both calls although it is no listing: the size has to be judged first,
    // otherwise listStore would report a decoding error instead of tooLarge.
    for (const auto& call : {std::function<void()>([&] { f.client.storeContent("x", f.auth); }),
                             std::function<void()>([&] { f.client.listStore(f.auth); })}) {
        f.service.scriptNext({.status = 200, .body = huge.dump()});
        try {
            call();
            ADD_FAILURE() << "an answer over the bound was taken";
        } catch (const TarvikIDError& error) {
            EXPECT_EQ(error, TarvikIDError::tooLarge());
        }
    }
}

TEST(TarvikIDClientStoreTest, StoreIdsOutsideTheirFormAreNeverSent) {
    Store f;
    // Status 0 shows that the client raised the error itself, before there was any HTTP answer.
    const TarvikIDError invalid{0, "invalid_id", "Neplatný identifikátor rozšíření."};
    // The ids would climb out of the store path, add a segment or a query, or break the form with
    // a capital, a space or no characters at all.
    for (const char* id : {"../cloud/blocks/X", "Cutebot", "a/b", "a?b=1", "", "x y"}) {
        for (const auto& callOf :
             {std::function<void()>([&] { f.client.installExtension(id, f.auth); }),
              std::function<void()>([&] { f.client.uninstallExtension(id, f.auth); }),
              std::function<void()>([&] { f.client.storeContent(id, f.auth); })}) {
            try {
                callOf();
                ADD_FAILURE() << id;
            } catch (const TarvikIDError& error) {
                EXPECT_EQ(error, invalid) << id;
            }
        }
    }
    // Checked once after all ids and calls, so a single request that slipped out would fail the
    // test.
    EXPECT_TRUE(f.service.requests().empty());
}

TEST(TarvikIDClientStoreTest, BlocksAreCreatedUpdatedDownloadedAndDeleted) {
    Store f;
    const std::string packageBytes = "<QVN_PROJ><PAGES/></QVN_PROJ>";
    const Client::SavedBlock created =
        f.client.createBlock("Čítač", "macro", "a → q", "Braxo-P", packageBytes, f.auth);
    const auto createBody = f.service.lastRequest().json();
    // Compared as raw text: the order of the members is fixed, non-ASCII names stay unescaped, and
    // the content travels as base64.
    EXPECT_EQ(f.service.lastRequest().body,
              R"({"name":"Čítač","kind":"macro","summary":"a → q","profile":"Braxo-P",)"
              R"("content":")" +
                  base64Encode(packageBytes) + R"("})");
    EXPECT_EQ(f.service.lastRequest().header("Content-Type"), "application/json");
    EXPECT_FALSE(createBody.contains("baseRevision"));
    EXPECT_EQ(created.revision, 1);

    // An absent name means "keep the old one", and its key is left out of the body. The 1 is the
    // revision this change is based on; it matches the stored one, so the block moves to revision
    // 2. The added space makes the new content differ from the first.
    const Client::SavedBlock updated = f.client.updateBlock(
        created.id, std::nullopt, "a, b → q", "Braxo-P", packageBytes + " ", 1, f.auth);
    const nlohmann::json updateBody = f.service.lastRequest().json();
    std::vector<std::string> keys;
    for (const auto& [key, value] : updateBody.items()) {
        keys.push_back(key);
    }
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"baseRevision", "content", "profile", "summary"}));
    EXPECT_EQ(f.service.lastRequest().method, "PUT");
    EXPECT_EQ(f.service.lastRequest().target, "/v1/cloud/blocks/" + created.id);
    EXPECT_EQ(updated.revision, 2);

    // A second block at revision 1, needed for the name clash below.
    const std::string other =
        f.client.createBlock("Jiný", "custom", " → ", "", packageBytes, f.auth).id;
    const auto failWith = [&](const std::string& code, const auto& call) {
        try {
            call();
            ADD_FAILURE() << code;
        } catch (const TarvikIDError& error) {
            EXPECT_EQ(error.code, code);
        }
    };
    // The block is at revision 2 by now, so a change based on 1 is stale and must not overwrite
    // it.
    failWith("conflict", [&] {
        f.client.updateBlock(created.id, std::nullopt, "s", "p", packageBytes, 1, f.auth);
    });
    // The base revision is right for this block, so the name already taken by the first one is the
    // only reason left to refuse.
    failWith("name_taken", [&] {
        f.client.updateBlock(other, std::string("Čítač"), "s", "p", packageBytes, 1, f.auth);
    });

    const Client::SavedBlockListing listing = f.client.listBlocks(f.auth);
    EXPECT_EQ(listing.blocks.size(), 2u);
    const Client::SavedBlockContent content = f.client.downloadBlock(created.id, f.auth);
    {
        // A saved block carries project content: it may be as large.
        const auto recorder = std::make_shared<test::LimitRecorder>();
        // Built on the same service so that the block created above can be fetched; a download
        // gets the larger content limit while the listing keeps the ordinary one.
        const Client limited(f.service.baseURL(), recorder, "linux/0.1", f.clock);
        limited.downloadBlock(created.id, f.auth);
        limited.listBlocks(f.auth);
        EXPECT_EQ(recorder->limits.at("GET /v1/cloud/blocks/" + created.id),
                  Client::maxContentAnswerBytes);
        EXPECT_EQ(recorder->limits.at("GET /v1/cloud/blocks"), Client::maxAnswerBytes);
    }
    const auto data = content.data();
    ASSERT_TRUE(data);
    // The trailing space proves that the updated content came back and not the one first stored.
    EXPECT_EQ(std::string(data->begin(), data->end()), packageBytes + " ");
    EXPECT_EQ(content.block, f.client.listBlocks(f.auth).blocks[0]);

    f.client.deleteBlock(created.id, f.auth); // the service answers with text
    EXPECT_EQ(f.service.lastRequest().method, "DELETE");
    EXPECT_EQ(f.client.listBlocks(f.auth).blocks.size(), 1u);
    // The id does not have the form of a block id, so the call is expected to throw.
    EXPECT_THROW(f.client.downloadBlock("../cloud/blocks/X", f.auth), TarvikIDError);
}

TEST(TarvikIDClientStoreTest, DecodingCases) {
    const std::string block = R"({"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","name":"n",
        "kind":"macro","summary":"s","profile":"","revision":1,"size":2,
        "createdAt":"2024-09-01T08:00:00Z","updatedAt":"2024-09-01T08:00:00Z"})";
    // Runs the decoder at once and returns whether it succeeded. The table below therefore stores
    // finished results, and an exception other than a decoding error escapes while the table is
    // being built.
    const auto reads = [](const auto& decode) {
        try {
            decode();
            return true;
        } catch (const TarvikIDDecodingError&) {
            return false;
        }
    };
    struct Case {
        const char* name;
        bool read;
        bool ok;
    } const cases[] = {
        {"listing with other members", reads([&] {
             Client::decode<Client::SavedBlockListing>(R"({"blocks":[)" + block +
                                                       R"(],"total":1})");
         }),
         true},
        {"listing without blocks",
         reads([&] { Client::decode<Client::SavedBlockListing>(R"({"total":0})"); }), false},
        {"empty download", reads([&] { Client::decode<Client::SavedBlockContent>(""); }), false},
        {"store item without installed", reads([&] {
             // The manifest is complete, so the missing "installed" is the only thing that can
             // make the item unreadable.
             Client::decode<Client::StoreListing>(R"({"items":[{"manifest":)" +
                                                  package("x")["manifest"].dump() + "}]}");
         }),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read, c.ok) << c.name;
    }
    // Bad base64 does not spoil the record: decoding succeeds and only data() comes back empty, so
    // callers must check it before use. The id, given in lower case, is held in upper case.
    const auto content = Client::decode<Client::SavedBlockContent>(R"({"block":)" + block +
                                                                   R"(,"content":"not base64!"})");
    EXPECT_FALSE(content.data());
    EXPECT_EQ(content.block.id, "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
}

TEST(TarvikIDClientStoreTest, DeletingABlockIgnoresTheAnswerBody) {
    Store f;
    const std::string id = f.client.createBlock("A", "macro", " → ", "", "<QVN_PROJ/>", f.auth).id;
    // The same id can be deleted in each round because the answer is scripted. Status 200 alone
    // means success, even with an empty body or one that is not JSON.
    for (const char* body : {"", "{}", "<html>", "null"}) {
        f.service.scriptNext({.status = 200, .body = body});
        EXPECT_NO_THROW(f.client.deleteBlock(id, f.auth)) << body;
    }
}

} // namespace
} // namespace tarvik
