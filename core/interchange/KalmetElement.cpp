/*
 * Turns one form object into the JSON element of a page. The class name picks the element type and
 * its own props, then the shared steps add colours, hint, position and binding. An object whose
 * class has no counterpart gives nullopt. An element bound to a signal also passes through bind,
 * which gathers scaling, precision and description in m_settings by module and pin, so elements on
 * one pin share an entry. Image conversions that need a manual look leave a line in m_report.
 */
#include "interchange/KalmetConverter.h"

#include "Base64.h"
#include "ai/PlanText.h"
#include "interchange/KalmetValues.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace tarvik::KalmetImporter {

namespace {

using nlohmann::json;

// Image names are matched exactly, case included. Several names share a type, so size variants
// such as TANK_BIG and TANK_SMALL become the same element.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> symbols = {{
    {"TANK_BIG", "tank"},
    {"TANK_SMALL", "tank"},
    {"VALVE", "valve"},
    {"T_Way_Valve", "valve3"},
    {"HEAT_EXCHANGE", "heatexchanger"},
    {"HEAT_PUMP", "pump"},
    {"FAN_COIL", "fan"},
    {"FAN_COIL_H", "fan"},
    {"TUBE_BIG", "pipe"},
    {"TUBE_NORMAL", "pipe"},
    {"TUBE_SMALL", "pipe"},
    {"TUBE_NORMAL_CURVE", "pipe"},
    {"TUBE_SMALL_Curve", "pipe"},
}};

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The fallback covers a missing property as well as one that number cannot read.
json numberOr(const DfmObject& object, const char* path, std::int64_t fallback) {
    return number(object.property(path)).value_or(json(fallback));
}

std::string textOr(const DfmObject& object, const char* path) {
    return text(object.property(path)).value_or("");
}

// Without a readable colour the key is left out altogether rather than set to null or a default.
void putColour(json& props, const char* key, const DfmValue* value) {
    if (const auto found = colour(value)) {
        props[key] = *found;
    }
}

// LowZone and HighZone are percentages of the span, while the zones need values on the scale. With
// Min -50, Max 150 and the default 10 and 90, the bounds are -50 + 10 * 200 / 100 = -30 and -50 +
// 90 * 200 / 100 = 130, and the last zone ends at 150.
json meterZones(const DfmObject& object) {
    const double min = numberValue(object.property("Min")).value_or(0);
    const double max = numberValue(object.property("Max")).value_or(100);
    const double low = numberValue(object.property("LowZone")).value_or(10);
    const double high = numberValue(object.property("HighZone")).value_or(90);
    return json::array({
        {{"to", min + low * (max - min) / 100},
         {"color", colour(object.property("LowZoneColor")).value_or("#FFFF00")}},
        {{"to", min + high * (max - min) / 100},
         {"color", colour(object.property("OKZoneColor")).value_or("#00FF00")}},
        {{"to", max}, {"color", colour(object.property("HighZoneColor")).value_or("#FF0000")}},
    });
}

// The type and props of a panel by its Style.
std::string panel(const DfmObject& object, json& props) {
    // A missing Style counts as vsPanel; that and every style not named below stay a plain value.
    const std::string style = ident(object.property("Style")).value_or("vsPanel");
    std::string type = "value";
    if (style == "vsButton" || style == "vsPushButton" || style == "vsRadioButton") {
        type = "button";
        props["mode"] = style == "vsButton"       ? "toggle"
                        : style == "vsPushButton" ? "momentary"
                                                  : "set";
        if (style == "vsRadioButton") {
            // A radio button writes one fixed value, the item's BooleanHigh, or 1 when there is
            // none.
            props["value"] = numberOr(object, "DataVizItem.BooleanHigh", 1);
        }
        // The page shows a button's text; its prefix is for values.
        if (auto caption = text(object.property("Caption"))) {
            props["text"] = std::move(*caption);
        }
    } else if (isOneOf(style, {"vsBar", "vsHBar", "vsVBar"})) {
        type = "bar";
        props["min"] = numberOr(object, "BarBegin", 0);
        props["max"] = numberOr(object, "BarEnd", 100);
    } else if (style == "vsIndic" || style == "vsBoolean") {
        type = "lamp";
        putColour(props, "onColor", object.property("HighColor"));
        putColour(props, "offColor", object.property("LowColor"));
    } else if (style == "vsCircle") {
        type = "gauge";
        props["style"] = "circle";
        props["min"] = numberOr(object, "CircleMin", 0);
        props["max"] = numberOr(object, "CircleMax", 100);
    }
    props["prefix"] = textOr(object, "Caption");
    props["suffix"] = textOr(object, "CaptionAfter");
    // The two texts are set only when the object has them, unlike prefix and suffix, which become
    // empty strings.
    if (const auto off = text(object.property("DataVizItem.BooleanLowText"))) {
        props["offText"] = *off;
    }
    if (const auto on = text(object.property("DataVizItem.BooleanHighText"))) {
        props["onText"] = *on;
    }
    // Runs for every style, so buttons and lamps get zones too when panelZones finds some.
    if (auto zones = panelZones(object)) {
        props["zones"] = std::move(*zones);
    }
    return type;
}

