/*
 * Lets the user filter, add, remove, duplicate and edit a project's constants in one dialog. The
 * selected ID, not a list row or a node, is the shared state: select stores it, then rebuilds the
 * list and the editor from it. The three changing actions follow one pattern: copy the tree,
 * change the project, register the undo step and select the result. A revision change from the
 * document refreshes the list alone and leaves the open editor in place.
 */
#include "sheets/ConstantsSheet.h"

#include "project/QvnProject.h"
#include "sheets/ConstantEditor.h"
#include "shell/QvnDocument.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Returns the first constant with the ID, or nullptr when the project has none, for instance after
// an undo removed it.
XmlNodePtr constantOf(QvnProject& project, std::int64_t id) {
    for (const XmlNodePtr& node : project.constantNodes()) {
        if (node->intAttribute("ID") == id) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

ConstantsSheet::ConstantsSheet(QvnDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document), m_list(new QListWidget),
      m_remove(new QPushButton(QStringLiteral("Odebrat"))),
      m_duplicate(new QPushButton(QStringLiteral("Duplikovat"))), m_editorArea(new QVBoxLayout) {
    setWindowTitle(QStringLiteral("Konstanty / parametry"));
    setFixedSize(720, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Konstanty / parametry"));
    QFont bold = title->font();
    bold.setBold(true);
    // The title scales with the dialog's font: a 10 point font gives 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    layout->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* left = new QVBoxLayout;
    auto* filter = new QLineEdit;
    filter->setPlaceholderText(QStringLiteral("Filtr"));
    filter->setObjectName(QStringLiteral("filter"));
    connect(filter, &QLineEdit::textChanged, this, &ConstantsSheet::setFilter);
    left->addWidget(filter);
    m_list->setMinimumHeight(280);
    left->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Přidat"));
    for (QPushButton* button : {add, m_remove, m_duplicate}) {
        // With autoDefault off here, pressing Return in the filter can't add, remove or duplicate
        // a constant; the default button is the closing one below.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(add, &QPushButton::clicked, this, &ConstantsSheet::addConstant);
    connect(m_remove, &QPushButton::clicked, this, &ConstantsSheet::removeSelected);
    connect(m_duplicate, &QPushButton::clicked, this, &ConstantsSheet::duplicateSelected);
    left->addLayout(buttons);
    auto* leftPanel = new QWidget;
    leftPanel->setFixedWidth(240);
    // Installing the layout gives the filter, the list and the buttons their parent, so leftPanel
    // owns them from here on.
    leftPanel->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    row->addWidget(leftPanel, 0, Qt::AlignTop);
    row->addLayout(m_editorArea, 1);
    layout->addLayout(row, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // A null current item is ignored, so losing the current row doesn't close the editor.
    // Otherwise the ID stored in the row leads back to select.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr) {
            select(item->data(Qt::UserRole).toLongLong());
        }
    });
    // Every edit, undo and redo shows in the list; the open editor keeps what is typed.
    connect(&m_document, &QvnDocument::revisionChanged, this, &ConstantsSheet::refreshList);
    refreshList();
    rebuildEditor();
}

void ConstantsSheet::select(std::optional<std::int64_t> id) {
    // Selecting the same ID again must not rebuild the editor, which would throw away text that is
    // typed but not applied.
    if (id == m_selected) {
        return;
    }
    m_selected = id;
    refreshList();
    rebuildEditor();
}

void ConstantsSheet::setFilter(const QString& filter) {
    m_filter = filter;
    refreshList();
}

void ConstantsSheet::refreshList() {
    // Clearing the list and setting the current row would otherwise emit currentItemChanged and
    // call select in the middle of the rebuild.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const XmlNodePtr& node : m_document.project().constantNodes()) {
        const QString name = QString::fromStdString(node->attribute("NAME").value_or(""));
        // An empty filter keeps every constant; otherwise the name must contain the filter text in
        // any case, so "temp" keeps "MaxTemp". A filtered-out selection still stays selected.
        if (!m_filter.isEmpty() && !name.contains(m_filter, Qt::CaseInsensitive)) {
            continue;
        }
        const std::int64_t id = node->intAttribute("ID").value_or(-1);
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, static_cast<qlonglong>(id));
        auto* rowWidget = new QWidget;
        auto* line = new QHBoxLayout(rowWidget);
        line->setContentsMargins(6, 2, 6, 2);
        auto* nameLabel = new QLabel(name);
        nameLabel->setTextFormat(Qt::PlainText);
        auto* valueLabel =
            new QLabel(QString::fromStdString(node->attribute("VALUE").value_or("")));
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setFont(digits);
        valueLabel->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(nameLabel, 1);
        line->addWidget(valueLabel);
        // An item doesn't take its height from the widget placed on it, so the size is passed on
        // explicitly.
        item->setSizeHint(rowWidget->sizeHint());
        m_list->setItemWidget(item, rowWidget);
        // Only the first row with the selected ID becomes current, which agrees with constantOf,
        // where the first match wins too.
        if (m_selected == id && m_list->currentItem() == nullptr) {
            m_list->setCurrentItem(item);
        }
    }
    // The buttons follow the selected ID and not the visible rows, so they stay enabled while the
    // filter hides the selected constant.
    m_remove->setEnabled(m_selected.has_value());
    m_duplicate->setEnabled(m_selected.has_value());
}

