/*
 * Feeds short Kalmet forms, written as text inside the tests, to the importer and checks the JSON
 * document, the report and the cancelled flag that come back. The form, a table of Kalmet signals
 * and the signals the project offers go into KalmetImporter::convert; a numeric id in the form
 * leads through the table to a name, and the name to a module and pin. Helpers wrap a body in a
 * root object and parse the result, relying on two shared constant signal lists. The last fixture
 * goes through importForms instead, which stores the document in a project or leaves the old one
 * there.
 */
#include "interchange/KalmetImporter.h"

#include "catalog/BlockCatalog.h"
#include "core/support/TestProjectBuilder.h"
#include "interchange/DfmReader.h"
#include "interchange/KalmetValues.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;

// The signals on the project's side. Expectations further down repeat these module and pin pairs:
// Kalmet id 10 ends at (3, 0) and id 20 at (2, 1), so a change here shifts several tests. The
// spelling differs in letter case from the table below, which a match without case has to bridge.
const std::vector<OrvaneSignal> offered = {
    {OrvaneBinding(1, 0), "Teplota.Y", "Teplota", "Y", PinDataType::integer, true, "Teplota"},
    {OrvaneBinding(2, 1), "Motor.Q", "Motor", "Q", PinDataType::boolean, false, std::nullopt},
    {OrvaneBinding(3, 0), "hala", "Hala", "Y", PinDataType::integer, true, std::nullopt},
};

// Id 10 stands here twice. Both rows name the same signal, so the binding is (3, 0) either way,
// but the document is expected to carry the description of the first row. Id 30 has a name that
// nothing in offered matches, which gives the not-found line in the report.
const std::vector<KalmetSignal> table = {
    {10, "HALA", "Teplota v hale", 0.1, 0.0, 2},
    {20, "motor.q", "", 1.0, 5.0, 2},
    {30, "Chybí", "", 1.0, 0.0, 2},
    {10, "hala", "druhý", 3.0, 0.0, 2},
};

// The root argument holds property lines of the root object and body holds its child objects.
// Nothing is inserted between the parts, so each one that is not empty has to end with a line
// break, or its last word would run into the next line.
KalmetImporter::Result run(const std::string& body, const std::string& root = "") {
    return KalmetImporter::convert("object Projekt: TVizProject\n" + root + body + "end\n", table,
                                   offered);
}

json documentOf(const std::string& body, const std::string& root = "") {
    const auto result = run(body, root);
    // EXPECT is used because a fatal ASSERT returns without a value and so compiles only in a
    // function returning void. After a failure the caller gets a null json and the form is
    // printed.
    EXPECT_TRUE(result.document.has_value()) << body;
    return result.document ? json::parse(*result.document) : json();
}

// The at() calls throw on a null json or a missing key or index, so a form that yields no element
// fails its test with an exception instead of reading past the end.
json firstElement(const std::string& object) {
    return documentOf(object).at("pages").at(0).at("elements").at(0);
}

TEST(KalmetImporterTest, EmptyProjectGivesOneEmptyPage) {
    const auto result = run("");
    ASSERT_TRUE(result.document);
    // The text is compared exactly, so the order of keys counts: nlohmann::json keeps object keys
    // sorted, which puts designSize before pages and height before width. The size 1280 by 800
    // applies when the root gives none.
    EXPECT_EQ(*result.document,
              R"({"designSize":{"height":800,"width":1280},"pages":[{"elements":[],"id":"p1",)"
              R"("name":"Stránka 1"}],"signals":[],"version":1})");
    EXPECT_EQ(result.report, (OrvaneImportReport{{}, 0, 0, true}));
    // The size comes from the root's own properties, and a fraction is cut off, not rounded: 600.7
    // gives 600.
    EXPECT_EQ(documentOf("", "ProjectWidth = 1024\nProjectHeight = 600.7\n")["designSize"],
              (json{{"width", 1024}, {"height", 600}}));
}

// Renders a page as its id, name and number of elements, so that one comparison of vectors covers
// order, numbering and contents. "p3 Stránka 1 1" is page p3, named "Stránka 1", with one element.
std::vector<std::string> pageList(const json& document) {
    std::vector<std::string> pages;
    for (const json& page : document["pages"]) {
        pages.push_back(page["id"].get<std::string>() + " " + page["name"].get<std::string>() +
                        " " + std::to_string(page["elements"].size()));
    }
    return pages;
}

