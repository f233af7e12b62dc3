// The macro page of a custom block: its interface blocks around the generated network.

#include "macros/CustomBlockGenerator.h"

#include "catalog/BlockCatalog.h"
#include "project/MacroIO.h"

#include <algorithm>

namespace tarvik::CustomBlock {

namespace {

void place(const QvnModule& block, std::int64_t x, std::int64_t y) {
    block.node->setAttribute(decimal(x), "X");
    block.node->setAttribute(decimal(y), "Y");
}

} // namespace

void Generator::removeOldNetwork(std::map<int, QvnModule>& interface) {
    // The interface blocks keep their identity, so the pins of the blocks calling the macro keep
    // their wires; everything else an earlier save generated goes.
    for (const QvnModule& block : m_project.modules()) {
        if (block.page() != m_page) {
            continue;
        }
        // A block of the macro I/O type whose kind is not recognised is treated like generated
        // network and removed.
        auto kind = block.hasBlockType("Macro IO", m_catalog) ? macroIOKind(block, m_catalog)
                                                              : std::nullopt;
        if (!kind) {
            m_project.removeModule(block.id());
            continue;
        }
        // Keyed by kind, so if the page holds two blocks of one kind the later one is used.
        interface[static_cast<int>(*kind)] = block;
    }
}

// Closes the feedback loop of each register and puts it at the end of the cycle. Orders continue
// from the highest on the page in steps of 10: with 120 as the highest, two registers get 130 and
// 140. Needs m_finalValues to be filled first.
void Generator::placeRegisters() {
    std::int64_t order = 0;
    for (const QvnModule& block : m_project.modules()) {
        if (block.page() == m_page) {
            order = std::max(order, block.node->intAttribute("ORDER").value_or(0));
        }
    }
    const int column = m_column + 1;
    auto row = m_rows.find(column);
    std::int64_t y = row == m_rows.end() ? 40 : row->second;
    // Registers run after every other block of the page: what they pass on is the value a name
    // has at the end of the cycle.
    for (const Register& reg : m_registers) {
        // A name without a final value gets the register's own output wired back to its input, so
        // the register holds what it has.
        auto final = m_finalValues.find(reg.name);
        feed(final != m_finalValues.end() ? final->second : Value::pin(reg.module.id(), 0, false),
             reg.module, reg.input);
        order += 10;
        reg.module.node->setAttribute(decimal(order), "ORDER");
        place(reg.module, columnX(column), y);
        y += 70;
    }
    m_rows[column] = y;
}

// Works in a fixed order: interface blocks, starting values of the names, the program, then
// registers, outputs and pruning. Each early return leaves messages in m_errors and a half-built
// page, so a caller must look at errors() before using the project.
void Generator::buildMacroPage(const std::vector<Pin>& inputs, const std::vector<Pin>& params,
                               const std::vector<Pin>& outputs, const std::vector<Stmt>& program) {
    const auto pages = m_project.pages();
    if (std::none_of(pages.begin(), pages.end(),
                     [&](const QvnPage& page) { return page.caption() == m_page; })) {
        m_project.addPage(m_page);
    }
    std::map<int, QvnModule> interface;
    removeOldNetwork(interface);
    // Adds the kinds the page still lacks; the first call that yields no recognisable block ends
    // the loop and leads to the message below.
    while (interface.size() < 3) {
        auto block = m_project.addMacroIOBlock(m_page, PagePoint{0, 0}, m_catalog);
        auto kind = block ? macroIOKind(*block, m_catalog) : std::nullopt;
        if (!kind) {
            break;
        }
        interface[static_cast<int>(*kind)] = *block;
    }
    if (interface.size() < 3) {
        m_errors.emplace_back("Makro se nepodařilo vytvořit.");
        return;
    }
    const QvnModule in = interface.at(static_cast<int>(MacroIOKind::inputs));
    const QvnModule par = interface.at(static_cast<int>(MacroIOKind::params));
    const QvnModule out = interface.at(static_cast<int>(MacroIOKind::outputs));
    // Pin j of each block has to stand for entry j of its list, because the environment and the
    // output wiring below address pins by position.
    m_project.setMacroIOPins(matchPins(inputs, in), in, m_catalog);
    m_project.setMacroIOPins(matchPins(params, par), par, m_catalog);
    m_project.setMacroIOPins(matchPins(outputs, out), out, m_catalog);
    place(in, 40, 40);
    // The parameter block moves down by 22 for each input pin: three inputs put it at 146, and
    // none counts as one, giving 102.
    place(par, 40, 80 + 22 * static_cast<std::int64_t>(std::max<std::size_t>(inputs.size(), 1)));

    Env env;
    Types types;
    auto addInterface = [&](const std::vector<Pin>& pins, const QvnModule& block) {
        for (std::size_t j = 0; j < pins.size(); ++j) {
            const bool isBool = pins[j].type == "1";
            env[pins[j].name] = Value::pin(block.id(), static_cast<int>(j), isBool);
            types[pins[j].name] = isBool;
            m_readOnly.insert(pins[j].name);
        }
    };
    addInterface(inputs, in);
    addInterface(params, par);
    // An output the code leaves alone in a cycle keeps its last value, read from its register.
    Names registered;
    for (const Pin& pin : outputs) {
        const bool isBool = pin.type == "1";
        registered.insert(pin.name);
        types[pin.name] = isBool;
        env[pin.name] = makeRegister(pin.name, isBool);
    }
    // Every interface name counts as declared before the first statement is compiled.
    Names declared;
    for (const auto& entry : types) {
        declared.insert(entry.first);
    }
    Env edges;
    generate(program, env, types, edges, registered, declared);
    if (!m_errors.empty()) {
        return;
    }

    // The set now holds the outputs and whatever names generate() registered. Erasing a name that
    // is gone from the environment makes placeRegisters() fall back to holding the old value.
    for (const std::string& name : registered) {
        if (auto v = env.find(name); v != env.end()) {
            m_finalValues[name] = v->second;
        } else {
            m_finalValues.erase(name);
        }
    }
    placeRegisters();
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        auto v = env.find(outputs[j].name);
        feed(v != env.end() ? v->second : Value::constant(0), out, static_cast<int>(j));
    }
    // One column to the right of the registers: with m_column at 1 they stand at X 480 and the
    // outputs at 700.
    place(out, columnX(m_column + 2), 40);
    // Must come last, since it judges blocks by their wires. The three interface blocks are kept
    // even when the code uses none of their pins.
    prune({in.id(), par.id(), out.id()});
}

} // namespace tarvik::CustomBlock
