/*
 * Checks that a program image can be turned back into modules that the simulator can run. Most
 * tests compile a project, decode its image and compare each module as one line of text built by
 * describe. Others build an image word by word, which allows unknown ids, impossible counts and
 * odd thread starts that the compiler would not be asked to write. The decoder also fills the
 * PlcMemory it is given, so tests keep that object to look at the constants or to run the modules
 * on it. The last tests cut and damage a real image to see that decoding stays within bounds.
 */
#include "compiler/ImageDecoder.h"

#include "CompilerFixture.h"
#include "RecordFixture.h"
#include "simulator/Simulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::moduleXml;
using testing::pinGroup;
using testing::projectXml;

/// `count` output pin elements.
std::string outPins(int count) {
    // The pins carry no attributes, because the tests only need the compiler to give each output a
    // variable.
    std::string text = "<OUT_PINS>";
    for (int i = 0; i < count; ++i) {
        text += "<OUT_PIN/>";
    }
    return text + "</OUT_PINS>";
}

// A bit shows its index and then its bit number, so bitOf(5, 3) becomes "b5.3"; the other kinds
// show a letter and the index. Floats fall under the default branch.
std::string refText(const VarRef& ref) {
    switch (ref.kind) {
    case VarRef::Kind::bit:
        return "b" + std::to_string(ref.index) + "." + std::to_string(ref.bit);
    case VarRef::Kind::integer:
        return "i" + std::to_string(ref.index);
    case VarRef::Kind::longInt:
        return "l" + std::to_string(ref.index);
    default:
        return "f" + std::to_string(ref.index);
    }
}

// An inverted pin gets "!" after its value, so "X1=0!" is a constant 0 that the block reads as
// true. A source that is neither a constant nor a variable leaves nothing after the equals sign.
std::string pinsText(const std::vector<SimInput>& pins) {
    std::string text;
    for (const SimInput& pin : pins) {
        text += (text.empty() ? "" : " ") + pin.label + "=";
        if (const auto* value = std::get_if<SimValue>(&pin.source)) {
            text += value->description();
        } else if (const auto* ref = std::get_if<VarRef>(&pin.source)) {
            text += refText(*ref);
        }
        text += pin.inverted ? "!" : "";
    }
    return text;
}

/// A module as one line: type, inputs, parameters, outputs with their variables, attributes
/// other than NAME.
std::string describe(const SimModule& module) {
    // An empty group still keeps its separators, which is why expected lines contain "|  |" when
    // there are no parameters.
    std::string text =
        module.type + " | " + pinsText(module.inputs) + " | " + pinsText(module.params) + " |";
    // Labels and variables are parallel lists matched by index. An output without a variable
    // prints "-", so it cannot be mistaken for one that is missing.
    for (std::size_t i = 0; i < module.outputLabels.size(); ++i) {
        text += " " + module.outputLabels[i] + "@" +
                (module.outputRefs[i] ? refText(*module.outputRefs[i]) : "-");
    }
    // Attributes print in their stored order, so the expected lines also fix that order. NAME is
    // skipped because it contains the position of the record in the image, which would tie every
    // line to an address.
    for (const XmlAttribute& attribute : module.node->attributes) {
        if (attribute.first != "NAME") {
            text += " " + attribute.first + "=" + attribute.second;
        }
    }
    return text;
}

// The memory is changed by the call: the ROM constants found in the image are written into it, and
// operands that refer to them are then resolved from there.
ImageDecoder::Result decoded(const std::vector<std::uint8_t>& image, PlcMemory& memory,
                             const BlockCatalog& catalog = BlockCatalog::shared()) {
    return ImageDecoder::decode(image, memory, catalog);
}

std::vector<std::uint8_t> compiledImage(const QvnProject& project) {
    const CompiledProgram program = testing::compiledProgram(project);
    // EXPECT is used because the fatal ASSERT macros work only in functions that return void.
    // After a failure the image is therefore still returned. The first error is read only when the
    // check fails, so an empty list is no problem.
    EXPECT_TRUE(program.errors.empty()) << program.errors.front();
    return program.image;
}

