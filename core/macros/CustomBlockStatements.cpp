// Statements of custom-block code, compiled by symbolic execution: every block runs in every
// cycle, so assignments replace the value a name holds, run-time conditions join both branches
// with switches and loops are unrolled while they are generated.

#include "macros/CustomBlockGenerator.h"

#include <variant>

namespace tarvik::CustomBlock {

namespace {

/// Removes the names a scope declared beyond those it started with.
void dropDeclared(const Generator::Names& inside, const Generator::Names& before,
                  Generator::Env& env, Generator::Types& types) {
    // A declaration is refused when its name already exists, so no name dropped here can hide an
    // outer one, and erasing is enough with nothing to restore.
    for (const std::string& name : inside) {
        if (!before.contains(name)) {
            env.erase(name);
            types.erase(name);
        }
    }
}

} // namespace

// Each statement sees the env left by the one before it. An error does not end the list, so one
// run can report several; nested lists come through here too and stop at the same limit.
void Generator::generate(const std::vector<Stmt>& program, Env& env, Types& types, Env& edges,
                         Names& registered, Names& declared) {
    for (const Stmt& stmt : program) {
        if (m_errors.size() >= maxErrors) {
            return;
        }
        statement(stmt, env, types, edges, registered, declared);
    }
}

void Generator::statement(const Stmt& stmt, Env& env, Types& types, Env& edges, Names& registered,
                          Names& declared) {
    m_line = stmt.line();
    if (const auto* decl = std::get_if<Stmt::Decl>(&stmt.node)) {
        declaration(*decl, env, types, edges, registered, declared);
    } else if (const auto* assign = std::get_if<Stmt::Assign>(&stmt.node)) {
        assignment(*assign, env, types, edges);
    } else if (const auto* branch = std::get_if<Stmt::If>(&stmt.node)) {
        condition(*branch, env, types, edges, registered, declared);
    } else if (const auto* repeat = std::get_if<Stmt::Loop>(&stmt.node)) {
        loop(*repeat, env, types, edges, registered, declared);
    }
}

void Generator::declaration(const Stmt::Decl& decl, Env& env, Types& types, Env& edges,
                            Names& registered, Names& declared) {
    if (types.contains(decl.name)) {
        addError(decl.line,
                 "„" + decl.name + "“ už existuje (pin nebo proměnná) – zvol jiné jméno");
        return;
    }
    // Stored before the value is worked out, so a static whose start is refused still counts as
    // declared and a later assignment to it adds no second error.
    types[decl.name] = decl.isBool;
    declared.insert(decl.name);
    if (!decl.isStatic) {
        Value v = decl.value ? value(*decl.value, env, edges) : Value::constant(0);
        env[decl.name] = decl.isBool ? toBool(v) : v;
        return;
    }
    std::int64_t start = 0;
    if (decl.value) {
        const Value initial = value(*decl.value, env, edges);
        if (!initial.isConstant()) {
            addError(decl.line, "počáteční hodnota static proměnné musí být číslo");
            return;
        }
        start = initial.number;
    }
    const Value kept = makeRegister(decl.name, decl.isBool);
    // Branches and loop passes copy declared but share registered, so the caller also learns of
    // registers made inside them.
    registered.insert(decl.name);
    if (start == 0) {
        // A register reads 0 until it has run once, which is the start value already.
        env[decl.name] = kept;
        return;
    }
    const Value first = decl.isBool ? toBool(Value::constant(start)) : Value::constant(start);
    // With static int n = 5, n stands for 5 while the first-run flag is set and for the register's
    // kept value afterwards.
    env[decl.name] = select(firstFlag(), first, kept);
}

void Generator::assignment(const Stmt::Assign& assign, Env& env, const Types& types, Env& edges) {
    auto type = types.find(assign.name);
    if (type == types.end()) {
        addError(assign.line, "do „" + assign.name +
                                  "“ nejde zapisovat – není to výstup ani deklarovaná proměnná");
        return;
    }
    if (m_readOnly.contains(assign.name)) {
        addError(assign.line,
                 "„" + assign.name + "“ je vstup nebo parametr, do toho se nezapisuje");
        return;
    }
    // The right side is worked out before the name is replaced, so x = x + 1 reads the old x.
    const Value v = value(assign.value, env, edges);
    env[assign.name] = type->second ? toBool(v) : v;
}

void Generator::condition(const Stmt::If& branch, Env& env, Types& types, Env& edges,
                          Names& registered, Names& declared) {
    // Taken from env before either branch runs, so a branch that assigns a name used in the
    // condition cannot change the choice.
    const Value c = toBool(value(branch.cond, env, edges));
    // Each branch works on its own copies: what it declares ends with it.
    auto run = [&](const std::vector<Stmt>& list) {
        Env branchEnv = env;
        Types branchTypes = types;
        Names branchDeclared = declared;
        generate(list, branchEnv, branchTypes, edges, registered, branchDeclared);
        return branchEnv;
    };
    // A condition known now generates the chosen branch alone; the other one places no blocks and
    // reports no errors.
    if (c.isConstant()) {
        const Env chosen = run(c.number != 0 ? branch.then : branch.otherwise);
        // Walking the outer names copies back assignments and leaves behind what the branch
        // declared.
        for (auto& [name, v] : env) {
            if (auto after = chosen.find(name); after != chosen.end()) {
                v = after->second;
            }
        }
        return;
    }
    const Env afterThen = run(branch.then);
    const Env afterElse = run(branch.otherwise);
    // Both branches started from the same env. If x is 1 before and only the then branch sets it
    // to 2, x becomes select(c, 2, 1).
    for (auto& [name, v] : env) {
        auto t = afterThen.find(name);
        auto e = afterElse.find(name);
        const Value whenTrue = t != afterThen.end() ? t->second : v;
        const Value whenFalse = e != afterElse.end() ? e->second : v;
        v = select(c, whenTrue, whenFalse);
    }
}

bool Generator::takeLoopPass() {
    // Once the budget is spent, enclosing and later loops end here without repeating the error.
    if (m_loopBudgetSpent) {
        return false;
    }
    if (m_loopPasses >= loopPassBudget || m_blockCount >= loopBlockBudget) {
        m_loopBudgetSpent = true;
        addError(m_outerLoopLine,
                 "cykly for by vytvořily příliš mnoho bloků – zmenši počet opakování");
        return false;
    }
    // Passes of nested loops add up: 10 outer passes with 10 inner ones each take 110 from the
    // budget.
    ++m_loopPasses;
    return true;
}

void Generator::loop(const Stmt::Loop& loop, Env& env, Types& types, Env& edges, Names& registered,
                     Names& declared) {
    if (m_loopDepth == 0) {
        m_outerLoopLine = loop.line;
    }
    // Every exit from the while below is a break, not a return, so the final clean-up and the
    // matching decrement are reached.
    ++m_loopDepth;
    Names loopDeclared = declared;
    generate(loop.initial, env, types, edges, registered, loopDeclared);
    int passes = 0;
    while (loop.cond && m_errors.size() < maxErrors) {
        // Statements of the previous pass moved m_line, so it is set back before the condition is
        // evaluated.
        m_line = loop.line;
        const Value c = toBool(value(*loop.cond, env, edges));
        if (!c.isConstant()) {
            addError(loop.line, "for musí mít pevný počet opakování (podmínka ze známých čísel, "
                                "např. for (int i = 0; i < 8; i++))");
            break;
        }
        if (c.number == 0) {
            break;
        }
        // Tested after the condition, so a loop that needs exactly maxLoopPasses passes ends
        // normally and only one more is an error.
        if (passes == maxLoopPasses) {
            addError(loop.line, "for se opakuje víc než 64× – to by bylo příliš mnoho bloků");
            break;
        }
        if (!takeLoopPass()) {
            break;
        }
        ++passes;
        // A variable declared in the body is new in every pass and ends with it.
        Names passDeclared = loopDeclared;
        // Works on the caller's env, not a copy, so assignments to outer names carry over into the
        // next pass and beyond the loop.
        generate(loop.body, env, types, edges, registered, passDeclared);
        generate(loop.step, env, types, edges, registered, passDeclared);
        // Without this the second pass would find the body's own variables already declared and
        // refuse them.
        dropDeclared(passDeclared, loopDeclared, env, types);
    }
    // Removes the variables of the initial part too, so a following loop may declare int i again.
    dropDeclared(loopDeclared, declared, env, types);
    --m_loopDepth;
}

} // namespace tarvik::CustomBlock
