/*
 * Checks that projects holding macros as marked pages are turned back into template instances.
 * olderProject() builds such a project from XML text, restoreInstances() rewrites it in place, and
 * the tests compare the pages, blocks and wires that are left. The last test makes its input with
 * materialize() instead, which ties the two operations together as a round trip.
 */
#include "macros/BuiltinMacros.h"

#include "MacroFixture.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::builtin;
using testing::FakeExtensions;
using testing::pageCaptions;
using testing::placeInstance;
using testing::ScopedExtensions;
using testing::shippedCatalog;
using Texts = std::vector<std::string>;

std::string guidOf(const char* type) {
    // The lookup result is dereferenced directly, so the type must be in the shipped catalog.
    return shippedCatalog().blockOfType(type)->guid;
}

/// A project in the older editor's form: page "*<page>" marked <mark>, holding an inputs block
/// (2) and an outputs block (3); block 1 on "List 1" and block 4 on "*Other" call it, and a
/// wire runs inside the page. Extra pages follow.
QvnProject olderProject(const std::string& page, const std::string& mark,
                        const std::string& extraPages = "") {
    const std::string macro = guidOf("Macro");
    const std::string io = guidOf("Macro IO");
    // Block 5 is a decoy: an interface block on "*Other" whose MACRO_NAME equals the page name.
    // The one wire joins blocks 2 and 3, so it has to vanish together with the page.
    return QvnProject(XmlReader::parse(
        "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/><PAGE CAPTION=\"*" + page +
        "\" TARVIK_MACRO=\"" + mark + "\"/><PAGE CAPTION=\"*Other\"/>" + extraPages +
        "</PAGES><MODULES>"
        "<MODULE ID=\"1\" PAGE=\"List 1\" GUID=\"" +
        macro + "\" MACRO_NAME=\"" + page +
        "\"><IN_PINS><IN_PIN PIN_NAME=\"Hod\" TYPE=\"1\" VALUE=\"1\"/></IN_PINS>"
        "<OUT_PINS><OUT_PIN PIN_NAME=\"Y\" TYPE=\"I\"/></OUT_PINS></MODULE>"
        "<MODULE ID=\"2\" PAGE=\"*" +
        page + "\" GUID=\"" + io +
        "\" KIND=\"0\" MACRO_NAME=\"Inputs\"/>"
        "<MODULE ID=\"3\" PAGE=\"*" +
        page + "\" GUID=\"" + io +
        "\" KIND=\"1\" MACRO_NAME=\"Outputs\"/>"
        "<MODULE ID=\"4\" PAGE=\"*Other\" GUID=\"" +
        macro + "\" MACRO_NAME=\"" + page +
        "\"/>"
        "<MODULE ID=\"5\" PAGE=\"*Other\" GUID=\"" +
        io + "\" KIND=\"0\" MACRO_NAME=\"" + page +
        "\"/></MODULES><CONNECTIONS><IN_CONNECTIONS>"
        "<CONNECTION IN_MODULE_ID=\"3\" IN_PIN_ID=\"0\" OUT_MODULE_ID=\"2\" OUT_PIN_ID=\"0\"/>"
        "</IN_CONNECTIONS></CONNECTIONS></QVN_PROJ>"));
}

