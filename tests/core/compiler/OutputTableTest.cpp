#include "compiler/OutputTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

TEST(OutputTableTest, KeepsNamesSortedAndTheFirstVariableOfEachName) {
    // The allocation adds outputs in pin order, hidden words and "word" among them; readers
    // walk the names in sorted order and must see each name once, with its first variable.
    OutputTable table;
    EXPECT_TRUE(table.try_emplace("v1", VarRef::intWord(1)).second);
    EXPECT_TRUE(table.try_emplace("word", VarRef::intWord(2)).second);
    EXPECT_TRUE(table.emplace("h:b0", VarRef::longSlot(3)).second);
    EXPECT_TRUE(table.try_emplace("v0", VarRef::bitOf(4, 5)).second);
    EXPECT_TRUE(table.try_emplace("v10", VarRef::floatSlot(6)).second);
    EXPECT_FALSE(table.try_emplace("v1", VarRef::intWord(9)).second);
    EXPECT_FALSE(table.emplace("word", VarRef::intWord(9)).second);

    std::vector<std::string> names;
    for (const auto& [name, ref] : table) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"h:b0", "v0", "v1", "v10", "word"}));
    EXPECT_EQ(table.size(), 5u);
    ASSERT_TRUE(table.contains("v1"));
    EXPECT_EQ(table.find("v1")->second, VarRef::intWord(1));
    EXPECT_EQ(table.find("word")->second, VarRef::intWord(2));
    for (const char* absent : {"", "v", "v2", "word2", "h:b"}) {
        EXPECT_FALSE(table.contains(absent)) << absent;
        EXPECT_EQ(table.find(absent), table.end()) << absent;
    }
    EXPECT_TRUE(OutputTable().empty());
}

} // namespace
} // namespace tarvik
