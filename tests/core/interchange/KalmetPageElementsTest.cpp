/*
 * Checks how page elements given as JSON become visual components. Each test passes an element and
 * the list of page ids to pageComponents, then reads class names, frames and properties from the
 * returned objects. Signal bindings resolve against three fixed rows, and page links resolve
 * against positions in the id list. The builder keeps its report across calls, so its counters and
 * messages add up within a test, and a test that needs exact values per case makes a new builder
 * each time.
 */
#include "interchange/KalmetSymbols.h"
#include "interchange/OrvaneKalmetBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using OrvaneKalmetExport::Builder;
using Components = std::vector<DfmObject::Ptr>;

// A page's number is its position plus one, so "main" is 1 and "detail" is 3. The expected Tag
// values depend on this order.
const std::vector<std::string> pageIDs{"main", "", "detail"};

VariableRow row(std::int64_t id, std::int64_t module, std::int64_t visiblePin) {
    VariableRow r;
    r.id = id;
    r.module = module;
    r.visiblePin = visiblePin;
    return r;
}

// Row ids 50, 51 and 52 stand for signals 3.0, 3.1 and 4.0. A binding to another address, such as
// 9.0, finds no row.
std::unique_ptr<Builder> builder() {
    return std::make_unique<Builder>(
        std::vector<VariableRow>{row(50, 3, 0), row(51, 3, 1), row(52, 4, 0)},
        std::vector<OrvaneSignalSettings>{}, OrvaneImportReport{{}, 0, 0, true},
        std::vector<std::string>{});
}

// A missing object, a missing property and a wrong type all record a failure naming the path, then
// give -1 so that the test can go on to its other checks.
std::int64_t integer(const DfmObject::Ptr& object, const std::string& path) {
    const DfmValue* value = object ? object->property(path) : nullptr;
    const auto* number = value ? value->as<std::int64_t>() : nullptr;
    EXPECT_TRUE(number) << path;
    return number ? *number : -1;
}

std::string text(const DfmObject::Ptr& object, const std::string& path) {
    const DfmValue* value = object ? object->property(path) : nullptr;
    const auto* string = value ? value->as<std::string>() : nullptr;
    EXPECT_TRUE(string) << path;
    return string ? *string : "";
}

// Each side is read through integer(), so an absent edge fails under its own name instead of only
// making the lists differ.
std::vector<std::int64_t> frame(const DfmObject::Ptr& object) {
    return {integer(object, "Left"), integer(object, "Top"), integer(object, "Width"),
            integer(object, "Height")};
}

TEST(KalmetPageElementsTest, PageButtonsCarryTheirTargetPageNumber) {
    const std::string back = "Prvek b: Zpět vede ve Kalmetu na nadřazenou stránku (Kalmet si "
                             "historii stránek nepamatuje).";
    const std::string up =
        "Prvek u: Nahoru na stránce bez nadřazené stránky zůstává ve Kalmetu na stejné stránce.";
    // The button stands on the page at index 1, which is number 2. "@up" without a parent stays
    // there and says so, while "@back" without a parent goes to page 1. An unknown id also leads
    // to page 1, but without a message. "@back" is reported even when a parent exists, because it
    // leads to the parent and not to the page visited before.
    const struct {
        const char* props;
        bool hasParent;
        std::int64_t tag;
        const char* caption;
        std::vector<std::string> lines;
    } cases[] = {
        {R"({"page":"detail"})", false, 3, "Stránka 3", {}},
        {R"({"page":"nowhere","text":"Jinam"})", false, 1, "Jinam", {}},
        {R"({})", false, 2, "Stránka 2", {}},
        {R"({"page":"@up"})", false, 2, "Stránka 2", {up}},
        {R"({"page":"@back"})", false, 1, "Stránka 1", {back}},
        {R"({"page":"@up"})", true, 3, "Stránka 3", {}},
        {R"({"page":"@back"})", true, 3, "Stránka 3", {back}},
    };
    for (const auto& c : cases) {
        auto b = builder();
        b->currentPage = 1;
        if (c.hasParent) {
            // Both key and value are zero-based indexes: the parent of page index 1 is index 2,
            // which appears as Tag 3.
            b->parentIndex[1] = 2;
        }
        // The id is part of the expected message, so it has to be "b" for the "@back" cases and
        // "u" for the "@up" one.
        const std::string id = std::string(c.props).find("@back") != std::string::npos ? "b" : "u";
        json element = {
            {"type", "pagebutton"},         {"id", id}, {"x", 5}, {"y", 6}, {"w", 70}, {"h", 20},
            {"props", json::parse(c.props)}};
        const Components components = b->pageComponents(element, pageIDs);
        ASSERT_EQ(components.size(), 1U) << c.props;
        EXPECT_EQ(components[0]->className, "TButton");
        EXPECT_EQ(integer(components[0], "Tag"), c.tag) << c.props;
        EXPECT_EQ(text(components[0], "Caption"), c.caption) << c.props;
        EXPECT_EQ(frame(components[0]), (std::vector<std::int64_t>{5, 6, 70, 20}));
        EXPECT_EQ(b->report.lines, c.lines) << c.props;
        EXPECT_EQ(b->report.converted, 1);
    }
}

