// The page elements that need more than one plain component: navigation and window buttons,
// signal tables, symbols with their state panels, presets and breadcrumbs.
#include "interchange/OrvaneKalmetBuilder.h"

#include "interchange/KalmetJson.h"
#include "interchange/KalmetSymbols.h"
#include "interchange/Utf8Text.h"
#include "visualisation/OrvaneFaceplates.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tarvik::OrvaneKalmetExport {

namespace {

using Json = nlohmann::json;
using Components = std::vector<DfmObject::Ptr>;
using Frame = std::array<std::int64_t, 4>;
using KalmetJson::objectsAt;
using KalmetJson::textAt;

const auto member = OrvaneJson::member;
const auto ident = DfmValue::ident;

// A missing key and a value of another type both give an empty object, so callers can look up keys
// in the result without a further check. The result is a copy and doesn't depend on the element's
// lifetime.
Json objectAt(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_object() ? *value : Json::object();
}

/// A number cut to its whole part; none for anything but a number.
std::optional<std::int64_t> cutNumber(const Json* value) {
    return value ? OrvaneJson::truncated(*value) : std::nullopt;
}

/// A made-up element for the element conversion: type, id, frame, props and a binding.
Json madeUp(std::string type, const std::string& id, const Frame& frame, Json props,
            const Json* binding) {
    Json element{{"type", std::move(type)},
                 {"id", id},
                 {"x", frame[0]},
                 {"y", frame[1]},
                 {"w", frame[2]},
                 {"h", frame[3]},
                 {"props", std::move(props)}};
    // Without a binding the key is left out, so a made-up element passed back into pageComponents
    // is treated there like one that has no signal.
    if (binding) {
        element["binding"] = *binding;
    }
    return element;
}

/// The first state whose "value" is a number with that whole part.
std::optional<Json> stateWith(const Json& props, std::int64_t wholePart) {
    // The comparison is made on the cut number, so a state with the value 1.9 is found for 1. With
    // several matches the first in the list wins. The state is returned as a copy because the list
    // it comes from ends with this function.
    for (const Json& state : objectsAt(props, "states")) {
        const Json* value = member(state, "value");
        if (value && value->is_number() && cutNumber(value) == wholePart) {
            return state;
        }
    }
    return std::nullopt;
}

// The two texts of the lamp that pageComponents puts below a symbol's picture.
struct StateTexts {
    const char* off;
    const char* on;
};

// Lamp texts by element type. An entry here is not enough to get a lamp: the type must also be in
// shrinksForItsState and the element must have a binding. A type added there but not here would
// have its picture shortened and the strip below left empty.
const std::map<std::string, StateTexts, std::less<>>& stateTexts() {
    static const std::map<std::string, StateTexts, std::less<>> texts{
        {"pump", {"stojí", "běží"}},
        {"motor", {"stojí", "běží"}},
        {"fan", {"stojí", "běží"}},
        {"conveyor", {"stojí", "běží"}},
        {"valve", {"zavřeno", "otevřeno"}},
        {"gate", {"zavřeno", "otevřeno"}},
        {"valve3", {"A", "B"}},
        {"heater", {"vypnuto", "topí"}},
        {"heatexchanger", {"", ""}},
    };
    return texts;
}

// Decides whether pageComponents draws the type as a picture. The array ends with an empty entry,
// so the test for an empty type is needed: without it an element that has no type would count as a
// symbol.
bool isPictureSymbol(std::string_view type) {
    static const std::array<std::string_view, 16> kinds{
        "line", "arrow", "heatexchanger", "tank",   "lift", "pipe",     "pump",         "motor",
        "fan",  "valve", "valve3",        "heater", "gate", "conveyor", "trafficlight", ""};
    return !type.empty() && std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

// Types whose picture, when the element has a binding, gives up 22 units at the bottom to make
// room for a lamp. Keep this list in step with stateTexts, which supplies the lamp's texts.
bool shrinksForItsState(std::string_view type) {
    static const std::array<std::string_view, 8> kinds{"pump",   "motor",  "fan",  "valve",
                                                       "valve3", "heater", "gate", "conveyor"};
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

/// A whole number of the element kept to Kalmet's 32-bit coordinates, so that the sums and
/// products of the layout below stay far inside 64 bits.
std::int64_t coordinate(const Json* value) {
    return KalmetJson::clampedToInt32(OrvaneFaceplates::roundedInt(value));
}

} // namespace

// Builds one column of the signal table. Mode, ReadOnly and Alignment are written just when the
// flag asks for them; otherwise the property is left out of the column, not written with an
// opposite value.
DfmProperties Builder::gridColumn(const std::string& caption, const std::string& text,
                                  bool readOnly, bool rightAligned) {
    DfmProperties column{{"Caption", DfmValue::string(caption)},
                         {"TitleAlignment", ident("taCenter")},
                         {"Text", DfmValue::string(text)}};
    if (readOnly) {
        column["Mode"] = ident("cmLabel");
        column["ReadOnly"] = ident("True");
    }
    if (rightAligned) {
        column["Alignment"] = ident("taRightJustify");
    }
    return column;
}

// Turns one radio option into a made-up button of its own, with mode "set", the option's value and
// the binding of the whole radio. component() does the real conversion and its result may be null,
// which the caller checks. The count must not be zero, as the frame is divided by it.
DfmObject::Ptr Builder::radioOptionComponent(int index, const Json& option, bool vertical,
                                             const Frame& frame, int count, const std::string& id,
                                             const Json& element) {
    const auto [x, y, w, h] = frame;
    // Multiplying before dividing keeps rounding from adding up along the row: with w 200 and
    // three options the buttons start at 0, 66 and 133, where dividing first would put the last at
    // 132. Each is 200 / 3 - 2 = 64 wide, which leaves a small gap to the next.
    const Frame own = vertical ? Frame{x, y + index * h / count, w, h / count - 2}
                               : Frame{x + index * w / count, y, w / count - 2, h};
    const Json* value = member(option, "value");
    const std::string text = textAt(option, "text").value_or("");
    // An option without a value takes its zero-based index, while the id suffix below counts from
    // 1. Both texts are the same, so the caption doesn't depend on the state.
    Json props{{"mode", "set"},
               {"value", value ? *value : Json(index)},
               {"onText", text},
               {"offText", text}};
    const Json* binding = member(element, "binding");
    return component(
        madeUp("button", id + "_" + std::to_string(index + 1), own, std::move(props), binding));
}

// Converts one page element into a list of components, which may be empty. The branches are tried
// in order and return on a match; a type that none of them knows goes to component() unchanged.
// Some branches build a made-up element and call this method again: recipeview becomes a preset,
// and a preset brings its own table. projectForm must have set currentPage, parentIndex and
// recipes before the call, and pageIDs must be in page order, because a position in it becomes a
// page number.
std::vector<DfmObject::Ptr> Builder::pageComponents(const Json& element,
                                                    const std::vector<std::string>& pageIDs) {
    const std::string type = textAt(element, "type").value_or("");
    const std::string id = textAt(element, "id").value_or("");
    const Frame frame{coordinate(member(element, "x")), coordinate(member(element, "y")),
                      coordinate(member(element, "w")), coordinate(member(element, "h"))};
    const auto [x, y, w, h] = frame;
    const Json props = objectAt(element, "props");
    const std::optional<std::string> text = textAt(props, "text");
    const Json* binding = member(element, "binding");

    // Page numbers count from 1: with the ids "a", "b" the target "b" gives 2. A target that isn't
    // in the list leads to page 1, and of equal ids the first is taken.
    const auto pageNumber = [&pageIDs](const std::string& target) {
        const auto found = std::find(pageIDs.begin(), pageIDs.end(), target);
        return found == pageIDs.end() ? std::int64_t{1} : std::int64_t(found - pageIDs.begin()) + 1;
    };
    // Overwrites position and size with the element's own frame. Branches that place a component
    // elsewhere, such as the divider or the preset's buttons, must write these four properties
    // themselves.
    const auto framed = [&frame](DfmProperties properties) {
        properties["Left"] = DfmValue::integer(frame[0]);
        properties["Top"] = DfmValue::integer(frame[1]);
        properties["Width"] = DfmValue::integer(frame[2]);
        properties["Height"] = DfmValue::integer(frame[3]);
        return properties;
    };
    const auto object = [this](const std::string& name, const std::string& prefix,
                               const std::string& className, DfmProperties properties) {
        return std::make_shared<DfmObject>(componentName(name, prefix), className,
                                           std::move(properties));
    };
    // Counts the element as converted, so a branch that returns through here must not count it
    // again. The fallback caption is used when the props hold no text.
    const auto button = [&](const std::string& fallback, DfmProperties properties) {
        ++report.converted;
        properties["Caption"] = DfmValue::string(text.value_or(fallback));
        return Components{object(id, "Button", "TButton", framed(std::move(properties)))};
    };
    // component() may return null; that becomes an empty list here, so no null pointer reaches the
    // children of a tab sheet.
    const auto converted = [this](const Json& madeUpElement) {
        Components components;
        if (auto made = component(madeUpElement)) {
            components.push_back(std::move(made));
        }
        return components;
    };
    // The rest follows the id directly, so it has to bring its own colon or space.
    const auto line = [this, &id](const std::string& rest) {
        report.lines.push_back("Prvek " + id + rest);
    };

    if (type == "pagebutton") {
        const std::string target = textAt(props, "page").value_or("");
        std::int64_t number = pageNumber(target);
        // parentIndex holds zero-based page indexes, while the Tag of a page button counts from 1,
        // hence the + 1 in both special targets below.
        const auto parent = parentIndex.find(currentPage);
        if (target == "@up") {
            // On a page without a parent the button points at its own page: currentPage 2 gives 3.
            // With a parent at index 0 it gives 1.
            number = (parent == parentIndex.end() ? currentPage : parent->second) + 1;
            if (parent == parentIndex.end()) {
                line(": Nahoru na stránce bez nadřazené stránky zůstává ve Kalmetu na stejné "
                     "stránce.");
            }
        } else if (target == "@back") {
            // Unlike "@up", a page without a parent leads to the first page here, index 0 and so
            // number 1.
            number = (parent == parentIndex.end() ? 0 : parent->second) + 1;
            line(": Zpět vede ve Kalmetu na nadřazenou stránku (Kalmet si historii stránek "
                 "nepamatuje).");
        }
        ++report.converted;
        DfmProperties p =
            framed({{"Tag", DfmValue::integer(number)}, {"OnClick", ident("SelectPage")}});
        // The fallback caption names the number, so it has to be formed after the special targets
        // have settled it.
        p["Caption"] = DfmValue::string(text.value_or("Stránka " + std::to_string(number)));
        return {object(id, "Button", "TButton", std::move(p))};
    }
    if (type == "alarmline" || type == "alarmview") {
        ++report.converted;
        line(std::string(": ") + (type == "alarmline" ? "alarmová lišta" : "přehled alarmů") +
             " je ve Kalmetu popisek; alarmy ukáže okno Události… (F9).");
        // ParentFont is switched off so that the label keeps the font height given here instead of
        // taking its parent's font. A negative Font.Height gives the height of the characters
        // themselves, without the internal leading.
        return {object(id, "Label", "TLabel",
                       framed({{"Caption", DfmValue::string("Alarmy: Události… (F9)")},
                               {"Font.Height", DfmValue::integer(-13)},
                               {"ParentFont", ident("False")}}))};
    }
    // Shown as a preset whose rows are the elements of the chosen recipe. The height 28 is that of
    // the preset's two buttons; the preset branch puts the table below them.
    if (type == "recipeview") {
        const Json* wanted = member(props, "recipe");
        const auto recipeKey = [](const Json* value) {
            return value ? OrvaneJson::text(*value) : std::nullopt;
        };
        // Points into the builder's own recipes, which projectForm fills before it converts the
        // first page.
        const Json* recipe = nullptr;
        for (const Json& candidate : recipes) {
            if (recipeKey(member(candidate, "id")) == recipeKey(wanted)) {
                recipe = &candidate;
                break;
            }
        }
        // When no id matches, the first recipe stands in. With no recipes at all the rows stay
        // empty, and the preset still gets its buttons and a table without signals.
        if (recipe == nullptr && !recipes.empty()) {
            recipe = &recipes.front();
        }
        Json rows = Json::array();
        if (recipe) {
            for (const Json& entry : objectsAt(*recipe, "elements")) {
                // A missing binding becomes an empty object, which the table branch later drops
                // for want of a module and a pin.
                rows.push_back({{"binding", objectAt(entry, "binding")},
                                {"name", textAt(entry, "name").value_or("")}});
            }
        }
        return pageComponents(madeUp("preset", id, {x, y, w, 28}, {{"rows", rows}}, nullptr),
                              pageIDs);
    }
    // No component is made. The flag makes projectForm add a single line about the audit record
    // after all pages are done, however many such elements there are.
    if (type == "auditview") {
        ++report.skipped;
        sawAudit = true;
        return {};
    }
    if (type == "exitbutton") {
        return button("Konec", {{"OnClick", ident("ApplicationExit")}});
    }
    if (type == "graphbutton") {
        return button("Graf", {{"HelpType", ident("htKeyword")},
                               {"HelpKeyword", DfmValue::string("")},
                               {"OnClick", ident("OpenGraph")}});
    }
    if (type == "popup") {
        const std::int64_t number = pageNumber(textAt(props, "page").value_or(""));
        line(": vyskakovací okno je ve Kalmetu tlačítko na stránku " + std::to_string(number) +
             ".");
        return button("Otevřít",
                      {{"Tag", DfmValue::integer(number)}, {"OnClick", ident("SelectPage")}});
    }
    if (type == "weekprogram") {
        line(": rozvrh týdenního programu se do Kalmeta nepřenáší, ve Kalmetu ho nastav znovu.");
        return button("Týdenní program", {{"HelpType", ident("htKeyword")},
                                          {"HelpKeyword", DfmValue::string("")},
                                          {"OnClick", ident("OpenWeekPrg")}});
    }
    if (type == "divider") {
        ++report.converted;
        // The line lies at half the element's height, so y 100 and h 20 give Top 110. framed()
        // can't be used here, as it would put back the element's own top and height.
        return {object(id, "Bevel", "TBevel",
                       {{"Left", DfmValue::integer(x)},
                        {"Top", DfmValue::integer(y + h / 2)},
                        {"Width", DfmValue::integer(w)},
                        {"Height", DfmValue::integer(2)},
                        {"Shape", ident("bsTopLine")}})};
    }
    if (type == "switch") {
        Json made = element;
        made["type"] = "button";
        // The props are replaced by the checked copy because the element's own may be missing or
        // not an object, and setting a string key on a JSON value of another type, say an array,
        // throws. The rest of the element, its binding included, is kept.
        made["props"] = props;
        made["props"]["mode"] = "toggle";
        return converted(made);
    }
    if (type == "lamp") {
        Json made = element;
        made["props"] = props;
        // These fallback texts apply to lamps placed on a page. The lamps made below for symbols
        // go straight to the conversion and bring both texts with them.
        made["props"]["onText"] = textAt(props, "onText").value_or("ZAP");
        made["props"]["offText"] = textAt(props, "offText").value_or("VYP");
        return converted(made);
    }
    if (type == "number") {
        // A number is converted as a value first, and DataVizItem.ReadOnly is then set on the
        // finished component, replacing whatever the conversion wrote there.
        Components components = converted(madeUp("value", id, frame, props, binding));
        for (const DfmObject::Ptr& component : components) {
            component->properties["DataVizItem.ReadOnly"] = ident("False");
        }
        return components;
    }
    if (type == "state" || type == "trend") {
        // The value component takes an off and an on text, so the states 0 and 1 are carried over
        // and a state such as 2 has no place. A state's text replaces one already in the props;
        // where it is missing or not a string, the props keep theirs. member() has to be tested
        // before the const operator[], which must not be asked for a key that isn't there.
        Json shown = props;
        if (const auto off = stateWith(props, 0);
            off && member(*off, "text") && (*off)["text"].is_string()) {
            shown["offText"] = (*off)["text"];
        }
        if (const auto on = stateWith(props, 1);
            on && member(*on, "text") && (*on)["text"].is_string()) {
            shown["onText"] = (*on)["text"];
        }
        if (type == "trend") {
            line(": trend je ve Kalmetu hodnota; průběh ukáže okno grafu.");
        }
        return converted(madeUp("value", id, frame, std::move(shown), binding));
    }
    // Each option becomes a button. A frame at least as high as it is wide is divided from top to
    // bottom, so a square one of 80 by 80 stacks its options. Without options the result is empty.
    if (type == "radio") {
        const std::vector<Json> options = objectsAt(props, "options");
        Components components;
        const int count = static_cast<int>(options.size());
        for (int i = 0; i < count; ++i) {
            if (auto made =
                    radioOptionComponent(i, options[i], h >= w, frame, count, id, element)) {
                components.push_back(std::move(made));
            }
        }
        return components;
    }
    if (type == "table") {
        DfmValue::Collection signals;
        for (const Json& row : objectsAt(props, "rows")) {
            const Json* rowBinding = member(row, "binding");
            const auto module =
                rowBinding ? cutNumber(member(*rowBinding, "module")) : std::nullopt;
            const auto pin = rowBinding ? cutNumber(member(*rowBinding, "pin")) : std::nullopt;
            // A row without a usable module and pin is passed over without a report line. A row
            // with a full address that row() can't find is left out too, but gets a line below.
            if (!rowBinding || !rowBinding->is_object() || !module || !pin) {
                continue;
            }
            // The loop variable hides the builder's row() method, so this-> is needed to reach it.
            if (const VariableRow* found = this->row(*module, *pin)) {
                signals.push_back({{"Signal", DfmValue::integer(found->id)}});
            } else {
                line(": řádek se signálem, který program nepoužívá, ve Kalmetu chybí.");
            }
        }
        const Json* precisionValue = member(props, "precision");
        const std::int64_t precision =
            precisionValue ? OrvaneJson::integer(*precisionValue).value_or(1) : 1;
        // One row is added for the headings, and the grid below gets at least 2: five signals give
        // 6, none gives 2. The count has to be taken here, before the signals are moved into the
        // properties.
        const auto rowCount = static_cast<std::int64_t>(signals.size()) + 1;
        ++report.converted;
        return {object(
            id, "Grid", "TVizGrid",
            framed({{"ColCount", DfmValue::integer(3)},
                    {"DefaultRowHeight", DfmValue::integer(18)},
                    {"RowCount", DfmValue::integer(std::max<std::int64_t>(2, rowCount))},
                    {"Columns", DfmValue::collection(
                                    {gridColumn("Název", " %n", true, false),
                                     gridColumn("Hodnota", "%." + std::to_string(precision) + "f ",
                                                false, true),
                                     gridColumn("Jednotka", " %1I", true, false)})},
                    {"Signals", DfmValue::collection(std::move(signals))},
                    {"VizData", ident("FKalmet.VizData")},
                    {"AutoResizeColumns", ident("True")}}))};
    }
    if (isPictureSymbol(type)) {
        ++report.converted;
        // Lines and arrows get a picture 8 units larger on each side than their frame: x 100 and w
        // 50 give Left 92 and Width 66. The same margin is passed to symbolPicture, so change both
        // together.
        const bool margined = type == "line" || type == "arrow";
        const std::int64_t margin = margined ? 8 : 0;
        std::int64_t pictureHeight = h;
        const auto state = stateTexts().find(type);
        // Makes room for a gap of 2 and a lamp of 20. With h 80 the picture keeps 58, the lamp
        // starts at y + 60 and ends with the frame at y + 80. A low element keeps a picture of 12:
        // h 30 would otherwise leave 8.
        if (shrinksForItsState(type) && binding) {
            pictureHeight = std::max<std::int64_t>(12, h - 22);
        }
        Components components;
        // The picture is asked for with the full height of the element, and Stretch fits it into
        // the shortened box. When there is no picture, a bound symbol can still get its panel
        // below.
        if (const auto picture = symbolPicture(type, static_cast<int>(w), static_cast<int>(h),
                                               props, static_cast<double>(margin))) {
            components.push_back(
                object(id + "Img", "Image", "TImage",
                       {{"Left", DfmValue::integer(x - margin)},
                        {"Top", DfmValue::integer(y - margin)},
                        {"Width", DfmValue::integer(w + 2 * margin)},
                        {"Height", DfmValue::integer(pictureHeight + 2 * margin)},
                        {"Stretch", ident("True")},
                        {"Transparent", ident("True")},
                        {"Picture.Data", DfmValue::binary(picture->pictureData())}}));
        }
        const auto add = [&components](Components more) {
            for (DfmObject::Ptr& made : more) {
                components.push_back(std::move(made));
            }
        };
        // A symbol gets at most one panel, and without a binding it stays a plain picture. The
        // suffix added to the id gives the panel a name of its own beside the image.
        if (shrinksForItsState(type) && binding && state != stateTexts().end()) {
            add(converted(madeUp("lamp", id + "_stav", {x, y + pictureHeight + 2, w, 20},
                                 {{"offText", state->second.off}, {"onText", state->second.on}},
                                 binding)));
        } else if (type == "tank" && binding) {
            // The bar lies inside the tank: one of 60 by 80 at 0, 0 gets a bar at 10, 10 that is
            // 40 wide and 60 high. It takes the tank's own props, so settings made on the tank
            // apply to the bar.
            add(converted(madeUp("bar", id + "_hladina",
                                 {x + w / 6, y + h / 8, w * 2 / 3, h * 3 / 4}, props, binding)));
        } else if (type == "lift" && binding) {
            add(converted(madeUp("value", id + "_patro", {x + w / 5, y + h / 4, w * 3 / 5, 22},
                                 {{"suffix", ". patro"}, {"precision", 0}}, binding)));
        }
        if (type == "trafficlight") {
            line(": semafor je ve Kalmetu jen obrázek, světla doplň panely.");
        }
        return components;
    }
    if (type == "preset") {
        // The two buttons share the width: w 300 gives half 150, so they start at x and x + 154,
        // are 146 wide and end together at x + 300. The lower bound of 64 keeps each at least 60
        // wide, even where the pair then reaches past the element's frame.
        const std::int64_t half = std::max<std::int64_t>(64, w / 2);
        Components components;
        const std::pair<const char*, std::pair<const char*, const char*>> links[] = {
            {"Save", {"Uložit sestavu", "SavePreset"}}, {"Load", {"Načíst sestavu", "LoadPreset"}}};
        for (std::int64_t i = 0; i < 2; ++i) {
            const auto& [suffix, link] = links[i];
            components.push_back(object(id + suffix, "LinkButton", "TLinkButton",
                                        {{"Left", DfmValue::integer(x + i * (half + 4))},
                                         {"Top", DfmValue::integer(y)},
                                         {"Width", DfmValue::integer(half - 4)},
                                         {"Height", DfmValue::integer(h)},
                                         {"Mode", ident("mdUser")},
                                         {"Caption", DfmValue::string(link.first)},
                                         {"OnClick", ident(link.second)}}));
        }
        ++report.converted;
        const Json* rowsValue = member(props, "rows");
        const Json rows = rowsValue ? *rowsValue : Json::array();
        // Rows that aren't an array count as none.
        const std::int64_t rowCount = rows.is_array() ? static_cast<std::int64_t>(rows.size()) : 0;
        // The table is made by calling this method again, with its top 6 below the buttons. Its
        // height allows 24 for each given row and 24 for the headings: five rows give 144, and an
        // empty list still gets 48. No binding is passed, as each row has its own.
        for (DfmObject::Ptr& table :
             pageComponents(madeUp("table", id + "Grid",
                                   {x, y + h + 6, std::max<std::int64_t>(w, 260),
                                    std::max<std::int64_t>(1, rowCount) * 24 + 24},
                                   {{"rows", rows}}, nullptr),
                            pageIDs)) {
            components.push_back(std::move(table));
        }
        if (const Json* presets = member(props, "presets");
            presets && presets->is_array() && !presets->empty()) {
            line(": uložené předvolby se do Kalmeta nepřenáší, ve Kalmetu je ulož znovu.");
        }
        return components;
    }
    if (type == "breadcrumb") {
        const Json* sizeValue = member(props, "fontSize");
        const std::int64_t f = KalmetJson::clampedToInt32(
            sizeValue ? OrvaneJson::integer(*sizeValue).value_or(15) : 15);
        const std::vector<Json> steps = objectsAt(props, "path");
        std::int64_t left = x;
        Components components;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const std::string name = textAt(steps[i], "name").value_or("");
            // Counts characters and not bytes, since Czech letters with marks take two bytes in
            // UTF-8: "Čerpadla" has 8 characters in 9 bytes.
            const auto characters = static_cast<std::int64_t>(utf8Scalars(name).size());
            // Estimates the text width as three fifths of the font size per character, plus 16 for
            // padding. "Čerpadla" at size 15 gives 15 * 8 * 3 / 5 = 72 and so 88; an empty name
            // gets 24 + 16 = 40.
            const std::int64_t width = std::max<std::int64_t>(24, f * characters * 3 / 5) + 16;
            const std::string stepID = id + "_" + std::to_string(i + 1);
            // Every step but the last becomes a button to its page; the last is a bold label
            // without a click. Each button moves the next step on by its width and 6 more, so one
            // of 88 puts its neighbour 94 further right.
            if (i + 1 < steps.size()) {
                components.push_back(object(
                    stepID, "Button", "TButton",
                    {{"Left", DfmValue::integer(left)},
                     {"Top", DfmValue::integer(y)},
                     {"Width", DfmValue::integer(width)},
                     {"Height", DfmValue::integer(h)},
                     {"Caption", DfmValue::string(name + " ›")},
                     {"Tag", DfmValue::integer(pageNumber(textAt(steps[i], "id").value_or("")))},
                     {"OnClick", ident("SelectPage")}}));
                left += width + 6;
            } else {
                // Centres the label in the element's height: h 40 and size 15 give (40 - 15 - 4) /
                // 2 = 10. When the text is as high as the element or higher, the label starts at y
                // and isn't moved above it.
                const std::int64_t half = (h - f - 4) / 2;
                components.push_back(object(stepID, "Label", "TLabel",
                                            {{"Left", DfmValue::integer(left)},
                                             {"Top", DfmValue::integer(half >= 1 ? y + half : y)},
                                             {"Width", DfmValue::integer(width)},
                                             {"Height", DfmValue::integer(f + 4)},
                                             {"Caption", DfmValue::string(name)},
                                             {"Font.Height", DfmValue::integer(-f)},
                                             {"Font.Style", DfmValue::set({"fsBold"})},
                                             {"ParentFont", ident("False")}}));
            }
        }
        // Counted once for the whole path, not per step.
        ++report.converted;
        return components;
    }
    return converted(element);
}

} // namespace tarvik::OrvaneKalmetExport
