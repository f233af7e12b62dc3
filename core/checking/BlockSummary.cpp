/*
 * Turns a block's type, wiring and fixed values into Czech sentences. A table maps a type name to
 * a row, a function that reads an ExplainContext and returns its paragraphs; longer rows are free
 * functions, the rest lambdas inside the table. Rows ask the context for pin texts by label, so a
 * label written here has to match the pin label in the catalog, otherwise the sentence shows "?".
 * The table is built on first use and then only read. A type without a row falls back to the text
 * of its definition.
 */
#include "checking/BlockSummary.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "checking/ExplainContext.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>

namespace tarvik {

namespace {

using Lines = std::vector<std::string>;
using Row = std::function<Lines(const ExplainContext&)>;

// Writes a code as "0x" and at least four upper-case hex digits: 26 gives the digits "1A", is
// padded to "001A" and returned as "0x001A".
std::string hexCode(int code) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // The shift below needs an unsigned value: a negative code then turns into its two's
    // complement digits and the loop ends once they are used up.
    auto value = static_cast<unsigned int>(code);
    std::string hex;
    // The body runs before the test so that code 0 still yields one digit. Digits come out lowest
    // first, hence the insertion at the front.
    do {
        hex.insert(hex.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // Pads short codes only; a code with more than four digits keeps them all.
    if (hex.size() < 4) {
        hex.insert(0, 4 - hex.size(), '0');
    }
    return "0x" + hex;
}

/// A system command of the shared profile table with that code; any one when several share it.
const SystemCommand* command(std::int64_t code) {
    // A linear search by code, since the table is keyed by something else. The returned pointer
    // refers into the shared table, so no one has to free it.
    for (const auto& [key, candidate] : PlcProfiles::shared().commands()) {
        if (candidate.code == code) {
            return &candidate;
        }
    }
    return nullptr;
}

// Finishes the sentence begun by the SystemCmd row, including its own separator and full stop: ":
// title (0x001A)." for a known fixed command, otherwise a space and the source of Cmd. The row
// adds no punctuation between the two.
std::string commandText(const ExplainContext& b) {
    if (const auto value = b.fixedValue(b.find("Cmd"))) {
        // A value beyond the integer range names no command.
        if (const auto code = ExplainContext::integerValue(*value)) {
            // A fixed number that matches no command drops through to the source text below, as a
            // wired Cmd does.
            if (const SystemCommand* found = command(*code)) {
                return ": " + found->title + " (" + hexCode(found->code) + ").";
            }
        }
    }
    return " " + b.src("Cmd") + ".";
}

// Describes how the user sets a variable in the simulation, as a phrase that the variable row puts
// inside its brackets. A missing SimulMode counts as 0.
std::string simulationText(const ExplainContext& b) {
    const std::int64_t mode = b.block.node->intAttribute("SimulMode").value_or(0);
    // Every mode from 3 upwards is a slider, so this is a range test while 2 and 1 are matched
    // exactly.
    if (mode >= 3) {
        return "posuvník";
    }
    if (mode == 2) {
        return "tlačítko – drží 1, jen dokud ho držíš";
    }
    if (mode == 1) {
        return "přepínač – klik přepne 0/1";
    }
    // A mode below 0 is none the editor offers; the block then takes clicks as mode 0 does.
    return "hodnotu zadáš kliknutím";
}

// Returns two paragraphs: the behaviour chosen by MODE, then the reset input, which is described
// alike for all modes.
Lines timerLines(const ExplainContext& b) {
    // A fixed Dly reads as a number of cycles with its time, such as "50 cyklů (≈ 500 ms)" at 10
    // ms per cycle. A wired Dly gives its source instead of the number, and per() then adds
    // nothing.
    const std::string delay = b.val("Dly") + " cyklů" + b.per("Dly");
    const std::string in = b.src("In");
    std::string first;
    // A missing MODE is read as 0, the delayed switch-on.
    switch (b.block.node->intAttribute("MODE").value_or(0)) {
    case 0:
        first = "Zpožděné zapnutí: když je vstup In (" + in + ") 1 nepřetržitě po dobu " + delay +
                ", výstup se zapne. Když In spadne na 0, výstup hned vypne.";
        break;
    case 1:
        first = "Zpožděné zapnutí se sčítáním: počítá dobu, kdy je In (" + in +
                ") 1, i s přerušeními; po " + delay + " zapne výstup.";
        break;
    case 2:
        first =
            "Pulz pevné délky: při náběžné hraně In (" + in + ") zapne výstup na " + delay + ".";
        break;
    // Takes mode 3 and also any value outside 0 to 2, so that `first` is never left empty.
    default:
        first = "Zkrácený pulz: při náběžné hraně In (" + in + ") zapne výstup na nejvýše " +
                delay + ", dříve vypne, když In spadne na 0.";
        break;
    }
    return {first, "Vstup Rst (" + b.src("Rst") + ") časovač vynuluje."};
}

// Explains a selector block. When none of its choices is wired, the block acts as a lookup table,
// and a second paragraph lists the fixed values.
Lines switchLines(const ExplainContext& b) {
    std::vector<ResolvedPin> choices;
    // All inputs but Sw count as choices and keep their pin order, which the numbering X0, X1, …
    // in the sentence relies on.
    std::copy_if(b.data.begin(), b.data.end(), std::back_inserter(choices),
                 [](const ResolvedPin& pin) { return pin.label != "Sw"; });
    const auto n = static_cast<std::int64_t>(choices.size());
    // The last choice is n - 1, so four choices read "X0…X3". The maximum keeps a block without
    // choices from printing X-1, which is also why n is signed.
    Lines lines = {
        "Přepínač: podle hodnoty Sw (" + b.src("Sw") + ") pošle na výstup jeden ze vstupů X0…X" +
        std::to_string(std::max<std::int64_t>(n - 1, 0)) + " (Sw = 0 → X0, Sw = 1 → X1, …)."};
    const bool anyWired = std::any_of(choices.begin(), choices.end(), [&](const ResolvedPin& pin) {
        return b.facts.source(b.block, pin.index, false).has_value();
    });
    // One wired choice is enough to leave the table out, as its value is not known from the
    // project alone. Without choices there is nothing to list.
    if (n > 0 && !anyWired) {
        std::string table;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const ResolvedPin& pin = choices[i];
            // A pin that holds no number is listed as 0.
            const double value = b.facts.constantValue(b.block, pin.index, false).value_or(0);
            // Drops the first character of the label and writes X in its place, so "X3" gives
            // "X3". The minimum guards an empty label, for which substr(1) would throw.
            table += (i == 0 ? "X" : ", X") +
                     pin.label.substr(std::min<std::size_t>(1, pin.label.size())) + " = " +
                     ExplainContext::integerText(value);
        }
        lines.push_back("Funguje tu jako tabulka: " + table + ".");
    }
    return lines;
}

// Serves Div and FDiv alike; the remainder is mentioned for Div alone.
Lines divisionLines(const ExplainContext& b) {
    Lines lines = {"Dělí A = " + b.src("A") + " číslem B = " + b.src("B") +
                   ". Y je výsledek (celá část)" +
                   (b.type == "Div" ? ", Mod zbytek po dělení" : "") + "."};
    // A divisor can be judged here only when it is fixed. For a wired B, or a block without a B
    // pin, the optional is empty and no warning is added.
    const std::optional<double> divisor = b.fixedValue(b.find("B"));
    if (divisor && *divisor == 0.0) {
        lines.push_back("⚠︎ Dělitel je pevně 0 – blok bude hlásit chybu dělení nulou.");
    }
    return lines;
}

// Lists the connected channels as "channel ← source" pairs and passes over the unwired ones, so
// the sentence stays short on a board with few outputs in use.
Lines outputsLines(const ExplainContext& b) {
    std::string wired;
    for (const ResolvedPin& pin : b.data) {
        if (b.facts.source(b.block, pin.index, false)) {
            // An empty `wired` marks the first pair here, and after the loop it means that nothing
            // is connected.
            wired += (wired.empty() ? "" : ", ") + b.channelText(pin) + " ← " +
                     b.facts.sourceText(b.block, pin.index, false);
        }
    }
    return {"Posílá signály na digitální výstupy PLC (relé, LED…): " +
            (wired.empty() ? std::string("zatím nic není připojeno.") : wired + ".")};
}

// The order of the inputs matters: the first data pin is the number subtracted from, the remaining
// ones are subtracted. With sources a, b and c the text reads "od a odečte b, c".
Lines subtractionLines(const ExplainContext& b) {
    const std::string first =
        b.data.empty() ? "?" : b.facts.sourceText(b.block, b.data.front().index, false);
    // Without data pins both ends of the range are end(), because begin() + 1 would step past the
    // end of an empty vector. `rest` is then empty and list() returns an empty text.
    const std::vector<ResolvedPin> rest(b.data.empty() ? b.data.end() : b.data.begin() + 1,
                                        b.data.end());
    return {"Odečítá: od " + first + " odečte " + b.list(rest) + "."};
}

/// The rows of the summary table by block type; types not named take their definition's text.
const std::map<std::string, Row, std::less<>>& rows() {
    // A function-local static: the lambda fills the table once, on the first call, and later calls
    // return the same map. Rows must therefore keep no state of their own and take everything from
    // the context they are given.
    static const std::map<std::string, Row, std::less<>> table = [] {
        std::map<std::string, Row, std::less<>> made;
        // Registers one row under several type names. emplace() keeps the entry already there, so
        // if a type were added twice, the first row would stay in force.
        const auto add = [&](std::initializer_list<const char*> types, const Row& row) {
            for (const char* type : types) {
                made.emplace(type, row);
            }
        };
        // b.data leaves the En input out, so the sentence names just the signals that are
        // combined.
        add({"And"}, [](const ExplainContext& b) -> Lines {
            return {"Výstup je 1 jen tehdy, když jsou současně 1 všechny vstupy: " +
                    b.list(b.data) + "."};
        });
        add({"Or"}, [](const ExplainContext& b) -> Lines {
            return {"Výstup je 1, když je 1 alespoň jeden ze vstupů: " + b.list(b.data) + "."};
        });
        add({"Xor"}, [](const ExplainContext& b) -> Lines {
            return {"Výstup je 1, když je 1 lichý počet vstupů: " + b.list(b.data) + "."};
        });
        // Takes the label of the first data pin rather than a fixed one, as src() looks pins up by
        // label. If there is no data pin, "X" is tried and src() answers "?" when that is absent
        // too.
        add({"Not"}, [](const ExplainContext& b) -> Lines {
            const std::string label = b.data.empty() ? "X" : b.data.front().label;
            return {"Neguje signál " + b.src(label) + ": když je 1, výstup je 0, a naopak."};
        });
        add({"Yes", "Copy"}, [](const ExplainContext& b) -> Lines {
            return {"Kopíruje hodnotu " + b.list(b.data) + " na výstup beze změny."};
        });
        add({"RS"}, [](const ExplainContext& b) -> Lines {
            const std::string priority = b.block.node->attribute("PRIORITY_R").value_or("");
            // Set wins unless PRIORITY_R says otherwise: a missing or empty attribute, "0" and
            // "False" count as no reset priority, and any other text gives it to R. The comparison
            // is case-sensitive.
            const bool setWins = priority.empty() || priority == "0" || priority == "False";
            return {"Paměťový klopný obvod: výstup se nastaví na 1, když je 1 vstup S (" +
                        b.src("S") + "), a vynuluje se, když je 1 vstup R (" + b.src("R") + ").",
                    std::string("Výstup si hodnotu pamatuje i potom, co se S a R vrátí na 0. Když "
                                "jsou oba 1 současně, vyhrává ") +
                        (setWins ? "nastavení (S)" : "nulování (R)") + "."};
        });
        // The step goes through val(), which prints a fixed St as a plain integer, while Tr and
        // Rst name their source through src().
        add({"Counter", "AdvCounter"}, [](const ExplainContext& b) -> Lines {
            return {"Čítač: při každé náběžné hraně (změně 0→1) signálu " + b.src("Tr") +
                        " přičte " + b.val("St") + ".",
                    "Na nulu se vrátí, když je 1 vstup Rst (" + b.src("Rst") + ")."};
        });
        // TOn and TOff are handled separately: either may be fixed and get its time in brackets
        // while the other is wired and shows its source.
        add({"PulseGen"}, [](const ExplainContext& b) -> Lines {
            return {"Generátor pulzů: dokud je zapnutý vstup Act (" + b.src("Act") + "), střídá " +
                        b.val("TOn") + " cyklů 1" + b.per("TOn") + " a " + b.val("TOff") +
                        " cyklů 0" + b.per("TOff") + ".",
                    "Výstup Cnt ukazuje, kolikátý cyklus aktuální fáze běží."};
        });
        add({"SinglePulse"}, [](const ExplainContext& b) -> Lines {
            return {"Jednorázový pulz: při náběžné hraně " + b.src("Tr") + " dá výstup na " +
                    b.val("TOn") + " cyklů do 1" + b.per("TOn") + ", pak se vrátí na 0."};
        });
        add({"Timer"}, timerLines);
        // The second paragraph names the output pins literally, so it has to follow the labels
        // those pins have in the catalog.
        add({"Comparator", "LComparator"}, [](const ExplainContext& b) -> Lines {
            return {"Porovnává A = " + b.src("A") + " s B = " + b.src("B") + ".",
                    "AGtB je 1, když A > B; AEqB, když A = B; ALtB, když A < B."};
        });
        add({"HystComparator"}, [](const ExplainContext& b) -> Lines {
            return {"Porovnává A = " + b.src("A") + " s B = " + b.src("B") + " s hysterezí ±" +
                    b.val("HalfHyst") +
                    " – výstupy se přepnou až po překročení pásma, takže necvakají."};
        });
        // One function covers the integer, long and float variants, as they differ in the type of
        // the values and not in how Sw chooses.
        add({"ISwitch", "LSwitch", "FSwitch"}, switchLines);
        add({"Int2Bits"}, [](const ExplainContext& b) -> Lines {
            return {"Rozloží číslo " + b.list(b.pins.inputs) +
                    " na jednotlivé bity B0, B1, … (B0 je nejnižší bit)."};
        });
        add({"Bits2Int"}, [](const ExplainContext& b) -> Lines {
            return {"Složí bity " + b.list(b.data) +
                    " do jednoho čísla (první vstup je nejnižší bit)."};
        });
        add({"IAdd", "LAdd", "FAdd"},
            [](const ExplainContext& b) -> Lines { return {"Sčítá: " + b.list(b.data) + "."}; });
        add({"ISub", "LSub", "FSub"}, subtractionLines);
        add({"IMul", "FMul"},
            [](const ExplainContext& b) -> Lines { return {"Násobí: " + b.list(b.data) + "."}; });
        add({"Div", "FDiv"}, divisionLines);
        add({"Move"}, [](const ExplainContext& b) -> Lines {
            return {"Při náběžné hraně Tr (" + b.src("Tr") + ") zkopíruje hodnotu X (" +
                    b.src("X") + ") na výstup a drží ji."};
        });
        add({"Ramp"}, [](const ExplainContext& b) -> Lines {
            return {"Plynule (po rampě) dotahuje výstup k hodnotě X (" + b.src("X") +
                    "): nahoru nejvýše o " + b.src("SU") + ", dolů o " + b.src("SD") +
                    " za cyklus."};
        });
        add({"Equitherm"}, [](const ExplainContext& b) -> Lines {
            return {"Ekvitermní křivka: z venkovní teploty OT (" + b.src("OT") +
                    ") dopočítá požadovanou teplotu vody podle přímky přes body [AX, AY] a [BX, "
                    "BY]."};
        });
        add({"Set", "SetIdx"}, [](const ExplainContext& b) -> Lines {
            return {"Zapíše hodnotu X (" + b.src("X") + ") do proměnných připojených na piny P."};
        });
        add({"IDemux", "LDemux", "FDemux"}, [](const ExplainContext& b) -> Lines {
            return {"Pošle hodnotu X (" + b.src("X") + ") na výstup číslo Idx (" + b.src("Idx") +
                    "); ostatní výstupy si nechají poslední hodnotu."};
        });
        // The channels are outputs here, since the block hands the board's inputs on to the
        // project. They are named by channelText(), which uses the board's own description of a
        // pin.
        add({"8xDI"}, [](const ExplainContext& b) -> Lines {
            std::string channels;
            for (std::size_t i = 0; i < b.pins.outputs.size(); ++i) {
                channels += (i == 0 ? "" : ", ") + b.channelText(b.pins.outputs[i]);
            }
            return {"Čte digitální vstupy PLC a dává je k dispozici jako výstupy " + channels +
                    "."};
        });
        // The text does not depend on wiring, so the context goes unused.
        add({"8xAI"}, [](const ExplainContext&) -> Lines {
            return {"Čte analogové vstupy PLC (např. napětí ze senzorů) jako čísla."};
        });
        add({"8xDO"}, outputsLines);
        add({"BoolVar", "IntVar", "LongVar", "FloatVar"}, [](const ExplainContext& b) -> Lines {
            return {"Proměnná, kterou ovládá uživatel (v simulaci: " + simulationText(b) +
                    "). V PLC ji lze měnit přes sledování nebo vizualizaci."};
        });
        add({"Value"}, [](const ExplainContext& b) -> Lines {
            return {"Zobrazuje hodnotu " + b.list(b.pins.inputs) + " přímo na listu."};
        });
        add({"Segment"}, [](const ExplainContext& b) -> Lines {
            return {"Zobrazuje sedmisegmentový displej podle bitů " + b.list(b.data) + "."};
        });
        // commandText() brings its own leading separator and closing full stop, which is why the
        // two literals meet it without any.
        add({"SystemCmd"}, [](const ExplainContext& b) -> Lines {
            return {"Systémový příkaz PLC" + commandText(b) +
                    " Nastavuje funkce samotného PLC, např. směr pinů nebo časovače."};
        });
        // Falls back to the block's own name when MACRO_NAME is missing; an attribute that is
        // present but empty is shown as it is.
        add({"Macro"}, [](const ExplainContext& b) -> Lines {
            return {"Makro „" + b.block.node->attribute("MACRO_NAME").value_or(b.name) +
                    "“ – skupina bloků uložená na samostatném listu. Dvojklikem nebo přes menu "
                    "bloku do něj vstoupíš."};
        });
        // En is the subject of this sentence. It is missing from b.data, but src() searches the
        // full input list and still finds it.
        add({"If"}, [](const ExplainContext& b) -> Lines {
            return {"Bloky mezi tímto If a EndIf se provedou jen tehdy, když je podmínka En (" +
                    b.src("En") + ") 1."};
        });
        add({"Switch"}, [](const ExplainContext& b) -> Lines {
            return {"Podle hodnoty Sw (" + b.src("Sw") +
                    ") se provede jen jedna větev Case (nebo Default)."};
        });
        return made;
    }();
    return table;
}

} // namespace

// A row comes first because it can name the actual signals; the definition's general text is
// second choice. Without a definition the type is "?", which has no row, so the last line returns
// "Blok ?.".
std::vector<std::string> blockSummary(const ExplainContext& block) {
    if (const auto row = rows().find(block.type); row != rows().end()) {
        return row->second(block);
    }
    if (block.definition != nullptr) {
        return {block.definition->title + ". " + block.definition->description};
    }
    return {"Blok " + block.type + "."};
}

} // namespace tarvik