TEST(KalmetImporterTest, SheetsBecomePagesAfterTheLooseElements) {
    // The page for loose elements is put first in the list but numbered last: the sheets take p1
    // and p2, then L1's page gets p3. Code that looks for the first page must therefore go by
    // position, not by the id p1. Sheet B has no caption and falls back to its object name.
    EXPECT_EQ(pageList(documentOf("object Pages: TPageControl\n"
                                  "  object A: TTabSheet\n    Caption = 'Kotelna'\n  end\n"
                                  "  object B: TTabSheet\n  end\n"
                                  "end\n"
                                  "object L1: TLabel\nend\n")),
              (std::vector<std::string>{"p3 Stránka 1 1", "p1 Kotelna 0", "p2 B 0"}));
    // Sheet2 gets p3 and not p2 because Sheet1 and Deep already stand before it, and the loose
    // page then gets p4. The caption of Sheet2 is a bare identifier, not a quoted string, so the
    // object name is used here too. The elements of a nested sheet belong to its own page and do
    // not add to the count of the outer one.
    const json document = documentOf("object Pages: TVizPageControl\n"
                                     "  object Sheet1: TTabSheet\n"
                                     "    Caption = 'Kotelna'\n"
                                     "    object Inner: TPageControl\n"
                                     "      object Deep: TTabSheet\n"
                                     "      end\n"
                                     "    end\n"
                                     "  end\n"
                                     "  object Sheet2: TTabSheet\n"
                                     "    Caption = Ident\n"
                                     "    object L2: TLabel\n"
                                     "    end\n"
                                     "  end\n"
                                     "end\n"
                                     "object L1: TLabel\n"
                                     "end\n");
    // The page control inside a sheet numbers its own pages from p1 again.
    EXPECT_EQ(pageList(document), (std::vector<std::string>{"p4 Stránka 1 1", "p1 Kotelna 0",
                                                            "p1 Deep 0", "p3 Sheet2 1"}));
}

TEST(KalmetImporterTest, ContainersOffsetTheirChildrenAndUnknownClassesAreReported) {
    // Three ways of treating an object that has no element of its own are mixed here. The memo is
    // reported, yet its child is still converted with the memo's offset; the script gets a report
    // line of its own; the driver is left out together with its child, without a line.
    const auto result = run("object Panel1: TPanel\n"
                            "  Left = 10\n  Top = 20\n"
                            "  object Box: TGroupBox\n"
                            "    Left = 5\n    Top = 1.9\n    Caption = 'Okruh'\n"
                            "    object Label1: TLabel\n      Left = 1\n      Top = 2\n    end\n"
                            "  end\n"
                            "end\n"
                            "object Memo1: TMemo\n"
                            "  Left = 100\n"
                            "  object Label2: TLabel\n    Left = 1\n  end\n"
                            "end\n"
                            "object Script1: TScript\nend\n"
                            "object Driver: TVizualDriverModbus\n"
                            "  object Hidden: TLabel\n  end\n"
                            "end\n"
                            "object Far: TPanel\n  Left = 9223372036854775807\n"
                            "  object Edge: TLabel\n    Left = 5\n    Top = 1e300\n  end\n"
                            "end\n");
    ASSERT_TRUE(result.document);
    const json elements = json::parse(*result.document)["pages"][0]["elements"];
    std::vector<std::string> placed;
    for (const json& element : elements) {
        placed.push_back(element["id"].get<std::string>() + " " +
                         element["type"].get<std::string>() + " " +
                         std::to_string(element["x"].get<std::int64_t>()) + "," +
                         std::to_string(element["y"].get<std::int64_t>()));
    }
    // Positions are sums along the chain of parents. Box stands at 10 + 5 = 15 and 20 + 1 = 21,
    // its Top of 1.9 being cut to 1, and Label1 at 15 + 1 = 16 and 21 + 2 = 23. Edge shows that
    // sums and conversions stop at the largest 64-bit value: adding 5 to it must not wrap round to
    // a negative number, and 1e300 is held to the same limit.
    EXPECT_EQ(placed, (std::vector<std::string>{"Panel1 frame 10,20", "Box frame 15,21",
                                                "Label1 text 16,23", "Label2 text 101,0",
                                                "Far frame 9223372036854775807,0",
                                                "Edge text 9223372036854775807,0"}));
    EXPECT_EQ(elements[1]["props"]["title"], "Okruh");
    EXPECT_EQ(result.report.lines,
              (std::vector<std::string>{
                  "Prvek TMemo (Memo1) zatím neumím převést.",
                  "Skript Script1 je v Pascalu – přepiš ho v JavaScriptu nebo akcích."}));
    // Panel1, Box, Label1, Label2, Far and Edge make six. The skipped two are the memo and the
    // script; the driver and its hidden label appear in neither count.
    EXPECT_EQ(result.report.converted, 6);
    EXPECT_EQ(result.report.skipped, 2);
}

