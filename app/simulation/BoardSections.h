#pragma once

#include "simulator/VirtualBoard.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace tarvik {

class BoardSectionContent;
class VirtualBoardView;

/// The row of a board view: the board in its layout, one section per kind of peripheral the
/// program uses, and the breadboard card. Sections are kept while they stay and redrawn in
/// place; only a change of which sections show rebuilds the row.
class BoardSections : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        zariZez,
        cutebot,
        microbit,
        shieldCard,
        dioGrid,
        digitalInputs,
        digitalOutputs,
        analogInputs,
        analogOutputs,
        lcd,
        oled,
        tm1637,
        strips,
        encoders,
        sensors,
        servos,
        buzzer,
        breadboard,
    };

    explicit BoardSections(VirtualBoardView& view, QWidget* parent = nullptr);

    /// The sections this snapshot shows on the view's picture, in row order.
    static std::vector<Kind> choose(const VirtualBoard::Snapshot& snapshot,
                                    const VirtualBoardView& view);
    /// A section's title; empty for the boards and cards that carry none.
    static QString title(Kind kind);

    void show(const VirtualBoard::Snapshot& snapshot);
    /// Drops every section: the next snapshot builds the row afresh (a new picture).
    void clear();

    std::vector<Kind> kinds() const;
    /// The content of a shown section; none when it is not shown.
    QWidget* content(Kind kind) const;
    /// The card (or board) that stands in the row for a shown section.
    QWidget* item(Kind kind) const;

private:
    struct Entry {
        Kind kind;
        QWidget* item;
        BoardSectionContent* content;
    };

    Entry make(Kind kind);

    VirtualBoardView& m_view;
    QHBoxLayout* m_row;
    std::vector<Entry> m_entries;
};

} // namespace tarvik