TEST(KalmetPageElementsTest, RadiosGiveOneButtonPerOptionAlongTheLongerSide) {
    // The longer side is shared out by the four options: 200 / 4 gives steps of 50, and each
    // button is 48 long, which leaves a gap of 2. The second case swaps the sides, so the buttons
    // run downwards with the same steps.
    const struct {
        int w;
        int h;
        std::vector<std::vector<std::int64_t>> frames;
    } cases[] = {
        {200, 30, {{10, 20, 48, 30}, {60, 20, 48, 30}, {110, 20, 48, 30}, {160, 20, 48, 30}}},
        {30, 200, {{10, 20, 30, 48}, {10, 70, 30, 48}, {10, 120, 30, 48}, {10, 170, 30, 48}}},
    };
    for (const auto& c : cases) {
        auto b = builder();
        json element = {{"type", "radio"},
                        {"id", "r"},
                        {"x", 10},
                        {"y", 20},
                        {"w", c.w},
                        {"h", c.h},
                        {"binding", {{"module", 3}, {"pin", 1}}},
                        {"props", {{"options", json::parse(R"([{"text":"A","value":5},{"text":"B"},
                                                                {},{"text":"D"}])")}}}};
        const Components buttons = b->pageComponents(element, pageIDs);
        ASSERT_EQ(buttons.size(), 4U);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(frame(buttons[i]), c.frames[i]) << i;
            EXPECT_EQ(buttons[i]->name, "r_" + std::to_string(i + 1));
            EXPECT_EQ(*buttons[i]->property("Style"), DfmValue::ident("vsRadioButton"));
            EXPECT_EQ(integer(buttons[i], "DataVizItem.Signal"), 51);
        }
        // An option's own value is used when it has one. Otherwise its zero-based position stands
        // in, so the second option gets 1.
        EXPECT_EQ(*buttons[0]->property("DataVizItem.BooleanHigh"), DfmValue::real(5));
        EXPECT_EQ(*buttons[1]->property("DataVizItem.BooleanHigh"), DfmValue::real(1));
        EXPECT_EQ(text(buttons[2], "DataVizItem.BooleanHighText"), "");
        EXPECT_EQ(b->report.converted, 4);
    }
    // One entry that is not an object, like the 3 here, drops the whole group, just as an empty or
    // non-array list does. Neither counter moves, so the element counts as neither converted nor
    // skipped.
    for (const char* options : {R"([])", R"(5)", R"([{"text":"A"}, 3])"}) {
        auto b = builder();
        json element = {{"type", "radio"}, {"props", {{"options", json::parse(options)}}}};
        EXPECT_TRUE(b->pageComponents(element, pageIDs).empty()) << options;
        EXPECT_EQ(b->report.converted + b->report.skipped, 0) << options;
    }
}

TEST(KalmetPageElementsTest, TablesListTheRowsTheProgramExports) {
    // The grid has one row more than the signals it lists, and at least two: three signals give 4,
    // none gives 2. Module 3.7 is cut to 3, but the text "3" is not accepted as a number. When
    // none of the given rows can be used, one message covers them all, and an empty list gives no
    // message.
    const struct {
        const char* rows;
        std::int64_t rowCount;
        std::size_t lines;
    } cases[] = {
        {R"([{"binding":{"module":3,"pin":0}},{"binding":{"module":3.7,"pin":1}},
             {"binding":{"module":4,"pin":0}}])",
         4, 0},
        {R"([])", 2, 0},
        {R"([{"binding":{"module":9,"pin":0}},{"binding":{"module":"3","pin":0}},{"name":"x"}])", 2,
         1},
    };
    for (const auto& c : cases) {
        auto b = builder();
        json element = {{"type", "table"},
                        {"id", "t"},
                        {"props", {{"rows", json::parse(c.rows)}, {"precision", 2}}}};
        const Components grid = b->pageComponents(element, pageIDs);
        ASSERT_EQ(grid.size(), 1U);
        EXPECT_EQ(grid[0]->className, "TVizGrid");
        EXPECT_EQ(integer(grid[0], "RowCount"), c.rowCount) << c.rows;
        EXPECT_EQ(b->report.lines.size(), c.lines) << c.rows;
        const auto* columns = grid[0]->property("Columns")->as<DfmValue::Collection>();
        ASSERT_TRUE(columns && columns->size() == 3);
        EXPECT_EQ((*columns)[1].at("Text"), DfmValue::string("%.2f "));
        EXPECT_EQ((*columns)[1].at("Alignment"), DfmValue::ident("taRightJustify"));
        EXPECT_EQ((*columns)[0].at("ReadOnly"), DfmValue::ident("True"));
    }
    // This table sets no precision, so the value format falls back to one decimal place. The
    // single listed signal must carry the row id 51, not the module and pin.
    auto b = builder();
    const auto grid = b->pageComponents(
        json::parse(R"({"type":"table","props":{"rows":[{"binding":{"module":3,"pin":1}}]}})"),
        pageIDs);
    const auto* signals = grid[0]->property("Signals")->as<DfmValue::Collection>();
    ASSERT_TRUE(signals && signals->size() == 1);
    EXPECT_EQ((*signals)[0].at("Signal"), DfmValue::integer(51));
    EXPECT_EQ((*grid[0]->property("Columns")->as<DfmValue::Collection>())[1].at("Text"),
              DfmValue::string("%.1f "));
}

