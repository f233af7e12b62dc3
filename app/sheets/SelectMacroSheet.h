#pragma once

#include "shell/EditorTargets.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace tarvik {

class QvnDocument;

/// Asks which of the project's macros a dropped macro block calls, places that block at the
/// drop point as one undo step "Vložit makro " + name and reports the new block.
class SelectMacroSheet : public QDialog {
    Q_OBJECT

public:
    /// `gridStep` is 7 while blocks snap to the grid, else 1.
    SelectMacroSheet(QvnDocument& document, MacroPlacement placement,
                     std::function<void(std::int64_t)> onPlaced, int gridStep,
                     QWidget* parent = nullptr);

    /// The project's macros in page order, without the custom code blocks.
    static QStringList offeredMacros(QvnDocument& document);
    /// "2 vst. · 0 par. · 1 výst." for a macro's interface.
    static QString sizesText(QvnDocument& document, const QString& macro);

    const std::optional<QString>& selected() const { return m_selected; }
    QListWidget* list() const { return m_list; }
    /// Places the named macro and closes the sheet.
    void place(const QString& macro);

private:
    QvnDocument& m_document;
    MacroPlacement m_placement;
    std::function<void(std::int64_t)> m_onPlaced;
    int m_gridStep;
    std::optional<QString> m_selected;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace tarvik
