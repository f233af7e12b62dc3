#include "compiler/OutputTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory_resource>
#include <string>
#include <vector>

namespace tarvik {
namespace {

TEST(OutputTableTest, KeepsNamesSortedAndTheFirstVariableOfEachName) {
    // The allocation adds outputs in pin order, hidden words and "word" among them; readers
    // walk the names in sorted order and must see each name once, with its first variable.
    std::pmr::monotonic_buffer_resource memory;
    OutputTable table(memory);
    EXPECT_TRUE(table.try_emplace("v1", VarRef::intWord(1)).second);
    EXPECT_TRUE(table.try_emplace("word", VarRef::intWord(2)).second);
    EXPECT_TRUE(table.emplace("h:b0", VarRef::longSlot(3)).second);
    EXPECT_TRUE(table.try_emplace("v0", VarRef::bitOf(4, 5)).second);
    EXPECT_TRUE(table.try_emplace("v10", VarRef::floatSlot(6)).second);
    EXPECT_FALSE(table.try_emplace("v1", VarRef::intWord(9)).second);
    EXPECT_FALSE(table.emplace("word", VarRef::intWord(9)).second);

    std::vector<std::string> names;
    for (const auto& [name, ref] : table) {
        names.emplace_back(name);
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
    EXPECT_TRUE(OutputTable(memory).empty());
}

TEST(OutputTableTest, KeepsItsOwnNamesAndEntriesAsItGrows) {
    // Names often come from temporaries, and a table reserved for a block's outputs may still
    // get more: neither may leave an entry pointing at memory that changed.
    std::pmr::monotonic_buffer_resource memory;
    OutputTable table(memory);
    table.reserve(2);
    std::string name;
    for (int i = 19; i >= 0; --i) {
        name = "v" + std::to_string(i);
        ASSERT_TRUE(table.try_emplace(name, VarRef::intWord(i)).second) << name;
    }
    name = "xxxx";
    ASSERT_EQ(table.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const std::string own = "v" + std::to_string(i);
        ASSERT_TRUE(table.contains(own)) << own;
        EXPECT_EQ(table.find(own)->second, VarRef::intWord(i)) << own;
    }
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    // Names like a visible output's but not one of them keep their own spelling.
    for (const char* odd : {"v05", "v64", "vx", "v", ""}) {
        EXPECT_TRUE(table.try_emplace(odd, VarRef::longSlot(1)).second) << odd;
        ASSERT_TRUE(table.contains(odd)) << odd;
        EXPECT_EQ(table.find(odd)->first, odd);
    }
    EXPECT_EQ(table.find("v5")->second, VarRef::intWord(5));
    EXPECT_EQ(table.begin()->first, "");
}

} // namespace
} // namespace tarvik
