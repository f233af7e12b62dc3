/*
 * Checks the parser from source text to statement tree, including its messages, its nesting limit
 * and the lists of names a program uses. The shape() overloads call each other to turn a tree into
 * one line of text, with expressions in prefix form and each statement preceded by its line, so
 * one string comparison covers structure, precedence and line numbers. Error rows expect a
 * CodeError with an exact message and line. The remaining tests look at single nodes or at the
 * helpers typeKind, precedence and usedNames.
 */
#include "macros/CustomBlockParser.h"

#include "macros/CustomBlockCodeError.h"
#include "macros/CustomBlockLexer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::CustomBlock {
namespace {

// A CodeError can come from either step, the tokenizer or the parser, and passes through to the
// caller.
std::vector<Stmt> parse(const std::string& source) {
    return parseProgram(tokenize(source));
}

// Prefix form: (op operands...), (? c t f), name(arguments).
std::string shape(const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Number:
        return std::to_string(e.value);
    case Expr::Kind::Name:
        return e.text;
    case Expr::Kind::Call: {
        std::string text = e.text + "(";
        for (std::size_t i = 0; i < e.operands.size(); ++i) {
            text += (i ? ", " : "") + shape(e.operands[i]);
        }
        return text + ")";
    }
    case Expr::Kind::Unary:
    case Expr::Kind::Binary:
    case Expr::Kind::Ternary: {
        std::string text = "(" + (e.kind == Expr::Kind::Ternary ? std::string("?") : e.text);
        for (const Expr& operand : e.operands) {
            text += " " + shape(operand);
        }
        return text + ")";
    }
    }
    // Reached only for a kind that the switch does not list, so a new kind shows up as "?" in the
    // compared text.
    return "?";
}

// Declared ahead because a statement prints its nested lists and a list prints its statements.
std::string shape(const std::vector<Stmt>& list);

std::string shape(const Stmt& stmt) {
    // The line comes first in every statement, nested ones included, so "3:y = 1" inside an if
    // also proves that the line was recorded.
    std::string text = std::to_string(stmt.line()) + ":";
    if (const auto* decl = std::get_if<Stmt::Decl>(&stmt.node)) {
        text += std::string(decl->isStatic ? "static " : "") + (decl->isBool ? "bool " : "int ") +
                decl->name + (decl->value ? " = " + shape(*decl->value) : "");
    } else if (const auto* assign = std::get_if<Stmt::Assign>(&stmt.node)) {
        text += assign->name + " = " + shape(assign->value);
    } else if (const auto* branch = std::get_if<Stmt::If>(&stmt.node)) {
        text += "if " + shape(branch->cond) + " {" + shape(branch->then) + "}";
        // An empty else part is not printed, so this text cannot tell "else {}" from no else at
        // all.
        if (!branch->otherwise.empty()) {
            text += " else {" + shape(branch->otherwise) + "}";
        }
    } else if (const auto* loop = std::get_if<Stmt::Loop>(&stmt.node)) {
        // A missing loop condition is printed as "-", which keeps "for (;;)" distinct from a loop
        // with a condition.
        text += "for {" + shape(loop->initial) + "} " + (loop->cond ? shape(*loop->cond) : "-") +
                " {" + shape(loop->step) + "} {" + shape(loop->body) + "}";
    }
    return text;
}

std::string shape(const std::vector<Stmt>& list) {
    std::string text;
    for (const Stmt& stmt : list) {
        text += (text.empty() ? "" : "; ") + shape(stmt);
    }
    return text;
}

