#pragma once

#include "catalog/BlockCatalog.h"
#include "project/CatalogView.h"
#include "project/MacroPin.h"
#include "project/QvnGraphic.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::CustomBlock {

/// One pin of a custom block: its name and its type code, "1" Bool or "I" Int.
struct Pin {
    std::string name;
    std::string type;

    bool operator==(const Pin&) const = default;
};

/// What the user writes for a custom block: its pins in pin order and its source code.
struct Spec {
    std::vector<Pin> inputs;
    std::vector<Pin> params;
    std::vector<Pin> outputs;
    std::string code;

    bool operator==(const Spec&) const = default;
};

/// The outcome of checking or saving a custom block.
struct Result {
    /// Czech messages in the order found; empty on success.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    /// Blocks the generator placed, less those it pruned.
    int blocks = 0;
};

/// The first line of the drawing object that keeps a custom block's source on its page.
inline constexpr std::string_view codeNoteHeader = "// Tarvik: vlastní blok (kód)";

/// Checks, generates and stores the custom block on its macro page "*" + name. The project
/// changes in one step and only when the result has no errors.
Result apply(std::string_view name, const Spec& spec, QvnProject& project,
             const BlockCatalog& catalog);
/// The same run on a scratch project, by default with the shared catalog; an empty name checks
/// as "Blok".
Result check(std::string_view name, const Spec& spec,
             const BlockCatalog& catalog = BlockCatalog::shared());
/// The block's pins and source for editing it again; none when the block has no code.
std::optional<Spec> spec(std::string_view name, QvnProject& project, const CatalogView& catalog);
/// Macro pins as custom-block pins: type "1" stays Bool, every other type becomes "I".
std::vector<Pin> pins(const std::vector<MacroPin>& macroPins);
/// The names of the project's custom blocks, sorted by code points after NFC normalisation.
std::vector<std::string> codeBlockNames(QvnProject& project);
/// The stored source of a custom block: TARVIK_CODE of its page, else the text of its code note
/// without the header line.
std::optional<std::string> source(std::string_view name, QvnProject& project);
/// The code note of a custom block: the first text object of its page starting with the header.
std::optional<QvnGraphic> codeGraphic(std::string_view name, QvnProject& project);
/// Interface pins for a "Macro IO" block; a pin whose name the block already has continues
/// that pin, so it keeps its wires.
std::vector<MacroPin> matchPins(const std::vector<Pin>& pins, const QvnModule& module);

} // namespace tarvik::CustomBlock
