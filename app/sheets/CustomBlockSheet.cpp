/*
 * Builds a dialog for a block's name, pins and code, and keeps m_name, the three pin lists and
 * m_code as the state that the widgets write into. load() fills that state before any widget
 * exists. A typed change updates it and calls refreshVerdict(), which checks the whole spec again;
 * adding or removing pins also runs rebuildPins() first, because the rows themselves change.
 * save() applies the same spec() to the real project, registers the earlier tree for undo and
 * closes the dialog only when no errors come back.
 */
#include "sheets/CustomBlockSheet.h"

#include "catalog/BlockCatalog.h"
#include "macros/CustomBlockParser.h"
#include "sheets/SheetControls.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace tarvik {

namespace {

// Limits only the rows drawn under the editor; shownMessages() still returns the full list.
constexpr int shownMessageLimit = 5;

/// Spaces and tabs off both ends, as the generator trims names.
QString trimmedName(const QString& text) {
    // Narrows a half-open range from both ends and copies it once. For " a b\t" begin stops at 1
    // and end at 4, which gives "a b" with its inner space kept. Text made only of blanks ends
    // with begin == end and gives an empty string. QString::trimmed() would also strip line breaks
    // and other white space, so it is not a drop-in replacement.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && blank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Turns the rows into generator pins in the same order and drops their ids, which mean nothing
// outside the sheet. Names are trimmed here and not while typing, so the text in the field is left
// as the user wrote it.
std::vector<CustomBlock::Pin> specPins(const std::vector<CustomBlockSheet::EditablePin>& pins) {
    std::vector<CustomBlock::Pin> result;
    for (const CustomBlockSheet::EditablePin& pin : pins) {
        result.push_back({trimmedName(pin.name).toStdString(), pin.type.toStdString()});
    }
    return result;
}

// The reverse of specPins(). The id is left out of the initialiser on purpose: its default creates
// a fresh one for every row.
std::vector<CustomBlockSheet::EditablePin> editablePins(const std::vector<CustomBlock::Pin>& pins) {
    std::vector<CustomBlockSheet::EditablePin> result;
    for (const CustomBlock::Pin& pin : pins) {
        result.push_back(
            {.name = QString::fromStdString(pin.name), .type = QString::fromStdString(pin.type)});
    }
    return result;
}

QLabel* smallBold(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QToolButton* flatButton(const QString& symbol, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

QWidget* verdictLine(const QString& symbol, const QString& text, const QString& color) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(symbol).pixmap(14, 14));
    // Aligned to the top so that the icon stays beside the first line when a long message wraps.
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("verdict"));
    // QLabel guesses the format by default, and a message containing something like a tag could be
    // rendered as markup. Plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    line->addWidget(label, 1);
    return row;
}

} // namespace

