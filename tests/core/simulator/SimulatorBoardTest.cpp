/*
 * Exercises the simulator's board side: which digital outputs the placed blocks drive, and how
 * outside inputs reach memory words, forced block outputs and the micro:bit state. Each test fills
 * a BoardRig with blocks first and then takes the Simulator from it with sim(). Some checks need
 * no tick at all, since outputs are worked out from the blocks' inputs on request and input
 * setters act at once. The last test does step the simulator, because the segment latch is fed by
 * ticks.
 */
#include "BoardRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tarvik::testing {
namespace {

using Channels = std::map<int, bool>;

/// The driven channels of a digital output list; undriven ones are left out.
Channels driven(const std::vector<std::optional<bool>>& outputs) {
    Channels channels;
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        // A channel driven low holds false and is kept; an empty optional means that nothing
        // drives the channel. The expected maps rely on that difference.
        if (outputs[n]) {
            channels[static_cast<int>(n)] = *outputs[n];
        }
    }
    return channels;
}

// One row of the output table: place fills an empty rig made for the profile, and expected lists
// the driven channels, so an extra channel fails the row just as a missing one does.
struct OutputCase {
    const char* name;
    const char* profile;
    std::function<void(BoardRig&)> place;
    Channels expected;
};

TEST(SimulatorBoardTest, DigitalOutputsFollowTheOutputBlocksInBoardOrder) {
    const OutputCase cases[] = {
        {"higher thread wins whatever the list order",
         "Braxo-P",
         [](BoardRig& r) {
             // The trailing number is the thread. Block 1 in thread 2 is applied after block 2 in
             // thread 1, so its low DO0 wins although it was added first.
             r.add("8xDO", 1, {{"En", on}, {"DO0", off}}, {}, {}, 2);
             r.add("8xDO", 2, {{"En", on}, {"DO0", on}}, {}, {}, 1);
         },
         {{0, false}}},
        {"within a thread the later order key wins; a prefix comes first",
         "Braxo-P",
         [](BoardRig& r) {
             // Order keys compare element by element and a shorter prefix sorts first: {4} comes
             // before {4, 2}, so block 1 is applied last and DO1 ends high.
             r.add("8xDO", 1, {{"En", on}, {"DO1", on}}, {}, {}, 1, {4, 2});
             r.add("8xDO", 2, {{"En", on}, {"DO1", off}}, {}, {}, 1, {4});
         },
         {{1, true}}},
        {"a disabled block alone shows its lines low",
         "Braxo-P",
         [](BoardRig& r) {
             // Both lines are on at the inputs, yet they come out as driven low, not as undriven,
             // because En is off.
             r.add("8xDO", 1, {{"En", off}, {"DO3", on}, {"DO4", on}});
         },
         {{3, false}, {4, false}}},
        {"a disabled block after an enabled one leaves its channel",
         "Braxo-P",
         [](BoardRig& r) {
             // A disabled block writes low only where no earlier block has driven the channel, so
             // DO3 stays high here.
             r.add("8xDO", 1, {{"En", on}, {"DO3", on}});
             r.add("8xDO", 2, {{"En", off}, {"DO3", on}});
         },
         {{3, true}}},
        {"a disabled block before an enabled one is overridden",
         "Braxo-P",
         [](BoardRig& r) {
             r.add("8xDO", 1, {{"En", off}, {"DO3", on}});
             r.add("8xDO", 2, {{"En", on}, {"DO3", on}});
         },
         {{3, true}}},
        {"channel numbers outside 0-19 and other labels are ignored",
         "Braxo-P",
         [](BoardRig& r) {
             r.add("8xDO", 1, {{"En", on}, {"DO20", on}, {"DO-1", on}, {"DOx", on}, {"Q5", on}});
         },
         {}},
        {"system command 769 writes all twenty channels",
         "Braxo-P",
         [](BoardRig& r) {
             // DO1 is set high first to show that the command overwrites channels it has no bit
             // for.
             r.add("8xDO", 1, {{"En", on}, {"DO1", on}});
             // P1 supplies channels 0 to 15 and P2 channels 16 to 19, one bit each. -32767 is
             // 0x8001, so channels 0 and 15 are high; 5 is binary 101, so channels 16 and 18 are
             // high.
             r.add("SystemCmd", 2, {{"En", on}, {"Cmd", word(769)}}, {},
                   {{"P1", word(-32767)}, {"P2", word(5)}});
         },
         {{0, true},   {1, false}, {2, false}, {3, false},  {4, false},  {5, false},  {6, false},
          {7, false},  {8, false}, {9, false}, {10, false}, {11, false}, {12, false}, {13, false},
          {14, false}, {15, true}, {16, true}, {17, false}, {18, true},  {19, false}}},
        {"a float command is rounded; a bool command and a disabled block do nothing",
         "Braxo-P",
         [](BoardRig& r) {
             // 769.4 rounds to 769, and P1 = 1 raises channel 0. Blocks 2 and 3 would raise
             // channels 1 and 2 if they acted, so the low values there show that they did not.
             r.add("SystemCmd", 1, {{"En", on}, {"Cmd", SimValue(769.4f)}}, {},
                   {{"P1", word(1)}, {"P2", word(0)}});
             r.add("SystemCmd", 2, {{"En", on}, {"Cmd", on}}, {},
                   {{"P1", word(2)}, {"P2", word(0)}});
             r.add("SystemCmd", 3, {{"En", off}, {"Cmd", word(769)}}, {},
                   {{"P1", word(4)}, {"P2", word(0)}});
         },
         {{0, true},   {1, false},  {2, false},  {3, false},  {4, false},  {5, false},  {6, false},
          {7, false},  {8, false},  {9, false},  {10, false}, {11, false}, {12, false}, {13, false},
          {14, false}, {15, false}, {16, false}, {17, false}, {18, false}, {19, false}}},
        {"command 769 with one parameter does nothing",
         "Braxo-P",
         [](BoardRig& r) {
             // Without P2 the command is dropped as a whole: the channels of P1 are not written
             // either, so the map stays empty.
             r.add("SystemCmd", 1, {{"En", on}, {"Cmd", word(769)}}, {}, {{"P1", word(1)}});
         },
         {}},
        {"the built-in LED reads input 1 without an On input",
         "LedBoard",
         [](BoardRig& r) {
             // Inputs count from zero, so input 1 is Value and En is input 0. Channel 13 comes
             // from the LedBoard profile.
             r.add("LedBuiltin", 1, {{"En", on}, {"Value", on}});
         },
         {{13, true}}},
        {"the built-in LED reads its On input",
         "LedBoard",
         [](BoardRig& r) {
             // The On label takes precedence over position: X sits at position 1 and is on, but
             // the line follows On and is low.
             r.add("LedBuiltin", 1, {{"En", on}, {"X", on}, {"On", off}});
         },
         {{13, false}}},
        {"no LED channel on the profile: nothing",
         "Braxo-P",
         [](BoardRig& r) {
             r.add("LedBuiltin", 1, {{"En", on}, {"On", on}});
         },
         {}},
        {"micro:bit PWM channel 7 drives the centre LED line",
         "Tarvik micro:bit",
         [](BoardRig& r) {
             r.add("8xPWM", 1, {{"En", on}, {"AO7", word(100)}});
         },
         {{7, true}}},
        {"PWM is no digital output on other boards",
         "Braxo-P",
         [](BoardRig& r) {
             r.add("8xPWM", 1, {{"En", on}, {"AO7", word(100)}});
         },
         {}},
    };
    for (const OutputCase& c : cases) {
        // A new rig for each row keeps blocks of one case from driving channels in the next.
        BoardRig rig(c.profile);
        c.place(rig);
        EXPECT_EQ(driven(rig.sim().digitalOutputs()), c.expected) << c.name;
    }
}