TEST(RestoreTest, MarkedPagesGoAndTheirCallsBecomeInstances) {
    struct Case {
        const char* page;
        const char* mark;
        const char* templateName;
    };
    // The mark selects the template, while the page caption only ties the calls to the page. "Moje
    // D" marked KlopnyD becomes DFlipFlop, and a mark may also be the template's own name, as with
    // Dice and PID.
    const Case cases[] = {
        {"Kostka", "Kostka", "Dice"},       {"Dice", "Dice", "Dice"},
        {"Moje D", "KlopnyD", "DFlipFlop"}, {"JK", "KlopnyJK", "JKFlipFlop"},
        {"T", "KlopnyT", "TFlipFlop"},      {"Omez", "OmezovacF", "FLimiter"},
        {"Regulator", "PID", "PID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QvnProject project = olderProject(c.page, c.mark);
        BuiltinMacros::restoreInstances(project, shippedCatalog());
        EXPECT_EQ(pageCaptions(project), (Texts{"List 1", "*Other"}));
        auto modules = project.modules();
        // Blocks 2 and 3 go with their page, which leaves 1, 4 and 5 in that order.
        ASSERT_EQ(modules.size(), 3u);
        for (std::size_t i : {0u, 1u}) {
            EXPECT_EQ(modules[i].guid(), builtin(c.templateName).guid);
            // An instance is known by its GUID alone, so the name that linked the call to its page
            // must be gone.
            EXPECT_FALSE(modules[i].node->attribute("MACRO_NAME"));
        }
        // The pins stay as they were.
        EXPECT_EQ(modules[0].inputPins().at(0).value(), "1");
        // An interface block whose MACRO_NAME happens to equal the macro's is no call.
        EXPECT_EQ(modules[2].guid(), guidOf("Macro IO"));
        EXPECT_EQ(modules[2].node->attribute("MACRO_NAME"), c.page);
        EXPECT_TRUE(project.inputConnections().empty());
    }
}

// The first round has only a macro page with an unknown mark. The second adds a page with a known
// mark whose caption lacks the leading "*", so it is no macro page.
TEST(RestoreTest, UnknownMarksAndUnmarkedOrOrdinaryPagesStay) {
    for (const std::string& extra : {std::string(), std::string("<PAGE CAPTION=\"Kostka\" "
                                                                "TARVIK_MACRO=\"Kostka\"/>")}) {
        QvnProject project = olderProject("Moje", "Neznamy", extra);
        // Comparing the whole serialised text shows that nothing changed at all, not just that the
        // pages are still there.
        const std::string before = project.data(QvnProject::FileFormat::tarvikXML);
        BuiltinMacros::restoreInstances(project, shippedCatalog());
        EXPECT_EQ(project.data(QvnProject::FileFormat::tarvikXML), before);
    }
}

// Part pages are matched against the mark as the macro page stores it, here "Kostka", and not
// against the template name it maps to. So "*Cast" goes, while "*Mapovana", marked Dice, and
// "*Cizi", marked PID, stay.
TEST(RestoreTest, PartPagesCarryingTheStoredMarkGoToo) {
    const std::string parts = "<PAGE CAPTION=\"*Cast\" TARVIK_MACRO_PART=\"Kostka\"/>"
                              "<PAGE CAPTION=\"*Mapovana\" TARVIK_MACRO_PART=\"Dice\"/>"
                              "<PAGE CAPTION=\"*Cizi\" TARVIK_MACRO_PART=\"PID\"/>";
    QvnProject project = olderProject("Kostka", "Kostka", parts);
    BuiltinMacros::restoreInstances(project, shippedCatalog());
    EXPECT_EQ(pageCaptions(project), (Texts{"List 1", "*Other", "*Mapovana", "*Cizi"}));
}

// The mark "Blikac" belongs to no built-in template, so the template can come only from the
// registered extensions. Its part page goes as well.
TEST(RestoreTest, ExtensionTemplatesAreFoundByName) {
    FakeExtensions fake;
    BuiltinMacros::Template blinker;
    blinker.name = "Blikac";
    blinker.guid = "{E0000000-0000-0000-0000-0000000000B1}";
    fake.list = {blinker};
    // Registers the fake for this scope only. The fake is declared first and so outlives the
    // registration.
    ScopedExtensions installed(fake);
    QvnProject project = olderProject("Blikac", "Blikac",
                                      "<PAGE CAPTION=\"*Pomocna\" TARVIK_MACRO_PART=\"Blikac\"/>");
    BuiltinMacros::restoreInstances(project, shippedCatalog());
    EXPECT_EQ(pageCaptions(project), (Texts{"List 1", "*Other"}));
    EXPECT_EQ(project.modules().at(0).guid(), blinker.guid);
}

// Materialising and then restoring must give back the same pages, block IDs, GUIDs and outer wire.
TEST(RestoreTest, MaterialisedProjectRestoresToItsInstances) {
    QvnProject project = testing::emptyProject();
    std::vector<QvnModule> placed;
    for (const auto& t : BuiltinMacros::templates()) {
        placed.push_back(placeInstance(project, t.name));
    }
    // An ordinary block wired to an instance shows that outside connections survive both steps.
    QvnModule sink = project.addModule(*shippedCatalog().blockOfType("Not"), "List 1", {0, 0});
    project.addConnection({placed[1].id(), PinRef::Side::output, 1},
                          {sink.id(), PinRef::Side::input, 1});

    QvnProject result = BuiltinMacros::materialize(project, shippedCatalog());
    // "List 1" and one page for each of the six templates.
    ASSERT_EQ(pageCaptions(result).size(), 7u);
    BuiltinMacros::restoreInstances(result, shippedCatalog());
    EXPECT_EQ(pageCaptions(result), pageCaptions(project));
    auto modules = result.modules();
    ASSERT_EQ(modules.size(), placed.size() + 1);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(modules[i].id(), placed[i].id());
        EXPECT_EQ(modules[i].guid(), placed[i].guid());
        EXPECT_FALSE(modules[i].node->attribute("MACRO_NAME"));
    }
    // Only the wire to the Not block is left; those inside the template pages went with their
    // pages.
    EXPECT_EQ(result.inputConnections().size(), 1u);
}

} // namespace
} // namespace tarvik
