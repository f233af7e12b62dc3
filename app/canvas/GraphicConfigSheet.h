#pragma once

#include "canvas/GraphicSettings.h"
#include "project/QvnModule.h"
#include "project/XmlNode.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QFormLayout;
class QTabWidget;

namespace tarvik {

class BlockCatalog;
class QvnDocument;
class QvnProject;

/// The sheet in which the user edits one drawing object: outline, fill and pin bindings of a
/// rectangle or ellipse, text and font of a text, caption, font, mode and pin binding of a
/// button. It loads the object once and on OK writes what the user changed as one undo step
/// "Vlastnosti objektu" (also when the object is gone by then). Button commands are stored
/// here, never run.
class GraphicConfigSheet : public QDialog {
    Q_OBJECT

public:
    /// The catalog names the input pins the pin pickers offer; it must outlive the sheet.
    GraphicConfigSheet(QvnDocument& document, std::int64_t index, const BlockCatalog& catalog,
                       QWidget* parent = nullptr);

    /// The object at that index of the project's drawing objects; nullptr when there is none.
    static XmlNodePtr graphic(QvnProject& project, std::int64_t index);
    /// The blocks on the object's page, by NAME in the order users read names (case ignored,
    /// digit runs by value), equal names in document order; empty without the object.
    static std::vector<QvnModule> pageModules(QvnProject& project, std::int64_t index);
    /// "Vlastnosti tlačítka", or "Vlastnosti objektu – " and the kind's name in lower case
    /// (a rectangle's for a missing object or an unknown kind).
    static QString title(const XmlNode* graphic);

    QTabWidget* tabs() const { return m_tabs; }
    /// The settings as edited so far.
    const GraphicSettings& settings() const { return m_settings; }
    /// The OK action's work, without closing.
    void commit();

private:
    void addPenTab();
    void addFillTab();
    void addBindingTab();
    void addTextTab();
    void addButtonTab();
    void addPinTab();
    void addFontControls(QFormLayout& form);
    /// The pickers "Blok" and "Pin" over two settings; the pin picker only while a block of
    /// the project is chosen.
    void addBlockPinPicker(QFormLayout& form, std::int64_t& module, std::int64_t& pin);
    void addRangeFields(QFormLayout& form);

    QvnDocument& m_document;
    std::int64_t m_index;
    const BlockCatalog& m_catalog;
    GraphicSettings m_loaded;
    GraphicSettings m_settings;
    QTabWidget* m_tabs;
};

} // namespace tarvik
