/*
 * Reads the start options once into a plain struct and carries them out on a project window. In
 * apply() the view settings go straight to EditorState, while the delayed actions become
 * single-shot timers bound to the context object. Those timers keep a reference to the services,
 * so the services must live at least as long as the context.
 */
#include "shell/StartOptions.h"

#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "shell/EditorState.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tarvik {

namespace {

// Keeps an absent setting apart from a given one, since apply() acts on the mere presence of a
// text option.
std::optional<QString> text(const SettingsStore& store, const char* key) {
    const auto value = store.stringValue(key);
    return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
}

// Timers take at most INT_MAX milliseconds (about 24 days).
std::chrono::milliseconds milliseconds(double seconds) {
    // The cap comes before the rounding, so even an infinite value stays in range for llround().
    // 1.5 seconds give 1500; 3000000 seconds would give 3000000000 and are cut to 2147483647.
    const double limited = std::min(seconds * 1000.0, 2147483647.0);
    return std::chrono::milliseconds(static_cast<long long>(std::llround(limited)));
}

} // namespace

StartOptions StartOptions::read(const SettingsStore& store) {
    StartOptions options;
    options.autoRun = store.boolValue("TarvikAutoRun");
    options.autoRunAfter = store.doubleValue("TarvikAutoRunAfter");
    options.showBoard = store.boolValue("TarvikShowBoard");
    options.showOrvane = store.boolValue("TarvikShowOrvane");
    options.openPanel = store.boolValue("TarvikOpenPanel");
    options.orvaneLan = store.boolValue("TarvikOrvaneLan");
    options.orvanePin = text(store, "TarvikOrvanePin");
    options.graphPreset = text(store, "TarvikGraphPreset");
    options.explain = text(store, "TarvikExplain");
    options.check = store.boolValue("TarvikCheck");
    options.zoom = store.doubleValue("TarvikZoom");
    return options;
}

void StartOptions::apply(EditorState& state, QvnProject& project, const QStringList& listedPages,
                         StartServices& services, QObject* context) const {
    // A page already chosen is kept. The explain option further down may still replace the one set
    // here.
    if (state.page().isEmpty() && !listedPages.isEmpty()) {
        state.setPage(listedPages.constFirst());
    }

    if (autoRun) {
        services.startSimulation();
    }
    // The unset value 0, negative numbers and NaN all fail this test. It does not depend on
    // autoRun: with both set, startSimulation() is called now and again after the delay.
    if (autoRunAfter > 0) {
        QTimer::singleShot(milliseconds(autoRunAfter), context,
                           [&services] { services.startSimulation(); });
    }
    if (showBoard) {
        state.setShowBoard(true);
    }
    if (showOrvane) {
        state.setShowOrvane(true);
    }
    // No option guards this call; it is made on every apply().
    services.autoStartScada();
    if (openPanel) {
        QTimer::singleShot(std::chrono::seconds(1), context,
                           [&services] { services.openPanelWindow(); });
    }
    if (orvaneLan) {
        // The PIN is copied into the lambda because this options object may be gone when the timer
        // fires.
        QTimer::singleShot(std::chrono::seconds(1), context,
                           [&services, pin = orvanePin] { services.startLanServer(pin); });
    }
    if (graphPreset) {
        state.setShowGraph(true);
        // The name is set before the request, so whoever reacts to the request finds the new
        // preset.
        state.setGraphPresetName(*graphPreset);
        state.requestGraphPreset();
    }
    if (explain) {
        const std::string name = explain->toStdString();
        // The first module whose NAME matches exactly wins. With no match neither the page nor the
        // explained block changes.
        for (const QvnModule& module : project.modules()) {
            if (module.node->attribute("NAME") == name) {
                state.setPage(QString::fromStdString(module.node->attribute("PAGE").value_or("")));
                state.setExplainBlock(ConfigTarget{module.node->intAttribute("ID").value_or(0)});
                break;
            }
        }
    }
    if (check) {
        state.setShowCheck(true);
    }
    // Only values in the zoom range can be reached again with the zoom steps; NaN fails the
    // comparison.
    if (zoom > 0) {
        state.setZoom(std::clamp(zoom, EditorState::minZoom, EditorState::maxZoom));
    }
}

// Port 8080 gives "ORVANE-LAN 8080" and a line break, so the reading process can take it as one
// whole line.
std::string StartOptions::lanPortLine(unsigned port) {
    return "ORVANE-LAN " + std::to_string(port) + "\n";
}

} // namespace tarvik
