/*
 * Runs prepare() on small JSON projects and checks the reworked document and the messages about
 * what Kalmet cannot hold. Template elements, faceplates, breadcrumb paths, popup parameters and
 * tag bindings are all resolved into plain page content, so later steps need no lookups. The order
 * of the messages is part of what is checked: popup lines precede tag lines, and the line on
 * reports and tasks comes last. The document passed in must stay unchanged.
 */
#include "interchange/OrvaneKalmetHMI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using OrvaneKalmetHMI::prepare;

// An element without an identifier is listed as an empty string, so the result has one entry per
// element and also shows their order.
std::vector<std::string> ids(const json& elements) {
    std::vector<std::string> found;
    for (const json& element : elements) {
        found.push_back(element.value("id", ""));
    }
    return found;
}

const std::string kPopupLineEnd = "; Kalmet má jednu stránku, texty {parametr} v ní zůstanou.";

TEST(OrvaneKalmetHMITest, ADocumentWithoutPagesGetsAnEmptyPageList) {
    // One entry that is not an object spoils the whole list, so the valid page "a" is dropped as
    // well.
    for (const char* text : {R"({})", R"({"pages": 5})", R"({"pages": [{"id": "a"}, 3]})"}) {
        const auto prepared = prepare(json::parse(text), {});
        EXPECT_EQ(prepared.doc.at("pages"), json::array()) << text;
        EXPECT_TRUE(prepared.lines.empty());
    }
}

TEST(OrvaneKalmetHMITest, TemplateElementsArePrefixedAndPlacedOnOrdinaryPages) {
    const json document = json::parse(R"({
        "template": {"elements": [{"id": "btn", "type": "button", "props": {"targets": ["btn", "x"]}},
                                  {"type": "text"}]},
        "pages": [{"id": "p1", "useTemplate": false, "elements": [{"id": "a"}]},
                  {"id": "p2", "popup": true, "elements": [{"id": "b"}]},
                  {"id": "p3", "useTemplate": "no", "popup": 1, "elements": [{"id": "c"}]}]})");
    // Page p1 opts out and p2 is a popup, so neither gets the template. On p3 the settings "no"
    // and 1 are not booleans and are ignored, so it counts as an ordinary page.
    const auto pages = prepare(document, {}).doc.at("pages");
    EXPECT_EQ(ids(pages[0]["elements"]), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(pages[1]["elements"]), (std::vector<std::string>{"b"}));
    // Template elements come before the page's own, and one without an identifier still gets the
    // bare prefix.
    EXPECT_EQ(ids(pages[2]["elements"]), (std::vector<std::string>{"tpl_btn", "tpl_", "c"}));
    // A target that names a template element is renamed along with it; "x" names none and stays.
    EXPECT_EQ(pages[2]["elements"][0]["props"]["targets"], json::parse(R"(["tpl_btn", "x"])"));
    EXPECT_EQ(document["template"]["elements"][0]["id"], "btn") << "the document is not changed";
}

TEST(OrvaneKalmetHMITest, BreadcrumbsShowThePageChainAndCyclesEnd) {
    const json document = json::parse(R"({"pages": [
        {"id": "A", "name": "Areál", "elements": [{"type": "breadcrumb"}]},
        {"id": "B", "name": "Budova", "parent": "A"},
        {"id": "C", "name": "Kotelna", "parent": "B",
         "elements": [{"type": "breadcrumb", "props": 3},
                      {"type": "group", "children": [{"type": "breadcrumb"}]}]},
        {"id": "S", "parent": "S", "elements": [{"type": "breadcrumb", "props": {"fontSize": 9}}]},
        {"id": "X", "parent": "Y", "elements": [{"type": "breadcrumb"}]},
        {"id": "Y", "parent": "X", "elements": [{"type": "breadcrumb"}]},
        {"id": "Z", "parent": "nowhere", "elements": [{"type": "breadcrumb"}]}]})");
    const auto pages = prepare(document, {}).doc.at("pages");
    // Joins identifier and name of each path entry, so the order and both values are compared at
    // once.
    const auto path = [&pages](std::size_t page, std::size_t element = 0) {
        std::vector<std::string> names;
        for (const json& entry : pages[page]["elements"][element]["props"]["path"]) {
            names.push_back(entry["id"].get<std::string>() + "/" +
                            entry["name"].get<std::string>());
        }
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(path(0), (Names{"A/Areál"}));
    // The chain is followed from the page through its parents but written from the root down,
    // ending with the page itself. This breadcrumb had the number 3 as its props, which is
    // replaced by an object.
    EXPECT_EQ(path(2), (Names{"A/Areál", "B/Budova", "C/Kotelna"}));
    // Only breadcrumbs placed directly on a page get a path; one inside a group is left alone.
    EXPECT_FALSE(pages[2]["elements"][1]["children"][0].contains("props"));
    // A page that is its own parent appears once, and a missing name is written as empty.
    EXPECT_EQ(path(3), (Names{"S/"}));
    EXPECT_EQ(pages[3]["elements"][0]["props"]["fontSize"], 9);
    // From X the chain goes to Y and would return to X; it stops before the repeated page, which
    // leaves Y as the root.
    EXPECT_EQ(path(4), (Names{"Y/", "X/"}));
    EXPECT_EQ(path(5), (Names{"X/", "Y/"}));
    // An unknown parent ends the chain just like having none.
    EXPECT_EQ(path(6), (Names{"Z/"}));
}

