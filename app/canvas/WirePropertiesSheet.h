#pragma once

#include "project/PinRef.h"
#include "project/QvnConnection.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tarvik {

class ColorButton;
class QvnDocument;

/// The sheet "Vlastnosti spoje": the label shown at a wire, its width and an optional colour of
/// its own. OK writes what the user changed as one undo step "Vlastnosti spoje"; a wire gone
/// meanwhile closes the sheet without a step.
class WirePropertiesSheet : public QDialog {
    Q_OBJECT

public:
    /// What the sheet edits.
    struct Properties {
        QString name;
        /// 0: the default width.
        int width = 0;
        /// None: the default colour.
        std::optional<QColor> color;

        bool operator==(const Properties&) const = default;
    };

    WirePropertiesSheet(QvnDocument& document, const PinRef& target, QWidget* parent = nullptr);

    /// Writes the properties that differ from the loaded ones: NAME trimmed of spaces and tabs
    /// (removed when nothing is left), WIDTH from 1 on (else removed), COLOR as "$BBGGRR" or
    /// removed for the default colour.
    static void apply(QvnConnection wire, const Properties& edited, const Properties& loaded);

    QLineEdit* nameField() const { return m_name; }
    QComboBox* widthPicker() const { return m_width; }
    QCheckBox* colorToggle() const { return m_useColor; }
    /// Shown only while the own colour is on.
    ColorButton* colorButton() const { return m_colorButton; }
    Properties edited() const;
    /// Writes the changes as one undo step.
    void save();

private:
    void load();

    QvnDocument& m_document;
    PinRef m_target;
    Properties m_loaded;
    /// A stored width the picker does not list.
    int m_unlistedWidth = 0;
    QLineEdit* m_name;
    QComboBox* m_width;
    QCheckBox* m_useColor;
    ColorButton* m_colorButton;
};

} // namespace tarvik
