/*
 * Collects where block outputs are kept, in two forms: a list searched by name and a map from
 * block ID and output number. Ordinary blocks feed both from their output tables; macro outputs
 * reach the list through the aliases and the map through the top-level macros. Outputs without a
 * variable are left out.
 */
#include "compiler/ProgramVariables.h"

#include "compiler/BlockOutput.h"

#include <algorithm>
#include <limits>

namespace tarvik {

namespace {

void topLevelVariables(CompileContext& context, CompiledProgram& program) {
    for (const std::size_t position : context.topBlocks) {
        const FlatModule& module = context.flat[position];
        const CompileContext::OutputVars* table = context.findOutputVars(module);
        if (table == nullptr) {
            continue;
        }
        const std::vector<ResolvedPin>& labels = context.resolvedPins(module.module()).outputs;
        const std::string name(module.name());
        // A top-level block's key is its own ID.
        const std::int64_t id = module.key().front();
        // The output's name is turned into its number; names that give none, or one an int cannot
        // hold, are skipped.
        for (const auto& [out, ref] : *table) {
            const std::optional<std::int64_t> i = visibleOutputNumber(out);
            if (!i || *i < 0 || *i > std::numeric_limits<int>::max()) {
                continue;
            }
            // An output past the last label has no name to list but still enters the map: with two
            // labels, output 2 is found only by ID and number.
            if (*i < static_cast<std::int64_t>(labels.size())) {
                program.variables.push_back(
                    {name + "." + labels[static_cast<std::size_t>(*i)].label, ref});
            }
            program.outputs[id][static_cast<int>(*i)] = ref;
        }
    }
}

void aliasVariables(const CompileContext& context, CompiledProgram& program) {
    for (const auto& [alias, source] : context.aliases) {
        if (auto ref = context.variable(source)) {
            program.variables.push_back({alias, *ref});
        }
    }
}

void macroOutputs(CompileContext& context, CompiledProgram& program) {
    for (const CompileContext::TopMacro& macro : context.topMacros) {
        // The index is the output's number, so a skipped output leaves a gap and the later ones
        // keep their numbers.
        for (std::size_t i = 0; i < macro.outputNames.size(); ++i) {
            auto alias = context.aliases.find(macro.outputNames[i]);
            if (alias == context.aliases.end()) {
                continue;
            }
            const std::optional<VarRef> ref = context.variable(alias->second);
            if (!ref) {
                continue;
            }
            const std::int64_t id = macro.id;
            program.outputs[id][static_cast<int>(i)] = *ref;
            const ModuleKey& key = alias->second.key;
            // The key lists the IDs of the enclosing macros and then the block's own. For macro 7,
            // a source with key 7, 12 lies inside it, while one with key 12 only passes through.
            if (std::find(key.begin(), key.end(), id) == key.end()) {
                program.passThroughOutputs.insert({id, static_cast<int>(i)});
            }
        }
    }
}

} // namespace

// Sorting waits until both sources of names have been added. Being stable, it keeps a block's own
// variable ahead of an alias with the same name.
void ProgramVariables::collect(CompileContext& context, CompiledProgram& program) {
    topLevelVariables(context, program);
    aliasVariables(context, program);
    std::stable_sort(program.variables.begin(), program.variables.end(),
                     [](const CompiledProgram::Variable& a, const CompiledProgram::Variable& b) {
                         return a.name < b.name;
                     });
    macroOutputs(context, program);
}

} // namespace tarvik
