#include "interchange/KalmetImporter.h"

#include "ai/PlanText.h"
#include "interchange/DfmError.h"
#include "interchange/DfmReader.h"
#include "interchange/KalmetConverter.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneSignals.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace tarvik {

namespace {

std::size_t objectCount(const DfmObject& object) {
    std::size_t count = 1;
    for (const auto& child : object.children) {
        count += objectCount(*child);
    }
    return count;
}

// The JSON writer prints a number that is not finite as null, which would pass for a stored
// document; such a document is refused instead. Iterative, as documents may nest deeply.
bool allFinite(const nlohmann::json& document) {
    std::vector<const nlohmann::json*> pending = {&document};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        if (value->is_number_float() && !std::isfinite(value->get<double>())) {
            return false;
        }
        if (value->is_structured()) {
            for (const auto& item : *value) {
                pending.push_back(&item);
            }
        }
    }
    return true;
}

} // namespace

std::map<std::int64_t, OrvaneBinding>
KalmetSignals::bindings(const std::vector<KalmetSignal>& table,
                        const std::vector<OrvaneSignal>& offered) {
    // The first offered signal of each lower-cased label and name.
    std::unordered_map<std::string, std::size_t> labels;
    std::unordered_map<std::string, std::size_t> names;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        if (offered[i].label) {
            labels.emplace(PlanText::lowerCased(*offered[i].label), i);
        }
        names.emplace(PlanText::lowerCased(offered[i].name), i);
    }
    std::map<std::int64_t, OrvaneBinding> out;
    for (const KalmetSignal& signal : table) {
        const std::string name = PlanText::lowerCased(signal.name);
        auto match = labels.find(name);
        if (match == labels.end()) {
            match = names.find(name);
            if (match == names.end()) {
                continue;
            }
        }
        out.insert_or_assign(signal.id, offered[match->second].binding);
    }
    return out;
}

KalmetImporter::Result KalmetImporter::convert(std::string_view text,
                                               const std::vector<KalmetSignal>& table,
                                               const std::vector<OrvaneSignal>& offered,
                                               const Progress& progress) {
    DfmObject::Ptr root;
    try {
        root = DfmReader::parse(text);
    } catch (const DfmError& error) {
        return {
            std::nullopt,
            {{"Soubor ze Kalmeta se nepodařilo přečíst: " + error.describe() + "."}, 0, 0, true},
            false};
    }
    Converter converter(table, KalmetSignals::bindings(table, offered), progress,
                        objectCount(*root) - 1);
    const auto document = converter.convert(*root);
    Result result{std::nullopt, converter.report(), !document};
    if (!document) {
        return result;
    }
    if (!allFinite(*document)) {
        result.report.lines.push_back("Dokument vizualizace se nepodařilo uložit (obsahuje číslo, "
                                      "které není konečné), projekt zůstal beze změny.");
        return result;
    }
    try {
        result.document = document->dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is no UTF-8 cannot be written; nothing is stored.
    }
    return result;
}

std::vector<OrvaneSignal> KalmetImporter::offeredSignals(QvnProject& project) {
    return OrvaneSignals::signals(project);
}

OrvaneImportReport KalmetImporter::importForms(std::string_view text,
                                               const std::vector<KalmetSignal>& table,
                                               QvnProject& project) {
    Result result = convert(text, table, offeredSignals(project));
    if (result.document) {
        project.setOrvaneDocument(
            std::vector<std::uint8_t>(result.document->begin(), result.document->end()));
    }
    return std::move(result.report);
}

} // namespace tarvik
