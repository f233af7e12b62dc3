/*
 * Switches the application between light and dark colours and keeps the choice in the settings
 * store. choose() saves a choice and hands it to apply(), which resolves the system setting
 * through the desktop portal, ensures the Fusion style and installs a matching palette. The toggle
 * and its label and symbol judge by the palette in effect, not by the stored choice, so they also
 * work while the system decides. The menu reads the store instead, because it has to tell "system"
 * from an explicit light or dark.
 */
#include "shell/Appearance.h"

#include "settings/SettingsStore.h"

#include <QActionGroup>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <array>

namespace tarvik {

namespace {

// This order is also the order of the menu entries.
constexpr std::array<AppAppearance, 3> choices = {AppAppearance::system, AppAppearance::light,
                                                  AppAppearance::dark};
constexpr const char* appearanceKey = "appearance";

QString storedText(const SettingsStore& store) {
    return QString::fromStdString(store.stringValue(appearanceKey).value_or(""));
}

} // namespace

std::span<const AppAppearance> Appearance::all() {
    return choices;
}

// These texts are saved in the settings and serve as the data of the menu actions. Changing one
// would make choices saved earlier unrecognisable to fromRawValue().
QString Appearance::rawValue(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light:
        return QStringLiteral("light");
    case AppAppearance::dark:
        return QStringLiteral("dark");
    case AppAppearance::system:
        break;
    }
    return QStringLiteral("system");
}

QString Appearance::label(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light:
        return QStringLiteral("Světlý");
    case AppAppearance::dark:
        return QStringLiteral("Tmavý");
    case AppAppearance::system:
        break;
    }
    return QStringLiteral("Podle systému");
}

// The comparison is exact, so "Dark" with a capital letter gives no value.
std::optional<AppAppearance> Appearance::fromRawValue(const QString& text) {
    for (AppAppearance appearance : choices) {
        if (rawValue(appearance) == text) {
            return appearance;
        }
    }
    return std::nullopt;
}

// A text that names no choice counts as the system setting.
AppAppearance Appearance::stored(const SettingsStore& store) {
    const auto appearance = fromRawValue(storedText(store));
    return appearance.value_or(AppAppearance::system);
}

// Gives no value when there is no session bus, when the call fails or times out, and when the
// desktop states no preference. apply() then settles on light.
std::optional<bool> Appearance::systemPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Start-up waits for this answer; a desktop without the portal must not hold it up.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // A timeout or a missing service arrives as an error message, not as a null reply.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    QVariant value = reply.arguments().constFirst();
    // The portal's Read wraps the value in a variant inside the variant.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // The portal defines 1 as prefer dark and 2 as prefer light. Anything else, including 0 for no
    // preference, leaves the decision to the caller.
    if (!ok || (scheme != 1 && scheme != 2)) {
        return std::nullopt;
    }
    return scheme == 1;
}

QPalette Appearance::palette(bool dark) {
    if (!dark) {
        // The style is created only to be asked for its palette. The caller owns what the factory
        // returns, and the palette is a value of its own that outlives the deletion.
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        QPalette light = fusion->standardPalette();
        delete fusion;
        return light;
    }
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(232, 232, 235);
    const QColor disabledText(128, 128, 132);
    // Secondary texts stand on the window, on fields and on buttons and must read on all three.
    const QColor secondaryText(160, 160, 165);
    // Deep enough for white text on it to read.
    const QColor highlight(42, 98, 190);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(55, 55, 59));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 90, 90));
    palette.setColor(QPalette::Light, QColor(75, 75, 80));
    palette.setColor(QPalette::Midlight, QColor(62, 62, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 43));
    palette.setColor(QPalette::Dark, QColor(25, 25, 27));
    palette.setColor(QPalette::Shadow, QColor(10, 10, 10));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(100, 160, 255));
    palette.setColor(QPalette::LinkVisited, QColor(170, 130, 255));
    // Setting a role without a group covers all groups, the disabled one included. These overrides
    // therefore have to follow the general colours, or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

