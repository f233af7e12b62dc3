/*
 * Builds a tabbed dialog over one drawing object, addressed by its index in the project. The
 * constructor loads the object into two equal copies of its settings and builds the tabs its kind
 * calls for; the input widgets there write the user's changes straight into m_settings through
 * references. The project itself stays untouched until commit(), which finds the object again and
 * passes the edited copy along with the copy from opening. The settings must be loaded before a
 * tab is built, because widgets read their first value when they are made.
 */
#include "canvas/GraphicConfigSheet.h"

#include "canvas/ColorButton.h"
#include "canvas/EditStep.h"
#include "canvas/GraphicAttributes.h"
#include "canvas/GraphicTool.h"
#include "canvas/SheetLayout.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/NameOrder.h"
#include "shell/QvnDocument.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// The form is installed on the page, so form->parentWidget() later returns that page; the tab
// builders use this to find the parent for their widgets. The tab widget owns the page, and the
// page owns the form.
QFormLayout* addForm(QTabWidget& tabs, const QString& label) {
    auto* page = new QWidget(&tabs);
    auto* form = new QFormLayout(page);
    tabs.addTab(page, label);
    return form;
}

// The lambda keeps a reference to the field, not a copy, so the field must keep its address for as
// long as the button can emit. Callers pass members of m_settings, which the sheet holds by value.
// The same goes for the other helpers below.
ColorButton* colorPicker(QWidget* parent, QColor& field) {
    auto* button = new ColorButton(field, parent);
    QObject::connect(button, &ColorButton::colorChanged, parent,
                     [&field](const QColor& color) { field = color; });
    return button;
}

QCheckBox* toggle(const QString& label, QWidget* parent, bool& field) {
    auto* box = new QCheckBox(label, parent);
    box->setChecked(field);
    QObject::connect(box, &QCheckBox::toggled, parent, [&field](bool on) { field = on; });
    return box;
}

// textEdited reports typing by the user only, not setText(), so a text set by code would not reach
// the field.
QLineEdit* textField(QWidget* parent, QString& field) {
    auto* edit = new QLineEdit(field, parent);
    QObject::connect(edit, &QLineEdit::textEdited, parent,
                     [&field](const QString& text) { field = text; });
    return edit;
}

QSpinBox* stepper(const QString& prefix, int lowest, int highest, QWidget* parent,
                  std::int64_t& field) {
    auto* box = new QSpinBox(parent);
    box->setPrefix(prefix);
    box->setRange(lowest, highest);
    // A stored value outside the range stays stored until the user steps.
    box->setValue(static_cast<int>(std::clamp<std::int64_t>(field, lowest, highest)));
    // Connected after setValue(), which would otherwise write the clamped number back: a stored 30
    // in a range of 1 to 20 shows 20, and the field remains 30 until the user steps.
    QObject::connect(box, &QSpinBox::valueChanged, parent, [&field](int value) { field = value; });
    return box;
}

/// A picker over stored choices; a value it does not list shows no choice and stays stored.
QComboBox* choicePicker(std::span<const GraphicAttributes::Choice> choices, QWidget* parent,
                        std::int64_t& field) {
    auto* box = new QComboBox(parent);
    for (const GraphicAttributes::Choice& choice : choices) {
        // Values are stored as qlonglong here and looked up as qlonglong below, so both sides of
        // findData() compare the same type.
        box->addItem(QString::fromUtf8(choice.label), QVariant::fromValue<qlonglong>(choice.value));
    }
    // findData() gives -1 for an unlisted value, and index -1 leaves the box without a choice.
    box->setCurrentIndex(box->findData(QVariant::fromValue<qlonglong>(field)));
    // activated comes from a user's pick only, so setting the index by code does not write to the
    // field.
    QObject::connect(box, &QComboBox::activated, parent,
                     [box, &field](int index) { field = box->itemData(index).toLongLong(); });
    return box;
}

} // namespace

