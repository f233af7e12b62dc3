#pragma once

#include "macros/CustomBlockAst.h"
#include "macros/CustomBlockToken.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::CustomBlock {

/// What a type word declares.
enum class TypeKind { None, Integer, Boolean };

/// "int", "long", "byte", "word", "short", "unsigned" declare an integer, "bool" and "boolean"
/// a Boolean; every other word declares nothing.
TypeKind typeKind(std::string_view word);

/// The binding strength of a binary operator ("?" counts as the conditional operator); a higher
/// number binds tighter. Absent for tokens that continue no expression.
std::optional<int> precedence(std::string_view op);

/// Reads custom-block statements from a token list; throws CodeError at the first problem.
class Parser {
public:
    /// How deep statements and expressions may nest: brackets, unary operators, calls,
    /// conditional operators and blocks each add a level, and so does every operator of a
    /// chain such as a + b + c.
    static constexpr int maxNesting = 256;

    explicit Parser(std::vector<TokenEntry> tokens);

    bool atEnd() const { return m_pos >= m_tokens.size(); }

    /// One statement with its terminator: a declaration list gives several, ";" none.
    std::vector<Stmt> parseStatement();
    /// A braced list of statements, or else a single statement.
    std::vector<Stmt> parseBlock();
    /// A declaration list, an assignment or an increment, without its terminator.
    std::vector<Stmt> parseSimpleStatement();
    /// Precedence climbing over operators binding at least as tight as `minPrecedence`.
    Expr parseExpression(int minPrecedence);
    /// A literal, a name, a call, a bracketed expression or a unary operator with its operand.
    Expr parseUnary();
    /// Consumes one token, which must be the operator `symbol`; `context` says where.
    void expect(std::string_view symbol, std::string_view context);

private:
    class Nesting;

    const Token* peek(std::size_t ahead = 0) const;
    bool peekIsOp(std::string_view symbol, std::size_t ahead = 0) const;
    int currentLine() const;
    /// The quoted text of the current token, "konec kódu" when none is left.
    std::string currentText() const;
    void checkHeight(const Expr& e) const;

    std::vector<TokenEntry> m_tokens;
    std::size_t m_pos = 0;
    int m_nesting = 0;
};

/// Parses a whole token list into statements; throws the first CodeError.
std::vector<Stmt> parseProgram(std::vector<TokenEntry> tokens);

/// The names a text reads before any write or declaration, and those it writes without
/// declaring them: the inputs and outputs the custom-block sheet proposes.
struct UsedNames {
    std::vector<std::string> reads;
    std::vector<std::string> writes;

    bool operator==(const UsedNames&) const = default;
};

/// The used names of a source text; both lists are empty when the text does not parse.
UsedNames usedNames(std::string_view source);

} // namespace tarvik::CustomBlock
