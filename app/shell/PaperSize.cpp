/*
 * Turns paper sizes into titles and keeps the chosen size in the settings as its title. Reading
 * compares the stored text with each title in allPaperSizes, so a changed title or a size left out
 * of that list reads back as A4.
 */
#include "shell/PaperSize.h"

#include "settings/SettingsStore.h"

namespace tarvik {

namespace {

constexpr const char* storeKey = "TarvikPaperSize";

} // namespace

QString paperSizeTitle(PaperSize size) {
    switch (size) {
    case PaperSize::a4:
        return QStringLiteral("A4");
    case PaperSize::a4Extra:
        return QStringLiteral("A4 Extra");
    case PaperSize::a3:
        return QStringLiteral("A3");
    case PaperSize::a3Extra:
        return QStringLiteral("A3 Extra");
    case PaperSize::a2:
        return QStringLiteral("A2");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("A4");
}

PaperSize currentPaperSize(const SettingsStore& store) {
    const QString stored = QString::fromStdString(store.stringValue(storeKey).value_or(""));
    for (const PaperSize size : allPaperSizes) {
        if (paperSizeTitle(size) == stored) {
            return size;
        }
    }
    return PaperSize::a4;
}

void setCurrentPaperSize(SettingsStore& store, PaperSize size) {
    store.set(storeKey, paperSizeTitle(size).toStdString());
}

} // namespace tarvik
