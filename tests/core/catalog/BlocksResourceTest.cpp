/*
 * Guards the block catalog shipped as blocks.json: the real file must yield no problems, some
 * block identities must stay fixed, and each damaged copy must produce the expected message. The
 * JSON is parsed into one shared constant catalog, and the damage cases work on fresh copies of
 * its block list. Lookup helpers find the block, pin or layout pin to damage and throw when the
 * name is absent, so a case using them that no longer matches the catalog stops the test instead
 * of passing quietly.
 */
#include "Resources.h"
#include "catalog/BlockCatalog.h"
#include "catalog/CatalogCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The static local is built on first use and then shared by the tests. If building throws, it
// stays uninitialised and the next call tries again.
const BlockCatalog& shippedCatalog() {
    static const BlockCatalog catalog = [] {
        std::ifstream file(resourcePath("blocks.json"), std::ios::binary);
        // The extra parentheses around the first iterator keep this line from being parsed as a
        // function declaration. A file that could not be opened reads as empty text, which goes to
        // fromJson as it is.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return BlockCatalog::fromJson(text, "blocks.json");
    }();
    return catalog;
}

// The reference points into the shared catalog, so a test that alters blocks must first copy the
// vector.
const std::vector<BlockDef>& shippedBlocks() {
    return shippedCatalog().baseBlocks();
}

// Edits through the result land in the caller's vector. The reference may dangle once elements are
// added or removed, so look the block up again after that.
BlockDef& blockOf(std::vector<BlockDef>& blocks, const std::string& type) {
    auto found = std::find_if(blocks.begin(), blocks.end(),
                              [&](const BlockDef& def) { return def.type == type; });
    if (found == blocks.end()) {
        throw std::runtime_error("no block " + type);
    }
    return *found;
}

// Matches the current label among pins of any kind: after a rename, the pin must be looked up by
// its new name.
PinDef& pinOf(BlockDef& def, const std::string& abbr) {
    auto found = std::find_if(def.pins.begin(), def.pins.end(),
                              [&](const PinDef& pin) { return pin.abbr == abbr; });
    if (found == def.pins.end()) {
        throw std::runtime_error("no pin " + abbr);
    }
    return *found;
}

// Layout pins are stored apart from the block's pins, so a consistent rename has to change both.
// For a block without a layout, value() throws before the search.
CodeLayout::Pin& layoutPinOf(BlockDef& def, const std::string& name) {
    auto& pins = def.code.value().pins;
    auto found = std::find_if(pins.begin(), pins.end(),
                              [&](const CodeLayout::Pin& pin) { return pin.name == name; });
    if (found == pins.end()) {
        throw std::runtime_error("no layout pin " + name);
    }
    return *found;
}

// One string lets HasSubstr search all problems at once and doubles as the failure message.
std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += problem + "\n";
    }
    return text;
}

TEST(BlocksResourceTest, ShippedCatalogKeepsEveryRule) {
    // The streamed text is evaluated only on failure, so a passing run performs the check once.
    EXPECT_THAT(CatalogCheck::problems(shippedBlocks()), IsEmpty())
        << joined(CatalogCheck::problems(shippedBlocks()));
}

// Boards and saved projects carry these numbers: changing one breaks them.
TEST(BlocksResourceTest, IdentitiesStayFrozen) {
    struct Case {
        const char* type;
        const char* guid;
        int functionId;
    };
    const Case cases[] = {
        {"IAdd", "{977A336B-E465-5CE9-AA75-138766593C62}", 10},
        {"8xDI", "{52B04F15-D283-5BA0-9419-D0D87985AB1F}", 110},
        {"ISwitch", "{1BD8706C-DD8C-556A-9577-4070EC5CDB91}", 30},
        {"Copy", "{C7D23409-E1B1-511B-866B-279567002B88}", 0x59},
        {"MCompare", "{3D44E5C2-88CE-5FA3-AF8A-EED593E0B2F2}", 0x4E},
        {"Timer", "{A8C7ACD2-5232-55A5-BD91-8B2C8E865CE7}", 70},
        {"CutebotMotors", "{E94504BE-1BD8-5E1E-B4E4-1674168F9FC0}", 152},
    };
    for (const Case& c : cases) {
        const BlockDef* def = shippedCatalog().blockOfType(c.type);
        // ASSERT ends the test before a null pointer or an empty optional is dereferenced below;
        // EXPECT lets the other comparisons go on.
        ASSERT_NE(def, nullptr) << c.type;
        EXPECT_EQ(def->guid, c.guid) << c.type;
        ASSERT_TRUE(def->code && def->code->functionId) << c.type;
        EXPECT_EQ(*def->code->functionId, c.functionId) << c.type;
        // The number is held on the block and again in its layout, and the two must agree.
        EXPECT_EQ(def->functionId, def->code->functionId) << c.type;
    }
}