// Builds a page with one popup element for each given parameter value and, at index 1, the popup
// page "pp" they open. Placeholders sit in a text, inside a list and in an object key, so a test
// can tell which of them are replaced.
json popupDocument(const json& openings) {
    json elements = json::array();
    for (const json& params : openings) {
        elements.push_back({{"type", "popup"}, {"props", {{"page", "pp"}, {"params", params}}}});
    }
    return {
        {"pages",
         {{{"id", "main"}, {"elements", elements}},
          {{"id", "pp"},
           {"name", "Detail"},
           {"popup", true},
           {"elements", {{{"props", {{"text", "{a}/{b}"}, {"list", {"{a}"}}, {"{a}", 1}}}}}}}}}};
}

TEST(OrvaneKalmetHMITest, PopupParametersAreSubstitutedOnlyWhenEveryOpeningAgrees) {
    // Parameter texts are split at ";" and line breaks, keys and values are trimmed, and only the
    // first "=" separates, so "b=y=z" gives "y=z". Parts without a key or without "=" are dropped.
    // Order does not matter, and the number 2 equals the text "2". The count in the message is
    // that of openings, not of distinct sets: three openings with two sets give 3×.
    const struct {
        const char* openings;
        const char* text;
        std::string line;
    } cases[] = {
        {R"(["a=1; b = 2", "a=1; b = 2", {"b": 2, "a": "1"}])", "1/2", ""},
        {R"(["a=1", "a=2"])", "{a}/{b}",
         "Pop-up „Detail“ se otevírá s různými parametry (2×)" + kPopupLineEnd},
        {R"(["a=1", "a=2", "a=1"])", "{a}/{b}",
         "Pop-up „Detail“ se otevírá s různými parametry (3×)" + kPopupLineEnd},
        {R"([""])", "{a}/{b}", ""},
        {R"([5])", "{a}/{b}", ""},
        {R"(["=5,k,  key  =  v\na= x ;b=y=z"])", "x/y=z", ""},
    };
    for (const auto& c : cases) {
        const auto prepared = prepare(popupDocument(json::parse(c.openings)), {});
        // The popup page follows the main page, and its single element holds the placeholders.
        const json& props = prepared.doc["pages"][1]["elements"][0]["props"];
        EXPECT_EQ(props["text"], c.text) << c.openings;
        // Openings without usable parameters leave the placeholders in place without any message;
        // only disagreement is reported.
        EXPECT_EQ(prepared.lines,
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
            << c.openings;
        if (std::string(c.text) == "1/2") {
            EXPECT_EQ(props["list"], json::array({"1"})) << "texts inside lists too";
            EXPECT_TRUE(props.contains("{a}")) << "keys stay as they are";
        }
    }
}

TEST(OrvaneKalmetHMITest, OpeningsAreFoundInActionsAndNestedChildren) {
    // The document starts without openings, so those found below are the only ones.
    json document = popupDocument(json::array());
    document["pages"][0]["elements"] = json::parse(R"([{"type": "group", "children": [
        {"type": "button", "props": {"actions": [{"do": [{"type": "popup", "page": "pp",
            "params": "a=7"}]}]}}]},
        {"type": "button", "props": {"actions": [{"do": [{"type": "popup", "page": "pp",
            "params": {"a": 8}}]}]}}])");
    // The count of 2 in the message proves that both places were searched: a button nested in a
    // group and one directly on the page. One writes its parameters as text, the other as an
    // object.
    const auto prepared = prepare(document, {});
    ASSERT_EQ(prepared.lines.size(), 1U);
    EXPECT_EQ(prepared.lines[0],
              "Pop-up „Detail“ se otevírá s různými parametry (2×)" + kPopupLineEnd);
}

