/*
 * Turns the pins and source text of a user-written block into a macro page of wired catalog
 * blocks, and reads both back from a stored page. A save checks the name and pins, parses the
 * code, lets the generator draw on a copy of the project, stores the source in that copy and only
 * then moves the copy's contents into the real project. A check takes the same path on a new
 * project of its own. The source lives both in a page attribute and in a text note; reading
 * prefers the attribute, and having a readable source is what lets an existing page be
 * overwritten.
 */
#include "macros/CustomBlock.h"

#include "catalog/BlockCatalog.h"
#include "macros/CustomBlockCodeError.h"
#include "macros/CustomBlockGenerator.h"
#include "macros/CustomBlockLexer.h"
#include "macros/CustomBlockParser.h"
#include "project/GraphicKind.h"
#include "project/MacroIO.h"
#include "project/PagePoint.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

namespace tarvik::CustomBlock {

namespace {

// The result is indexed in UTF-16 units, so the callers step with moveIndex32 and read with
// char32At; plain index arithmetic could split a surrogate pair.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// A tab is a control character in Unicode, not a space separator, so it is named separately. A
// no-break space counts as blank through its category.
bool isBlank(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

/// The name without tabs and space separators at its ends; line breaks stay.
std::string trimmedName(std::string_view name) {
    // For a tab, a space, "Filtr" and a space, start moves to 2 and end from 8 to 7, which leaves
    // "Filtr".
    const icu::UnicodeString text = unicode(name);
    std::int32_t start = 0;
    std::int32_t end = text.length();
    while (start < end && isBlank(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    // end is exclusive, so the character tested is the one before it. The bound on start keeps an
    // all-blank name from being walked twice; it comes out empty, and apply refuses it.
    while (end > start && isBlank(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    std::string result;
    text.tempSubStringBetween(start, end).toUTF8String(result);
    return result;
}

/// The first code point of every user-perceived character, so that a letter written with a
/// combining accent counts as the letter.
std::vector<UChar32> characterStarts(std::string_view name) {
    const icu::UnicodeString text = unicode(name);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::vector<UChar32> starts;
    // Without a break iterator every code point counts as a character. A combining accent then
    // reaches isValidPinName on its own and fails there, so only precomposed letters pass.
    if (U_FAILURE(status)) {
        for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            starts.push_back(text.char32At(i));
        }
        return starts;
    }
    breaks->setText(text);
    // The iterator also reports the end of the text as a boundary; the length test leaves it out
    // and makes an empty name give an empty list.
    for (std::int32_t i = breaks->first(); i != icu::BreakIterator::DONE && i < text.length();
         i = breaks->next()) {
        starts.push_back(text.char32At(i));
    }
    return starts;
}

// Letters of any script are accepted, and characters after the first may have any numeric type,
// which includes signs such as ². "x1" passes, "1x" fails on its first character, and an empty
// name fails too.
bool isValidPinName(std::string_view name) {
    const std::vector<UChar32> starts = characterStarts(name);
    if (starts.empty() || (u_isalpha(starts.front()) == 0 && starts.front() != '_')) {
        return false;
    }
    return std::all_of(starts.begin(), starts.end(), [](UChar32 c) {
        return c == '_' || u_isalpha(c) != 0 ||
               u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    });
}

bool isKeyword(std::string_view name) {
    return typeKind(name) != TypeKind::None || name == "if" || name == "else" || name == "for" ||
           name == "static";
}

// The three lists share one set of seen names, because the code addresses inputs, parameters and
// outputs by name alone: an input "x" and an output "x" clash. The checks are independent, so two
// pins called "1x" give three messages, two for the form and one for the repetition. Names are
// compared byte by byte, without normalisation.
std::vector<std::string> pinErrors(const Spec& spec) {
    std::vector<std::string> errors;
    std::set<std::string, std::less<>> seen;
    for (const auto* list : {&spec.inputs, &spec.params, &spec.outputs}) {
        for (const Pin& pin : *list) {
            if (!isValidPinName(pin.name)) {
                errors.push_back("„" + pin.name +
                                 "“ není platné jméno pinu (písmena, číslice, _ a nezačíná "
                                 "číslicí)");
            }
            if (!seen.insert(pin.name).second) {
                errors.push_back("Pin „" + pin.name + "“ je definovaný dvakrát");
            }
            if (isKeyword(pin.name)) {
                errors.push_back("„" + pin.name + "“ je klíčové slovo, zvol jiné jméno");
            }
        }
    }
    return errors;
}

// The caption must match byte for byte, so the caller passes the name already trimmed and without
// the leading asterisk.
std::optional<QvnPage> macroPage(std::string_view name, QvnProject& project) {
    const std::string caption = "*" + std::string(name);
    for (const QvnPage& page : project.pages()) {
        if (page.caption() == caption) {
            return page;
        }
    }
    return std::nullopt;
}

/// Keeps the source on the page twice: as TARVIK_CODE and as a note below the blocks, which
/// stays readable wherever the page is opened.
void storeSource(QvnProject& project, const std::string& name, const std::string& code,
                 const BlockCatalog& catalog) {
    const std::string caption = "*" + name;
    if (auto page = macroPage(name, project)) {
        page->node->setAttribute(code, "TARVIK_CODE");
    }
    // The old note goes before the new one is added. codeGraphic returns the first match, so a
    // leftover note could hide the new text.
    if (auto note = codeGraphic(name, project)) {
        project.removeGraphic(note->node);
    }
    std::optional<std::int64_t> lowest;
    for (const QvnModule& block : project.modules()) {
        if (block.page() != caption) {
            continue;
        }
        // The height of a block is estimated from its longer pin side: with three pins there, the
        // bottom lies 18 × 3 + 40 = 94 below its Y.
        const auto pins = std::max(block.inputPins().size(), block.outputPins().size());
        const std::int64_t bottom = shiftedCoordinate(block.node->intAttribute("Y").value_or(0),
                                                      18 * static_cast<std::int64_t>(pins) + 40);
        lowest = std::max(lowest.value_or(bottom), bottom);
    }
    // The note goes 30 below the lowest block; on a page without blocks the starting point is 300.
    const std::int64_t y = shiftedCoordinate(lowest.value_or(300), 30);
    project.newGraphic(GraphicKind::text, caption, {PagePoint{40, y}},
                       std::string(codeNoteHeader) + "\n" + code);
    project.updateMacroBlocks(name, catalog);
}

// Serves only as a sort key, so a failing normaliser is no error: the text is used as it is and
// the name is still listed.
std::string normalizedKey(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    const icu::UnicodeString normalized = nfc->normalize(unicode(text), status);
    std::string key;
    (U_SUCCESS(status) ? normalized : unicode(text)).toUTF8String(key);
    return key;
}

} // namespace

// Every return before replaceContents leaves the caller's project untouched, since all drawing
// happens on the copy.
Result apply(std::string_view name, const Spec& spec, QvnProject& project,
             const BlockCatalog& catalog) {
    const std::string trimmed = trimmedName(name);
    // Either character is enough to refuse the name. The asterisk is the prefix this code itself
    // puts in front of a macro page's caption.
    if (trimmed.empty() || trimmed.find_first_of("*.") != std::string::npos) {
        return Result{{"Zadej název bloku (bez * a teček)."}, {}, 0};
    }
    // Saving regenerates the whole page, so it may only overwrite a page that holds a custom
    // block: a macro drawn by hand would be lost.
    if (macroPage(trimmed, project) && !source(trimmed, project)) {
        return Result{
            {"Blok nebo makro „" + trimmed + "“ už v projektu je – zvol jiný název."}, {}, 0};
    }
    Result result;
    // Pin errors do not end the run yet, so a syntax error in the code is reported along with
    // them.
    result.errors = pinErrors(spec);
    if (spec.outputs.empty()) {
        result.errors.emplace_back("Blok potřebuje aspoň jeden výstup");
    }
    std::vector<Stmt> program;
    try {
        // CodeError has its own handler ahead of the general one because it carries a line number,
        // which the general handler could not show.
        program = parseProgram(tokenize(spec.code));
    } catch (const CodeError& error) {
        result.errors.push_back("Řádek " + decimal(error.line()) + ": " + error.message());
        return result;
    } catch (const std::exception& error) {
        result.errors.emplace_back(error.what());
        return result;
    }
    if (!result.errors.empty()) {
        return result;
    }

    // The generator writes into its project while it works and may find an error halfway. The copy
    // takes those partial changes and is dropped on failure.
    QvnProject working(project.root()->copy());
    Generator generator(working, "*" + trimmed, catalog);
    generator.buildMacroPage(spec.inputs, spec.params, spec.outputs, program);
    result.blocks = generator.blockCount();
    if (!generator.errors().empty()) {
        result.errors = generator.errors();
        return result;
    }
    // This has to follow generation: the attribute needs the page to exist, and the note is placed
    // under the finished blocks.
    storeSource(working, trimmed, spec.code, catalog);
    project.replaceContents(*working.root());
    return result;
}

// The user's project is not involved, so a clash with a name used there shows up only in apply. A
// name made only of spaces is not empty here and ends in the name error.
Result check(std::string_view name, const Spec& spec, const BlockCatalog& catalog) {
    QvnProject scratch(QvnProject::newProjectRoot(QvnProject::creatorName()));
    return apply(name.empty() ? std::string_view("Blok") : name, spec, scratch, catalog);
}

std::optional<Spec> spec(std::string_view name, QvnProject& project, const CatalogView& catalog) {
    // An empty source still counts as a source; only a missing one gives no Spec.
    auto code = source(name, project);
    if (!code) {
        return std::nullopt;
    }
    const MacroInterface interface = project.macroPins(name, catalog);
    return Spec{pins(interface.inputs), pins(interface.params), pins(interface.outputs), *code};
}

std::vector<Pin> pins(const std::vector<MacroPin>& macroPins) {
    std::vector<Pin> result;
    for (const MacroPin& pin : macroPins) {
        result.push_back(Pin{pin.name, pin.type == "1" ? "1" : "I"});
    }
    return result;
}

std::vector<std::string> codeBlockNames(QvnProject& project) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const QvnPage& page : project.pages()) {
        if (!page.isMacro()) {
            continue;
        }
        // Drops the asterisk. The caption must have at least one character, as substr(1) throws on
        // an empty string.
        std::string name = page.caption().substr(1);
        if (page.node->attribute("TARVIK_CODE") || codeGraphic(name, project)) {
            // std::move is only a cast here, so normalizedKey still reads the intact name
            // whichever argument is evaluated first.
            names.emplace_back(normalizedKey(name), std::move(name));
        }
    }
    // Names with equal keys fall back to their raw bytes, which keeps the order stable between
    // calls. "Čidlo" comes after "Zvonek", because Č has the higher code point.
    std::sort(names.begin(), names.end());
    std::vector<std::string> result;
    for (auto& entry : names) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

std::optional<std::string> source(std::string_view name, QvnProject& project) {
    if (auto page = macroPage(name, project)) {
        if (auto code = page->node->attribute("TARVIK_CODE")) {
            return code;
        }
    }
    auto note = codeGraphic(name, project);
    auto text = note ? note->node->attribute("TEXT") : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    std::string lines;
    // Turns CR LF into LF and keeps a lone CR, so the header can be cut at the first line feed.
    for (std::size_t i = 0; i < text->size(); ++i) {
        if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) {
            lines += (*text)[i];
        }
    }
    const auto firstBreak = lines.find('\n');
    // A note holding nothing but the header gives an empty source, not a missing one, so its page
    // still counts as a custom block.
    return firstBreak == std::string::npos ? std::string() : lines.substr(firstBreak + 1);
}

std::optional<QvnGraphic> codeGraphic(std::string_view name, QvnProject& project) {
    const std::string caption = "*" + std::string(name);
    for (const QvnGraphic& graphic : project.graphics()) {
        if (graphic.node->intAttribute("TYPE") == graphicTypeNumber(GraphicKind::text) &&
            graphic.node->attribute("PAGE") == caption &&
            graphic.node->attribute("TEXT").value_or("").starts_with(codeNoteHeader)) {
            return graphic;
        }
    }
    return std::nullopt;
}

// The result follows the order and types of the new pins; only the origin comes from the block.
// With x and y on the block and y and z requested, y keeps its origin and z has none. A renamed
// pin therefore counts as new.
std::vector<MacroPin> matchPins(const std::vector<Pin>& pins, const QvnModule& module) {
    const std::vector<MacroPin> current = macroIOPins(module);
    std::vector<MacroPin> result;
    for (const Pin& pin : pins) {
        auto same = std::find_if(current.begin(), current.end(), [&](const MacroPin& existing) {
            return existing.name == pin.name;
        });
        result.push_back(
            MacroPin{pin.name, pin.type, same != current.end() ? same->origin : std::nullopt});
    }
    return result;
}

} // namespace tarvik::CustomBlock