// The smallest 64-bit integer has no positive counterpart and negating it would overflow, so it
// gives the largest one instead.
std::int64_t magnitude(std::int64_t value) {
    return value == std::numeric_limits<std::int64_t>::min()
               ? std::numeric_limits<std::int64_t>::max()
               : (value < 0 ? -value : value);
}

} // namespace

// The offsets are added to Left and Top. A class without a counterpart returns before bind is
// reached, so it leaves m_settings untouched.
std::optional<json> Converter::element(const DfmObject& object, std::int64_t offsetX,
                                       std::int64_t offsetY) {
    const std::string& cls = object.className;
    json props = json::object();
    std::string type;
    if (cls == "TLabel") {
        type = "text";
        props["text"] = textOr(object, "Caption");
        // The sign of Font.Height is dropped, so -11, also the default, gives a font size of 11.
        props["fontSize"] = magnitude(intValue(object.property("Font.Height")).value_or(-11));
        const DfmValue* style = object.property("Font.Style");
        const auto* set = style ? style->as<DfmSet>() : nullptr;
        if (set &&
            std::find(set->members.begin(), set->members.end(), "fsBold") != set->members.end()) {
            props["bold"] = true;
        }
    } else if (cls == "TAnalogMeter") {
        type = "gauge";
        props["style"] = "arc";
        props["min"] = numberOr(object, "Min", 0);
        props["max"] = numberOr(object, "Max", 100);
        props["label"] = textOr(object, "Caption");
        props["zones"] = meterZones(object);
    } else if (cls == "TVizPanel") {
        type = panel(object, props);
    } else if (cls == "TVizGrid") {
        type = "table";
        json rows = json::array();
        const DfmValue* signalsValue = object.property("Signals");
        if (const auto* items = signalsValue ? signalsValue->as<DfmValue::Collection>() : nullptr) {
            for (const DfmProperties& item : *items) {
                tick();
                const auto found = item.find("Signal");
                if (found == item.end()) {
                    continue;
                }
                // Items whose signal has no binding are dropped, so the table can have fewer rows
                // than the grid had items; rows is still set when none remain.
                if (const auto binding = bound(&found->second)) {
                    rows.push_back(json::object({{"binding", bindingJson(*binding)}}));
                }
            }
        }
        props["rows"] = std::move(rows);
    } else if (cls == "TVizCheckBox" || cls == "TCheckBox") {
        type = "checkbox";
        props["text"] = textOr(object, "Caption");
    } else if (isOneOf(cls, {"TVizTrackBar", "TVizScrollBar", "TTrackBar", "TScrollBar"})) {
        type = "slider";
        props["min"] = numberOr(object, "Min", 0);
        props["max"] = numberOr(object, "Max", 100);
        // A missing property compares unequal to the name, so a slider is horizontal unless one of
        // the two says otherwise.
        if (ident(object.property("Orientation")) == "trVertical" ||
            ident(object.property("Kind")) == "sbVertical") {
            props["vertical"] = true;
        }
    } else if (cls == "TVizComboBox" || cls == "TComboBox") {
        type = "select";
        if (auto items = options(object, [this] { tick(); })) {
            props["options"] = std::move(*items);
        }
    } else if (isOneOf(cls, {"TImage", "TSimpleImage", "TVizImage", "TVizAnimateImage",
                             "TAnimateImage"})) {
        // VizImage wins over ImageList; with neither the name is empty and matches no symbol.
        const std::string image = ident(object.property("VizImage"))
                                      .value_or(ident(object.property("ImageList")).value_or(""));
        const auto symbol = std::find_if(symbols.begin(), symbols.end(),
                                         [&](const auto& entry) { return entry.first == image; });
        const DfmValue* picture = object.property("Picture.Data");
        // A known symbol goes before an embedded picture, so an object with both becomes the
        // symbol. An embedded picture in turn goes before an empty image list.
        if (symbol != symbols.end()) {
            type = symbol->second;
            if (type == "pipe") {
                // Lower case is needed because the table spells both CURVE and Curve:
                // TUBE_SMALL_Curve becomes an elbow, TUBE_BIG stays straight.
                props["shape"] = PlanText::asciiLower(image).find("curve") != std::string::npos
                                     ? "elbow"
                                     : "straight";
                props["rotation"] = "0";
            }
            m_report.lines.push_back("Prvek " + object.name + " (" + image +
                                     ") je převedený přibližně na prvek " + type +
                                     " – zkontroluj vzhled a natočení.");
        } else if (const auto* bytes = picture ? picture->as<DfmValue::Bytes>() : nullptr) {
            type = "image";
            props["src"] = base64Encode(std::span<const std::uint8_t>(*bytes));
        } else {
            type = cls.find("Animate") != std::string::npos ? "animation" : "imageset";
            // The list stays empty on purpose of the report line that follows, which asks the user
            // to add the pictures.
            props["images"] = json::array();
            m_report.lines.push_back("Prvek " + object.name +
                                     ": obrázky ze Kalmeta se nepřenášejí, doplň je v inspektoru.");
        }
    } else if (cls == "TShape") {
        type = "shape";
        const auto shape = ident(object.property("Shape"));
        // Circles and ellipses both become a circle; every other shape, or none, becomes a
        // rectangle.
        props["shape"] = shape == "stCircle" || shape == "stEllipse" ? "circle" : "rect";
        putColour(props, "fill", object.property("Brush.Color"));
    } else if (isOneOf(cls, {"TBevel", "TGroupBox", "TPanel"})) {
        type = "frame";
        props["title"] = textOr(object, "Caption");
    } else {
        return std::nullopt;
    }

    if (type != "text") {
        putColour(props, "background", object.property("Color"));
    }
    putColour(props, "color", object.property("Font.Color"));
    if (const auto binding = bound(object.property("DataHint.Signal"))) {
        json hint = {{"binding", bindingJson(*binding)}};
        const DfmValue* hintColor = object.property("HintColor");
        // Without a hint colour the signal controls visibility; with one it changes the colour at
        // value 1, to red if the colour cannot be read.
        if (!hintColor || ident(hintColor) == "clNone") {
            hint["mode"] = "visible";
        } else {
            hint["mode"] = "color";
            hint["colors"] =
                json::array({{{"value", 1}, {"color", colour(hintColor).value_or("#FF0000")}}});
        }
        props["hint"] = std::move(hint);
    }
    json out = {
        {"id", object.name},
        {"type", type},
        {"x", saturatingAdd(intValue(object.property("Left")).value_or(0), offsetX)},
        {"y", saturatingAdd(intValue(object.property("Top")).value_or(0), offsetY)},
        {"w", intValue(object.property("Width")).value_or(0)},
        {"h", intValue(object.property("Height")).value_or(0)},
    };
    const DfmValue* signalValue = object.property("DataVizItem.Signal");
    if (const auto binding = bound(signalValue)) {
        out["binding"] = bindingJson(*binding);
        // The dereference relies on bound giving a binding only for a value that intValue can read
        // as a number.
        bind(object, *binding, *intValue(signalValue));
    }
    out["props"] = std::move(props);
    return out;
}

