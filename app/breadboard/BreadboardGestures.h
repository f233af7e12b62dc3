#pragma once

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

class Breadboard;
struct BreadboardHole;
struct PlacedComponent;

/// The pointer editing of the breadboard surface: a press grabs a pin handle, a cable end or a
/// part body and every move drags it; a release that moved less than 4 points is a click,
/// which places parts and cables and selects; the hover marks the hole under the pointer.
/// Every change goes to the model. Positions are in surface points.
class BreadboardGestures {
public:
    static constexpr double pinGrabRadius = 14;
    static constexpr double bodyGrabRadius = 18;
    static constexpr double snapRadius = 16;
    static constexpr double hoverRadius = 14;
    static constexpr double clickThreshold = 4;

    explicit BreadboardGestures(Breadboard& board) : m_board(board) {}

    /// The alert sound for a module that does not fit; the application's beep unless replaced.
    std::function<void()> alert;

    /// The press and every move while the button is held.
    void dragChanged(QPointF location);
    /// The release, with the translation since the press.
    void dragEnded(QPointF location, QPointF translation);
    /// Inside the surface: the pointer's location; none when it left.
    void hoverChanged(std::optional<QPointF> location);

    const std::optional<std::string>& dragComponentID() const { return m_dragComponentID; }
    const std::optional<int>& dragPinNumber() const { return m_dragPinNumber; }
    const std::optional<std::string>& dragCableID() const { return m_dragCableID; }
    const std::optional<std::int64_t>& dragStartCol() const { return m_dragStartCol; }

private:
    void grab(QPointF p);
    void click(QPointF p);
    void place(const BreadboardHole& hole);
    /// The first part whose body midpoint lies within the body radius.
    const PlacedComponent* bodyAt(QPointF p) const;
    void selectPart(const std::string& id);

    Breadboard& m_board;
    std::optional<std::string> m_dragComponentID;
    std::optional<int> m_dragPinNumber;
    std::optional<std::string> m_dragCableID;
    std::optional<std::int64_t> m_dragStartCol;
};

} // namespace tarvik
