/*
 * Edits one pin's value in a dialog. loadText() shows the stored value in its display format, and
 * save() normalises the typed text, writes it into the project's XML and registers the undo step.
 * Both reach the pin through pinNode(), which looks it up anew each time, so a pin that has
 * disappeared meanwhile is simply not written.
 */
#include "shell/PinValueSheet.h"

#include "project/QvnProject.h"
#include "shell/QvnDocument.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

PinValueSheet::PinValueSheet(QvnDocument& document, const PinRef& pin, QWidget* parent)
    : QDialog(parent), m_document(document), m_pin(pin), m_field(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Změnit hodnotu"), this);
    QFont headline = title->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    layout->addWidget(title);

    m_field->setPlaceholderText(QStringLiteral("Hodnota"));
    m_field->setFixedWidth(220);
    layout->addWidget(m_field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // Push buttons in a dialog are auto-default, so without this the cancel button would take over
    // Return while it has the focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PinValueSheet::save);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    loadText();
}

// Parameters and inputs are numbered separately, so the side chooses the list before the index is
// checked. The result is the element in the project itself, not a copy: writeValue() changes the
// project through it.
XmlNodePtr PinValueSheet::pinNode(QvnProject& project, const PinRef& pin) {
    const auto module = project.module(pin.moduleID);
    if (!module) {
        return nullptr;
    }
    const std::vector<QvnPin> pins =
        pin.side == PinRef::Side::parameter ? module->paramPins() : module->inputPins();
    if (pin.index < 0 || static_cast<std::size_t>(pin.index) >= pins.size()) {
        return nullptr;
    }
    return pins[static_cast<std::size_t>(pin.index)].node;
}

void PinValueSheet::writeValue(const std::string& value, const PinRef& pin, QvnProject& project) {
    if (const XmlNodePtr node = pinNode(project, pin)) {
        node->setAttribute(value, "VALUE");
        node->removeAttribute("CONSTANT_ID");
    }
}

void PinValueSheet::loadText() {
    const XmlNodePtr node = pinNode(m_document.project(), m_pin);
    // A missing pin and a pin without VALUE both show as 0, formatted like any other value.
    const std::string value = node ? node->attribute("VALUE").value_or("0") : "0";
    const auto format = node ? node->attribute("DISPLAY_FORMAT") : std::nullopt;
    m_field->setText(QString::fromStdString(QvnProject::displayValue(value, format)));
}

void PinValueSheet::save() {
    const std::string value = QvnProject::normalizeValue(m_field->text().toStdString());
    QvnProject& project = m_document.project();
    // The copy must be taken before writeValue(), as undo needs the tree with the old value.
    XmlNodePtr before = project.root()->copy();
    writeValue(value, m_pin, project);
    // Also without the pin: one press of OK is one step, whatever it found.
    m_document.registerUndo(std::move(before), QStringLiteral("Změnit hodnotu"));
    accept();
}

} // namespace tarvik
