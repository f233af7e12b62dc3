/*
 * Compiles small projects built in memory and compares the resulting program image with expected
 * words at fixed byte offsets. The header takes the first 64 bytes, and what follows depends on
 * the project and profile: thread code, an EEPROM table, a ROM block or a menu record. Apart from
 * the checks of the menu template and the alignment rule, a test passes a ProjectBuilder and a
 * profile text to compiled, sometimes with IdRecords, whose one-word records make the place of
 * each block's code predictable. Position words in the header count 16-byte units, hence the
 * divisions by 16.
 */
#include "compiler/ProgramImage.h"
#include "compiler/ProgramCRC.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::compiled;
using testing::profilesWith;
using testing::ProjectBuilder;
using testing::wordAt;

/// Gives every ordinary block the one-word record [function id = its ID].
class IdRecords final : public RecordEncoder {
public:
    std::optional<std::vector<std::uint16_t>> blockRecord(const FlatModule& module,
                                                          CompileContext&) const override {
        // The cast keeps the low 16 bits, so test IDs have to stay below 65536 to remain
        // distinguishable in the image.
        return std::vector<std::uint16_t>{static_cast<std::uint16_t>(module.module().id())};
    }
    // Flow encoding is taken from RecordEncoder::none(), so this class changes nothing but the
    // ordinary block records.
    std::unique_ptr<FlowEncoder> flowEncoder() const override {
        return RecordEncoder::none().flowEncoder();
    }
};

TEST(ProgramImageTest, EmptyProjectGoldenImage) {
    ProjectBuilder builder;
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompiledProgram program = compiled(builder, profiles);
    EXPECT_TRUE(program.errors.empty());
    EXPECT_EQ(program.threadBytes, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(program.variables.empty());
    const auto& image = program.image;
    ASSERT_EQ(image.size(), 128u) << "header + menu record padded to 64";
    // Two units are mixed here: offset 16 holds the menu position in 16-byte units (64 / 16 = 4),
    // while offset 26 holds the image size in 64-byte units (128 / 64 = 2). Offset 28 is left out
    // because the checksum is compared separately below.
    const struct {
        std::size_t offset;
        unsigned word;
    } header[] = {{0, 0},  {2, 1},  {4, 0x0007}, {6, 0x0101}, {8, 0},  {10, 0}, {12, 0}, {14, 0},
                  {16, 4}, {18, 0}, {20, 0},     {22, 0},     {24, 0}, {26, 2}, {30, 0}};
    for (const auto& field : header) {
        EXPECT_EQ(wordAt(image, field.offset), field.word) << "offset " << field.offset;
    }
    // The 16 thread slots fill bytes 32 to 63, one word each. Zero marks a thread without code.
    for (std::size_t slot = 32; slot < 64; slot += 2) {
        EXPECT_EQ(wordAt(image, slot), 0u) << "thread slot at " << slot;
    }
    // The checksum is recomputed over the finished image, in which word 28 is already filled in.
    EXPECT_EQ(wordAt(image, 28), ProgramCRC::imageChecksum(image));
    // The template is 52 bytes long, so it ends at 64 + 52 = 116 and the rest up to 128 is
    // padding.
    const std::vector<std::uint8_t> menu(image.begin() + 64, image.begin() + 116);
    EXPECT_EQ(menu, ProgramImage::menuTemplate());
    for (std::size_t i = 116; i < 128; ++i) {
        EXPECT_EQ(image[i], 0) << "padding at " << i;
    }
}

TEST(ProgramImageTest, MenuRecordBytes) {
    const auto& menu = ProgramImage::menuTemplate();
    ASSERT_EQ(menu.size(), 52u);
    EXPECT_EQ(wordAt(menu, 4), 0xFFFFu);
    EXPECT_EQ(menu[15], 1);
    EXPECT_EQ(wordAt(menu, 16), 0x00D0u);
    EXPECT_EQ(wordAt(menu, 18), 0x00D0u);
    // The text is padded with spaces to 32 characters, which fills the record from byte 20 to its
    // end at 52.
    EXPECT_EQ(std::string(menu.begin() + 20, menu.end()), "Tremlo Control P3               ");
}

TEST(ProgramImageTest, HeaderOnlyWithoutMenu) {
    ProjectBuilder builder;
    const PlcProfiles profiles = profilesWith("[Plain]\nMenuItemCount=0\n");
    const CompiledProgram program = compiled(builder, profiles);
    ASSERT_EQ(program.image.size(), 64u);
    EXPECT_EQ(wordAt(program.image, 26), 1u);
    EXPECT_EQ(wordAt(program.image, 16), 4u) << "menu position = end of the image";
}

TEST(ProgramImageTest, Alignment) {
    // Missing or unreadable text gives 64. A readable number is rounded up to a multiple of 16 and
    // is at least 16: 100 becomes 7 * 16 = 112, and -5 becomes 16.
    const struct {
        std::optional<std::string> text;
        int align;
    } cases[] = {{std::nullopt, 64}, {"x", 64},  {"", 64},     {"8", 16},   {"16", 16},
                 {"-5", 16},         {"24", 32}, {"100", 112}, {"128", 128}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramImage::alignment(c.text), c.align) << c.text.value_or("(none)");
    }
}

