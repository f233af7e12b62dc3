/*
 * Compiles a project into the bytes of a PLC program and the tables that go with it. The
 * constructor prepares the project and picks the services; compile() then runs its passes over one
 * CompileContext: constants, flattening, variables, EEPROM regions, the code of each thread, the
 * image and the closing checks. The passes hand blocks, variables and operand words to each other
 * through that context, so their order matters. A reported error does not end the compilation:
 * messages are gathered and returned with the program.
 */
#include "compiler/PlcCompiler.h"

#include "CzechNoun.h"
#include "compiler/BlockAvailability.h"
#include "compiler/BlockEncoder.h"
#include "compiler/CompilerRules.h"
#include "compiler/ProgramImage.h"
#include "compiler/ProgramVariables.h"
#include "compiler/ProjectConstants.h"
#include "compiler/ProjectFlattener.h"
#include "compiler/VariableAllocator.h"
#include "macros/BuiltinMacros.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tarvik {

namespace {

constexpr std::int64_t weekProgramEepromSize = 84;
/// Operand words name at most this many entries of each ROM area.
constexpr std::size_t romAreaEntries = 4096;

// Takes the project by value, so the materializer works on this copy; the built-in macros serve
// when no materializer was handed in.
QvnProject materialized(QvnProject project, const BlockCatalog& catalog,
                        const PlcCompiler::Materializer& materialize) {
    return materialize ? materialize(project, catalog)
                       : BuiltinMacros::materialize(project, catalog);
}

std::string lowerCased(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The blocks of one thread in program order, and its flow blocks among them.
struct ThreadBlocks {
    // Both lists point into context.flat, so that vector must not change while they are in use.
    std::vector<const FlatModule*> all;
    std::vector<const FlatModule*> flow;
};

/// The blocks of each thread 1..count; blocks of other threads run nowhere.
std::vector<ThreadBlocks> threadBlocks(const CompileContext& context, std::int64_t count) {
    std::vector<ThreadBlocks> threads(static_cast<std::size_t>(count));
    for (std::size_t t = 0; t < threads.size(); ++t) {
        // Threads are numbered from 1 and the vector from 0, hence the + 1 here and the - 1 below.
        threads[t].all.reserve(context.threadSize(static_cast<std::int64_t>(t) + 1));
    }
    const std::span<const std::int32_t> threadOf = context.blockThreads();
    // Every block visited here is one of `flat`.
    const auto inThread = [&](const FlatModule& module) -> ThreadBlocks* {
        // blockThreads() runs parallel to `flat`, so a block's offset in `flat` is its index
        // there. A module that is a copy, not an element of `flat`, would give a meaningless
        // index.
        const std::int32_t thread =
            threadOf[static_cast<std::size_t>(&module - context.flat.data())];
        const bool runs = thread >= 1 && thread <= count;
        return runs ? &threads[static_cast<std::size_t>(thread - 1)] : nullptr;
    };
    for (const FlatModule& module : context.flat) {
        if (ThreadBlocks* thread = inThread(module)) {
            thread->all.push_back(&module);
        }
    }
    // threadCode() matches this list against `all` with a single cursor, so the blocks must arrive
    // here in the order of `flat`; one out of order would be taken for an ordinary block.
    context.forEachBlockOf(
        [](const BlockDef* def) { return PlcCompiler::flowTypes().contains(blockType(def)); },
        [&](const FlatModule& module) {
            if (ThreadBlocks* thread = inThread(module)) {
                thread->flow.push_back(&module);
            }
        });
    return threads;
}

/// The thread's code: block records and flow records in the thread's block order.
std::vector<std::uint8_t> threadCode(CompileContext& context, const RecordEncoder& records,
                                     std::int64_t thread, const ThreadBlocks& blocks) {
    std::unique_ptr<FlowEncoder> flow = records.flowEncoder();
    // The encoder gets the thread's whole list of flow blocks before the first of them is emitted.
    flow->collectCases(blocks.flow);
    // The flow blocks are a part of the thread's blocks in the same order: the next one of
    // them tells whether a block is one, with no lookup of its type.
    auto nextFlow = blocks.flow.begin();
    std::vector<std::uint8_t> code;
    // Most records are a handful of words: room for four words a block saves most regrowth.
    code.reserve(8 * blocks.all.size());
    for (const FlatModule* module : blocks.all) {
        const std::size_t before = code.size();
        if (nextFlow != blocks.flow.end() && *nextFlow == module) {
            ++nextFlow;
            // The flow encoder appends to `code` itself, while the words of an ordinary block are
            // appended here; a block without a record adds nothing.
            flow->emit(*module, context, code);
        } else if (auto words = records.blockRecord(*module, context)) {
            for (std::uint16_t word : *words) {
                // Words are stored low byte first: 0x1234 becomes 34 12.
                code.push_back(static_cast<std::uint8_t>(word));
                code.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        }
        // The header has slots for threads 1-16 only: code elsewhere would never run.
        if (thread > ProgramImage::headerThreadSlots && code.size() > before) {
            // Comparing sizes limits the error to blocks that produced code: in thread 17 a block
            // without a record is accepted.
            context.errors.push_back("Blok " + module->label() + ": vlákno " +
                                     std::to_string(thread) +
                                     " nemá v hlavičce programu místo (nejvýš 16 vláken)");
        }
    }
    // Runs after the last block, when the thread's records are all in place.
    flow->finish(context, code);
    return code;
}

// Lays the WeekProgram regions end to end from the profile's offset: with the fallback of 16 they
// start at 16, 100 and 184. It needs the flattened blocks, and imageSections() and the program's
// block list later read the result.
void eepromRegions(CompileContext& context) {
    context.eeprom.clear();
    std::int64_t next = context.profileInt("EepromOffset", 16);
    context.forEachBlockOfType("WeekProgram", [&](const FlatModule& module) {
        context.eeprom.push_back({module.key(), next, weekProgramEepromSize});
        next += weekProgramEepromSize;
    });
}

// The areas are byte vectors, so the sizes are divided by the entry width of 2 bytes for int and 4
// for long and float. Exactly 4096 entries pass: 16384 bytes of floats are accepted, 16388 are
// reported.
void checkRomAreas(CompileContext& context, const ProjectConstants::Areas& areas) {
    const auto report = [&](std::size_t entries, const char* kind) {
        if (entries > romAreaEntries) {
            context.errors.push_back("Projekt má " + std::to_string(entries) + " konstant typu " +
                                     kind + " v ROM, operandy jich pojmenují nejvýš 4096");
        }
    };
    report(areas.romInt.size() / 2, "int");
    report(areas.romLong.size() / 4, "long");
    report(areas.romFloat.size() / 4, "float");
}

// Gathers what the assembler needs from the project options, the profile and the earlier passes.
// Without an APP_OPTIONS element the Sections keep their own defaults; the fallbacks below apply
// to single missing attributes.
ProgramImage::Sections imageSections(const CompileContext& context,
                                     std::vector<std::vector<std::uint8_t>> threads,
                                     const ProjectConstants::Areas& areas, bool romInImage) {
    ProgramImage::Sections sections;
    if (const XmlNodePtr options = context.project.root()->child("APP_OPTIONS")) {
        const auto low8 = [&](std::string_view name, int fallback) {
            // Only the low byte is kept: 258 becomes 2 and -1 becomes 255.
            return static_cast<int>(options->intAttribute(name).value_or(fallback) & 0xFF);
        };
        sections.cycleDelay = low8("CYCLE_DELAY", 7);
        sections.iqrfNetwork = low8("IQRF_NETWORK", 1);
        sections.iqrfAddress = low8("IQRF_ADDRESS", 1);
    }
    sections.align = ProgramImage::alignment(context.profileValue("ImageAlign"));
    // The thread code is moved on, so the caller must have noted the thread sizes before.
    sections.threads = std::move(threads);
    for (const CompileContext::EepromRegion& region : context.eeprom) {
        sections.eepromAddresses.push_back(region.address);
    }
    // Only the exact text "0" turns the menu off; a profile without the key keeps it on.
    sections.menu = context.profileValue("MenuItemCount") != "0";
    if (romInImage) {
        const auto ramBytes = [&](int count, std::string_view reservedKey) {
            // The reserve is a threshold, not a discount: with 10 reserved, 10 values need 0
            // bytes, but 12 need 48, the full count.
            return count > context.profileInt(reservedKey, 0) ? 4 * count : 0;
        };
        sections.rom = ProgramImage::Rom{areas.romInt,
                                         areas.romLong,
                                         areas.romFloat,
                                         2 * context.maxInt,
                                         ramBytes(context.maxLong, "LongRamDataReserved"),
                                         ramBytes(context.maxFloat, "FloatRamDataReserved")};
    }
    return sections;
}

// Counts the flattened blocks, so each instance of a macro's content weighs in. A project of
// exactly the stated capacity gets no warning. The LOGO! warnings are added here too, and are
// empty for other profiles.
void ramSizeWarnings(CompileContext& context, const LogoCheck::Result& logo) {
    const auto n = static_cast<std::int64_t>(context.flat.size());
    const auto warn = [&](std::string_view board, std::int64_t capacity) {
        context.warnings.push_back("Projekt má " + blockNoun.counted(n) + " – do RAM " +
                                   std::string(board) + " se jich vejde zhruba " +
                                   std::to_string(capacity) +
                                   "; když se nevejde, program se v PLC nespustí");
    };
    if (context.profile == "Tarvik R4" && n > BlockAvailability::r4BlockCapacity) {
        warn("Arduina UNO R4", BlockAvailability::r4BlockCapacity);
    }
    context.warnings.insert(context.warnings.end(), logo.warnings.begin(), logo.warnings.end());
    if (context.profile == "Tarvik ESP8266" && n > BlockAvailability::esp8266BlockCapacity) {
        warn("ESP8266", BlockAvailability::esp8266BlockCapacity);
    }
}

} // namespace

PlcCompiler::PlcCompiler(QvnProject project, const BlockCatalog& catalog)
    : PlcCompiler(std::move(project), catalog, Services{}) {}

// The project is passed to materialized() by copy and not moved, because PROFILE is still read
// from the parameter further down. Services left null are replaced by the shared ones, and a
// missing PROFILE gives an empty name.
PlcCompiler::PlcCompiler(QvnProject project, const BlockCatalog& catalog, Services services)
    : m_project(materialized(project, catalog, services.materialize)), m_catalog(catalog),
      m_profiles(services.profiles ? *services.profiles : PlcProfiles::shared()),
      m_records(services.records ? *services.records : BlockEncoder::shared()),
      m_logo(services.logo ? *services.logo : LogoCheck::profile()),
      m_profile(project.root()->attribute("PROFILE").value_or("")),
      m_pins(std::move(services.pins)) {}

const PlcCompiler::NameSet& PlcCompiler::noCodeTypes() {
    static const NameSet types = {"BoolVar", "IntVar",   "LongVar", "FloatVar", "Int2Bits", "Value",
                                  "Segment", "Terminal", "Macro",   "Macro IO", "Yes"};
    return types;
}

// The types whose records the FlowEncoder writes: threadBlocks() uses this set to fill the flow
// lists, and a type absent from it goes to blockRecord() instead.
const PlcCompiler::NameSet& PlcCompiler::flowTypes() {
    static const NameSet types = {"If", "Else", "EndIf", "Switch", "Case", "Default", "EndSwitch"};
    return types;
}

CompiledProgram PlcCompiler::compile() {
    CompileContext context(m_project, m_catalog, m_profiles, m_profile, m_pins);
    CompiledProgram program;

    // Constants come first: the operands of every later pass refer to their words. Flattening
    // gives the block list every later pass walks, and allocation the variables they name.
    ProjectConstants::Areas areas = ProjectConstants::build(context);
    ProjectFlattener::flatten(context);
    VariableAllocator::allocate(context);
    // Regions follow the flattened block list, so this cannot run before flatten().
    eepromRegions(context);

    // A profile without the key has 4 threads, and 0 or a negative number counts as 1, which keeps
    // the vector size in threadBlocks() valid.
    const std::int64_t threadCount = std::max<std::int64_t>(context.profileInt("Threads", 4), 1);
    const std::vector<ThreadBlocks> blocks = threadBlocks(context, threadCount);
    std::vector<std::vector<std::uint8_t>> threads;
    for (std::int64_t t = 1; t <= threadCount; ++t) {
        // Threads are encoded one after another over the same context, so a float literal first
        // met in thread 1 is reused in thread 2, and new ones continue the numbering.
        threads.push_back(
            threadCode(context, m_records, t, blocks[static_cast<std::size_t>(t - 1)]));
        program.threadBytes.push_back(static_cast<int>(threads.back().size()));
    }
    // The literals are known only once every record is encoded.
    areas.romFloat.insert(areas.romFloat.end(), context.literalFloats.begin(),
                          context.literalFloats.end());
    // Runs after the literals are appended, so that they count toward the float limit.
    checkRomAreas(context, areas);

    program.romInImage = [&] {
        // Case does not matter: "TRUE" and "Yes" both switch the ROM areas on, while a missing
        // value leaves them out of the image.
        const std::string flag = lowerCased(context.profileValue("ExtendedRomVars").value_or(""));
        return flag == "1" || flag == "true" || flag == "yes";
    }();
    // The areas are only lent here, because their vectors are moved into the program further down.
    ProgramImage::Result image = ProgramImage::assemble(
        imageSections(context, std::move(threads), areas, program.romInImage));
    context.errors.insert(context.errors.end(), image.errors.begin(), image.errors.end());
    program.image = std::move(image.bytes);

    ProgramVariables::collect(context, program);

    // The check runs only when the canonical profile name matches; otherwise an empty result lets
    // the code below treat both cases alike.
    const LogoCheck::Result logo = context.canonicalProfile() == "Siemens LOGO! 8"
                                       ? m_logo.check(context.project, m_catalog)
                                       : LogoCheck::Result{};
    ramSizeWarnings(context, logo);

    // From here on errors go into this local list; one added to context.errors later would not
    // reach the program. Warnings stay in the context until they are moved out below.
    std::vector<std::string> errors = std::move(context.errors);
    for (std::string& message :
         BlockAvailability::unavailableBlockMessages(context, context.profileInt("Version", 1))) {
        errors.push_back(std::move(message));
    }
    errors.insert(errors.end(), logo.errors.begin(), logo.errors.end());
    // The rules are given the size of the finished image, so they come after assembly.
    for (std::string& message : CompilerRules::check(context, program.image.size())) {
        errors.push_back(std::move(message));
    }

    // The areas are given up here, so nothing below may read them.
    program.romInt = std::move(areas.romInt);
    program.romLong = std::move(areas.romLong);
    program.romFloat = std::move(areas.romFloat);
    program.intWords = context.maxInt;
    program.longCount = context.maxLong;
    program.floatCount = context.maxFloat;
    program.menuItems = 1;
    program.warnings = std::move(context.warnings);
    program.errors = std::move(errors);
    for (const CompileContext::EepromRegion& region : context.eeprom) {
        const FlatModule* module = context.flatModule(region.key);
        // A region whose key finds no flat block is still listed, with 0 as its block ID.
        program.eepromBlocks.push_back({module ? module->module().id() : 0, region.address});
    }
    return program;
}

} // namespace tarvik