TEST(ImageDecoderTest, OperandWords) {
    PlcMemory memory;
    // Low byte first, this is 0x012C, or 300. It is stored at integer index 5, which the operand
    // 0x8005 refers to; 0x8006 points at the unwritten neighbour and gives 0.
    const std::uint8_t five[] = {0x2C, 0x01};
    memory.writeArea(static_cast<int>(PlcMemory::Area::romInts), 5, five);
    // With both top bits set, the other 14 bits are a signed constant: 0xDFFF leaves 0x1FFF, or
    // 8191, while 0xE000 leaves 0x2000, which wraps to -8192. With only the top bit set, the
    // operand is a ROM constant whose type comes from the next bits. The remaining words name
    // variables: 0x1005 is integer 5, and 0x0305 is bit 3 of index 5. Bit 14 makes no difference
    // there, so 0x4305 gives the same variable.
    const struct {
        std::uint16_t word;
        SimSource source;
    } cases[] = {
        {0xC000, SimValue(std::int16_t{0})},
        {0xDFFF, SimValue(std::int16_t{8191})},
        {0xE000, SimValue(std::int16_t{-8192})},
        {0xFFFF, SimValue(std::int16_t{-1})},
        {0x8005, SimValue(std::int16_t{300})},
        {0x8006, SimValue(std::int16_t{0})},
        {0xA005, SimValue(std::int32_t{0})},
        {0xB005, SimValue(0.0f)},
        {0x1005, VarRef::intWord(5)},
        {0x2007, VarRef::longSlot(7)},
        {0x3FFF, VarRef::floatSlot(0xFFF)},
        {0x0305, VarRef::bitOf(5, 3)},
        {0x4305, VarRef::bitOf(5, 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageDecoder::source(c.word, memory), c.source) << std::hex << c.word;
    }
    // varRef does not know constants. It reads 0xC001 as bit 0 of index 1, where source treats
    // words with both top bits set as constants, so a caller has to know which kind of word it
    // holds.
    EXPECT_EQ(ImageDecoder::varRef(0x4305), VarRef::bitOf(5, 3));
    EXPECT_EQ(ImageDecoder::varRef(0xC001), VarRef::bitOf(1, 0));
}

/// One block of each record kind, flow control in thread 2, and the ROM block in the image.
TEST(ImageDecoderTest, RecordFixtureRoundTrip) {
    const CompiledProgram program = testing::compiledProgram(testing::fixtureFile("records.xml"));
    ASSERT_TRUE(program.errors.empty());
    PlcMemory memory;
    const ImageDecoder::Result result = decoded(program.image, memory);
    EXPECT_TRUE(result.errors.empty());
    ASSERT_EQ(result.modules.size(), 15u);

    // Wiring goes through the variables the compiler gave the outputs.
    const auto out = [&](std::int64_t block) { return refText(program.outputs.at(block).at(0)); };
    // The variables are looked up in the compile result instead of being written out, so these
    // lines hold even if the compiler assigns the bits and integers differently.
    const std::string a = out(1);
    const std::string m = out(2);
    const std::vector<std::string> thread1 = {
        "And | En=1 X0=1 X1=0! |  | Q@" + a,
        "MCompare | En=1 X=-2 | C1=5 C2=300 | N@" + m,
        "Copy | En=1 X0=" + m + " |  | Y0@" + out(3),
        "Mean | En=1 Tr=" + a + " X=" + m + " | Cnt=3 | Y@i6 BUFFER_LENGTH=3",
        "8xDO | En=1 DO0=" + a + " DO1=1 |  |",
    };
    for (std::size_t i = 0; i < thread1.size(); ++i) {
        EXPECT_EQ(describe(*result.modules[i]), thread1[i]);
        EXPECT_EQ(result.modules[i]->thread, 1);
        // The order rises in steps of ten inside a thread, so the five modules get 0, 10, 20, 30
        // and 40.
        EXPECT_EQ(result.modules[i]->order, static_cast<std::int64_t>(10 * i));
    }
    // The name joins the type with the byte offset of the record in hexadecimal; 0x40 is 64, the
    // first byte after the header.
    EXPECT_EQ(result.modules[0]->node->attribute("NAME"), "And@40");

    // Thread 2: If, N7, Else jump, N9, Switch, N13, break, N15, break, N17.
    std::vector<std::string> types;
    // Ids run on across threads: thread 1 used 1 to 5, so this loop expects 6 to 15.
    for (std::size_t i = thread1.size(); i < result.modules.size(); ++i) {
        types.push_back(result.modules[i]->type);
        EXPECT_EQ(result.modules[i]->id, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(result.modules[i]->thread, 2);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"@If", "Not", "@If", "Not", "@Switch", "Not", "@If",
                                               "Not", "@If", "Not"}));
    // The index counts modules within thread 2. It must point at a flow module, because the
    // optional jump is dereferenced without a check.
    const auto jump = [&](std::size_t i) { return *result.modules[thread1.size() + i]->jump; };
    EXPECT_EQ(describe(*result.modules[5]), "@If | En=" + a + " |  |");
    EXPECT_EQ(jump(0).kind, SimJump::Kind::ifFalse);
    // Targets are module positions within the thread, not bytes. Position 3 is the Not after the
    // Else jump, so a false condition skips the Not at 1 and the jump at 2.
    EXPECT_EQ(jump(0).target, 3u);
    // An unconditional jump has no kind of its own: it becomes an @If on an inverted constant 1, a
    // condition that is never true. Its target 4 is the Switch.
    EXPECT_EQ(describe(*result.modules[7]), "@If | En=1! |  |");
    EXPECT_EQ(jump(2).target, 4u);
    const SimJump table = jump(4);
    EXPECT_EQ(table.kind, SimJump::Kind::table);
    // Values 1 and 2 lead to the same code and come back as one range with target 5, while 7
    // stands alone with target 7.
    EXPECT_EQ(table.ranges, (std::vector<SimJump::Range>{{1, 2, 5}, {7, 7, 7}}));
    EXPECT_EQ(table.defaultTarget, 9u);
    // Position 10 is one past the last of the ten modules, so it means the end of the thread. Both
    // breaks below must land there as well.
    EXPECT_EQ(table.end, 10u);
    EXPECT_EQ(jump(6).target, 10u);
    EXPECT_EQ(jump(8).target, 10u);

    // The ROM constants arrived in the memory.
    EXPECT_EQ(memory.readArea(static_cast<int>(PlcMemory::Area::romFloats), 0, 1),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x3F}));
}

