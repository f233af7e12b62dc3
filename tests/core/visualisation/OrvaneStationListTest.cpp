/*
 * Covers the list of stations kept in a visualisation document: reading it into a map by id,
 * turning the stored file text into a path and back, and appending a station. Reading skips what
 * it cannot use, while appending works on the document text, keeps foreign entries and returns
 * nothing when the text is no JSON object. The path functions take the document's folder as an
 * optional, because an unsaved document has none.
 */
#include "visualisation/OrvaneStationList.h"

#include "visualisation/OrvaneJson.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Entries = std::map<std::string, OrvaneStationEntry>;

// The first three cases show that text without content, a root that is no object and a stations
// member that is no array all give an empty map instead of an error.
TEST(OrvaneStationListTest, ReadsTheListLeniently) {
    const struct Case {
        const char* text;
        Entries expected;
    } cases[] = {
        {"", {}},
        {"[1,2]", {}},
        {R"({"stations":{"id":"a","file":"a.jzt"}})", {}},
        {R"({"stations":[{"id":"a","file":"a.jzt","name":"Kotel"}]})", {{"a", {"Kotel", "a.jzt"}}}},
        // A missing or mistyped name is the id; entries without a text id or file are skipped.
        {R"({"stations":[{"id":"a","file":"a.jzt","name":7},{"file":"b.jzt"},{"id":"c"},
            {"id":3,"file":"d.jzt"},"e",null]})",
         {{"a", {"a", "a.jzt"}}}},
        // The later entry of one id counts.
        {R"({"stations":[{"id":"a","file":"1.jzt"},{"id":"a","file":"2.jzt","name":"B"}]})",
         {{"a", {"B", "2.jzt"}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvaneStationList::read(c.text), c.expected) << c.text;
    }
}

// A relative text is joined to the folder, while an absolute one is used as it stands, with or
// without a folder.
TEST(OrvaneStationListTest, ResolvesAgainstTheDocumentsFolder) {
    const std::filesystem::path folder("/home/zak/projekty");
    EXPECT_EQ(OrvaneStationList::resolve("kotel/k.jzt", folder),
              std::filesystem::path("/home/zak/projekty/kotel/k.jzt"));
    EXPECT_EQ(OrvaneStationList::resolve("/srv/k.jzt", folder),
              std::filesystem::path("/srv/k.jzt"));
    EXPECT_EQ(OrvaneStationList::resolve("/srv/k.jzt", std::nullopt),
              std::filesystem::path("/srv/k.jzt"));
    EXPECT_EQ(OrvaneStationList::resolve("k.jzt", std::nullopt), std::nullopt)
        << "an unsaved document loads only absolute files";
}

TEST(OrvaneStationListTest, StoresChosenFilesBelowTheFolderRelative) {
    const std::filesystem::path folder("/home/zak/projekty");
    const struct Case {
        const char* chosen;
        std::optional<std::filesystem::path> folder;
        const char* stored;
    } cases[] = {
        {"/home/zak/projekty/kotle/k.jzt", folder, "kotle/k.jzt"},
        {"/home/zak/projekty/k.jzt", std::filesystem::path("/home/zak/projekty/"), "k.jzt"},
        {"/home/zak/projekty2/k.jzt", folder, "/home/zak/projekty2/k.jzt"},
        {"/srv/k.jzt", folder, "/srv/k.jzt"},
        {"/home/zak/projekty/k.jzt", std::nullopt, "/home/zak/projekty/k.jzt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvaneStationList::fileText(c.chosen, c.folder), c.stored) << c.chosen;
    }
}

// The ids of the stations of a written document, in list order.
std::vector<std::string> ids(const std::optional<std::string>& text) {
    std::vector<std::string> found;
    const nlohmann::json document = OrvaneJson::object(text.value_or(""));
    for (const nlohmann::json& station : document.value("stations", nlohmann::json::array())) {
        // A "-" stands for an entry that is no object and "?" for an object without an id, so the
        // result keeps one item per entry. An id that is not text would make value() throw.
        found.push_back(station.is_object() ? station.value("id", std::string("?")) : "-");
    }
    return found;
}

// The expected numbers fit a count that starts at the number of entries plus 2 and moves on while
// the id is taken. An empty list gives s2; a list holding only s3 starts at 1 + 2 = 3, finds it
// taken and gives s4.
TEST(OrvaneStationListTest, NewStationsCountTheirIdsPastTheTakenOnes) {
    std::optional<std::string> text =
        OrvaneStationList::withStation(std::nullopt, "Kotel", "k.jzt");
    text = OrvaneStationList::withStation(*text, "Čerpadlo", "/srv/c.jzt");
    EXPECT_EQ(ids(text), (std::vector<std::string>{"s2", "s3"}));
    const nlohmann::json second = OrvaneJson::object(*text)["stations"][1];
    EXPECT_EQ(second, (nlohmann::json{{"id", "s3"}, {"name", "Čerpadlo"}, {"file", "/srv/c.jzt"}}));

    EXPECT_EQ(
        ids(OrvaneStationList::withStation(R"({"stations":[{"id":"s3","file":"a"}]})", "B", "b")),
        (std::vector<std::string>{"s3", "s4"}));
    // An entry of another shape is kept and counted.
    EXPECT_EQ(ids(OrvaneStationList::withStation(R"({"pages":[],"stations":[7]})", "B", "b")),
              (std::vector<std::string>{"-", "s3"}));
    // A stations member that is no array is replaced by a new list, whereas a document that is no
    // object is refused as a whole below.
    EXPECT_EQ(ids(OrvaneStationList::withStation(R"({"stations":"x"})", "B", "b")),
              (std::vector<std::string>{"s2"}));
    EXPECT_EQ(OrvaneStationList::withStation("[]", "B", "b"), std::nullopt);
    EXPECT_EQ(OrvaneStationList::withStation("{", "B", "b"), std::nullopt);
}

} // namespace
} // namespace tarvik