TEST(KalmetImporterTest, ColoursReadAsRedGreenBlue) {
    struct Case {
        DfmValue value;
        std::optional<std::string> colour;
    };
    // The lowest byte of the number is red and the highest of the three is blue, so 255 gives
    // #FF0000 and 0xFF0000 gives #0000FF. Numbers beyond 24 bits and negative ones have no fixed
    // colour, nor does the name clBtnFace. The kind of value matters as well: a quoted 'clRed' and
    // the real 255.0 are both refused.
    const Case cases[] = {
        {DfmValue::integer(255), "#FF0000"},          {DfmValue::integer(0x00FF00), "#00FF00"},
        {DfmValue::integer(0xFF0000), "#0000FF"},     {DfmValue::integer(0x1000000), std::nullopt},
        {DfmValue::integer(-16777201), std::nullopt}, {DfmValue::ident("clSkyBlue"), "#A6CAF0"},
        {DfmValue::ident("clBtnFace"), std::nullopt}, {DfmValue::string("clRed"), std::nullopt},
        {DfmValue::real(255.0), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KalmetImporter::colour(&c.value), c.colour);
    }
    // A null pointer is valid input and means no colour, so a caller may pass on the result of a
    // failed lookup without testing it first.
    EXPECT_EQ(KalmetImporter::colour(nullptr), std::nullopt);
}

