// The micro:bit radio: one mailbox per group shared by the program's senders and receivers.

#include "DeviceProject.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tarvik {
namespace {

using testing::DeviceProject;
using testing::i16;

/// The sequence numbers of group 0 after each tick with Tr and X set as given.
std::vector<std::int64_t> sentSequence(const std::vector<std::pair<bool, int>>& inputs) {
    DeviceProject p;
    const auto sender = p.add("MicrobitRadioSend");
    std::vector<std::int64_t> seqs;
    for (const auto& [tr, x] : inputs) {
        p.set(sender, "Tr", SimValue(tr));
        p.set(sender, "X", i16(x));
        p.tick();
        const auto& radio = p.sim().microbit.radio;
        seqs.push_back(radio.count(0) != 0 ? radio.at(0).seq : 0);
    }
    return seqs;
}

TEST(RadioBlocksTest, ASenderSendsOnARisingTriggerAndOnChangesWhileItStaysTrue) {
    // Held true: the first run sends, an unchanged value does not, a new one does.
    EXPECT_EQ(sentSequence({{true, 1}, {true, 1}, {true, 2}, {true, 2}}),
              (std::vector<std::int64_t>{1, 1, 2, 2}));
    // Toggled with a constant value: one packet per rising edge.
    EXPECT_EQ(sentSequence({{true, 5}, {false, 5}, {true, 5}}),
              (std::vector<std::int64_t>{1, 1, 2}));
    // A false trigger sends nothing, whatever the value does.
    EXPECT_EQ(sentSequence({{false, 1}, {false, 2}}), (std::vector<std::int64_t>{0, 0}));
}

TEST(RadioBlocksTest, ASenderRecordsItsPacketAndAnInvertedFalseTriggerSends) {
    DeviceProject p;
    const auto sender = p.add("MicrobitRadioSend");
    p.invert(sender, "Tr");
    p.preset(sender, "Tr", "0");
    p.preset(sender, "X", "17");
    p.preset(sender, "Group", "7");
    p.tick();
    const SimMicrobit& radio = p.sim().microbit;
    ASSERT_EQ(radio.radio.count(7), 1u);
    EXPECT_EQ(radio.radio.at(7), (SimMicrobit::Packet{17, 1, -45}));
    EXPECT_EQ(radio.lastTx, (SimMicrobit::Transmission{7, 17, 1}));
}

TEST(RadioBlocksTest, GroupsOutsideTheRangeAreClamped) {
    const std::pair<const char*, std::int64_t> cases[] = {{"300", 255}, {"-1", 0}, {"254", 254}};
    for (const auto& [text, group] : cases) {
        DeviceProject p;
        const auto sender = p.add("MicrobitRadioSend");
        p.preset(sender, "Tr", "1");
        p.preset(sender, "Group", text);
        p.tick();
        ASSERT_TRUE(p.sim().microbit.lastTx.has_value()) << text;
        EXPECT_EQ(p.sim().microbit.lastTx->group, group) << text;
    }
}

TEST(RadioBlocksTest, ReceiversOfTheGroupSeeANewPacketOnceInTheSameCycle) {
    DeviceProject p;
    const auto sender = p.add("MicrobitRadioSend");
    const auto first = p.add("MicrobitRadioRecv");
    const auto second = p.add("MicrobitRadioRecv");
    const auto other = p.add("MicrobitRadioRecv");
    p.preset(sender, "Group", "3");
    p.preset(first, "Group", "3", true);
    p.preset(second, "Group", "3", true);
    p.preset(other, "Group", "4", true);
    p.preset(sender, "X", "12");
    // Outputs 0 and 2 of a receiver that hears nothing keep what they had.
    p.sim().setUserValue(other, 0, i16(99));
    p.sim().setUserValue(other, 1, SimValue(true));

    p.tick();
    for (auto id : {first, second}) {
        EXPECT_EQ(p.out(id, 1).value, SimValue(false)) << "no packet yet";
    }
    p.set(sender, "Tr", SimValue(true));
    p.tick();
    for (auto id : {first, second}) {
        EXPECT_EQ(p.out(id, 0).value, i16(12));
        EXPECT_EQ(p.out(id, 1).value, SimValue(true));
        EXPECT_EQ(p.out(id, 2).value, i16(-45));
    }
    p.tick();
    for (auto id : {first, second}) {
        EXPECT_EQ(p.out(id, 0).value, i16(12));
        EXPECT_EQ(p.out(id, 1).value, SimValue(false)) << "seen already";
    }
    EXPECT_EQ(p.out(other, 0).value, i16(99));
    EXPECT_EQ(p.out(other, 1).value, SimValue(false));
    EXPECT_EQ(p.out(other, 2).value, i16(0));
}

TEST(RadioBlocksTest, APacketFromTheBoardViewIsNewOnceAndSurvivesUntilReset) {
    DeviceProject p;
    const auto receiver = p.add("MicrobitRadioRecv");
    p.sim().microbit.radio[0] = {5, 9, -60};
    p.tick();
    EXPECT_EQ(p.out(receiver, 1).value, SimValue(true));
    EXPECT_EQ(p.out(receiver, 2).value, i16(-60));
    p.tick();
    EXPECT_EQ(p.out(receiver, 1).value, SimValue(false));
    p.sim().reset();
    EXPECT_TRUE(p.sim().microbit.radio.empty());
}

} // namespace
} // namespace tarvik