TEST(KalmetPageElementsTest, SymbolsArePicturesWithTheirStatePanels) {
    auto b = builder();
    const json binding = {{"module", 3}, {"pin", 0}};
    json pump = {{"type", "pump"}, {"id", "p"}, {"x", 10},           {"y", 20},
                 {"w", 60},        {"h", 80},   {"binding", binding}};
    const Components bound = b->pageComponents(pump, pageIDs);
    ASSERT_EQ(bound.size(), 2U);
    EXPECT_EQ(bound[0]->className, "TImage");
    EXPECT_EQ(bound[0]->name, "pImg");
    // A bound symbol shares its box with a state panel: the picture takes 58 of the 80, then comes
    // a gap of 2, and the panel of 20 ends at 100, the bottom of the element.
    EXPECT_EQ(frame(bound[0]), (std::vector<std::int64_t>{10, 20, 60, 58}));
    const auto* data = bound[0]->property("Picture.Data")->as<DfmValue::Bytes>();
    // The reference picture is drawn for the full 60 by 80 element, although the image frame is
    // only 58 high. The pointer is tested first, so missing data fails the check without being
    // read.
    EXPECT_TRUE(
        data &&
        *data ==
            OrvaneKalmetExport::symbolPicture("pump", 60, 80, json::object(), 0)->pictureData());
    EXPECT_EQ(frame(bound[1]), (std::vector<std::int64_t>{10, 80, 60, 20}));
    EXPECT_EQ(text(bound[1], "DataVizItem.BooleanLowText"), "stojí");
    EXPECT_EQ(text(bound[1], "DataVizItem.BooleanHighText"), "běží");
    EXPECT_EQ(b->report.converted, 2);

    // Without a binding there is no state to show, so no panel is made and the picture gets the
    // full height back.
    pump.erase("binding");
    const Components plain = b->pageComponents(pump, pageIDs);
    ASSERT_EQ(plain.size(), 1U);
    EXPECT_EQ(frame(plain[0]), (std::vector<std::int64_t>{10, 20, 60, 80}));

    // A traffic light has a binding but still gets no panel. It keeps its full height, and a
    // message tells the user to add the lights by hand.
    json light = {
        {"type", "trafficlight"}, {"id", "s"}, {"w", 30}, {"h", 90}, {"binding", binding}};
    const Components lights = b->pageComponents(light, pageIDs);
    ASSERT_EQ(lights.size(), 1U);
    EXPECT_EQ(integer(lights[0], "Height"), 90);
    EXPECT_EQ(b->report.lines.back(),
              "Prvek s: semafor je ve Kalmetu jen obrázek, světla doplň panely.");

    // The image reaches 8 beyond the element on every side: 100 - 8 = 92 for Left and 40 + 16 = 56
    // for Width. Top and Height follow in the same way.
    const Components arrow =
        b->pageComponents(json::parse(R"({"type":"arrow","x":100,"y":50,"w":40,"h":10})"), pageIDs);
    EXPECT_EQ(frame(arrow[0]), (std::vector<std::int64_t>{92, 42, 56, 26}));

    const Components tank = b->pageComponents(
        json{{"type", "tank"}, {"id", "k"}, {"w", 60}, {"h", 80}, {"binding", binding}}, pageIDs);
    ASSERT_EQ(tank.size(), 2U);
    // The level panel lies inside the tank picture, 10 in from each edge: 60 - 20 = 40 wide and 80
    // - 20 = 60 high. Unlike the pump's panel, it takes no space from the picture.
    EXPECT_EQ(frame(tank[1]), (std::vector<std::int64_t>{10, 10, 40, 60}));
    EXPECT_EQ(tank[1]->name, "k_hladina");
    const Components lift = b->pageComponents(
        json{{"type", "lift"}, {"id", "l"}, {"w", 50}, {"h", 80}, {"binding", binding}}, pageIDs);
    ASSERT_EQ(lift.size(), 2U);
    // The floor panel is also set in by 10 at the sides, 50 - 20 = 30, but its height is 22 and
    // does not fill the lift.
    EXPECT_EQ(frame(lift[1]), (std::vector<std::int64_t>{10, 20, 30, 22}));
    EXPECT_EQ(text(lift[1], "CaptionAfter"), ". patro");
}

