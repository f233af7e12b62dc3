// Expressions of custom-block code: constant folding and the blocks of operators and functions.

#include "CzechNoun.h"
#include "macros/CustomBlockGenerator.h"

#include <array>
#include <cstdint>

namespace tarvik::CustomBlock {

namespace {

constexpr std::string_view overflowMessage =
    "výpočet přetekl – výsledek se nevejde do 64bitového čísla";

// A Folded has three outcomes: a value, an overflow, or neither, which means the operation cannot
// be folded and is left to a block.
Folded exact(std::int64_t value) {
    return Folded{value, false};
}

Folded overflowed() {
    return Folded{std::nullopt, true};
}

/// The size of a shift count; a count of the smallest integer has no negation in 64 bits.
std::uint64_t magnitude(std::int64_t count) {
    // Adding 1 before negating keeps the step within range: −3 becomes 2 + 1 = 3, and the smallest
    // integer becomes 2^63.
    return count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1
                     : static_cast<std::uint64_t>(count);
}

// C++ leaves shifts by 64 or more undefined, so they are answered here. Bits pushed out at the top
// are lost without an overflow report: 1 shifted by 63 is the smallest integer.
std::int64_t shiftedLeft(std::int64_t a, std::uint64_t count) {
    return count >= 64 ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << count);
}

std::int64_t shiftedRight(std::int64_t a, std::uint64_t count) {
    // A long right shift leaves only copies of the sign bit. Right shifts round down, so −5 >> 1
    // is −3, while −5 / 2 is −2.
    if (count >= 64) {
        return a < 0 ? -1 : 0;
    }
    return a >> count;
}

// Overflows for one input only, the smallest integer, whose positive counterpart does not fit.
Folded negated(std::int64_t a) {
    std::int64_t result = 0;
    return __builtin_sub_overflow(std::int64_t{0}, a, &result) ? overflowed() : exact(result);
}

/// Operators of the language that name a block with two operands, and the block's inputs.
struct BinaryBlock {
    // The key combine searches by. The first match wins, so an operator may appear in the table
    // only once.
    std::string_view op;
    std::string_view type;
    // The two input names are pin labels, turned into indexes by Generator::inputIndex; a label
    // the catalog lacks ends in an internal error message.
    std::string_view left;
    std::string_view right;
    int output;
    bool isBool;
    /// A Not of the block's output gives the result.
    bool negated;
};

// The Comparator gives > on output 0, == on 1 and < on 2; the other three comparisons are the Not
// of one of these, as <= is the Not of >. The operators && and || are absent because combine
// handles them before it searches here.
constexpr std::array<BinaryBlock, 16> binaryBlocks = {{
    {"+", "IAdd", "X0", "X1", 0, false, false},
    {"-", "ISub", "X0", "X1", 0, false, false},
    {"*", "IMul", "A", "B", 0, false, false},
    {"/", "Div", "A", "B", 0, false, false},
    {"%", "Div", "A", "B", 1, false, false},
    {"&", "IAnd", "X0", "X1", 0, false, false},
    {"|", "IOr", "X0", "X1", 0, false, false},
    {"^", "IXor", "X0", "X1", 0, false, false},
    {"<<", "Shl", "X", "B", 0, false, false},
    {">>", "Sar", "X", "B", 0, false, false},
    {">", "Comparator", "A", "B", 0, true, false},
    {"==", "Comparator", "A", "B", 1, true, false},
    {"<", "Comparator", "A", "B", 2, true, false},
    {"<=", "Comparator", "A", "B", 0, true, true},
    {"!=", "Comparator", "A", "B", 1, true, true},
    {">=", "Comparator", "A", "B", 2, true, true},
}};

/// How many arguments a known function takes.
std::optional<std::size_t> arity(std::string_view function) {
    // This is also the list of known functions. A name added here needs its own branch in
    // callValue, or it would fall through to the edge detection at the end.
    if (function == "abs" || function == "rising" || function == "falling") {
        return 1;
    }
    if (function == "min" || function == "max") {
        return 2;
    }
    if (function == "constrain") {
        return 3;
    }
    if (function == "map") {
        return 5;
    }
    return std::nullopt;
}

// Only chooses the wording of the error: a board function is refused just like an unknown one, but
// with a hint about which blocks to use.
bool isBoardFunction(std::string_view function) {
    for (std::string_view board : {"digitalRead", "digitalWrite", "analogRead", "analogWrite",
                                   "pinMode", "millis", "Serial", "delay"}) {
        if (function == board) {
            return true;
        }
    }
    return false;
}

std::string argumentsText(std::size_t count) {
    constexpr CzechNoun argumentNoun{"argument", "argumenty", "argumentů"};
    return decimal(static_cast<std::int64_t>(count)) + " " +
           std::string(argumentNoun.after(static_cast<std::int64_t>(count)));
}

} // namespace

