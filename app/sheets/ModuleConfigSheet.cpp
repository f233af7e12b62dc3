/*
 * Edits one block's settings in a working copy, m_state, and touches the project only when the
 * user confirms. load fills the copy from the block, and the form built by makeForm edits it,
 * partly through bindings that fall back to the document for attributes not yet edited. save takes
 * a snapshot of the project, lets writeBack transfer the copy, and registers a single undo step.
 * The block is looked up by its ID each time it is needed, so the sheet copes with a block that
 * has disappeared.
 */
#include "sheets/ModuleConfigSheet.h"

#include "ai/PlanBuilder.h"
#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "project/QvnProject.h"
#include "sheets/ConfigSections.h"
#include "shell/QvnDocument.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

constexpr int sheetWidth = 420;

// An emptied field reaches setAttribute as nullopt, not as an empty string.
std::optional<std::string> written(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional(value.toStdString());
}

} // namespace

ModuleConfigSheet::ModuleConfigSheet(QvnDocument& document, std::int64_t moduleID, QWidget* parent)
    : QDialog(parent), m_document(document), m_moduleID(moduleID) {
    // Has to come before build, so that m_state is filled when the form is made.
    load();
    build();
}

std::optional<QvnModule> ModuleConfigSheet::module() const {
    return m_document.project().module(m_moduleID);
}

// Empty when the block is gone or its GUID is not in the catalog; the type tests in writeBack then
// match nothing.
QString ModuleConfigSheet::blockType() const {
    const std::optional<QvnModule> block = module();
    if (!block) {
        return {};
    }
    const BlockDef* def = BlockCatalog::shared().block(block->guid());
    return def != nullptr ? QString::fromStdString(def->type) : QString();
}

// Reads the edited value first, then the block's attribute, then the fallback. An edit to an empty
// text still counts as an edit and hides the attribute. Both functions capture `this`, so a
// binding must not outlive the sheet.
TextBinding ModuleConfigSheet::attributeBinding(const std::string& key, const QString& fallback) {
    return {.get =
                [this, key, fallback] {
                    if (const auto edited = m_state.attrs.find(key);
                        edited != m_state.attrs.end()) {
                        return edited->second;
                    }
                    if (const std::optional<QvnModule> block = module()) {
                        if (const auto value = block->node->attribute(key)) {
                            return QString::fromStdString(*value);
                        }
                    }
                    return fallback;
                },
            .set = [this, key](const QString& value) { m_state.attrs[key] = value; }};
}

// Off is stored as an empty text, which writeBack turns into nullopt; on is stored as "True".
// Reading ignores case.
FlagBinding ModuleConfigSheet::noValueBinding() {
    TextBinding text = attributeBinding("NO_VALUE", QString());
    return {.get = [text] { return text.get().toLower() == QLatin1String("true"); },
            .set = [text](bool on) { text.set(on ? QStringLiteral("True") : QString()); }};
}

void ModuleConfigSheet::load() {
    const std::optional<QvnModule> block = module();
    if (!block) {
        return;
    }
    const BlockCatalog& catalog = BlockCatalog::shared();
    const XmlNode& node = *block->node;
    m_state.name = QString::fromStdString(node.attribute("NAME").value_or(""));
    // Blocks without a variable pin count get 2 here as a placeholder; writeBack asks for the
    // count again and skips them.
    m_state.inputCount = block->variablePinCount(catalog).value_or(2);
    m_state.pointCount = block->calibrationPointCount();
    m_state.macroPins = macroIOPins(*block);
    m_state.rows = static_cast<int>(node.intAttribute("ROW_COUNT").value_or(1));
    m_state.cols = static_cast<int>(node.intAttribute("COL_COUNT").value_or(1));
    const std::string type = blockType().toStdString();
    for (const OptionalPin& pin : QvnProject::optionalPins()) {
        // Only the options of this block's type enter the map, so writeBack sets no others.
        if (pin.blockType == type) {
            m_state.optionalOn[std::string(pin.attribute)] = block->optionFlag(pin.attribute);
        }
    }
    const auto digital = PlanBuilder::activePins(*block, catalog);
    // An empty set or vector also stands for a block without such pins, and writeBack leaves the
    // pins alone in that case.
    m_state.digitalPins =
        digital ? std::set<int>(digital->begin(), digital->end()) : std::set<int>{};
    m_state.analogPins = BoardPinout::analogPins(*block, catalog, m_document.project())
                             .value_or(std::vector<std::optional<int>>{});
    m_state.thread = static_cast<int>(node.intAttribute("THREAD_ID").value_or(0));
}

void ModuleConfigSheet::save() {
    const std::optional<QvnModule> block = module();
    if (!block) {
        // The block has gone from the project since the sheet opened, so there is nothing to write
        // and no undo step is made.
        reject();
        return;
    }
    // Read before writeBack, so the undo text carries the name the block had before a rename.
    const QString action = QStringLiteral("Konfigurace ") +
                           QString::fromStdString(block->node->attribute("NAME").value_or(""));
    // writeBack changes the tree in place, so the snapshot has to be taken before it.
    XmlNodePtr before = m_document.project().root()->copy();
    writeBack(*block);
    // Also when nothing changed: every "OK" is one step the user can see in the undo menu.
    m_document.registerUndo(std::move(before), action);
    accept();
}

