/*
 * Feeds small JSON projects to projectForm and checks the object tree that comes back, together
 * with what the builder gathers on the way. The tree holds one child for the pages and two fixed
 * ones after it, while skipped content shows up in the builder's report, recipes and parentIndex.
 * Because those fields live in the builder, a test that reads them keeps the same builder it
 * passed to form().
 */
#include "interchange/OrvaneKalmetBuilder.h"

#include "project/XmlNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using OrvaneKalmetExport::Builder;

// The given lines are already in the report before the form is made, which lets a test see how new
// lines join older ones. Variables and signal settings stay empty.
std::unique_ptr<Builder> builder(std::vector<std::string> lines = {}) {
    return std::make_unique<Builder>(
        std::vector<VariableRow>{}, std::vector<OrvaneSignalSettings>{},
        OrvaneImportReport{std::move(lines), 0, 0, true}, std::vector<std::string>{});
}

// The document must be valid JSON, since json::parse throws otherwise. The communication node has
// a name and no content.
DfmObject::Ptr form(Builder& b, const std::string& document) {
    return b.projectForm(json::parse(document), XmlNode("COMMUNICATION"));
}

TEST(KalmetProjectFormTest, TheDesignSizeTakesOnlyWholeNumbersOf32Bits) {
    // Width and height fall back separately: 1024.5 is not whole, so the width becomes 1280 while
    // the height keeps its 600. A float with a whole value such as 600.0 counts, a numeric string
    // does not, and numbers beyond 32 bits are clamped to the nearest limit.
    const struct {
        const char* document;
        std::int64_t width;
        std::int64_t height;
    } cases[] = {
        {R"({})", 1280, 800},
        {R"({"designSize": {"width": 1024}})", 1024, 800},
        {R"({"designSize": {"width": 1024.5, "height": 600}})", 1280, 600},
        {R"({"designSize": {"width": "1024", "height": 600.0}})", 1280, 600},
        {R"({"designSize": [1024, 600]})", 1280, 800},
        // Kalmet reads 32-bit sizes; an imported project may carry any 64-bit number.
        {R"({"designSize": {"width": 9223372036854775807, "height": -9223372036854775808}})",
         2147483647, -2147483648},
    };
    for (const auto& c : cases) {
        auto b = builder();
        const DfmObject::Ptr project = form(*b, c.document);
        EXPECT_EQ(*project->property("ProjectWidth"), DfmValue::integer(c.width)) << c.document;
        EXPECT_EQ(*project->property("ProjectHeight"), DfmValue::integer(c.height)) << c.document;
        // The children are indexed right below, so a wrong count has to stop the test here.
        ASSERT_EQ(project->children.size(), 3U);
        EXPECT_EQ(*project->children[0]->property("Width"), DfmValue::integer(c.width));
        EXPECT_EQ(*project->children[0]->property("Height"), DfmValue::integer(c.height));
        // Without pages there is no tab sheet, and so no sheet that ActivePage could name.
        EXPECT_TRUE(project->children[0]->children.empty());
        EXPECT_FALSE(project->children[0]->property("ActivePage"));
        EXPECT_EQ(project->children[1]->name, "VizDrvQbNet");
        EXPECT_EQ(project->children[2]->name, "VizLogger");
        EXPECT_FALSE(project->property("Color"));
    }
}

