#pragma once

#include "sheets/ModuleConfigState.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tarvik {

/// The controls the editor sheets build their forms from, each bound to a value of the sheet.
namespace SheetControls {

/// A choice of a picker: its label and the text stored for it.
using Choice = std::pair<QString, QString>;

/// A titled group of form rows.
QFormLayout* section(QLayout& form, const QString& header, QGroupBox** box = nullptr);
/// A text field showing the bound text and writing every edit into it.
QLineEdit* textField(const TextBinding& binding);
/// A picker of stored texts; a text matching no choice shows none and stays until one is picked.
QComboBox* picker(const TextBinding& binding, const std::vector<Choice>& choices);
/// A check box over a flag.
QCheckBox* toggle(const QString& label, const FlagBinding& binding);
/// A stepper showing prefix + the number in decimal, limited to min..max.
QSpinBox* stepper(const QString& prefix, int value, int min, int max,
                  std::function<void(int)> changed);
/// A caption-size note in the secondary colour, wrapping.
QLabel* note(const QString& text);

} // namespace SheetControls

} // namespace tarvik
