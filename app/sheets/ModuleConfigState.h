#pragma once

#include "project/MacroPin.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

/// What the block configuration sheet edits, kept apart from the block until "OK".
struct ModuleConfigState {
    QString name;
    /// Attributes the user edited, by name: an overlay over the block's own.
    std::map<std::string, QString> attrs;
    int inputCount = 2;
    int pointCount = 3;
    std::vector<MacroPin> macroPins;
    /// Optional pins on or off, by their option attribute.
    std::map<std::string, bool> optionalOn;
    int rows = 1;
    int cols = 1;
    /// Board channels of an 8xDI or 8xDO block.
    std::set<int> digitalPins;
    /// The board pin of each channel of an 8xAI block; none = not connected.
    std::vector<std::optional<int>> analogPins;
    /// THREAD_ID counted from 1; 0 = none chosen.
    int thread = 0;
};

/// A text the sheet's controls read and write.
struct TextBinding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

/// A flag the sheet's controls read and write.
struct FlagBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

} // namespace tarvik
