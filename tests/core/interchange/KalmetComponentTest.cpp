/*
 * Feeds single page elements as JSON to the export's Builder and inspects the component that comes
 * back. A call of component also changes the builder: it takes a name, counts the element as
 * converted or skipped and may add a line to the report. Tests that compare counts or lines per
 * case therefore use a fresh builder, while others share one on purpose. Signals are looked up by
 * module and visible pin in the four variable rows that builder sets up.
 */
#include "interchange/OrvaneKalmetBuilder.h"

#include "Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using OrvaneKalmetExport::Builder;

// Fills just the fields that matter for finding a signal; nullopt stands for a variable without a
// visible pin.
VariableRow row(std::int64_t id, std::int64_t module, std::optional<std::int64_t> visiblePin) {
    VariableRow r;
    r.id = id;
    r.module = module;
    r.visiblePin = visiblePin;
    return r;
}

// The rows cover the lookup cases. Module 12 has two rows on pin 1, of which the tests expect 41,
// the earlier one. Row 40 has no visible pin, so a binding to pin 0 of module 12 finds nothing
// instead of falling back to it. Module 7 has its signal on pin 0, so 0 must count as a real pin.
std::unique_ptr<Builder> builder(std::vector<OrvaneSignalSettings> settings = {}) {
    return std::make_unique<Builder>(
        std::vector<VariableRow>{row(40, 12, std::nullopt), row(41, 12, 1), row(42, 12, 1),
                                 row(43, 7, 0)},
        std::move(settings), OrvaneImportReport{{}, 0, 0, true}, std::vector<std::string>{});
}

DfmObject::Ptr convert(Builder& b, const std::string& element) {
    return b.component(json::parse(element));
}

// Gives null for a null object as well as for a missing property, so a check for absence cannot
// tell the two apart.
const DfmValue* property(const DfmObject::Ptr& object, const std::string& path) {
    return object ? object->property(path) : nullptr;
}