TEST(OrvaneKalmetHMITest, FaceplatesExpandWithTheirLinesInOrder) {
    const json document = json::parse(R"({
        "faceplates": [{"name": "Motor", "elements": [{"id": "lbl", "type": "text"}]}],
        "template": {"elements": [{"id": "t", "type": "faceplate", "props": {"faceplate": "Gone"}}]},
        "pages": [{"id": "p", "elements": [
            {"id": "f1", "type": "faceplate", "props": {"faceplate": "Nope", "actions": [{}, {}]}},
            {"id": "m", "type": "faceplate", "props": {"faceplate": "Motor", "actions": [{"do": []}]}},
            {"type": "faceplate", "props": {"faceplate": "Nope"}}]}],
        "reports": [{}, {}]})");
    const auto prepared = prepare(document, {});
    const json& elements = prepared.doc["pages"][0]["elements"];
    // Instances of an unknown faceplate vanish from the page, while the known one is replaced by
    // its elements, named after the instance: "m" and "lbl" give "m__lbl".
    ASSERT_EQ(ids(elements), (std::vector<std::string>{"m__lbl"}));
    // This key must not remain in the prepared document.
    EXPECT_FALSE(elements[0]["props"].contains("__fpActions"));
    // Lines about actions come first, one per instance even when it has two actions. Missing
    // faceplates follow, pages before the template, whose instance is reported once under its own
    // identifier "t" without a prefix.
    EXPECT_EQ(prepared.lines,
              (std::vector<std::string>{
                  "Prvek f1: akce instance faceplatu Kalmet nezná, ve Kalmetu chybí.",
                  "Prvek m: akce instance faceplatu Kalmet nezná, ve Kalmetu chybí.",
                  "Prvek f1: faceplate „Nope“ v projektu chybí, ve Kalmetu chybí.",
                  "Prvek : faceplate „Nope“ v projektu chybí, ve Kalmetu chybí.",
                  "Prvek t: faceplate „Gone“ v projektu chybí, ve Kalmetu chybí.",
                  "Reporty (2) a plánovač (0) se do Kalmeta nepřenáší."}));
}

TEST(OrvaneKalmetHMITest, AlarmsAreNamedBeforeTheirTagsResolve) {
    const json document = json::parse(R"({
        "tags": [{"name": "Pump", "type": "bool", "source": {"kind": "plc", "module": 9, "pin": 1}}],
        "alarms": [{"binding": {"tag": "Pump"}}, {"binding": {"module": 12.7, "pin": 3}},
                   {}, {"binding": {"module": "x", "pin": true}}],
        "recipes": [{"items": [{"binding": {"tag": "Pump"}}]}],
        "logs": [{"keys": ["tag:Pump", "1.0"]}, {"keys": [1, "tag:Pump"]}],
        "tasks": [{}]})");
    const auto prepared = prepare(document, {});
    // An alarm bound to a tag keeps the tag's name, which can no longer be read from the binding
    // once it is resolved. Otherwise module and pin form the name: 12.7 is cut to 12, and values
    // that are missing or not numbers count as 0.
    EXPECT_EQ(prepared.alarmSources,
              (std::vector<std::string>{"Pump", "signál 12.3", "signál 0.0", "signál 0.0"}));
    // The tag reference is replaced by the module and pin of the tag's source.
    EXPECT_EQ(prepared.doc["alarms"][0]["binding"], json::parse(R"({"module": 9, "pin": 1})"));
    EXPECT_EQ(prepared.doc["recipes"][0]["items"][0]["binding"],
              json::parse(R"({"module": 9, "pin": 1})"));
    // Tag keys in logs become "module.pin" texts. A key list with one entry that is not text is
    // emptied as a whole, even though its other key could be resolved.
    EXPECT_EQ(prepared.doc["logs"], json::parse(R"([{"keys": ["9.1", "1.0"]}, {"keys": []}])"));
    EXPECT_EQ(prepared.lines,
              (std::vector<std::string>{"Reporty (0) a plánovač (1) se do Kalmeta nepřenáší."}));
    // Lookup from module and pin back to the tag keeps the name available after bindings are
    // resolved.
    EXPECT_EQ(prepared.tagOf.at({9, 1}).name, "Pump");
}

TEST(OrvaneKalmetHMITest, TagLinesFollowThePopupLinesAndPrecedeTheReportsLine) {
    json document = popupDocument(json::parse(R"(["a=1", "a=2"])"));
    // Appended after the two popup elements, so back() finds it again below.
    document["pages"][0]["elements"].push_back(
        json::parse(R"({"type": "value", "binding": {"tag": "Missing"}})"));
    document["reports"] = json::array({json::object()});
    const auto prepared = prepare(document, {});
    ASSERT_EQ(prepared.lines.size(), 3U);
    EXPECT_TRUE(prepared.lines[0].starts_with("Pop-up"));
    EXPECT_EQ(prepared.lines[1],
              "Tag Missing v tabulce tagů chybí, prvky s ním jsou ve Kalmetu bez hodnoty.");
    EXPECT_TRUE(prepared.lines[2].starts_with("Reporty (1)"));
    // An unknown tag leaves its name behind under another key and no module or pin, so the element
    // cannot be mistaken for one bound to a real signal.
    EXPECT_EQ(prepared.doc["pages"][0]["elements"].back()["binding"],
              json::parse(R"({"unresolvedTag": "Missing"})"));
}

} // namespace
} // namespace tarvik