// The document is kept by reference and has to outlive the sheet. The target and the callback are
// moved into members, so the body must read m_target and not the parameter.
CustomBlockSheet::CustomBlockSheet(QvnDocument& document, CustomBlockTarget target,
                                   SaveEverywhere saveEverywhere, QWidget* parent)
    : QDialog(parent), m_document(document), m_target(std::move(target)),
      m_saveEverywhere(std::move(saveEverywhere)) {
    // Has to come first: the name field and the code editor below take their initial text from
    // m_name and m_code.
    load();
    const bool editing = m_target.name.has_value();
    setWindowTitle(editing ? QStringLiteral("Upravit blok") : QStringLiteral("Nový vlastní blok"));
    setFixedWidth(820);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(windowTitle());
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    header->addWidget(title, 1);
    m_nameField = new QLineEdit(m_name);
    m_nameField->setPlaceholderText(QStringLiteral("Název bloku"));
    m_nameField->setFixedWidth(220);
    // The name identifies the stored block, so it is fixed while editing. save() relies on this
    // when it skips the search for a duplicate caption.
    m_nameField->setEnabled(!editing);
    // textEdited reports only the user's typing, not text set by the program. The raw text is
    // stored, and trimming waits until the name is used.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_name = text;
        refreshVerdict();
    });
    header->addWidget(m_nameField);
    layout->addLayout(header);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(14);
    auto* scroll = new QScrollArea;
    scroll->setFixedSize(250, 330);
    scroll->setWidgetResizable(true);
    auto* column = new QWidget;
    m_pinColumn = new QVBoxLayout(column);
    m_pinColumn->setSpacing(14);
    scroll->setWidget(column);
    middle->addWidget(scroll);

    auto* codeColumn = new QVBoxLayout;
    codeColumn->addWidget(
        smallBold(QStringLiteral("Kód (jako loop() v Arduinu – provede se v každém cyklu PLC)")));
    m_codeEditor = new QPlainTextEdit(m_code);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    m_codeEditor->setFont(mono);
    m_codeEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_codeEditor->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: palette(base); border: 1px solid rgba(128, 128, 128, 60); "
        "border-radius: 6px; }"));
    // Connected after the editor has received its initial text. The handler calls
    // refreshVerdict(), which uses m_verdict and m_save, and both are still null at this point of
    // the constructor.
    connect(m_codeEditor, &QPlainTextEdit::textChanged, this, [this] {
        m_code = m_codeEditor->toPlainText();
        refreshVerdict();
    });
    codeColumn->addWidget(m_codeEditor, 1);
    codeColumn->addWidget(SheetControls::note(QStringLiteral(
        "Vstupy, parametry a výstupy jsou proměnné se stejným jménem. Umí int / bool proměnné, "
        "static (pamatuje si hodnotu), if / else, for s pevným počtem, + − * / % ++ += && || ! & "
        "| ^ ~ << >> ?:, funkce abs, min, max, constrain, map, rising, falling. Výstup bez "
        "přiřazení si drží poslední hodnotu.")));
    auto* codeArea = new QWidget;
    // The same height as the pin scroll area, so the two columns end level.
    codeArea->setFixedHeight(330);
    codeArea->setLayout(codeColumn);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(codeArea, 1);
    layout->addLayout(middle);

    m_verdict = new QVBoxLayout;
    m_verdict->setSpacing(2);
    layout->addLayout(m_verdict);

    auto* footer = new QHBoxLayout;
    footer->addWidget(SheetControls::note(
                          QStringLiteral("Uloží se jako makro ze standardních bloků – poběží v "
                                         "simulaci, na Braxu, na ESP32 i v originálním Fenworu.")),
                      1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"));
    m_save = new QPushButton(editing ? QStringLiteral("Uložit") : QStringLiteral("Vytvořit"));
    // Push buttons in a dialog are autoDefault and would take over Enter when focused. Turning
    // this off leaves Enter to the save button.
    cancel->setAutoDefault(false);
    m_save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CustomBlockSheet::save);
    footer->addWidget(cancel);
    footer->addWidget(m_save);
    layout->addLayout(footer);

    // Both calls need the finished layouts: rebuildPins() adds to m_pinColumn, while
    // refreshVerdict() fills m_verdict and switches m_save.
    rebuildPins();
    refreshVerdict();
}

// The code uses exactly the pin names that load() sets up for a new block, so the two must be
// changed together. With limit 3, three presses bring n to 3 and plno becomes true; the fourth
// makes n 4, which is above the limit, and n returns to 0 in the same cycle.
QString CustomBlockSheet::templateCode() {
    return QStringLiteral("// Příklad: čítač stisků tlačítka do limitu.\n"
                          "static int n = 0;          // static = pamatuje si hodnotu mezi cykly\n"
                          "\n"
                          "if (rising(tlacitko)) {    // náběžná hrana = právě stisknuto\n"
                          "    n++;\n"
                          "}\n"
                          "if (nulovat || n > limit) {\n"
                          "    n = 0;\n"
                          "}\n"
                          "\n"
                          "pocet = n;\n"
                          "plno = n == limit;");
}

// Returns the live list and not a copy. A caller that changes it also has to refresh the rows and
// the verdict, as addPin() and removePin() do. The outputs case leaves the switch to reach the
// last return, so every path returns a list.
std::vector<CustomBlockSheet::EditablePin>& CustomBlockSheet::pins(Section section) {
    switch (section) {
    case Section::inputs:
        return m_inputs;
    case Section::params:
        return m_params;
    case Section::outputs:
        break;
    }
    return m_outputs;
}

