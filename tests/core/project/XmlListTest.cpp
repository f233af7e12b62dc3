/*
 * Checks that a list behaves the same whether its elements lie in a slice of pool memory or on the
 * heap. The fixture fills slices from a pool, and the tests then edit, grow, copy and move them,
 * comparing the contents and, where the storage matters, the address from data(). Two tests also
 * free the memory or the tree a list came from and read the list afterwards.
 */
#include "project/XmlList.h"

#include "project/XmlNodePool.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;

// Long enough that each string has heap storage of its own, so that an element left behind in
// freed memory shows.
const Strings start = {"první prvek, dost dlouhý na vlastní paměť",
                       "druhý prvek, dost dlouhý na vlastní paměť",
                       "třetí prvek, dost dlouhý na vlastní paměť"};

// Contiguous iterators are what allow a list to be passed as a std::span.
static_assert(std::contiguous_iterator<XmlList<std::string>::iterator>);
static_assert(std::is_constructible_v<std::vector<std::string>, XmlList<std::string>>);
// Guards the size: a further member in the list would be paid for twice in every node.
static_assert(sizeof(XmlList<std::string>) == 2 * sizeof(void*), "a node holds two lists");
// Together with the check above, this requires the conversion to a vector to exist but to be
// explicit.
static_assert(!std::is_convertible_v<XmlList<std::string>, std::vector<std::string>>,
              "a copy into a vector is never made unseen");

// A list filled the way the readers fill one: a slice of the pool's memory, which the node
// `holder` keeps alive.
class XmlListTest : public ::testing::Test {
protected:
    // The callback returns items[i] by value, so the slice gets strings of its own and does not
    // refer to items.
    void fillSlice(XmlList<std::string>& list, const Strings& items) {
        pool->fill(list, items.size(), [&](std::size_t i) { return items[i]; });
    }

    // Held by pointer so that a test can free the pool early. It is declared before holder, so at
    // the end of a test the node is released first.
    std::unique_ptr<XmlNodePool> pool = std::make_unique<XmlNodePool>();
    XmlNodePtr holder = pool->make("A");
};

