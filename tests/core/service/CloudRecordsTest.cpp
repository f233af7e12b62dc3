/*
 * Decodes the cloud project records of `TarvikIDClient` from JSON and checks the rules built on
 * them: roles, equality, content decoding and the bodies sent back. Most inputs grow from one
 * unfinished JSON object, `kProject`, to which a test appends extra members and the closing brace.
 * Optional members may be missing or null when read, and are left out when written.
 */
#include "service/CloudRecords.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Client = TarvikIDClient;

// Lacks its closing brace on purpose. Code that uses it appends further members, each starting
// with a comma, and then the brace.
const std::string kProject = R"({"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","name":"Semafor",
    "profile":"Braxo-P","revision":3,"size":120,"createdAt":"2024-09-01T08:00:00Z",
    "updatedAt":"2024-09-02T08:00:00Z")";

// `extra` is either empty or starts with a comma, as in `,"role":"edit"`; otherwise the joined
// text is not valid JSON and `parse` throws.
nlohmann::json project(const std::string& extra = "") {
    return nlohmann::json::parse(kProject + extra + "}");
}

// An exception other than the decoding error is not caught and fails the test, so malformed JSON
// has to surface as that type too.
template <class T> bool reads(const std::string& text) {
    try {
        Client::decode<T>(text);
        return true;
    } catch (const TarvikIDDecodingError&) {
        return false;
    }
}

TEST(CloudRecordsTest, ReadsProjectsListingsAndTheirFailures) {
    // Closes the project and the array but stops after the `quota` key, so each case supplies the
    // quota object and the final brace.
    const std::string listing = R"({"projects":[)" + kProject + R"(}],"quota":)";
    // The actual result comes before the expected one here. The empty answer is the case with no
    // JSON at all, and it must fail in the same way as a wrong member type.
    struct Case {
        const char* name;
        bool read;
        bool ok;
    } const cases[] = {
        {"listing",
         reads<Client::CloudListing>(listing +
                                     R"({"projects":1,"bytes":120,"trashDays":30,"extra":1}})"),
         true},
        {"quota without trashDays",
         reads<Client::CloudListing>(listing + R"({"projects":1,"bytes":120}})"), false},
        {"fractional seconds",
         reads<Client::CloudProject>(kProject + R"(,"openedAt":"2024-09-02T08:00:00.123Z"})"),
         false},
        {"revision as text",
         reads<Client::CloudProject>(R"({"id":"3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B","name":"x",
            "profile":"p","revision":"3","size":1,"createdAt":"2024-09-01T08:00:00Z",
            "updatedAt":"2024-09-01T08:00:00Z"})"),
         false},
        {"null optionals", reads<Client::CloudProject>(kProject + R"(,"role":null,"folder":null,
            "favorite":null,"color":null})"),
         true},
        {"member", reads<Client::CloudMember>(R"({"email":"a@b.cz","role":"read","active":false,
            "invitedAt":"2024-09-01T08:00:00+02:00"})"),
         true},
        {"member without active", reads<Client::CloudMember>(R"({"email":"a@b.cz","role":"read",
            "invitedAt":"2024-09-01T08:00:00Z"})"),
         false},
        {"version", reads<Client::CloudVersion>(R"({"revision":2,"createdAt":"2024-09-01T08:00:00Z",
            "size":10})"),
         true},
        {"changes", reads<Client::CloudChanges>(R"({"cursor":"c1","changed":true})"), true},
        {"changes with a number cursor",
         reads<Client::CloudChanges>(R"({"cursor":1,"changed":true})"), false},
        {"empty content answer", reads<Client::CloudContent>(""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read, c.ok) << c.name;
    }
}

TEST(CloudRecordsTest, RolesAndIdentifiers) {
    const Client::CloudProject noRole = Client::CloudProject::fromJson(project());
    const Client::CloudProject nullRole =
        Client::CloudProject::fromJson(project(R"(,"role":null)"));
    const Client::CloudProject edit = Client::CloudProject::fromJson(project(R"(,"role":"edit")"));
    const Client::CloudProject read = Client::CloudProject::fromJson(project(R"(,"role":"read")"));
    // A project without a role belongs to the user, and a null role means the same. With `edit`
    // the user is neither owner nor restricted, and with `read` the project is read-only.
    for (const auto* p : {&noRole, &nullRole}) {
        EXPECT_TRUE(p->isOwner());
        EXPECT_FALSE(p->isReadOnly());
    }
    EXPECT_FALSE(edit.isOwner());
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_TRUE(read.isReadOnly());
    EXPECT_EQ(noRole, nullRole);
    EXPECT_EQ(noRole.id, "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    nlohmann::json upper = project();
    upper["id"] = "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B";
    // The fixture has the id in lower case. Both spellings are normalised on reading, so the
    // records compare equal.
    EXPECT_EQ(Client::CloudProject::fromJson(upper), noRole);
}

TEST(CloudRecordsTest, ContentDecodesStrictly) {
    // The 16 Base64 characters end in one padding sign and so decode to 11 bytes, the length of
    // `<QVN_PROJ/>`.
    Client::CloudContent content{Client::CloudProject::fromJson(project()), "PFFWTl9QUk9KLz4="};
    const auto data = content.data();
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "<QVN_PROJ/>");
    // The same data with a line break inside. Many decoders skip white space, but this one must
    // give no value.
    content.content = "PFFWTl9QUk9K\nLz4=";
    EXPECT_FALSE(content.data());
}

TEST(CloudRecordsTest, WrittenBodiesLeaveOutWhatIsNotSet) {
    // Members without a value are omitted, not sent as null. A zero or a false is still a value:
    // colour 0 is written below, and a change with nothing set becomes an empty object.
    EXPECT_EQ((Client::CloudUpload{"Nový", "QQ==", std::nullopt}.toJson().dump()),
              R"({"name":"Nový","content":"QQ=="})");
    EXPECT_EQ((Client::CloudUpload{std::nullopt, "QQ==", 4}.toJson().dump()),
              R"({"content":"QQ==","baseRevision":4})");
    EXPECT_EQ((Client::CloudChange{std::nullopt, true, std::nullopt}.toJson().dump()),
              R"({"favorite":true})");
    EXPECT_EQ((Client::CloudChange{"Škola/8.A", std::nullopt, 0}.toJson().dump()),
              R"({"folder":"Škola/8.A","color":0})");
    EXPECT_EQ(Client::CloudChange{}.toJson().dump(), "{}");
}

} // namespace
} // namespace tarvik
