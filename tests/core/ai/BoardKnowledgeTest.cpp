/*
 * Checks what AIKnowledge says about a board in three forms looked up by profile name: a prose
 * description, the sets of usable channels, and a map from physical pin labels to channel names.
 * The forms do not cover the same profiles. A profile may get the general school shield
 * description yet have no channel table, so a result in one form says nothing about the others.
 */
#include "ai/AIKnowledge.h"

#include "catalog/BoardPinout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

// Counts separators plus one, so a trailing line break would add an empty last line; the
// description test rules that out separately.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

TEST(BoardKnowledgeTest, DescriptionsByCanonicalProfile) {
    // The table compares just the beginning, and the line count stands for the rest: 1 means a
    // heading alone, 8 or 9 a heading followed by pin details.
    const struct {
        const char* profile;
        const char* start;
        std::size_t lines;
    } cases[] = {
        {"BBC micro:bit",
         "Deska: BBC micro:bit V2 (nRF52833) s firmwarem TarvikPLC, program max. 8 KB.\n- 8xDI: "
         "DI0 = tlačítko A",
         8},
        {"ESP32", "Deska: ESP32 NodeMCU-32S s firmwarem TarvikPLC.", 1},
        {"Arduino UNO R4", "Deska: Arduino UNO R4 s firmwarem TarvikPLC, program max. 2 KB.", 1},
        {"Tarvik ESP8266", "Deska: ESP8266 (NodeMCU, Wemos D1 mini)", 1},
        {"ZariZez", "Deska: ZariZez (Arduino Leonardo)", 1},
        {"Tarvik Uno", "Deska: Arduino UNO R3 s firmwarem TarvikPLC, program max. 1 KB.", 1},
        {"Braxo-P",
         "Deska: Braxo-P se školním shieldem (profil Braxo-P). Piny DIO0–DIO19, DIO0/DIO1 jsou "
         "komunikace (nepoužívat).\n- Tlačítka:",
         9},
        {"Braxo", "Deska: Braxo-P se školním shieldem (profil Braxo). Piny", 9},
        {"", "Deska: Braxo-P se školním shieldem (profil ). Piny", 9},
        {"Siemens LOGO! 8", "Deska: Braxo-P se školním shieldem (profil Siemens LOGO! 8). Piny", 9},
    };
    for (const auto& c : cases) {
        const std::string text = AIKnowledge::boardDescription(c.profile);
        EXPECT_TRUE(text.starts_with(c.start)) << c.profile << ": " << text.substr(0, 120);
        EXPECT_EQ(lineCount(text), c.lines) << c.profile;
        EXPECT_NE(text.back(), '\n') << c.profile;
    }
    const std::string school = AIKnowledge::boardDescription("Braxo-P");
    EXPECT_NE(school.find("\n  Kódy číslic (bit0=a … bit6=g): 0=63,"), std::string::npos);
    EXPECT_TRUE(school.ends_with("\n- Bloky Tarvik (LCD, OLED, DS18B20…) na Braxu NEJSOU."));
    const std::string microbit = AIKnowledge::boardDescription("Tarvik micro:bit");
    EXPECT_NE(microbit.find("(ikona v attr PATTERN, např. \"01010/11111/11111/01110/00100\")"),
              std::string::npos);
}

TEST(BoardKnowledgeTest, ChannelTable) {
    const auto r4 = AIKnowledge::boardChannels("Arduino UNO R4");
    ASSERT_TRUE(r4);
    EXPECT_EQ(r4->digitalInputs, (std::set<int>{0, 1, 2, 3, 4, 5}));
    // Channel numbers may have gaps, here there is no 1, so a plain count would not describe them.
    EXPECT_EQ(AIKnowledge::boardChannels("Tarvik ZariZez")->analogInputs, (std::set<int>{0, 2, 3}));
    EXPECT_EQ(AIKnowledge::boardChannels("Tarvik ESP8266")->digitalOutputs,
              (std::set<int>{0, 1, 2, 3, 4}));
    // A missing table does not mean an unknown board: Braxo-P is known yet has none, just like the
    // made-up name Nic.
    for (const char* profile : {"Braxo-P", "Siemens LOGO! 8", "", "Nic"}) {
        EXPECT_FALSE(AIKnowledge::boardChannels(profile)) << profile;
    }
}

TEST(BoardKnowledgeTest, ChannelMap) {
    EXPECT_EQ(AIKnowledge::channelMap("Braxo-P"), "");
    // The section stays empty along with the map, so no heading appears in front of nothing.
    EXPECT_EQ(AIKnowledge::channelMapSection("Braxo-P"), "");
    EXPECT_FALSE(AIKnowledge::channelMapLine("8xDI", "DI", 8, BoardPinout::braxoP()))
        << "every channel reads as its own name";

    const std::string zarizez = AIKnowledge::channelMap("Tarvik ZariZez");
    EXPECT_TRUE(zarizez.starts_with("8xDI: ")) << zarizez;
    // An unconnected channel still gets an entry, with nezapojeno in place of a pin label.
    EXPECT_NE(zarizez.find("nezapojeno → DO7"), std::string::npos) << zarizez;
    EXPECT_FALSE(AIKnowledge::channelMap("Siemens LOGO! 8").empty());

    const std::string section = AIKnowledge::channelMapSection("Tarvik Uno");
    EXPECT_TRUE(section.starts_with("# Fyzické označení pinů a kanály projektu\n8xDI: "));
    // The closing text states the direction of the map, labels left and channels right, so the
    // entries cannot be turned round without changing it too.
    EXPECT_TRUE(section.ends_with(
        "\nUživatel i editor označují piny fyzickými názvy vlevo. Ve výstupním JSON, v `set` a ve "
        "`wires`, použij stabilní názvy kanálů vpravo. V českém vysvětlení používej fyzické názvy "
        "vlevo. S3, S4 a tlačítko enkodéru ZariZezu jsou skutečné vestavěné prvky na společném "
        "analogovém A5."));
}

} // namespace
} // namespace tarvik
