/*
 * Builds the form of the block configuration sheet by appending titled sections to one vertical
 * layout. addAll drives it in a fixed order: the name and thread rows, the sections chosen by the
 * block type string, the checkboxes for optional pins and, where the module has a variable pin
 * count, the input stepper. Each builder takes the sheet and the form, and ties its controls to
 * the sheet's ModuleConfigState or to a binding obtained from the sheet. Many callbacks keep a
 * reference to that state, so it has to outlive the controls.
 */
#include "sheets/ConfigSections.h"

#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"
#include "macros/CustomBlock.h"
#include "project/QvnProject.h"
#include "sheets/BoardPinSections.h"
#include "sheets/MacroPinsEditor.h"
#include "sheets/MicrobitPatternEditor.h"
#include "sheets/ModuleConfigSheet.h"
#include "sheets/SheetControls.h"
#include "shell/QvnDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace tarvik::ConfigSections {

namespace {

using namespace SheetControls;

// The name binding reads and writes state.name through a reference, so the text lives in the
// sheet's state and not in the field. The thread row follows only for blocks outside macros.
void addCommon(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    const QString type = sheet.blockType();
    QFormLayout* rows = section(form, type);
    ModuleConfigState& state = sheet.state();
    TextBinding name{.get = [&state] { return state.name; },
                     .set = [&state](const QString& text) { state.name = text; }};
    QLineEdit* nameField = textField(name);
    nameField->setObjectName(QStringLiteral("name"));
    rows->addRow(QStringLiteral("Jméno"), nameField);

    const std::optional<QvnModule> module = sheet.module();
    // A page name beginning with an asterisk marks a macro page. Without a module the test is
    // false, and the type comparison alone decides whether the thread row is left out.
    const bool onMacroPage = module && module->page().starts_with('*');
    if (type == QLatin1String("Macro IO") || onMacroPage) {
        return;
    }
    QvnProject& project = sheet.document().project();
    const QString profile =
        QString::fromStdString(project.root()->attribute("PROFILE").value_or(""));
    auto* threads = new QComboBox;
    threads->setObjectName(QStringLiteral("thread"));
    // Threads are numbered from 1, while combo box indexes start at 0. The number is kept as item
    // data, so the second name has data 2 at index 1.
    int thread = 0;
    for (const std::string& threadName : threadNames(project)) {
        ++thread;
        threads->addItem(threadLabel(QString::fromStdString(threadName), thread, profile), thread);
    }
    // findData gives -1 for a thread number that is not in the list, which leaves the box without
    // a current item instead of showing a wrong thread.
    threads->setCurrentIndex(threads->findData(state.thread));
    // The activated signal comes from user choices only, so the setCurrentIndex call above can't
    // write into the state. The box is also the context object, which ends the connection together
    // with the box.
    QObject::connect(threads, &QComboBox::activated, threads, [threads, &state](int index) {
        state.thread = threads->itemData(index).toInt();
    });
    rows->addRow(QStringLiteral("Vlákno"), threads);
}

// The attribute name serves twice, as the key of the binding and as the object name by which the
// control can be found.
void addPickerRow(ModuleConfigSheet& sheet, QFormLayout* rows, const QString& label,
                  const std::string& attribute, const QString& fallback,
                  const std::vector<Choice>& choices) {
    QComboBox* box = picker(sheet.attributeBinding(attribute, fallback), choices);
    box->setObjectName(QString::fromStdString(attribute));
    rows->addRow(label, box);
}

void addTextRow(ModuleConfigSheet& sheet, QFormLayout* rows, const QString& label,
                const std::string& attribute, const QString& fallback) {
    QLineEdit* field = textField(sheet.attributeBinding(attribute, fallback));
    field->setObjectName(QString::fromStdString(attribute));
    rows->addRow(label, field);
}

void addNoValueRow(ModuleConfigSheet& sheet, QFormLayout* rows, const QString& label) {
    QCheckBox* box = toggle(label, sheet.noValueBinding());
    box->setObjectName(QStringLiteral("NO_VALUE"));
    rows->addRow(box);
}

void addSimulation(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* rows = section(form, QStringLiteral("Simulace"));
    // In each choice the first string is the visible label and the second the code that stands for
    // it. Labels can be reworded freely, but a changed code, such as "3" for the slider, would no
    // longer match stored projects.
    addPickerRow(sheet, rows, QStringLiteral("Kliknutí myší"), "SimulMode", QStringLiteral("0"),
                 {{QStringLiteral("Standardní (výběr bloku)"), QStringLiteral("0")},
                  {QStringLiteral("Přepínač"), QStringLiteral("1")},
                  {QStringLiteral("Tlačítko (drž = High)"), QStringLiteral("2")},
                  {QStringLiteral("Posuvník"), QStringLiteral("3")}});
    addTextRow(sheet, rows, QStringLiteral("Low hodnota"), "LowValue", QStringLiteral("0"));
    addTextRow(sheet, rows, QStringLiteral("High hodnota"), "HighValue", QStringLiteral("1"));
}

void addValue(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* view = section(form, QStringLiteral("Zobrazení"));
    addPickerRow(sheet, view, QStringLiteral("Styl"), "STYLE", QStringLiteral("0"),
                 {{QStringLiteral("Hodnota"), QStringLiteral("0")},
                  {QStringLiteral("Vodorovný pruh"), QStringLiteral("1")},
                  {QStringLiteral("Svislý pruh"), QStringLiteral("2")}});
    addTextRow(sheet, view, QStringLiteral("Šířka modulu"), "WIDTH", QStringLiteral("80"));
    addTextRow(sheet, view, QStringLiteral("Velikost písma"), "FONT_SIZE", QStringLiteral("14"));
    addTextRow(sheet, view, QStringLiteral("Počet bitů (pruh)"), "BIT_COUNT", QStringLiteral("8"));
    QFormLayout* action = section(form, QStringLiteral("Akce"));
    // The timer section uses MODE as well, with other meanings: "1" runs a command here but is the
    // second delay mode there. The two can't meet, because addTypeSections builds one type group
    // per block.
    addPickerRow(sheet, action, QStringLiteral("Režim"), "MODE", QStringLiteral("0"),
                 {{QStringLiteral("Jen zobrazit hodnotu"), QStringLiteral("0")},
                  {QStringLiteral("Spustit příkaz"), QStringLiteral("1")},
                  {QStringLiteral("Stisknout klávesy"), QStringLiteral("2")}});
    addPickerRow(sheet, action, QStringLiteral("Spouštění"), "TRIGGER", QStringLiteral("0"),
                 {{QStringLiteral("Úroveň (≥ limit)"), QStringLiteral("0")},
                  {QStringLiteral("Náběžná hrana"), QStringLiteral("1")},
                  {QStringLiteral("Sestupná hrana"), QStringLiteral("2")}});
    addTextRow(sheet, action, QStringLiteral("Limit"), "LIMIT", QStringLiteral("1"));
    // Stored for the panel that runs it; the editor never runs it.
    addTextRow(sheet, action, QStringLiteral("Příkaz / klávesy"), "COMMAND", QString());
}

void addTimer(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* rows = section(form, QStringLiteral("Časovač"));
    addPickerRow(sheet, rows, QStringLiteral("Režim"), "MODE", QStringLiteral("0"),
                 {{QStringLiteral("Zpožděné zapnutí"), QStringLiteral("0")},
                  {QStringLiteral("Zpožděné zapnutí trvalé"), QStringLiteral("1")},
                  {QStringLiteral("Pevný pulz"), QStringLiteral("2")},
                  {QStringLiteral("Zkrácený pulz"), QStringLiteral("3")}});
}

void addDisplayText(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* rows = section(form, QStringLiteral("Text na displeji"));
    addTextRow(sheet, rows, QStringLiteral("Text před hodnotou"), "TEXT", QString());
    addTextRow(sheet, rows, QStringLiteral("Jednotka za hodnotou (např. °C)"), "UNIT", QString());
    addNoValueRow(sheet, rows, QStringLiteral("Jen text (bez hodnoty X)"));
    rows->addRow(note(QStringLiteral("Diakritiku displej neumí (č → c), znak ° ano. Pozice, šířku "
                                     "a desetinná místa nastavíš parametry bloku.")));
}

void addMatrixPattern(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* rows = section(form, QStringLiteral("Matice 5×5 LED"));
    rows->addRow(new MicrobitPatternEditor(sheet.attributeBinding(
        "PATTERN", QString::fromUtf8(MicrobitPatternEditor::defaultPattern))));
}

void addMicrobitDisplay(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* rows = section(form, QStringLiteral("Displej micro:bitu (5×5)"));
    addTextRow(sheet, rows, QStringLiteral("Text pro režim 2 (běžící nápis)"), "TEXT", QString());
    addNoValueRow(sheet, rows, QStringLiteral("Jen text (bez připojení hodnoty X)"));
    rows->addRow(note(QStringLiteral(
        "Parametr Mode volí: 0 = číslo X (0–9 staticky, jinak běžící), 1 = sloupcový graf X v "
        "rozsahu Min..Max, 2 = běžící text (+ hodnota X), 3 = 25bitová bitmapa X.")));
}

void addMacroInterface(ModuleConfigSheet& sheet, QVBoxLayout& form, MacroIOKind kind) {
    const QString header = kind == MacroIOKind::inputs    ? QStringLiteral("Vstupy makra")
                           : kind == MacroIOKind::outputs ? QStringLiteral("Výstupy makra")
                                                          : QStringLiteral("Parametry makra");
    QFormLayout* rows = section(form, header);
    // The first three characters of the kind's name become the prefix given to the pin editor, so
    // renaming a kind changes that prefix as well.
    const QString prefix = QString::fromUtf8(macroIOKindName(kind).substr(0, 3));
    rows->addRow(new MacroPinsEditor(sheet.state().macroPins, prefix));
}

// When CustomBlock::source yields a text, the block counts as a custom one: the row label changes
// and the source is listed below it, selectable but not editable.
void addMacro(ModuleConfigSheet& sheet, QVBoxLayout& form, const std::string& macro) {
    QvnProject& project = sheet.document().project();
    QFormLayout* rows = section(form, QStringLiteral("Makro"));
    const std::optional<std::string> source = CustomBlock::source(macro, project);
    auto* name = new QLabel(QString::fromStdString(macro));
    // Plain text is forced because QLabel otherwise guesses the format: a name or source
    // containing something like "<b>" could be taken for markup and lose characters on screen.
    name->setTextFormat(Qt::PlainText);
    rows->addRow(source ? QStringLiteral("Vlastní blok") : QStringLiteral("Spouští makro"), name);
    if (source) {
        auto* code = new QLabel(QString::fromStdString(*source));
        code->setObjectName(QStringLiteral("source"));
        code->setTextFormat(Qt::PlainText);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        rows->addRow(code);
    }
    const std::vector<std::string> macros = project.macroNames();
    // The list is searched for the bare name, without the asterisk that the message adds. For a
    // macro "Filter" that the project lacks, the row reads "List *Filter v projektu chybí."
    if (std::find(macros.begin(), macros.end(), macro) == macros.end()) {
        auto* missing = new QLabel(QStringLiteral("List *") + QString::fromStdString(macro) +
                                   QStringLiteral(" v projektu chybí."));
        missing->setObjectName(QStringLiteral("missingMacro"));
        missing->setTextFormat(Qt::PlainText);
        missing->setStyleSheet(QStringLiteral("color: red;"));
        rows->addRow(missing);
    }
}

void addMatrixSize(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    ModuleConfigState& state = sheet.state();
    QFormLayout* rows = section(form, QStringLiteral("Matice"));
    QSpinBox* rowsBox = stepper(QStringLiteral("Řádků: "), state.rows, 0, 64,
                                [&state](int value) { state.rows = value; });
    QSpinBox* colsBox = stepper(QStringLiteral("Sloupců: "), state.cols, 0, 64,
                                [&state](int value) { state.cols = value; });
    rowsBox->setObjectName(QStringLiteral("rows"));
    colsBox->setObjectName(QStringLiteral("cols"));
    rows->addRow(rowsBox);
    rows->addRow(colsBox);
}

void addCalibration(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    ModuleConfigState& state = sheet.state();
    QFormLayout* rows = section(form, QStringLiteral("Transformace"));
    QSpinBox* points = stepper(QStringLiteral("Počet bodů: "), state.pointCount, 2, 17,
                               [&state](int value) { state.pointCount = value; });
    points->setObjectName(QStringLiteral("points"));
    rows->addRow(points);
}

void addFlipFlop(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    QFormLayout* rows = section(form, QStringLiteral("Klopný obvod"));
    // Set pairs with the same QString() that is given as the fallback, so the default and the
    // first choice agree.
    addPickerRow(
        sheet, rows, QStringLiteral("Priorita"), "PRIORITY_R", QString(),
        {{QStringLiteral("Set"), QString()}, {QStringLiteral("Reset"), QStringLiteral("1")}});
}

void addOptionalPins(ModuleConfigSheet& sheet, QVBoxLayout& form, const std::string& type) {
    QFormLayout* rows = nullptr;
    ModuleConfigState& state = sheet.state();
    for (const OptionalPin& pin : QvnProject::optionalPins()) {
        if (pin.blockType != type) {
            continue;
        }
        // The section is created at the first match, so a type without optional pins gets no empty
        // heading. Later matches add to the same rows.
        if (rows == nullptr) {
            rows = section(form, QStringLiteral("Volitelné piny"));
        }
        // Copied into a string of its own because both lambdas capture it by value and run long
        // after the loop has moved on to another pin.
        const std::string attribute(pin.attribute);
        QCheckBox* box =
            toggle(QString::fromUtf8(pin.label),
                   {.get =
                        [&state, attribute] {
                            // Uses find, since operator[] would insert an entry merely by reading.
                            // A pin without an entry counts as off, and the setter creates the
                            // entry on the first change.
                            const auto on = state.optionalOn.find(attribute);
                            return on != state.optionalOn.end() && on->second;
                        },
                    .set = [&state, attribute](bool on) { state.optionalOn[attribute] = on; }});
        box->setObjectName(QString::fromStdString(attribute));
        rows->addRow(box);
    }
}

void addInputs(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    ModuleConfigState& state = sheet.state();
    QFormLayout* rows = section(form, QStringLiteral("Vstupy"));
    QSpinBox* count = stepper(QStringLiteral("Počet vstupů: "), state.inputCount, 1, 16,
                              [&state](int value) { state.inputCount = value; });
    count->setObjectName(QStringLiteral("inputs"));
    rows->addRow(count);
}

// A project without PROFILE is looked up under an empty profile name, so forProfile has to return
// a board for that case too.
const BoardPinout& board(ModuleConfigSheet& sheet) {
    return BoardPinout::forProfile(
        sheet.document().project().root()->attribute("PROFILE").value_or(""));
}

/// The sections of the block's type: at most one group, by the first matching row.
void addTypeSections(ModuleConfigSheet& sheet, QVBoxLayout& form, const std::string& type) {
    const std::optional<QvnModule> module = sheet.module();
    const auto is = [&type](std::initializer_list<std::string_view> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (is({"BoolVar", "IntVar", "LongVar", "FloatVar"})) {
        addSimulation(sheet, form);
    } else if (type == "Value") {
        addValue(sheet, form);
    } else if (type == "Timer") {
        addTimer(sheet, form);
    } else if (is({"LcdPrint", "OledPrint"})) {
        addDisplayText(sheet, form);
    } else if (type == "MicrobitMatrix") {
        addMatrixPattern(sheet, form);
    } else if (type == "MicrobitDisplay") {
        addMicrobitDisplay(sheet, form);
    } else if (type == "Macro IO") {
        // The conditional avoids dereferencing an empty module. If there is no module, or the
        // lookup gives it no kind, the block gets no type section.
        if (const auto kind =
                module ? macroIOKind(*module, BlockCatalog::shared()) : std::nullopt) {
            addMacroInterface(sheet, form, *kind);
        }
    } else if (type == "Macro") {
        // A Macro block without a module or without MACRO_NAME ends here with no section, because
        // its type has already matched and the later branches are not tried.
        if (const auto macro = module ? module->node->attribute("MACRO_NAME") : std::nullopt) {
            addMacro(sheet, form, *macro);
        }
    } else if (is({"Q7NWIntMtx", "Q7NWLongMtx", "Q7NWFloatMtx"})) {
        addMatrixSize(sheet, form);
    } else if (type == "CalibTransf") {
        addCalibration(sheet, form);
    } else if (type == "RS") {
        addFlipFlop(sheet, form);
    } else if (is({"8xDI", "8xDO"})) {
        form.addWidget(
            new DigitalPinSection(sheet.state().digitalPins, sheet.blockType(), board(sheet)));
    } else if (type == "8xAI" && !sheet.state().analogPins.empty()) {
        // Reached only with at least one analog pin in the state; an 8xAI block with an empty list
        // gets no section.
        form.addWidget(new AnalogPinSection(sheet.state().analogPins, sheet.document().project(),
                                            board(sheet)));
    }
}

} // namespace

// The thread number, counted from 1, forms the key of the profile lookup: thread 2 reads
// "Thread2Interval". If that gives "100", the name "Main" becomes "Main (100 ms)"; if the profile
// has no such value, it becomes "Main (? ms)".
QString threadLabel(const QString& name, int thread, const QString& profile) {
    const std::optional<std::string> interval = PlcProfiles::shared().value(
        "Thread" + std::to_string(thread) + "Interval", profile.toStdString());
    return name + QStringLiteral(" (") +
           (interval ? QString::fromStdString(*interval) : QStringLiteral("?")) +
           QStringLiteral(" ms)");
}

void addAll(ModuleConfigSheet& sheet, QVBoxLayout& form) {
    addCommon(sheet, form);
    const std::string type = sheet.blockType().toStdString();
    addTypeSections(sheet, form, type);
    addOptionalPins(sheet, form, type);
    // The module is tested first because the sheet may have none. The section then depends on what
    // variablePinCount finds with the help of the block catalog.
    if (const std::optional<QvnModule> module = sheet.module();
        module && module->variablePinCount(BlockCatalog::shared())) {
        addInputs(sheet, form);
    }
}

} // namespace tarvik::ConfigSections
