#pragma once

#include <QPalette>
#include <QString>

#include <optional>
#include <span>

class QMenu;
class QWidget;

namespace tarvik {

class SettingsStore;

/// The user's choice of appearance for every window, stored under "appearance".
enum class AppAppearance { system, light, dark };

/// Reading, storing and applying the appearance: the Fusion style with a light or a dark
/// palette of our own; "system" follows the desktop's colour-scheme preference where it can be
/// read, else light.
class Appearance {
public:
    /// The choices in menu order.
    static std::span<const AppAppearance> all();
    /// "system", "light", "dark".
    static QString rawValue(AppAppearance appearance);
    /// "Podle systému", "Světlý", "Tmavý".
    static QString label(AppAppearance appearance);
    /// Exactly one of the three raw values; none for any other text.
    static std::optional<AppAppearance> fromRawValue(const QString& text);

    /// The stored choice: "light" or "dark", anything else (or nothing) is system.
    static AppAppearance stored(const SettingsStore& store);
    /// Sets the style and palette of the whole application at once.
    static void apply(AppAppearance appearance);
    /// Makes the palette the whole application's, and every view reads its colours again,
    /// also those whose style sheets took them from the palette it was made in.
    static void setApplicationPalette(const QPalette& palette);
    /// Whether the application draws dark at this moment.
    static bool effectiveIsDark();
    /// The desktop's preference (freedesktop "color-scheme"); none when it cannot be read or
    /// states no preference.
    static std::optional<bool> systemPrefersDark();
    static QPalette palette(bool dark);

    /// The "Vzhled" picker: stores the raw value, then applies it.
    static void choose(AppAppearance appearance, SettingsStore& store);
    /// The toolbar button: flips what is drawn now (never stores "system").
    static void toggle(SettingsStore& store);
    /// The toolbar button's label and symbol for what is drawn now: "Světlý režim" with
    /// "sun.max" while dark, "Tmavý režim" with "moon" while light.
    static QString toggleLabel();
    static QString toggleSymbol();
    static QString toggleToolTip();

    /// A "Vzhled" submenu with one check item per choice; the stored choice is checked each
    /// time the menu opens (none for a stored text that is no choice). The store must outlive
    /// the menu.
    static QMenu* createMenu(SettingsStore& store, QWidget* parent);
};

} // namespace tarvik
