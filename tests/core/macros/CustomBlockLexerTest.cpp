/*
 * Checks how source text is cut into tokens, which line each token gets and which input is
 * refused. Most rows compare a compact text made by shape(), which leaves out the token kind, so
 * one test compares complete entries instead. The error rows expect tokenize() to throw a
 * CodeError with an exact message and line.
 */
#include "macros/CustomBlockLexer.h"

#include "macros/CustomBlockCodeError.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::CustomBlock {
namespace {

// "text@line" per token; identifiers start with a letter and operators are symbols, so the
// three kinds cannot be mistaken for one another.
std::string shape(const std::vector<TokenEntry>& tokens) {
    std::string text;
    for (const auto& entry : tokens) {
        // The separator depends on the text so far, so an empty token list gives an empty string.
        text += (text.empty() ? "" : " ") + entry.token.text() + "@" + std::to_string(entry.line);
    }
    return text;
}

TEST(CustomBlockLexerTest, TokenShapes) {
    struct Case {
        const char* source;
        const char* tokens;
    };
    // Numbers are stored by value: 0x1F becomes 31, and a leading 0 does not mean octal, so 0123
    // is 123. The longest operator wins, so a<<=2 is three tokens, while a minus sign stays apart
    // from its number. Line breaks inside comments count, \r\n counts once, and a lone \r is plain
    // white space. An unclosed comment runs to the end of the text.
    const Case cases[] = {
        {"x = 0x1F;", "x@1 =@1 31@1 ;@1"},
        {"0b101 0XfF 0B11", "5@1 255@1 3@1"},
        {"0 0123 12ab", "0@1 123@1 12@1 ab@1"},
        {"9223372036854775807", "9223372036854775807@1"},
        {"a // note\nb", "a@1 b@2"},
        {"a /* one\ntwo\nthree */ b", "a@1 b@3"},
        {"a /* never closed\n\n", "a@1"},
        {"a\r\nb\r\n\r\nc", "a@1 b@2 c@4"},
        {"a\tb\u00A0c\rd", "a@1 b@1 c@1 d@1"},
        {"HIGH true LOW false high", "1@1 1@1 0@1 0@1 high@1"},
        {"a and not b or c", "a@1 &&@1 !@1 b@1 ||@1 c@1"},
        {"if for int static", "if@1 for@1 int@1 static@1"},
        {"počet++", "počet@1 ++@1"},
        {"_x1 x_2 x² ř", "_x1@1 x_2@1 x²@1 ř@1"},
        {"a<<=2 b>>=1", "a@1 <<=@1 2@1 b@1 >>=@1 1@1"},
        {"x=-1", "x@1 =@1 -@1 1@1"},
        {"== != >= <= && || ++ -- += -= *= /= %= &= |= ^= << >>",
         "==@1 !=@1 >=@1 <=@1 &&@1 ||@1 ++@1 --@1 +=@1 -=@1 *=@1 /=@1 %=@1 &=@1 |=@1 ^=@1 "
         "<<@1 >>@1"},
        {"+ - * / % ( ) ? : , ! < > = ; { } & | ^ ~ [ ]",
         "+@1 -@1 *@1 /@1 %@1 (@1 )@1 ?@1 :@1 ,@1 !@1 <@1 >@1 =@1 ;@1 {@1 }@1 &@1 |@1 ^@1 "
         "~@1 [@1 ]@1"},
        {"a<-b", "a@1 <@1 -@1 b@1"},
        {"", ""},
        {"  // only a comment\n /* and */ \n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape(tokenize(c.source)), c.tokens) << c.source;
    }
}

TEST(CustomBlockLexerTest, TokensKeepTheirKinds) {
    // The word true becomes the number 1 and `and` becomes the operator &&, so the parser meets
    // only one spelling of each.
    const std::vector<TokenEntry> expected = {{Token::ident("x"), 1},
                                              {Token::op("="), 1},
                                              {Token::number(1), 1},
                                              {Token::op("&&"), 1},
                                              {Token::ident("y"), 2}};
    EXPECT_EQ(tokenize("x = true and\ny"), expected);
}

// A letter written as a base letter and a combining mark is one character and one letter.
TEST(CustomBlockLexerTest, DecomposedLetterStaysInTheIdentifier) {
    const std::string decomposed = "c\u030Cas";
    const auto tokens = tokenize(decomposed + "=1");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].token, Token::ident(decomposed));
}

TEST(CustomBlockLexerTest, Errors) {
    struct Case {
        std::string source;
        int line;
        std::string message;
    };
    const std::string decimal =
        "desetinná čísla zatím nejdou – vlastní blok počítá s celými čísly (int)";
    // 0x8000000000000000 is 2^63, one more than a signed 64-bit number holds. The message about
    // decimals needs the dot right after a digit; in "1 .5" the dot is just an unknown character.
    // A combining mark is reported together with its base character, and an invalid byte is shown
    // as U+FFFD.
    const Case cases[] = {
        {"0b12", 1, "špatné číslo"},
        {"0x", 1, "špatné číslo"},
        {"0b", 1, "špatné číslo"},
        {"x\n0xG", 2, "špatné číslo"},
        {"0x8000000000000000", 1, "špatné číslo"},
        {"0x7FFFFFFFFFFFFFFF 0b", 1, "špatné číslo"},
        // Decimal literals beyond 64 bits, or in digits of another script, are refused rather
        // than read as 0.
        {"y = 12345678901234567890;", 1, "špatné číslo"},
        {"a\n\ny = 9223372036854775808", 3, "špatné číslo"},
        {"y = \u0663;", 1, "špatné číslo"},
        {"1.5", 1, decimal},
        {"/*\n\n*/ x = 3.14;", 3, decimal},
        {"1 .5", 1, "neznámý znak „.“"},
        {"Serial.print(x)", 1, "neznámý znak „.“"},
        {"#define N 3", 1, "neznámý znak „#“"},
        {"s = \"a\";", 1, "neznámý znak „\"“"},
        {"a\n// c\nb @", 3, "neznámý znak „@“"},
        {"x = 5 €", 1, "neznámý znak „€“"},
        {"a =\u0338 b", 1, "neznámý znak „=\u0338“"},
        {"x = \xFF;", 1, "neznámý znak „\uFFFD“"},
    };
    for (const auto& c : cases) {
        try {
            tokenize(c.source);
            // Without this line a source that is wrongly accepted would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const CodeError& error) {
            EXPECT_EQ(error.message(), c.message) << c.source;
            EXPECT_EQ(error.line(), c.line) << c.source;
        }
    }
}

} // namespace
} // namespace tarvik::CustomBlock
