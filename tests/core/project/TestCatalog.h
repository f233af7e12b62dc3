/*
 * Gives project-model tests a small fixed set of block definitions, held in memory behind the
 * CatalogView interface. The constructor builds the whole set, using the static helpers to turn
 * short argument lists into pin and block records, and the lookups then scan that set from the
 * front. What a lookup returns points into the vector held by the catalog, so it is valid only
 * while the catalog lives and that vector is left unchanged.
 */
#pragma once

#include "project/CatalogView.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

/// A handful of block definitions for project-model tests; GUIDs match in any letter case.
class TestCatalog : public CatalogView {
public:
    // Static, so a test can name a block without building a catalog. Since block() ignores letter
    // case, {a0000000-0000-0000-0000-000000000001} finds And as well.
    static constexpr const char* andGuid = "{A0000000-0000-0000-0000-000000000001}";
    static constexpr const char* divGuid = "{A0000000-0000-0000-0000-000000000002}";
    static constexpr const char* macroGuid = "{A0000000-0000-0000-0000-000000000003}";
    static constexpr const char* macroIOGuid = "{A0000000-0000-0000-0000-000000000004}";
    static constexpr const char* yesGuid = "{A0000000-0000-0000-0000-000000000005}";
    static constexpr const char* timerGuid = "{A0000000-0000-0000-0000-000000000006}";
    static constexpr const char* selectGuid = "{A0000000-0000-0000-0000-000000000007}";
    static constexpr const char* dateTimeGuid = "{A0000000-0000-0000-0000-000000000008}";

    // Lookups try the definitions in this order and return the first match. Adding or erasing
    // entries can move the definitions in memory and leave pointers from earlier lookups dangling.
    std::vector<BlockDef> defs;

    TestCatalog() {
        // And: a variable group of boolean inputs (two by default) after one fixed enable input.
        defs.push_back(def(andGuid, "And",
                           {pin("En", PinKind::input, PinDataType::boolean, "1"),
                            variablePin("I", PinDataType::boolean, 2),
                            pin("Q", PinKind::output, PinDataType::boolean, "")}));
        defs.push_back(def(divGuid, "Div",
                           {pin("A", PinKind::input, PinDataType::integer, "0"),
                            pin("B", PinKind::input, PinDataType::integer, "1"),
                            pin("Q", PinKind::output, PinDataType::integer, ""),
                            pin("Mod", PinKind::output, PinDataType::integer, "")}));
        // Macro and Macro IO cover definitions whose pin list is empty.
        defs.push_back(def(macroGuid, "Macro", {}));
        defs.push_back(def(macroIOGuid, "Macro IO", {}));
        defs.push_back(def(yesGuid, "Yes",
                           {pin("I", PinKind::input, PinDataType::boolean, "0"),
                            pin("Q", PinKind::output, PinDataType::boolean, "")}));
        // Timer: a parameter with a default and special attributes of its own.
        BlockDef timer = def(timerGuid, "Timer",
                             {pin("In", PinKind::input, PinDataType::boolean, "0"),
                              pin("T", PinKind::parameter, PinDataType::integer, " 100 "),
                              pin("Mode", PinKind::parameter, PinDataType::integer, "fast"),
                              pin("Q", PinKind::output, PinDataType::boolean, "")});
        // def() takes no attributes, so they are set here, before the finished definition is moved
        // into the list.
        timer.attributes = {{"MODE", "0"}, {"TRIGGER", "1"}};
        defs.push_back(std::move(timer));
        // Select: a variable input group with a fixed input after it.
        defs.push_back(def(selectGuid, "Select",
                           {variablePin("I", PinDataType::integer, 2),
                            pin("Sel", PinKind::input, PinDataType::integer, "0"),
                            pin("Q", PinKind::output, PinDataType::integer, "")}));
        // DateTime: optional pins (Offs, SOD) with other pins after them.
        defs.push_back(def(dateTimeGuid, "DateTime",
                           {pin("En", PinKind::input, PinDataType::boolean, "1"),
                            pin("Offs", PinKind::input, PinDataType::integer, "30"),
                            pin("Set", PinKind::input, PinDataType::boolean, "0"),
                            pin("Time", PinKind::output, PinDataType::longInt, ""),
                            pin("SOD", PinKind::output, PinDataType::longInt, ""),
                            pin("Day", PinKind::output, PinDataType::integer, "")}));
    }

    const BlockDef* block(std::string_view guid) const override {
        // An empty GUID finds nothing, even if a definition with an empty GUID were added to the
        // list.
        if (guid.empty()) {
            return nullptr;
        }
        for (const auto& d : defs) {
            if (sameLetters(d.guid, guid)) {
                return &d;
            }
        }
        return nullptr;
    }

    const BlockDef* blockOfType(std::string_view type) const override {
        // Types compare exactly, unlike GUIDs: "And" is found, "and" gives null.
        for (const auto& d : defs) {
            if (d.type == type) {
                return &d;
            }
        }
        return nullptr;
    }

    /// The definition of a type in this catalog; the type must exist.
    const BlockDef& of(std::string_view type) const { return *blockOfType(type); }

    // The default is stored as the given text, without parsing or trimming: the Timer's " 100 "
    // keeps its spaces, and "fast" stays on an integer pin.
    static PinDef pin(std::string abbr, PinKind kind, PinDataType type, std::string defaultValue) {
        PinDef p;
        p.abbr = std::move(abbr);
        p.kind = kind;
        p.type = type;
        // Copied from p.abbr because the parameter was moved from above; the name and the
        // abbreviation are therefore equal.
        p.name = p.abbr;
        p.defaultValue = std::move(defaultValue);
        return p;
    }

    static PinDef variablePin(std::string abbr, PinDataType type, int defaultCount) {
        // A variable pin here is an input with the default "0". One PinDef stands for the whole
        // group: And lists a single "I" with defaultCount 2, not two pins.
        PinDef p = pin(std::move(abbr), PinKind::input, type, "0");
        p.variable = true;
        p.defaultCount = defaultCount;
        return p;
    }

private:
    static BlockDef def(std::string guid, std::string type, std::vector<PinDef> pins) {
        BlockDef d;
        d.guid = std::move(guid);
        // Copied, not moved, because the next line still needs the type for the title.
        d.type = type;
        d.title = std::move(type);
        d.pins = std::move(pins);
        return d;
    }

    static bool sameLetters(std::string_view a, std::string_view b) {
        // The sizes must be compared first: std::equal takes its length from a alone and would
        // read past the end of a shorter b.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // std::tolower is defined only for EOF and values that fit an unsigned char, so
                   // a char that may be negative is converted first.
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    }
};

} // namespace tarvik