TEST(CustomBlockParserTest, StatementShapes) {
    struct Case {
        const char* source;
        const char* statements;
    };
    // The tree is simpler than the source. Empty statements and bare braces disappear, const,
    // casts and unary plus are dropped, every integer type word becomes int, and static without a
    // type is read as a plain assignment. Compound assignments are spelt out with the right side
    // kept whole, so x *= a + b is (* x (+ a b)). Binary operators group to the left and ?: to the
    // right, and "else if" is an if inside the else list.
    const Case cases[] = {
        // A line break stands in for ";" only where the expression cannot go on.
        {"x = 1\ny = 2", "1:x = 1; 2:y = 2"},
        {"x = 1\n+ 2", "1:x = (+ 1 2)"},
        {"; ; {} { x = 1; { y = 2; } }", "1:x = 1; 1:y = 2"},
        {"int a, b = 2;", "1:int a; 1:int b = 2"},
        {"static x = 1;", "1:x = 1"},
        {"const int k = 3;", "1:int k = 3"},
        {"static bool f = true, g;", "1:static bool f = 1; 1:static bool g"},
        {"unsigned long t = 0; long long u; long int v; byte w; word z; short s;",
         "1:int t = 0; 1:int u; 1:int v; 1:int w; 1:int z; 1:int s"},
        {"boolean b = x > 1;", "1:bool b = (> x 1)"},
        {"x += 2; x *= a + b; x <<= 1; x >>= n; x %= 3; x ^= m; x &= 1; x |= 2; x -= 1; x /= 2",
         "1:x = (+ x 2); 1:x = (* x (+ a b)); 1:x = (<< x 1); 1:x = (>> x n); 1:x = (% x 3); "
         "1:x = (^ x m); 1:x = (& x 1); 1:x = (| x 2); 1:x = (- x 1); 1:x = (/ x 2)"},
        {"x++; ++x; x--\n--x", "1:x = (+ x 1); 1:x = (+ x 1); 1:x = (- x 1); 2:x = (- x 1)"},
        {"y = a ? b : c ? d : e;", "1:y = (? a b (? c d e))"},
        {"y = a || b ? 1 : 0;", "1:y = (? (|| a b) 1 0)"},
        {"y = a ? b ? 1 : 2 : 3;", "1:y = (? a (? b 1 2) 3)"},
        {"y = (int)x + (x) + (bool)(a);", "1:y = (+ (+ x x) a)"},
        {"y = 1 + 2 * 3 - 4 / 5 % 6;", "1:y = (- (+ 1 (* 2 3)) (% (/ 4 5) 6))"},
        {"y = a - b - c;", "1:y = (- (- a b) c)"},
        {"y = a || b && c | d ^ e & f == g < h << i + j * k;",
         "1:y = (|| a (&& b (| c (^ d (& e (== f (< g (<< h (+ i (* j k))))))))))"},
        {"y = a != b == c >= d > e <= f < g >> h;",
         "1:y = (== (!= a b) (< (<= (> (>= c d) e) f) (>> g h)))"},
        {"y = -a * !b + ~c - +d - -e;", "1:y = (- (- (+ (* (- a) (! b)) (~ c)) d) (- e))"},
        {"y = x <= 3;", "1:y = (<= x 3)"},
        {"y = max(a, min(b, 3)) + abs(-x) + millis();",
         "1:y = (+ (+ max(a, min(b, 3)) abs((- x))) millis())"},
        {"if (a > 1) y = 1; else if (b) { y = 2; z = 3; } else y = 4;",
         "1:if (> a 1) {1:y = 1} else {1:if b {1:y = 2; 1:z = 3} else {1:y = 4}}"},
        {"if (a)\n{\n  y = 1\n}\nz = 2", "1:if a {3:y = 1}; 5:z = 2"},
        {"for (;;) x++;", "1:for {} - {} {1:x = (+ x 1)}"},
        {"for (int i = 0; i < 8; i++) {\n s = s + i;\n}",
         "1:for {1:int i = 0} (< i 8) {1:i = (+ i 1)} {2:s = (+ s i)}"},
        {"for (i = 8; i; --i) {}", "1:for {1:i = 8} i {1:i = (- i 1)} {}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape(parse(c.source)), c.statements) << c.source;
    }
}

TEST(CustomBlockParserTest, NamesAndCallsCarryTheLineOfTheirToken) {
    const auto program = parse("y = a +\n  f(\n b);");
    ASSERT_EQ(program.size(), 1u);
    // std::get throws if the statement is not an assignment, which fails the test.
    const Expr& sum = std::get<Stmt::Assign>(program[0].node).value;
    EXPECT_EQ(sum.left().line, 1);
    EXPECT_EQ(sum.right().line, 2);
    EXPECT_EQ(sum.right().operands.at(0).line, 3);
    // The spelt-out forms of x++ and x += e name x on the statement's line.
    const auto increment = parse("\n\nx++");
    EXPECT_EQ(std::get<Stmt::Assign>(increment.at(0).node).value.left().line, 3);
}

TEST(CustomBlockParserTest, Errors) {
    struct Case {
        std::string source;
        int line;
        std::string message;
    };
    const std::string deep =
        "kód je vnořený příliš hluboko (víc než 256 úrovní) – rozděl ho na jednodušší příkazy";
    // One operator per line: the line of the message shows that parsing stopped at the
    // level past the cap, not after reading the whole chain.
    std::string sum = "y = x";
    std::string ternary = "y = a";
    for (int i = 0; i < 300; ++i) {
        sum += "\n+ x";
        ternary += "\n? 1 : a";
    }
    std::string minuses;
    for (int i = 0; i < 300; ++i) {
        // The space keeps the signs apart; without it the lexer would read pairs as "--".
        minuses += "- ";
    }
    std::string ifs;
    for (int i = 0; i < 300; ++i) {
        ifs += "if (a) ";
    }
    const Case cases[] = {
        {"x = 1 y = 2", 1, "chybí „;“ před „y“"},
        {"x = 1 5", 1, "chybí „;“ před „5“"},
        {"if (a) { y = 2 }", 1, "chybí „;“ před „}“"},
        {"if (a) {\n y = 1\n z = 2 w = 3 }", 3, "chybí „;“ před „w“"},
        {"int a[4];", 1, "pole zatím nejdou"},
        {"int ;", 1, "za typem int chybí název proměnné"},
        {"int a,", 1, "za typem int chybí název proměnné"},
        {"unsigned long 5", 1, "za typem unsigned chybí název proměnné"},
        {"y = x++;", 1, "x++ piš jako samostatný příkaz"},
        {"y = 1 +\n  x--;", 2, "x-- piš jako samostatný příkaz"},
        {"digitalWrite(13, 1);", 1,
         "funkce digitalWrite() nic neukládá – výsledek přiřaď: x = digitalWrite(…);"},
        // expect() reports the line of the token after the wrong one.
        {"if (a > 1 {", 1, "chybí „)“ za podmínkou if"},
        {"if (a > 1 {\n  y = 1; }", 2, "chybí „)“ za podmínkou if"},
        {"if a", 1, "chybí „(“ za if"},
        {"for x", 1, "chybí „(“ za for"},
        {"for (i = 0, i < 3; i++) {}", 1, "chybí „;“ v for (…; …; …)"},
        {"for (;; i++ {}", 1, "chybí „)“ za for (…)"},
        {"y = (a + b;\nz = 1", 2, "chybí „)“ "},
        {"y = a ? b c;", 1, "chybí „:“ v podmínce ? :"},
        {"y = max(a b);", 1, "chybí „)“ za argumenty max()"},
        {"y = max(a,", 1, "nečekané „konec kódu“"},
        {"x = 1;\n  while (a) {}", 2,
         "while/do nejde – kód běží v každém cyklu PLC znovu; použij if, nebo for s pevným "
         "počtem opakování"},
        {"do { } ", 1,
         "while/do nejde – kód běží v každém cyklu PLC znovu; použij if, nebo for s pevným "
         "počtem opakování"},
        {"if (a) {\ndelay(100); }", 2,
         "delay() by zastavil celé PLC – na čekání použij static čítač cyklů nebo blok Timer"},
        {"delayMicroseconds(5)", 1,
         "delay() by zastavil celé PLC – na čekání použij static čítač cyklů nebo blok Timer"},
        {"return;", 1, "return zatím nejde"},
        {"break;", 1, "break zatím nejde"},
        {"continue;", 1, "continue zatím nejde"},
        {"switch (x) {}", 1, "switch zatím nejde"},
        {"goto a;", 1, "goto zatím nejde"},
        {"{ x = 1;", 1, "chybí „}“"},
        {"{\n x = 1;\n", 2, "chybí „}“"},
        {"++;", 1, "za ++ chybí proměnná"},
        {"--5", 1, "za -- chybí proměnná"},
        // A comparison where an assignment belongs is refused, not read as x = x <= 3.
        {"x <= 3;", 1, "za x čekám = (přiřazení), ne „<=“"},
        {"x >= 3;", 1, "za x čekám = (přiřazení), ne „>=“"},
        {"x == 3;", 1, "za x čekám = (přiřazení), ne „==“"},
        {"\nx != 3;", 2, "za x čekám = (přiřazení), ne „!=“"},
        {"x\n<= 3;", 1, "za x čekám = (přiřazení), ne „<=“"},
        {"x 5", 1, "za x čekám = (přiřazení), ne „5“"},
        {"x", 1, "za x čekám = (přiřazení), ne „konec kódu“"},
        {"else y = 1;", 1, "za else čekám = (přiřazení), ne „y“"},
        {"5 = x;", 1, "nečekané „5“"},
        {"* x = 1;", 1, "nečekané „*“"},
        {"x = 1; }", 1, "nečekané „}“"},
        {"y = ;", 1, "nečekané „;“"},
        {"y =\n\n", 1, "nečekané „konec kódu“"},
        {"if (a)", 1, "nečekané „konec kódu“"},
        {"y = 1 +\n)", 2, "nečekané „)“"},
        // Nesting is capped, so deep text ends in a message, not in a stack overflow.
        {"y = " + std::string(100000, '(') + "x", 1, deep},
        {"y = " + minuses + "x", 1, deep},
        {"y = " + std::string(300, '!') + "x", 1, deep},
        {sum, 258, deep},
        {"y = 0; y += x" + sum.substr(5), 258, deep},
        {ternary, 256, deep},
        {std::string(300, '{'), 1, deep},
        {ifs + "y = 1;", 1, deep},
    };
    for (const auto& c : cases) {
        try {
            parse(c.source);
            // Sources are cut to 80 characters in the failure output because one of them has
            // 100000 brackets.
            ADD_FAILURE() << "no error for " << c.source.substr(0, 80);
        } catch (const CodeError& error) {
            EXPECT_EQ(error.message(), c.message) << c.source.substr(0, 80);
            EXPECT_EQ(error.line(), c.line) << c.source.substr(0, 80);
        }
    }
}

TEST(CustomBlockParserTest, NestingWithinTheCapParses) {
    std::string sum = "y = x";
    // The loop adds 249 more operands, so the tree leans left through 249 additions and stays
    // below the cap of 256 levels. The 200 brackets test the same limit by depth of nesting in the
    // text, although they add no operator to the tree.
    for (int i = 1; i < 250; ++i) {
        sum += " + x";
    }
    const std::string brackets = "y = " + std::string(200, '(') + "x" + std::string(200, ')');
    for (const std::string& source : {sum, brackets}) {
        const auto program = parse(source);
        ASSERT_EQ(program.size(), 1u);
        // The height stored in the node must respect the same cap, so code that walks the tree
        // recursively has a bounded depth.
        EXPECT_LE(std::get<Stmt::Assign>(program[0].node).value.height, Parser::maxNesting);
    }
}

// Type words are matched exactly, including case, so "Int" is not a type. A higher precedence
// binds tighter, from 1 for "?" to 11 for "%". Assignment operators have no precedence at all,
// which is why an expression ends in front of "=" or "<<=".
TEST(CustomBlockParserTest, TypeWordsAndPrecedence) {
    for (const char* word : {"int", "long", "byte", "word", "short", "unsigned"}) {
        EXPECT_EQ(typeKind(word), TypeKind::Integer) << word;
    }
    EXPECT_EQ(typeKind("bool"), TypeKind::Boolean);
    EXPECT_EQ(typeKind("boolean"), TypeKind::Boolean);
    for (const char* word : {"Int", "float", "static", "if", ""}) {
        EXPECT_EQ(typeKind(word), TypeKind::None) << word;
    }
    EXPECT_EQ(precedence("?"), 1);
    EXPECT_EQ(precedence("%"), 11);
    EXPECT_EQ(precedence("="), std::nullopt);
    EXPECT_EQ(precedence("<<="), std::nullopt);
}

// Names that are only read are candidates for inputs, and names that are written without being
// declared are candidates for outputs.
TEST(CustomBlockParserTest, UsedNames) {
    struct Case {
        const char* source;
        std::vector<std::string> reads;
        std::vector<std::string> writes;
    };
    // Names are listed once, in order of first appearance, and function names such as max are left
    // out. Declared names, loop counters included, appear in neither list, but in "y = t; int t =
    // 1;" the read comes before the declaration, so t still counts as read from outside. Code that
    // cannot be tokenized or parsed gives two empty lists and no exception, as the last two rows
    // show.
    const Case cases[] = {
        {"y = x + 1; z = y;", {"x"}, {"y", "z"}},
        {"int t = a; b = t;", {"a"}, {"b"}},
        // A name first read and then written is an output only.
        {"y = y + 1;", {}, {"y"}},
        {"x = 1; y = x;", {}, {"x", "y"}},
        {"if (a) y = b; else y = c;", {"a", "b", "c"}, {"y"}},
        {"for (int i = 0; i < n; i++) s = s + i * k;", {"n", "k"}, {"s"}},
        {"y = max(a, abs(b)) ? c : d;", {"a", "b", "c", "d"}, {"y"}},
        {"static int n = 0; if (rising(t)) n++; pocet = n;", {"t"}, {"pocet"}},
        {"y = t; int t = 1;", {"t"}, {"y"}},
        {"", {}, {}},
        {"y = ", {}, {}},
        {"y = 1.5", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usedNames(c.source), (UsedNames{c.reads, c.writes})) << c.source;
    }
}

} // namespace
} // namespace tarvik::CustomBlock
