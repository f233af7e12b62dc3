/*
 * Shows one constant as a form and applies the edits in a single step. The constructor copies the
 * node's attributes into a map, and the controls read and change that map, so typing leaves the
 * project untouched. commit, reached by the button or the shortcut, copies the project tree for
 * undo and lets write transfer the map to the constant and its bound pins. The node passed in
 * supplies the starting values and the ID; the target of the write is looked up afresh.
 */
#include "sheets/ConstantEditor.h"

#include "project/QvnProject.h"
#include "sheets/SheetControls.h"
#include "shell/QvnDocument.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace tarvik {

namespace {

constexpr std::pair<const char*, const char*> textFields[] = {
    {"NAME", "Název"},        {"VALUE", "Hodnota"}, {"ARRAY_INDEX", "Index pole"},
    {"DESCRIPTION", "Popis"}, {"K", "K"},           {"Q", "Q"},
    {"INFO1", "Info 1"},      {"INFO2", "Info 2"},  {"INFO3", "Info 3"},
    {"RIGHTS", "Práva"},
};

} // namespace

ConstantEditor::ConstantEditor(QvnDocument& document, XmlNodePtr node, QWidget* parent)
    : QWidget(parent), m_document(document), m_node(std::move(node)) {
    setObjectName(QStringLiteral("constantEditor"));
    // Reads m_node because the parameter was moved from. Attributes without a control, ID among
    // them, are copied too and go back unchanged on commit.
    for (const auto& [name, value] : m_node->attributes) {
        m_values[name] = QString::fromStdString(value);
    }
    const auto binding = [this](const std::string& key) {
        return TextBinding{.get =
                               [this, key] {
                                   // Reading with find keeps an absent attribute out of the map,
                                   // so merely showing a field doesn't make commit write it.
                                   const auto found = m_values.find(key);
                                   return found != m_values.end() ? found->second : QString();
                               },
                           .set = [this, key](const QString& text) { m_values[key] = text; }};
    };
    auto* form = new QFormLayout(this);
    std::vector<SheetControls::Choice> types;
    for (const QvnProject::ConstantDataType& type : QvnProject::constantDataTypes()) {
        types.emplace_back(QString::fromUtf8(type.name.data(), static_cast<int>(type.name.size())),
                           QString::number(type.code));
    }
    QComboBox* dataType = SheetControls::picker(binding("DATA_TYPE"), types);
    dataType->setObjectName(QStringLiteral("DATA_TYPE"));
    form->addRow(QStringLiteral("Datový typ"), dataType);

    auto* kinds = new QWidget;
    auto* kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(kinds);
    const QString kind = binding("KIND").get();
    const std::pair<QString, QString> kindChoices[] = {
        {QStringLiteral("Konstanta (ROM)"), QStringLiteral("0")},
        {QStringLiteral("Parametr (EEPROM)"), QStringLiteral("1")},
    };
    for (const auto& [label, stored] : kindChoices) {
        auto* radio = new QRadioButton(label);
        // A constant whose KIND is absent or is neither "0" nor "1" starts with no button checked.
        // Its KIND stays as it was until the user clicks one.
        radio->setChecked(kind == stored);
        group->addButton(radio);
        // The code is captured by value because kindChoices is local to the constructor, while the
        // click comes later.
        connect(radio, &QRadioButton::clicked, this, [this, stored] { m_values["KIND"] = stored; });
        kindRow->addWidget(radio);
    }
    form->addRow(QStringLiteral("Druh"), kinds);

    for (const auto& [key, label] : textFields) {
        QLineEdit* field = SheetControls::textField(binding(key));
        field->setObjectName(QString::fromUtf8(key));
        form->addRow(QString::fromUtf8(label), field);
    }
    auto* set = new QPushButton(QStringLiteral("Nastavit"));
    // Keeps the plain Return key in a dialog from pressing this button; applying takes a click or
    // Ctrl+Return.
    set->setAutoDefault(false);
    set->setToolTip(QStringLiteral("Ctrl+Return"));
    connect(set, &QPushButton::clicked, this, &ConstantEditor::commit);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works while the focus is in this editor or one of its fields, not elsewhere in
    // the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &ConstantEditor::commit);
    form->addRow(set);
}

void ConstantEditor::commit() {
    QvnProject& project = m_document.project();
    const std::int64_t id = m_node->intAttribute("ID").value_or(0);
    // The copy must be taken before write changes the tree, or undo would restore the edited
    // state.
    XmlNodePtr before = project.root()->copy();
    write(m_values, project, id);
    m_document.registerUndo(std::move(before), QStringLiteral("Upravit konstantu"));
}

void ConstantEditor::write(const std::map<std::string, QString>& values, QvnProject& project,
                           std::int64_t id) {
    // Found again by ID: undo and redo replace the tree the editor was opened on.
    XmlNodePtr constant;
    for (const XmlNodePtr& node : project.constantNodes()) {
        if (node->intAttribute("ID") == id) {
            constant = node;
            break;
        }
    }
    if (!constant) {
        return;
    }
    for (const auto& [name, value] : values) {
        constant->setAttribute(value.toStdString(), name);
    }
    const auto value = values.find("VALUE");
    // Bound pins hold their own copy of the value. With VALUE "25" in the map, each value pin
    // whose CONSTANT_ID equals the ID gets "25"; a map without VALUE gives them "0".
    const std::string pinValue = value != values.end() ? value->second.toStdString() : "0";
    for (const QvnModule& module : project.modules()) {
        for (const QvnPin& pin : module.valuePins()) {
            if (pin.node->intAttribute("CONSTANT_ID") == id) {
                pin.node->setAttribute(pinValue, "VALUE");
            }
        }
    }
}

} // namespace tarvik