TEST(ImageDecoderTest, DecodedModulesRunInASimulator) {
    const CompiledProgram program = testing::compiledProgram(testing::fixtureFile("records.xml"));
    // The memory is shared because the decoder puts the constants in it, the simulator works on
    // it, and the test reads the result from it afterwards.
    auto memory = std::make_shared<PlcMemory>();
    ImageDecoder::Result result = decoded(program.image, *memory);
    // The ids 1 and 2 are the thread numbers that the decoded modules carry.
    std::vector<Simulator::Thread> threads = {{1, "T1", 100}, {2, "T2", 100}};
    Simulator simulator(std::move(result.modules), std::move(threads), memory, "Plain", 7);
    for (int step = 0; step < 5; ++step) {
        simulator.step(200.0 * step);
    }
    // And(1, not 0) is true, and its output reaches its board variable.
    EXPECT_TRUE(memory->read(program.outputs.at(1).at(0)).isTrue());
}

/// Blocks whose records the compiler writes in a layout of their own, or with type rules the
/// layout does not show.
TEST(ImageDecoderTest, BlockFamilies) {
    // Inputs that the XML leaves blank still appear with a value, because the compiler writes the
    // default of the block: En=1, Rst=0, Dly=10. Attributes that only shape the pins, such as
    // PIN_COUNT or SOD_VISIBLE, do not come back as attributes; their effect shows in the list of
    // pins. MODE and EEPROM_ADDRESS do come back.
    const struct {
        std::string module;
        std::string expected;
    } cases[] = {
        // Fewer than eight pins: the pin count is a signed offset from 8.
        {moduleXml(1, "8xDO",
                   pinGroup("IN", {"", "VALUE=\"1\"", "VALUE=\"0\"", "VALUE=\"1\"", "VALUE=\"1\""}),
                   "PIN_COUNT=\"4\""),
         "8xDO | En=1 DO0=1 DO1=0 DO2=1 DO3=1 |  |"},
        {moduleXml(1, "Timer",
                   pinGroup("IN", {"", "VALUE=\"1\" INVERTED=\"True\"", "", "VALUE=\"25\""}) +
                       outPins(2),
                   "MODE=\"2\""),
         "Timer | En=1 In=1! Rst=0 Dly=25 |  | Cnt@i1 Q@b0.0 MODE=2"},
        {moduleXml(1, "Timer", pinGroup("IN", {"", "", "", ""}) + outPins(2)),
         "Timer | En=1 In=0 Rst=0 Dly=10 |  | Cnt@i1 Q@b0.0 MODE=0"},
        // Twenty stored values: the count follows the enable word.
        {moduleXml(1, "StoreIntData", pinGroup("IN", {"VALUE=\"0\""}) + outPins(20),
                   "OUTPUT_COUNT=\"20\""),
         "StoreIntData | En=0 |  | Y@i0 Y@i1 Y@i2 Y@i3 Y@i4 Y@i5 Y@i6 Y@i7 Y@i8 Y@i9 Y@i10 Y@i11 "
         "Y@i12 Y@i13 Y@i14 Y@i15 Y@i16 Y@i17 Y@i18 Y@i19"},
        {moduleXml(1, "StoreIntData", pinGroup("IN", {""}) + outPins(2), "OUTPUT_COUNT=\"2\""),
         "StoreIntData | En=1 |  | Y@i0 Y@i1"},
        {moduleXml(1, "SetIdx",
                   pinGroup("IN", {"", "VALUE=\"2\"", "VALUE=\"7\""}) +
                       pinGroup("PARAM", {"VALUE=\"1\"", "VALUE=\"2\"", "VALUE=\"3\""}),
                   "INPUT_COUNT=\"3\""),
         "SetIdx | En=1 Idx=2 X=7 | P0=1 P1=2 P2=3 |"},
        {moduleXml(1, "DateTime", pinGroup("IN", {"", "VALUE=\"60\""}) + outPins(6),
                   "INP_OFFSET=\"True\" SOD_VISIBLE=\"True\""),
         "DateTime | En=1 Offs=60 |  | D@l0 H@i0 M@i1 S@i2 DOW@i3 SOD@l1"},
        {moduleXml(1, "Logger", pinGroup("IN", {"", "VALUE=\"4\"", "VALUE=\"5\""}) + outPins(1),
                   "INT_INPUT_COUNT=\"1\" LONG_INPUT_COUNT=\"1\" LENGTH=\"32\""),
         "Logger | En=1 I1=4 L1=5 | Len=32 Addr=0 | Idx@i0"},
        {moduleXml(1, "WeekProgram",
                   pinGroup("IN", {"", "VALUE=\"1\"", "VALUE=\"2\"", ""}) + outPins(1)),
         "WeekProgram | En=1 DOW=1 H=2 M=0 |  | T@i0 EEPROM_ADDRESS=16"},
        {moduleXml(1, "Q7NWLongMtx",
                   pinGroup("PARAM",
                            {"VALUE=\"9\"", "VALUE=\"511\"", "", "", "VALUE=\"4\"", "VALUE=\"5\""}),
                   "COL_COUNT=\"2\""),
         "Q7NWLongMtx | En=1 | Addr=9 WID=511 RO=0 CO=0 Val1=4 Val2=5 | St@b0.0"},
    };
    for (const auto& c : cases) {
        // The whole loop shares one test, so the XML of the block is added to each failure message
        // to tell which case broke.
        SCOPED_TRACE(c.module);
        PlcMemory memory;
        const ImageDecoder::Result result =
            decoded(compiledImage(testing::fixtureProject(projectXml(c.module))), memory);
        EXPECT_TRUE(result.errors.empty());
        // A fatal check, since the next line reads the first module. If it fails, the remaining
        // cases do not run either.
        ASSERT_EQ(result.modules.size(), 1u);
        EXPECT_EQ(describe(*result.modules[0]), c.expected);
    }
}

