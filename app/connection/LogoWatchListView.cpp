/*
 * Shows the controller's watch list as grid rows with an editor line below. Adding and removing
 * change a copy of the list and hand it to setWatch; the rows are not touched directly but rebuilt
 * when watchChanged arrives. New states only rewrite the value labels, which are matched to the
 * state's texts by the item id stored as their object name.
 */
#include "connection/LogoWatchListView.h"

#include "comm/LogoWatchItem.h"
#include "connection/LogoMonitorController.h"
#include "connection/TextStyles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// rebuildRows puts the value label in this column and updateValues looks for it there, so both
// have to use the same number.
constexpr int valueColumn = 2;

QLabel* monospacedLabel(const QString& text, bool semibold) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::monospaced(semibold));
    return label;
}

} // namespace

LogoWatchListView::LogoWatchListView(LogoMonitorController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_rows(new QWidget),
      m_grid(new QGridLayout(m_rows)), m_name(new QLineEdit), m_address(new QLineEdit),
      m_format(new QComboBox), m_bit(new QSpinBox),
      m_add(new QPushButton(QStringLiteral("Přidat"))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        TextStyles::label(QStringLiteral("Vlastní hodnoty z VM"), TextStyles::headline()));
    layout->addWidget(TextStyles::label(
        QStringLiteral("Hodnoty bloků, které program v LOGO! namapuje do VM (Parameter VM "
                       "mapping), třeba aktuální čas časovače."),
        TextStyles::caption(), true));

    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(4);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_rows);

    auto* editor = new QHBoxLayout;
    editor->setSpacing(8);
    m_name->setPlaceholderText(QStringLiteral("Název"));
    m_name->setFixedWidth(140);
    m_address->setPlaceholderText(QStringLiteral("Adresa VM (0–850)"));
    m_address->setFixedWidth(130);
    // Each entry carries its format as data. The other methods read that data and not the index,
    // so the order of the formats can change freely.
    for (LogoWatchItem::Format format : LogoWatchItem::allFormats()) {
        m_format->addItem(QString::fromStdString(LogoWatchItem::title(format)),
                          static_cast<int>(format));
    }
    m_format->setCurrentIndex(m_format->findData(static_cast<int>(LogoWatchItem::Format::Word)));
    m_format->setFixedWidth(200);
    // The bit's place within one byte.
    m_bit->setRange(0, 7);
    m_bit->setSingleStep(1);
    m_bit->setPrefix(QStringLiteral("bit "));
    editor->addWidget(m_name);
    editor->addWidget(m_address);
    editor->addWidget(m_format);
    editor->addWidget(m_bit);
    editor->addWidget(m_add);
    editor->addStretch();
    layout->addLayout(editor);

    // textChanged, unlike textEdited, also fires when addWatchItem clears the field, and that
    // disables the add button again.
    connect(m_address, &QLineEdit::textChanged, this, &LogoWatchListView::updateEditor);
    connect(m_format, &QComboBox::currentIndexChanged, this, &LogoWatchListView::updateEditor);
    connect(m_add, &QPushButton::clicked, this, &LogoWatchListView::addWatchItem);
    connect(&m_controller, &LogoMonitorController::watchChanged, this,
            &LogoWatchListView::rebuildRows);
    connect(&m_controller, &LogoMonitorController::stateChanged, this,
            &LogoWatchListView::updateValues);
    rebuildRows();
    updateEditor();
}

// Takes a whole decimal number with an optional sign and blanks or tabs around it: " 12 " gives 12
// and "+5" gives 5, while "1 2", "0x10" and an empty text give none.
std::optional<std::int64_t> LogoWatchListView::parseAddress(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[ \\t]*([+-]?[0-9]+)[ \\t]*$"));
    const QRegularExpressionMatch match = decimal.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = match.captured(1).toLongLong(&ok);
    // Digits alone are not enough: a number too large for 64 bits passes the pattern but fails the
    // conversion, and gives none.
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

void LogoWatchListView::addWatchItem() {
    const std::optional<std::int64_t> address = parseAddress(m_address->text());
    // The add button is enabled for any number that parses, so the range is checked here. A
    // refused address leaves the list and both fields as they were.
    if (!address || *address < 0 || *address > lastAddress) {
        return;
    }
    std::vector<LogoWatchItem> list = m_controller.watch();
    // The bit is passed on for every format, with whatever the spin box holds, even while the box
    // is hidden.
    list.push_back(LogoWatchItem::make(
        m_name->text().toStdString(), static_cast<int>(*address), m_bit->value(),
        static_cast<LogoWatchItem::Format>(m_format->currentData().toInt())));
    m_controller.setWatch(std::move(list));
    m_name->clear();
    m_address->clear();
}

void LogoWatchListView::removeWatchItem(const std::string& id) {
    std::vector<LogoWatchItem> list = m_controller.watch();
    // Removal goes by id and not by row, so two entries with the same name and address stay
    // distinct. An unknown id leaves the list as it is.
    std::erase_if(list, [&id](const LogoWatchItem& item) { return item.id == id; });
    m_controller.setWatch(std::move(list));
}

void LogoWatchListView::rebuildRows() {
    // takeAt hands over the layout item only. Deleting that does not delete its widget, so the
    // widget goes first, while the item can still name it.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const LogoWatchItem& item : m_controller.watch()) {
        const QString name = QString::fromStdString(item.name);
        m_grid->addWidget(monospacedLabel(name.isEmpty() ? QStringLiteral("–") : name, false), row,
                          0);
        QLabel* address = monospacedLabel(QString::fromStdString(item.addressText()), false);
        address->setStyleSheet(QStringLiteral("color: gray"));
        m_grid->addWidget(address, row, 1);
        QLabel* value = monospacedLabel(QString(), true);
        // updateValues reads the id back from here to find this row's text in the state.
        value->setObjectName(QString::fromStdString(item.id));
        m_grid->addWidget(value, row, valueColumn);
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("⊖"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Odebrat"));
        // The id is captured by value, because `item` refers to the controller's list and the
        // button outlives this loop.
        connect(remove, &QToolButton::clicked, this, [this, id = item.id] { removeWatchItem(id); });
        m_grid->addWidget(remove, row, 3);
        ++row;
    }
    // Without entries the empty grid would still take up the layout's spacing.
    m_rows->setVisible(row > 0);
    // The new value labels are blank until this call; waiting for the next state would leave them
    // so.
    updateValues();
}

void LogoWatchListView::updateValues() {
    const LogoMonitor::State& state = m_controller.state();
    // The grid's row count does not shrink when rows are removed. After going from three entries
    // to one it is still 3, and the two empty rows have no cell and are skipped.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        QLayoutItem* cell = m_grid->itemAtPosition(row, valueColumn);
        auto* value = cell ? qobject_cast<QLabel*>(cell->widget()) : nullptr;
        if (value == nullptr) {
            continue;
        }
        if (!state.connected) {
            value->setText(QStringLiteral("–"));
            continue;
        }
        const auto found = state.watch.find(value->objectName().toStdString());
        // An ellipsis means connected but no text for this id yet, as with an entry just added;
        // the dash above means not connected.
        value->setText(found == state.watch.end() ? QStringLiteral("…")
                                                  : QString::fromStdString(found->second));
    }
}

// The bit box matters to the Bit format alone and is hidden for the others.
void LogoWatchListView::updateEditor() {
    m_bit->setVisible(static_cast<LogoWatchItem::Format>(m_format->currentData().toInt()) ==
                      LogoWatchItem::Format::Bit);
    m_add->setEnabled(parseAddress(m_address->text()).has_value());
}

} // namespace tarvik
