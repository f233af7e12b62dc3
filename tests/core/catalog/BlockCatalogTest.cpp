/*
 * Checks the block catalogue: reading its JSON resource, looking blocks up, grouping them,
 * reporting damaged input and completing the pin groups of a project. Most tests build their own
 * catalogue from the small fixture text and share nothing. The process-wide catalogue is created
 * once and then kept, together with its registered templates, extension source and load hook, so
 * the tests that touch it run their bodies in a child process. There the resource folder has to be
 * set, and templates registered, before the shared catalogue is first asked for.
 */
#include "catalog/BlockCatalog.h"

#include "CatalogFixture.h"
#include "Resources.h"
#include "catalog/ResourceError.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tarvik {
namespace {

// GUIDs of the And and Div blocks in the fixture. They are written in upper case, the form in
// which the catalogue keeps its keys.
constexpr const char* andGuid = "{0A000000-0000-5000-8000-0000000000A1}";
constexpr const char* divGuid = "{0A000000-0000-5000-8000-0000000000B2}";

// Makes the smallest definition the lookups need, with no pins and no code. An empty category
// keeps a block out of the groups.
BlockDef namedDef(std::string guid, std::string type, std::string category = "") {
    BlockDef def;
    def.guid = std::move(guid);
    def.type = std::move(type);
    def.category = std::move(category);
    return def;
}

/// An extension library stand-in.
class FakeExtensions : public ExtensionSource {
public:
    // Lookups hand out pointers into this vector, so a test must not change it while it still
    // holds one.
    std::vector<BlockDef> blocks;

    const std::vector<BlockDef>& defs() const override { return blocks; }
    // Compares letter for letter. A lookup in lower case therefore succeeds through the catalogue
    // only if the catalogue has turned the GUID into upper case before asking here.
    const BlockDef* definition(std::string_view guid) const override {
        for (const BlockDef& def : blocks) {
            if (def.guid == guid) {
                return &def;
            }
        }
        return nullptr;
    }
};

TEST(BlockCatalogTest, ReadsTheResourceLayout) {
    BlockCatalog catalog = miniCatalog();
    // An assertion rather than an expectation, because the next line takes the first element.
    ASSERT_GE(catalog.baseBlocks().size(), 6U);
    const BlockDef& andDef = catalog.baseBlocks()[0];
    EXPECT_EQ(andDef.type, "And");
    EXPECT_EQ(andDef.title, "A zároveň");
    EXPECT_EQ(andDef.category, "Bool");
    ASSERT_EQ(andDef.attributes.size(), 1U);
    // The attribute and the variable pin's defaultCount below both say 2; the reader takes them
    // from separate places and does not derive one from the other.
    EXPECT_EQ(andDef.attributes[0], (std::pair<std::string, std::string>{"INPUT_COUNT", "2"}));
    ASSERT_EQ(andDef.pins.size(), 3U);
    EXPECT_EQ(andDef.pins[1].abbr, "X0");
    EXPECT_EQ(andDef.pins[1].kind, PinKind::input);
    EXPECT_EQ(andDef.pins[1].type, PinDataType::boolean);
    EXPECT_TRUE(andDef.pins[1].variable);
    EXPECT_EQ(andDef.pins[1].defaultCount, 2);
    EXPECT_EQ(andDef.pins[2].defaultValue, "");
    ASSERT_TRUE(andDef.code);
    EXPECT_EQ(andDef.functionId, 12); // mirrored from the layout
    EXPECT_EQ(andDef.code->functionId, 12);
    EXPECT_TRUE(andDef.code->invertable);
    ASSERT_EQ(andDef.code->pins.size(), 3U);
    EXPECT_EQ(andDef.code->pins[0].defaultValue, 1);
    EXPECT_EQ(andDef.code->pins[1].io, "var");
    EXPECT_EQ(andDef.code->pins[1].flag, 0);
    // The reader keeps a missing field apart from one set to false: this pin does not mention
    // hidden, while the next one sets it to false. The same holds for texts, where a missing list
    // and an empty one stay different.
    EXPECT_EQ(andDef.code->pins[1].hidden, std::nullopt);
    EXPECT_EQ(andDef.code->pins[2].hidden, false);
    EXPECT_FALSE(andDef.code->texts); // absent
    const BlockDef* div = catalog.block(divGuid);
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->code->texts, std::vector<std::string>()); // present and empty
    EXPECT_FALSE(catalog.block("{0A000000-0000-5000-8000-000000000107}")->code);
    EXPECT_FALSE(catalog.baseBlocks()[0].addon);
}

