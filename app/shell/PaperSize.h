#pragma once

#include <QString>

#include <array>

namespace tarvik {

class SettingsStore;

/// The paper of prints and PDF output, for every window; stored under "TarvikPaperSize" as
/// its title, read by the next print.
enum class PaperSize { a4, a4Extra, a3, a3Extra, a2 };

inline constexpr std::array<PaperSize, 5> allPaperSizes = {
    PaperSize::a4, PaperSize::a4Extra, PaperSize::a3, PaperSize::a3Extra, PaperSize::a2};

/// "A4", "A4 Extra", "A3", "A3 Extra", "A2": the title and the stored text.
QString paperSizeTitle(PaperSize size);
/// The stored size; A4 when nothing or an unknown text is stored.
PaperSize currentPaperSize(const SettingsStore& store);
void setCurrentPaperSize(SettingsStore& store, PaperSize size);

} // namespace tarvik
