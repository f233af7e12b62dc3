/*
 * Offers the project's macros in a list and inserts a block calling the picked one at the page and
 * point handed over at construction. The constructor fills the list from offeredMacros() and
 * sizesText(). The list's current row sets the selection, and the selection decides whether OK is
 * enabled. OK and a double click both end in place(), which snapshots the project tree, adds the
 * block, registers the undo step, reports the new ID and closes the dialog.
 */
#include "sheets/SelectMacroSheet.h"

#include "catalog/BlockCatalog.h"
#include "macros/CustomBlock.h"
#include "shell/QvnDocument.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Rounds to the nearest multiple of step, halves going away from zero. With step 7, 24 becomes 21
// (3.43 rounds to 3) and 25 becomes 28 (3.57 rounds to 4); step 1 just rounds to whole units. The
// step must not be 0, which the constructor ensures by raising smaller values to 1.
std::int64_t snapped(double value, int step) {
    return static_cast<std::int64_t>(std::round(value / step)) * step;
}

} // namespace

SelectMacroSheet::SelectMacroSheet(QvnDocument& document, MacroPlacement placement,
                                   std::function<void(std::int64_t)> onPlaced, int gridStep,
                                   QWidget* parent)
    : QDialog(parent), m_document(document), m_placement(std::move(placement)),
      m_onPlaced(std::move(onPlaced)), m_gridStep(std::max(gridStep, 1)) {
    setWindowTitle(QStringLiteral("Vybrat makro"));
    setFixedWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Dostupná makra:"));
    QFont headline = heading->font();
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    layout->addWidget(heading);

    const QStringList macros = offeredMacros(document);
    if (macros.isEmpty()) {
        auto* none = new QLabel(QStringLiteral(
            "Projekt zatím nemá žádné makro.\n\nMakro vytvoříš novým listem, jehož název začíná "
            "hvězdičkou (např. *Makro). Na něj vlož bloky Macro IO – první definuje vstupy, "
            "druhý parametry a třetí výstupy makra – a mezi ně funkční bloky."));
        none->setWordWrap(true);
        none->setObjectName(QStringLiteral("noMacros"));
        none->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(none);
    } else {
        m_list = new QListWidget;
        m_list->setMinimumHeight(160);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        for (const QString& macro : macros) {
            auto* item = new QListWidgetItem(m_list);
            // The item has no text of its own, since a widget draws the row. The name kept here is
            // what both handlers read back.
            item->setData(Qt::UserRole, macro);
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(6, 2, 6, 2);
            auto* name = new QLabel(macro);
            // Otherwise the label would guess the format and could render a name that looks like
            // markup as rich text.
            name->setTextFormat(Qt::PlainText);
            line->addWidget(name, 1);
            auto* sizes = new QLabel(sizesText(document, macro));
            sizes->setForegroundRole(QPalette::PlaceholderText);
            line->addWidget(sizes);
            // The list does not measure item widgets, so the row's size has to be handed to it.
            item->setSizeHint(row->sizeHint());
            m_list->setItemWidget(item, row);
        }
        layout->addWidget(m_list);
        // The item is null when no row is current; that clears the selection and disables OK.
        connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            m_selected = item ? std::optional(item->data(Qt::UserRole).toString()) : std::nullopt;
            m_ok->setEnabled(m_selected.has_value());
        });
        connect(m_list, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { place(item->data(Qt::UserRole).toString()); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"));
    m_ok = new QPushButton(QStringLiteral("OK"));
    // Buttons in a dialog are auto-default, so a focused cancel button would otherwise take over
    // Enter from OK.
    cancel->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_selected) {
            place(*m_selected);
        }
    });
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    // The first row is selected only here because the handler above uses m_ok, which is null until
    // the buttons exist. This call also fills m_selected.
    if (m_list != nullptr) {
        m_list->setCurrentRow(0);
    }
    // Without a list no handler has run, so OK has to be disabled here.
    m_ok->setEnabled(m_selected.has_value());
}

// Drops each macro name that is also a code block and keeps the project's order for the rest.
QStringList SelectMacroSheet::offeredMacros(QvnDocument& document) {
    QvnProject& project = document.project();
    const std::vector<std::string> code = CustomBlock::codeBlockNames(project);
    QStringList offered;
    for (const std::string& name : project.macroNames()) {
        if (std::find(code.begin(), code.end(), name) == code.end()) {
            offered.append(QString::fromStdString(name));
        }
    }
    return offered;
}

QString SelectMacroSheet::sizesText(QvnDocument& document, const QString& macro) {
    const MacroInterface pins =
        document.project().macroPins(macro.toStdString(), BlockCatalog::shared());
    return QStringLiteral("%1 vst. · %2 par. · %3 výst.")
        .arg(pins.inputs.size())
        .arg(pins.params.size())
        .arg(pins.outputs.size());
}

void SelectMacroSheet::place(const QString& macro) {
    QvnProject& project = m_document.project();
    // The copy must be taken before the block is added, as it is the state the undo step returns
    // to.
    XmlNodePtr before = project.root()->copy();
    const PagePoint at{snapped(m_placement.point.x(), m_gridStep),
                       snapped(m_placement.point.y(), m_gridStep)};
    const std::optional<QvnModule> block = project.addMacroBlock(
        macro.toStdString(), m_placement.page.toStdString(), at, BlockCatalog::shared());
    m_document.registerUndo(std::move(before), QStringLiteral("Vložit makro ") + macro);
    // The callback may be unset and the block may be absent; the sheet closes in either case. A
    // block without an ID attribute is reported as 0.
    if (block && m_onPlaced) {
        m_onPlaced(block->node->intAttribute("ID").value_or(0));
    }
    accept();
}

} // namespace tarvik