// Without an extension source, block and ownBlock must agree for every input, including the ones
// that find nothing. Letter case is ignored for GUIDs but not for type names, as the last line
// shows.
TEST(BlockCatalogTest, FindsOwnBlocksByGuidInAnyLetterCase) {
    BlockCatalog catalog = miniCatalog();
    struct Case {
        const char* guid;
        const char* type; // nullptr: no definition
    };
    const Case cases[] = {
        {"{0A000000-0000-5000-8000-0000000000A1}", "And"},
        {"{0a000000-0000-5000-8000-0000000000a1}", "And"},
        {"{0A000000-0000-5000-8000-0000000000b2}", "Div"},
        {"", nullptr},
        {"{0A000000-0000-5000-8000-0000000000FF}", nullptr},
        {"0A000000-0000-5000-8000-0000000000A1", nullptr}, // braces belong to the GUID
    };
    for (const Case& c : cases) {
        const BlockDef* def = catalog.block(c.guid);
        const BlockDef* own = catalog.ownBlock(c.guid);
        EXPECT_EQ(def, own) << c.guid;
        if (c.type == nullptr) {
            EXPECT_EQ(def, nullptr) << c.guid;
        } else {
            ASSERT_NE(def, nullptr) << c.guid;
            EXPECT_EQ(def->type, c.type);
        }
    }
    for (const auto& [key, def] : catalog.byGUID()) {
        EXPECT_EQ(key, def->guid); // the fixture's GUIDs are upper case already
    }
    EXPECT_EQ(catalog.blockOfType("Div"), catalog.block(divGuid));
    EXPECT_EQ(catalog.blockOfType("div"), nullptr);
}

// The catalogue looks among its own blocks first and asks the extension source only when that
// fails. The second extension block reuses the GUID of And to prove the order: the lookup still
// returns the catalogue's block.
TEST(BlockCatalogTest, AsksTheExtensionsForGuidsItDoesNotOwn) {
    FakeExtensions extensions;
    extensions.blocks = {namedDef("{E0000000-0000-5000-8000-000000000001}", "Semafor", "Ext"),
                         namedDef(andGuid, "AndFromExtension", "Ext")};
    BlockCatalog catalog = BlockCatalog::fromJson(miniBlocksText(), "mini-blocks.json");
    // The catalogue keeps only a pointer, so the source has to outlive it. Here the source is
    // declared first and is therefore destroyed last.
    catalog.setExtensionSource(&extensions);

    const BlockDef* found = catalog.block("{e0000000-0000-5000-8000-000000000001}");
    ASSERT_NE(found, nullptr);
    // Compares addresses: the result is the extension's own object and not a copy.
    EXPECT_EQ(found, &extensions.blocks[0]);
    EXPECT_EQ(catalog.ownBlock("{E0000000-0000-5000-8000-000000000001}"), nullptr);
    EXPECT_EQ(catalog.blockOfType("Semafor"), &extensions.blocks[0]);
    EXPECT_EQ(catalog.block(andGuid)->type, "And"); // own blocks win
    EXPECT_EQ(catalog.block("{E0000000-0000-5000-8000-00000000FFFF}"), nullptr);
    EXPECT_EQ(catalog.block(""), nullptr);

    std::vector<BlockDef> all = catalog.allBlocks();
    // The full list adds both extension blocks after the catalogue's own, so the block with the
    // reused GUID is present here although no lookup by GUID returns it.
    ASSERT_EQ(all.size(), catalog.baseBlocks().size() + 2);
    EXPECT_EQ(all.front().type, "And");
    EXPECT_EQ(all[all.size() - 2].type, "Semafor");
    EXPECT_EQ(all.back().type, "AndFromExtension");

    auto groups = catalog.groups();
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                            [](const BlockCatalog::Group& g) { return g.first == "Ext"; }));
}

