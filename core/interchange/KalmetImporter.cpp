#include "interchange/KalmetImporter.h"

#include "interchange/DfmError.h"
#include "interchange/DfmReader.h"
#include "interchange/KalmetConverter.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneSignals.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace tarvik {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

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
    std::vector<std::optional<std::string>> labels;
    std::vector<std::string> names;
    labels.reserve(offered.size());
    names.reserve(offered.size());
    for (const OrvaneSignal& signal : offered) {
        labels.push_back(signal.label ? std::optional(lowered(*signal.label)) : std::nullopt);
        names.push_back(lowered(signal.name));
    }
    std::map<std::int64_t, OrvaneBinding> out;
    for (const KalmetSignal& signal : table) {
        const std::string name = lowered(signal.name);
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < offered.size() && !match; ++i) {
            if (labels[i] == name) {
                match = i;
            }
        }
        for (std::size_t i = 0; i < offered.size() && !match; ++i) {
            if (names[i] == name) {
                match = i;
            }
        }
        if (match) {
            out.insert_or_assign(signal.id, offered[*match].binding);
        }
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
        return {std::nullopt,
                {{"Soubor ze Kalmeta se nepodařilo přečíst: " + error.describe() + "."}, 0, 0,
                 true},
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
