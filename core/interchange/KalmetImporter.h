#pragma once

#include "interchange/KalmetSignal.h"
#include "interchange/OrvaneImportReport.h"
#include "visualisation/OrvaneBinding.h"
#include "visualisation/OrvaneSignal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class QvnProject;

namespace KalmetSignals {

/// Kalmet signal identifier to the offered signal of the same name: labels are compared first,
/// then names, both without letter case; a later signal with the same identifier wins.
std::map<std::int64_t, OrvaneBinding> bindings(const std::vector<KalmetSignal>& table,
                                               const std::vector<OrvaneSignal>& offered);

} // namespace KalmetSignals

/// Turns a Kalmet project (its form text and signal table) into a visualisation document.
namespace KalmetImporter {

/// Told how much of the form is converted (objects and the items of their lists and
/// collections); returns false to stop the import.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

/// What one conversion gives: the document's JSON text (none when nothing is to be stored),
/// the report, and whether it was stopped.
struct Result {
    std::optional<std::string> document;
    OrvaneImportReport report;
    bool cancelled = false;
};

/// The conversion alone, touching no project: the form text, the signal table and the signals
/// the target project offers. A document holding a number that is not finite is not given out;
/// a form of more parts than the reader takes, and memory running out, fail with a report line
/// as an unreadable form does.
Result convert(std::string_view text, const std::vector<KalmetSignal>& table,
               const std::vector<OrvaneSignal>& offered, const Progress& progress = {});

/// The signals of the project that the import binds to (the visualisation's offered signals).
std::vector<OrvaneSignal> offeredSignals(QvnProject& project);

/// Converts and stores the document in the project, replacing its visualisation; an unreadable
/// form or a document that cannot be stored leaves the project as it was. Never throws.
OrvaneImportReport importForms(std::string_view text, const std::vector<KalmetSignal>& table,
                               QvnProject& project);

} // namespace KalmetImporter

} // namespace tarvik