// Built anew from the current state on every call, so the check and the save work from the same
// data. The code is passed on unchanged, and the block's name is not part of the spec; callers
// hand it over separately.
CustomBlock::Spec CustomBlockSheet::spec() const {
    return {.inputs = specPins(m_inputs),
            .params = specPins(m_params),
            .outputs = specPins(m_outputs),
            .code = m_code.toStdString()};
}

// Save errors come first, so they are the last to be cut when the display limit applies.
QStringList CustomBlockSheet::shownMessages() const {
    QStringList messages = m_saveErrors;
    for (const std::string& error : m_check.errors) {
        messages.append(QString::fromStdString(error));
    }
    return messages;
}

void CustomBlockSheet::load() {
    QvnProject& project = m_document.project();
    if (m_target.name) {
        // An existing block is read back from the project, and the early return keeps the template
        // below from overwriting it.
        if (const auto stored =
                CustomBlock::spec(m_target.name->toStdString(), project, BlockCatalog::shared())) {
            m_name = *m_target.name;
            m_inputs = editablePins(stored->inputs);
            m_params = editablePins(stored->params);
            m_outputs = editablePins(stored->outputs);
            m_code = QString::fromStdString(stored->code);
            return;
        }
    }
    // Captions are collected once so that the search for a free number does not walk the pages for
    // every candidate. A page without a caption adds an empty string, which cannot match.
    std::set<std::string> captions;
    for (const QvnPage& page : project.pages()) {
        captions.insert(page.node->attribute("CAPTION").value_or(""));
    }
    int n = 1;
    // Macro pages carry a "*" before the block's name in their caption. With "*Blok1" and "*Blok2"
    // present the loop stops at 3 and the new block is called Blok3.
    while (captions.contains("*Blok" + std::to_string(n))) {
        ++n;
    }
    m_name = QStringLiteral("Blok") + QString::number(n);
    // These pins match the names used in templateCode(), so a new sheet starts from a complete
    // example.
    m_inputs = {{.name = QStringLiteral("tlacitko"), .type = QStringLiteral("1")},
                {.name = QStringLiteral("nulovat"), .type = QStringLiteral("1")}};
    m_params = {{.name = QStringLiteral("limit"), .type = QStringLiteral("I")}};
    m_outputs = {{.name = QStringLiteral("pocet"), .type = QStringLiteral("I")},
                 {.name = QStringLiteral("plno"), .type = QStringLiteral("1")}};
    m_code = templateCode();
}

void CustomBlockSheet::addPin(Section section) {
    // Indexed by the numeric value of Section, so the order here must follow the order of the
    // enum.
    static const char* const prefixes[] = {"vstup", "param", "vystup"};
    const QString prefix = QString::fromUtf8(prefixes[static_cast<int>(section)]);
    // Looks through all three lists, because inputs, parameters and outputs all become variables
    // in the same code and a generated name must differ from each of them.
    const auto taken = [this](const QString& name) {
        for (const auto* list : {&m_inputs, &m_params, &m_outputs}) {
            if (std::any_of(list->begin(), list->end(),
                            [&name](const EditablePin& pin) { return pin.name == name; })) {
                return true;
            }
        }
        return false;
    };
    std::vector<EditablePin>& list = pins(section);
    // Starts at the list's size plus one and moves on past names in use. Two inputs named tlacitko
    // and nulovat give vstup3; with vstup4 still there after vstup3 was removed, the size is again
    // 3, k = 4 is taken and the new pin becomes vstup5.
    int k = static_cast<int>(list.size()) + 1;
    while (taken(prefix + QString::number(k))) {
        ++k;
    }
    list.push_back({.name = prefix + QString::number(k), .type = QStringLiteral("I")});
    rebuildPins();
    refreshVerdict();
}

// Rows are matched by id because names may repeat while the user types and positions shift after
// each removal. An id that is not found removes nothing.
void CustomBlockSheet::removePin(Section section, const QUuid& id) {
    std::erase_if(pins(section), [&id](const EditablePin& pin) { return pin.id == id; });
    rebuildPins();
    refreshVerdict();
}

