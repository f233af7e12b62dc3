/*
 * Installs lists of packages into an ExtensionLibrary and checks what it then hands out: block
 * definitions and templates by GUID or name, packages by id, and each package's problems. The
 * packages mostly come from onePackage, which has a LibraryBuilder draw the macro page and wrap
 * it. Conflicts over a name, a GUID or a package id are set up on purpose to pin down who wins.
 * PlacedBlock puts a block into a project, so that refreshPins can be checked against the
 * installed template. The last test installs repeatedly while other threads read, so a lookup must
 * work without a lock and old definitions must outlive their replacement.
 */
#include "extensions/ExtensionLibrary.h"

#include "ExtensionFixture.h"
#include "catalog/BlockCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvik {
namespace {

using testing::extensionBlock;
using testing::LibraryBuilder;
using testing::testGuid;

/// A package of one block "name" with inputs A, B and output Y.
ExtensionPackage onePackage(const std::string& id, const std::string& name,
                            const std::string& guid) {
    // The macro page and the block share the name, which is how the block finds its page in the
    // packed library. Callers change a field of the returned package when they need a fault or
    // extra data.
    LibraryBuilder library;
    library.macro(name, {"A", "B"}, {"Y"});
    return library.package(id, {extensionBlock(name, guid)});
}

TEST(ExtensionLibraryTest, EmptyInstallStillCountsAGeneration) {
    ExtensionLibrary library;
    EXPECT_EQ(library.generation(), 0);
    // The counter goes up once per install call and not per package, so an empty list still takes
    // it from 0 to 1.
    library.install({}, testing::shippedCatalog());
    EXPECT_EQ(library.generation(), 1);
    EXPECT_TRUE(library.defs().empty());
    EXPECT_TRUE(library.allPackages().empty());
}

TEST(ExtensionLibraryTest, ThePackageSortingFirstKeepsANameOrGuidWhateverTheListOrder) {
    // There are two separate conflicts here. "alfa" and "beta" claim the name Motor under
    // different GUIDs, while "gama" and "delta" claim one GUID, spelled with a different last
    // letter case, under different names. Four packages therefore leave two definitions.
    const ExtensionPackage alpha = onePackage("alfa", "Motor", testGuid(1));
    ExtensionPackage beta = onePackage("beta", "Motor", testGuid(2));
    const ExtensionPackage gamma =
        onePackage("gama", "Pohon", "{00000000-0000-0000-0000-00000000000a}");
    const ExtensionPackage delta =
        onePackage("delta", "Kolo", "{00000000-0000-0000-0000-00000000000A}");
    // The second list is the exact reverse of the first. If the winner depended on list order, one
    // of the two passes would register beta's or gama's block instead.
    for (const auto& list :
         {std::vector{alpha, beta, gamma, delta}, std::vector{delta, gamma, beta, alpha}}) {
        ExtensionLibrary library;
        library.install(list, testing::shippedCatalog());
        ASSERT_EQ(library.defs().size(), 2u);
        ASSERT_NE(library.definition(testGuid(1)), nullptr);
        EXPECT_EQ(library.definition(testGuid(1))->addon, "alfa");
        // GUID 2 is claimed by no other package, but beta's block lost its name to alfa and so is
        // not registered at all. A lookup must not find half a block.
        EXPECT_EQ(library.definition(testGuid(2)), nullptr);
        // Lower case finds the upper-case registration; "delta" sorts before "gama".
        const BlockDef* shared = library.definition("{00000000-0000-0000-0000-00000000000a}");
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->type, "Kolo");
        EXPECT_EQ(library.templateWithGUID(testGuid(1))->addon, "alfa");
    }
}

