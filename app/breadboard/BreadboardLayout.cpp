/*
 * Converts a breadboard's stored form to and from compact JSON text and fetches it from a project.
 * Reading goes one way, from the project's bytes through the JSON parser to a strict check of five
 * keys, and ends either in a whole layout or in none. The records inside the three arrays pass
 * through unchecked.
 */
#include "breadboard/BreadboardLayout.h"

#include "project/QvnProject.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tarvik {

namespace {

// JSON numbers are doubles, and toInt falls back to 0 for a fraction or a value outside int. The
// comparison then fails: 2.5 gives 0 and so none, while 3.0 passes as 3.
std::optional<int> integer(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    const int whole = value.toInt();
    return number == whole ? std::optional<int>(whole) : std::nullopt;
}

} // namespace

QByteArray BreadboardLayout::toJson() const {
    // An object keeps its keys sorted, so equal layouts give equal texts.
    const QJsonObject object{{QStringLiteral("components"), components},
                             {QStringLiteral("cables"), cables},
                             {QStringLiteral("supplyIndex"), supplyIndex},
                             {QStringLiteral("scale"), scale},
                             {QStringLiteral("circuits"), circuits}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BreadboardLayout> BreadboardLayout::fromJson(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue components = object.value(QLatin1String("components"));
    const QJsonValue cables = object.value(QLatin1String("cables"));
    const QJsonValue circuits = object.value(QLatin1String("circuits"));
    const std::optional<int> supplyIndex = integer(object.value(QLatin1String("supplyIndex")));
    const std::optional<int> scale = integer(object.value(QLatin1String("scale")));
    // A missing key reads as an undefined value, which fails these tests just as a wrong type
    // does.
    if (!components.isArray() || !cables.isArray() || !circuits.isArray() || !supplyIndex ||
        !scale) {
        return std::nullopt;
    }
    return BreadboardLayout{components.toArray(), cables.toArray(), *supplyIndex, *scale,
                            circuits.toArray()};
}

std::optional<BreadboardLayout> BreadboardLayout::read(QvnProject& project) {
    const std::optional<std::vector<std::uint8_t>> stored = project.breadboardDocument();
    if (!stored) {
        return std::nullopt;
    }
    // An empty document becomes an empty text, which does not parse, so it also gives none.
    return fromJson(QByteArray(reinterpret_cast<const char*>(stored->data()),
                               static_cast<qsizetype>(stored->size())));
}

} // namespace tarvik