// Block 3 has a false input under another label and block 4 has no inputs; both still count as
// enabled, so a missing En means enabled.
TEST(SimulatorBoardTest, EnableIsFalseOnlyForAFalseEnInput) {
    BoardRig rig;
    rig.add("8xDO", 1, {{"En", off}})
        .add("8xDO", 2, {{"En", on}})
        .add("8xDO", 3, {{"X", off}})
        .add("8xDO", 4, {});
    Simulator& sim = rig.sim();
    EXPECT_FALSE(sim.isEnabled(*sim.module(1)));
    EXPECT_TRUE(sim.isEnabled(*sim.module(2)));
    EXPECT_TRUE(sim.isEnabled(*sim.module(3)));
    EXPECT_TRUE(sim.isEnabled(*sim.module(4)));
}

TEST(SimulatorBoardTest, DigitalInputsReachMemoryWordsOrForcedOutputs) {
    BoardRig rig("Tarvik micro:bit");
    // WORD ties this block to memory word 5, so its channels land as bits there and its own
    // outputs stay as they were. The other two blocks have no word and get their outputs forced.
    rig.add("8xDI", 1, {}, {"DI0", "DI1", "DI17"}).attribute("WORD", "5");
    rig.add("8xDI", 2, {}, {"DI0", "DI1", "DI17"});
    rig.add("8xDI", 3, {}, {"DI1", "X1", "DI1"});
    Simulator& sim = rig.sim();

    sim.setDigitalInput(1, true);
    EXPECT_TRUE(rig.memory->read(VarRef::bitOf(5, 1)).isTrue());
    EXPECT_FALSE(sim.outputValue(1, 1)->value.isTrue()) << "a block on a word keeps its outputs";
    EXPECT_TRUE(sim.outputValue(2, 1)->value.isTrue());
    EXPECT_TRUE(sim.outputValue(3, 0)->value.isTrue());
    EXPECT_FALSE(sim.outputValue(3, 1)->value.isTrue()) << "other labels are not touched";
    EXPECT_FALSE(sim.outputValue(3, 2)->value.isTrue()) << "only the first matching output";
    EXPECT_TRUE(sim.microbit.digitalInputs[1]);

    // A word has 16 bits, so channel 17 has no place in it. The word keeps 2, which is bit 1 from
    // the call above, while block 2 still receives the channel through its DI17 label.
    sim.setDigitalInput(17, true);
    EXPECT_EQ(rig.memory->read(VarRef::intWord(5)), word(2)) << "channel 17 is beyond the word";
    EXPECT_TRUE(sim.outputValue(2, 2)->value.isTrue());
    EXPECT_EQ(sim.microbit.digitalInputs.size(), 3u) << "beyond the micro:bit's inputs";
}