TEST(KalmetPageElementsTest, PresetsAndRecipeViewsGiveLinkButtonsAndATable) {
    auto b = builder();
    const Components preset =
        b->pageComponents(json::parse(R"({"type":"preset","id":"p","x":10,"y":20,"w":100,"h":24,
                        "props":{"presets":[{"name":"a"}]}})"),
                          pageIDs);
    ASSERT_EQ(preset.size(), 3U);
    EXPECT_EQ(preset[0]->className, "TLinkButton");
    EXPECT_EQ(preset[0]->name, "pSave");
    EXPECT_EQ(preset[1]->name, "pLoad");
    // Both buttons are 60 wide with a gap of 8 (10 + 60 + 8 = 78), so together they reach past the
    // element's own width of 100. The table starts 6 below them: 20 + 24 + 6 = 50.
    EXPECT_EQ(frame(preset[0]), (std::vector<std::int64_t>{10, 20, 60, 24}));
    EXPECT_EQ(frame(preset[1]), (std::vector<std::int64_t>{78, 20, 60, 24}));
    EXPECT_EQ(preset[2]->name, "pGrid");
    EXPECT_EQ(frame(preset[2]), (std::vector<std::int64_t>{10, 50, 260, 48}));
    // Three components come back, but the converted count rises by two.
    EXPECT_EQ(b->report.converted, 2);
    EXPECT_EQ(
        b->report.lines,
        (std::vector<std::string>{
            "Prvek p: uložené předvolby se do Kalmeta nepřenáší, ve Kalmetu je ulož znovu."}));

    // Recipes are set on the builder before a view is converted, because the view refers to them
    // only by id. The signal in "r1" has no row here, while both signals in "r2" do, which gives 2
    // + 1 = 3 table rows. An id that matches no recipe leaves the table at its minimum of 2.
    b->recipes = {json::parse(R"({"id":"r1","elements":[{"binding":{"module":9,"pin":9}}]})"),
                  json::parse(R"({"id":"r2","elements":[{"binding":{"module":3,"pin":0},"name":"A"},
                                                         {"binding":{"module":4,"pin":0}}]})")};
    const struct {
        const char* props;
        std::int64_t rowCount;
    } views[] = {{R"({"recipe":"r2"})", 3}, {R"({"recipe":"none"})", 2}, {R"({})", 2}};
    for (const auto& view : views) {
        json element = {{"type", "recipeview"},
                        {"id", "v"},
                        {"w", 300},
                        {"h", 100},
                        {"props", json::parse(view.props)}};
        const Components components = b->pageComponents(element, pageIDs);
        ASSERT_EQ(components.size(), 3U);
        // The element is 100 high but the button stops at 28, and the table begins 6 below it at
        // 34. The preset's buttons kept their 24.
        EXPECT_EQ(integer(components[0], "Height"), 28);
        EXPECT_EQ(integer(components[2], "RowCount"), view.rowCount) << view.props;
        EXPECT_EQ(integer(components[2], "Top"), 34);
    }
}