// Categories and the blocks inside them follow the same order. Zpoždění comes before Zz because p
// is below z, and Ábel (U+00C1) before Čítač (U+010C), both after every name that starts with an
// ASCII letter.
TEST(BlockCatalogTest, GroupsSortByCodePointsAfterNormalisation) {
    std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Bool", {"And"}},
        {"Comparators", {"MCompare"}},
        {"Execution", {"SystemCmd"}},
        {"I/O", {"8xDI", "8xDO"}},
        {"Macro", {"Macro"}},
        {"Math", {"Div"}},
        // The decomposed spelling of the category joins the precomposed one; accented letters
        // sort after every ASCII letter, as code points do (no locale order).
        {"Časovače", {"Cyklus", "Zpoždění", "Zz", "Ábel", "Čítač"}},
    };
    // Reduces each definition to its type, so that a failure prints readable names instead of
    // whole definitions.
    std::vector<std::pair<std::string, std::vector<std::string>>> actual;
    for (const auto& [category, blocks] : miniCatalog().groups()) {
        std::vector<std::string> types;
        for (const BlockDef& def : blocks) {
            types.push_back(def.type);
        }
        actual.emplace_back(category, types);
    }
    EXPECT_EQ(actual, expected); // "Terminal" has no category and stays out
}

TEST(BlockCatalogTest, DamagedJsonNamesTheFileAndLine) {
    struct Case {
        const char* json;
        // Only a part of the message is compared, so several cases leave out the line number and
        // check the reason alone.
        const char* where;
    };
    // Two cases test number ranges: 1e999 is too large for a double, and the functionId 4294967296
    // is 2^32, one more than 32 unsigned bits can hold.
    const Case cases[] = {
        {"{\"version\": 1,\n \"blocks\": [\n  {\"guid\": \"{A}\", \"type\": \"X\",,}\n]}",
         "(řádek 3)"},
        {"{\"version\": 1,\n \"blocks\": [\n", "(řádek 3)"},
        {"", "(řádek 1)"},
        {"{\"version\": 1,\n \"blocks\": [{\"typicalCounts\": [1e999]}]}",
         "(řádek 2): číslo mimo rozsah"},
        {"\n\n   x", "(řádek 3)"},
        {"[1, 2]", "(řádek 1)"},
        {"{\"version\": 2, \"blocks\": []}", "(řádek 1)"},
        {"{\"version\": 1}", "(řádek 1)"},
        {"{\"version\": 1, \"blocks\": {}}", "(řádek 1)"},
        {"{\"version\": 1,\n \"blocks\": [\n  {\"guid\": \"{A}\", \"type\": \"X\"},\n"
         "  {\"guid\": \"{B}\", \"type\": \"Y\",\n   \"pins\": [{\"kind\": \"side\", \"type\": "
         "\"int\"}]}\n]}",
         "(řádek 4): blok „Y“: neznámý druh vývodu"},
        {"{\"version\": 1,\n \"blocks\": [\n  {\"type\": \"X\"}]}",
         "(řádek 3): blok „X“: chybí pole „guid“"},
        {"{\"version\": 1,\n \"blocks\": [\n  {\"guid\": \"{A}\"}]}",
         "(řádek 3): blok č. 1: chybí pole „type“"},
        {"{\"version\": 1, \"blocks\": [7]}", "blok č. 1: blok musí být objekt"},
        {"{\"version\": 1, \"blocks\": [{\"guid\": \"{A}\", \"type\": \"X\", \"title\": 5}]}",
         "pole „title“ musí být text"},
        {"{\"version\": 1, \"blocks\": [{\"guid\": \"{A}\", \"type\": \"X\",\n"
         " \"code\": {\"functionId\": 4294967296}}]}",
         "pole „functionId“ musí být celé číslo"},
        {"{\"version\": 1, \"blocks\": [{\"guid\": \"{A}\", \"type\": \"X\",\n"
         " \"code\": {\"pins\": [{\"io\": \"inout\"}]}}]}",
         "neznámé pole „io“"},
        {"{\"version\": 1, \"blocks\": [{\"guid\": \"{A}\", \"type\": \"X\",\n"
         " \"attributes\": [[\"A\"]]}]}",
         "dvojice"},
        {"{\"version\": 1, \"blocks\": [{\"guid\": \"{A}\", \"type\": \"X\", \"addon\": true}]}",
         "pole „addon“ musí být text"},
    };
    for (const Case& c : cases) {
        try {
            // Reaching the line after this call means the damaged text was accepted. An exception
            // of another type is not caught here and fails the test as well.
            BlockCatalog::fromJson(c.json, "/res/blocks.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ResourceError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("/res/blocks.json"), std::string::npos) << message;
            EXPECT_NE(message.find(c.where), std::string::npos) << message;
        }
    }
}

// Covers three modules. The first has a known GUID in lower case and only its inputs, so it gains
// the two missing groups. The second has an unknown GUID and stays as it is. The third has all
// three groups in an unusual order, which must not be rearranged.
TEST(BlockCatalogTest, NormalisingGivesKnownBlocksTheirPinGroupsAndNothingElse) {
    auto project = QvnProject::read(
        "<QVN_PROJ><MODULES>"
        "<MODULE ID=\"1\" GUID=\"{0a000000-0000-5000-8000-0000000000a1}\"><IN_PINS><IN_PIN "
        "VALUE=\"1\"/></IN_PINS></MODULE>"
        "<MODULE ID=\"2\" GUID=\"{FFFFFFFF-0000-5000-8000-0000000000A1}\"/>"
        "<MODULE ID=\"3\" GUID=\"" +
        std::string(divGuid) +
        "\"><OUT_PINS/><PARAM_PINS/><IN_PINS/></MODULE>"
        "</MODULES></QVN_PROJ>");
    // Writing the project out and reading it back gives an independent copy, taken before
    // normalising. The expected groups are then added by hand, first PARAM_PINS and then OUT_PINS,
    // because the comparison is made on the written text and order counts.
    QvnProject expected = QvnProject::read(project.data(QvnProject::FileFormat::tarvikXML));
    auto first = expected.root()->child("MODULES")->children[0];
    first->append(XmlNode::make("PARAM_PINS"));
    first->append(XmlNode::make("OUT_PINS"));

    miniCatalog().normalizeProject(project);
    EXPECT_EQ(project.data(QvnProject::FileFormat::tarvikXML),
              expected.data(QvnProject::FileFormat::tarvikXML));

    // A project without MODULES must not be given one.
    QvnProject empty(XmlNode::make("QVN_PROJ"));
    miniCatalog().normalizeProject(empty);
    EXPECT_TRUE(empty.root()->children.empty());
}

TEST(BlockCatalogTest, AddonProfilesListCutebotOnMicrobit) {
    const auto& profiles = BlockCatalog::addonProfiles();
    // Checking the exact size makes the test fail when a profile is added, so the list here has to
    // be extended too.
    ASSERT_EQ(profiles.size(), 1U);
    EXPECT_EQ(profiles.at("cutebot-pro"), std::vector<std::string>{"Tarvik micro:bit"});
}

/// The shared catalog is made once per process, so each case runs in a child process of its
/// own with the resource folder pointing at a scratch copy.
class SharedCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the child starts the test program afresh and runs this one test up to the
        // exit statement, instead of continuing as a copy of the parent. It therefore does not
        // inherit a shared catalogue that an earlier test may have made.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The process id in the name keeps parent and child, and test programs running at the same
        // time, out of each other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("tarvik-catalog-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void writeResource(const std::string& text) {
        // Binary mode keeps the line breaks as written. The temporary stream is closed at the end
        // of the statement, so the text is on disk before the catalogue reads it.
        std::ofstream(m_folder / "blocks.json", std::ios::binary) << text;
    }
    // Called inside the child, so the variable never changes for the parent and the tests that
    // follow. It has to come before the first use of the shared catalogue.
    void useFolder() { ::setenv("TARVIK_RESOURCE_DIR", m_folder.c_str(), 1); }
    /// Ends a case's child process. The child made a folder of its own in SetUp and never
    /// reaches TearDown, so it removes the folder itself.
    [[noreturn]] void finish(bool passed) {
        std::filesystem::remove_all(m_folder);
        std::exit(passed ? 0 : 1);
    }

    std::filesystem::path m_folder;
};

