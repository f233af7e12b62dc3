// libFuzzer target for the custom-block lexer and parser: arbitrary bytes must end in a token
// list and a statement tree or in one CodeError; anything else thrown, a crash or a hang is a
// fault. The used-names analysis runs on the same text and must never throw.

#include "macros/CustomBlockCodeError.h"
#include "macros/CustomBlockLexer.h"
#include "macros/CustomBlockParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::CustomBlock;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    bool parsed = false;
    try {
        parseProgram(tokenize(source));
        parsed = true;
    } catch (const CodeError& error) {
        if (error.line() < 1) {
            std::fprintf(stderr, "error line %d is not 1-based\n", error.line());
            std::abort();
        }
    }
    const UsedNames names = usedNames(source);
    if (!parsed && !(names.reads.empty() && names.writes.empty())) {
        std::fprintf(stderr, "used names of text that does not parse\n");
        std::abort();
    }
    return 0;
}