TEST(ProgramImageTest, AppOptionsFillTheHeaderBytes) {
    ProjectBuilder builder;
    builder.project.root()->append(XmlNode::make(
        "APP_OPTIONS", {{"CYCLE_DELAY", "300"}, {"IQRF_NETWORK", "5"}, {"IQRF_ADDRESS", "x"}}));
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompiledProgram program = compiled(builder, profiles);
    // The delay's low byte is stored here: 300 - 256 = 44.
    EXPECT_EQ(program.image[4], 44);
    EXPECT_EQ(program.image[6], 5);
    EXPECT_EQ(program.image[7], 1) << "unreadable falls back to 1";
}

TEST(ProgramImageTest, ThreadAreasAndSlots) {
    ProjectBuilder builder;
    builder.add("IAdd", 1);
    builder.add("IAdd", 2);
    builder.add("IAdd", 3).node->setAttribute("3", "THREAD_ID");
    // Block 3 goes to thread 3 and leaves thread 2 empty, to show that an empty thread takes no
    // space in the image. Block 4 goes to thread 0 and gets no code at all.
    builder.add("IAdd", 4).node->setAttribute("0", "THREAD_ID");
    const PlcProfiles profiles = profilesWith("[Plain]\nImageAlign=16\nMenuItemCount=0\n");
    const IdRecords records;
    const CompiledProgram program = compiled(builder, profiles, &records);
    // These sizes count the records alone, without the four zero bytes that end a thread area.
    // Blocks 1 and 2 give 2 * 2 = 4 bytes.
    EXPECT_EQ(program.threadBytes, (std::vector<int>{4, 0, 2, 0}));
    const auto& image = program.image;
    // Thread 1: 01 00 02 00 + 4 zero bytes, padded to 16; thread 3 follows at 80.
    EXPECT_EQ(wordAt(image, 32), 64u / 16);
    EXPECT_EQ(wordAt(image, 34), 0u);
    // The slot of thread n is at 32 + 2 * (n - 1), so thread 3 uses offset 36. Slot 34 stays 0 for
    // the empty thread 2.
    EXPECT_EQ(wordAt(image, 36), 80u / 16);
    EXPECT_EQ(wordAt(image, 64), 1u);
    EXPECT_EQ(wordAt(image, 66), 2u);
    EXPECT_EQ(wordAt(image, 68), 0u);
    EXPECT_EQ(wordAt(image, 80), 3u);
    // Thread 3 needs 2 + 4 = 6 bytes, padded to 16, so the image ends at 80 + 16 = 96.
    EXPECT_EQ(image.size(), 96u);
    EXPECT_EQ(wordAt(image, 16), 96u / 16);
    // The size in 64-byte units is rounded up: 96 bytes count as 2.
    EXPECT_EQ(wordAt(image, 26), 2u);
}

TEST(ProgramImageTest, ThreadsValue) {
    // Without the setting there are 4 threads. Values below 1 are raised to 1, and 20 is kept
    // although the header has 16 slots.
    const struct {
        const char* threads;
        std::size_t count;
    } cases[] = {{"", 4}, {"Threads=0\n", 1}, {"Threads=-3\n", 1}, {"Threads=20\n", 20}};
    for (const auto& c : cases) {
        ProjectBuilder builder;
        const PlcProfiles profiles = profilesWith(std::string("[Plain]\n") + c.threads);
        EXPECT_EQ(compiled(builder, profiles).threadBytes.size(), c.count) << c.threads;
    }
}

TEST(ProgramImageTest, CodeInThreadAbove16IsRefused) {
    ProjectBuilder builder;
    // A slot for thread 17 would lie at 32 + 2 * 16 = 64, already past the header.
    builder.add("IAdd", 1).node->setAttribute("17", "THREAD_ID");
    const PlcProfiles profiles = profilesWith("[Plain]\nThreads=20\n");
    const IdRecords records;
    const CompiledProgram withCode = compiled(builder, profiles, &records);
    EXPECT_EQ(withCode.errors,
              (std::vector<std::string>{"Blok IAdd1: vlákno 17 nemá v hlavičce programu místo "
                                        "(nejvýš 16 vláken)"}));
    // The size is still counted despite the error; index 16 belongs to thread 17.
    EXPECT_EQ(withCode.threadBytes[16], 2);
    // Without code in that thread the profile value alone is fine.
    EXPECT_TRUE(compiled(builder, profiles).errors.empty());
}

