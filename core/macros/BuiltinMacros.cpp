// The table of built-in templates, their look-up and their place in the program's start-up.
#include "macros/BuiltinMacros.h"

#include "catalog/BlockCatalog.h"
#include "macros/TemplateNetworks.h"
#include "project/ProjectLoadHooks.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace tarvik::BuiltinMacros {

namespace {

// Holds a borrowed pointer: nothing here deletes it. A look-up loads it once and then calls
// through it without further protection, so the registry has to outlive every look-up that may
// have loaded it.
std::atomic<ExtensionTemplates*> extensionTemplates{nullptr};

// std::toupper is defined only for EOF and unsigned char values, and a byte of a UTF-8 letter is
// negative where char is signed, hence the cast.
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Gives the extension registry its GUIDs in one letter case, whatever the project file holds; the
// built-in list needs no such copy.
std::string upperCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upper);
    return result;
}

/// Compared without building strings: every block of a project is looked up this way.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // The form with both end iterators is false for texts of different length, so a GUID cut short
    // never matches as a prefix.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

// Keeps the listed order, which is part of a template's interface: materialising names an
// instance's pins by position, so swapping two entries would give the wires of one pin to the
// other. The second text of each pair is the pin's type code, taken over as it is.
std::vector<MacroPin> pins(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<MacroPin> result;
    for (const auto& [name, type] : list) {
        result.push_back(MacroPin{name, type, std::nullopt});
    }
    return result;
}

// A flip-flop lists only the pins it does not share: the D flip-flop passes D alone and ends up
// with texts for D, C, R, Q and nQ.
Template::PinTexts withFlipFlopHelp(Template::PinTexts own) {
    own.insert(flipFlopHelp().begin(), flipFlopHelp().end());
    return own;
}

