/*
 * Lets the user edit a wire's name, width and colour in a dialog. load() fills the widgets and
 * then records what they report in m_loaded; save() compares a fresh reading with that record
 * through apply() and writes just the differences. The dialog keeps the wire's input pin instead
 * of its node, and looks the wire up again on both occasions, so an edit made in between cannot
 * leave it holding a removed node.
 */
#include "canvas/WirePropertiesSheet.h"

#include "canvas/ColorButton.h"
#include "canvas/PinWireAccessors.h"
#include "canvas/SheetLayout.h"
#include "project/QvnConnection.h"
#include "shell/QvnDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace tarvik {

namespace {

constexpr int widestChoice = 5;

/// Only spaces and tabs: a line break at an end is part of the label.
QString trimmedName(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    auto blank = [&](qsizetype i) { return name[i] == u' ' || name[i] == u'\t'; };
    // A name of blanks only moves begin up to end, the second loop then stops at once and the
    // result is empty, which makes apply() remove NAME.
    while (begin < end && blank(begin)) {
        ++begin;
    }
    while (end > begin && blank(end - 1)) {
        --end;
    }
    return name.mid(begin, end - begin);
}

QvnConnection::Color components(const QColor& color) {
    // The colour may be held in another model such as HSV; converting first gives plain red, green
    // and blue. Alpha is dropped.
    const QColor rgb = color.toRgb();
    return {rgb.red(), rgb.green(), rgb.blue()};
}

} // namespace

WirePropertiesSheet::WirePropertiesSheet(QvnDocument& document, const PinRef& target,
                                         QWidget* parent)
    : QDialog(parent), m_document(document), m_target(target), m_name(new QLineEdit(this)),
      m_width(new QComboBox(this)),
      m_useColor(new QCheckBox(QStringLiteral("Vlastní barva"), this)),
      m_colorButton(new ColorButton(Qt::blue, this)) {
    setWindowTitle(QStringLiteral("Vlastnosti spoje"));
    setFixedWidth(380);
    QVBoxLayout* stack = SheetLayout::begin(*this, QStringLiteral("Vlastnosti spoje"), 15);
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Název (zobrazí se u spoje)"), m_name);
    // The number behind each entry is the stored width, with 0 for the default; load() finds the
    // entry by it and edited() returns it.
    m_width->addItem(QStringLiteral("Výchozí"), 0);
    for (int n = 1; n <= widestChoice; ++n) {
        m_width->addItem(QString::number(n) + QStringLiteral(" px"), n);
    }
    form->addRow(QStringLiteral("Šířka"), m_width);
    form->addRow(m_useColor);
    form->addRow(QStringLiteral("Barva"), m_colorButton);
    connect(m_useColor, &QCheckBox::toggled, this,
            [this, form](bool on) { form->setRowVisible(m_colorButton, on); });
    stack->addWidget(group);
    SheetLayout::end(*this, *stack, [this] { save(); });
    load();
    // toggled fires only when the state changes, so a wire without its own colour would leave the
    // row visible after load(); this sets the initial state in both cases.
    form->setRowVisible(m_colorButton, m_useColor->isChecked());
}

// Fields left alone are not written at all, so their attributes keep the exact text they had,
// including a name with blanks at its ends or a width the list lacks.
void WirePropertiesSheet::apply(QvnConnection wire, const Properties& edited,
                                const Properties& loaded) {
    if (edited.name != loaded.name) {
        const QString name = trimmedName(edited.name);
        wire.node->setAttribute(
            name.isEmpty() ? std::nullopt : std::optional<std::string>(name.toStdString()), "NAME");
    }
    if (edited.width != loaded.width) {
        wire.node->setAttribute(edited.width >= 1 ? std::optional(std::to_string(edited.width))
                                                  : std::nullopt,
                                "WIDTH");
    }
    if (edited.color != loaded.color) {
        wire.setColor(edited.color ? std::optional(components(*edited.color)) : std::nullopt);
    }
}

WirePropertiesSheet::Properties WirePropertiesSheet::edited() const {
    // No current entry means that the stored width is not listed. For WIDTH 9, findData() gives
    // -1, the picker shows nothing and 9 is reported from m_unlistedWidth, equal to the loaded
    // value, so apply() leaves it.
    const int width =
        m_width->currentIndex() < 0 ? m_unlistedWidth : m_width->currentData().toInt();
    Properties properties{m_name->text(), width, std::nullopt};
    if (m_useColor->isChecked()) {
        // Rebuilt from plain components, so the loaded and the edited colour are compared in the
        // same form and a mere difference of colour model is no change.
        const QvnConnection::Color c = components(m_colorButton->color());
        properties.color = QColor(c.red, c.green, c.blue);
    }
    return properties;
}

void WirePropertiesSheet::load() {
    const std::optional<QvnConnection> wire = wireInto(m_document.project(), m_target);
    if (!wire) {
        m_loaded = edited();
        return;
    }
    m_name->setText(QString::fromStdString(wire->name().value_or("")));
    const auto width = static_cast<int>(wire->node->intAttribute("WIDTH").value_or(0));
    m_width->setCurrentIndex(m_width->findData(width));
    // A width the list does not offer stays as stored until another one is chosen.
    m_unlistedWidth = width;
    if (const std::optional<QvnConnection::Color> color = wire->color()) {
        m_useColor->setChecked(true);
        m_colorButton->setColor(QColor(color->red, color->green, color->blue));
    }
    // Read back from the widgets and not from the wire, so anything a widget alters when taking a
    // value does not look like an edit by the user. It has to come after m_unlistedWidth is set,
    // which edited() reads.
    m_loaded = edited();
}

void WirePropertiesSheet::save() {
    QvnProject& project = m_document.project();
    const std::optional<QvnConnection> wire = wireInto(project, m_target);
    if (!wire) {
        return;
    }
    // The copy has to precede apply(), since it is the state that undo returns to.
    XmlNodePtr before = project.root()->copy();
    apply(*wire, edited(), m_loaded);
    m_document.registerUndo(std::move(before), QStringLiteral("Vlastnosti spoje"));
}

} // namespace tarvik