// Each case breaks one rule in a copy of the shipped catalog; the check must name it.
TEST(BlocksResourceTest, BrokenCopiesAreCaught) {
    using Blocks = std::vector<BlockDef>;
    // The expected text is only a fragment, so a case may cause further problems without failing.
    struct Case {
        const char* what;
        std::function<void(Blocks&)> damage;
        const char* expected;
    };
    // Ids fit in bits 0 to 9, so 1030 = 1024 + 6 spills into bit 10. 0x158 is refused for its low
    // byte 0x58, although the whole number is 344. The layout default 40000 would fit an unsigned
    // 16-bit word but not a signed one, which ends at 32767, so the signed range applies.
    const Case cases[] = {
        {"required type missing",
         [](Blocks& b) {
             b.erase(std::find_if(b.begin(), b.end(),
                                  [](const BlockDef& d) { return d.type == "Counter"; }));
         },
         "chybí blok Counter"},
        {"type twice",
         [](Blocks& b) {
             // The new GUID and the dropped layout keep the copy from also repeating IAdd's GUID
             // and layout number, leaving the type as the duplicate.
             BlockDef copy = blockOf(b, "IAdd");
             copy.guid = "{00000000-0000-0000-0000-000000000001}";
             copy.code.reset();
             b.push_back(copy);
         },
         "Blok IAdd: typ je v katalogu víckrát"},
        {"GUID repeated in another letter case",
         [](Blocks& b) {
             std::string guid = blockOf(b, "IAdd").guid;
             // Only letter case changes, so the check must compare GUIDs without regard to it.
             // Taking unsigned char matters because tolower is undefined for negative values other
             // than EOF.
             std::transform(guid.begin(), guid.end(), guid.begin(),
                            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
             blockOf(b, "ISub").guid = guid;
         },
         "už má blok IAdd"},
        {"GUID without braces",
         [](Blocks& b) { blockOf(b, "Not").guid = "977A336B-E465-5CE9-AA75-138766593C62"; },
         "Blok Not: GUID"},
        {"function id used twice", [](Blocks& b) { blockOf(b, "ISub").code->functionId = 10; },
         "Blok ISub: číslo funkce 0xA už má blok IAdd"},
        {"reserved low byte (flow jump)",
         [](Blocks& b) { blockOf(b, "IAdd").code->functionId = 0x158; },
         "patří záznamům překladače"},
        {"reserved low byte (inline Set)",
         [](Blocks& b) { blockOf(b, "Move").code->functionId = 0x52; },
         "Blok Move: číslo funkce 0x52 patří"},
        {"function id reaching the count bits",
         [](Blocks& b) { blockOf(b, "Not").code->functionId = 1030; }, "mimo 1…1023"},
        {"block id differs from the layout id",
         [](Blocks& b) { blockOf(b, "Not").functionId = 99; }, "liší"},
        {"deprecated switch ahead of ISwitch",
         [](Blocks& b) {
             auto sw = std::find_if(b.begin(), b.end(),
                                    [](const BlockDef& d) { return d.type == "Switch2"; });
             // Copied before the erase, which invalidates sw. Both switches use number 30 (0x1E),
             // which passes in the shipped order; with Switch2 first, ISwitch is reported, so
             // block order matters here.
             BlockDef moved = *sw;
             b.erase(sw);
             b.insert(b.begin(), moved);
         },
         "Blok ISwitch: číslo funkce 0x1E už má blok Switch2"},
        {"flag on the enable bit",
         [](Blocks& b) { layoutPinOf(blockOf(b, "FSin"), "K").flag = 0x8000; },
         "Blok FSin: příznak 0x8000 pinu K koliduje"},
        {"two pins with one flag",
         [](Blocks& b) {
             BlockDef& ramp = blockOf(b, "Ramp");
             layoutPinOf(ramp, "SD").flag = layoutPinOf(ramp, "SU").flag;
         },
         "Blok Ramp: příznak"},
        {"flag in the count field of a variable group",
         [](Blocks& b) {
             BlockDef& sw = blockOf(b, "ISwitch");
             // 0x0400 is bit 10, the first bit above the function id.
             layoutPinOf(sw, "Sw").flag = 0x0400;
         },
         "Blok ISwitch: příznak 0x400"},
        {"flag in a record read without flags",
         [](Blocks& b) { layoutPinOf(blockOf(b, "Mean"), "Cnt").flag = 0x0400; },
         "Blok Mean: záznam se čte bez příznaků"},
        {"flag on the Timer mode bits",
         [](Blocks& b) { layoutPinOf(blockOf(b, "Timer"), "Dly").flag = 0x0800; },
         "Blok Timer: příznak 0x800"},
        {"layout default beyond 16 bits",
         [](Blocks& b) { layoutPinOf(blockOf(b, "Div"), "B").defaultValue = 40000; },
         "pinu rozložení B se nevejde do 16 bitů"},
        {"pin default beyond 16 bits",
         [](Blocks& b) { pinOf(blockOf(b, "Ramp"), "SU").defaultValue = "70000"; },
         "výchozí hodnota 70000 pinu SU"},
        {"layout name differs from the pin label",
         [](Blocks& b) { layoutPinOf(blockOf(b, "Counter"), "St").name = "Step"; },
         "Blok Counter: vstupy rozložení"},
        {"layout type differs from the pin type",
         [](Blocks& b) { layoutPinOf(blockOf(b, "IMul"), "Y").dt = "Int"; },
         "Blok IMul: výstupy rozložení"},
        {"enable listed among the layout pins",
         [](Blocks& b) {
             auto& pins = blockOf(b, "Not").code->pins;
             // Enable is expressed through hasEnable, so a layout entry for it is refused even at
             // the front.
             pins.insert(pins.begin(), CodeLayout::Pin{"in", "Bool", 0, 1, "En", std::nullopt});
         },
         "vstup En patří do hasEnable"},
        {"template pin renamed",
         [](Blocks& b) {
             BlockDef& gen = blockOf(b, "PulseGen");
             // Pin and layout are renamed together so they still agree, which leaves the expected
             // label order as the broken rule. Renaming one alone would repeat the Counter case.
             pinOf(gen, "Act").abbr = "Run";
             layoutPinOf(gen, "Act").name = "Run";
         },
         "Blok PulseGen: vstup 1 má být Act, je Run"},
        {"template pins swapped",
         [](Blocks& b) {
             BlockDef& div = blockOf(b, "Div");
             // Both lookups finish before the swap, so the changing labels cannot disturb them.
             std::swap(pinOf(div, "A").abbr, pinOf(div, "B").abbr);
             std::swap(layoutPinOf(div, "A").name, layoutPinOf(div, "B").name);
         },
         "Blok Div: vstup 1 má být A, je B"},
        {"template output missing",
         [](Blocks& b) {
             auto& pins = blockOf(b, "SinglePulse").pins;
             // The output is last in both lists, so removing both ends keeps pins and layout in
             // step.
             pins.pop_back();
             blockOf(b, "SinglePulse").code->pins.pop_back();
         },
         "Blok SinglePulse: výstup 1 má být přítomen, je nic"},
        {"behaviour label missing",
         [](Blocks& b) {
             BlockDef& timer = blockOf(b, "Timer");
             pinOf(timer, "Dly").abbr = "Delay";
             layoutPinOf(timer, "Dly").name = "Delay";
         },
         "Blok Timer: chybí vstup Dly"},
        {"GPIO pin made an input",
         [](Blocks& b) { pinOf(blockOf(b, "DS18B20"), "Pin").kind = PinKind::input; },
         "Blok DS18B20: chybí parametr Pin"},
        {"decoder label renamed", [](Blocks& b) { pinOf(blockOf(b, "Mean"), "Y").abbr = "Avg"; },
         "Blok Mean: piny Avg se liší od popisků Y"},
        {"numbered board pins out of order",
         [](Blocks& b) { pinOf(blockOf(b, "8xDO"), "DO3").abbr = "DO9"; }, "Blok 8xDO: piny"},
        {"count attribute differs from the group's default size",
         [](Blocks& b) {
             // Assignment replaces the block's whole attribute list.
             blockOf(b, "And").attributes = {{"INPUT_COUNT", "3"}};
         },
         "Blok And: atribut INPUT_COUNT = 3"},
        {"type without a record given a layout",
         [](Blocks& b) { blockOf(b, "Yes").code = blockOf(b, "Not").code; },
         "Blok Yes: nemá záznam v programu"},
        {"special record without a layout", [](Blocks& b) { blockOf(b, "8xDO").code.reset(); },
         "Blok 8xDO: potřebuje rozložení"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one damage from leaking into the next.
        Blocks blocks = shippedBlocks();
        c.damage(blocks);
        auto problems = CatalogCheck::problems(blocks);
        EXPECT_THAT(joined(problems), HasSubstr(c.expected)) << c.what;
    }
}

} // namespace
} // namespace tarvik