// A channel is looked up by its number in the output labels, or by position where the labels carry
// no numbers. ReadAI instead takes the channel from its Ch input, or from input 1 if it has none.
TEST(SimulatorBoardTest, AnalogInputsForceTheReadingOutputs) {
    BoardRig rig;
    rig.add("8xAI", 1, {}, {"AI0", "AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7"});
    rig.add("8xAI", 2, {}, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
    rig.add("8xAI", 3, {}, {"A", "B", "C"});
    rig.add("8xAI", 4, {}, {"AI5", "X"});
    rig.add("ReadAI", 5, {{"En", on}, {"Ch", word(9)}}, {"Value"});
    rig.add("ReadAI", 6, {{"En", on}, {"N", word(2)}}, {"Value"});
    Simulator& sim = rig.sim();

    // Channel 9 reaches the tenth output of block 2 and the ReadAI whose Ch is 9. Block 3 has
    // three outputs, so it is left alone.
    sim.setAnalogInput(9, 77);
    EXPECT_EQ(out0(sim, 1), 0);
    EXPECT_EQ(sim.outputValue(2, 9)->value, word(77)) << "unnumbered outputs stand by position";
    EXPECT_EQ(out0(sim, 5), 77);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(sim.outputValue(3, j)->value, word(0)) << "no output at position 9";
    }

    sim.setAnalogInput(2, 55);
    EXPECT_EQ(sim.outputValue(1, 2)->value, word(55));
    EXPECT_EQ(out0(sim, 6), 55) << "ReadAI without a Ch input reads input 1";
    EXPECT_EQ(sim.outputValue(4, 1)->value, word(0)) << "numbered labels never go by position";
}

TEST(SimulatorBoardTest, MicrobitInputsStoreTheirStateAndFeedAnalogChannels) {
    BoardRig rig("Tarvik micro:bit");
    rig.add("8xAI", 1, {}, {"AI0", "AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7"});
    Simulator& sim = rig.sim();

    // Angles are in degrees and 1000 stands for full gravity. The rows fit y = -1000 sin(pitch)
    // cos(roll) and z = -1000 cos(pitch) cos(roll), rounded: pitch 30 gives -500 and -866.
    struct Tilt {
        double pitch, roll;
        SimMicrobit::Accel accel;
    };
    for (const Tilt& t : {Tilt{0, 0, {0, 0, -1000}}, Tilt{0, 90, {1000, 0, 0}},
                          Tilt{30, 0, {0, -500, -866}}, Tilt{-90, 180, {0, -1000, 0}}}) {
        // The tilt is stored and also fed to the analog channels, x on channel 6 and y on channel
        // 7.
        sim.setMicrobitTilt(t.pitch, t.roll);
        EXPECT_EQ(sim.microbit.accel, t.accel) << t.pitch << " " << t.roll;
        EXPECT_EQ(sim.outputValue(1, 6)->value, word(t.accel.x));
        EXPECT_EQ(sim.outputValue(1, 7)->value, word(t.accel.y));
    }

    // Headings wrap into 0 to 359, negative ones included: -90 becomes 270 and -360 becomes 0.
    for (const auto& [given, stored] :
         std::vector<std::pair<int, int>>{{-90, 270}, {720, 0}, {359, 359}, {-360, 0}}) {
        sim.setMicrobitHeading(static_cast<std::int16_t>(given));
        EXPECT_EQ(sim.microbit.heading, stored) << given;
    }

    // The level is clamped before it is stored and before it goes to channel 5, so both show 255.
    sim.setMicrobitSoundLevel(300);
    EXPECT_EQ(sim.microbit.sound, 255);
    EXPECT_EQ(sim.outputValue(1, 5)->value, word(255));
    // Channel 3 also sets the light level, which stops at 0, while channel 4 sets the temperature,
    // which may be negative.
    sim.setAnalogInput(3, -4);
    EXPECT_EQ(sim.microbit.light, 0);
    sim.setAnalogInput(4, -35);
    EXPECT_EQ(sim.microbit.temperature, -35);

    // Group numbers are clamped to 0 to 255, so 300 lands in 255 and -3 in 0. A later packet in
    // the same group replaces the value and the last field and raises the count, here to 2.
    sim.receiveMicrobitRadio(300, 7, -60);
    sim.receiveMicrobitRadio(300, 8, -61);
    sim.receiveMicrobitRadio(-3, 9, -62);
    EXPECT_EQ(sim.microbit.radio.at(255), (SimMicrobit::Packet{8, 2, -61}));
    EXPECT_EQ(sim.microbit.radio.at(0), (SimMicrobit::Packet{9, 1, -62}));
}