void ConstantsSheet::rebuildEditor() {
    if (m_editorContent != nullptr) {
        // deleteLater leaves the old widget alive until control returns to the event loop, so it
        // is hidden at once to keep it from showing beside its replacement.
        m_editorContent->hide();
        m_editorContent->deleteLater();
    }
    // Reset first, so that editor() gives nullptr whenever the placeholder label is shown, be it
    // for no selection or for an ID no longer found.
    m_editor = nullptr;
    const XmlNodePtr node =
        m_selected ? constantOf(m_document.project(), *m_selected) : XmlNodePtr();
    if (node) {
        m_editor = new ConstantEditor(m_document, node);
        m_editorContent = m_editor;
    } else {
        auto* none = new QLabel(QStringLiteral("Vyber konstantu"));
        none->setObjectName(QStringLiteral("noConstant"));
        none->setAlignment(Qt::AlignCenter);
        none->setForegroundRole(QPalette::PlaceholderText);
        m_editorContent = none;
    }
    m_editorArea->addWidget(m_editorContent);
}

void ConstantsSheet::addConstant() {
    QvnProject& project = m_document.project();
    XmlNodePtr before = project.root()->copy();
    const std::size_t count = project.constantNodes().size();
    // The default name takes its number from the current count: with three constants present, the
    // new one is called "Konstanta4".
    const QvnConstant added = project.addConstant("Konstanta" + std::to_string(count + 1), 2, "0");
    m_document.registerUndo(std::move(before), QStringLiteral("Přidat konstantu"));
    select(added.id());
}

void ConstantsSheet::removeSelected() {
    if (!m_selected) {
        return;
    }
    QvnProject& project = m_document.project();
    XmlNodePtr before = project.root()->copy();
    project.removeConstant(*m_selected);
    m_document.registerUndo(std::move(before), QStringLiteral("Odebrat konstantu"));
    // The removed ID must not stay selected; clearing it disables the two buttons and replaces the
    // editor with the placeholder.
    select(std::nullopt);
}

void ConstantsSheet::duplicateSelected() {
    if (!m_selected) {
        return;
    }
    QvnProject& project = m_document.project();
    XmlNodePtr before = project.root()->copy();
    const std::optional<QvnConstant> copy = project.duplicateConstant(*m_selected);
    m_document.registerUndo(std::move(before), QStringLiteral("Duplikovat konstantu"));
    // The copy becomes the selection, so the editor opens on it and not on the original. If no
    // copy was made, the selection is cleared.
    select(copy ? copy->id() : std::nullopt);
}

} // namespace tarvik
