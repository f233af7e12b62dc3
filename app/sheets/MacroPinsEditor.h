#pragma once

#include "project/MacroPin.h"

#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tarvik {

/// Edits one part of a macro's interface (its inputs, outputs or parameters) as a list of pins:
/// names, types, order, removal and new pins. Names are cleaned when the sheet is confirmed.
class MacroPinsEditor : public QWidget {
    Q_OBJECT

public:
    /// The list must outlive the editor; `prefix` starts the names of new pins.
    MacroPinsEditor(std::vector<MacroPin>& pins, QString prefix, QWidget* parent = nullptr);

    /// The type choices in order: code and shown name.
    static const std::vector<std::pair<QString, QString>>& typeChoices();

    void moveUp(int index);
    void moveDown(int index);
    void remove(int index);
    /// Appends prefix + the first free n from the pin count + 1, of the last pin's type.
    void add();

private:
    void rebuild();

    std::vector<MacroPin>& m_pins;
    QString m_prefix;
    QVBoxLayout* m_rows;
};

} // namespace tarvik