// Many cases pair a property with a value of the wrong kind. Such a value is treated as if the
// property were missing: BooleanLowText = ne gives no text for the off state, LowColor = -5 gives
// no colour, and Style = 'vsButton' in quotes leaves the panel a plain value.
TEST(KalmetImporterTest, ComponentsBecomeElementsWithTheirProps) {
    // Numbers worth tracing: a Font.Height of -13 becomes size 13, and the smallest 64-bit number,
    // whose positive counterpart does not fit, becomes the largest one. The meter runs from 0 to
    // 200 and has its zone limits at a tenth and nine tenths of that range, 20 and 180. Its
    // LowZoneColor sets the first zone, while the other two show default colours.
    struct Case {
        std::string object;
        std::string type;
        // Holds the complete props, not a selection. They are compared as a whole, so a key the
        // importer adds without need, such as a false "vertical" on a horizontal slider, fails the
        // case.
        json props;
    };
    // For TVizPanel the Style decides the element type. Its zones run upwards: each "to" is an
    // upper limit, the last zone has none, and the middle one carries no colour. With limits 5, 10
    // and 90 that makes four zones; without a Low2ColorValue the yellow one drops out. If
    // HighColorValue is missing, as in the case with only 10 and 5, no zones are written.
    const Case cases[] = {
        {"TLabel\n Caption = 'Ahoj'\n Font.Height = -13\n Font.Style = [fsBold]\n Color = 255\n"
         " Font.Color = clBlue",
         "text",
         {{"text", "Ahoj"}, {"fontSize", 13}, {"bold", true}, {"color", "#0000FF"}}},
        {"TLabel\n Font.Height = -9223372036854775808",
         "text",
         {{"text", ""}, {"fontSize", 9223372036854775807}}},
        {"TAnalogMeter\n Max = 200\n Caption = 'Tlak'\n LowZoneColor = clRed",
         "gauge",
         {{"style", "arc"},
          {"min", 0},
          {"max", 200},
          {"label", "Tlak"},
          {"zones", json::array({{{"to", 20.0}, {"color", "#FF0000"}},
                                 {{"to", 180.0}, {"color", "#00FF00"}},
                                 {{"to", 200.0}, {"color", "#FF0000"}}})}}},
        {"TVizPanel\n Style = vsCircle\n Color = 65280",
         "gauge",
         {{"style", "circle"},
          {"min", 0},
          {"max", 100},
          {"prefix", ""},
          {"suffix", ""},
          {"background", "#00FF00"}}},
        {"TVizPanel\n Style = vsRadioButton\n Caption = 'Zap'\n"
         " DataVizItem.BooleanHighText = 'ano'\n DataVizItem.BooleanLowText = ne",
         "button",
         {{"mode", "set"},
          {"value", 1},
          {"text", "Zap"},
          {"prefix", "Zap"},
          {"suffix", ""},
          {"onText", "ano"}}},
        {"TVizPanel\n Style = vsPushButton",
         "button",
         {{"mode", "momentary"}, {"prefix", ""}, {"suffix", ""}}},
        {"TVizPanel\n Style = vsHBar\n BarEnd = 2.5",
         "bar",
         {{"min", 0}, {"max", 2.5}, {"prefix", ""}, {"suffix", ""}}},
        {"TVizPanel\n Style = vsIndic\n HighColor = clLime\n LowColor = -5",
         "lamp",
         {{"onColor", "#00FF00"}, {"prefix", ""}, {"suffix", ""}}},
        {"TVizPanel\n Style = 'vsButton'\n CaptionAfter = ' °C'\n LowColorValue = 10\n"
         " HighColorValue = 90",
         "value",
         {{"prefix", ""},
          {"suffix", " °C"},
          {"zones",
           json::array(
               {{{"to", 10}, {"color", "#00FF00"}}, {{"to", 90}}, {{"color", "#FF0000"}}})}}},
        {"TVizPanel\n LowColorValue = 10\n HighColorValue = 90\n Low2ColorValue = 5\n"
         " HighColor = clRed",
         "value",
         {{"prefix", ""},
          {"suffix", ""},
          {"zones", json::array({{{"to", 5}, {"color", "#FFFF00"}},
                                 {{"to", 10}, {"color", "#00FF00"}},
                                 {{"to", 90}},
                                 {{"color", "#FF0000"}}})}}},
        {"TVizPanel\n LowColorValue = 10\n Low2ColorValue = 5",
         "value",
         {{"prefix", ""}, {"suffix", ""}}},
        {"TCheckBox\n Caption = 'Auto'", "checkbox", {{"text", "Auto"}}},
        {"TVizScrollBar\n Kind = sbVertical\n Min = -5",
         "slider",
         {{"min", -5}, {"max", 100}, {"vertical", true}}},
        {"TTrackBar\n Orientation = trHorizontal", "slider", {{"min", 0}, {"max", 100}}},
        {"TVizComboBox\n Items.Strings = (\n 'Zima'\n 7\n 'Léto')",
         "select",
         {{"options", json::array({{{"value", 0}, {"text", "Zima"}},
                                   {{"value", 1}, {"text", ""}},
                                   {{"value", 2}, {"text", "Léto"}}})}}},
        {"TComboBox\n Items.Strings = 'x'", "select", json::object()},
        {"TShape\n Shape = stEllipse\n Brush.Color = clYellow",
         "shape",
         {{"shape", "circle"}, {"fill", "#FFFF00"}}},
        {"TShape\n Shape = stRoundRect", "shape", {{"shape", "rect"}}},
        {"TBevel", "frame", {{"title", ""}}},
        {"TVizGrid\n Signals = <item Signal = 20 end item end item Signal = 10 end>",
         "table",
         {{"rows", json::array({{{"binding", {{"module", 2}, {"pin", 1}}}},
                                {{"binding", {{"module", 3}, {"pin", 0}}}}})}}},
        {"TVizGrid", "table", {{"rows", json::array()}}},
    };
    // Lists differ in how they treat a bad entry. In the combo box the 7 is not a string, but it
    // keeps its place with an empty text, so 'Léto' stays at value 2; dropping it would shift the
    // values that follow. In the grid the item without a signal gives no row, since a row consists
    // of its binding. A value that is not a list at all gives no "options" key.
    for (const Case& c : cases) {
        // The object text in a case has no final line break, so the common properties are appended
        // with one in front. The case must leave its own property list complete for this to parse.
        const json element =
            firstElement("object E: " + c.object + "\n Left = 1\n Width = 2\n Height = 3\nend\n");
        EXPECT_EQ(element["type"], c.type) << c.object;
        // nlohmann::json compares integers and floating-point numbers by value, so 20 and 20.0 are
        // equal here. These cases do not pin down which of the two the importer writes.
        EXPECT_EQ(element["props"], c.props) << c.object << "\n" << element["props"].dump();
        EXPECT_EQ(element["x"], 1);
        EXPECT_EQ(element["w"], 2);
        EXPECT_EQ(element["h"], 3);
    }
}

