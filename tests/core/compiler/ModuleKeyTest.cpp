/*
 * Checks that a key built from a list of ids behaves like that list: same contents, equality,
 * order and hash. One shared set of lists, from empty to six ids, feeds both value tests, and the
 * pairwise loops also cover a short key replacing a long one and the reverse.
 */
#include "compiler/ModuleKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

/// Keys short enough to live inside the key and long enough to need the heap.
const std::vector<std::vector<std::int64_t>> idLists = {
    {}, {7}, {1, 2}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}, {9, 8, 7, 6, 5, 4}};

// Splits the list into a leading span and the last id, the two arguments the constructor takes:
// {1, 2, 3, 4} becomes {1, 2, 3} and 4. An empty list returns early, because size() - 1 would wrap
// around and back() has nothing to refer to.
ModuleKey keyOf(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) {
        return {};
    }
    return ModuleKey(std::span(ids).first(ids.size() - 1), ids.back());
}

TEST(ModuleKeyTest, KeepsItsIDsThroughCopiesMovesAndAssignments) {
    for (const auto& ids : idLists) {
        const ModuleKey key = keyOf(ids);
        EXPECT_EQ(std::vector<std::int64_t>(key.begin(), key.end()), ids);

        ModuleKey copy = key;
        ModuleKey moved = std::move(copy);
        EXPECT_EQ(moved, key) << ids.size() << " ids";
        EXPECT_TRUE(copy.empty()) << "a moved-from key is empty";

        // Assigning over keys of every other length, and onto itself.
        for (const auto& other : idLists) {
            ModuleKey target = keyOf(other);
            target = key;
            EXPECT_EQ(target, key) << other.size() << " <- " << ids.size();
            ModuleKey source = key;
            target = keyOf(other);
            target = std::move(source);
            EXPECT_EQ(target, key) << other.size() << " <- moved " << ids.size();
        }
        ModuleKey self = key;
        ModuleKey& same = self;
        self = std::move(same);
        EXPECT_EQ(self, key);
    }
}

TEST(ModuleKeyTest, OrdersAndHashesLikeItsIDs) {
    for (const auto& a : idLists) {
        for (const auto& b : idLists) {
            EXPECT_EQ(keyOf(a) == keyOf(b), a == b);
            EXPECT_EQ(keyOf(a) < keyOf(b), a < b) << a.size() << " vs " << b.size();
        }
    }
    EXPECT_LT((ModuleKey{1, 2}), (ModuleKey{1, 3}));
    // A key that is a prefix of another sorts first, as with vectors.
    EXPECT_LT((ModuleKey{1, 2}), (ModuleKey{1, 2, 0}));
    EXPECT_EQ(ModuleKeyHash()(ModuleKey{1, 2, 3, 4, 5}), ModuleKeyHash()(keyOf({1, 2, 3, 4, 5})));
}

} // namespace
} // namespace tarvik
