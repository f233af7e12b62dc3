#pragma once

#include "catalog/ResolvedPins.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;

namespace tarvik {

class QvnDocument;

/// One input or parameter of the block in the inspector: its type badge, the board pin that
/// serves it, and its value; an unwired pin's value is edited in place and committed with
/// Return as one undo step, a wired pin says "připojeno".
class PinRow : public QWidget {
    Q_OBJECT

public:
    /// The row of a pin of the block `moduleID`; `boardPin` is the text naming its board pin.
    PinRow(QvnDocument& document, std::int64_t moduleID, const ResolvedPin& pin,
           const QString& boardPin, QWidget* parent = nullptr);

    /// The position of the first wire into this pin, among the wires into parameters for a
    /// parameter, else among those into inputs; none when unwired.
    std::optional<std::size_t> connectionIndex() const;
    /// The stored value as shown: hexadecimal for the format "0x"; empty without the pin.
    QString storedText() const;
    /// Stores the typed text (normalised) when it differs from the stored value.
    void commit();
    /// Replaces the field's text with the stored value.
    void refresh();
    /// The value field; nullptr for a wired pin.
    QLineEdit* field() const { return m_field; }

    /// The type's name on a capsule of the type's colour.
    static QLabel* typeBadge(PinDataType type, QWidget* parent);

private:
    QvnDocument& m_document;
    std::int64_t m_moduleID;
    ResolvedPin m_pin;
    QLineEdit* m_field = nullptr;
};

} // namespace tarvik
