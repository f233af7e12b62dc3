#pragma once

#include "macros/CustomBlock.h"
#include "macros/CustomBlockAst.h"
#include "macros/CustomBlockValue.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {
class BlockCatalog;
}

namespace tarvik::CustomBlock {

/// The outcome of an operator on two constants.
struct Folded {
    /// Absent when the operator does not fold them (division by 0, an unknown operator) or
    /// when the exact result does not fit 64 bits.
    std::optional<std::int64_t> value;
    /// The exact result lies outside the 64-bit range.
    bool overflow = false;
};

/// The value of a binary operator on two constants, computed without overflow: shifts are bit
/// shifts of a 64-bit word (by 64 or more, or the other way for a negative count).
Folded fold(std::string_view op, std::int64_t a, std::int64_t b);

/// Turns parsed custom-block code into catalog blocks on a macro page by symbolic execution;
/// one instance per run. It changes its project in place, so callers hand it a working copy.
class Generator {
public:
    using Env = std::map<std::string, Value, std::less<>>;
    using Types = std::map<std::string, bool, std::less<>>;
    using Names = std::set<std::string, std::less<>>;

    /// A block that runs last in the cycle and keeps a name's final value for the next cycle.
    struct Register {
        QvnModule module;
        /// The feedback input that receives the final value.
        int input = 0;
        std::string name;
    };

    /// Messages after which no further statement is compiled.
    static constexpr std::size_t maxErrors = 20;
    /// Passes one for statement may make.
    static constexpr int maxLoopPasses = 64;
    /// What the unrolling of all loops of one run may cost: passes in total (nested ones
    /// included) and blocks on the page. Past either the outermost loop stops with a message.
    static constexpr int loopPassBudget = 4096;
    static constexpr int loopBlockBudget = 1000;

    Generator(QvnProject& project, std::string page, const BlockCatalog& catalog);

    const std::vector<std::string>& errors() const { return m_errors; }
    int blockCount() const { return m_blockCount; }
    const std::vector<Register>& registers() const { return m_registers; }
    const Env& finalValues() const { return m_finalValues; }

    /// Appends "Řádek " + line + ": " + message.
    void addError(int line, std::string_view message);

    /// Places a block of that type in the next free grid cell, with that many inputs in its
    /// variable group when a count is given; none (and a message) when the catalog lacks it.
    std::optional<QvnModule> addBlock(std::string_view type,
                                      std::optional<int> inputCount = std::nullopt);
    /// The index of the block's input pin labelled so on the project's board profile.
    std::optional<int> inputIndex(const QvnModule& block, std::string_view name) const;
    /// Feeds a value into the named input: a wire from a pin, VALUE for a constant.
    void connect(const Value& value, const QvnModule& block, std::string_view input);
    /// Feeds a value into input pin number `input`; constants outside −8191…8191 are refused.
    void feed(const Value& value, const QvnModule& block, int input);

    /// The Boolean form: 1 or 0 for a constant, a Boolean pin as it is, any other pin compared
    /// with 0.
    Value toBool(const Value& value);
    /// whenTrue where the condition holds, else whenFalse; a switch block only when needed.
    Value select(const Value& condition, const Value& whenTrue, const Value& whenFalse);
    /// The name's value from the previous cycle (0 in the first one).
    Value makeRegister(const std::string& name, bool isBool);
    /// True in the first cycle only; made once per run.
    Value firstFlag();

    /// The value of an expression; may add blocks, wires, messages, registers and edge entries.
    Value value(const Expr& e, const Env& env, Env& edges);

    /// Compiles statements in order, updating the five tables; never throws.
    void generate(const std::vector<Stmt>& program, Env& env, Types& types, Env& edges,
                  Names& registered, Names& declared);

    /// Prepares the macro page around its interface blocks, generates the program onto it,
    /// wires registers and outputs and prunes what feeds nothing.
    void buildMacroPage(const std::vector<Pin>& inputs, const std::vector<Pin>& params,
                        const std::vector<Pin>& outputs, const std::vector<Stmt>& program);

    /// Removes every block of the page that feeds none of the kept blocks.
    void prune(const std::set<std::int64_t>& keeping);

private:
    Value unaryValue(const Expr& e, const Env& env, Env& edges);
    Value callValue(const Expr& e, const Env& env, Env& edges);
    /// A binary operator on two values: folded when both are constants, else its block.
    Value combine(const std::string& op, const Value& left, const Value& right);
    /// A block fed with the operands into the named inputs; its output as the result.
    Value operation(std::string_view type, const std::vector<std::pair<Value, std::string>>& in,
                    int output, bool isBool, std::optional<int> inputCount = std::nullopt,
                    std::optional<std::string_view> option = std::nullopt);
    Value notOf(const Value& boolValue);
    Value compare(const Value& a, const Value& b, int output);
    Value edge(std::string_view function, const Value& argument, Env& edges);
    /// The constant, or a message on the current line and 0 when the exact result overflowed.
    Value checkedConstant(const Folded& folded);

    void statement(const Stmt& stmt, Env& env, Types& types, Env& edges, Names& registered,
                   Names& declared);
    void declaration(const Stmt::Decl& decl, Env& env, Types& types, Env& edges, Names& registered,
                     Names& declared);
    void assignment(const Stmt::Assign& assign, Env& env, const Types& types, Env& edges);
    void condition(const Stmt::If& branch, Env& env, Types& types, Env& edges, Names& registered,
                   Names& declared);
    void loop(const Stmt::Loop& loop, Env& env, Types& types, Env& edges, Names& registered,
              Names& declared);
    /// Counts a loop pass against the budgets; false (with one message on the outermost loop's
    /// line) once they are spent.
    bool takeLoopPass();

    /// The X of a layout column.
    static std::int64_t columnX(int column) { return 40 + 220 * static_cast<std::int64_t>(column); }
    void placeRegisters();
    void removeOldNetwork(std::map<int, QvnModule>& interface);

    QvnProject& m_project;
    std::string m_page;
    const BlockCatalog& m_catalog;
    std::string m_profile;
    std::vector<std::string> m_errors;
    int m_blockCount = 0;
    int m_column = 1;
    std::map<int, std::int64_t> m_rows;
    std::vector<Register> m_registers;
    Env m_finalValues;
    /// The block's inputs and parameters: names the code may read but not assign.
    Names m_readOnly;
    std::optional<Value> m_firstFlag;

    /// The line of the statement being compiled, for messages of expressions.
    int m_line = 0;
    /// Loops entered and not yet left, the line of the outermost one, passes made in this run
    /// and whether the budget is spent.
    int m_loopDepth = 0;
    int m_outerLoopLine = 0;
    int m_loopPasses = 0;
    bool m_loopBudgetSpent = false;
};

} // namespace tarvik::CustomBlock