TEST(KalmetPageElementsTest, BreadcrumbsAreStepButtonsAndALabel) {
    auto b = builder();
    const Components steps = b->pageComponents(
        json::parse(R"({"type":"breadcrumb","id":"bc","x":10,"y":5,"h":30,"props":{"path":[
            {"id":"main","name":"Home"},{"id":"detail","name":"Pump"},{"id":"x","name":"A"}]}})"),
        pageIDs);
    ASSERT_EQ(steps.size(), 3U);
    // Steps are laid out from left to right, each starting 6 after the one before: 10 + 52 + 6 =
    // 68, then 68 + 52 + 6 = 126.
    EXPECT_EQ(frame(steps[0]), (std::vector<std::int64_t>{10, 5, 52, 30}));
    EXPECT_EQ(text(steps[0], "Caption"), "Home ›");
    EXPECT_EQ(integer(steps[0], "Tag"), 1);
    EXPECT_EQ(integer(steps[1], "Left"), 68);
    EXPECT_EQ(integer(steps[1], "Tag"), 3);
    // The last step is the current place, so it is a label without the "›" mark, and its id "x"
    // need not be among the page ids. It is centred in the height of 30: (30 - 19) / 2 is cut to
    // 5, which puts Top at 10. All three components count as one converted element.
    EXPECT_EQ(steps[2]->className, "TLabel");
    EXPECT_EQ(frame(steps[2]), (std::vector<std::int64_t>{126, 10, 40, 19}));
    EXPECT_EQ(integer(steps[2], "Font.Height"), -15);
    EXPECT_EQ(steps[2]->name, "bc_3");
    EXPECT_EQ(b->report.converted, 1);
}