void CustomBlockSheet::fillFromCode() {
    // Works on the code as typed, and the result separates the names that are read from those that
    // are written.
    const CustomBlock::UsedNames used = CustomBlock::usedNames(m_code.toStdString());
    std::set<QString> existing;
    // Names from all sections count as defined. In the template limit is a parameter, so reading
    // it in the code does not add an input of that name.
    for (const auto* list : {&m_inputs, &m_params, &m_outputs}) {
        for (const EditablePin& pin : *list) {
            existing.insert(pin.name);
        }
    }
    for (const std::string& name : used.reads) {
        if (!existing.contains(QString::fromStdString(name))) {
            // Only the name is set, so the new pin gets the default type "I", listed as int; the
            // user switches it to Bool where needed.
            m_inputs.push_back({.name = QString::fromStdString(name)});
        }
    }
    for (const std::string& name : used.writes) {
        if (!existing.contains(QString::fromStdString(name))) {
            m_outputs.push_back({.name = QString::fromStdString(name)});
        }
    }
    // One rebuild and one check after both loops, however many pins were added.
    rebuildPins();
    refreshVerdict();
}

void CustomBlockSheet::save() {
    QvnProject& project = m_document.project();
    const QString name = trimmedName(m_name);
    const bool editing = m_target.name.has_value();
    // Only a new block may not share a caption with an existing page. When editing, the page with
    // this caption is the very block being changed.
    if (!editing) {
        for (const QvnPage& page : project.pages()) {
            // The comparison uses the trimmed name with the macro mark, so typing " Blok1 " still
            // collides with a page captioned "*Blok1".
            if (page.node->attribute("CAPTION") == "*" + name.toStdString()) {
                m_saveErrors = {QStringLiteral("Blok nebo makro „") + name +
                                QStringLiteral("“ už v projektu je – zvol jiný název.")};
                refreshVerdict();
                return;
            }
        }
    }
    const QString title =
        (editing ? QStringLiteral("Upravit blok ") : QStringLiteral("Nový blok ")) + name;
    // The copy must be taken before apply() changes the project, since it is the state that undo
    // returns to.
    XmlNodePtr before = project.root()->copy();
    const CustomBlock::Result result =
        CustomBlock::apply(name.toStdString(), spec(), project, BlockCatalog::shared());
    m_document.registerUndo(std::move(before), title);
    if (!result.errors.empty()) {
        // Errors of this attempt replace those of an earlier one. Returning before accept() keeps
        // the sheet open with everything the user typed.
        m_saveErrors.clear();
        for (const std::string& error : result.errors) {
            m_saveErrors.append(QString::fromStdString(error));
        }
        refreshVerdict();
        return;
    }
    // Reached only after the block was built without errors. The callback may be empty, as it is
    // by default, and calling an empty std::function would throw, hence the test.
    if (!editing && m_target.everywhere && m_saveEverywhere) {
        m_saveEverywhere(name);
    }
    accept();
}

