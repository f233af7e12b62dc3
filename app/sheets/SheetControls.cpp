/*
 * Builds form controls that start from a bound value and pass later changes to its setter.
 * Starting values are applied before the signals are connected, so building a form writes nothing
 * back. The connections hold their own copy of the setter, so the binding object itself need not
 * outlive the call.
 */
#include "sheets/SheetControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tarvik::SheetControls {

QFormLayout* section(QLayout& form, const QString& header, QGroupBox** box) {
    auto* group = new QGroupBox(header);
    auto* rows = new QFormLayout(group);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form.addWidget(group);
    if (box != nullptr) {
        *box = group;
    }
    return rows;
}

QLineEdit* textField(const TextBinding& binding) {
    auto* field = new QLineEdit(binding.get());
    // textEdited fires for typing but not for setText(), so changes made by code do not reach the
    // setter.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [set = binding.set](const QString& text) { set(text); });
    return field;
}

QComboBox* picker(const TextBinding& binding, const std::vector<Choice>& choices) {
    auto* box = new QComboBox;
    for (const auto& [label, stored] : choices) {
        box->addItem(label, stored);
    }
    // findData() gives -1 for an unknown text, which leaves the box without a selection.
    box->setCurrentIndex(box->findData(binding.get()));
    QObject::connect(box, &QComboBox::activated, box,
                     [box, set = binding.set](int index) { set(box->itemData(index).toString()); });
    return box;
}

QCheckBox* toggle(const QString& label, const FlagBinding& binding) {
    auto* box = new QCheckBox(label);
    box->setChecked(binding.get());
    QObject::connect(box, &QCheckBox::toggled, box, [set = binding.set](bool on) { set(on); });
    return box;
}

QSpinBox* stepper(const QString& prefix, int value, int min, int max,
                  std::function<void(int)> changed) {
    auto* box = new QSpinBox;
    box->setPrefix(prefix);
    // The range goes first because setValue() clamps: with the default range of 0 to 99, a value
    // of 500 would end up as 99.
    box->setRange(min, max);
    box->setGroupSeparatorShown(false);
    box->setValue(value);
    QObject::connect(box, &QSpinBox::valueChanged, box, std::move(changed));
    return box;
}

QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // A 10 pt font becomes 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace tarvik::SheetControls