// GUIDs and names in this table end up in saved data. The GUID is what marks a block as an
// instance, and the name is written into the mark of a macro page, so a changed GUID loses the
// instances already placed, and a changed name needs an entry in legacyNames() for older marks to
// be found.
std::vector<Template> makeTemplates() {
    std::vector<Template> list;
    list.push_back(Template{
        .name = "Dice",
        .guid = "{96595A9D-FC1D-51AC-A0E4-6B0B0F4EF241}",
        .title = "Hrací kostka",
        .description = "Dokud je Hod = 1, číslo Y se mění 1…6; po puštění tlačítka zůstane "
                       "hozené číslo.",
        .category = "Main/Other",
        .inputs = pins({{"Hod", "1"}}),
        .params = {},
        .outputs = pins({{"Y", "I"}}),
        .help = {{"Hod", "1 = kostka se točí (držené tlačítko)"}, {"Y", "Hozené číslo 1…6"}},
        .defaults = {},
        .plus = false,
        .build = buildDice,
        .addon = std::nullopt,
        .library = std::nullopt,
    });
    list.push_back(Template{
        .name = "DFlipFlop",
        .guid = "{7E1D28FA-7B08-5708-9525-62381F29F584}",
        .title = "Klopný obvod D",
        .description = "Při náběžné hraně C převezme Q hodnotu D, jinak ji drží. R = 1 vynuluje Q.",
        .category = "Bool",
        .inputs = pins({{"D", "1"}, {"C", "1"}, {"R", "1"}}),
        .params = {},
        .outputs = pins({{"Q", "1"}, {"nQ", "1"}}),
        .help = withFlipFlopHelp({{"D", "Hodnota, kterou Q převezme"}}),
        .defaults = {},
        .plus = false,
        .build = buildDFlipFlop,
        .addon = std::nullopt,
        .library = std::nullopt,
    });
    list.push_back(Template{
        .name = "JKFlipFlop",
        .guid = "{D1FDD625-148D-5EE1-A895-A5ADDD35738C}",
        .title = "Klopný obvod JK",
        .description = "Při náběžné hraně C: J = 1 nastaví Q, K = 1 vynuluje Q, J = K = 1 "
                       "překlopí Q. R = 1 vynuluje Q.",
        .category = "Bool",
        .inputs = pins({{"J", "1"}, {"K", "1"}, {"C", "1"}, {"R", "1"}}),
        .params = {},
        .outputs = pins({{"Q", "1"}, {"nQ", "1"}}),
        .help = withFlipFlopHelp({{"J", "1 = nastavit Q"}, {"K", "1 = vynulovat Q"}}),
        .defaults = {},
        .plus = false,
        .build = buildJKFlipFlop,
        .addon = std::nullopt,
        .library = std::nullopt,
    });
    list.push_back(Template{
        .name = "TFlipFlop",
        .guid = "{964F07F3-96DC-5D11-B255-B2C6E4055A68}",
        .title = "Klopný obvod T",
        .description = "Při náběžné hraně C a T = 1 překlopí Q (dělička dvěma). R = 1 vynuluje Q.",
        .category = "Bool",
        .inputs = pins({{"T", "1"}, {"C", "1"}, {"R", "1"}}),
        .params = {},
        .outputs = pins({{"Q", "1"}, {"nQ", "1"}}),
        .help = withFlipFlopHelp({{"T", "1 = při hraně C překlopit"}}),
        .defaults = {},
        .plus = false,
        .build = buildTFlipFlop,
        .addon = std::nullopt,
        .library = std::nullopt,
    });
    // Help texts and defaults are keyed by pin name, so renaming a pin means changing its keys
    // too. Defaults are texts, and 0 and 100 keep Min below Max as the description demands.
    list.push_back(Template{
        .name = "FLimiter",
        .guid = "{E606A46A-66B9-5438-9529-7141678EDAAC}",
        .title = "Omezení rozsahu (Float)",
        .description = "Y = X omezené do rozsahu Min…Max (Float). Min musí být menší než Max.",
        .category = "Main/Filters",
        .inputs = pins({{"X", "F"}}),
        .params = pins({{"Min", "F"}, {"Max", "F"}}),
        .outputs = pins({{"Y", "F"}}),
        .help = {{"X", "Vstupní hodnota"},
                 {"Min", "Dolní mez"},
                 {"Max", "Horní mez"},
                 {"Y", "Omezená hodnota"}},
        .defaults = {{"Min", "0"}, {"Max", "100"}},
        .plus = false,
        .build = buildFLimiter,
        .addon = std::nullopt,
        .library = std::nullopt,
    });
    // Ki and Kd start at 0, which leaves a purely proportional regulator. By the formula in the
    // description, SP = 50 and PV = 30 give E = 20 and Y = 20 with Kp = 1, while SP = 30 and PV =
    // 50 give E = −20 and Y is held at Min = 0. The default Ts of 0.071 is the Tick period, so an
    // instance in an Idle or Timer thread needs its own value.
    list.push_back(Template{
        .name = "PID",
        .guid = "{6B5A9033-426F-5AFF-BAE1-48BBF7319C61}",
        .title = "PID regulátor",
        .description = "Y = Kp·E + Ki·∫E dt − Kd·dPV/dt, omezené do Min…Max; E = SP − PV. Ts = "
                       "perioda vlákna v sekundách (Tick 0,071 s, Idle 0,05 s, Timer 1 s). "
                       "Rst = 1 vynuluje integrační složku.",
        .category = "Thermostat",
        .inputs = pins({{"SP", "F"}, {"PV", "F"}, {"Rst", "1"}}),
        .params =
            pins({{"Kp", "F"}, {"Ki", "F"}, {"Kd", "F"}, {"Ts", "F"}, {"Min", "F"}, {"Max", "F"}}),
        .outputs = pins({{"Y", "F"}, {"E", "F"}}),
        .help = {{"SP", "Žádaná hodnota"},
                 {"PV", "Měřená hodnota"},
                 {"Rst", "1 = vynulovat integrační složku"},
                 {"Kp", "Zesílení"},
                 {"Ki", "Integrační konstanta (1/s)"},
                 {"Kd", "Derivační konstanta (s)"},
                 {"Ts", "Perioda vlákna v sekundách"},
                 {"Min", "Dolní mez výstupu"},
                 {"Max", "Horní mez výstupu"},
                 {"Y", "Akční zásah"},
                 {"E", "Regulační odchylka SP − PV"}},
        .defaults =
            {{"Kp", "1"}, {"Ki", "0"}, {"Kd", "0"}, {"Ts", "0.071"}, {"Min", "0"}, {"Max", "100"}},
        .plus = false,
        .build = buildPID,
        .addon = std::nullopt,
        .library = std::nullopt,
    });
    return list;
}

} // namespace