void Appearance::apply(AppAppearance appearance) {
    bool dark = appearance == AppAppearance::dark;
    if (appearance == AppAppearance::system) {
        dark = systemPrefersDark().value_or(false);
    }
    // Setting a style makes the application polish its widgets again, so this is skipped when
    // Fusion is already active. The palette is installed after the style so that it has the last
    // word.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    setApplicationPalette(palette(dark));
}

void Appearance::setApplicationPalette(const QPalette& palette) {
    QApplication::setPalette(palette);
    // The widgets are told later, in posted events; a picture taken right away must not find
    // the old colours.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    // A style sheet fixes the colours it names from the palette when it polishes a widget, and
    // the palettes of the widgets below it with them. Polishing again reads the new palette;
    // parents go first, so that their children inherit the new colours.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // findChildren() lists each widget before its own descendants but leaves out the starting
        // one, hence the prepend. Together this gives the parents-first order.
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* widget : widgets) {
            QStyle* style = widget->style();
            // The style sheet class is private to Qt, so it can be recognised only by its class
            // name.
            if (style->inherits("QStyleSheetStyle")) {
                style->unpolish(widget);
                style->polish(widget);
                widget->update();
            }
        }
    }
}

// Dark means that the window is darker than the text on it. For the dark palette above, the
// window's lightness is about 46 against about 233 for the text.
bool Appearance::effectiveIsDark() {
    const QPalette current = QApplication::palette();
    return current.color(QPalette::Window).lightness() <
           current.color(QPalette::WindowText).lightness();
}

void Appearance::choose(AppAppearance appearance, SettingsStore& store) {
    store.set(appearanceKey, rawValue(appearance).toStdString());
    apply(appearance);
}

// Stores an explicit light or dark, never "system". If the choice was "system" on a dark desktop,
// the result is a stored "light", and the application stops following the desktop.
void Appearance::toggle(SettingsStore& store) {
    choose(effectiveIsDark() ? AppAppearance::light : AppAppearance::dark, store);
}

// Names the mode that toggle() would switch to, not the current one; toggleSymbol() follows the
// same rule.
QString Appearance::toggleLabel() {
    return effectiveIsDark() ? QStringLiteral("Světlý režim") : QStringLiteral("Tmavý režim");
}

QString Appearance::toggleSymbol() {
    return effectiveIsDark() ? QStringLiteral("sun.max") : QStringLiteral("moon");
}

QString Appearance::toggleToolTip() {
    return QStringLiteral("Světlý / tmavý režim (Zobrazení ▸ Vzhled)");
}

// The actions keep a reference to the store, so it must outlive the menu.
QMenu* Appearance::createMenu(SettingsStore& store, QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("Vzhled"), parent);
    auto* group = new QActionGroup(menu);
    // A stored text that is none of the choices checks nothing.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto showStored = [menu, &store] {
        // A missing entry ticks the system choice, as stored() would resolve it, while an unknown
        // saved text ticks nothing.
        const QString chosen =
            store.value(appearanceKey) ? storedText(store) : rawValue(AppAppearance::system);
        for (QAction* action : menu->actions()) {
            action->setChecked(action->data().toString() == chosen);
        }
    };
    for (AppAppearance appearance : choices) {
        QAction* action = menu->addAction(label(appearance));
        action->setCheckable(true);
        action->setData(rawValue(appearance));
        group->addAction(action);
        // triggered fires on user activation but not on setChecked(), so updating the ticks does
        // not choose again.
        QObject::connect(action, &QAction::triggered, menu, [appearance, &store, showStored] {
            choose(appearance, store);
            // The optional exclusion lets a click on the ticked entry untick it; reading the store
            // again restores the tick.
            showStored();
        });
    }
    showStored();
    // The choice can also change outside this menu, for example through toggle(), so the ticks are
    // renewed at each opening.
    QObject::connect(menu, &QMenu::aboutToShow, menu, showStored);
    return menu;
}

} // namespace tarvik
