#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::CustomBlock {

/// An expression of custom-block code: a tree in which every node owns its operands.
struct Expr {
    enum class Kind { Number, Name, Unary, Binary, Ternary, Call };

    Kind kind = Kind::Number;
    /// Number: the literal.
    std::int64_t value = 0;
    /// Name: the variable, pin or parameter name; Unary and Binary: the operator ("-", "!",
    /// "~" for Unary; an operator of the precedence table other than "?" for Binary);
    /// Call: the function name.
    std::string text;
    /// Name and Call: the line of the name's token; 0 for the other kinds.
    int line = 0;
    /// Unary: {operand}; Binary: {left, right}; Ternary: {condition, whenTrue, whenFalse};
    /// Call: the arguments in source order; empty for Number and Name.
    std::vector<Expr> operands;
    /// Nodes on the longest path from here down to a leaf (1 for a leaf). The parser keeps it
    /// small, so recursive walks over the tree stay within the stack.
    int height = 1;

    static Expr number(std::int64_t value) {
        Expr e;
        e.value = value;
        return e;
    }
    static Expr name(std::string name, int line) {
        return withOperands(Kind::Name, std::move(name), line, {});
    }
    static Expr unary(std::string op, Expr operand) {
        return withOperands(Kind::Unary, std::move(op), 0, {std::move(operand)});
    }
    static Expr binary(std::string op, Expr left, Expr right) {
        return withOperands(Kind::Binary, std::move(op), 0, {std::move(left), std::move(right)});
    }
    static Expr ternary(Expr condition, Expr whenTrue, Expr whenFalse) {
        return withOperands(Kind::Ternary, {}, 0,
                            {std::move(condition), std::move(whenTrue), std::move(whenFalse)});
    }
    static Expr call(std::string function, std::vector<Expr> arguments, int line) {
        return withOperands(Kind::Call, std::move(function), line, std::move(arguments));
    }

    const Expr& left() const { return operands.at(0); }
    const Expr& right() const { return operands.at(1); }

private:
    static Expr withOperands(Kind kind, std::string text, int line, std::vector<Expr> operands) {
        Expr e;
        e.kind = kind;
        e.text = std::move(text);
        e.line = line;
        for (const Expr& operand : operands) {
            e.height = std::max(e.height, operand.height + 1);
        }
        e.operands = std::move(operands);
        return e;
    }
};

/// A statement of custom-block code; `node` holds one of the four kinds.
struct Stmt {
    /// One declared variable (a declaration list gives one Decl per name).
    struct Decl {
        std::string name;
        /// True for the Boolean type words ("bool", "boolean").
        bool isBool = false;
        bool isStatic = false;
        /// The initialiser; absent without "=".
        std::optional<Expr> value;
        int line = 0;
    };
    /// An assignment; compound and increment forms arrive spelt out (x += 2 is x = x + 2).
    struct Assign {
        std::string name;
        Expr value;
        int line = 0;
    };
    /// if / else; `otherwise` is empty without else, and holds the nested If of an else-if.
    struct If {
        Expr cond;
        std::vector<Stmt> then;
        std::vector<Stmt> otherwise;
        int line = 0;
    };
    /// A for statement; `cond` is absent when the condition is left empty.
    struct Loop {
        std::vector<Stmt> initial;
        std::optional<Expr> cond;
        std::vector<Stmt> step;
        std::vector<Stmt> body;
        int line = 0;
    };

    std::variant<Decl, Assign, If, Loop> node;

    /// The line of the statement's first token (for if and for, of the keyword).
    int line() const {
        return std::visit([](const auto& n) { return n.line; }, node);
    }
};

} // namespace tarvik::CustomBlock