TEST(SimulatorBoardTest, InputsReadAsTheProgramSeesThem) {
    BoardRig rig;
    // The mask 5 is binary 101, so this block supplies channels 0 and 2 from word 7 and leaves the
    // others to later blocks.
    rig.add("8xDI", 1, {}, {}).attribute("WORD", "7").attribute("PIN_MASK", "5");
    rig.add("8xDI", 2, {}, {"DI0", "DI1", "DI2", "DI19", "DI20"});
    rig.add("8xAI", 3, {}, {"X", "AI1", "Y"});
    rig.add("8xAI", 4, {}, {"AI5", "AI3", "Z", "W"});
    Simulator& sim = rig.sim();
    rig.memory->write(VarRef::bitOf(7, 2), on);
    // Bit 1 is outside the mask, so this write must not decide channel 1; block 2 supplies it
    // instead.
    rig.memory->write(VarRef::bitOf(7, 1), on);
    sim.setUserValue(2, 1, on);
    sim.setUserValue(2, 3, on);
    sim.setUserInt(3, 0, 10);
    sim.setUserInt(3, 1, 11);
    sim.setUserInt(3, 2, 12);
    sim.setUserInt(4, 1, 43);
    sim.setUserInt(4, 3, 46);

    // Twenty empty optionals: a channel that no block reads must stay empty, which is not the same
    // as false.
    std::vector<std::optional<bool>> expected(20);
    expected[0] = false; // bit 0 of the mask, from memory
    expected[2] = true;  // bit 2 of the mask, from memory
    expected[1] = true;  // not in the mask: the second block's DI1
    expected[19] = true;
    EXPECT_EQ(sim.digitalInputs(), expected);

    EXPECT_EQ(sim.analogInput(1), 11) << "by label";
    EXPECT_EQ(sim.analogInput(0), 10) << "by position when no label names the channel";
    // Block 3 has neither a label for channel 3 nor a fourth output, so block 4 answers. Its AI3
    // label wins over its fourth output, which holds 46.
    EXPECT_EQ(sim.analogInput(3), 43) << "a block without the channel leaves it to the next";
    // AI5 exists but was not set, so it reads 0; channel 7 below has no output at all and gives
    // nullopt.
    EXPECT_EQ(sim.analogInput(5), 0);
    EXPECT_EQ(sim.analogInput(7), std::nullopt);
    EXPECT_EQ(sim.analogInput(-1), std::nullopt);
}

TEST(SimulatorBoardTest, ActiveLatchIsFedAfterEveryTickThatRan) {
    BoardRig rig;
    // Channel 11 is segment a of the digit that channel 9 selects.
    rig.add("8xDO", 1, {{"En", on}, {"DO11", on}, {"DO9", off}});
    Simulator& sim = rig.sim();

    ASSERT_TRUE(sim.step(100));
    EXPECT_EQ(sim.segmentLatch.digits(rig.clock.now)[0], std::nullopt) << "inactive: not fed";

    sim.segmentLatch.setActive(true);
    ASSERT_TRUE(sim.step(200));
    EXPECT_EQ(sim.segmentLatch.digits(rig.clock.now)[0], std::uint8_t{1});

    // Switches DO11 off, but the latch only learns of it in a tick that runs a thread. The step at
    // 205 runs none, so the digit keeps its old segment until the step at 300.
    sim.setInputValue(1, 1, off);
    EXPECT_FALSE(sim.step(205)) << "no thread due";
    EXPECT_EQ(sim.segmentLatch.digits(rig.clock.now)[0], std::uint8_t{1});
    ASSERT_TRUE(sim.step(300));
    EXPECT_EQ(sim.segmentLatch.digits(rig.clock.now)[0], std::uint8_t{0});
}

} // namespace
} // namespace tarvik::testing
