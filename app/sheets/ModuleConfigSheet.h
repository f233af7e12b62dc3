#pragma once

#include "project/QvnModule.h"
#include "sheets/ModuleConfigState.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QVBoxLayout;

namespace tarvik {

class QvnDocument;

/// The sheet that configures one placed block: its name, its thread and the settings of its
/// type. Every edit stays in the sheet's state; "OK" writes it back in a fixed order as one undo
/// step "Konfigurace " + the old name, "Zrušit" changes nothing.
class ModuleConfigSheet : public QDialog {
    Q_OBJECT

public:
    ModuleConfigSheet(QvnDocument& document, std::int64_t moduleID, QWidget* parent = nullptr);

    QvnDocument& document() const { return m_document; }
    ModuleConfigState& state() { return m_state; }
    /// The block, none once it is gone.
    std::optional<QvnModule> module() const;
    /// The catalog type of the block; empty without the block or its definition.
    QString blockType() const;

    /// An edited value, else the block's attribute, else the default; writing only edits.
    TextBinding attributeBinding(const std::string& key, const QString& fallback);
    /// NO_VALUE read as "true" in any case; on writes "True", off the empty text.
    FlagBinding noValueBinding();

    /// Fills the state from the block; nothing when it is gone.
    void load();
    /// The action of "OK": write-back, one undo step, close.
    void save();
    /// Writes the state into the block, in order; the caller takes the undo snapshot.
    void writeBack(const QvnModule& module);

    /// Names trimmed, empty ones dropped, repeats numbered from 2.
    static std::vector<MacroPin> normalizedMacroPins(const std::vector<MacroPin>& pins);

private:
    void build();
    /// The sections of the block's type over the sheet's state and the block as it is now.
    QWidget* makeForm();

    QvnDocument& m_document;
    std::int64_t m_moduleID;
    ModuleConfigState m_state;
    QWidget* m_form = nullptr;
};

} // namespace tarvik
