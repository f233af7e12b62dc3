#pragma once

#include <QByteArray>
#include <QJsonArray>

#include <optional>

namespace tarvik {

class QvnProject;

/// The stored form of a breadboard: the placed parts, the cables from board pins to holes, the
/// bench supply, the analog scale and the RC circuits. The parts, cables and circuits are kept
/// as the JSON records the breadboard writes; two layouts are equal when all five parts are.
struct BreadboardLayout {
    QJsonArray components;
    QJsonArray cables;
    int supplyIndex = 0;
    int scale = 0;
    QJsonArray circuits;

    bool operator==(const BreadboardLayout&) const = default;

    /// The JSON object text with its keys sorted.
    QByteArray toJson() const;
    /// None unless the text is a JSON object holding all five parts with their types.
    static std::optional<BreadboardLayout> fromJson(const QByteArray& text);
    /// The layout stored in the project's first TARVIK_BREADBOARD; none without one, without
    /// its text or when the text does not decode.
    static std::optional<BreadboardLayout> read(QvnProject& project);
};

} // namespace tarvik