// Discards all rows and builds them again from the three lists. It is meant for added or removed
// pins only: running it on each keystroke would destroy the field being typed in, so the name and
// type handlers call just refreshVerdict().
void CustomBlockSheet::rebuildPins() {
    // The call often comes from a click on a button inside the old content, so that widget must
    // survive until its signal handler returns; deleteLater() ensures this. Hiding it at once
    // stops old and new rows from appearing together until the event loop deletes it.
    if (m_pinContent != nullptr) {
        m_pinContent->hide();
        m_pinContent->deleteLater();
    }
    m_pinContent = new QWidget;
    auto* content = new QVBoxLayout(m_pinContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(14);
    const std::pair<Section, QString> sections[] = {
        {Section::inputs, QStringLiteral("Vstupy")},
        {Section::params, QStringLiteral("Parametry")},
        {Section::outputs, QStringLiteral("Výstupy")},
    };
    for (const auto& [section, title] : sections) {
        auto* box = new QWidget;
        box->setObjectName(title);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* head = new QHBoxLayout;
        head->addWidget(smallBold(title), 1);
        QToolButton* plus = flatButton(QStringLiteral("plus"), QStringLiteral("Přidat"));
        plus->setObjectName(QStringLiteral("add"));
        connect(plus, &QToolButton::clicked, this, [this, section] { addPin(section); });
        head->addWidget(plus);
        rows->addLayout(head);
        std::vector<EditablePin>& list = pins(section);
        if (list.empty()) {
            QLabel* none = SheetControls::note(QStringLiteral("žádné"));
            rows->addWidget(none);
        }
        for (EditablePin& pin : list) {
            auto* line = new QHBoxLayout;
            auto* name = new QLineEdit(pin.name);
            name->setPlaceholderText(QStringLiteral("jméno"));
            name->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            // The handlers keep the id and not the address of the pin. The vectors move their
            // elements when they grow or lose a row, which would leave a stored pointer dangling;
            // find() looks the pin up at the moment of the edit and returns null when it is gone.
            const QUuid id = pin.id;
            const auto find = [this, section, id]() -> EditablePin* {
                for (EditablePin& candidate : pins(section)) {
                    if (candidate.id == id) {
                        return &candidate;
                    }
                }
                return nullptr;
            };
            connect(name, &QLineEdit::textEdited, this, [this, find](const QString& text) {
                if (EditablePin* edited = find()) {
                    edited->name = text;
                    refreshVerdict();
                }
            });
            line->addWidget(name, 1);
            auto* type = new QComboBox;
            type->setFixedWidth(66);
            type->addItem(QStringLiteral("int"), QStringLiteral("I"));
            type->addItem(QStringLiteral("Bool"), QStringLiteral("1"));
            // The lookup goes by the stored data "I" or "1", not by the visible text. Any other
            // type gives index -1, so the box shows no choice and the pin keeps its type until the
            // user picks one.
            type->setCurrentIndex(type->findData(pin.type));
            // activated fires only on a choice by the user, so setting the index from the program
            // does not write back into the pin.
            connect(type, &QComboBox::activated, this, [this, find, type](int index) {
                if (EditablePin* edited = find()) {
                    edited->type = type->itemData(index).toString();
                    refreshVerdict();
                }
            });
            line->addWidget(type);
            QToolButton* minus =
                flatButton(QStringLiteral("minus.circle"), QStringLiteral("Odebrat"));
            minus->setObjectName(QStringLiteral("remove"));
            connect(minus, &QToolButton::clicked, this,
                    [this, section, id] { removePin(section, id); });
            line->addWidget(minus);
            rows->addLayout(line);
        }
        content->addWidget(box);
    }
    auto* fill = new QPushButton(symbolIcon(QStringLiteral("wand.and.stars")),
                                 QStringLiteral("Doplnit z kódu"));
    fill->setAutoDefault(false);
    fill->setToolTip(QStringLiteral("Jména, která kód čte a nejsou definovaná, přidá jako vstupy; "
                                    "ta, do kterých zapisuje, jako výstupy"));
    connect(fill, &QPushButton::clicked, this, &CustomBlockSheet::fillFromCode);
    content->addWidget(fill, 0, Qt::AlignLeft);
    content->addStretch(1);
    m_pinColumn->addWidget(m_pinContent);
}

// Runs after every change of the state, then replaces the message rows and updates the save
// button. m_check is kept because shownMessages() reads its errors.
void CustomBlockSheet::refreshVerdict() {
    // The whole generator on a scratch project: the verdict always matches what is typed.
    m_check = CustomBlock::check(m_name.toStdString(), spec());
    // takeAt(0) removes the layout item but does not delete it or its widget, so both are disposed
    // of here. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_verdict->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QStringList messages = shownMessages();
    // The success row needs both sources to be empty: no errors from the last save and none from
    // this check.
    if (messages.isEmpty()) {
        m_verdict->addWidget(verdictLine(QStringLiteral("checkmark.circle.fill"),
                                         QStringLiteral("V pořádku – blok se složí z ") +
                                             QString::number(m_check.blocks) +
                                             QStringLiteral(" standardních bloků"),
                                         QStringLiteral("green")));
    }
    // mid() copes with shorter lists: two messages give two rows, seven give the first five.
    for (const QString& message : messages.mid(0, shownMessageLimit)) {
        m_verdict->addWidget(verdictLine(QStringLiteral("exclamationmark.triangle.fill"), message,
                                         QStringLiteral("orange")));
    }
    // Only errors of the current check or a blank name disable saving. Messages of a refused save
    // do not, so the user can choose another name after a duplicate and try again.
    m_save->setEnabled(m_check.errors.empty() && !trimmedName(m_name).isEmpty());
}

} // namespace tarvik
