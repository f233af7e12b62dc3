#include "interchange/KalmetImporter.h"

#include "ai/PlanText.h"
#include "interchange/DfmError.h"
#include "interchange/DfmReader.h"
#include "interchange/DfmSizeError.h"
#include "interchange/KalmetConverter.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneSignals.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace tarvik {

namespace {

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

KalmetImporter::Result unreadable(const std::string& reason) {
    return {std::nullopt,
            {{"Soubor ze Kalmeta se nepodařilo přečíst: " + reason + "."}, 0, 0, true},
            false};
}

KalmetImporter::Result convertForm(std::string_view text, const std::vector<KalmetSignal>& table,
                                   const std::vector<OrvaneSignal>& offered,
                                   const KalmetImporter::Progress& progress) {
    DfmObject::Ptr root;
    try {
        root = DfmReader::parse(text);
    } catch (const DfmSizeError& error) {
        return unreadable("je příliš rozsáhlý (víc než " + std::to_string(error.limit()) +
                          " objektů, vlastností a hodnot)");
    } catch (const DfmError& error) {
        return unreadable(error.describe());
    }
    KalmetImporter::Converter converter(table, KalmetSignals::bindings(table, offered), progress,
                                        KalmetImporter::Converter::work(*root));
    const auto document = converter.convert(*root);
    KalmetImporter::Result result{std::nullopt, converter.report(), !document};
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
    try {
        return convertForm(text, table, offered, progress);
    } catch (const std::bad_alloc&) {
        // The parts of a file are bounded, yet the memory left to the program may be less: the
        // import then fails as for an unreadable file, and the program with its other windows
        // and their unsaved work goes on.
        return unreadable("na jeho převod nezbývá dost paměti");
    }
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