TEST_F(XmlListTest, EditsGiveTheSameWhetherTheListIsASliceOrOnTheHeap) {
    using Edit = std::function<void(XmlList<std::string>&)>;
    const std::string extra = "nový prvek, dost dlouhý na vlastní paměť";
    // Each edit runs on both kinds of list and must leave the same contents. The "own" cases pass
    // a reference or iterators into the list being edited: push_back(l.front()) has to append the
    // first string even though growing moves the elements to new memory while the argument still
    // refers to the old place.
    const struct {
        const char* what;
        Edit edit;
        Strings expected;
    } cases[] = {
        {"nothing", [](auto&) {}, start},
        {"write in place", [&](auto& l) { l[1] = extra; }, {start[0], extra, start[2]}},
        {"push_back", [&](auto& l) { l.push_back(extra); }, {start[0], start[1], start[2], extra}},
        {"push_back own",
         [](auto& l) { l.push_back(l.front()); },
         {start[0], start[1], start[2], start[0]}},
        {"emplace_back own",
         [](auto& l) { l.emplace_back(l[1]); },
         {start[0], start[1], start[2], start[1]}},
        {"insert own",
         [](auto& l) { l.insert(l.begin() + 1, l.back()); },
         {start[0], start[2], start[1], start[2]}},
        {"insert own range",
         [](auto& l) { l.insert(l.end(), l.begin(), l.begin() + 2); },
         {start[0], start[1], start[2], start[0], start[1]}},
        {"insert list",
         [&](auto& l) {
             l.insert(l.begin(), {extra, extra});
         },
         {extra, extra, start[0], start[1], start[2]}},
        {"erase one", [](auto& l) { l.erase(l.begin() + 1); }, {start[0], start[2]}},
        {"erase range", [](auto& l) { l.erase(l.begin(), l.begin() + 2); }, {start[2]}},
        {"erase nothing", [](auto& l) { l.erase(l.begin() + 1, l.begin() + 1); }, start},
        {"erase_if",
         [](auto& l) { erase_if(l, [](const auto& s) { return s[0] == 't'; }); },
         {start[0], start[1]}},
        {"erase own value", [](auto& l) { erase(l, l[0]); }, {start[1], start[2]}},
        {"pop_back", [](auto& l) { l.pop_back(); }, {start[0], start[1]}},
        {"reserve", [](auto& l) { l.reserve(10); }, start},
        {"clear", [](auto& l) { l.clear(); }, {}},
        {"clear and push_back",
         [&](auto& l) {
             l.clear();
             l.push_back(extra);
         },
         {extra}},
        {"assign vector", [&](auto& l) { l = Strings{extra}; }, {extra}},
        {"assign list",
         [&](auto& l) {
             l = {extra, extra};
         },
         {extra, extra}},
        {"assign own copy",
         [](auto& l) { l = XmlList<std::string>(l.begin() + 2, l.end()); },
         {start[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pair for each case, so no edit sees the result of an earlier one.
        XmlList<std::string> heap = start;
        XmlList<std::string> slice;
        fillSlice(slice, start);
        c.edit(heap);
        c.edit(slice);
        EXPECT_EQ(heap, c.expected);
        EXPECT_EQ(slice, c.expected);
        EXPECT_EQ(std::vector<std::string>(slice), c.expected);
    }
}

TEST_F(XmlListTest, GrowingMovesASliceToTheHeap) {
    XmlList<std::string> list;
    fillSlice(list, start);
    const std::string* slice = list.data();
    list[0] = "jiný";
    list.erase(list.begin() + 1);
    EXPECT_EQ(list.data(), slice) << "writing and erasing keep the slice";
    // The capacity follows the size down from 3 to 2, so the place freed by erase is not used
    // again and the next push_back has to leave the slice.
    EXPECT_EQ(list.capacity(), 2u);
    list.push_back("čtvrtý");
    EXPECT_NE(list.data(), slice);
    EXPECT_EQ(list, (Strings{"jiný", start[2], "čtvrtý"}));
    list.reserve(10);
    EXPECT_GE(list.capacity(), 10u);
    EXPECT_EQ(list, (Strings{"jiný", start[2], "čtvrtý"}));
}

TEST_F(XmlListTest, CopiesAndMovesNeverShareTheSlice) {
    // Allocated separately so that the list can be destroyed in the middle of the test, before its
    // copies.
    auto slice = std::make_unique<XmlList<std::string>>();
    fillSlice(*slice, start);
    const std::string* memory = slice->data();
    XmlList<std::string> copied = *slice;
    XmlList<std::string> assigned;
    assigned = *slice;
    XmlList<std::string> moved = std::move(*slice);
    EXPECT_TRUE(slice->empty());
    XmlList<std::string> moveAssigned;
    // The move above left this list empty, so it is filled again to give the move assignment
    // something to take.
    fillSlice(*slice, start);
    moveAssigned = std::move(*slice);
    for (const auto* list : {&copied, &assigned, &moved, &moveAssigned}) {
        EXPECT_NE(list->data(), memory);
        EXPECT_EQ(*list, start);
    }
    // Once the slice's memory is gone, every copy still holds its own elements.
    slice.reset();
    // The list went first, while the memory of its strings still existed; now the node and the
    // pool that keep that memory go too.
    holder.reset();
    pool.reset();
    for (const auto* list : {&copied, &assigned, &moved, &moveAssigned}) {
        EXPECT_EQ(*list, start);
    }
}

TEST_F(XmlListTest, ReadListsOutliveTheirNodesAndTree) {
    XmlNodePtr tree = XmlReader::parse("<A X=\"první hodnota, dost dlouhá na vlastní paměť\">"
                                       "<B Y=\"1\"/><C><D/><E/></C></A>");
    XmlList<XmlAttribute> attributes = tree->attributes;
    XmlList<XmlNodePtr> children = std::move(tree->children);
    // Weak, so it watches C without keeping it alive; after the tree is gone, only the moved
    // children list does that.
    const std::weak_ptr<XmlNode> c = children[1];
    tree.reset();
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0].second, "první hodnota, dost dlouhá na vlastní paměť");
    // The temporary share from lock() ends with this statement, so clearing children below frees
    // C, while D and E live on through this copied list.
    XmlList<XmlNodePtr> grandchildren = c.lock()->children;
    children.clear();
    EXPECT_TRUE(c.expired());
    ASSERT_EQ(grandchildren.size(), 2u);
    EXPECT_EQ(grandchildren[0]->name, "D");
    EXPECT_EQ(grandchildren[1]->name, "E");
}

TEST_F(XmlListTest, ReadsAsAContiguousRange) {
    XmlList<std::string> list;
    fillSlice(list, start);
    const std::span<const std::string> view = list;
    EXPECT_EQ(view.size(), 3u);
    // Equal addresses show that the span looks at the list's own elements and not at a copy.
    EXPECT_EQ(&view[2], &list.back());
    EXPECT_EQ(list.at(1), start[1]);
    EXPECT_THROW((void)list.at(3), std::out_of_range);
    EXPECT_EQ(XmlList<std::string>(start), XmlList<std::string>(start.begin(), start.end()));
}

} // namespace
} // namespace tarvik
