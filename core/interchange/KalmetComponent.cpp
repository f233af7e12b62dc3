// The element-to-component mapping of the export: one visualisation element becomes one
// Kalmet component with its geometry, captions, colours, ranges and signal.
#include "interchange/OrvaneKalmetBuilder.h"

#include "Base64.h"
#include "interchange/KalmetLists.h"
#include "visualisation/OrvaneFaceplates.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvik::OrvaneKalmetExport {

namespace {

using Json = nlohmann::json;

// This is -2^63 itself, which a double holds exactly, so the lower bound needs no step inward as
// the upper one does.
constexpr double int64Low = -9223372036854775808.0;
// The largest double below 2^63, so the cast stays in range.
constexpr double int64High = 9223372036854774784.0;

/// Reads the element's and its props' members by the rules of the mapping: a number takes any
/// JSON number and the Booleans, a whole number only integral values.
class Reader {
public:
    explicit Reader(const Json& object) : m_object(object) {}

    const Json* operator[](std::string_view key) const { return OrvaneJson::member(m_object, key); }

    std::optional<double> number(std::string_view key) const {
        const Json* value = (*this)[key];
        return value ? OrvaneJson::number(*value) : std::nullopt;
    }
    std::optional<std::int64_t> whole(std::string_view key) const {
        const Json* value = (*this)[key];
        return value ? OrvaneJson::integer(*value) : std::nullopt;
    }
    std::optional<std::string> text(std::string_view key) const {
        const Json* value = (*this)[key];
        return value ? OrvaneJson::text(*value) : std::nullopt;
    }
    // Only the JSON value true counts; a missing member, the number 1 or the text "true" gives
    // false.
    bool isTrue(std::string_view key) const {
        const Json* value = (*this)[key];
        return value != nullptr && value->is_boolean() && value->get<bool>();
    }

private:
    // Only a reference is kept, so the object must outlive the reader; a temporary passed in would
    // leave it dangling.
    const Json& m_object;
};

/// A number cut toward zero, clamped to 64 bits; NaN never reaches here from JSON.
std::int64_t cut(double value) {
    // Clamping comes before the cast because casting a double outside the 64-bit range is
    // undefined; 2.9 gives 2, -2.9 gives -2 and 1e300 gives the upper bound.
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), int64Low, int64High));
}

const auto ident = DfmValue::ident;

const DfmValue falseIdent = DfmValue::ident("False");

/// The zone's percentage of the range, kept to nine decimals.
double zonePercent(const Json& zone, double low, double high) {
    // The caller must ensure low < high, or this divides by zero. With a range of 0 to 3, a zone
    // ending at 1 gives 33.333333333; a zone without a numeric "to" ends at low and gives 0.
    const double to = Reader(zone).number("to").value_or(low);
    const double percent = (to - low) / (high - low) * 100;
    return std::round(percent * 1e9) / 1e9;
}

// The style is filled only for TVizPanel and stays empty for the other classes.
struct Choice {
    std::string className;
    std::string style;
};

/// The class of a type and, for panels, their style; none for a type Kalmet has no class for.
std::optional<Choice> classFor(const std::string& type, const Reader& element,
                               const Reader& props) {
    if (type == "text") {
        return Choice{"TLabel", ""};
    }
    if (type == "gauge") {
        // Only the style "circle" makes a panel of a gauge; any other or a missing one gives the
        // meter class, whose properties have different names.
        return props.text("style") == "circle" ? Choice{"TVizPanel", "vsCircle"}
                                               : Choice{"TAnalogMeter", ""};
    }
    if (type == "value") {
        return Choice{"TVizPanel", "vsPanel"};
    }
    if (type == "button") {
        // The page presses a button without a mode as a momentary key.
        const std::string mode = props.text("mode").value_or("momentary");
        // Any mode besides "momentary" and "set" falls through to vsButton.
        return Choice{"TVizPanel", mode == "momentary" ? "vsPushButton"
                                   : mode == "set"     ? "vsRadioButton"
                                                       : "vsButton"};
    }
    if (type == "bar") {
        // The rounded sizes decide the direction: 40 high and 200 wide is horizontal, while equal
        // sides count as vertical.
        const auto h = OrvaneFaceplates::roundedInt(element["h"]);
        const auto w = OrvaneFaceplates::roundedInt(element["w"]);
        return Choice{"TVizPanel", h < w ? "vsHBar" : "vsVBar"};
    }
    if (type == "lamp") {
        return Choice{"TVizPanel", "vsIndic"};
    }
    // These types need nothing but their name to pick the class, so the table is built once, on
    // first use.
    static const std::map<std::string, std::string> plain{
        {"checkbox", "TVizCheckBox"}, {"slider", "TVizTrackBar"}, {"select", "TVizComboBox"},
        {"image", "TImage"},          {"shape", "TShape"},        {"frame", "TGroupBox"}};
    if (const auto found = plain.find(type); found != plain.end()) {
        return Choice{found->second, ""};
    }
    return std::nullopt;
}

} // namespace