TEST(KalmetComponentTest, NamesKeepAsciiLettersAndCountOnWhenTaken) {
    // One builder serves the whole table, so the order of the rows matters: a name once given
    // stays taken. The blank in "pump 1" is dropped and gives pump1; the next pump1 gets a 2
    // behind it, the one after that a 3. Digits and underscores stay, but 1st gets the prefix in
    // front because a name may not start with a digit. When no usable character is left the prefix
    // itself is the name and counts on the same way: Label, Label2, Label3.
    auto b = builder();
    const struct {
        const char* id;
        const char* prefix;
        const char* name;
    } cases[] = {
        {"pump 1", "VizPanel", "pump1"},
        {"pump1", "VizPanel", "pump12"},
        {"pump_1", "VizPanel", "pump_1"},
        {"pump1", "VizPanel", "pump13"},
        {"1st", "VizPanel", "VizPanel1st"},
        {"", "Label", "Label"},
        {"", "Label", "Label2"},
        {"čerpadlo", "Label", "erpadlo"},
        {"Pump1", "Label", "Pump1"},
        {"ěšč", "Label", "Label3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b->componentName(c.id, c.prefix), c.name) << c.id;
    }
}

// Coordinates are rounded with halves going up, 10.5 to 11 and -0.5 to 0, and a width given as
// text counts as 0. A font size becomes a negative Font.Height, which on Windows means the height
// of the characters without the leading; when no size is given it is -11.
TEST(KalmetComponentTest, ElementTypesMapToTheirClassesAndProperties) {
    // Gauge zones turn into percent of the range: from 0 to 200, the ends 50 and 150 give LowZone
    // 25 and HighZone 75. Two zones write no zone limits, and neither do three when min equals
    // max, where the percentage would divide by zero. An unreadable zone colour is left out while
    // its neighbours stay.
    const struct {
        // Select options are sorted by value and keep their order when equal. A missing value and
        // 1.5 both count as 0, so nula, půl and the option with the number 5 as text come first;
        // that text is no string and becomes empty. Slider limits are cut to whole numbers, -2.7
        // to -2, and 1e300 is held at 9223372036854774784, the largest double below 2 to the power
        // of 63.
        const char* element;
        // Several types share TVizPanel and differ by Style. A button without a mode is a push
        // button and drops its value; in mode set the value is written, true as 1. A bar lies flat
        // when it is wider than high, and a square one stands upright.
        const char* className;
        std::vector<std::pair<std::string, DfmValue>> properties;
        // Wrong or empty input must leave a property out instead of writing a default: an empty
        // suffix, the number 5 for onText, base64 text with a blank in it, or a colour that cannot
        // be read.
        std::vector<std::string> absent;
    } cases[] = {
        {R"({"type":"text","id":"t","x":10.5,"y":-0.5,"w":"5","props":{"text":"Ahoj"}})",
         "TLabel",
         {{"Left", DfmValue::integer(11)},
          {"Top", DfmValue::integer(0)},
          {"Width", DfmValue::integer(0)},
          {"Caption", DfmValue::string("Ahoj")},
          {"Font.Height", DfmValue::integer(-11)},
          {"Font.Style", DfmValue::set({})},
          {"ParentFont", DfmValue::ident("False")}},
         {"Color"}},
        {R"({"type":"text","props":{"bold":true,"fontSize":15,"background":"#ff0000","color":"#0000ff"}})",
         "TLabel",
         {{"Font.Height", DfmValue::integer(-15)},
          {"Font.Style", DfmValue::set({"fsBold"})},
          {"Caption", DfmValue::string("")},
          {"Font.Color", DfmValue::ident("clBlue")}},
         {"Color"}},
        {R"({"type":"gauge","props":{"min":0,"max":200,"label":"Tlak","zones":[
            {"to":50,"color":"#00ff00"},{"to":150,"color":"#zz"},{"to":200,"color":"#ff0000"}]}})",
         "TAnalogMeter",
         {{"Min", DfmValue::real(0)},
          {"Max", DfmValue::real(200)},
          {"Caption", DfmValue::string("Tlak")},
          {"LowZone", DfmValue::real(25)},
          {"HighZone", DfmValue::real(75)},
          {"LowZoneColor", DfmValue::ident("clLime")},
          {"HighZoneColor", DfmValue::ident("clRed")}},
         {"OKZoneColor"}},
        {R"({"type":"gauge","props":{"zones":[{"to":50},{"to":150}]}})",
         "TAnalogMeter",
         {{"Max", DfmValue::real(100)}},
         {"LowZone", "HighZone"}},
        {R"({"type":"gauge","props":{"min":5,"max":5,"zones":[{},{},{}]}})",
         "TAnalogMeter",
         {},
         {"LowZone"}},
        {R"({"type":"gauge","props":{"style":"circle","max":50}})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsCircle")},
          {"CircleMin", DfmValue::real(0)},
          {"CircleMax", DfmValue::real(50)},
          {"BorderStyle", DfmValue::ident("bsSingle")},
          {"ShowValue", DfmValue::ident("True")}},
         {}},
        {R"({"type":"value","props":{"prefix":"T = ","suffix":"","offText":"Vyp","onText":5}})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsPanel")},
          {"Caption", DfmValue::string("T = ")},
          {"DataVizItem.BooleanLowText", DfmValue::string("Vyp")}},
         {"CaptionAfter", "DataVizItem.BooleanHighText", "DataVizItem.ReadOnly"}},
        {R"({"type":"button","props":{"mode":"momentary"}})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsPushButton")},
          {"DataVizItem.ReadOnly", DfmValue::ident("False")}},
         {}},
        {R"({"type":"button","props":{"mode":"set","value":true}})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsRadioButton")},
          {"DataVizItem.BooleanHigh", DfmValue::real(1)}},
         {}},
        {R"({"type":"button","props":{"value":3,"text":"Zapnout DO1","prefix":"x"}})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsPushButton")}, {"Caption", DfmValue::string("Zapnout DO1")}},
         {"DataVizItem.BooleanHigh"}},
        {R"({"type":"button","props":{"mode":"toggle"}})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsButton")}},
         {"Caption"}},
        {R"({"type":"bar","w":200,"h":20})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsHBar")},
          {"BarBegin", DfmValue::real(0)},
          {"BarEnd", DfmValue::real(100)}},
         {}},
        {R"({"type":"bar","w":20,"h":200})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsVBar")}},
         {}},
        {R"({"type":"bar","w":20,"h":20})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsVBar")}},
         {}},
        {R"({"type":"lamp"})",
         "TVizPanel",
         {{"Style", DfmValue::ident("vsIndic")},
          {"LowColor", DfmValue::ident("clSilver")},
          {"HighColor", DfmValue::ident("clLime")}},
         {}},
        {R"j({"type":"lamp","props":{"offColor":"var(--ov-bad)","onColor":"#008000"}})j",
         "TVizPanel",
         {{"LowColor", DfmValue::integer(0x4545D6)}, {"HighColor", DfmValue::ident("clGreen")}},
         {}},
        {R"({"type":"checkbox","props":{"text":"Zap"}})",
         "TVizCheckBox",
         {{"Caption", DfmValue::string("Zap")}, {"DataVizItem.ReadOnly", DfmValue::ident("False")}},
         {}},
        {R"({"type":"slider","props":{"min":-2.7,"max":1e300,"vertical":true}})",
         "TVizTrackBar",
         {{"Min", DfmValue::integer(-2)},
          {"Max", DfmValue::integer(9223372036854774784)},
          {"Orientation", DfmValue::ident("trVertical")}},
         {}},
        {R"({"type":"slider"})",
         "TVizTrackBar",
         {{"Min", DfmValue::integer(0)}, {"Max", DfmValue::integer(100)}},
         {"Orientation"}},
        {R"({"type":"select","props":{"options":[{"value":2,"text":"dva"},{"value":0,"text":"nula"},
            {"value":1,"text":"jedna"},{"value":1.5,"text":"půl"},{"text":5}]}})",
         "TVizComboBox",
         {{"Items.Strings",
           DfmValue::list({DfmValue::string("nula"), DfmValue::string("půl"), DfmValue::string(""),
                           DfmValue::string("jedna"), DfmValue::string("dva")})}},
         {}},
        {R"({"type":"image","props":{"src":"AAEC"}})",
         "TImage",
         {{"Picture.Data", DfmValue::binary({0, 1, 2})}},
         {}},
        {R"({"type":"image","props":{"src":"AAE C"}})", "TImage", {}, {"Picture.Data"}},
        {R"({"type":"shape","props":{"shape":"circle","fill":"#808080"}})",
         "TShape",
         {{"Shape", DfmValue::ident("stCircle")}, {"Brush.Color", DfmValue::ident("clGray")}},
         {}},
        {R"({"type":"shape"})",
         "TShape",
         {{"Shape", DfmValue::ident("stRectangle")}},
         {"Brush.Color"}},
        {R"({"type":"frame","props":{"title":"Kotel","background":"#123456"}})",
         "TGroupBox",
         {{"Caption", DfmValue::string("Kotel")}, {"Color", DfmValue::integer(0x563412)}},
         {}},
    };
    for (const auto& c : cases) {
        auto b = builder();
        const DfmObject::Ptr component = convert(*b, c.element);
        ASSERT_TRUE(component) << c.element;
        EXPECT_EQ(component->className, c.className) << c.element;
        EXPECT_TRUE(component->children.empty());
        for (const auto& [path, value] : c.properties) {
            const DfmValue* found = component->property(path);
            EXPECT_TRUE(found && *found == value) << c.element << ": " << path;
        }
        for (const std::string& path : c.absent) {
            EXPECT_FALSE(component->property(path)) << c.element << ": " << path;
        }
        EXPECT_EQ(b->report.converted, 1);
        EXPECT_TRUE(b->report.lines.empty()) << c.element;
    }
}

