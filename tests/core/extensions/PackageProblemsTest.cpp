/*
 * Checks the list of problems a package reports about its own blocks and library. Most cases sit
 * in one table: a function fills a LibraryBuilder with pages, the blocks are packed with it, and
 * the result is compared in full, order included. A missing or unreadable library ends the checks
 * at once, whereas faults of single blocks are gathered. The page checks follow macro calls and
 * blocks placed from the same package, which is how unknown blocks and cycles behind a helper
 * macro are found.
 */
#include "extensions/ExtensionPackage.h"

#include "ExtensionFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvik {
namespace {

using testing::extensionBlock;
using testing::LibraryBuilder;
using testing::testGuid;
using Kind = ExtensionPackage::Problem::Kind;
using Problem = ExtensionPackage::Problem;

// Name and GUID stay empty for problems of the whole library, and the GUID for all but unknown
// blocks.
Problem problem(Kind kind, std::string name = {}, std::string guid = {}) {
    return {.kind = kind, .name = std::move(name), .guid = std::move(guid)};
}

std::string lowerCased(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(PackageProblemsTest, PackagesWithoutBlocksPassWhateverTheirLibrary) {
    // The library text set next is not valid Base64, but nobody needs it while there are no
    // blocks. An absent list of macros and an empty one are treated alike.
    ExtensionPackage package = LibraryBuilder().package("ukazky", {});
    package.macros = std::nullopt;
    package.library = "není Base64";
    EXPECT_TRUE(package.problems(testing::shippedCatalog()).empty());
    package.macros = std::vector<ExtensionBlock>{};
    EXPECT_TRUE(package.problems(testing::shippedCatalog()).empty());
    package.library = std::nullopt;
    EXPECT_TRUE(package.problems(testing::shippedCatalog()).empty());
}

TEST(PackageProblemsTest, ALibraryThatIsMissingOrNoProjectIsTheOnlyProblem) {
    // The first three rows fail before there are any bytes to load: nothing there, a wrong length,
    // a line break. The last two decode well but are not a project.
    struct Case {
        std::optional<std::string> library;
        Kind kind;
    } const cases[] = {
        {std::nullopt, Kind::noLibrary},
        {"TWF", Kind::noLibrary},
        {"TW\nFu", Kind::noLibrary},
        {base64Encode(std::string_view("žádný projekt")), Kind::badLibrary},
        {base64Encode(std::string_view("<JINY_KOREN/>")), Kind::badLibrary},
    };
    for (const Case& c : cases) {
        // The block has a GUID without braces and a blank category on purpose. Neither may be
        // reported, since a library problem has to stand alone.
        ExtensionPackage package =
            LibraryBuilder().package("roboti", {extensionBlock("Motor", "bez závorek", " ")});
        package.library = c.library;
        EXPECT_EQ(package.problems(testing::shippedCatalog()), std::vector{problem(c.kind)})
            << c.library.value_or("(none)");
    }
}

TEST(PackageProblemsTest, EachFaultOfABlockIsNamed) {
    // Taken from the catalog instead of being written out, so the case holds whichever block comes
    // first there.
    const std::string ownGuid = testing::shippedCatalog().baseBlocks().front().guid;
    struct Case {
        const char* what;
        // Draws the pages into a fresh builder, so no case sees the pages of another.
        std::function<void(LibraryBuilder&)> library;
        std::vector<ExtensionBlock> blocks;
        // The order is part of the expectation: problems of one check step, then the next, as they
        // are found.
        std::vector<Problem> expected;
    };
    // In the second case the other Motor loses by its name, and its GUID 2 is not reserved, so
    // Pohon may use it without a problem. In the blank category case, tabs, the no-break space and
    // the wide space U+3000 count as blank, but a lone line break does not, so only Motor is
    // reported.
    const Case cases[] = {
        {"clean",
         [](LibraryBuilder& l) { l.macro("Motor"); },
         {extensionBlock("Motor", testGuid(1))},
         {}},
        {"second name keeps no guid",
         [](LibraryBuilder& l) { l.macro("Motor").macro("Pohon"); },
         {extensionBlock("Motor", testGuid(1)), extensionBlock("Motor", testGuid(2)),
          extensionBlock("Pohon", testGuid(2))},
         {problem(Kind::duplicate, "Motor")}},
        {"guid differing in case",
         [](LibraryBuilder& l) { l.macro("Motor").macro("Pohon"); },
         {extensionBlock("Motor", "{0000000A-0000-0000-0000-000000000001}"),
          extensionBlock("Pohon", "{0000000a-0000-0000-0000-000000000001}")},
         {problem(Kind::duplicate, "Pohon")}},
        {"guid without braces, later checks still run",
         [](LibraryBuilder&) {},
         {extensionBlock("Motor", "00000000-0000-0000-0000-000000000001")},
         {problem(Kind::badGuid, "Motor"), problem(Kind::missingPage, "Motor")}},
        {"guid with a non-hex digit or text after it",
         [](LibraryBuilder& l) { l.macro("Motor").macro("Pohon"); },
         {extensionBlock("Motor", "{0000000G-0000-0000-0000-000000000001}"),
          extensionBlock("Pohon", testGuid(2) + " ")},
         {problem(Kind::badGuid, "Motor"), problem(Kind::badGuid, "Pohon")}},
        {"own block's guid in lower case",
         [](LibraryBuilder& l) { l.macro("Motor"); },
         {extensionBlock("Motor", lowerCased(ownGuid))},
         {problem(Kind::takenByTarvik, "Motor")}},
        {"built-in template's name",
         [](LibraryBuilder& l) { l.macro("Dice"); },
         {extensionBlock("Dice", testGuid(1))},
         {problem(Kind::takenByTarvik, "Dice")}},
        {"own block type's name",
         [](LibraryBuilder& l) { l.macro("Macro"); },
         {extensionBlock("Macro", testGuid(1))},
         {problem(Kind::takenByTarvik, "Macro")}},
        {"blank category of spaces, tabs and a no-break space",
         [](LibraryBuilder& l) { l.macro("Motor").macro("Pohon"); },
         {extensionBlock("Motor", testGuid(1), " \t\xC2\xA0\xE3\x80\x80"),
          extensionBlock("Pohon", testGuid(2), "\n")},
         {problem(Kind::badCategory, "Motor")}},
        {"missing page stops the page checks",
         [](LibraryBuilder& l) { l.macro("Pohon").place("Pohon", "{BEZ-KATALOGU}"); },
         {extensionBlock("Motor", testGuid(1))},
         {problem(Kind::missingPage, "Motor")}},
        {"a sensor: outputs only",
         [](LibraryBuilder& l) { l.macro("Cidlo", {}, {"Y"}); },
         {extensionBlock("Cidlo", testGuid(1))},
         {}},
        {"an actuator: inputs only",
         [](LibraryBuilder& l) { l.macro("Siréna", {"A"}, {}); },
         {extensionBlock("Siréna", testGuid(1))},
         {}},
        {"Macro IO blocks without pins",
         [](LibraryBuilder& l) { l.emptyInterface("Motor"); },
         {extensionBlock("Motor", testGuid(1))},
         {problem(Kind::noInterface, "Motor")}},
        {"another extension's block and a block without a guid",
         [](LibraryBuilder& l) {
             // Places two unknown blocks on Motor's own page. The one without a GUID is reported
             // too, with an empty GUID, instead of being passed over.
             l.macro("Motor");
             l.place("Motor", "{abcdef00-0000-0000-0000-000000000009}");
             l.place("Motor", std::nullopt);
         },
         {extensionBlock("Motor", testGuid(1))},
         {problem(Kind::unknownBlock, "Motor", "{abcdef00-0000-0000-0000-000000000009}"),
          problem(Kind::unknownBlock, "Motor", "")}},
        {"unknown block on a macro the page calls",
         [](LibraryBuilder& l) {
             // Motor's page calls the macro Pomocny, and the unknown block is there. The problem
             // names the page that holds the block, not the extension block that leads to it.
             l.macro("Motor").call("Motor", "Pomocny").macro("Pomocny");
             l.place("Pomocny", "{CIZI}");
         },
         {extensionBlock("Motor", testGuid(1))},
         {problem(Kind::unknownBlock, "Pomocny", "{CIZI}")}},
        {"a block of the same package is known",
         [](LibraryBuilder& l) {
             // The placed GUID differs from Motor's only in the case of one letter, so blocks of
             // the package must be matched without regard to case.
             l.macro("Motor").macro("Pohon");
             l.place("Pohon", "{0000000a-0000-0000-0000-000000000001}");
         },
         {extensionBlock("Motor", "{0000000A-0000-0000-0000-000000000001}"),
          extensionBlock("Pohon", testGuid(2))},
         {}},
        {"page placing its own block",
         [](LibraryBuilder& l) { l.macro("Motor").place("Motor", testGuid(1)); },
         {extensionBlock("Motor", testGuid(1))},
         {problem(Kind::cycle, "Motor")}},
        {"two pages placing each other, through a called macro",
         [](LibraryBuilder& l) {
             // Motor places Pohon, Pohon calls Pomocny, and Pomocny places Motor again. Both
             // blocks on the ring are reported, not just the one where it was noticed. Kolo has no
             // page, which shows that a cycle does not stop the checks of later blocks.
             l.macro("Motor").place("Motor", testGuid(2));
             l.macro("Pohon").call("Pohon", "Pomocny").macro("Pomocny");
             l.place("Pomocny", testGuid(1));
         },
         {extensionBlock("Motor", testGuid(1)), extensionBlock("Pohon", testGuid(2)),
          extensionBlock("Kolo", testGuid(3))},
         {problem(Kind::cycle, "Motor"), problem(Kind::cycle, "Pohon"),
          problem(Kind::missingPage, "Kolo")}},
        {"several faults keep the step order",
         [](LibraryBuilder& l) { l.macro("Motor"); },
         {extensionBlock("Motor", testGuid(1)), extensionBlock("Motor", "x", "")},
         {problem(Kind::badGuid, "Motor"), problem(Kind::duplicate, "Motor"),
          problem(Kind::badCategory, "Motor")}},
    };
    for (const Case& c : cases) {
        LibraryBuilder library;
        c.library(library);
        const ExtensionPackage package = library.package("roboti", c.blocks);
        // The builder's own catalog is used, and the case's title is printed on failure because
        // the table rows share this one line.
        EXPECT_EQ(package.problems(library.catalog), c.expected) << c.what;
    }
}

TEST(PackageProblemsTest, DescriptionsNameTheBlock) {
    // Pages of macros carry an asterisk before the name, and the message shows it that way.
    EXPECT_EQ(problem(Kind::missingPage, "Motor").description(), "no page *Motor in the library");
    EXPECT_EQ(problem(Kind::unknownBlock, "Motor", "{X}").description(),
              "Motor uses a block Tarvik does not know ({X})");
    // A problem of the whole library has no block to name.
    EXPECT_EQ(problem(Kind::badLibrary).description(), "the library project does not load");
}

} // namespace
} // namespace tarvik