// Comparisons and logical operators give 1 or 0. An operator not listed gives neither value nor
// overflow, so combine goes on to its table and reports it there if it is missing.
Folded fold(std::string_view op, std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (op == "+") {
        return __builtin_add_overflow(a, b, &result) ? overflowed() : exact(result);
    }
    if (op == "-") {
        return __builtin_sub_overflow(a, b, &result) ? overflowed() : exact(result);
    }
    if (op == "*") {
        return __builtin_mul_overflow(a, b, &result) ? overflowed() : exact(result);
    }
    if (op == "/" || op == "%") {
        // Division by zero is neither a value nor an overflow, so combine goes on and places a Div
        // block instead of reporting an error.
        if (b == 0) {
            return {};
        }
        // Taken out before the native operators, since dividing the smallest integer by −1 is
        // undefined in C++ for both / and %.
        if (b == -1) {
            // The one quotient that does not fit; the remainder is always 0 here.
            return op == "/" ? negated(a) : exact(0);
        }
        // Truncates towards zero, so −7 / 2 is −3 and −7 % 2 is −1.
        return exact(op == "/" ? a / b : a % b);
    }
    if (op == "&") {
        return exact(a & b);
    }
    if (op == "|") {
        return exact(a | b);
    }
    if (op == "^") {
        return exact(a ^ b);
    }
    if (op == "<<") {
        // A negative count shifts the other way: 8 << −2 is 2.
        return exact(b < 0 ? shiftedRight(a, magnitude(b)) : shiftedLeft(a, magnitude(b)));
    }
    if (op == ">>") {
        return exact(b < 0 ? shiftedLeft(a, magnitude(b)) : shiftedRight(a, magnitude(b)));
    }
    if (op == ">") {
        return exact(a > b);
    }
    if (op == "<") {
        return exact(a < b);
    }
    if (op == ">=") {
        return exact(a >= b);
    }
    if (op == "<=") {
        return exact(a <= b);
    }
    if (op == "==") {
        return exact(a == b);
    }
    if (op == "!=") {
        return exact(a != b);
    }
    if (op == "&&") {
        return exact(a != 0 && b != 0);
    }
    if (op == "||") {
        return exact(a != 0 || b != 0);
    }
    return {};
}

Value Generator::checkedConstant(const Folded& folded) {
    if (!folded.value) {
        addError(m_line, overflowMessage);
        return Value::constant(0);
    }
    return Value::constant(*folded.value);
}

// Walks the tree depth first and places the blocks of the operands before the block that uses
// them. env is only read, while edges grows with every rising or falling call met on the way.
Value Generator::value(const Expr& e, const Env& env, Env& edges) {
    switch (e.kind) {
    case Expr::Kind::Number:
        return Value::constant(e.value);
    case Expr::Kind::Name: {
        auto found = env.find(e.text);
        if (found == env.end()) {
            addError(e.line, "neznámá proměnná „" + e.text +
                                 "“ – přidej ji jako vstup/parametr nebo ji deklaruj (int " +
                                 e.text + " = 0;)");
            return Value::constant(0);
        }
        return found->second;
    }
    case Expr::Kind::Unary:
        return unaryValue(e, env, edges);
    case Expr::Kind::Binary: {
        // The operands are compiled in separate statements to fix their order. As arguments of one
        // call their order would be unspecified, and with it the placing of blocks and the
        // numbering of edge keys.
        const Value left = value(e.left(), env, edges);
        const Value right = value(e.right(), env, edges);
        return combine(e.text, left, right);
    }
    case Expr::Kind::Ternary: {
        // Both branches are compiled whatever the condition is, so a rising or falling call in
        // either of them gets its register.
        const Value condition = toBool(value(e.operands.at(0), env, edges));
        const Value whenTrue = value(e.operands.at(1), env, edges);
        const Value whenFalse = value(e.operands.at(2), env, edges);
        return select(condition, whenTrue, whenFalse);
    }
    case Expr::Kind::Call:
        return callValue(e, env, edges);
    }
    return Value::constant(0);
}

Value Generator::unaryValue(const Expr& e, const Env& env, Env& edges) {
    const Value v = value(e.operands.at(0), env, edges);
    if (v.isConstant()) {
        if (e.text == "-") {
            return checkedConstant(negated(v.number));
        }
        // "!" gives 1 or 0, "~" flips every bit: !5 is 0 and ~5 is −6.
        return Value::constant(e.text == "!" ? v.number == 0 : ~v.number);
    }
    if (e.text == "-") {
        // There is no negation block in use here; −v is built as 0 − v.
        return operation("ISub", {{Value::constant(0), "X0"}, {v, "X1"}}, 0, false);
    }
    if (e.text == "~") {
        return operation("INot", {{v, "X"}}, 0, false);
    }
    return notOf(toBool(v));
}