/// A catalog of its own: an invertable block with a fixed input before its group, and two
/// variants of one function id.
const BlockCatalog& layoutCatalog() {
    // Built once on first use and kept until the program ends, so references and definition
    // pointers taken from it stay valid after the call.
    static const BlockCatalog catalog = [] {
        BlockDef gate = testing::testDef("Gate", {"I:En:B", "I:S:B", "I:X:B", "O:Q:B"});
        gate.code = CodeLayout{};
        gate.code->functionId = 40;
        gate.code->hasEnable = true;
        gate.code->invertable = true;
        // S is a fixed input, X is a group that repeats as often as the block has pins, and Q is
        // the output. The order here is the order of the words in the record.
        gate.code->pins = {testing::layoutPin("in", "Bool", "S"),
                           testing::layoutPin("var", "Bool", "X"),
                           testing::layoutPin("out", "Bool", "Q")};
        BlockDef plain = testing::testDef("Plain", {"I:En:B"});
        plain.code = CodeLayout{};
        plain.code->functionId = 41;
        BlockDef variant = testing::testDef("Variant", {"I:En:B"});
        variant.code = CodeLayout{};
        // Both blocks use number 41, or 0x29; bit 14 alone separates 0x4029 from the 0x0029 of
        // Plain.
        variant.code->functionId = 0x4000 | 41;
        return BlockCatalog({gate, plain, variant});
    }();
    return catalog;
}