TEST(KalmetComponentTest, TheIsaStyleColoursPanelsAndLamps) {
    auto b = builder();
    // The flag has to be set before the conversion, since the colours are chosen while a component
    // is built. The lamp then loses its silver and lime defaults and gets the Color that
    // KalmetColors gives var(--ov-panel) in this style; the checkbox gets none.
    b->isa = true;
    const auto lamp = convert(*b, R"({"type":"lamp"})");
    EXPECT_EQ(*property(lamp, "LowColor"), DfmValue::integer(0xBEB9B5));
    EXPECT_EQ(*property(lamp, "HighColor"), DfmValue::integer(0x48413B));
    EXPECT_EQ(*property(lamp, "Color"), DfmValue::integer(0xE1DEDC));
    EXPECT_FALSE(property(convert(*b, R"({"type":"checkbox"})"), "Color"));
}

TEST(KalmetComponentTest, BindingsBecomeSignalsWithTheirScaling) {
    OrvaneSignalSettings scaled = OrvaneSignalSettings::defaults({12, 1});
    scaled.k = 0.1;
    scaled.q = -5;
    scaled.precision = 1;
    auto b = builder({scaled, OrvaneSignalSettings::defaults({7, 0})});
    const auto value = convert(*b, R"({"type":"value","id":"v","binding":{"module":12,"pin":1}})");
    EXPECT_EQ(*property(value, "DataVizItem.VizData"), DfmValue::ident("FKalmet.VizData"));
    EXPECT_EQ(*property(value, "DataVizItem.Signal"), DfmValue::integer(41));
    EXPECT_EQ(*property(value, "DataVizItem.SignalK"), DfmValue::real(0.1));
    EXPECT_EQ(*property(value, "DataVizItem.SignalQ"), DfmValue::real(-5));
    EXPECT_EQ(*property(value, "DataVizItem.SignalPrecison"), DfmValue::integer(1));

    // This signal has a settings entry too, but one with default scaling, so none of the three
    // scaling properties is written.
    const auto plain = convert(*b, R"({"type":"value","binding":{"module":7,"pin":0}})");
    EXPECT_EQ(*property(plain, "DataVizItem.Signal"), DfmValue::integer(43));
    for (const char* path :
         {"DataVizItem.SignalK", "DataVizItem.SignalQ", "DataVizItem.SignalPrecison"}) {
        EXPECT_FALSE(property(plain, path)) << path;
    }
    EXPECT_TRUE(b->report.lines.empty());

    // Four bindings that give no signal but still a component. A pin without a row and another
    // station are reported to the user; a pin of 1.5 and a binding with an extra text member are
    // passed over in silence, so an empty line here means that the report must stay empty.
    const struct {
        const char* element;
        std::string line;
    } unbound[] = {
        {R"({"type":"value","id":"a","binding":{"module":12,"pin":0}})",
         "Prvek a: jeho signál program nepoužívá, ve Kalmetu bude bez hodnoty."},
        {R"({"type":"value","id":"b","binding":{"module":12,"pin":1,"station":"B"}})",
         "Prvek b ukazuje signál jiné stanice, ve Kalmetu bude bez hodnoty."},
        {R"({"type":"value","id":"c","binding":{"module":12,"pin":1.5}})", ""},
        {R"({"type":"value","id":"d","binding":{"module":12,"pin":1,"x":"y"}})", ""},
    };
    for (const auto& c : unbound) {
        auto fresh = builder();
        const auto component = convert(*fresh, c.element);
        EXPECT_FALSE(property(component, "DataVizItem.Signal")) << c.element;
        EXPECT_EQ(fresh->report.lines,
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        EXPECT_EQ(fresh->report.converted, 1);
    }
}

// Mode visible gives clNone whatever colours are listed; otherwise the first colour counts, and an
// empty list gives no colour but keeps the signal. Where no signal is found no colour is written
// either. Module 12.9 is cut to 12 here, unlike the pin of 1.5 in an element's binding, which is
// refused; a module given as text finds nothing.
TEST(KalmetComponentTest, HintsNameTheirSignalAndColour) {
    const struct {
        const char* hint;
        std::optional<DfmValue> colour;
        bool signal;
    } cases[] = {
        {R"({"binding":{"module":12.9,"pin":1},"mode":"visible","colors":[{"color":"#ff0000"}]})",
         DfmValue::ident("clNone"), true},
        {R"({"binding":{"module":12,"pin":1},"colors":[{"color":"#ff0000"},{"color":"#00ff00"}]})",
         DfmValue::ident("clRed"), true},
        {R"({"binding":{"module":12,"pin":1},"colors":[]})", std::nullopt, true},
        {R"({"binding":{"module":12,"pin":0},"mode":"visible"})", std::nullopt, false},
        {R"({"binding":{"module":"12","pin":1},"mode":"visible"})", std::nullopt, false},
        {R"({})", std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto b = builder();
        json element = {{"type", "lamp"}, {"props", {{"hint", json::parse(c.hint)}}}};
        const auto lamp = b->component(element);
        const DfmValue* colour = property(lamp, "HintColor");
        // Copying the found value into an optional lets one comparison cover a missing colour and
        // a wrong one.
        EXPECT_EQ(colour ? std::optional(*colour) : std::nullopt, c.colour) << c.hint;
        EXPECT_EQ(property(lamp, "DataHint.Signal") != nullptr, c.signal) << c.hint;
        if (c.signal) {
            EXPECT_EQ(*property(lamp, "DataHint.Signal"), DfmValue::integer(41));
            EXPECT_EQ(*property(lamp, "DataHint.VizData"), DfmValue::ident("FKalmet.VizData"));
        }
    }
}

TEST(KalmetComponentTest, TypesWithoutAClassAreRefusedAndCounted) {
    // A refused element gives null, raises skipped and adds a line with its id and type; a missing
    // type leaves the brackets in that line empty.
    auto b = builder();
    EXPECT_FALSE(convert(*b, R"({"type":"chart","id":"trend"})"));
    EXPECT_FALSE(convert(*b, R"({"id":"x"})"));
    EXPECT_EQ(b->report.skipped, 2);
    EXPECT_EQ(b->report.converted, 0);
    EXPECT_EQ(b->report.lines,
              (std::vector<std::string>{"Prvek trend (chart) Kalmet neumí, ve Kalmetu chybí.",
                                        "Prvek x () Kalmet neumí, ve Kalmetu chybí."}));
    // An id that starts with a digit gets the prefix of its component, so the same id gives two
    // different names and neither has to be counted on.
    EXPECT_EQ(convert(*b, R"({"type":"text","id":"1"})")->name, "Label1");
    EXPECT_EQ(convert(*b, R"({"type":"value","id":"1"})")->name, "VizPanel1");
}

} // namespace
} // namespace tarvik