TEST(KalmetPageElementsTest, OtherTypesBecomeButtonsLabelsOrMadeUpElements) {
    auto b = builder();
    // All calls share one builder, so their messages pile up in call order and are compared
    // together further down. The result owns the component, which is why properties of a temporary
    // result are read within the same statement.
    const auto one = [&b](const char* element) {
        const Components components = b->pageComponents(json::parse(element), pageIDs);
        EXPECT_EQ(components.size(), 1U) << element;
        return components.empty() ? nullptr : components[0];
    };
    EXPECT_EQ(*one(R"({"type":"exitbutton"})")->property("OnClick"),
              DfmValue::ident("ApplicationExit"));
    EXPECT_EQ(text(one(R"({"type":"exitbutton"})"), "Caption"), "Konec");
    EXPECT_EQ(*one(R"({"type":"graphbutton"})")->property("OnClick"), DfmValue::ident("OpenGraph"));
    EXPECT_EQ(*one(R"({"type":"weekprogram"})")->property("OnClick"),
              DfmValue::ident("OpenWeekPrg"));
    EXPECT_EQ(integer(one(R"({"type":"popup","id":"o","props":{"page":"detail"}})"), "Tag"), 3);
    EXPECT_EQ(text(one(R"({"type":"alarmview"})"), "Caption"), "Alarmy: Události… (F9)");
    EXPECT_EQ(frame(one(R"({"type":"divider","x":1,"y":10,"w":50,"h":9})")),
              (std::vector<std::int64_t>{1, 14, 50, 2}));
    EXPECT_EQ(*one(R"({"type":"switch","props":{"mode":"momentary"}})")->property("Style"),
              DfmValue::ident("vsButton"));
    // Only the off text is given, so the on text falls back to "ZAP".
    const auto lamp = one(R"({"type":"lamp","props":{"offText":"Off"}})");
    EXPECT_EQ(text(lamp, "DataVizItem.BooleanHighText"), "ZAP");
    EXPECT_EQ(text(lamp, "DataVizItem.BooleanLowText"), "Off");
    EXPECT_EQ(*one(R"({"type":"number"})")->property("DataVizItem.ReadOnly"),
              DfmValue::ident("False"));
    // States are matched by the whole part of a numeric value: 1.5 counts as 1 and supplies the
    // high text. The 7 is a number and not a text, and the value "0" is a text and not a number.
    const auto state = one(R"({"type":"trend","id":"tr","props":{"states":[
        {"value":1.5,"text":"Běží"},{"value":0,"text":7},{"value":"0","text":"X"},{"value":0.2,"text":"Stojí"}]}})");
    EXPECT_EQ(text(state, "DataVizItem.BooleanHighText"), "Běží");
    EXPECT_FALSE(state->property("DataVizItem.BooleanLowText"))
        << "the first state of whole part 0 has no text, so none is taken";
    // The state with the text value "0" is passed over, so 0.2, with whole part 0, is the first
    // match and wins over the exact 0 after it. No state has whole part 1, so the high text is not
    // set at all.
    const auto offState = one(R"({"type":"state","props":{"states":[{"value":"0","text":"X"},
        {"value":0.2,"text":"Stojí"},{"value":0,"text":"Vyp"}]}})");
    EXPECT_EQ(text(offState, "DataVizItem.BooleanLowText"), "Stojí");
    EXPECT_FALSE(offState->property("DataVizItem.BooleanHighText"));
    EXPECT_EQ(*state->property("Style"), DfmValue::ident("vsPanel"));

    const std::vector<std::string> expected{
        "Prvek o: vyskakovací okno je ve Kalmetu tlačítko na stránku 3.",
        "Prvek : přehled alarmů je ve Kalmetu popisek; alarmy ukáže okno Události… (F9).",
        "Prvek tr: trend je ve Kalmetu hodnota; průběh ukáže okno grafu."};
    std::vector<std::string> got;
    // Schedule messages are left out of the comparison, so their full wording is not pinned here.
    // Elements given without an id show an empty one, hence the prefix "Prvek :".
    for (const std::string& line : b->report.lines) {
        if (!line.starts_with("Prvek : rozvrh")) {
            got.push_back(line);
        }
    }
    EXPECT_EQ(got, expected);

    // Both types give no component and raise the skipped count, which adds up over the two calls.
    // The audit view also sets a flag on the builder.
    EXPECT_TRUE(b->pageComponents(json::parse(R"({"type":"auditview"})"), pageIDs).empty());
    EXPECT_TRUE(b->sawAudit);
    EXPECT_EQ(b->report.skipped, 1);
    EXPECT_TRUE(b->pageComponents(json::parse(R"({"type":"chart"})"), pageIDs).empty());
    EXPECT_EQ(b->report.skipped, 2);
}

} // namespace
} // namespace tarvik