TEST(ImageDecoderTest, InversionMaskCountsFixedInputsToo) {
    // The four inputs are En, S, X0 and X1, with S and X1 inverted. If the mask started counting
    // at the group, the marks would move to other pins, which the expected "S=0!" and "X1=1!"
    // would reveal.
    QvnProject project(XmlReader::parse(projectXml(moduleXml(
        1, "{TEST-Gate}",
        pinGroup("IN", {"", "INVERTED=\"True\"", "", "VALUE=\"1\" INVERTED=\"True\""})))));
    // The compiler is set up by hand because it has to use the test catalog. The same catalog must
    // be passed to the decoder, which needs its layouts to read the records.
    PlcCompiler::Services services;
    services.profiles = &testing::plainProfiles();
    services.records = &BlockEncoder::shared();
    const CompiledProgram program = PlcCompiler(project, layoutCatalog(), services).compile();
    ASSERT_TRUE(program.errors.empty()) << program.errors.front();
    PlcMemory memory;
    const ImageDecoder::Result result = decoded(program.image, memory, layoutCatalog());
    ASSERT_EQ(result.modules.size(), 1u);
    EXPECT_EQ(describe(*result.modules[0]), "Gate | En=1 S=0! X0=0 X1=1! |  | Q@b0.0");
}

TEST(ImageDecoderTest, FunctionIdVariants) {
    const ImageDecoder::Index index = ImageDecoder::catalogIndex(layoutCatalog());
    // Bit 15 is not part of the id, so 0xC029 finds the same block as 0x4029 and 0x8029 the same
    // as 0x0029. Number 0x2A belongs to no block, and the lookup then returns null.
    const struct {
        std::uint16_t header;
        std::string type;
    } cases[] = {{0x0029, "Plain"},
                 {0x4029, "Variant"},
                 {0xC029, "Variant"},
                 {0x8029, "Plain"},
                 {0x002A, "none"}};
    for (const auto& c : cases) {
        const BlockDef* def = ImageDecoder::findBlock(c.header, index);
        EXPECT_EQ(def ? def->type : "none", c.type) << std::hex << c.header;
    }
}

/// A hand-made image: a header whose thread table names the given thread starts, then words.
std::vector<std::uint8_t> imageOf(std::vector<std::uint16_t> slots,
                                  const std::vector<std::uint16_t>& body) {
    // The first 64 bytes are the header, with the thread table from byte 32 onwards. It has room
    // for 16 slots; more would be written past the header. Slots that are not given stay 0.
    std::vector<std::uint8_t> image(64, 0);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A slot holds the start of its thread in units of 16 bytes, low byte first. Slot 4 is
        // therefore byte 64, where the first body word is placed.
        image[32 + 2 * i] = static_cast<std::uint8_t>(slots[i] & 0xFF);
        image[33 + 2 * i] = static_cast<std::uint8_t>(slots[i] >> 8);
    }
    for (const std::uint16_t word : body) {
        image.push_back(static_cast<std::uint8_t>(word & 0xFF));
        image.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return image;
}

