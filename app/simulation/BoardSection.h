#pragma once

#include "simulator/VirtualBoard.h"

#include <QWidget>

namespace tarvik {

class VirtualBoardView;

/// What one section of the board row shows: it is made once and then redrawn in place from
/// each new snapshot, keeping no pin values of its own.
class BoardSectionContent : public QWidget {
    Q_OBJECT

public:
    explicit BoardSectionContent(VirtualBoardView& view, QWidget* parent = nullptr);

    /// Shows this snapshot; unchanged parts cost nothing.
    virtual void setSnapshot(const VirtualBoard::Snapshot& snapshot) = 0;

protected:
    VirtualBoardView& m_view;
};

/// The card around a section: its title in bold caption text over the content, on the
/// control background with a faint outline, at its ideal size.
class SectionCard : public QWidget {
    Q_OBJECT

public:
    /// An empty title shows none.
    SectionCard(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QWidget* content() const { return m_content; }

    /// The caption font the section titles use, bold.
    static QFont titleFont(const QWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QWidget* m_content;
};

} // namespace tarvik