// Covers the order in which an image finds its element: a known symbol name first, then embedded
// picture data, and last an empty set of images for the user to fill.
TEST(KalmetImporterTest, ImagesBecomeSymbolsPicturesOrEmptySets) {
    struct Case {
        std::string object;
        std::string type;
        json props;
        std::vector<std::string> lines;
    };
    // In the second case the name TUBE_SMALL wins although picture data is present too. Logo is no
    // known symbol, so its data is used: the three bytes written in hex come out as the four
    // Base64 characters of "src". That case expects no report line, as nothing was approximated or
    // lost, while each of the others expects one.
    const Case cases[] = {
        {"TImage\n VizImage = TUBE_NORMAL_CURVE",
         "pipe",
         {{"shape", "elbow"}, {"rotation", "0"}},
         {"Prvek E (TUBE_NORMAL_CURVE) je převedený přibližně na prvek pipe – zkontroluj vzhled "
          "a natočení."}},
        {"TVizImage\n ImageList = TUBE_SMALL\n Picture.Data = {00}",
         "pipe",
         {{"shape", "straight"}, {"rotation", "0"}},
         {"Prvek E (TUBE_SMALL) je převedený přibližně na prvek pipe – zkontroluj vzhled a "
          "natočení."}},
        {"TSimpleImage\n VizImage = HEAT_PUMP",
         "pump",
         json::object(),
         {"Prvek E (HEAT_PUMP) je převedený přibližně na prvek pump – zkontroluj vzhled a "
          "natočení."}},
        {"TImage\n VizImage = Logo\n Picture.Data = {4D616E}", "image", {{"src", "TWFu"}}, {}},
        {"TImage",
         "imageset",
         {{"images", json::array()}},
         {"Prvek E: obrázky ze Kalmeta se nepřenášejí, doplň je v inspektoru."}},
        {"TVizAnimateImage\n VizImage = 'TANK_BIG'",
         "animation",
         {{"images", json::array()}},
         {"Prvek E: obrázky ze Kalmeta se nepřenášejí, doplň je v inspektoru."}},
    };
    for (const Case& c : cases) {
        const auto result = run("object E: " + c.object + "\nend\n");
        ASSERT_TRUE(result.document) << c.object;
        const json element = json::parse(*result.document)["pages"][0]["elements"][0];
        EXPECT_EQ(element["type"], c.type) << c.object;
        EXPECT_EQ(element["props"], c.props) << c.object;
        // The whole list is compared, so a surplus line fails a case just as a missing one does.
        EXPECT_EQ(result.report.lines, c.lines) << c.object;
    }
}

