#pragma once

#include "breadboard/ComponentKind.h"

#include <QWidget>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class BreadboardObserver;
class BreadboardPropertyBlock;

/// The selected part's or PLC cable's properties beside the breadboard. Its controls are built
/// when the selected item or its kind changes; every other model change updates their texts
/// and values in place, so the live tick neither resets an open control nor writes back. Every
/// edit looks its item up by id when it writes and does nothing once the item is gone.
class BreadboardPropertiesPanel : public QWidget {
    Q_OBJECT

public:
    explicit BreadboardPropertiesPanel(BreadboardObserver& observer, QWidget* parent = nullptr);

    QToolButton* closeButton() const { return m_close; }
    /// The part section's position line, the cable section's signal line, ...; nullptr while
    /// the section is not shown.
    QLabel* title() const { return m_title; }
    QLabel* position() const { return m_position; }
    QPushButton* left() const { return m_left; }
    QPushButton* right() const { return m_right; }
    QPushButton* remove() const { return m_remove; }
    QLabel* signal() const { return m_signal; }
    QLabel* plugged() const { return m_plugged; }
    QComboBox* colour() const { return m_colour; }
    BreadboardPropertyBlock* block() const { return m_block; }

private:
    /// What the section is built for: a part's id and kind, or a cable's id.
    struct Shown {
        std::string id;
        std::optional<ComponentKind> kind;
        bool operator==(const Shown&) const = default;
    };

    std::optional<Shown> shown() const;
    void follow();
    void rebuild();
    void buildPart(const std::string& id, ComponentKind kind);
    void buildCable(const std::string& id);
    void refresh();

    BreadboardObserver& m_observer;
    std::optional<Shown> m_shown;
    QVBoxLayout* m_section = nullptr;
    QWidget* m_body = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_position = nullptr;
    QPushButton* m_left = nullptr;
    QPushButton* m_right = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_signal = nullptr;
    QLabel* m_plugged = nullptr;
    QComboBox* m_colour = nullptr;
    BreadboardPropertyBlock* m_block = nullptr;
};

} // namespace tarvik
