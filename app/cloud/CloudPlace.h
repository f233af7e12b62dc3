#pragma once

#include <QString>

namespace tarvik {

/// A place of the cloud window's sidebar; equal by kind and, for a folder, by its path.
struct CloudPlace {
    enum class Kind { recent, all, favorites, sharedWithMe, trash, folder };
    Kind kind = Kind::all;
    /// The folder's path, levels separated by "/"; empty for the other kinds.
    QString path;

    static CloudPlace of(Kind kind) { return {kind, {}}; }
    static CloudPlace folder(QString path) { return {Kind::folder, std::move(path)}; }

    /// The sidebar row's title: a folder shows the last level of its path.
    QString title() const;
    /// The name of the row's symbol (symbolIcon).
    QString symbol() const;

    bool operator==(const CloudPlace&) const = default;
};

} // namespace tarvik