GraphicConfigSheet::GraphicConfigSheet(QvnDocument& document, std::int64_t index,
                                       const BlockCatalog& catalog, QWidget* parent)
    : QDialog(parent), m_document(document), m_index(index), m_catalog(catalog),
      m_tabs(new QTabWidget(this)) {
    // Without the object the settings keep their defaults and the sheet is built as for a
    // rectangle.
    const XmlNodePtr node = graphic(document.project(), index);
    if (node) {
        m_loaded = GraphicSettings::load(*node);
    }
    // m_loaded stays as read and serves commit() as the base for comparison; m_settings is the
    // copy the widgets edit.
    m_settings = m_loaded;
    setWindowTitle(title(node.get()));
    setFixedWidth(520);
    QVBoxLayout* stack = SheetLayout::begin(*this, title(node.get()), 17);
    m_tabs->setFixedHeight(330);
    stack->addWidget(m_tabs);

    // A missing or unknown kind counts as a rectangle here only for choosing the tabs; commit()
    // passes the kind as read, which may be none.
    switch (node ? GraphicAttributes::kind(*node).value_or(GraphicKind::rectangle)
                 : GraphicKind::rectangle) {
    case GraphicKind::line:
        addPenTab();
        break;
    case GraphicKind::rectangle:
    case GraphicKind::ellipse:
        addPenTab();
        addFillTab();
        addBindingTab();
        break;
    case GraphicKind::text:
        addTextTab();
        break;
    case GraphicKind::button:
        addButtonTab();
        addPinTab();
        break;
    }
    SheetLayout::end(*this, *stack, [this] { commit(); });
}

XmlNodePtr GraphicConfigSheet::graphic(QvnProject& project, std::int64_t index) {
    const std::optional<QvnGraphic> object = GraphicAttributes::object(project, index);
    return object ? object->node : nullptr;
}

// Pages are compared as text. An object without PAGE counts as having an empty page name, so it
// matches only blocks whose page() is empty too.
std::vector<QvnModule> GraphicConfigSheet::pageModules(QvnProject& project, std::int64_t index) {
    const XmlNodePtr node = graphic(project, index);
    if (!node) {
        return {};
    }
    const std::string page = node->attribute("PAGE").value_or("");
    std::vector<QvnModule> modules;
    for (const QvnModule& module : project.modules()) {
        if (module.page() == page) {
            modules.push_back(module);
        }
    }
    const NameOrder order;
    // The stable sort keeps blocks with equal names in the order project.modules() gave them,
    // which std::sort would not promise.
    std::stable_sort(
        modules.begin(), modules.end(), [&order](const QvnModule& a, const QvnModule& b) {
            return order(QString::fromStdString(a.name()), QString::fromStdString(b.name()));
        });
    return modules;
}

QString GraphicConfigSheet::title(const XmlNode* graphic) {
    // The same fallback as in the constructor's switch, so that title and tabs agree for a missing
    // object or an unknown kind.
    const GraphicKind kind =
        graphic != nullptr ? GraphicAttributes::kind(*graphic).value_or(GraphicKind::rectangle)
                           : GraphicKind::rectangle;
    if (kind == GraphicKind::button) {
        return QStringLiteral("Vlastnosti tlačítka");
    }
    return QStringLiteral("Vlastnosti objektu – ") + graphicKindName(kind).toLower();
}

void GraphicConfigSheet::commit() {
    editStep(m_document, QStringLiteral("Vlastnosti objektu"), [this](QvnProject& project) {
        // The node is looked up in the project handed to this step rather than kept from the
        // constructor, since the object may have gone while the sheet was open; then nothing is
        // written.
        if (const XmlNodePtr node = graphic(project, m_index)) {
            m_settings.write(*node, GraphicAttributes::kind(*node), m_loaded);
        }
    });
}

void GraphicConfigSheet::addPenTab() {
    QFormLayout* form = addForm(*m_tabs, QStringLiteral("Pero"));
    QWidget* page = form->parentWidget();
    form->addRow(QStringLiteral("Barva"), colorPicker(page, m_settings.penColor));
    form->addRow(QStringLiteral("Styl"),
                 choicePicker(GraphicAttributes::penStyles(), page, m_settings.penStyle));
    // The prefix inside the box serves as the label, so the row has none of its own.
    form->addRow(stepper(QStringLiteral("Šířka: "), 1, 20, page, m_settings.penWidth));
}

void GraphicConfigSheet::addFillTab() {
    QFormLayout* form = addForm(*m_tabs, QStringLiteral("Výplň"));
    QWidget* page = form->parentWidget();
    ColorButton* color = colorPicker(page, m_settings.brushColor);
    QCheckBox* clear =
        toggle(QStringLiteral("Průhledná (bez výplně)"), page, m_settings.brushClear);
    // toggled fires only on a change, so the first state has to be set by hand.
    color->setEnabled(!m_settings.brushClear);
    // Only the button is disabled: brushColor keeps its value and is there again when the box is
    // unticked.
    connect(clear, &QCheckBox::toggled, color, [color](bool on) { color->setEnabled(!on); });
    form->addRow(QStringLiteral("Barva"), color);
    form->addRow(clear);
}