TEST(ExtensionLibraryTest, TemplatesAndDefinitionsComeFromTheMacroPage) {
    // The default goes to the second input and the help text to the first, so a mix-up of pins
    // would show in the checks below.
    ExtensionPackage package = onePackage("roboti", "Motor", testGuid(1));
    (*package.macros)[0].defaults = std::map<std::string, std::string>{{"B", "5"}};
    (*package.macros)[0].help = std::map<std::string, std::string>{{"A", "Rychlost"}};
    ExtensionLibrary library;
    library.install({package}, testing::shippedCatalog());

    const auto t = library.templateNamed("Motor");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->guid, testGuid(1));
    ASSERT_EQ(t->inputs.size(), 2u);
    EXPECT_EQ(t->inputs[1].name, "B");
    ASSERT_EQ(t->outputs.size(), 1u);
    // The template carries the decoded library bytes, not the Base64 text kept in the package.
    EXPECT_EQ(t->library, package.libraryData());
    EXPECT_EQ(t->addon, "roboti");
    // Names are matched with their case, unlike GUIDs, which are found in either case.
    EXPECT_FALSE(library.templateNamed("motor"));

    const BlockDef* def = library.definition(testGuid(1));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->addon, "roboti");
    // Inputs come before outputs, so the pins are A, B, Y. That puts B's default "5" at index 1
    // and A's help at index 0.
    ASSERT_EQ(def->pins.size(), 3u);
    EXPECT_EQ(def->pins[1].defaultValue, "5");
    EXPECT_EQ(def->pins[0].help, "Rychlost");
}

TEST(ExtensionLibraryTest, PackagesWithProblemsStayListedWithoutBlocks) {
    ExtensionPackage broken = onePackage("rozbite", "Motor", testGuid(1));
    (*broken.macros)[0].category = "";
    ExtensionPackage noLibrary = onePackage("bezknihovny", "Pohon", testGuid(2));
    // Without a library there is no macro page to build a block from, so the package's problem is
    // noLibrary and its GUID stays unregistered.
    noLibrary.library = std::nullopt;
    ExtensionLibrary library;
    library.install({broken, noLibrary}, testing::shippedCatalog());

    ASSERT_NE(library.package("rozbite"), nullptr);
    // The listed package is compared as a whole, since a faulty one has to be kept as it was
    // installed.
    EXPECT_EQ(*library.package("rozbite"), broken);
    EXPECT_EQ(library.definition(testGuid(1)), nullptr);
    EXPECT_EQ(library.definition(testGuid(2)), nullptr);
    EXPECT_EQ(library.problems("rozbite").size(), 1u);
    EXPECT_EQ(library.problems("bezknihovny").at(0).kind,
              ExtensionPackage::Problem::Kind::noLibrary);
    EXPECT_EQ(library.allPackages().size(), 2u);
    // Package ids are matched with their case, too.
    EXPECT_EQ(library.package("ROZBITE"), nullptr);
}

TEST(ExtensionLibraryTest, TheSameIdTwiceListsTheLaterButRegistersTheEarlier) {
    // Both packages claim the id "roboti" and the name Motor, and only the version and the GUID
    // tell them apart.
    const ExtensionPackage first = onePackage("roboti", "Motor", testGuid(1));
    ExtensionPackage second = onePackage("roboti", "Motor", testGuid(2));
    second.manifest.version = "2.0.0";
    ExtensionLibrary library;
    library.install({first, second}, testing::shippedCatalog());
    // The lookup by id and the registration of blocks pick different winners: the id leads to
    // version 2.0.0, while Motor stays with GUID 1 from the first package. With equal ids there is
    // nothing left to sort by, so list order decides.
    EXPECT_EQ(library.package("roboti")->manifest.version, "2.0.0");
    EXPECT_NE(library.definition(testGuid(1)), nullptr);
    EXPECT_EQ(library.definition(testGuid(2)), nullptr);
}

