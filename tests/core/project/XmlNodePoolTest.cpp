#include "project/XmlNodePool.h"

#include "project/XmlBlockCache.h"

#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

TEST(XmlNodePoolTest, NodesOutliveThePoolAndEachOther) {
    XmlNodePtr root;
    {
        XmlNodePool pool;
        root = pool.make("A");
        // Enough nodes to fill several blocks.
        for (int i = 0; i < 5000; ++i) {
            root->append(pool.make("B" + std::to_string(i)));
        }
    }
    const std::weak_ptr<XmlNode> first = root->children.front();
    const XmlNodePtr last = root->children.back();
    EXPECT_EQ(first.lock()->name, "B0");
    root.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(last->name, "B4999");
}

// Nodes read from a document are ordinary shared nodes: one kept from a freed tree stays
// whole, takes new children and attributes, and is freed on another thread.
TEST(XmlNodePoolTest, ANodeKeptFromAReadTreeOutlivesIt) {
    auto document = XmlNode::make("ROOT");
    for (int i = 0; i < 3000; ++i) {
        auto item = document->append(XmlNode::make("ITEM", {{"ID", std::to_string(i)}}));
        item->append(XmlNode::make("VALUE", {}, {}, "dlouhý text, který se nevejde do řetězce"));
    }
    const std::string xml = XmlWriter::write(*document);
    const std::string json = TarvikFileFormat::write(*document);
    const std::function<XmlNodePtr()> readers[] = {
        [&] { return XmlReader::parse(xml); },
        [&] { return TarvikFileFormat::read(json); },
    };
    for (const auto& read : readers) {
        XmlNodePtr item;
        {
            XmlNodePtr tree = read();
            ASSERT_EQ(tree->children.size(), 3000u);
            item = tree->children[1234];
        }
        item->setAttribute("nová hodnota, delší než krátký řetězec", "ID");
        item->append(XmlNode::make("EXTRA"));
        EXPECT_EQ(*item->attribute("ID"), "nová hodnota, delší než krátký řetězec");
        ASSERT_EQ(item->children.size(), 2u);
        EXPECT_EQ(*item->children[0]->text, "dlouhý text, který se nevejde do řetězce");
        std::thread([released = std::move(item)]() mutable { released.reset(); }).join();
    }
}

TEST(XmlNodePoolTest, AFailedReadFreesWhatItBuilt) {
    std::string xml = "<A>";
    for (int i = 0; i < 2000; ++i) {
        xml += "<B X=\"" + std::to_string(i) + "\"/>";
    }
    xml += "<C></D></A>";
    EXPECT_THROW(XmlReader::parse(xml), XMLParseError);
}

// A large tree's blocks come back for the next read instead of going back to the system, and
// a block kept is handed out once only.
TEST(XmlNodePoolTest, FreedBlocksServeTheNextRead) {
    XmlBlockCache cache;
    auto first = cache.take();
    auto second = cache.take();
    std::byte* const kept[] = {first.get(), second.get()};
    cache.keep(std::move(first));
    cache.keep(std::move(second));
    const auto again = cache.take();
    const auto andAgain = cache.take();
    EXPECT_EQ(again.get(), kept[1]);
    EXPECT_EQ(andAgain.get(), kept[0]);
    EXPECT_NE(cache.take().get(), nullptr);
}

} // namespace
} // namespace tarvik
