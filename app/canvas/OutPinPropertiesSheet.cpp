/*
 * Shows the attributes of an output pin in a form and writes back those that were edited. The
 * constructor builds the rows from the two tables below, ties each to its entry in m_values and
 * then calls load(), which fills m_values and keeps a second copy in m_loaded. save() compares the
 * two maps and gives only the differences to applyAttributes(), inside one edit step.
 */
#include "canvas/OutPinPropertiesSheet.h"

#include "canvas/EditStep.h"
#include "canvas/PinWireAccessors.h"
#include "canvas/SheetLayout.h"
#include "project/QvnProject.h"
#include "shell/QvnDocument.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>

namespace tarvik {

namespace {

// Ties an attribute of the pin element to the UTF-8 label of its row.
struct Field {
    const char* attribute;
    const char* label;
};

// The order here is the order of the rows. The constructor, load() and save() work from the
// attribute names, so a new text field needs only an entry here.
constexpr std::array fields{Field{"NAME", "Název proměnné"},
                            Field{"DESCRIPTION", "Popis"},
                            Field{"ARRAY_INDEX", "Index pole"},
                            Field{"BIT_INDEX", "Index bitu"},
                            Field{"K", "K"},
                            Field{"Q", "Q"},
                            Field{"INFO1", "Info 1"},
                            Field{"INFO2", "Info 2"},
                            Field{"INFO3", "Info 3"},
                            Field{"RIGHTS", "Práva"}};

constexpr std::array formats{
    "", "$00", "0x00", "$0000", "0x0000", "0b00000000", "0b0000000000000000", "0.000"};

} // namespace

OutPinPropertiesSheet::OutPinPropertiesSheet(QvnDocument& document, const PinRef& pin,
                                             QWidget* parent)
    : QDialog(parent), m_document(document), m_pin(pin), m_format(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Vlastnosti výstupu"));
    resize(460, 560);
    QVBoxLayout* stack = SheetLayout::begin(*this, QStringLiteral("Vlastnosti výstupu"), 17);
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    for (const Field& field : fields) {
        auto* edit = new QLineEdit(group);
        const std::string attribute = field.attribute;
        // textEdited reports typing but not setText(), so load() can fill the fields without
        // coming back here. The attribute name is captured by value because it ends with the loop
        // pass.
        connect(edit, &QLineEdit::textEdited, this, [this, attribute](const QString& text) {
            m_values[attribute] = text.toStdString();
        });
        form->addRow(QString::fromUtf8(field.label), edit);
        m_fields[attribute] = edit;
    }
    for (const char* format : formats) {
        // The empty format is shown as a dash but keeps empty text as its data, so choosing it
        // makes applyAttributes() remove the attribute.
        m_format->addItem(*format == '\0' ? QStringLiteral("—") : QString::fromUtf8(format),
                          QString::fromUtf8(format));
    }
    // activated reports a choice by the user only, not the setCurrentIndex() in load().
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        m_values["DISPLAY_FORMAT"] = m_format->itemData(index).toString().toStdString();
    });
    form->addRow(QStringLiteral("Formát"), m_format);
    stack->addWidget(group);
    stack->addStretch(1);
    SheetLayout::end(*this, *stack, [this] { save(); });
    // Last, because it fills the fields and the format list created above.
    load();
}

void OutPinPropertiesSheet::applyAttributes(const Attributes& values, QvnProject& project,
                                            std::int64_t moduleID, int pin) {
    const XmlNodePtr node = pinElement(project, {moduleID, PinRef::Side::output, pin});
    if (!node) {
        return;
    }
    for (const auto& [name, text] : values) {
        if (name == "TYPE" || name == "PIN_NAME") {
            continue;
        }
        // An empty optional removes the attribute: K with empty text disappears, while RIGHTS with
        // empty text stays as an empty attribute.
        node->setAttribute(text.empty() && name != "RIGHTS" ? std::nullopt
                                                            : std::optional<std::string>(text),
                           name);
    }
}

QLineEdit* OutPinPropertiesSheet::field(const std::string& attribute) const {
    const auto found = m_fields.find(attribute);
    return found != m_fields.end() ? found->second : nullptr;
}

void OutPinPropertiesSheet::load() {
    if (const XmlNodePtr node = pinElement(m_document.project(), m_pin)) {
        // Takes in attributes without a field too; they stay equal in both maps and so are not
        // written.
        for (const auto& [name, value] : node->attributes) {
            m_values[name] = value;
        }
    }
    m_loaded = m_values;
    for (const auto& [attribute, edit] : m_fields) {
        const auto found = m_values.find(attribute);
        edit->setText(found != m_values.end() ? QString::fromStdString(found->second) : QString());
    }
    const auto format = m_values.find("DISPLAY_FORMAT");
    // A stored format missing from the list gives index -1, an empty selection. Its text stays in
    // m_values and is not written unless the user picks another.
    m_format->setCurrentIndex(m_format->findData(
        QString::fromStdString(format != m_values.end() ? format->second : std::string())));
}

void OutPinPropertiesSheet::save() {
    // Only what the user changed: an attribute loaded and left alone keeps its text, also an
    // empty one without a field.
    Attributes changed;
    for (const auto& [name, text] : m_values) {
        // An entry not loaded was entered by the user. With K loaded as 2, an edit to 3 counts as
        // a change, while 3 and back to 2 does not.
        const auto loaded = m_loaded.find(name);
        if (loaded == m_loaded.end() || loaded->second != text) {
            changed[name] = text;
        }
    }
    editStep(m_document, QStringLiteral("Vlastnosti výstupu"), [&](QvnProject& project) {
        applyAttributes(changed, project, m_pin.moduleID, m_pin.index);
    });
}

} // namespace tarvik