TEST(ExtensionLibraryTest, TheCatalogAndTheTemplatesFindTheBlocks) {
    ExtensionLibrary library;
    library.install({onePackage("roboti", "Motor", testGuid(1))}, testing::shippedCatalog());
    // The catalog is given a pointer to the library, so the library has to outlive it. Here both
    // are locals and the catalog is destroyed first.
    BlockCatalog catalog(testing::shippedCatalog().baseBlocks(), {}, &library);
    ASSERT_NE(catalog.block(testGuid(1)), nullptr);
    EXPECT_EQ(catalog.blockOfType("Motor")->guid, testGuid(1));
    BuiltinMacros::setExtensionTemplates(&library);
    EXPECT_EQ(BuiltinMacros::templateWithGUID(testGuid(1))->name, "Motor");
    EXPECT_EQ(BuiltinMacros::templateNamed("Motor")->guid, testGuid(1));
    // The pointer is static state shared by the whole process, while the library is a local of
    // this test. Leaving it set would send later template lookups into a destroyed object.
    BuiltinMacros::setExtensionTemplates(nullptr);
}

/// A project with one placed "Motor" whose pins are given by name (none: no PIN_NAME).
struct PlacedBlock {
    QvnProject project = testing::emptyProject();
    QvnModule block{XmlNode::make("MODULE", {{"ID", "1"}, {"PAGE", "List 1"}})};

    PlacedBlock(const std::vector<std::optional<std::string>>& inputs,
                const std::vector<std::optional<std::string>>& outputs,
                const std::string& guid = testGuid(1)) {
        // setAttribute takes the value first and the attribute's name second.
        block.node->setAttribute(guid, "GUID");
        const auto group = [&](const char* name, const char* pin,
                               const std::vector<std::optional<std::string>>& names) {
            XmlNodePtr g = block.node->append(XmlNode::make(name));
            for (std::size_t k = 0; k < names.size(); ++k) {
                // The values start at 7 and count up within each group, so the first input holds
                // "7" and the second "8". A test can tell by the value whether a pin was kept or
                // made anew.
                XmlNodePtr p = g->append(XmlNode::make(pin, {{"VALUE", std::to_string(k + 7)}}));
                p->setAttribute(names[k], "PIN_NAME");
            }
        };
        group("IN_PINS", "IN_PIN", inputs);
        // The block starts without parameters, so one found after a refresh must have come from
        // the template.
        group("PARAM_PINS", "PARAM_PIN", {});
        group("OUT_PINS", "OUT_PIN", outputs);
        // The project and the block member share this node, so what refreshPins changes in the
        // project can be read back through block.
        project.section("MODULES")->append(block.node);
    }

    // Gives the names in document order, with "?" for a pin that has no PIN_NAME.
    std::vector<std::string> names(PinKind kind) const {
        std::vector<std::string> result;
        block.visitPins(kind, [&](const XmlNodePtr& pin) {
            result.push_back(pin->attribute("PIN_NAME").value_or("?"));
        });
        return result;
    }
};

TEST(ExtensionLibraryTest, RefreshingPinsTouchesOnlyBlocksThatDifferFromTheirTemplate) {
    ExtensionLibrary library;
    library.install({onePackage("roboti", "Motor", testGuid(1))}, testing::shippedCatalog());

    PlacedBlock current({"A", "B"}, {"Y"});
    // The written text is compared before and after, which would also reveal a change that
    // refreshPins failed to report.
    const std::string before = current.project.data(QvnProject::FileFormat::tarvikXML);
    EXPECT_FALSE(library.refreshPins(current.project));
    EXPECT_EQ(current.project.data(QvnProject::FileFormat::tarvikXML), before);

    // Unknown GUIDs are left alone, whatever their pins.
    PlacedBlock foreign({std::nullopt}, {}, "{NEZNAMY}");
    EXPECT_FALSE(library.refreshPins(foreign.project));
    EXPECT_EQ(foreign.names(PinKind::input), std::vector<std::string>{"?"});

    // The template's inputs are A and B. A is already there, so the nameless second pin becomes B
    // and no third pin is added.
    PlacedBlock unnamed({"A", std::nullopt}, {"Y"});
    EXPECT_TRUE(library.refreshPins(unnamed.project));
    EXPECT_EQ(unnamed.names(PinKind::input), (std::vector<std::string>{"A", "B"}));
    // The named pin kept its element and value.
    EXPECT_EQ(unnamed.block.inputPins()[1].node->attribute("VALUE"), "8");
}