// The element's own SignalK and SignalQ go first, then those of the known signal; with neither,
// what an earlier element stored for the pin stays. Since the entry is shared, the element
// converted last decides: 0.1 from one element is replaced by the signal's 1.0 when the next has
// no SignalK.
void Converter::bind(const DfmObject& object, const OrvaneBinding& binding, std::int64_t id) {
    json& settings = m_settings[{binding.moduleID, binding.pin}];
    // A new map entry starts as JSON null and is made an object here; an existing one is kept and
    // added to.
    if (!settings.is_object()) {
        settings = json::object();
    }
    const KalmetSignal* known = signal(id);
    if (auto k = number(object.property("DataVizItem.SignalK"))) {
        settings["k"] = std::move(*k);
    } else if (known) {
        settings["k"] = known->k;
    }
    if (auto q = number(object.property("DataVizItem.SignalQ"))) {
        settings["q"] = std::move(*q);
    } else if (known) {
        settings["q"] = known->q;
    }
    if (const auto precision = intValue(object.property("DataVizItem.SignalPrecison"))) {
        settings["precision"] = *precision;
    }
    // An empty description is not written, so it cannot erase one already stored for the pin.
    if (known && !known->description.empty()) {
        settings["description"] = known->description;
    }
}

} // namespace tarvik::KalmetImporter