// Most parts compare with the block first and write only a difference. Names, edited attributes,
// calibration points and pin options are set without a comparison.
void ModuleConfigSheet::writeBack(const QvnModule& module) {
    QvnProject& project = m_document.project();
    const BlockCatalog& catalog = BlockCatalog::shared();
    XmlNode& node = *module.node;
    const std::string type = blockType().toStdString();

    // An emptied name field keeps the old name.
    if (!m_state.name.isEmpty()) {
        node.setAttribute(m_state.name.toStdString(), "NAME");
    }
    // load reads a missing THREAD_ID as 0, and 0 is not written, so a block without the attribute
    // does not gain one by being confirmed.
    if (m_state.thread > 0 && node.intAttribute("THREAD_ID") != m_state.thread) {
        node.setAttribute(std::to_string(m_state.thread), "THREAD_ID");
    }
    // load does not fill this map, so attributes the user left alone are not rewritten here.
    for (const auto& [key, value] : m_state.attrs) {
        node.setAttribute(written(value), key);
    }
    if (const auto count = module.variablePinCount(catalog);
        count && *count != m_state.inputCount) {
        project.setInputCount(module, m_state.inputCount, catalog);
    }
    if (type == "CalibTransf") {
        project.setCalibrationPoints(module, m_state.pointCount);
    }
    // A missing size counts as 1, as it does in load, so confirming an untouched block does not
    // resize it.
    if (type.starts_with("Q7NW") && type.ends_with("Mtx") &&
        (node.intAttribute("ROW_COUNT").value_or(1) != m_state.rows ||
         node.intAttribute("COL_COUNT").value_or(1) != m_state.cols)) {
        project.setMatrixSize(module, m_state.rows, m_state.cols);
    }
    for (const auto& [attribute, on] : m_state.optionalOn) {
        project.setPinOption(module, attribute, on, catalog);
    }
    if (!m_state.analogPins.empty() &&
        BoardPinout::analogPins(module, catalog, project) != m_state.analogPins) {
        BoardPinout::setAnalogPins(module, m_state.analogPins, project);
    }
    // An empty set is not written: with no pin chosen, the block keeps the active pins it has.
    if (const auto active = PlanBuilder::activePins(module, catalog);
        active && !m_state.digitalPins.empty() &&
        std::set<int>(active->begin(), active->end()) != m_state.digitalPins) {
        PlanBuilder::setActivePins(module, m_state.digitalPins, catalog, project);
    }
    if (type == "Macro IO") {
        // Names are cleaned before the comparison, so a difference in surrounding spaces alone
        // does not count as a change.
        const std::vector<MacroPin> pins = normalizedMacroPins(m_state.macroPins);
        if (pins != macroIOPins(module)) {
            project.setMacroIOPins(pins, module, catalog);
        }
    }
}

// Drops pins with blank names and makes the rest unique, with earlier pins keeping their names.
// "A", " A " and "A" become A, A2 and A3; "A", "A" and "A2" become A, A2 and A22, because the
// second pin has already taken A2.
std::vector<MacroPin> ModuleConfigSheet::normalizedMacroPins(const std::vector<MacroPin>& pins) {
    std::vector<MacroPin> result;
    std::set<QString> used;
    for (const MacroPin& pin : pins) {
        const QString trimmed = QString::fromStdString(pin.name).trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        QString name = trimmed;
        for (int n = 2; used.contains(name); ++n) {
            name = trimmed + QString::number(n);
        }
        used.insert(name);
        result.push_back({name.toStdString(), pin.type, pin.origin});
    }
    return result;
}

// Overwrites m_form without deleting the form it pointed to; a caller that replaces a form must
// keep the old pointer.
QWidget* ModuleConfigSheet::makeForm() {
    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(16, 16, 16, 8);
    form->setSpacing(10);
    ConfigSections::addAll(*this, *form);
    return m_form;
}

void ModuleConfigSheet::build() {
    setWindowTitle(QStringLiteral("Konfigurace"));
    setFixedWidth(sheetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeForm());
    // The form shows the block as it is now: what the user has not edited follows the document.
    connect(&m_document, &QvnDocument::revisionChanged, this, [this, layout] {
        // Saved first because makeForm overwrites m_form. replaceWidget returns the old layout
        // item, which the caller owns, and leaves the old widget alive, so each needs its own
        // delete.
        QWidget* old = m_form;
        delete layout->replaceWidget(old, makeForm());
        delete old;
    });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setObjectName(QStringLiteral("ok"));
    // Keeps Enter on OK even when the focus is on this button.
    cancel->setAutoDefault(false);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ModuleConfigSheet::save);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

} // namespace tarvik