// The two groups use separate block and pin pairs: inputModule and inputPin switch the colours,
// valueModule and valuePin drive the size. One object can thus follow two different blocks.
void GraphicConfigSheet::addBindingTab() {
    QFormLayout* outer = addForm(*m_tabs, QStringLiteral("Připojení"));
    QWidget* page = outer->parentWidget();

    auto* bit = new QGroupBox(QStringLiteral("Barva podle bitu (aktivní při hodnotě 1)"), page);
    // Installing the layout on the group box makes the box its parentWidget(), which
    // addBlockPinPicker() needs as the parent of its combo boxes.
    auto* bitForm = new QFormLayout(bit);
    addBlockPinPicker(*bitForm, m_settings.inputModule, m_settings.inputPin);
    QCheckBox* penSet = toggle(QStringLiteral("Změnit barvu pera"), bit, m_settings.activePenSet);
    ColorButton* pen = colorPicker(bit, m_settings.activePen);
    bitForm->addRow(penSet);
    bitForm->addRow(QStringLiteral("Pero"), pen);
    // The row must already be in the form, so this follows addRow(). Hiding it leaves activePen
    // stored.
    bitForm->setRowVisible(pen, m_settings.activePenSet);
    connect(penSet, &QCheckBox::toggled, bit,
            [bitForm, pen](bool on) { bitForm->setRowVisible(pen, on); });
    bitForm->addRow(QStringLiteral("Výplň"), colorPicker(bit, m_settings.activeBrush));
    outer->addRow(bit);

    auto* size = new QGroupBox(QStringLiteral("Velikost podle hodnoty (ukazatel)"), page);
    auto* sizeForm = new QFormLayout(size);
    addBlockPinPicker(*sizeForm, m_settings.valueModule, m_settings.valuePin);
    addRangeFields(*sizeForm);
    outer->addRow(size);
}

void GraphicConfigSheet::addTextTab() {
    QFormLayout* form = addForm(*m_tabs, QStringLiteral("Text"));
    QWidget* page = form->parentWidget();
    auto* editor = new QPlainTextEdit(m_settings.text, page);
    QFont font = editor->font();
    font.setPixelSize(13);
    editor->setFont(font);
    editor->setFixedHeight(90);
    // Connected after the constructor filled the editor, so building the tab does not rewrite the
    // text. toPlainText() separates lines with single line feeds.
    connect(editor, &QPlainTextEdit::textChanged, page,
            [this, editor] { m_settings.text = editor->toPlainText(); });
    form->addRow(editor);
    addFontControls(*form);
    form->addRow(toggle(QStringLiteral("Průhledné pozadí"), page, m_settings.transparent));
}

void GraphicConfigSheet::addButtonTab() {
    QFormLayout* form = addForm(*m_tabs, QStringLiteral("Tlačítko"));
    QWidget* page = form->parentWidget();
    form->addRow(QStringLiteral("Popisek"), textField(page, m_settings.text));
    QComboBox* mode = choicePicker(GraphicAttributes::buttonModes(), page, m_settings.mode);
    form->addRow(QStringLiteral("Režim"), mode);
    QLineEdit* command = textField(page, m_settings.command);
    auto* commandLabel = new QLabel(GraphicAttributes::commandLabel(m_settings.mode), page);
    // choicePicker() connected its own slot to the same signal first, and slots run in connection
    // order, so m_settings.mode already holds the new mode when this one reads it. In the opposite
    // order the label would show the previous mode.
    connect(mode, &QComboBox::activated, page, [this, commandLabel] {
        commandLabel->setText(GraphicAttributes::commandLabel(m_settings.mode));
    });
    form->addRow(commandLabel, command);
    addFontControls(*form);
}

void GraphicConfigSheet::addPinTab() {
    QFormLayout* form = addForm(*m_tabs, QStringLiteral("Změna pinu"));
    QWidget* page = form->parentWidget();
    // These are the same input and range fields that addBindingTab() edits. The constructor builds
    // only one of the two tabs for a kind, so no field gets two widgets that could drift apart.
    addBlockPinPicker(*form, m_settings.inputModule, m_settings.inputPin);
    addRangeFields(*form);
    auto* modes = new QWidget(page);
    auto* column = new QVBoxLayout(modes);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(modes);
    for (const GraphicAttributes::Choice& choice : GraphicAttributes::pinModes()) {
        auto* radio = new QRadioButton(QString::fromUtf8(choice.label), modes);
        radio->setChecked(choice.value == m_settings.pinMode);
        // The choice's value doubles as the button id, so idClicked delivers the new pin mode
        // directly: a click on the on/off button gives 1.
        group->addButton(radio, static_cast<int>(choice.value));
        column->addWidget(radio);
    }
    connect(group, &QButtonGroup::idClicked, page, [this](int id) { m_settings.pinMode = id; });
    form->addRow(QStringLiteral("Režim"), modes);
}