TEST(KalmetImporterTest, SignalsBindHintAndLogAndMissingOnesAreReportedOnce) {
    // Signal 10 is set by A and B, signal 20 is used by two hints and a binding, and signal 30 is
    // asked for by D, E and the logger. The id may also be written as a real, as 10.0 in B shows.
    // The importer reads the property under the spelling SignalPrecison, so the text must keep it
    // for the precision to arrive.
    const auto result = run("object A: TVizPanel\n"
                            "  DataVizItem.Signal = 10\n  DataVizItem.SignalK = 2\n"
                            "  DataVizItem.SignalPrecison = 1\n"
                            "  DataHint.Signal = 20\n"
                            "end\n"
                            "object B: TVizPanel\n"
                            "  DataVizItem.Signal = 10.0\n  DataVizItem.SignalK = 4\n"
                            "  DataHint.Signal = 20\n  HintColor = clRed\n"
                            "end\n"
                            "object C: TVizPanel\n  DataVizItem.Signal = 20\n"
                            "  DataHint.Signal = 20\n  HintColor = clNone\nend\n"
                            "object D: TVizPanel\n  DataVizItem.Signal = 30\nend\n"
                            "object E: TVizPanel\n  DataHint.Signal = 30\nend\n"
                            "object F: TVizPanel\n  DataVizItem.Signal = 99\nend\n"
                            "object Log: TVizLogger\n"
                            "  Items = <item Signal = 20 end item Signal = 30 end item end"
                            " item Signal = 10 end>\n"
                            "end\n");
    ASSERT_TRUE(result.document);
    const json document = json::parse(*result.document);
    const json& elements = document["pages"][0]["elements"];
    EXPECT_EQ(elements[0]["binding"], (json{{"module", 3}, {"pin", 0}}));
    // A hint without a HintColor only switches visibility. B's red turns the mode to "color" with
    // the colour tied to value 1, while clNone in C counts as no colour and gives "visible" again.
    EXPECT_EQ(elements[0]["props"]["hint"],
              (json{{"binding", {{"module", 2}, {"pin", 1}}}, {"mode", "visible"}}));
    EXPECT_EQ(elements[1]["props"]["hint"],
              (json{{"binding", {{"module", 2}, {"pin", 1}}},
                    {"mode", "color"},
                    {"colors", json::array({{{"value", 1}, {"color", "#FF0000"}}})}}));
    EXPECT_EQ(elements[2]["props"]["hint"]["mode"], "visible");
    // An unresolved signal leaves the key out altogether instead of writing an empty binding, and
    // the element itself is still converted.
    EXPECT_FALSE(elements[3].contains("binding"));
    EXPECT_FALSE(elements[4]["props"].contains("hint"));
    // Both components on signal 10 share its settings; the later SignalK wins.
    EXPECT_EQ(document["signals"],
              (json::array({{{"module", 2}, {"pin", 1}, {"k", 1.0}, {"q", 5.0}},
                            {{"module", 3},
                             {"pin", 0},
                             {"k", 4},
                             {"q", 0.0},
                             {"precision", 1},
                             {"description", "Teplota v hale"}}})));
    // The logger becomes a section of the document, not an element on a page. Its items keep their
    // order, 20 before 10, and the unresolved 30 and the item without a signal are left out.
    EXPECT_EQ(document["logging"], (json{{"signals", json::array({{{"module", 2}, {"pin", 1}},
                                                                  {{"module", 3}, {"pin", 0}}})}}));
    // One line per missing signal, however many objects ask for it: 30 is used three times here.
    // Id 99 is not in the table either, so there is no name to show and a question mark takes its
    // place.
    EXPECT_EQ(result.report.lines,
              (std::vector<std::string>{"Signál 30 (Chybí) v projektu Tarviku nenajdu.",
                                        "Signál 99 (?) v projektu Tarviku nenajdu."}));
    // A to F count as converted, even those whose signal was not found. The logger is not part of
    // the six.
    EXPECT_EQ(result.report.converted, 6);
    EXPECT_EQ(result.report.skipped, 0);
}

TEST(KalmetImporterTest, LabelsMatchBeforeNamesAndLaterIdsReplace) {
    // Id 30 must be absent from the map instead of holding an empty binding, because callers tell
    // an unknown signal by the missing entry.
    const auto map = KalmetSignals::bindings(table, offered);
    EXPECT_EQ(map, (std::map<std::int64_t, OrvaneBinding>{{10, OrvaneBinding(3, 0)},
                                                          {20, OrvaneBinding(2, 1)}}));
    const std::vector<KalmetSignal> byLabel = {{1, "HALA", "", 1, 0, 0}};
    OrvaneSignal labelled = offered[0];
    labelled.label = "Hala";
    // The signal matching by name is placed first and the one matching by label second. Taking the
    // first match of either sort would give (3, 0); the expected (1, 0) shows that a label wins
    // wherever it stands in the list.
    const std::vector<OrvaneSignal> labelLater = {offered[2], labelled};
    EXPECT_EQ(KalmetSignals::bindings(byLabel, labelLater).at(1), OrvaneBinding(1, 0));
    // Czech letters compare without case too.
    OrvaneSignal pump = offered[1];
    // Lowering only the ASCII letters would leave Č and č different and find no match.
    pump.name = "čerpadlo.Y";
    EXPECT_EQ(KalmetSignals::bindings({{2, "ČERPADLO.y", "", 1, 0, 0}}, {pump}).at(2),
              OrvaneBinding(2, 1));
}

