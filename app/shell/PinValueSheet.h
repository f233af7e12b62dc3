#pragma once

#include "project/PinRef.h"
#include "project/XmlNode.h"

#include <QDialog>

class QLineEdit;

namespace tarvik {

class QvnDocument;
class QvnProject;

/// The sheet that edits the value of one input or parameter pin. Saving gives the pin a value
/// of its own, ends its link to a project constant, and is one undo step "Změnit hodnotu".
class PinValueSheet : public QDialog {
    Q_OBJECT

public:
    PinValueSheet(QvnDocument& document, const PinRef& pin, QWidget* parent = nullptr);

    /// The pin's element: a parameter pin for the parameter side, else an input pin; none
    /// without the block or with the index out of range.
    static XmlNodePtr pinNode(QvnProject& project, const PinRef& pin);
    /// Sets VALUE and removes every CONSTANT_ID of the pin; nothing without the pin.
    static void writeValue(const std::string& value, const PinRef& pin, QvnProject& project);

    QLineEdit* field() const { return m_field; }
    /// Stores the text as the pin's value and closes the sheet.
    void save();

private:
    void loadText();

    QvnDocument& m_document;
    PinRef m_pin;
    QLineEdit* m_field;
};

} // namespace tarvik