// Templates are registered before the shared catalogue is first requested and end up after the
// blocks from the resource, as if they were its own. The extension source behaves differently: it
// can be changed later, and taking it away makes its block vanish from the catalogue that already
// exists. The conditions are gathered into one exit code because expectations that fail in the
// child would not reach the parent.
TEST_F(SharedCatalogTest, AppendsRegisteredTemplatesAndUsesTheInstalledExtensions) {
    writeResource(miniBlocksText());
    EXPECT_EXIT(
        {
            useFolder();
            BlockCatalog::registerTemplateDefs(
                {namedDef("{96595A9D-FC1D-51AC-A0E4-6B0B0F4EF241}", "Dice", "Main/Other")});
            FakeExtensions extensions;
            extensions.blocks = {namedDef("{E0000000-0000-5000-8000-000000000001}", "Semafor")};
            BlockCatalog::setSharedExtensionSource(&extensions);
            const BlockCatalog& catalog = BlockCatalog::shared();
            bool same = &catalog == &BlockCatalog::shared();
            bool templateLast = catalog.baseBlocks().back().type == "Dice" &&
                                catalog.baseBlocks().front().type == "And";
            bool templateOwn =
                catalog.ownBlock("{96595a9d-fc1d-51ac-a0e4-6b0b0f4ef241}") != nullptr;
            bool extension = catalog.block("{E0000000-0000-5000-8000-000000000001}") != nullptr;
            BlockCatalog::setSharedExtensionSource(nullptr);
            bool removed = catalog.block("{E0000000-0000-5000-8000-000000000001}") == nullptr;
            finish(same && templateLast && templateOwn && extension && removed);
        },
        ::testing::ExitedWithCode(0), "");
}

