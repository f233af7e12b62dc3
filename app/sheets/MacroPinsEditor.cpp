/*
 * Shows a caller's vector of pins as rows of widgets and edits that vector in place, with no copy
 * and no confirm step. Typing a name or picking a type writes straight into the pin and leaves the
 * rows alone, so the field keeps its focus. Moving, removing and adding change the order or the
 * count, so they end in rebuild, which discards the rows and makes new ones whose handlers carry
 * the new indices.
 */
#include "sheets/MacroPinsEditor.h"

#include "shell/SymbolIcon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

QToolButton* iconButton(const QString& symbol, const QString& name) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setAutoRaise(true);
    button->setObjectName(name);
    return button;
}

} // namespace

MacroPinsEditor::MacroPinsEditor(std::vector<MacroPin>& pins, QString prefix, QWidget* parent)
    : QWidget(parent), m_pins(pins), m_prefix(std::move(prefix)), m_rows(new QVBoxLayout) {
    setObjectName(QStringLiteral("macroPins"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_rows->setSpacing(6);
    layout->addLayout(m_rows);
    auto* addButton =
        new QPushButton(symbolIcon(QStringLiteral("plus")), QStringLiteral("Nový pin"));
    addButton->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, &MacroPinsEditor::add);
    layout->addWidget(addButton, 0, Qt::AlignLeft);
    rebuild();
}

// The first string of each pair is the code stored in MacroPin::type, and the second is just its
// label.
const std::vector<std::pair<QString, QString>>& MacroPinsEditor::typeChoices() {
    static const std::vector<std::pair<QString, QString>> choices{
        {QStringLiteral("1"), QStringLiteral("Bit")},
        {QStringLiteral("I"), QStringLiteral("Int")},
        {QStringLiteral("L"), QStringLiteral("Long")},
        {QStringLiteral("F"), QStringLiteral("Float")},
    };
    return choices;
}

// Index 0 has no pin above it and is ignored, as is an index outside the list.
void MacroPinsEditor::moveUp(int index) {
    if (index > 0 && index < static_cast<int>(m_pins.size())) {
        std::swap(m_pins[static_cast<std::size_t>(index)],
                  m_pins[static_cast<std::size_t>(index - 1)]);
        rebuild();
    }
}

void MacroPinsEditor::moveDown(int index) {
    // Moving a pin down is moving the next one up. With three pins, moveDown(1) swaps 2 and 1,
    // while moveDown(2) becomes moveUp(3) and fails the range check there.
    moveUp(index + 1);
}

void MacroPinsEditor::remove(int index) {
    if (index >= 0 && index < static_cast<int>(m_pins.size())) {
        m_pins.erase(m_pins.begin() + index);
        rebuild();
    }
}

void MacroPinsEditor::add() {
    const auto taken = [this](const std::string& name) {
        return std::any_of(m_pins.begin(), m_pins.end(),
                           [&name](const MacroPin& pin) { return pin.name == name; });
    };
    // Starts at the count plus one and skips names in use. With prefix "X" and pins X1 and X3, n
    // starts at 3, X3 is taken, and the new pin is X4.
    int n = static_cast<int>(m_pins.size()) + 1;
    while (taken((m_prefix + QString::number(n)).toStdString())) {
        ++n;
    }
    // The new element is built completely before push_back may reallocate, so reading back().type
    // here is valid. The first pin of an empty list gets type "1".
    m_pins.push_back({(m_prefix + QString::number(n)).toStdString(),
                      m_pins.empty() ? std::string("1") : m_pins.back().type, std::nullopt});
    rebuild();
}

void MacroPinsEditor::rebuild() {
    // takeAt hands over ownership of the layout item and returns null once the layout is empty,
    // which ends the loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater acts only after control returns to the event loop, so without hide the
            // old rows would stay visible among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // Frees the layout item alone; the widget it held is deleted separately.
        delete item;
    }
    if (m_pins.empty()) {
        auto* empty = new QLabel(QStringLiteral("Žádné piny – makro nemá tuto část rozhraní."));
        empty->setForegroundRole(QPalette::PlaceholderText);
        m_rows->addWidget(empty);
        return;
    }
    const int count = static_cast<int>(m_pins.size());
    for (int i = 0; i < count; ++i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("pin%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        // Looks the pin up by index on each use, because a stored reference would dangle once the
        // vector reallocates. The index stays right because the methods that reorder or resize the
        // list rebuild the rows.
        const auto pin = [this, i]() -> MacroPin& { return m_pins[static_cast<std::size_t>(i)]; };
        auto* name = new QLineEdit(QString::fromStdString(pin().name));
        name->setPlaceholderText(QStringLiteral("Název"));
        // textEdited fires for the user's typing and not for text set by code.
        connect(name, &QLineEdit::textEdited, this,
                [pin](const QString& text) { pin().name = text.toStdString(); });
        line->addWidget(name, 1);
        auto* type = new QComboBox;
        type->setFixedWidth(80);
        for (const auto& [code, label] : typeChoices()) {
            type->addItem(label, code);
        }
        // A type code that is not among the choices gives index -1: the box shows no choice and
        // the pin keeps its code until the user picks one.
        type->setCurrentIndex(type->findData(QString::fromStdString(pin().type)));
        // activated fires on a user's choice only, so filling and presetting the box writes
        // nothing.
        connect(type, &QComboBox::activated, this, [pin, type](int index) {
            pin().type = type->itemData(index).toString().toStdString();
        });
        line->addWidget(type);
        QToolButton* up = iconButton(QStringLiteral("chevron.up"), QStringLiteral("up"));
        QToolButton* down = iconButton(QStringLiteral("chevron.down"), QStringLiteral("down"));
        QToolButton* minus = iconButton(QStringLiteral("minus.circle"), QStringLiteral("remove"));
        minus->setToolTip(QStringLiteral("Smaž pin"));
        up->setEnabled(i > 0);
        down->setEnabled(i < count - 1);
        // The rows go by deleteLater, so a row may rebuild the list from its own button.
        connect(up, &QToolButton::clicked, this, [this, i] { moveUp(i); });
        connect(down, &QToolButton::clicked, this, [this, i] { moveDown(i); });
        connect(minus, &QToolButton::clicked, this, [this, i] { remove(i); });
        line->addWidget(up);
        line->addWidget(down);
        line->addWidget(minus);
        m_rows->addWidget(row);
    }
}

} // namespace tarvik
