#pragma once

#include "macros/CustomBlock.h"
#include "shell/EditorTargets.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class QvnDocument;

/// The sheet in which the user writes a custom block: name, inputs, parameters, outputs and
/// code. The generator's verdict follows every edit; saving builds the block's macro page as one
/// undo step.
class CustomBlockSheet : public QDialog {
    Q_OBJECT

public:
    /// One pin row; the id only tells rows apart inside the sheet.
    struct EditablePin {
        QUuid id = QUuid::createUuid();
        QString name;
        QString type = QStringLiteral("I");
    };
    enum class Section { inputs, params, outputs };
    /// Stores a new block for all projects too; the sheet does not wait for it.
    using SaveEverywhere = std::function<void(const QString& name)>;

    CustomBlockSheet(QvnDocument& document, CustomBlockTarget target,
                     SaveEverywhere saveEverywhere = {}, QWidget* parent = nullptr);

    /// The code of a new block's template.
    static QString templateCode();

    QString name() const { return m_name; }
    std::vector<EditablePin>& pins(Section section);
    QString code() const { return m_code; }
    /// The spec of the sheet as it stands: names trimmed of spaces and tabs.
    CustomBlock::Spec spec() const;
    /// The messages shown: the refused save's, then the check's.
    QStringList shownMessages() const;
    QLineEdit* nameField() const { return m_nameField; }
    QPlainTextEdit* codeEditor() const { return m_codeEditor; }
    QPushButton* saveButton() const { return m_save; }

    void addPin(Section section);
    void removePin(Section section, const QUuid& id);
    /// Adds the names the code reads as inputs and those it writes as outputs, when missing.
    void fillFromCode();
    /// The default button's action.
    void save();

private:
    void load();
    void rebuildPins();
    void refreshVerdict();

    QvnDocument& m_document;
    CustomBlockTarget m_target;
    SaveEverywhere m_saveEverywhere;
    QString m_name;
    std::vector<EditablePin> m_inputs;
    std::vector<EditablePin> m_params;
    std::vector<EditablePin> m_outputs;
    QString m_code;
    QStringList m_saveErrors;
    CustomBlock::Result m_check;
    QLineEdit* m_nameField = nullptr;
    QPlainTextEdit* m_codeEditor = nullptr;
    QPushButton* m_save = nullptr;
    QVBoxLayout* m_pinColumn = nullptr;
    QWidget* m_pinContent = nullptr;
    QVBoxLayout* m_verdict = nullptr;
};

} // namespace tarvik
