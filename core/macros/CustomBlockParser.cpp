/*
 * Builds statement and expression trees from the token list by recursive descent, with precedence
 * climbing for binary operators. Statements recurse through blocks and hand their conditions and
 * values to the expression methods; all of them advance one shared position and share one nesting
 * count. The first error throws CodeError and abandons the parse. Increments and compound
 * assignments are rewritten as plain assignments, so the trees contain no other kind. A separate
 * walk over the finished trees lists the names a source reads and writes without declaring them.
 */
#include "macros/CustomBlockParser.h"

#include "macros/CustomBlockCodeError.h"
#include "macros/CustomBlockLexer.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace tarvik::CustomBlock {
namespace {

const char* const endOfCode = "konec kódu";

const std::string tooDeep = "kód je vnořený příliš hluboko (víc než " +
                            std::to_string(Parser::maxNesting) +
                            " úrovní) – rozděl ho na jednodušší příkazy";

// "==", "!=", "<=" and ">=" end in "=" too, but after a name they are comparisons typed where
// an assignment belongs, so they are not in this list.
constexpr std::array<std::string_view, 10> compoundAssignments = {
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};

bool isCompoundAssignment(const Token& token) {
    return token.kind() == Token::Kind::Op &&
           std::find(compoundAssignments.begin(), compoundAssignments.end(), token.name()) !=
               compoundAssignments.end();
}

Stmt assignment(std::string name, Expr value, int line) {
    return Stmt{Stmt::Assign{std::move(name), std::move(value), line}};
}

// x++ and ++x are x = x + 1; x-- and --x are x = x - 1.
Stmt increment(const std::string& name, const std::string& op, int line) {
    // The first character of the operator is the binary one: "--" gives "-".
    return assignment(name, Expr::binary(op.substr(0, 1), Expr::name(name, line), Expr::number(1)),
                      line);
}

} // namespace

// Judges a single word. A type missing here, such as float, is taken for a variable name, so
// "float x" ends in the message that an assignment was expected after float.
TypeKind typeKind(std::string_view word) {
    static constexpr std::array<std::string_view, 6> integers = {"int",  "long",  "byte",
                                                                 "word", "short", "unsigned"};
    if (std::find(integers.begin(), integers.end(), word) != integers.end()) {
        return TypeKind::Integer;
    }
    return word == "bool" || word == "boolean" ? TypeKind::Boolean : TypeKind::None;
}

// A higher number binds tighter. Tokens without a level, such as ")", "," or "=", end an
// expression, which is how parseExpression() knows where to stop.
std::optional<int> precedence(std::string_view op) {
    static constexpr std::array<std::pair<std::string_view, int>, 19> table = {{
        {"?", 1},  {"||", 2}, {"&&", 3}, {"|", 4},  {"^", 5},  {"&", 6},  {"==", 7},
        {"!=", 7}, {"<", 8},  {">", 8},  {"<=", 8}, {">=", 8}, {"<<", 9}, {">>", 9},
        {"+", 10}, {"-", 10}, {"*", 11}, {"/", 11}, {"%", 11},
    }};
    for (const auto& [symbol, level] : table) {
        if (symbol == op) {
            return level;
        }
    }
    return std::nullopt;
}