// A number that is not finite would be written as null and pass for a good document.
TEST(KalmetImporterTest, NonFiniteNumberStoresNothing) {
    // 1e999 is beyond the range of a double. The meter still counts as converted, because the
    // number is refused for the document as a whole and not while the object is being read.
    const auto result = run("object M: TAnalogMeter\n  Max = 1e999\nend\n");
    EXPECT_FALSE(result.document);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.report.lines,
              (std::vector<std::string>{"Dokument vizualizace se nepodařilo uložit (obsahuje "
                                        "číslo, které není konečné), projekt zůstal beze změny."}));
    EXPECT_EQ(result.report.converted, 1);
}

TEST(KalmetImporterTest, UnreadableFormIsReported) {
    const auto result =
        KalmetImporter::convert("object P: TVizProject\n Left = 1\n", table, offered);
    EXPECT_FALSE(result.document);
    EXPECT_EQ(result.report, (OrvaneImportReport{{"Soubor ze Kalmeta se nepodařilo přečíst: "
                                                  "unexpected(\"end\", line: 3)."},
                                                 0,
                                                 0,
                                                 true}));
}

TEST(KalmetImporterTest, ProgressSeesEveryObjectAndCanStop) {
    // The root is not counted: A, B and C make the total of 3. The child C counts the same as an
    // object at the top level.
    const std::string text = "object P: T\n object A: TLabel\n end\n object B: TPanel\n"
                             "  object C: TLabel\n  end\n end\nend\n";
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const auto done = KalmetImporter::convert(text, {}, {}, [&](std::size_t d, std::size_t t) {
        calls.emplace_back(d, t);
        return true;
    });
    EXPECT_TRUE(done.document);
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
    // Returning false at the second step stops the import. The result is then marked as cancelled
    // and has no document, not even one with the part already converted.
    const auto stopped =
        KalmetImporter::convert(text, {}, {}, [](std::size_t d, std::size_t) { return d < 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.document);
}

// Builds a form with a single object of any length. Converting it takes one step for the object
// and one for each item, so five items give six steps.
std::string comboBox(std::size_t items) {
    std::string text = "object P: T\n object C: TVizComboBox\n  Items.Strings = (\n";
    for (std::size_t i = 0; i < items; ++i) {
        text += "'x'\n";
    }
    return text + ")\n end\nend\n";
}

// One long object is no longer one step: the progress moves with its items and a stop is heard
// there; objects that are not walked (a logger's, a script's or a left-out object's children)
// are counted as done with their parent, so that the progress ends at its total.
TEST(KalmetImporterTest, ProgressMovesInsideLongObjectsAndStopsThere) {
    const std::string text =
        "object P: T\n"
        " object C: TVizComboBox\n  Items.Strings = ('a' 'b' 'c' 'd')\n end\n"
        " object G: TVizGrid\n  Signals = <item Signal = 10 end item end>\n end\n"
        " object L: TVizLogger\n  Items = <item Signal = 20 end>\n"
        "  object X: TLabel\n  end\n end\n"
        " object S: TScript\n  Lines.Strings = ('begin' 'end')\n"
        "  object Y: TLabel\n  end\n end\n"
        " object D: TVizData\n  object Z: TLabel\n  end\n end\n"
        " object Pc: TPageControl\n  object Sheet: TTabSheet\n"
        "   Tags = (1 2)\n   object W: TLabel\n   end\n  end\n end\nend\n";
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const auto done =
        KalmetImporter::convert(text, table, offered, [&](std::size_t d, std::size_t t) {
            calls.emplace_back(d, t);
            return true;
        });
    ASSERT_TRUE(done.document);
    // The combo box, the grid, the logger and its label, the script and its label, the left-out
    // object and its label, the page control with its sheet and the sheet's label.
    const std::size_t total = 5 + 3 + (2 + 1) + (3 + 1) + (1 + 1) + (1 + 3 + 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(total, total));
    // Steps may jump by more than one, where a whole subtree is counted with its parent, but they
    // must grow strictly and the total must not change on the way.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_LT(calls[i - 1].first, calls[i].first) << i;
        EXPECT_EQ(calls[i].second, total);
    }
    EXPECT_EQ(calls[4].first, 5U) << "every item of the combo box is a step";

    // The form has one object below the root, so a stop at step 100 can only be noticed while its
    // items are being walked.
    const auto stopped = KalmetImporter::convert(
        comboBox(10'000), {}, {}, [](std::size_t d, std::size_t) { return d < 100; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.document);
}

// A text of more parts than the reader takes is refused before it is converted, as an unreadable
// file is, instead of growing in memory to many times its size.
TEST(KalmetImporterTest, AFormBeyondThePartsBoundIsRefused) {
    // The items alone use up the bound, and the objects and the property around them go beyond it.
    const auto refused = KalmetImporter::convert(comboBox(DfmReader::maxParts), {}, {});
    EXPECT_FALSE(refused.document);
    EXPECT_FALSE(refused.cancelled);
    EXPECT_EQ(refused.report.lines,
              std::vector<std::string>{"Soubor ze Kalmeta se nepodařilo přečíst: je příliš "
                                       "rozsáhlý (víc než 1000000 objektů, vlastností a hodnot)."});
    EXPECT_EQ(refused.report.converted, 0);
    // The written flag is true although there is no document, so it does not tell whether the
    // conversion worked; the document has to be tested for that.
    EXPECT_TRUE(refused.report.written);
}

// Memory that runs out during an import (thrown here by the progress callback, the seam the
// conversion calls at every step) fails the import with its report; the program goes on.
TEST(KalmetImporterTest, RunningOutOfMemoryFailsTheImportOnly) {
    // Step 1 is the combo box itself and step 3 lies among its items, so the exception is thrown
    // both at an object and inside the walk through a list. It must be caught within convert and
    // must not look like a stop by the user.
    for (const std::size_t at : {1U, 3U}) {
        const auto result = KalmetImporter::convert(comboBox(5), table, offered,
                                                    [at](std::size_t d, std::size_t) -> bool {
                                                        if (d == at) {
                                                            throw std::bad_alloc();
                                                        }
                                                        return true;
                                                    });
        EXPECT_FALSE(result.document) << at;
        EXPECT_FALSE(result.cancelled) << at;
        EXPECT_EQ(
            result.report.lines,
            std::vector<std::string>{
                "Soubor ze Kalmeta se nepodařilo přečíst: na jeho převod nezbývá dost paměti."})
            << at;
        EXPECT_EQ(result.report.converted, 0) << at;
    }
}

// GoogleTest builds a new fixture for each test, so a project changed by one test does not reach
// the next.
class KalmetImportFormsTest : public ::testing::Test {
protected:
    testing::TestProjectBuilder builder{BlockCatalog::shared(), "Braxo-P"};
    // Refers into builder and therefore has to stay declared after it, since members are
    // initialised in the order of their declaration.
    QvnProject& project = builder.project;
};

TEST_F(KalmetImportFormsTest, StoresTheDocumentOrLeavesTheProject) {
    QvnModule block = builder.add("IntVar", 7, 0, 0, 1, "List 1");
    // The block's NAME supplies the first half of the signal name, so module 7 can be found as
    // "teplota.y", again without regard to case.
    block.node->setAttribute("Teplota", "NAME");
    const std::vector<KalmetSignal> signals = {{5, "teplota.y", "", 1, 0, 2}};
    const std::string before = R"({"version":1,"pages":[]})";
    project.setOrvaneDocument(std::vector<std::uint8_t>(before.begin(), before.end()));

    // The two forms fail at different stages: the first lacks its closing end and cannot be read,
    // the second is read but holds a number that is not finite. In both cases the earlier document
    // has to stay exactly as it was, which is why the texts are compared and not just their
    // presence.
    for (const std::string broken : {"object P: T\n", "object P: T\n object M: TAnalogMeter\n"
                                                      "  Min = -1e999\n end\nend\n"}) {
        KalmetImporter::importForms(broken, signals, project);
        ASSERT_TRUE(project.orvaneText());
        EXPECT_EQ(*project.orvaneText(), before);
    }

    // Here the offered signals are not passed in but come from the project itself. The result
    // replaces the earlier document, so the first page is now the imported one, bound to pin 0 of
    // module 7.
    const auto report = KalmetImporter::importForms(
        "object P: T\n object V: TVizPanel\n  DataVizItem.Signal = 5\n end\nend\n", signals,
        project);
    EXPECT_EQ(report.converted, 1);
    ASSERT_TRUE(project.orvaneText());
    const json document = json::parse(*project.orvaneText());
    EXPECT_EQ(document["pages"][0]["elements"][0]["binding"], (json{{"module", 7}, {"pin", 0}}));
}

} // namespace
} // namespace tarvik
