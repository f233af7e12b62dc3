/*
 * Checks that a count selects the Czech noun form: 1 takes the singular, 2 to 4 the nominative
 * plural, 0 and larger numbers the genitive plural.
 */
#include "CzechNoun.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(CzechNounTest, TheFormFollowsTheCount) {
    struct Case {
        std::int64_t count;
        const char* block;
        const char* page;
        const char* project;
    };
    // The whole number decides, not its last digit: 21 gives "bloků" where 1 gives "blok".
    const Case cases[] = {
        {0, "0 bloků", "0 listů", "0 projektů"},
        {1, "1 blok", "1 list", "1 projekt"},
        {2, "2 bloky", "2 listy", "2 projekty"},
        {4, "4 bloky", "4 listy", "4 projekty"},
        {5, "5 bloků", "5 listů", "5 projektů"},
        {11, "11 bloků", "11 listů", "11 projektů"},
        {21, "21 bloků", "21 listů", "21 projektů"},
        {1000, "1000 bloků", "1000 listů", "1000 projektů"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockNoun.counted(c.count), c.block);
        EXPECT_EQ(pageNoun.counted(c.count), c.page);
        EXPECT_EQ(projectNoun.counted(c.count), c.project);
    }
    // after() gives the noun alone, without the number that counted() puts in front.
    EXPECT_EQ(macroNoun.after(3), "makra");
    EXPECT_EQ(wireNoun.after(0), "spojů");
}

} // namespace
} // namespace tarvik