/// Counts one level of nesting for as long as it lives and refuses to go past the limit, so
/// that deeply nested text ends in a message instead of exhausting the stack.
class Parser::Nesting {
public:
    explicit Nesting(Parser& parser) : m_parser(parser) {
        if (m_parser.m_nesting >= maxNesting) {
            throw CodeError(tooDeep, m_parser.currentLine());
        }
        // Raised only after the check: when the constructor throws, the destructor does not run,
        // and a count raised earlier would never be taken back.
        ++m_parser.m_nesting;
    }
    ~Nesting() { --m_parser.m_nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    Parser& m_parser;
};

Parser::Parser(std::vector<TokenEntry> tokens) : m_tokens(std::move(tokens)) {}

// The pointer goes into m_tokens, which does not change during parsing, so it stays valid after
// m_pos has moved on. Several methods rely on that. Null means the end of the code.
const Token* Parser::peek(std::size_t ahead) const {
    return m_pos + ahead < m_tokens.size() ? &m_tokens[m_pos + ahead].token : nullptr;
}

bool Parser::peekIsOp(std::string_view symbol, std::size_t ahead) const {
    const Token* token = peek(ahead);
    return token && token->isOp(symbol);
}

// Past the last token this is the line of that token, and 1 when there are no tokens at all, so
// messages about a sudden end still carry a line.
int Parser::currentLine() const {
    if (m_pos < m_tokens.size()) {
        return m_tokens[m_pos].line;
    }
    return m_tokens.empty() ? 1 : m_tokens.back().line;
}

std::string Parser::currentText() const {
    const Token* token = peek();
    return token ? token->text() : endOfCode;
}

// Limits the height of the tree, which the nesting count does not cover: a chain like a + b + c +
// … is built in a loop without recursion, yet each operator makes the tree one level taller. Code
// that walks the tree recursively depends on this limit.
void Parser::checkHeight(const Expr& e) const {
    if (e.height > maxNesting) {
        throw CodeError(tooDeep, currentLine());
    }
}

void Parser::expect(std::string_view symbol, std::string_view context) {
    const Token* token = peek();
    if (token) {
        ++m_pos;
    }
    if (!token || !token->isOp(symbol)) {
        throw CodeError("chybí „" + std::string(symbol) + "“ " + std::string(context),
                        currentLine());
    }
}

// Returns a list because one statement may give none (a lone ";"), several ("int a, b;") or the
// contents of a braced block, which are spliced into the surrounding list without any mark of the
// block.
std::vector<Stmt> Parser::parseStatement() {
    const Nesting level(*this);
    const Token* token = peek();
    // Reached when the code ends where a body is due, as after "if (x)"; the call throws the
    // message about the unexpected end.
    if (!token) {
        return parseSimpleStatement();
    }
    const int line = currentLine();
    if (token->isIdent("if")) {
        ++m_pos;
        expect("(", "za if");
        Expr cond = parseExpression(0);
        expect(")", "za podmínkou if");
        std::vector<Stmt> then = parseBlock();
        std::vector<Stmt> otherwise;
        // An else goes to the nearest if, because the inner statement is parsed first and takes
        // it.
        if (peek() && peek()->isIdent("else")) {
            ++m_pos;
            otherwise = parseBlock();
        }
        std::vector<Stmt> result;
        result.push_back(
            Stmt{Stmt::If{std::move(cond), std::move(then), std::move(otherwise), line}});
        return result;
    }
    if (token->isIdent("for")) {
        ++m_pos;
        expect("(", "za for");
        // Each part of the header may be empty, and an empty condition leaves loop.cond unset. The
        // first part may declare several variables, while the step is a single simple statement:
        // "i++, j++" fails at the expected ")".
        Stmt::Loop loop;
        loop.line = line;
        if (!peekIsOp(";")) {
            loop.initial = parseSimpleStatement();
        }
        expect(";", "v for (…; …; …)");
        if (!peekIsOp(";")) {
            loop.cond = parseExpression(0);
        }
        expect(";", "v for (…; …; …)");
        if (!peekIsOp(")")) {
            loop.step = parseSimpleStatement();
        }
        expect(")", "za for (…)");
        loop.body = parseBlock();
        std::vector<Stmt> result;
        result.push_back(Stmt{std::move(loop)});
        return result;
    }
    if (token->isIdent("while") || token->isIdent("do")) {
        throw CodeError("while/do nejde – kód běží v každém cyklu PLC znovu; použij if, nebo for "
                        "s pevným počtem opakování",
                        line);
    }
    if (token->isIdent("delay") || token->isIdent("delayMicroseconds")) {
        throw CodeError("delay() by zastavil celé PLC – na čekání použij static čítač cyklů nebo "
                        "blok Timer",
                        line);
    }
    // Without this test these words would pass as variable names and give a message about a
    // missing assignment.
    for (const char* word : {"return", "break", "continue", "switch", "goto"}) {
        if (token->isIdent(word)) {
            throw CodeError(std::string(word) + " zatím nejde", line);
        }
    }
    if (token->isOp(";")) {
        ++m_pos;
        return {};
    }
    if (token->isOp("{")) {
        return parseBlock();
    }
    // On success this has taken at least one token, so m_tokens[m_pos - 1] below is in range. "a =
    // 1" and "b = 2" need a ";" on one line but not on two, and "{ a = 1 }" on one line needs one
    // too. An expression goes on over a line break: "a = 1" followed by "- 2" is a = 1 - 2.
    std::vector<Stmt> statements = parseSimpleStatement();
    // A line break may stand in for ";", but only where the expression could not go on.
    if (peekIsOp(";")) {
        ++m_pos;
    } else if (!atEnd() && m_tokens[m_pos].line == m_tokens[m_pos - 1].line) {
        throw CodeError("chybí „;“ před „" + currentText() + "“", currentLine());
    }
    return statements;
}

// Without a brace the body is exactly one statement. The braces add no nesting of their own; the
// parseStatement() calls around and inside the block do the counting.
std::vector<Stmt> Parser::parseBlock() {
    if (!peekIsOp("{")) {
        return parseStatement();
    }
    ++m_pos;
    std::vector<Stmt> statements;
    while (!peekIsOp("}")) {
        // Tested before the next statement is parsed, so that code ending inside a block is
        // reported as a missing brace and not as an unexpected end.
        if (atEnd()) {
            throw CodeError("chybí „}“", currentLine());
        }
        std::vector<Stmt> next = parseStatement();
        std::move(next.begin(), next.end(), std::back_inserter(statements));
    }
    ++m_pos;
    return statements;
}

// Handles declarations, assignments and increments, and leaves the ";" to the caller. That makes
// it usable in a for header, where a ")" follows the step.
std::vector<Stmt> Parser::parseSimpleStatement() {
    const int line = currentLine();
    bool isStatic = false;
    // const is accepted and dropped: the declaration is stored like one without it.
    if (peek() && (peek()->isIdent("static") || peek()->isIdent("const"))) {
        isStatic = peek()->isIdent("static");
        ++m_pos;
    }
    const Token* token = peek();
    if (token && token->kind() == Token::Kind::Ident && typeKind(token->name()) != TypeKind::None) {
        const std::string typeWord = token->name();
        const bool isBool = typeKind(typeWord) == TypeKind::Boolean;
        ++m_pos;
        // Takes the second word of types such as "unsigned int" or "long long"; the kind has
        // already been settled by the first word.
        if (peek() && (peek()->isIdent("int") || peek()->isIdent("long"))) {
            ++m_pos;
        }
        std::vector<Stmt> declarations;
        // One round for each name. "int a = 1, b" gives two declarations with the same type,
        // static flag and line; the comma has no precedence level, so it ends the value of a.
        for (;;) {
            const Token* name = peek();
            if (!name || name->kind() != Token::Kind::Ident) {
                throw CodeError("za typem " + typeWord + " chybí název proměnné", line);
            }
            ++m_pos;
            if (peekIsOp("[")) {
                throw CodeError("pole zatím nejdou", line);
            }
            Stmt::Decl decl{name->name(), isBool, isStatic, std::nullopt, line};
            if (peekIsOp("=")) {
                ++m_pos;
                decl.value = parseExpression(0);
            }
            declarations.push_back(Stmt{std::move(decl)});
            if (!peekIsOp(",")) {
                return declarations;
            }
            ++m_pos;
        }
    }
    if (peekIsOp("++") || peekIsOp("--")) {
        const std::string op = peek()->name();
        const Token* name = peek(1);
        if (!name || name->kind() != Token::Kind::Ident) {
            throw CodeError("za " + op + " chybí proměnná", line);
        }
        m_pos += 2;
        return {increment(name->name(), op, line)};
    }
    if (!token || token->kind() != Token::Kind::Ident) {
        throw CodeError("nečekané „" + currentText() + "“", line);
    }
    const std::string name = token->name();
    ++m_pos;
    const Token* next = peek();
    if (next && next->isOp("(")) {
        throw CodeError(
            "funkce " + name + "() nic neukládá – výsledek přiřaď: x = " + name + "(…);", line);
    }
    if (next && next->isOp("=")) {
        ++m_pos;
        return {assignment(name, parseExpression(0), line)};
    }
    if (next && (next->isOp("++") || next->isOp("--"))) {
        ++m_pos;
        return {increment(name, next->name(), line)};
    }
    if (next && isCompoundAssignment(*next)) {
        // Drops the trailing "=", so "<<=" becomes "<<".
        const std::string op = next->name().substr(0, next->name().size() - 1);
        ++m_pos;
        // The right side is parsed to its end before it becomes an operand, so x *= 2 + 3 means x
        // * (2 + 3).
        Expr value = Expr::binary(op, Expr::name(name, line), parseExpression(0));
        // parseExpression() has checked only the right side; the new node on top can push the
        // height past the limit.
        checkHeight(value);
        return {assignment(name, std::move(value), line)};
    }
    throw CodeError("za " + name + " čekám = (přiřazení), ne „" + currentText() + "“", line);
}

// Takes operators as long as their level is at least minPrecedence and leaves a weaker one to the
// caller. In 1 + 2 * 3 the right side of "+" is parsed with minimum 11, which lets "*" in, so the
// product becomes its operand.
Expr Parser::parseExpression(int minPrecedence) {
    Expr left = parseUnary();
    while (peek() && peek()->kind() == Token::Kind::Op) {
        const std::string op = peek()->name();
        const std::optional<int> level = precedence(op);
        if (!level || *level < minPrecedence) {
            break;
        }
        ++m_pos;
        if (op == "?") {
            // The level counted by parseUnary() is already released here, so without this one a
            // long chain of a ? b : c ? d : … would recurse uncounted. Binary operators need no
            // such guard, since their minimum rises with each recursion.
            const Nesting branches(*this);
            Expr whenTrue = parseExpression(1);
            expect(":", "v podmínce ? :");
            // Minimum 1 admits another "?", which groups to the right: a ? b : c ? d : e is a ? b
            // : (c ? d : e).
            Expr whenFalse = parseExpression(1);
            left = Expr::ternary(std::move(left), std::move(whenTrue), std::move(whenFalse));
        } else {
            // One level higher than the operator itself, so equal operators group to the left: in
            // 1 - 2 - 3 the right side stops at the second "-", and the loop builds (1 - 2) - 3.
            Expr right = parseExpression(*level + 1);
            left = Expr::binary(op, std::move(left), std::move(right));
        }
        checkHeight(left);
    }
    return left;
}

// Parses one operand with its prefixes. Parentheses, call arguments and repeated signs all recurse
// through here, so the level taken on entry bounds them.
Expr Parser::parseUnary() {
    const Nesting level(*this);
    const Token* token = peek();
    if (!token) {
        throw CodeError("nečekané „" + std::string(endOfCode) + "“", currentLine());
    }
    const int line = currentLine();
    ++m_pos;
    if (token->kind() == Token::Kind::Number) {
        return Expr::number(token->value());
    }
    if (token->kind() == Token::Kind::Ident) {
        const std::string& name = token->name();
        if (peekIsOp("(")) {
            ++m_pos;
            std::vector<Expr> arguments;
            if (!peekIsOp(")")) {
                arguments.push_back(parseExpression(0));
                while (peekIsOp(",")) {
                    ++m_pos;
                    arguments.push_back(parseExpression(0));
                }
            }
            expect(")", "za argumenty " + name + "()");
            Expr call = Expr::call(name, std::move(arguments), line);
            checkHeight(call);
            return call;
        }
        // Expressions have no node that changes a variable. The prefix form, as in y = ++x, is
        // refused too, by the throw at the end of this method.
        if (peekIsOp("++") || peekIsOp("--")) {
            throw CodeError(name + peek()->name() + " piš jako samostatný příkaz", line);
        }
        return Expr::name(name, line);
    }
    if (token->isOp("-") || token->isOp("!") || token->isOp("~")) {
        // The operand is again a unary expression, so a sign binds tighter than any binary
        // operator: -a + b is (-a) + b.
        Expr e = Expr::unary(token->name(), parseUnary());
        checkHeight(e);
        return e;
    }
    if (token->isOp("+")) {
        return parseUnary();
    }
    if (token->isOp("(")) {
        // A cast converts nothing: every value is an integer or a Boolean already.
        const Token* type = peek();
        // Two tokens decide: a type word directly followed by ")". The cast covers just the next
        // operand, so in (int)a + b it belongs to a, and (bool)5 remains 5.
        if (type && type->kind() == Token::Kind::Ident &&
            typeKind(type->name()) != TypeKind::None && peekIsOp(")", 1)) {
            m_pos += 2;
            return parseUnary();
        }
        Expr inner = parseExpression(0);
        expect(")", "");
        return inner;
    }
    throw CodeError("nečekané „" + token->text() + "“", line);
}

// Ends for any input, because each parseStatement() call takes at least one token or throws.
std::vector<Stmt> parseProgram(std::vector<TokenEntry> tokens) {
    Parser parser(std::move(tokens));
    std::vector<Stmt> program;
    while (!parser.atEnd()) {
        std::vector<Stmt> next = parser.parseStatement();
        std::move(next.begin(), next.end(), std::back_inserter(program));
    }
    return program;
}

namespace {

/// Walks a program in source order without scopes: a name declared anywhere before a use
/// counts as declared.
class NameWalk {
public:
    UsedNames result;