// Here nobody calls normalizeProject. Once the hook is installed, reading a project is enough, so
// a Div module written without any pin groups comes back with all three.
TEST_F(SharedCatalogTest, ProjectsReadAfterTheHookIsInstalledAreNormalised) {
    writeResource(miniBlocksText());
    EXPECT_EXIT(
        {
            useFolder();
            BlockCatalog::installLoadHook();
            auto project = QvnProject::read("<QVN_PROJ><MODULES><MODULE ID=\"1\" GUID=\"" +
                                            std::string(divGuid) + "\"/></MODULES></QVN_PROJ>");
            auto module = project.root()->child("MODULES")->children.at(0);
            bool normalised = module->child("IN_PINS") && module->child("PARAM_PINS") &&
                              module->child("OUT_PINS");
            finish(normalised);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first child finds no resource and asks twice; both calls must throw, so a failed load is not
// remembered as a finished catalogue. The damaged text is written only after that check. The
// second child runs this test from the top, skips the first exit statement and so writes the text
// into its own folder.
TEST_F(SharedCatalogTest, MissingOrDamagedResourceThrowsEveryTime) {
    EXPECT_EXIT(
        {
            useFolder();
            int thrown = 0;
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    BlockCatalog::shared();
                } catch (const ResourceError& error) {
                    // Counts only errors that name the resource, so an unrelated message leaves
                    // the total below 2 and the child exits with 1.
                    thrown += std::string(error.what()).find("blocks.json") != std::string::npos;
                }
            }
            finish(thrown == 2);
        },
        ::testing::ExitedWithCode(0), "");
    writeResource("{\"version\": 1,\n\"blocks\": [\n{]}");
    EXPECT_EXIT(
        {
            useFolder();
            try {
                BlockCatalog::shared();
            } catch (const ResourceError& error) {
                finish(std::string(error.what()).find("(řádek 3)") != std::string::npos);
            }
            finish(false);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tarvik