TEST(ExtensionLibraryTest, ANewerVersionsParameterArrivesWithItsDefault) {
    LibraryBuilder builder;
    // The fourth argument lists the parameters, which the other tests leave out.
    builder.macro("Motor", {"A", "B"}, {"Y"}, {"Limit"});
    ExtensionPackage package = builder.package("roboti", {extensionBlock("Motor", testGuid(1))});
    (*package.macros)[0].defaults = std::map<std::string, std::string>{{"Limit", "42"}};
    ExtensionLibrary library;
    library.install({package}, testing::shippedCatalog());

    // This block has the inputs and the output of the installed template but lacks its parameter
    // Limit.
    PlacedBlock older({"A", "B"}, {"Y"});
    EXPECT_TRUE(library.refreshPins(older.project));
    ASSERT_EQ(older.block.paramPins().size(), 1u);
    EXPECT_EQ(older.block.paramPins()[0].node->attribute("PIN_NAME"), "Limit");
    EXPECT_EQ(older.block.paramPins()[0].node->attribute("VALUE"), "42");
    EXPECT_EQ(older.block.inputPins()[0].node->attribute("VALUE"), "7");
    // A second refresh finds nothing to change, so running it repeatedly on one project does not
    // pile up pins.
    EXPECT_FALSE(library.refreshPins(older.project));
}

// Readers on other threads, taking no lock, see the whole old or the whole new state, and a
// definition handed out stays valid after the installs that replace it (the sanitizer build
// checks the latter).
TEST(ExtensionLibraryTest, ReadersDuringInstallsSeeWholeStates) {
    ExtensionLibrary library;
    // Motor with GUID 1 is in both lists and must be found at any moment. Pohon with GUID 2 is
    // only in the second, so it may come and go.
    const std::vector<ExtensionPackage> one{onePackage("alfa", "Motor", testGuid(1))};
    const std::vector<ExtensionPackage> two{onePackage("alfa", "Motor", testGuid(1)),
                                            onePackage("beta", "Pohon", testGuid(2))};
    library.install(two, testing::shippedCatalog());
    // This pointer is taken before the 20 installs and read after them, the first of which already
    // drops Pohon.
    const BlockDef* early = library.definition(testGuid(2));
    ASSERT_NE(early, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    // The outer vector gets its full size before any thread starts and does not grow, so each
    // reader can hold a reference to its own inner vector and needs no lock to append to it.
    std::vector<std::vector<const BlockDef*>> seen(3);
    for (auto& mine : seen) {
        readers.emplace_back([&] {
            while (!done.load()) {
                // The list is fetched once and then examined, so the size and the entries belong
                // to one state. Fetching it again for each check could mix two states and report a
                // tear that is none.
                const std::vector<BlockDef>& defs = library.defs();
                const bool whole = (defs.size() == 1 || defs.size() == 2) &&
                                   defs[0].guid == testGuid(1) &&
                                   (defs.size() == 1 || defs[1].type == "Pohon");
                // Each lookup may meet a newer state than the one before. A missing Pohon is
                // therefore no fault, whereas a missing Motor is.
                const BlockDef* motor = library.definition(testGuid(1));
                const auto pohon = library.templateWithGUID(testGuid(2));
                if (!whole || motor == nullptr || (pohon && pohon->name != "Pohon") ||
                    !library.templateNamed("Motor")) {
                    ++torn;
                }
                mine.push_back(motor);
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        // Even rounds install one package and odd rounds two. The last round is 19, so the test
        // ends with both blocks present.
        library.install(round % 2 == 0 ? one : two, testing::shippedCatalog());
    }
    done = true;
    // The readers must have ended before their vectors are read below, since these are not
    // guarded.
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(early->type, "Pohon");
    for (const auto& mine : seen) {
        for (const BlockDef* motor : mine) {
            ASSERT_EQ(motor->type, "Motor");
        }
    }
    // One install before the threads started and 20 during the loop make 21.
    EXPECT_EQ(library.generation(), 21);
    EXPECT_NE(library.definition(testGuid(2)), nullptr); // the last round installed two
}

} // namespace
} // namespace tarvik
