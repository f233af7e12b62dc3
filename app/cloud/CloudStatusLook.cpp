/*
 * Turns a project's sync state into the symbol, warning flag and tooltip drawn beside its name,
 * and picks the colour from the palette at painting time.
 */
#include "cloud/CloudStatusLook.h"

#include "cloud/CloudColors.h"

namespace tarvik {

CloudStatusLook CloudStatusLook::of(const std::optional<CloudLibrary::SyncState>& state) {
    using Kind = CloudLibrary::SyncState::Kind;
    switch (state ? state->kind : Kind::synced) {
    case Kind::synced:
        return {QStringLiteral("doc"), false, {}};
    case Kind::pending:
    case Kind::uploading:
        return {QStringLiteral("arrow.triangle.2.circlepath"), false, {}};
    case Kind::offline:
        return {QStringLiteral("icloud.slash"), false, {}};
    case Kind::problem:
        break;
    }
    // A missing state has already returned as synced, so state holds a value here.
    return {QStringLiteral("exclamationmark.icloud"), true, state->text};
}

QColor CloudStatusLook::color(const QPalette& palette) const {
    return warning ? cloudWarningColor() : palette.color(QPalette::PlaceholderText);
}

} // namespace tarvik
