/*
 * Builds the inspector row of one pin and moves its value between the document and a text field.
 * The constructor asks connectionIndex() whether the pin is wired and creates the field only when
 * it is not. refresh() fills the field through storedText(), and Return sends the typed text to
 * the document through commit(). The row looks the block up again on each access, by module ID and
 * pin index.
 */
#include "shell/PinRow.h"

#include "shell/EditorColors.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tarvik {

namespace {

bool isParameter(const ResolvedPin& pin) {
    return pin.kind == PinKind::parameter;
}

} // namespace

// Wired or not is decided here once; a row does not change its form when a wire is added or
// removed later, so it has to be built again.
PinRow::PinRow(QvnDocument& document, std::int64_t moduleID, const ResolvedPin& pin,
               const QString& boardPin, QWidget* parent)
    : QWidget(parent), m_document(document), m_moduleID(moduleID), m_pin(pin) {
    setToolTip(QString::fromStdString(pin.help));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(typeBadge(pin.type, this));
    row->addWidget(new QLabel(boardPin, this));
    row->addStretch(1);
    if (connectionIndex()) {
        auto* link = new QLabel(this);
        link->setPixmap(symbolIcon(QStringLiteral("link")).pixmap(11, 11));
        auto* text = new QLabel(QStringLiteral("připojeno"), this);
        QFont caption = text->font();
        caption.setPixelSize(10);
        text->setFont(caption);
        text->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(link);
        row->addWidget(text);
        // m_field stays null for a wired pin, which is why commit() and refresh() test it.
        return;
    }
    m_field = new QLineEdit(this);
    m_field->setAlignment(Qt::AlignRight);
    m_field->setFixedWidth(80);
    connect(m_field, &QLineEdit::returnPressed, this, &PinRow::commit);
    row->addWidget(m_field);
    refresh();
}

std::optional<std::size_t> PinRow::connectionIndex() const {
    QvnProject& project = m_document.project();
    const std::vector<QvnConnection> wires =
        isParameter(m_pin) ? project.paramConnections() : project.inputConnections();
    for (std::size_t i = 0; i < wires.size(); ++i) {
        // A wire without a module or pin ID counts as having 0 there, so one lacking only its pin
        // ID matches the pin with index 0.
        if (wires[i].inModuleID().value_or(0) == m_moduleID &&
            wires[i].inPinID().value_or(0) == m_pin.index) {
            return i;
        }
    }
    return std::nullopt;
}

QString PinRow::storedText() const {
    const auto module = m_document.project().module(m_moduleID);
    if (!module) {
        return {};
    }
    const std::vector<QvnPin> pins = isParameter(m_pin) ? module->paramPins() : module->inputPins();
    // The index comes from the resolved pin, while the block in the project may store fewer pins:
    // index 2 with two stored pins gives an empty text.
    if (m_pin.index < 0 || static_cast<std::size_t>(m_pin.index) >= pins.size()) {
        return {};
    }
    const QvnPin& stored = pins[static_cast<std::size_t>(m_pin.index)];
    return QString::fromStdString(QvnProject::displayValue(
        stored.value().value_or(""), stored.node->attribute("DISPLAY_FORMAT")));
}

void PinRow::commit() {
    if (m_field) {
        m_document.setPinValue(m_field->text(), m_moduleID,
                               isParameter(m_pin) ? PinRef::Side::parameter : PinRef::Side::input,
                               m_pin.index);
    }
}

// Text typed but not committed is lost here. Setting the text does not emit returnPressed, so this
// never leads back to commit().
void PinRow::refresh() {
    if (m_field) {
        m_field->setText(storedText());
    }
}

QLabel* PinRow::typeBadge(PinDataType type, QWidget* parent) {
    // Indexed by the number of the type, so the order and length of this table must match
    // PinDataType.
    static const char* const names[] = {"Bool", "Int", "Long", "Float", "Any"};
    auto* badge = new QLabel(QString::fromLatin1(names[static_cast<int>(type)]), parent);
    QFont font = badge->font();
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    badge->setFont(font);
    badge->setStyleSheet(QStringLiteral("color: white; background-color: %1; padding: 1px 5px; "
                                        "border-radius: 6px;")
                             .arg(EditorColors::pinTypeColor(type).name()));
    return badge;
}

} // namespace tarvik
