#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tarvik::CustomBlock {

/// One token of custom-block code: an identifier, a 64-bit integer literal or an operator.
class Token {
public:
    enum class Kind { Ident, Number, Op };

    static Token ident(std::string name) { return Token(Kind::Ident, std::move(name), 0); }
    static Token number(std::int64_t value) { return Token(Kind::Number, {}, value); }
    static Token op(std::string symbol) { return Token(Kind::Op, std::move(symbol), 0); }

    Kind kind() const { return m_kind; }
    /// The identifier's or the operator's text; empty for a number.
    const std::string& name() const { return m_text; }
    /// The literal's value; 0 for identifiers and operators.
    std::int64_t value() const { return m_value; }

    bool isIdent(std::string_view name) const { return m_kind == Kind::Ident && m_text == name; }
    bool isOp(std::string_view symbol) const { return m_kind == Kind::Op && m_text == symbol; }

    /// How messages quote the token: the identifier, the operator or the number in decimal.
    std::string text() const { return m_kind == Kind::Number ? std::to_string(m_value) : m_text; }

    bool operator==(const Token&) const = default;

private:
    Token(Kind kind, std::string text, std::int64_t value)
        : m_kind(kind), m_text(std::move(text)), m_value(value) {}

    Kind m_kind;
    std::string m_text;
    std::int64_t m_value;
};

/// A token with the 1-based source line on which it starts.
struct TokenEntry {
    Token token;
    int line = 1;

    bool operator==(const TokenEntry&) const = default;
};

} // namespace tarvik::CustomBlock