Value Generator::combine(const std::string& op, const Value& left, const Value& right) {
    // Two constants need no block: 2 + 3 becomes the constant 5. An unfoldable pair such as 7 / 0
    // continues below.
    if (left.isConstant() && right.isConstant()) {
        const Folded folded = fold(op, left.number, right.number);
        if (folded.value || folded.overflow) {
            return checkedConstant(folded);
        }
    }
    // Both sides already have their blocks at this point, so there is no short-circuit as in C++;
    // an edge call on the right runs whatever the left gives.
    if (op == "&&" || op == "||") {
        const Value a = toBool(left);
        const Value b = toBool(right);
        return operation(op == "&&" ? "And" : "Or", {{a, "X0"}, {b, "X1"}}, 0, true, 2);
    }
    for (const BinaryBlock& block : binaryBlocks) {
        if (block.op != op) {
            continue;
        }
        std::optional<std::string_view> option;
        // The remainder is output 1 of Div, and this option is switched on for it; the quotient on
        // output 0 needs no option.
        if (block.op == "%") {
            option = "MODULO_VISIBLE";
        }
        const Value result = operation(
            block.type, {{left, std::string(block.left)}, {right, std::string(block.right)}},
            block.output, block.isBool, std::nullopt, option);
        return block.negated ? notOf(result) : result;
    }
    m_errors.push_back("Operátor " + op + " neumím");
    return Value::constant(0);
}

// Compares the argument with its value kept from the previous run. For rising, previous 0 and now
// 1 give 1; once previous is 1 as well, the result falls back to 0.
Value Generator::edge(std::string_view function, const Value& argument, Env& edges) {
    const Value now = toBool(argument);
    // The size of edges numbers the calls, as in "rising#0" and then "falling#1". Each call adds
    // one entry, so keys stay distinct while the same map is passed along.
    const std::string key =
        std::string(function) + "#" + decimal(static_cast<std::int64_t>(edges.size()));
    const Value previous = makeRegister(key, true);
    // The final value must be filed under the same name as the register, since the name is what
    // links the two.
    m_finalValues[key] = now;
    edges[key] = now;
    if (function == "rising") {
        const Value wasLow = notOf(previous);
        return operation("And", {{now, "X0"}, {wasLow, "X1"}}, 0, true, 2);
    }
    const Value isLow = notOf(now);
    return operation("And", {{previous, "X0"}, {isLow, "X1"}}, 0, true, 2);
}

Value Generator::callValue(const Expr& e, const Env& env, Env& edges) {
    const std::string& function = e.text;
    const std::vector<Expr>& args = e.operands;
    const auto expected = arity(function);
    if (!expected) {
        addError(e.line, isBoardFunction(function)
                             ? function + "() v bloku nejde – piny čti a zapisuj bloky 8xDI / "
                                          "8xDO / 8xAI a propoj je se vstupy a výstupy bloku"
                             : "neznámá funkce " + function +
                                   "() – umím abs, min, max, constrain, map, rising, falling");
        return Value::constant(0);
    }
    // Checked before any argument is compiled, so a wrong call places no blocks; the indexing of
    // args below relies on it.
    if (args.size() != *expected) {
        addError(e.line, function + "() potřebuje " + argumentsText(*expected));
        return Value::constant(0);
    }
    if (function == "abs") {
        const Value v = value(args[0], env, edges);
        if (v.isConstant()) {
            return v.number < 0 ? checkedConstant(negated(v.number)) : v;
        }
        return operation("IAbs", {{v, "X"}}, 0, false);
    }
    if (function == "min" || function == "max") {
        const Value a = value(args[0], env, edges);
        const Value b = value(args[1], env, edges);
        if (a.isConstant() && b.isConstant()) {
            return Value::constant(function == "min" ? std::min(a.number, b.number)
                                                     : std::max(a.number, b.number));
        }
        // Output 2 of the Comparator is a < b. With equal values the second choice is taken, which
        // is the same number.
        const Value less = compare(a, b, 2);
        return function == "min" ? select(less, a, b) : select(less, b, a);
    }
    if (function == "constrain") {
        // constrain(15, 0, 10) becomes min(max(15, 0), 10) = 10. If the limits are swapped, the
        // upper one wins. Each argument occurs once in the new tree and so is compiled once.
        const Expr atLeast = Expr::call("max", {args[0], args[1]}, e.line);
        return value(Expr::call("min", {atLeast, args[2]}, e.line), env, edges);
    }
    if (function == "map") {
        // ((x − inLow) × (outHigh − outLow)) / (inHigh − inLow) + outLow. Each argument is
        // compiled once and its value reused, so nested calls of map stay linear in size.
        const Value x = value(args[0], env, edges);
        const Value inLow = value(args[1], env, edges);
        const Value inHigh = value(args[2], env, edges);
        const Value outLow = value(args[3], env, edges);
        const Value outHigh = value(args[4], env, edges);
        // map(5, 0, 10, 0, 100) runs 5 × 100 = 500, 500 / 10 = 50, 50 + 0 = 50. Multiplying first
        // matters, because 5 / 10 would already be cut to 0.
        const Value offset = combine("-", x, inLow);
        const Value outSpan = combine("-", outHigh, outLow);
        const Value scaled = combine("*", offset, outSpan);
        const Value inSpan = combine("-", inHigh, inLow);
        const Value divided = combine("/", scaled, inSpan);
        return combine("+", divided, outLow);
    }
    // Only rising and falling are left here, as arity has refused every name it does not know.
    return edge(function, value(args[0], env, edges), edges);
}

} // namespace tarvik::CustomBlock