TEST(ProgramImageTest, EepromTable) {
    ProjectBuilder builder;
    builder.add("WeekProgram", 1);
    builder.add("WeekProgram", 2);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompiledProgram program = compiled(builder, profiles);
    const auto& image = program.image;
    EXPECT_EQ(wordAt(image, 18), 2u);
    EXPECT_EQ(wordAt(image, 20), 64u / 16);
    // The table holds one address word per block. The first block starts at the default offset 16
    // and the second at 100, so a WeekProgram takes 84 bytes.
    EXPECT_EQ(wordAt(image, 64), 16u);
    EXPECT_EQ(wordAt(image, 66), 100u);
    EXPECT_EQ(wordAt(image, 16), 128u / 16) << "menu after the padded table";
    EXPECT_EQ(program.eepromBlocks, (std::vector<CompiledProgram::EepromBlock>{{1, 16}, {2, 100}}));

    const PlcProfiles unreadable = profilesWith("[Plain]\nEepromOffset=abc\n");
    // An unreadable offset falls back to the default 16, whereas a negative one is reported as an
    // error.
    EXPECT_EQ(compiled(builder, unreadable).eepromBlocks.front().address, 16);
    const PlcProfiles negative = profilesWith("[Plain]\nEepromOffset=-100\n");
    EXPECT_FALSE(compiled(builder, negative).errors.empty());
}

TEST(ProgramImageTest, RomBlock) {
    ProjectBuilder builder;
    builder.constant(1, "2", "1");
    builder.constant(2, "3", "2");
    builder.constant(3, "2", "3");
    builder.constant(4, "8", "1.5");
    builder.constant(5, "4", "5");
    builder.constant(6, "2", "-1");
    const PlcProfiles profiles =
        profilesWith("[Plain]\nExtendedRomVars=Yes\nMenuItemCount=0\nImageAlign=16\n");
    const CompiledProgram program = compiled(builder, profiles);
    ASSERT_TRUE(program.romInImage);
    const auto& image = program.image;
    // The position counts 16-byte units whatever ImageAlign says.
    const std::size_t p = wordAt(image, 24) * 16u;
    ASSERT_EQ(p, 64u);
    // Words 12 to 14 are the byte lengths of the int, long and float areas (three ints, two longs,
    // one float), and words 15 to 17 their offsets from the start of the block. The areas lie in
    // the order long, float, int: 48 + 8 = 56, 56 + 4 = 60.
    const unsigned expected[24] = {0xFFFF, 16, 64, 0,  0,  0,  0, 0, 1, 0, 0, 0,
                                   6,      8,  4,  60, 48, 56, 0, 0, 0, 0, 0, 0};
    for (std::size_t w = 0; w < 24; ++w) {
        EXPECT_EQ(wordAt(image, p + 2 * w), expected[w]) << "ROM header word " << w;
    }
    // long area, float area, int area.
    EXPECT_EQ(wordAt(image, p + 48), 2u);
    // Constants 2 and 5 have different data types, 3 and 4, but share the long area in order of
    // ID.
    EXPECT_EQ(wordAt(image, p + 52), 5u);
    EXPECT_EQ(wordAt(image, p + 58), 0x3FC0u) << "1.5f high half";
    EXPECT_EQ(wordAt(image, p + 60), 1u);
    EXPECT_EQ(wordAt(image, p + 62), 3u);
    EXPECT_EQ(wordAt(image, p + 64), 0xFFFFu);
    EXPECT_EQ(image.size(), 64u + 48 + 18 + 14) << "padded to 16";
    EXPECT_EQ(program.romInt.size(), 6u);

    const PlcProfiles without = profilesWith("[Plain]\nExtendedRomVars=no\n");
    const CompiledProgram separate = compiled(builder, without);
    // Without the extended block the image has no ROM position, and the constants are still
    // available as separate byte areas.
    EXPECT_FALSE(separate.romInImage);
    EXPECT_EQ(wordAt(separate.image, 24), 0u);
    EXPECT_EQ(separate.romLong.size(), 8u);
}

TEST(ProgramImageTest, RomRamSizesFollowTheReservedAreas) {
    ProjectBuilder builder;
    builder.add("LAdd", 1, 0, 0, 1);
    builder.add("IAdd", 2, 0, 0, 1);
    const PlcProfiles profiles =
        profilesWith("[Plain]\nExtendedRomVars=1\nLongRamDataReserved=1\nFloatRamDataReserved=3\n");
    const CompiledProgram program = compiled(builder, profiles);
    const std::size_t p = wordAt(program.image, 24) * 16u;
    EXPECT_EQ(wordAt(program.image, p + 18), 2u) << "one int word";
    EXPECT_EQ(wordAt(program.image, p + 20), 8u) << "longs 0 (reserved) and 1";
    // A size runs from index 0 to the last variable a block uses, reserved ones included. With no
    // block using a float it is 0, although floatCount still reports the 3 reserved.
    EXPECT_EQ(wordAt(program.image, p + 22), 0u) << "only reserved floats";
    EXPECT_EQ(program.floatCount, 3);
}

} // namespace
} // namespace tarvik