// Every row of eight words fills 16 bytes, which lines the threads up with slots 4, 5 and 6. The
// unknown id is the third word of thread 2, at 80 + 4 = 84, or 0x54, the offset in the message.
TEST(ImageDecoderTest, UnknownBlockEndsOnlyItsThread) {
    // Thread 1 at 64: a Copy without pairs. Thread 2 at 80: a jump, then an unknown id.
    // Thread 3 at 96: MCompare with one operand.
    const std::vector<std::uint8_t> image =
        imageOf({4, 5, 6}, {0x8059, 0x0000, 0,      0,      0, 0, 0, 0, //
                            0xA058, 0x0005, 0x00FE, 0x1234, 0, 0, 0, 0, //
                            0x844E, 0xC001, 0xC002, 0x1001, 0});
    PlcMemory memory;
    const ImageDecoder::Result result = decoded(image, memory);
    EXPECT_EQ(result.errors,
              (std::vector<std::string>{"Neznámý blok 0xFE ve vlákně 2 (offset 0x54)"}));
    // One module per thread: the jump read before the unknown id is kept, and thread 3 is decoded
    // as usual.
    ASSERT_EQ(result.modules.size(), 3u);
    EXPECT_EQ(describe(*result.modules[0]), "Copy | En=1 |  |");
    EXPECT_EQ(describe(*result.modules[1]), "@If | En=1! |  |");
    // The jump target lies past the thread's last module.
    EXPECT_EQ(result.modules[1]->jump->target, 1u);
    EXPECT_EQ(describe(*result.modules[2]), "MCompare | En=1 X=1 | C1=2 | N@i1");
    // The order starts again at 0 in each thread, while the id goes on counting over the whole
    // image.
    EXPECT_EQ(result.modules[2]->order, 0);
    EXPECT_EQ(result.modules[2]->id, 3);
}

// Each body claims far more data than follows it. Decoding must still give one module with its two
// inputs. For Copy these are the enable and the source of the one pair that fits; for the switch
// they are the enable and the selector, although its run word asks for 4095 offsets.
TEST(ImageDecoderTest, CountsBeyondTheImageAreCut) {
    const struct {
        std::vector<std::uint16_t> body;
        std::size_t inputs;
    } cases[] = {
        // Copy of 65535 pairs with two words left: one pair.
        {{0x8059, 0xFFFF, 0x1001, 0x1002}, 2},
        // Set with a count word of 65535 and nothing after it.
        {{0x8052, 0xFFFF}, 2},
        // A switch table that claims 30000 words.
        {{0x8058, 0x7530, 0x1001, 0x4FFF, 0x0001}, 2},
    };
    for (const auto& c : cases) {
        PlcMemory memory;
        const ImageDecoder::Result result = decoded(imageOf({4}, c.body), memory);
        ASSERT_EQ(result.modules.size(), 1u);
        EXPECT_EQ(result.modules[0]->inputs.size(), c.inputs) << result.modules[0]->type;
    }
}

TEST(ImageDecoderTest, TruncatedAndGarbageImagesDecodeSafely) {
    const std::vector<std::uint8_t> image = compiledImage(testing::fixtureFile("records.xml"));
    // Every possible cut is tried, from no bytes at all up to the full image, so records are
    // broken at each word and in the middle of words. A cut record may be dropped or shortened,
    // but must not be reported as an unknown block.
    for (std::size_t length = 0; length <= image.size(); ++length) {
        PlcMemory memory;
        const std::vector<std::uint8_t> prefix(image.begin(),
                                               image.begin() + static_cast<long>(length));
        const ImageDecoder::Result result = decoded(prefix, memory);
        EXPECT_LE(result.modules.size(), 15u);
        EXPECT_TRUE(result.errors.empty());
    }
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> garbage = image;
        // Damage starts after the header, so the thread table stays intact and the decoder always
        // gets as far as the broken records. About one byte in eight is replaced.
        for (std::size_t i = 64; i < garbage.size(); ++i) {
            if (random() % 8 == 0) {
                garbage[i] = static_cast<std::uint8_t>(random());
            }
        }
        PlcMemory memory;
        const ImageDecoder::Result result = decoded(garbage, memory);
        // An unknown block ends its thread, so a thread adds at most one error, and the table has
        // room for 16 threads.
        EXPECT_LE(result.errors.size(), 16u);
    }
    PlcMemory memory;
    // Slot 3 would start the thread at byte 48, inside the header, so nothing may be decoded from
    // it even though a valid Copy follows at 64.
    EXPECT_TRUE(decoded(imageOf({3}, {0x8059, 0}), memory).modules.empty());
}

} // namespace
} // namespace tarvik
