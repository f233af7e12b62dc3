#pragma once

#include "project/PinRef.h"

#include <QDialog>

#include <cstdint>
#include <map>
#include <string>

class QComboBox;
class QLineEdit;

namespace tarvik {

class QvnDocument;
class QvnProject;

/// The sheet "Vlastnosti výstupu": the variable name, description, indexes, scaling, info
/// texts, access rights and display format of one output pin. OK writes the attributes the
/// user changed as one undo step "Vlastnosti výstupu"; the others keep their text.
class OutPinPropertiesSheet : public QDialog {
    Q_OBJECT

public:
    /// Attribute name to text.
    using Attributes = std::map<std::string, std::string>;

    OutPinPropertiesSheet(QvnDocument& document, const PinRef& pin, QWidget* parent = nullptr);

    /// Writes the entries to the output pin: TYPE and PIN_NAME never; a non-empty text, and
    /// RIGHTS even when empty, is set; any other empty text removes the attribute. Nothing
    /// without the block or the pin.
    static void applyAttributes(const Attributes& values, QvnProject& project,
                                std::int64_t moduleID, int pin);

    /// The field of an attribute of the form (NAME ... RIGHTS); nullptr for any other.
    QLineEdit* field(const std::string& attribute) const;
    QComboBox* formatPicker() const { return m_format; }
    /// The entries edited so far, with the attributes loaded.
    const Attributes& values() const { return m_values; }
    /// Writes the changed entries as one undo step.
    void save();

private:
    void load();

    QvnDocument& m_document;
    PinRef m_pin;
    Attributes m_values;
    Attributes m_loaded;
    std::map<std::string, QLineEdit*> m_fields;
    QComboBox* m_format;
};

} // namespace tarvik