// Converts one element, or returns null when its type has no class. The class is chosen first
// because it decides which properties are written; the hint, the colours and the signal follow for
// all classes, and the object takes over the collected properties last. An unusable signal or
// picture never drops the component.
DfmObject::Ptr Builder::component(const Json& element) {
    const Reader e(element);
    const std::string type = e.text("type").value_or("");
    const std::string id = e.text("id").value_or("");

    const Json* bindingValue = e["binding"];
    const Json* binding = bindingValue && bindingValue->is_object() ? bindingValue : nullptr;
    // The mere presence of "station" is enough, whatever its value. Clearing the pointer keeps the
    // component but skips the signal step at the end, so that the element is not reported a second
    // time there.
    if (binding && binding->contains("station")) {
        report.lines.push_back("Prvek " + id +
                               " ukazuje signál jiné stanice, ve Kalmetu bude bez hodnoty.");
        binding = nullptr;
    }
    const Json* propsValue = e["props"];
    // The empty object is a named local because the reader keeps a reference to it; props that are
    // missing or not an object then read as having no members.
    const Json emptyProps = Json::object();
    const Json& propsObject = propsValue && propsValue->is_object() ? *propsValue : emptyProps;
    const Reader props(propsObject);

    const auto choice = classFor(type, e, props);
    if (!choice) {
        ++report.skipped;
        report.lines.push_back("Prvek " + id + " (" + type + ") Kalmet neumí, ve Kalmetu chybí.");
        return nullptr;
    }

    DfmProperties p;
    p["Left"] = DfmValue::integer(OrvaneFaceplates::roundedInt(e["x"]));
    p["Top"] = DfmValue::integer(OrvaneFaceplates::roundedInt(e["y"]));
    p["Width"] = DfmValue::integer(OrvaneFaceplates::roundedInt(e["w"]));
    p["Height"] = DfmValue::integer(OrvaneFaceplates::roundedInt(e["h"]));
    // A colour that cannot be converted leaves its property out, whereas setText below writes the
    // property even for a missing text, as an empty string.
    const auto setColour = [&p, this](const std::string& property,
                                      std::optional<std::string> text) {
        if (auto colour = colorValue(text)) {
            p[property] = std::move(*colour);
        }
    };
    const auto setText = [&p](const std::string& property, std::optional<std::string> text) {
        p[property] = DfmValue::string(text.value_or(""));
    };
    const std::string& className = choice->className;

    if (className == "TLabel") {
        setText("Caption", props.text("text"));
        const std::int64_t size = props.whole("fontSize").value_or(11);
        // The size is written negated: 14 gives -14, and a missing or fractional size gives -11.
        // The smallest 64-bit number has no positive counterpart, so negating it would overflow
        // and the largest number stands in.
        p["Font.Height"] = DfmValue::integer(size == std::numeric_limits<std::int64_t>::min()
                                                 ? std::numeric_limits<std::int64_t>::max()
                                                 : -size);
        p["Font.Style"] = DfmValue::set(props.isTrue("bold") ? std::vector<std::string>{"fsBold"}
                                                             : std::vector<std::string>{});
        p["ParentFont"] = falseIdent;
    } else if (className == "TAnalogMeter") {
        const double low = props.number("min").value_or(0);
        const double high = props.number("max").value_or(100);
        p["Min"] = DfmValue::real(low);
        p["Max"] = DfmValue::real(high);
        setText("Caption", props.text("label"));
        const Json* zones = props["zones"];
        // The zones are taken as a whole or not at all: exactly three objects and a rising range,
        // which also keeps zonePercent from dividing by zero. In a range of 0 to 200, zones ending
        // at 50 and 150 give 25 and 75. Two boundaries split the range into three, so the third
        // zone adds only its colour.
        if (zones && zones->is_array() && zones->size() == 3 && low < high &&
            std::all_of(zones->begin(), zones->end(),
                        [](const Json& z) { return z.is_object(); })) {
            p["LowZone"] = DfmValue::real(zonePercent((*zones)[0], low, high));
            p["HighZone"] = DfmValue::real(zonePercent((*zones)[1], low, high));
            setColour("LowZoneColor", Reader((*zones)[0]).text("color"));
            setColour("OKZoneColor", Reader((*zones)[1]).text("color"));
            setColour("HighZoneColor", Reader((*zones)[2]).text("color"));
        }
    } else if (className == "TVizPanel") {
        const std::string& style = choice->style;
        p["Style"] = ident(style);
        p["BorderStyle"] = ident("bsSingle");
        p["ShowValue"] = ident("True");
        // A button shows its text, never a prefix before a value.
        if (const auto caption = props.text(type == "button" ? "text" : "prefix");
            caption && !caption->empty()) {
            p["Caption"] = DfmValue::string(*caption);
        }
        if (const auto suffix = props.text("suffix"); suffix && !suffix->empty()) {
            p["CaptionAfter"] = DfmValue::string(*suffix);
        }
        // Unlike the prefix and the suffix above, an empty text is written too: here the presence
        // of the member decides, not its content.
        if (const auto off = props.text("offText")) {
            p["DataVizItem.BooleanLowText"] = DfmValue::string(*off);
        }
        if (const auto on = props.text("onText")) {
            p["DataVizItem.BooleanHighText"] = DfmValue::string(*on);
        }
        if (type == "button") {
            p["DataVizItem.ReadOnly"] = falseIdent;
        }
        // This style comes only from a button with the mode "set", so the value is read for no
        // other panel.
        if (style == "vsRadioButton") {
            if (const auto value = props.number("value")) {
                p["DataVizItem.BooleanHigh"] = DfmValue::real(*value);
            }
        }
        if (type == "lamp") {
            // The dereference relies on the literal being a valid six-digit colour, since value_or
            // evaluates its argument even when the element has a colour of its own. The two
            // ISA-101 literals repeat the "off" and "ok" shades of the theme table, so a change in
            // that table does not reach them.
            p["LowColor"] = colorValue(props.text("offColor"))
                                .value_or(isa ? *colorValue("#b5b9be") : ident("clSilver"));
            p["HighColor"] = colorValue(props.text("onColor"))
                                 .value_or(isa ? *colorValue("#3b4148") : ident("clLime"));
        }
        if (type == "bar") {
            p["BarBegin"] = DfmValue::real(props.number("min").value_or(0));
            p["BarEnd"] = DfmValue::real(props.number("max").value_or(100));
        }
        // The style is tested instead of the type because a gauge becomes a panel only when it is
        // a circle; its other form has taken the meter branch.
        if (style == "vsCircle") {
            p["CircleMin"] = DfmValue::real(props.number("min").value_or(0));
            p["CircleMax"] = DfmValue::real(props.number("max").value_or(100));
        }
    } else if (className == "TVizCheckBox") {
        setText("Caption", props.text("text"));
        p["DataVizItem.ReadOnly"] = falseIdent;
    } else if (className == "TVizTrackBar") {
        // The limits are written as integers here, so fractions are lost toward zero: a range of
        // -0.5 to 99.9 becomes 0 to 99.
        p["Min"] = DfmValue::integer(cut(props.number("min").value_or(0)));
        p["Max"] = DfmValue::integer(cut(props.number("max").value_or(100)));
        if (props.isTrue("vertical")) {
            p["Orientation"] = ident("trVertical");
        }
        p["DataVizItem.ReadOnly"] = falseIdent;
    } else if (className == "TVizComboBox") {
        const Json* options = props["options"];
        // Missing options are handed on as a JSON null, so the list property is written in either
        // case.
        p["Items.Strings"] =
            DfmValue::list(optionTexts(sortedByValue(options ? *options : Json())));
        p["DataVizItem.ReadOnly"] = falseIdent;
    } else if (className == "TImage") {
        // A source that is missing or fails the strict decoding leaves the image component without
        // a picture, and no report line is added for it.
        if (const auto src = props.text("src")) {
            if (auto bytes = base64DecodeStrict(*src)) {
                p["Picture.Data"] = DfmValue::binary(std::move(*bytes));
            }
        }
    } else if (className == "TShape") {
        // Every shape but "circle", a missing one included, becomes a rectangle.
        p["Shape"] = ident(props.text("shape") == "circle" ? "stCircle" : "stRectangle");
        setColour("Brush.Color", props.text("fill"));
    } else if (className == "TGroupBox") {
        setText("Caption", props.text("title"));
    }

    const Json* hint = props["hint"];
    if (hint && hint->is_object() && !hint->empty()) {
        const Reader h(*hint);
        const Json* hintBinding = h["binding"];
        const auto module = hintBinding ? Reader(*hintBinding).number("module") : std::nullopt;
        const auto pin = hintBinding ? Reader(*hintBinding).number("pin") : std::nullopt;
        // The hint needs a signal of its own; without a numeric module and pin or a matching row,
        // none of its properties is written, its colour included. The numbers are cut, so a module
        // of 3.7 looks for module 3, while the element's own binding further down accepts integral
        // values only.
        if (hintBinding && hintBinding->is_object() && module && pin) {
            if (const VariableRow* found = row(cut(*module), cut(*pin))) {
                p["DataHint.VizData"] = ident("FKalmet.VizData");
                p["DataHint.Signal"] = DfmValue::integer(found->id);
                const Json* colors = h["colors"];
                // The mode "visible" takes precedence over any colours. Otherwise the component
                // has room for one hint colour, so the first entry supplies it and the rest are
                // dropped.
                if (h.text("mode") == "visible") {
                    p["HintColor"] = ident("clNone");
                } else if (colors && colors->is_array() && !colors->empty() &&
                           std::all_of(colors->begin(), colors->end(),
                                       [](const Json& c) { return c.is_object(); })) {
                    setColour("HintColor", Reader(colors->front()).text("color"));
                }
            }
        }
    }

    // Labels get no background at all. A panel in the ISA-101 style falls back to the fixed shade
    // both when the background is missing and when it cannot be converted; in other cases the
    // property is left out.
    if (className != "TLabel") {
        if (auto background = colorValue(props.text("background"))) {
            p["Color"] = std::move(*background);
        } else if (isa && className == "TVizPanel") {
            p["Color"] = *colorValue("#dcdee1");
        }
    }
    setColour("Font.Color", props.text("color"));

    // Each member of the binding must be integral, not just these two, which is what allows the
    // unchecked dereferences below.
    if (binding && binding->contains("module") && binding->contains("pin") &&
        std::all_of(binding->begin(), binding->end(),
                    [](const Json& v) { return OrvaneJson::integer(v).has_value(); })) {
        const std::int64_t module = *OrvaneJson::integer((*binding)["module"]);
        const std::int64_t pin = *OrvaneJson::integer((*binding)["pin"]);
        if (const VariableRow* found = row(module, pin)) {
            p["DataVizItem.VizData"] = ident("FKalmet.VizData");
            p["DataVizItem.Signal"] = DfmValue::integer(found->id);
            // The settings are looked up with the clamped pin, whereas the row search above uses
            // the pin as it was read.
            if (const OrvaneSignalSettings* s =
                    settingsEntry(OrvaneBinding(module, OrvaneBinding::clampedPin(pin)))) {
                // The neutral values, 1 for k and 0 for q, are left out of the form. The precision
                // is written whenever it is set, so a precision of 0 is kept.
                if (s->k != 1) {
                    p["DataVizItem.SignalK"] = DfmValue::real(s->k);
                }
                if (s->q != 0) {
                    p["DataVizItem.SignalQ"] = DfmValue::real(s->q);
                }
                if (s->precision) {
                    p["DataVizItem.SignalPrecison"] = DfmValue::integer(*s->precision);
                }
            }
        } else {
            report.lines.push_back("Prvek " + id +
                                   ": jeho signál program nepoužívá, ve Kalmetu bude bez hodnoty.");
        }
    }

    // A component without a signal counts as converted too; each call raises either this counter
    // or the skipped one, never both.
    ++report.converted;
    // The name is built from the class without its leading T, so TVizPanel passes on "VizPanel".
    // The properties are moved out here, so nothing may touch p afterwards.
    return std::make_shared<DfmObject>(componentName(id, className.substr(1)), className,
                                       std::move(p));
}

} // namespace tarvik::OrvaneKalmetExport
