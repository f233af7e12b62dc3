#pragma once

// The drives of the Kalmet interchange's fuzz targets, shared with the test that replays their
// kept inputs.

#include "interchange/DfmError.h"
#include "interchange/DfmReader.h"
#include "interchange/DfmWriter.h"
#include "interchange/KalmetImporter.h"
#include "interchange/KalmetSignals.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace tarvik::fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

/// Whether the writer's text of the tree reads back as the same tree: not for objects without
/// a name, nor for doubles that are not finite (both read back differently by design).
inline bool writesBackEqual(const DfmObject& object) {
    const auto finite = [](const DfmValue& value, auto& self) -> bool {
        if (const auto* real = value.as<double>()) {
            return std::isfinite(*real);
        }
        if (const auto* list = value.as<DfmValue::List>()) {
            for (const DfmValue& item : *list) {
                if (!self(item, self)) {
                    return false;
                }
            }
        }
        if (const auto* collection = value.as<DfmValue::Collection>()) {
            for (const DfmProperties& item : *collection) {
                for (const auto& entry : item) {
                    if (!self(entry.second, self)) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    if (object.name.empty()) {
        return false;
    }
    for (const auto& entry : object.properties) {
        if (!finite(entry.second, finite)) {
            return false;
        }
    }
    for (const auto& child : object.children) {
        if (!writesBackEqual(*child)) {
            return false;
        }
    }
    return true;
}

/// Any bytes read as form text give a tree or a DfmError, nothing else; a tree writes and
/// reads back equal.
inline void dfmReader(const std::uint8_t* data, std::size_t size) {
    DfmObject::Ptr root;
    try {
        root = DfmReader::parse(DfmReader::text(std::span(data, size)));
    } catch (const DfmError& error) {
        require(error.line() >= 1);
        return;
    }
    if (writesBackEqual(*root)) {
        const auto back = DfmReader::parse(DfmWriter::write(*root, "object"));
        require(DfmObject::sameTree(*root, *back));
    }
}

/// Any bytes read as a dBASE table give signals or the one rejection.
inline void kalmetDbf(const std::uint8_t* data, std::size_t size) {
    try {
        KalmetSignals::parseDbf(std::span(data, size));
    } catch (const KalmetSignalsError&) {
    }
}

/// Any bytes read as a CSV table give signals or the one rejection.
inline void kalmetCsv(const std::uint8_t* data, std::size_t size) {
    try {
        KalmetSignals::parseCsv(std::span(data, size));
    } catch (const KalmetSignalsError&) {
    }
}

/// Any bytes imported give a report; a document that is given out is JSON with finite numbers.
inline void kalmetImport(const std::uint8_t* data, std::size_t size) {
    static const std::vector<KalmetSignal> table = {{1, "Teplota", "Hala", 0.1, 0.0, 2},
                                                    {2, "Motor", "", 1.0, 0.0, 2}};
    static const std::vector<OrvaneSignal> offered = {
        {OrvaneBinding(7, 0), "Teplota.Y", "Teplota", "Y", PinDataType::integer, true, "Teplota"},
        {OrvaneBinding(8, 1), "Motor.Q", "Motor", "Q", PinDataType::boolean, false, "Motor"}};
    const auto result =
        KalmetImporter::convert(DfmReader::text(std::span(data, size)), table, offered);
    require(result.report.written && !result.cancelled);
    if (!result.document) {
        return;
    }
    const auto document = nlohmann::json::parse(*result.document, nullptr, false);
    require(document.is_object() && document["pages"].is_array() && !document["pages"].empty());
    std::vector<const nlohmann::json*> pending = {&document};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        require(!value->is_null());
        if (value->is_number_float()) {
            require(std::isfinite(value->get<double>()));
        }
        if (value->is_structured()) {
            for (const auto& item : *value) {
                pending.push_back(&item);
            }
        }
    }
}

} // namespace tarvik::fuzz