TEST(KalmetProjectFormTest, PagesBecomeTabSheetsWithTheirComponents) {
    auto b = builder();
    const DfmObject::Ptr project = form(*b, R"({"style": "isa101", "pages": [
        {"id": "a", "name": "Kotelna", "elements": [{"type": "text", "id": "t"},
                                                   {"type": "pagebutton", "props": {"page": "@up"}}]},
        {"id": "b", "parent": "b", "elements": [{"type": "pagebutton", "props": {"page": "@up"}}]},
        {"parent": "a", "elements": [{"type": "pagebutton", "props": {"page": "@up"}},
                                     {"type": "auditview"}]},
        {"id": "d", "parent": "nowhere"}]})");
    EXPECT_EQ(*project->property("Color"), DfmValue::integer(0xD0CCC9));
    EXPECT_EQ(*project->property("ParentColor"), DfmValue::ident("False"));
    const DfmObject& pages = *project->children[0];
    EXPECT_EQ(*pages.property("ActivePage"), DfmValue::ident("KalmetPage1"));
    ASSERT_EQ(pages.children.size(), 4U);
    // A page without a name is captioned by its position counted from 1, so the second page
    // becomes "List 2".
    const std::vector<std::string> captions{"Kotelna", "List 2", "List 3", "List 4"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pages.children[i]->name, "KalmetPage" + std::to_string(i + 1));
        EXPECT_EQ(pages.children[i]->className, "TVizTabSheet");
        EXPECT_EQ(*pages.children[i]->property("Caption"), DfmValue::string(captions[i]));
    }
    ASSERT_EQ(pages.children[0]->children.size(), 2U);
    EXPECT_EQ(pages.children[0]->children[0]->name, "t");
    // A missing Tag turns into the string "none", so the comparison fails readably instead of
    // dereferencing null.
    const auto tag = [&pages](std::size_t page, std::size_t element) {
        const DfmValue* value = pages.children[page]->children.at(element)->property("Tag");
        return value ? *value : DfmValue::string("none");
    };
    // An "@up" button carries the target page's number counted from 1. Without a parent that is
    // its own page, so page "a" gives 1 and "b" gives 2; the third page names "a" and gives 1.
    EXPECT_EQ(tag(0, 1), DfmValue::integer(1));
    EXPECT_EQ(tag(1, 0), DfmValue::integer(2)) << "a page that is its own parent has none";
    EXPECT_EQ(tag(2, 0), DfmValue::integer(1));
    // Indexes here count from 0, unlike the tags. The unknown parent "nowhere" leaves no entry.
    EXPECT_EQ(b->parentIndex, (std::map<int, int>{{2, 0}}));
    // The auditview is the one element left out, and it adds the line checked next.
    EXPECT_EQ(b->report.skipped, 1);
    EXPECT_EQ(b->report.lines.back(),
              "Auditní záznam (kdo co změnil) se do Kalmeta nepřenáší; Kalmet zapisuje do událostí "
              "jen vybrané akce (Prj.LoggedActions).");
}

TEST(KalmetProjectFormTest, ProjectLinesComeOnceEachInTheirFirstOrder) {
    // The second line is one the form would add itself for enabled users, so it must not appear
    // twice.
    auto b = builder({"Z přípravy", "Uživatelé a práva se do Kalmeta nepřenášejí."});
    form(*b, R"({"users": {"enabled": true, "rights": null},
                 "recipes": [{"records": [1, 2]}, {"records": [3, 4]}, {"name": "Léto"}]})");
    // The expected recipe line is cut around its record count. The two unnamed recipes both have
    // two records, so their lines are equal and only one remains; "Léto" has no records and
    // reports 0.
    const std::string recipeEnd =
        "“: ve Kalmetu ji u pohledu receptur zastoupí sestava signálů (Uložit/Načíst sestavu); "
        "záznamy (";
    const std::string recipeTail = ") a potvrzení přenosu Kalmet nemá, ulož je ve Kalmetu znovu.";
    EXPECT_EQ(b->report.lines,
              (std::vector<std::string>{
                  "Z přípravy", "Uživatelé a práva se do Kalmeta nepřenášejí.",
                  "Receptura „" + recipeEnd + "2" + recipeTail,
                  "Receptura „Léto" + recipeEnd + "0" + recipeTail,
                  "Auditní záznam (kdo co změnil) se do Kalmeta nepřenáší; Kalmet zapisuje do "
                  "událostí jen vybrané akce (Prj.LoggedActions)."}));
    // Only the lines are merged; all three recipes are kept.
    EXPECT_EQ(b->recipes.size(), 3U);

    auto plain = builder();
    // The string "yes" is not the boolean true, so users do not count as enabled.
    form(*plain, R"({"users": {"enabled": "yes"}, "recipes": [{"name": "A"}, 5]})");
    EXPECT_TRUE(plain->report.lines.empty()) << "a list with one non-object is no list";
    EXPECT_TRUE(plain->recipes.empty());
}

} // namespace
} // namespace tarvik