// The first call builds the list, and the language makes that initialisation happen once even when
// threads race for it. The vector is const and lives until the program ends, so spans and
// references into it stay valid until then.
std::span<const Template> templates() {
    static const std::vector<Template> list = makeTemplates();
    return list;
}

// Returns a reference to one object, which withFlipFlopHelp() relies on: it calls this twice, and
// its begin and end must belong to the same container.
const Template::PinTexts& flipFlopHelp() {
    static const Template::PinTexts help = {
        {"C", "Hodinový vstup: mění se při náběžné hraně"},
        {"R", "1 = vynuluje Q (má přednost)"},
        {"Q", "Výstup"},
        {"nQ", "Negovaný výstup"},
    };
    return help;
}

// Consulted when a project is read: a page marked "Kostka" restores to Dice. A mark without an
// entry, such as "PID", is looked up unchanged.
const std::map<std::string, std::string, std::less<>>& legacyNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"KlopnyD", "DFlipFlop"},  {"KlopnyJK", "JKFlipFlop"}, {"KlopnyT", "TFlipFlop"},
        {"OmezovacF", "FLimiter"}, {"Kostka", "Dice"},
    };
    return names;
}

// Affects look-ups that load the pointer afterwards. One already running goes on with the old
// registry, so passing nullptr does not by itself mean that the old one can be destroyed.
void setExtensionTemplates(ExtensionTemplates* source) {
    extensionTemplates.store(source);
}

// Returns a copy, so a caller may keep it or move from it, as restoreInstances() does, without
// touching the shared list.
std::optional<Template> templateWithGUID(std::string_view guid) {
    for (const Template& t : templates()) {
        if (equalIgnoringCase(t.guid, guid)) {
            return t;
        }
    }
    // Loaded once into a local so that the null test and the call use the same pointer even if
    // setExtensionTemplates() runs in between.
    ExtensionTemplates* extensions = extensionTemplates.load();
    return extensions != nullptr ? extensions->templateWithGUID(upperCased(guid)) : std::nullopt;
}

// Letter case counts here, unlike with GUIDs: "dice" does not find the built-in Dice, and the
// extensions get the name unaltered.
std::optional<Template> templateNamed(std::string_view name) {
    for (const Template& t : templates()) {
        if (t.name == name) {
            return t;
        }
    }
    ExtensionTemplates* extensions = extensionTemplates.load();
    return extensions != nullptr ? extensions->templateNamed(name) : std::nullopt;
}

std::optional<QvnModule> addInstance(const Template& t, QvnProject& project, std::string_view page,
                                     PagePoint at, const CatalogView& catalog) {
    // The definition comes from the catalog, not from the template, so a template whose definition
    // was never registered there cannot be placed and the project stays unchanged.
    const BlockDef* def = catalog.block(t.guid);
    if (def == nullptr) {
        return std::nullopt;
    }
    return project.addModule(*def, page, at);
}

// Covers the built-in templates only; extension templates are not part of templates(), so their
// definitions are not registered here.
void installHooks() {
    std::vector<BlockDef> defs;
    for (const Template& t : templates()) {
        defs.push_back(t.blockDef());
    }
    BlockCatalog::registerTemplateDefs(std::move(defs));
    // The shared catalog is fetched inside the hook, at each read, and not captured now.
    // Installing the hooks therefore does not touch the catalog before start-up has finished
    // registering definitions.
    ProjectLoadHooks::addPostRead(
        [](QvnProject& project) { restoreInstances(project, BlockCatalog::shared()); });
    ProjectLoadHooks::addPreQvnWrite([](QvnProject& project) {
        // The hook hands in the copy about to be written; materialising gives a further copy
        // only when there is something to do, and that one becomes the copy's content.
        QvnProject materialized = materialize(project, BlockCatalog::shared());
        // Compares the identity of the root nodes, not their content: the same root means that
        // materialize() handed the project back, a different one that it made a deep copy.
        if (materialized.root() != project.root()) {
            project.replaceContents(*materialized.root());
        }
    });
}

} // namespace tarvik::BuiltinMacros
