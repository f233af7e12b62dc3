/*
 * These tests cover saved blocks: a macro page and the macros it calls are packed into a small
 * project of their own, linked to an account entry, and inserted into other projects. Small
 * projects are built as XML text, run through the archive functions, and then judged by page
 * captions, macro calls and link attributes. The thread between the tests is the package hash: a
 * link records it, and a block counts as modified once its current package hashes differently.
 * Packing must therefore be repeatable and must ignore the link attributes themselves.
 */
#include "service/SavedBlockArchive.h"
#include "core/project/TestCatalog.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik {
namespace {

namespace Archive = SavedBlockArchive;

const TestCatalog kCatalog;
// Upper case is the form that stampLink stores, so links can be compared with this constant
// directly.
constexpr const char* kID = "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B";
constexpr const char* kOtherID = "11111111-2222-3333-4444-555555555555";

/// A project with the page "List 1" and a macro page for each entry; each macro page holds one
/// "Yes" block and a "Macro" block for each macro it calls, in that order.
struct Macro {
    std::string name;
    std::vector<std::string> calls;
    // Raw XML placed right after the caption, so a non-empty value has to start with a space.
    std::string pageAttributes;
};

// Generated module IDs start at 101, which leaves low numbers free for extraModules. For example,
// A calling B gives the pages "List 1" and "*A", block 101 "Yes101" and call 102 to B. Names are
// inserted without XML escaping.
std::string projectXml(const std::vector<Macro>& macros, const std::string& extraModules = "") {
    std::string pages = R"(<PAGE CAPTION="List 1"/>)";
    std::string modules = extraModules;
    int id = 100;
    for (const Macro& m : macros) {
        pages += "<PAGE CAPTION=\"*" + m.name + "\"" + m.pageAttributes + "/>";
        const std::string yesID = std::to_string(++id);
        modules += "<MODULE ID=\"" + yesID + "\" NAME=\"Yes" + yesID + "\" PAGE=\"*" + m.name +
                   "\" GUID=\"" + TestCatalog::yesGuid + "\"/>";
        // A call is written even if no page has that name, which lets the tests build calls to
        // missing macros.
        for (const std::string& call : m.calls) {
            modules += "<MODULE ID=\"" + std::to_string(++id) + "\" PAGE=\"*" + m.name +
                       "\" GUID=\"" + TestCatalog::macroGuid + "\" MACRO_NAME=\"" + call + "\"/>";
        }
    }
    // One test below replaces the empty CONSTANTS, IN_CONNECTIONS and PROJECT_GRAPHICS elements by
    // their exact text and length, so their spelling here must not change.
    return R"(<QVN_PROJ PROFILE="Braxo-P"><PAGES>)" + pages + "</PAGES><MODULES>" + modules +
           "</MODULES><CONSTANTS/><CONNECTIONS><IN_CONNECTIONS/><PARAM_CONNECTIONS/>"
           "</CONNECTIONS><PROJECT_GRAPHICS/></QVN_PROJ>";
}

QvnProject project(const std::vector<Macro>& macros, const std::string& extraModules = "") {
    return QvnProject::read(projectXml(macros, extraModules));
}

// Captions come in page order and keep the "*" that marks a macro page, while the archive
// functions take block names without it.
std::vector<std::string> captions(QvnProject& p) {
    std::vector<std::string> result;
    for (const QvnPage& page : p.pages()) {
        result.push_back(page.caption());
    }
    return result;
}

/// MACRO_NAME of the calls on a page.
std::vector<std::string> callsOn(QvnProject& p, const std::string& caption) {
    // The GUID is not looked at, so an interface block with a MACRO_NAME would be listed too.
    std::vector<std::string> calls;
    for (const QvnModule& m : p.modules()) {
        if (m.page() == caption) {
            if (const auto called = m.node->attribute("MACRO_NAME")) {
                calls.push_back(*called);
            }
        }
    }
    return calls;
}

// An empty result means that either the page or the attribute is missing.
std::optional<std::string> pageAttribute(QvnProject& p, const std::string& caption,
                                         std::string_view attribute) {
    for (const QvnPage& page : p.pages()) {
        if (page.caption() == caption) {
            return page.node->attribute(attribute);
        }
    }
    return std::nullopt;
}

// A block without a link counts as not modified, so tests that expect false also check that the
// link exists.
bool isModified(QvnProject& p, const std::string& name) {
    const auto link = Archive::link(name, p);
    return link && Archive::packageHash(name, p, kCatalog) != link->hash;
}

TEST(SavedBlockArchiveTest, HashIsFnv1a64) {
    // The hash of the empty text is the FNV-1a offset basis itself, since no byte has been mixed
    // in yet.
    EXPECT_EQ(Archive::hash(""), "cbf29ce484222325");
    EXPECT_EQ(Archive::hash("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(Archive::hash("foobar"), "85944171f73967e8");
}

// The block itself comes first, then its calls level by level. C is reached through both A and B
// but listed once, the loop between A and B ends, a call without a page is skipped, and an unknown
// start gives an empty list. Callers are not followed: starting at B does not bring in A.
TEST(SavedBlockArchiveTest, RequiredMacrosWalkBreadthFirstOnce) {
    struct Case {
        const char* name;
        std::vector<Macro> macros;
        std::vector<std::string> required;
    } const cases[] = {
        {"A", {{"A", {"B", "C"}, ""}, {"B", {"C"}, ""}, {"C", {}, ""}}, {"A", "B", "C"}},
        {"A", {{"A", {"A", "B"}, ""}, {"B", {"A"}, ""}}, {"A", "B"}},
        {"A", {{"A", {"Missing", "B"}, ""}, {"B", {}, ""}}, {"A", "B"}},
        {"Missing", {{"A", {}, ""}}, {}},
        {"B", {{"A", {"B"}, ""}, {"B", {}, ""}}, {"B"}},
    };
    for (const Case& c : cases) {
        QvnProject p = project(c.macros);
        EXPECT_EQ(Archive::requiredMacros(c.name, p, kCatalog), c.required) << c.name;
    }
    // An interface block naming a macro is not a call.
    QvnProject io = project({{"A", {}, ""}, {"B", {}, ""}},
                            std::string("<MODULE ID=\"1\" PAGE=\"*A\" GUID=\"") +
                                TestCatalog::macroIOGuid + "\" MACRO_NAME=\"B\"/>");
    EXPECT_EQ(Archive::requiredMacros("A", io, kCatalog), std::vector<std::string>{"A"});
}

TEST(SavedBlockArchiveTest, PackageHoldsTheMacroPagesWithoutLinks) {
    QvnProject p = project({{"A", {"B", "C"}, R"( TARVIK_LIB_ID="x" READONLY="True")"},
                            {"B", {"C"}, R"( TARVIK_LIB_PART="y")"},
                            {"C", {}, ""},
                            {"Unused", {}, ""}});
    // With nullopt as the new name the block keeps its own, and "Unused" stays out because nothing
    // reachable from A calls it.
    const std::string bytes = Archive::package("A", p, std::nullopt, kCatalog);
    QvnProject packed = QvnProject::read(bytes);
    EXPECT_EQ(captions(packed), (std::vector<std::string>{"List 1", "*A", "*B", "*C"}));
    EXPECT_EQ(packed.root()->attribute("PROFILE"), "Braxo-P");
    // The search covers the whole text, so link attributes must be gone from the dependencies too,
    // while other page attributes such as READONLY stay.
    EXPECT_EQ(bytes.find("TARVIK_LIB_"), std::string::npos);
    EXPECT_EQ(pageAttribute(packed, "*A", "READONLY"), "True");
    EXPECT_EQ(callsOn(packed, "*A"), (std::vector<std::string>{"B", "C"}));

    // Packing the same block twice must give the same bytes, or the hash comparison would report
    // changes that nobody made.
    EXPECT_EQ(Archive::package("A", p, std::nullopt, kCatalog), bytes);
    EXPECT_THROW(Archive::package("Nothing", p, std::nullopt, kCatalog), Archive::FailureError);
    // For an unknown block, package() throws but packageHash() returns an empty string, so callers
    // can compare hashes without catching.
    EXPECT_EQ(Archive::packageHash("Nothing", p, kCatalog), "");

    // A block that calls itself must not send packing into an endless loop.
    QvnProject self = project({{"S", {"S"}, ""}});
    EXPECT_NO_THROW(Archive::package("S", self, std::nullopt, kCatalog));
}

TEST(SavedBlockArchiveTest, PackageDependsOnlyOnTheBlocksOwnParts) {
    const std::string inside = std::string("<MODULE ID=\"1\" NAME=\"In\" PAGE=\"*A\" GUID=\"") +
                               TestCatalog::yesGuid +
                               "\"><IN_PINS><IN_PIN PIN_NAME=\"I\" CONSTANT_ID=\"7\" "
                               "VALUE=\"5\"/></IN_PINS><OUT_PINS><OUT_PIN PIN_NAME=\"Q\"/>"
                               "</OUT_PINS></MODULE>";
    const std::string outside = std::string("<MODULE ID=\"2\" NAME=\"Out\" PAGE=\"List 1\" "
                                            "GUID=\"") +
                                TestCatalog::yesGuid + "\"/>";
    const auto withParts = [&](const std::string& modules, const std::string& wires) {
        std::string xml = projectXml({{"A", {}, ""}}, modules);
        // The lengths 12, 17 and 19 are those of the empty elements being replaced, "<CONSTANTS/>"
        // being 12 characters.
        xml.replace(xml.find("<CONSTANTS/>"), 12,
                    "<CONSTANTS><CONSTANT ID=\"7\" NAME=\"Limit\" VALUE=\"5\"/></CONSTANTS>");
        xml.replace(xml.find("<IN_CONNECTIONS/>"), 17,
                    "<IN_CONNECTIONS>" + wires + "</IN_CONNECTIONS>");
        xml.replace(xml.find("<PROJECT_GRAPHICS/>"), 19,
                    "<PROJECT_GRAPHICS><GRAPHICS PAGE=\"*A\" TEXT=\"pozn\"/>"
                    "<GRAPHICS PAGE=\"List 1\"/></PROJECT_GRAPHICS>");
        return QvnProject::read(xml);
    };
    QvnProject alone = withParts(inside, "");
    // The second project adds a block on "List 1" and a wire from it into block 1. Both lie
    // outside the macro page or cross its edge, so the package must come out byte for byte the
    // same.
    QvnProject crowded = withParts(
        outside + inside, "<CONNECTION IN_MODULE_ID=\"1\" IN_PIN_ID=\"0\" OUT_MODULE_ID=\"2\" "
                          "OUT_PIN_ID=\"0\"/>");
    const std::string bytes = Archive::package("A", alone, std::nullopt, kCatalog);
    EXPECT_EQ(Archive::package("A", crowded, std::nullopt, kCatalog), bytes);
    QvnProject packed = QvnProject::read(bytes);
    // The constant goes along because a pin of the packed block refers to its ID 7.
    ASSERT_EQ(packed.constants().size(), 1u);
    EXPECT_EQ(packed.constants()[0]->attribute("NAME"), "Limit");
    // Of the two graphics entries, one on "*A" and one on "List 1", a single one is left.
    EXPECT_EQ(packed.graphics().size(), 1u);
    EXPECT_TRUE(packed.inputConnections().empty());
    // The source project is left as it was.
    EXPECT_EQ(crowded.modules().size(), 3u);
    EXPECT_EQ(crowded.inputConnections().size(), 1u);
}

TEST(SavedBlockArchiveTest, PackageUnderTheSavedNameMovesADependencyAside) {
    // Local is packed under the name "Saved", which its own dependency already has. The dependency
    // becomes "Saved 2", and the call in the block is rewritten to match; otherwise the block
    // would call itself.
    QvnProject p = project({{"Local", {"Saved"}, ""}, {"Saved", {}, ""}});
    QvnProject packed = QvnProject::read(Archive::package("Local", p, "Saved", kCatalog));
    EXPECT_EQ(captions(packed), (std::vector<std::string>{"List 1", "*Saved", "*Saved 2"}));
    EXPECT_EQ(callsOn(packed, "*Saved"), std::vector<std::string>{"Saved 2"});

    QvnProject plain = project({{"Local", {}, ""}});
    QvnProject renamed = QvnProject::read(Archive::package("Local", plain, "Jiný", kCatalog));
    EXPECT_EQ(captions(renamed), (std::vector<std::string>{"List 1", "*Jiný"}));
}

TEST(SavedBlockArchiveTest, StampLinksTheBlockAndItsDependenciesAndKeepsItUnchanged) {
    // L carries its own link to another account entry, so stamping A marks B as a part but leaves
    // L alone.
    QvnProject p = project({{"A", {"B", "L"}, ""},
                            {"B", {}, ""},
                            {"L", {}, std::string(" TARVIK_LIB_ID=\"") + kOtherID + "\""}});
    const std::string before = Archive::packageHash("A", p, kCatalog);
    // The ID is passed in lower case and read back in upper case. With nullopt here, the link
    // records the hash that the block had before stamping.
    Archive::stampLink("A", p, "3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b", 7, std::nullopt, kCatalog);
    EXPECT_EQ(Archive::link("A", p), (Archive::Link{kID, 7, before, std::string("A")}));
    EXPECT_EQ(pageAttribute(p, "*B", "TARVIK_LIB_PART"), kID);
    EXPECT_FALSE(pageAttribute(p, "*L", "TARVIK_LIB_PART"));
    // Stamping only writes link attributes, which packages leave out, so the block does not become
    // modified by being linked.
    EXPECT_EQ(Archive::packageHash("A", p, kCatalog), before);
    EXPECT_FALSE(isModified(p, "A"));

    // The caption is part of the package, so a rename changes the hash. setSavedAs records the
    // current name but not a new hash, which is why the block is still modified yet no longer
    // counts as renamed.
    p.renamePage("*A", "*A2");
    Archive::setSavedAs("A2", p);
    EXPECT_TRUE(isModified(p, "A2"));
    EXPECT_FALSE(Archive::isRenamedInAccount("A2", p));
    p.renamePage("*A2", "*A3");
    EXPECT_TRUE(Archive::isRenamedInAccount("A3", p));

    // Unlinking clears the link and the part marks that carry this ID; the separate link on L is
    // untouched.
    Archive::unlink("A3", p);
    EXPECT_FALSE(Archive::link("A3", p));
    EXPECT_FALSE(pageAttribute(p, "*B", "TARVIK_LIB_PART"));
    EXPECT_EQ(pageAttribute(p, "*L", "TARVIK_LIB_ID"), kOtherID);
}

TEST(SavedBlockArchiveTest, ReadsLinksLeniently) {
    const auto linkOf = [](const std::string& attributes) {
        QvnProject p = project({{"A", {}, attributes}});
        return Archive::link("A", p);
    };
    EXPECT_FALSE(linkOf(""));
    EXPECT_FALSE(linkOf(R"( TARVIK_LIB_ID="not-a-uuid")"));
    // Only a bad ID voids the link. A revision that is no number reads as 0 and a missing hash as
    // an empty string.
    EXPECT_EQ(linkOf(std::string(" TARVIK_LIB_ID=\"") + kID + "\" TARVIK_LIB_REV=\"x\""),
              (Archive::Link{kID, 0, "", std::nullopt}));
    // A negative revision is kept, and a saved name that is present but empty is told apart from
    // one that is absent.
    EXPECT_EQ(linkOf(std::string(" TARVIK_LIB_ID=\"") + kID +
                     "\" TARVIK_LIB_REV=\"-3\""
                     " TARVIK_LIB_AS=\"\""),
              (Archive::Link{kID, -3, "", std::string()}));

    QvnProject lower = project({{"A", {"B"}, ""}, {"B", {}, ""}});
    Archive::stampLink("A", lower, kID, 1, std::nullopt, kCatalog);
    // Index 0 is "List 1", so 1 and 2 are "*A" and "*B". The attributes are set directly, value
    // first and name second, because stampLink would turn the ID into upper case.
    lower.pages()[1].node->setAttribute("3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b", "TARVIK_LIB_ID");
    lower.pages()[2].node->setAttribute("3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b", "TARVIK_LIB_PART");
    // Looking up a block by its ID ignores case, unlike the removal of part marks below.
    EXPECT_EQ(Archive::linkedBlockName(kID, lower), "A");
    Archive::unlink("A", lower);
    EXPECT_EQ(pageAttribute(lower, "*B", "TARVIK_LIB_PART"),
              "3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b"); // only the upper-case form matches
}

// A taken name gets the first free number from 2 up. New pages go after the existing ones, the
// block first and then its dependencies. In the "Smooth" case the project's own Filter keeps its
// call to X, while the inserted block is pointed at "Filter 2".
TEST(SavedBlockArchiveTest, InsertChoosesFreeNames) {
    struct Case {
        const char* name;
        std::vector<Macro> package;
        std::vector<Macro> target;
        std::string inserted;
        std::vector<std::string> captions;
        std::map<std::string, std::vector<std::string>> calls;
    } const cases[] = {
        {"Counter",
         {{"Counter", {}, ""}},
         {{"Counter", {}, ""}},
         "Counter 2",
         {"List 1", "*Counter", "*Counter 2"},
         {}},
        {"Counter",
         {{"Counter", {}, ""}},
         {{"Counter", {}, ""}, {"Counter 2", {}, ""}},
         "Counter 3",
         {"List 1", "*Counter", "*Counter 2", "*Counter 3"},
         {}},
        {"Smooth",
         {{"Smooth", {"Filter"}, ""}, {"Filter", {}, ""}},
         {{"Filter", {"X"}, ""}},
         "Smooth",
         {"List 1", "*Filter", "*Smooth", "*Filter 2"},
         {{"*Smooth", {"Filter 2"}}, {"*Filter", {"X"}}}},
        // Dependencies Mix and "Mix 2" into a project that has Mix: the renamed Mix must not
        // take the name of the package's own "Mix 2".
        {"Blend",
         {{"Blend", {"Mix", "Mix 2"}, ""}, {"Mix", {}, ""}, {"Mix 2", {}, ""}},
         {{"Mix", {}, ""}},
         "Blend",
         {"List 1", "*Mix", "*Blend", "*Mix 3", "*Mix 2"},
         {{"*Blend", {"Mix 3", "Mix 2"}}}},
    };
    for (const Case& c : cases) {
        QvnProject target = project(c.target);
        const std::string content = projectXml(c.package);
        // The arguments 4 and kID end up in the link of the inserted block, and the return value
        // is the name it really received.
        EXPECT_EQ(Archive::insert(content, c.name, kID, 4, target, kCatalog), c.inserted) << c.name;
        EXPECT_EQ(captions(target), c.captions) << c.name;
        for (const auto& [caption, calls] : c.calls) {
            EXPECT_EQ(callsOn(target, caption), calls) << c.name << " " << caption;
        }
        const auto link = Archive::link(c.inserted, target);
        ASSERT_TRUE(link) << c.name;
        EXPECT_EQ(link->revision, 4);
        // Renaming changes the package, so the recorded hash must be that of the block under its
        // final names, or a fresh copy would look modified at once.
        EXPECT_FALSE(isModified(target, c.inserted)) << c.name;
    }
}

TEST(SavedBlockArchiveTest, InsertReplacesALinkedCopyAndRefreshesItsCalls) {
    // The target has a linked block Local with the part Old, an unrelated macro Keep, and a call
    // to Local on "List 1".
    QvnProject target = project({{"Local", {"Old"}, ""}, {"Old", {}, ""}, {"Keep", {}, ""}},
                                std::string("<MODULE ID=\"1\" PAGE=\"List 1\" GUID=\"") +
                                    TestCatalog::macroGuid + "\" MACRO_NAME=\"Local\"/>");
    Archive::stampLink("Local", target, kID, 1, std::nullopt, kCatalog);
    ASSERT_EQ(pageAttribute(target, "*Old", "TARVIK_LIB_PART"), kID);

    // The new version is called "Saved", calls New in place of Old, and brings an interface block
    // that gives it one input pin "a".
    const std::string package = projectXml(
        {{"Saved", {"New"}, ""}, {"New", {}, ""}},
        std::string("<MODULE ID=\"1\" PAGE=\"*Saved\" GUID=\"") + TestCatalog::macroIOGuid +
            "\" KIND=\"0\"><OUT_PINS><OUT_PIN PIN_NAME=\"a\" TYPE=\"1\"/>"
            "</OUT_PINS></MODULE>");
    // The ID finds the linked copy, so the local name wins over the package's "Saved".
    EXPECT_EQ(Archive::insert(package, "Saved", kID, 2, target, kCatalog), "Local");
    // Old was marked as a part of this link and goes with the old copy, while Keep has no mark and
    // stays. The replacement pages are added at the end.
    EXPECT_EQ(captions(target), (std::vector<std::string>{"List 1", "*Keep", "*Local", "*New"}));
    EXPECT_EQ(callsOn(target, "*Local"), std::vector<std::string>{"New"});
    EXPECT_EQ(Archive::link("Local", target)->revision, 2);
    EXPECT_FALSE(isModified(target, "Local"));
    // The call on "List 1" stayed and took the new interface.
    const auto caller = target.module(1);
    ASSERT_TRUE(caller);
    ASSERT_EQ(caller->inputPins().size(), 1u);
    EXPECT_EQ(caller->inputPins()[0].pinName(), "a");
}

TEST(SavedBlockArchiveTest, InsertRefusesWhatIsNoBlockAndChangesNothing) {
    QvnProject target = project({{"A", {}, ""}});
    // The serialised project is compared as a whole, so even one leftover page or changed
    // attribute after a refusal would show.
    const std::string before = target.data(QvnProject::FileFormat::tarvikXML);
    // Apart from the DOCTYPE this is a good package for B, so the refusal must come from the DTD.
    const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE QVN_PROJ [<!ENTITY x \"y\">]>" +
                            projectXml({{"B", {}, ""}});
    struct Case {
        const char* name;
        std::string content;
    } const cases[] = {
        {"DTD", dtd},
        {"bad XML", "<QVN_PROJ><PAGES>"},
        {"other root", "<PROJECT/>"},
        {"bad JSON", "{\"QVN_PROJ\": "},
        {"no page for the block", projectXml({{"Other", {}, ""}})},
    };
    for (const Case& c : cases) {
        // Any exception type will do here, as the cases fail at different stages, from parsing to
        // the search for the block's page.
        EXPECT_ANY_THROW(Archive::insert(c.content, "B", kID, 1, target, kCatalog)) << c.name;
        EXPECT_EQ(target.data(QvnProject::FileFormat::tarvikXML), before) << c.name;
    }
    // The loop has already shown that this input throws; this part only checks the reason given.
    try {
        Archive::insert(projectXml({{"Other", {}, ""}}), "B", kID, 1, target, kCatalog);
    } catch (const Archive::FailureError& error) {
        EXPECT_EQ(error.failure, Archive::Failure::notABlock);
    }
}

TEST(SavedBlockArchiveTest, ApplyRenameFollowsTheAccount) {
    // Each scenario gets a fresh project, since applyRename changes the one it is given.
    const auto linked = [] {
        QvnProject p = project({{"A", {"B"}, ""}, {"B", {}, ""}, {"Taken", {}, ""}});
        Archive::stampLink("A", p, kID, 1, std::nullopt, kCatalog);
        return p;
    };
    QvnProject unchanged = linked();
    // The arguments are the link ID, the old and new account names and the new revision. The
    // result is the block's name in the project afterwards.
    EXPECT_EQ(Archive::applyRename(kID, "A", "Nový", 2, unchanged, kCatalog), "Nový");
    EXPECT_EQ(Archive::link("Nový", unchanged)->revision, 2);
    // The rename changes the package, so the recorded hash has to be renewed for an unmodified
    // block to stay unmodified.
    EXPECT_FALSE(isModified(unchanged, "Nový"));

    QvnProject modified = linked();
    // Here the hash already differs before the rename, and the block must still count as modified
    // afterwards, so that local changes are not hidden.
    modified.renamePage("*B", "*B2"); // the dependency changed
    ASSERT_TRUE(isModified(modified, "A"));
    EXPECT_EQ(Archive::applyRename(kID, "A", "Nový", 2, modified, kCatalog), "Nový");
    EXPECT_TRUE(isModified(modified, "Nový"));

    QvnProject taken = linked();
    // "Taken" is in use in the project, so the block stays "A", but the link still moves on to
    // revision 3.
    EXPECT_EQ(Archive::applyRename(kID, "A", "Taken", 3, taken, kCatalog), "A");
    EXPECT_EQ(Archive::link("A", taken)->revision, 3);
    QvnProject local = linked();
    // The old account name "Other" is not what the block is called here, so its local name is
    // respected. An ID that no block is linked to gives an empty result.
    EXPECT_EQ(Archive::applyRename(kID, "Other", "Nový", 3, local, kCatalog), "A");
    EXPECT_FALSE(Archive::applyRename(kOtherID, "A", "Nový", 3, local, kCatalog));
}

TEST(SavedBlockArchiveTest, KindSummaryAndRecursion) {
    const std::string io = std::string(" GUID=\"") + TestCatalog::macroIOGuid + "\"";
    // X calls Y and Y calls Z, and only Z has interface blocks: kind 0 with pins a and b, kind 2
    // with p, and kind 1 with y.
    QvnProject p = project(
        {{"X", {"Y"}, ""}, {"Y", {"Z"}, ""}, {"Z", {}, ""}, {"Code", {}, R"( TARVIK_CODE="x")"}},
        "<MODULE ID=\"1\" PAGE=\"*Z\"" + io +
            " KIND=\"0\"><OUT_PINS><OUT_PIN PIN_NAME=\"a\"/><OUT_PIN PIN_NAME=\"b\"/></OUT_PINS>"
            "</MODULE><MODULE ID=\"2\" PAGE=\"*Z\"" +
            io +
            " KIND=\"2\"><OUT_PINS><OUT_PIN PIN_NAME=\"p\"/></OUT_PINS></MODULE>"
            "<MODULE ID=\"3\" PAGE=\"*Z\"" +
            io + " KIND=\"1\"><IN_PINS><IN_PIN PIN_NAME=\"y\"/></IN_PINS></MODULE>");
    // Pins of kinds 0 and 2 stand left of the arrow and those of kind 1 right of it; a macro
    // without interface blocks leaves both sides empty.
    EXPECT_EQ(Archive::summary("Z", p, kCatalog), "a, b, p \u2192 y");
    EXPECT_EQ(Archive::summary("X", p, kCatalog), " \u2192 ");
    // The TARVIK_CODE attribute on the page is what sets "custom" apart from "macro".
    EXPECT_EQ(Archive::kind("Code", p), "custom");
    EXPECT_EQ(Archive::kind("X", p), "macro");

    // Asks whether a call to the block, placed on the given page, would lead back to itself. X on
    // "*Z" closes the loop X, Y, Z, X, but Z calls nothing and may go on "*X". No macro can call
    // "List 1", so placing a block there closes no loop.
    EXPECT_TRUE(Archive::wouldRecurse("X", "*X", p, kCatalog));
    EXPECT_TRUE(Archive::wouldRecurse("X", "*Z", p, kCatalog));
    EXPECT_FALSE(Archive::wouldRecurse("Z", "*X", p, kCatalog));
    EXPECT_FALSE(Archive::wouldRecurse("X", "List 1", p, kCatalog));
}

TEST(SavedBlockArchiveTest, UniqueName) {
    // The set holds page captions, so "B" without a star does not block the name B. For A, "*A"
    // and "*A 2" are taken and the gap at 3 is used, although 4 is taken as well.
    const std::set<std::string, std::less<>> taken{"*A", "*A 2", "*A 4", "B"};
    EXPECT_EQ(Archive::uniqueName("A", taken), "A 3");
    EXPECT_EQ(Archive::uniqueName("B", taken), "B");
    EXPECT_EQ(Archive::uniqueName("C", taken), "C");
}

} // namespace
} // namespace tarvik
