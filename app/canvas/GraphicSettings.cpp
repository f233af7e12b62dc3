/*
 * Reads the settings of a drawing element into a plain value and later writes an edited copy back,
 * touching just what differs from the copy taken at load time. load falls back to defaults for
 * what the element lacks; its result serves as the baseline that write receives next to the edited
 * settings. For settings kept in child elements, write builds Fields, each a changed flag with a
 * writer, and writeChild decides which of them run. The kind of object selects the children and
 * attributes considered, so settings that do not belong to that kind are not written.
 */
#include "canvas/GraphicSettings.h"

#include "canvas/GraphicAttributes.h"
#include "shell/EditorColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

namespace tarvik {

namespace {

std::int64_t intOr(const XmlNode& element, std::string_view name, std::int64_t fallback) {
    return element.intAttribute(name).value_or(fallback);
}

// The fallback is read up to its terminating zero, so it must be a terminated string, also when it
// comes from data() of a string view.
QString textOr(const XmlNode& element, std::string_view name, const char* fallback) {
    return QString::fromStdString(element.attribute(name).value_or(fallback));
}

// Compares 8-bit channels including alpha. QColor's own == also tells apart equal shades held in
// different colour models, which would count as an edit here.
bool sameColor(const QColor& a, const QColor& b) {
    return a.rgba() == b.rgba();
}

void setInt(XmlNode& element, std::string_view name, std::int64_t value) {
    element.setAttribute(std::to_string(value), name);
}

void setText(XmlNode& element, std::string_view name, const QString& value) {
    element.setAttribute(value.toStdString(), name);
}

void setColor(XmlNode& element, std::string_view name, const QColor& value) {
    setText(element, name, EditorColors::qvnColorString(value));
}

// Writes an explicit False, unlike setOrRemove, so a flag turned off stays present in the element.
void setFlag(XmlNode& element, std::string_view name, bool value) {
    element.setAttribute(value ? "True" : "False", name);
}

// Flags that are off are removed rather than written "False".
void setOrRemove(XmlNode& element, std::string_view name, bool value) {
    element.setAttribute(value ? std::optional<std::string>("True") : std::nullopt, name);
}

// Takes out every child of that name, while writeChild edits just the first. If a second one
// stayed behind, the next load would find it and the dropped binding would be back.
void removeChildren(XmlNode& element, std::string_view name) {
    erase_if(element.children, [&](const XmlNodePtr& child) { return child->name == name; });
}

/// One attribute of a child element: whether its setting changed, and how it is written.
struct Field {
    bool changed;
    // Called within writeChild. The writers capture by reference, so a Field must not outlive the
    // write call that builds it.
    std::function<void(XmlNode&)> write;
};

// Writes the changed fields into the first child of that name. A missing child is made only
// when something changed, and then holds every field; a whole group (a new binding) is
// written completely as well.
void writeChild(XmlNode& graphic, std::string_view name, bool whole,
                std::initializer_list<Field> fields) {
    XmlNodePtr child = graphic.child(name);
    const bool anyChanged =
        std::any_of(fields.begin(), fields.end(), [](const Field& field) { return field.changed; });
    if (!child) {
        // With no child and nothing changed the element stays as it is: opening and closing the
        // sheet does not add a PEN showing defaults.
        if (!whole && !anyChanged) {
            return;
        }
        child = graphic.append(XmlNode::make(std::string(name)));
        // A new child has no attributes to preserve, so unchanged settings are written too.
        // Changing the width from 1 to 3 without a PEN creates one with COLOR, STYLE and WIDTH.
        whole = true;
    }
    for (const Field& field : fields) {
        if (whole || field.changed) {
            field.write(*child);
        }
    }
}

} // namespace

// Each child is read only if present, so a missing one leaves the member defaults, while a present
// child without an attribute takes the fallback given here. The two can differ: high is 100 by
// default, but 1 for a button whose INPUT has no HIGH.
GraphicSettings GraphicSettings::load(const XmlNode& graphic) {
    GraphicSettings settings;
    const bool isButton = GraphicAttributes::kind(graphic) == GraphicKind::button;
    if (const XmlNodePtr pen = graphic.child("PEN")) {
        settings.penColor = GraphicAttributes::color(pen.get(), "COLOR", Qt::black);
        settings.penWidth = intOr(*pen, "WIDTH", 1);
        settings.penStyle = intOr(*pen, "STYLE", 0);
    }
    if (const XmlNodePtr brush = graphic.child("BRUSH")) {
        settings.brushColor = GraphicAttributes::color(brush.get(), "COLOR", Qt::white);
        settings.brushClear = brush->attribute("STYLE") == "1";
    }
    if (const XmlNodePtr input = graphic.child("INPUT")) {
        settings.inputModule = intOr(*input, "IN_MODULE_ID", -1);
        settings.inputPin = intOr(*input, "IN_PIN_ID", 0);
        // Presence is recorded apart from the colour, because a binding without PEN_COLOR must be
        // told from one that names the default colour; write removes the attribute when the flag
        // is off.
        if (input->attribute("PEN_COLOR")) {
            const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
            settings.activePen = GraphicAttributes::color(input.get(), "PEN_COLOR", text);
            settings.activePenSet = true;
        }
        settings.activeBrush = EditorColors::fromQvnColor(
            textOr(*input, "BRUSH_COLOR", GraphicAttributes::defaultActiveBrush.data()), Qt::red);
        // Just a button keeps LOW and HIGH in its INPUT; for other kinds they come from VALUE
        // below.
        if (isButton) {
            settings.low = textOr(*input, "LOW", "0");
            settings.high = textOr(*input, "HIGH", "1");
        }
    }
    if (const XmlNodePtr value = graphic.child("VALUE")) {
        settings.valueModule = intOr(*value, "IN_MODULE_ID", -1);
        settings.valuePin = intOr(*value, "IN_PIN_ID", 0);
        settings.low = textOr(*value, "LOW", "0");
        settings.high = textOr(*value, "HIGH", "100");
    }
    // Held in editable form, which write turns back with storedText, so both sides of its
    // comparison use the same line breaks.
    settings.text = GraphicAttributes::editableText(GraphicAttributes::text(graphic));
    if (const XmlNodePtr font = graphic.child("FONT")) {
        settings.fontSize = intOr(*font, "SIZE", 8);
        settings.bold = GraphicAttributes::flag(font.get(), "BOLD");
        settings.italic = GraphicAttributes::flag(font.get(), "ITALIC");
        settings.underline = GraphicAttributes::flag(font.get(), "UNDERLINE");
        settings.fontColor = GraphicAttributes::color(font.get(), "COLOR", Qt::black);
    }
    settings.transparent = GraphicAttributes::flag(&graphic, "TRANSPARENT");
    settings.command = textOr(graphic, "COMMAND", "");
    settings.mode = intOr(graphic, "MODE", 0);
    settings.pinMode = GraphicAttributes::pinMode(graphic);
    return settings;
}

// Compares this object with the loaded settings group by group. A line gets just its PEN;
// rectangles and ellipses add BRUSH, INPUT and VALUE; texts and buttons get TEXT and FONT, and a
// button also its command, modes and INPUT.
void GraphicSettings::write(XmlNode& graphic, std::optional<GraphicKind> kind,
                            const GraphicSettings& loaded) const {
    const GraphicKind as = kind.value_or(GraphicKind::rectangle);
    const bool shape = as == GraphicKind::rectangle || as == GraphicKind::ellipse;
    const bool lettered = as == GraphicKind::text || as == GraphicKind::button;

    if (shape || as == GraphicKind::line) {
        writeChild(
            graphic, "PEN", false,
            {{!sameColor(penColor, loaded.penColor),
              [&](XmlNode& pen) { setColor(pen, "COLOR", penColor); }},
             {penStyle != loaded.penStyle, [&](XmlNode& pen) { setInt(pen, "STYLE", penStyle); }},
             {penWidth != loaded.penWidth, [&](XmlNode& pen) { setInt(pen, "WIDTH", penWidth); }}});
    }
    // A binding whose block was chosen just now is written whole, with the values it shows.
    const bool newInput = loaded.inputModule < 0 && inputModule >= 0;
    // Going from module 4 to -1 drops the binding; from -1 to 4 makes a new one. If both are
    // negative, an INPUT already in the element is left alone.
    const bool droppedInput = loaded.inputModule >= 0 && inputModule < 0;
    const Field inputModuleField{inputModule != loaded.inputModule, [&](XmlNode& input) {
                                     setInt(input, "IN_MODULE_ID", inputModule);
                                 }};
    const Field inputPinField{inputPin != loaded.inputPin,
                              [&](XmlNode& input) { setInt(input, "IN_PIN_ID", inputPin); }};
    // Low and high go to VALUE for a shape and to INPUT for a button. One pair of Fields can serve
    // both, since an object is never both kinds.
    const Field lowField{low != loaded.low,
                         [&](XmlNode& element) { setText(element, "LOW", low); }};
    const Field highField{high != loaded.high,
                          [&](XmlNode& element) { setText(element, "HIGH", high); }};
    if (shape) {
        writeChild(graphic, "BRUSH", false,
                   {{!sameColor(brushColor, loaded.brushColor),
                     [&](XmlNode& brush) { setColor(brush, "COLOR", brushColor); }},
                    {brushClear != loaded.brushClear, [&](XmlNode& brush) {
                         setText(brush, "STYLE",
                                 brushClear ? QStringLiteral("1") : QStringLiteral("0"));
                     }}});
        if (droppedInput) {
            removeChildren(graphic, "INPUT");
        } else if (inputModule >= 0) {
            // The colour counts only while the binding has its own pen colour; with the flag off
            // before and after, a differing activePen is ignored.
            const bool penChanged = activePenSet != loaded.activePenSet ||
                                    (activePenSet && !sameColor(activePen, loaded.activePen));
            writeChild(graphic, "INPUT", newInput,
                       {inputModuleField,
                        inputPinField,
                        {penChanged,
                         [&](XmlNode& input) {
                             // Runs for a newly chosen block as well, where clearing an attribute
                             // that is not there keeps the binding without a pen colour of its
                             // own.
                             if (activePenSet) {
                                 setColor(input, "PEN_COLOR", activePen);
                             } else {
                                 input.setAttribute(std::nullopt, "PEN_COLOR");
                             }
                         }},
                        {!sameColor(activeBrush, loaded.activeBrush),
                         [&](XmlNode& input) { setColor(input, "BRUSH_COLOR", activeBrush); }}});
        }
        // VALUE follows the same three cases as INPUT, independently of it: dropped, written whole
        // when new, or updated field by field.
        if (loaded.valueModule >= 0 && valueModule < 0) {
            removeChildren(graphic, "VALUE");
        } else if (valueModule >= 0) {
            writeChild(graphic, "VALUE", loaded.valueModule < 0,
                       {{valueModule != loaded.valueModule,
                         [&](XmlNode& value) { setInt(value, "IN_MODULE_ID", valueModule); }},
                        {valuePin != loaded.valuePin,
                         [&](XmlNode& value) { setInt(value, "IN_PIN_ID", valuePin); }},
                        lowField,
                        highField});
        }
    }
    if (lettered) {
        // The conversion to stored form happens only after an edit, so an untouched text keeps its
        // original line breaks.
        if (text != loaded.text) {
            setText(graphic, "TEXT", GraphicAttributes::storedText(text));
        }
        writeChild(
            graphic, "FONT", false,
            {{fontSize != loaded.fontSize, [&](XmlNode& font) { setInt(font, "SIZE", fontSize); }},
             {bold != loaded.bold, [&](XmlNode& font) { setFlag(font, "BOLD", bold); }},
             {italic != loaded.italic, [&](XmlNode& font) { setFlag(font, "ITALIC", italic); }},
             {underline != loaded.underline,
              [&](XmlNode& font) { setFlag(font, "UNDERLINE", underline); }},
             {!sameColor(fontColor, loaded.fontColor),
              [&](XmlNode& font) { setColor(font, "COLOR", fontColor); }}});
    }
    if (as == GraphicKind::text && transparent != loaded.transparent) {
        setOrRemove(graphic, "TRANSPARENT", transparent);
    }
    if (as == GraphicKind::button) {
        if (command != loaded.command) {
            setText(graphic, "COMMAND", command);
        }
        if (mode != loaded.mode) {
            setInt(graphic, "MODE", mode);
        }
        // Both flags are set together so that at most one remains: going from 1 to 2 removes
        // BISTABIL and writes TRACKBAR, and going to 0 removes both.
        if (pinMode != loaded.pinMode) {
            setOrRemove(graphic, "BISTABIL", pinMode == 1);
            setOrRemove(graphic, "TRACKBAR", pinMode == 2);
        }
        if (droppedInput) {
            removeChildren(graphic, "INPUT");
        } else if (inputModule >= 0) {
            // A button's binding carries the values it writes and no colours, so PEN_COLOR and
            // BRUSH_COLOR already in the element stay untouched.
            writeChild(graphic, "INPUT", newInput,
                       {inputModuleField, inputPinField, lowField, highField});
        }
    }
}

} // namespace tarvik
