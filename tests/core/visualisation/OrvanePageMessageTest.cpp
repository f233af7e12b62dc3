/*
 * Checks what the reader of page messages accepts: a text must parse as a JSON object whose "t" is
 * a string, and it must not exceed the size limit.
 */
#include "visualisation/OrvanePageMessage.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(OrvanePageMessageTest, TakesOnlyObjectsWithATextType) {
    const struct Case {
        std::string text;
        bool taken;
    } cases[] = {
        {R"({"t":"ready"})", true},
        {R"({"t":"write","key":"1.0","value":3})", true},
        {R"({"t":7})", false},
        {R"({"type":"ready"})", false},
        {R"(["t","ready"])", false},
        {R"("ready")", false},
        {R"({"t":"ready")", false},
        {"", false},
        // Nested past the depth limit: refused before it is built.
        {R"({"t":"x","a":)" + std::string(600, '[') + std::string(600, ']') + "}", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvanePageMessage::read(c.text).has_value(), c.taken) << c.text.substr(0, 60);
    }
}

TEST(OrvanePageMessageTest, APostOverTheLimitIsDroppedUnread) {
    std::string text = R"({"t":"docChanged","doc":")";
    // The opening is 25 bytes and the closing quote and brace take 2, so maxBytes - 27 letters
    // fill the text to exactly the limit.
    text += std::string(OrvanePageMessage::maxBytes - text.size() - 2, 'a');
    text += "\"}";
    ASSERT_EQ(text.size(), OrvanePageMessage::maxBytes);
    EXPECT_TRUE(OrvanePageMessage::read(text));
    // Put inside the string value, the letter keeps the JSON valid, so only the size can cause the
    // refusal.
    text.insert(text.size() - 2, "a");
    EXPECT_FALSE(OrvanePageMessage::read(text));
}

} // namespace
} // namespace tarvik
