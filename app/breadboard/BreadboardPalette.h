#pragma once

#include "breadboard/ComponentKind.h"

#include <QString>
#include <QWidget>

#include <map>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace tarvik {

class BreadboardObserver;

/// The parts palette beside the breadboard: one tile per kind to choose the tool with, and,
/// while a tool is active, a banner saying which hole to click next with a cancel button.
class BreadboardPalette : public QWidget {
    Q_OBJECT

public:
    explicit BreadboardPalette(BreadboardObserver& observer, QWidget* parent = nullptr);

    /// "Vyber 2. dírku – báze": the next hole to click for the kind, `chosen` holes in.
    static QString placementHint(ComponentKind kind, int chosen);

    QToolButton* tile(ComponentKind kind) const { return m_tiles.at(kind); }
    QFrame* banner() const { return m_banner; }
    QLabel* bannerText() const { return m_hint; }
    QPushButton* cancel() const { return m_cancel; }

private:
    void selectTool(ComponentKind kind);
    void refresh();

    BreadboardObserver& m_observer;
    std::map<ComponentKind, QToolButton*> m_tiles;
    QFrame* m_banner = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tarvik
