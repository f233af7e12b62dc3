#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace tarvik {

class QvnProject;

/// One block kept in "Moje bloky" under the user's account, as the account service lists it.
struct SavedBlock {
    QUuid id;
    QString name;
    /// "custom" for a custom block, "macro" for a macro.
    QString kind;
    /// The pin summary: input names, " → ", output names.
    QString summary;
    /// The board profile the block was made for.
    QString profile;
    /// Raised by every saved change.
    std::int64_t revision = 0;
    std::int64_t size = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const SavedBlock&) const = default;
};

/// The link of a project's macro to a saved block, kept in attributes of the macro page.
struct SavedBlockLink {
    QUuid id;
    std::int64_t revision = 0;
    QString hash;
    std::optional<QString> savedAs;

    /// The link of the macro page "*" + name; none without that page or a UUID in its
    /// TARVIK_LIB_ID.
    static std::optional<SavedBlockLink> read(QvnProject& project, const QString& macroName);
};

} // namespace tarvik