    void statements(const std::vector<Stmt>& list) {
        for (const Stmt& stmt : list) {
            std::visit([this](const auto& node) { statement(node); }, stmt.node);
        }
    }

private:
    void statement(const Stmt::Decl& decl) {
        // The value is walked before the name is declared, so in "int a = a;" the a on the right
        // still counts as a read from outside.
        if (decl.value) {
            expression(*decl.value);
        }
        m_declared.insert(decl.name);
    }

    void statement(const Stmt::Assign& assign) {
        // The value goes first, as it is evaluated first. For an undeclared x, "x = x + 1" enters
        // x as a read and then moves it to the writes, so a name stands in at most one of the two
        // lists, once.
        expression(assign.value);
        if (!m_declared.count(assign.name) && !contains(result.writes, assign.name)) {
            result.writes.push_back(assign.name);
            std::erase(result.reads, assign.name);
        }
    }

    void statement(const Stmt::If& branch) {
        expression(branch.cond);
        statements(branch.then);
        statements(branch.otherwise);
    }

    void statement(const Stmt::Loop& loop) {
        statements(loop.initial);
        if (loop.cond) {
            expression(*loop.cond);
        }
        // The body comes before the step, as in a running loop; a counter declared in the first
        // part is known by then and is not reported.
        statements(loop.body);
        statements(loop.step);
    }

    // The recursion is as deep as the tree is tall, which the parser has limited with
    // checkHeight().
    void expression(const Expr& e) {
        if (e.kind == Expr::Kind::Name && !m_declared.count(e.text) &&
            !contains(result.reads, e.text) && !contains(result.writes, e.text)) {
            result.reads.push_back(e.text);
        }
        for (const Expr& operand : e.operands) {
            expression(operand);
        }
    }

    static bool contains(const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }

    std::set<std::string> m_declared;
};

} // namespace

// For "int t = a; b = t + a;" this gives a as read and b as written. Code that does not parse
// gives two empty lists, which a caller cannot tell from code that uses no outside names.
UsedNames usedNames(std::string_view source) {
    std::vector<Stmt> program;
    try {
        program = parseProgram(tokenize(source));
    } catch (const CodeError&) {
        return {};
    }
    NameWalk walk;
    walk.statements(program);
    return walk.result;
}

} // namespace tarvik::CustomBlock
