/*
 * Turns a compiled program's sizes into rows of used amount and limit, and lays those rows out as
 * a table with bars. rows takes the used amounts from the program and reads the limits through
 * profileLimit, where 0 stands for no usable limit. countsInBytes decides whether program sizes
 * appear in bytes or in two-byte words. table needs nothing but the finished rows, so the unit has
 * to be settled before it is called.
 */
#include "connection/CompileSummary.h"

#include "catalog/PlcProfiles.h"
#include "comm/LogoProfile.h"
#include "compiler/BlockAvailability.h"
#include "compiler/CompiledProgram.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>

#include <algorithm>
#include <charconv>

namespace tarvik::CompileSummary {

namespace {

// Converts a byte count to the unit shown: 7 bytes stay 7 when counting in bytes and become 3
// words otherwise, the odd byte dropped.
long long halved(std::size_t bytes, bool inBytes) {
    return inBytes ? static_cast<long long>(bytes) : static_cast<long long>(bytes / 2);
}

} // namespace

// The set is searched by canonical name, so an alias of a profile gets the same unit; the LOGO!
// check takes the name as given.
bool countsInBytes(const std::string& profile, const PlcProfiles& profiles) {
    const std::string canonical = profiles.canonicalName(profile);
    return BlockAvailability::ownFirmwareProfiles().contains(canonical) ||
           LogoProfile::isLogo(profile, profiles);
}

// The whole text must be one decimal number: "+512" gives 512, while "12k", "+-5", a lone "+" or a
// number too large for long long give 0. A negative number is returned as it is, and the callers
// treat everything below 1 as no limit.
long long profileLimit(std::string_view key, const std::string& profile,
                       const PlcProfiles& profiles) {
    const std::optional<std::string> value = profiles.value(key, profile);
    if (!value || value->empty()) {
        return 0;
    }
    std::string_view digits = *value;
    if (digits.front() == '+') {
        digits.remove_prefix(1); // from_chars takes a minus but no plus
    }
    long long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The empty check comes first because front() on an empty view is undefined; the end check
    // catches trailing characters, at which from_chars merely stops.
    if (digits.empty() || (value->front() == '+' && digits.front() == '-') ||
        error != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return number;
}

std::vector<Row> rows(const CompiledProgram& program, const std::string& profile,
                      const PlcProfiles& profiles) {
    const bool inBytes = countsInBytes(profile, profiles);
    const auto limit = [&](std::string_view key) { return profileLimit(key, profile, profiles); };
    // Limits are taken in the profile's own unit; only the used amounts are converted.
    const long long programLimit = limit("ProgramDataSize");
    std::vector<Row> result;
    result.push_back({inBytes ? QStringLiteral("Program (B)") : QStringLiteral("Program"),
                      halved(program.image.size(), inBytes), programLimit});
    for (std::size_t i = 0; i < program.threadBytes.size(); ++i) {
        if (program.threadBytes[i] <= 0) {
            continue;
        }
        // Numbers follow the position in threadBytes, so with an empty second thread the third is
        // still looked up as Thread3.
        const std::string n = std::to_string(i + 1);
        const std::string name =
            profiles.value("Thread" + n + "Name", profile).value_or("Thread" + n);
        const long long own = limit("Thread" + n + "ProgramSize");
        // A thread without a limit of its own is measured against that of the whole program.
        result.push_back({QStringLiteral("  ") + QString::fromStdString(name),
                          halved(static_cast<std::size_t>(program.threadBytes[i]), inBytes),
                          own < 1 ? programLimit : own});
    }
    result.push_back({QStringLiteral("Menu"), program.menuItems, limit("MenuItemCount")});
    result.push_back({QStringLiteral("RAM Int"), program.intWords, limit("IntRamDataSize")});
    result.push_back({QStringLiteral("RAM Long"), program.longCount, limit("LongRamDataSize")});
    result.push_back({QStringLiteral("RAM Float"), program.floatCount, limit("FloatRamDataSize")});
    // ROM sizes become counts of values, two bytes for an Int and four for a Long or Float,
    // whichever unit the program rows use.
    result.push_back({QStringLiteral("ROM Int"), static_cast<long long>(program.romInt.size() / 2),
                      limit("IntRomDataSize")});
    result.push_back({QStringLiteral("ROM Long"),
                      static_cast<long long>(program.romLong.size() / 4),
                      limit("LongRomDataSize")});
    result.push_back({QStringLiteral("ROM Float"),
                      static_cast<long long>(program.romFloat.size() / 4),
                      limit("FloatRomDataSize")});
    // The board's EEPROM size is shown; what a program keeps there is not counted.
    result.push_back({QStringLiteral("EEPROM"), 0, limit("EepromDataSize")});
    return result;
}

// The scroll area belongs to the parent; with a null parent the caller has to own it. The labels
// and bars are created without a parent and get one when the grid's layout takes them in.
QWidget* table(const std::vector<Row>& rows, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("compileSummary"));
    area->setMaximumHeight(300);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new QFrame;
    grid->setAutoFillBackground(true);
    grid->setBackgroundRole(QPalette::Base);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(5);
    QFont font = grid->font();
    font.setPointSize(12);
    QFont numbers = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    numbers.setPointSize(12);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        auto* label = new QLabel(row.label);
        label->setFont(font);
        // Thread names come from the profile, so plain text keeps one that looks like markup from
        // being rendered as such.
        label->setTextFormat(Qt::PlainText);
        // Without a limit only the used amount is shown, as "300" instead of "300 / 512".
        const QString amount = row.limit < 1 ? QString::number(row.used)
                                             : QString::number(row.used) + QStringLiteral(" / ") +
                                                   QString::number(row.limit);
        auto* value = new QLabel(amount);
        value->setFont(numbers);
        auto* bar = new QProgressBar;
        bar->setFixedWidth(180);
        bar->setTextVisible(false);
        // A progress bar counts in int: limits beyond it are scaled into its range.
        const long long total = row.limit >= 2 ? row.limit : 1;
        // QProgressBar ignores a value outside its range, so an overrun is cut to the total and
        // shows as a full bar.
        const long long shown = std::clamp(row.used, 0LL, total);
        // A limit of 4000000 gives a scale of 0.25: the range ends at 1000000, and 1000000 used
        // sets the bar to 250000.
        const double scale = total > 1000000 ? 1000000.0 / static_cast<double>(total) : 1.0;
        bar->setRange(0, static_cast<int>(static_cast<double>(total) * scale));
        bar->setValue(static_cast<int>(static_cast<double>(shown) * scale));
        if (row.over()) {
            QPalette red = value->palette();
            red.setColor(QPalette::WindowText, Qt::red);
            value->setPalette(red);
            QPalette tint = bar->palette();
            tint.setColor(QPalette::Highlight, Qt::red);
            bar->setPalette(tint);
        }
        layout->addWidget(label, r, 0, Qt::AlignLeft);
        layout->addWidget(value, r, 1, Qt::AlignLeft);
        layout->addWidget(bar, r, 2, Qt::AlignLeft);
    }
    // The area takes ownership of the grid here; the layout has to be installed before this call,
    // or the grid would not be visible.
    area->setWidget(grid);
    return area;
}

} // namespace tarvik::CompileSummary