// The form must already sit on a widget, since form.parentWidget() becomes the parent of the
// controls made here.
void GraphicConfigSheet::addFontControls(QFormLayout& form) {
    QWidget* page = form.parentWidget();
    form.addRow(stepper(QStringLiteral("Velikost písma: "), 6, 72, page, m_settings.fontSize));
    auto* styles = new QWidget(page);
    auto* row = new QHBoxLayout(styles);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(toggle(QStringLiteral("Tučné"), styles, m_settings.bold));
    row->addWidget(toggle(QStringLiteral("Kurzíva"), styles, m_settings.italic));
    row->addWidget(toggle(QStringLiteral("Podtržené"), styles, m_settings.underline));
    // The stretch takes the spare width and keeps the three boxes together at the left.
    row->addStretch(1);
    form.addRow(styles);
    form.addRow(QStringLiteral("Barva písma"), colorPicker(page, m_settings.fontColor));
}

// Both limits stay texts as typed; nothing here turns them into numbers or compares them.
void GraphicConfigSheet::addRangeFields(QFormLayout& form) {
    QWidget* page = form.parentWidget();
    form.addRow(QStringLiteral("Nízká hodnota"), textField(page, m_settings.low));
    form.addRow(QStringLiteral("Vysoká hodnota"), textField(page, m_settings.high));
}

void GraphicConfigSheet::addBlockPinPicker(QFormLayout& form, std::int64_t& module,
                                           std::int64_t& pin) {
    QWidget* parent = form.parentWidget();
    auto* blocks = new QComboBox(parent);
    blocks->setObjectName(QStringLiteral("blockPicker"));
    // The dash stores -1 as the module, the value for no chosen block.
    blocks->addItem(QStringLiteral("—"), QVariant::fromValue<qlonglong>(-1));
    for (const QvnModule& block : pageModules(m_document.project(), m_index)) {
        blocks->addItem(QString::fromStdString(block.name()),
                        QVariant::fromValue<qlonglong>(block.id()));
    }
    // The list covers the object's page only, so a stored block from elsewhere shows no choice.
    // showPins() looks the block up in the whole project instead.
    blocks->setCurrentIndex(blocks->findData(QVariant::fromValue<qlonglong>(module)));
    auto* pins = new QComboBox(parent);
    pins->setObjectName(QStringLiteral("pinPicker"));
    form.addRow(QStringLiteral("Blok"), blocks);
    form.addRow(QStringLiteral("Pin"), pins);

    // Changing the block keeps the pin index: the new block's list may lack it, and then no
    // pin is shown chosen while the index stays stored.
    auto showPins = [this, &form, pins, &module, &pin] {
        // Clearing and refilling the box emits no activated, so the stored pin survives both.
        pins->clear();
        QvnProject& project = m_document.project();
        const std::optional<QvnModule> block = project.module(module);
        // Done before the early return, so that the row also disappears when no block is found.
        form.setRowVisible(pins, block.has_value());
        if (!block) {
            return;
        }
        const std::string profile = project.root()->attribute("PROFILE").value_or("");
        for (const ResolvedPin& input : m_catalog.resolvedPins(*block, profile).inputs) {
            pins->addItem(QString::fromStdString(input.label), input.index);
        }
        pins->setCurrentIndex(pins->findData(static_cast<int>(pin)));
    };
    // The first call has to come after both addRow() calls, because setRowVisible() works on a row
    // already in the form.
    showPins();
    // showPins is copied into the connection and lives on after this method returns, so what it
    // refers to must live on too: form is a layout owned by its page or group box, module and pin
    // are members of m_settings.
    connect(blocks, &QComboBox::activated, parent, [blocks, &module, showPins](int index) {
        // Stored first, because showPins() reads the chosen block from module.
        module = blocks->itemData(index).toLongLong();
        showPins();
    });
    connect(pins, &QComboBox::activated, parent,
            [pins, &pin](int index) { pin = pins->itemData(index).toInt(); });
}

} // namespace tarvik
