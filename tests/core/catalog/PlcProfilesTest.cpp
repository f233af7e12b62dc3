/*
 * Checks how the table of PLC profiles is read and asked, from raw Windows-1250 bytes through the
 * INI reader up to names, inherited values, threads, system commands and default pins. Most tests
 * build a small table in memory, so each rule can be seen apart from the shipped data. Later tests
 * read the shipped resource itself and then damaged, empty and missing copies of it. A table must
 * contain a Braxo-P section, which is why the hand-written tables start with one.
 */
#include "catalog/PlcProfiles.h"

#include "Resources.h"
#include "catalog/Cp1250.h"
#include "catalog/IniFile.h"
#include "catalog/ResourceError.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tarvik {
namespace {

// The literals in this source are UTF-8 while the table expects Windows-1250 bytes, so the text is
// encoded first. Without that step, Czech titles would be decoded from the wrong code page.
PlcProfiles profilesOf(const std::string& utf8) {
    return PlcProfiles::fromBytes(utf8ToCp1250(utf8), "Test.ini");
}

// Returns the undecoded bytes, so a test can damage a copy and hand it to fromBytes just as the
// file would arrive.
std::string shippedBytes() {
    std::ifstream in(resourcePath("Profiles.ini"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The message a damaged file gives, or "" when it reads.
std::string errorOf(const std::string& text) {
    // Just ResourceError is turned into text; another exception type would leave this helper and
    // fail the test.
    try {
        IniFile::parse(text, "Test.ini");
    } catch (const ResourceError& e) {
        return e.what();
    }
    return "";
}

// A name is looked up as a section first, then as an alias in file order, and falls back to
// Braxo-P. "Alpha" is both a section and an alias of Beta, and the section wins. "Shared" is
// listed by Alpha and by Beta, and Alpha comes first in the text.
TEST(PlcProfilesTest, CanonicalNameResolvesSectionsAndTrimmedAliases) {
    const PlcProfiles profiles = profilesOf("[Braxo-P]\n"
                                            "Alias=,School\n"
                                            "[Alpha]\n"
                                            "Alias=  Shared , Alpha Two ,A\n"
                                            "[Beta]\n"
                                            "Alias=Shared,Alpha\n"
                                            "[@Notes]\n"
                                            "Alias=Commands\n");
    struct Case {
        const char* name;
        const char* canonical;
        const char* why;
    };
    const Case cases[] = {
        {"Alpha", "Alpha", "a section wins over an alias of a later section"},
        {"Beta", "Beta", "section"},
        {"Alpha Two", "Alpha", "alias entries are trimmed"},
        {"A", "Alpha", "last alias entry"},
        {"Shared", "Alpha", "the first section listing the alias"},
        {"School", "Braxo-P", "alias after an empty entry"},
        {" Alpha", "Braxo-P", "the asked name is compared exactly"},
        {"alpha", "Braxo-P", "letter case counts"},
        {"Alpha Tw", "Braxo-P", "no prefix match"},
        {"", "Braxo-P", "the empty name is not captured by an empty alias entry"},
        {"Unknown", "Braxo-P", "unknown name"},
        {"@Notes", "Braxo-P", "an at-sign section is not a profile"},
        {"Commands", "Braxo-P", "nor are its aliases"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profiles.canonicalName(c.name), c.canonical) << '"' << c.name << "\": " << c.why;
    }
    // The at-sign section is left out, and the rest keep the order of the text, not the alphabet.
    EXPECT_EQ(profiles.profileNames(), (std::vector<std::string>{"Braxo-P", "Alpha", "Beta"}));
}

TEST(PlcProfilesTest, ValueFollowsBaseProfileForAtMostSixteenSections) {
    // S1 -> S2 -> ... -> S17; only S17 has the key, so S1 is one section too far from it.
    std::string text = "[Braxo-P]\nKey=braxo\n";
    // Each section but the last points to the next one, and S17 holds the value. A search from S2
    // visits S2 to S17, which is 17 - 2 + 1 = 16 sections and still allowed; from S1 it would need
    // 17.
    for (int n = 1; n <= 17; ++n) {
        text += "[S" + std::to_string(n) + "]\n";
        text += n < 17 ? "BaseProfile=S" + std::to_string(n + 1) + "\n" : "Deep=found\n";
    }
    // Two sections that inherit from each other: a key found in either one is returned, and a
    // missing key must end the search instead of looping for ever.
    text += "[Loop A]\nBaseProfile=Loop B\nOwn=a\n[Loop B]\nBaseProfile=Loop A\n";
    // Both bases here lead nowhere. "Nowhere" does not exist, and "S17Alias" is known just as an
    // alias, so the search ends without a value. It does not fall back to Braxo-P, as it does for
    // an unknown starting profile.
    text += "[Dangling]\nBaseProfile=Nowhere\n[Alias Base]\nBaseProfile=S17Alias\n";
    text += "[S17 Alias Holder]\nAlias=S17Alias\nDeep=alias\n";
    const PlcProfiles profiles = profilesOf(text);
    struct Case {
        const char* key;
        const char* profile;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Deep", "S2", "found"},      // S2..S17: sixteen sections
        {"Deep", "S1", std::nullopt}, // would need seventeen
        {"BaseProfile", "S1", "S2"},
        {"Own", "Loop B", "a"},
        {"Missing", "Loop A", std::nullopt}, // a cycle ends at the cap
        {"Key", "Dangling", std::nullopt},
        {"Deep", "Alias Base", std::nullopt}, // BaseProfile names a section, not an alias
        {"Key", "", "braxo"},                 // an unknown profile reads the school board
        {"Key", "no such board", "braxo"},
        {"key", "Braxo-P", std::nullopt}, // keys are case-sensitive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profiles.value(c.key, c.profile), c.value) << c.key << " in " << c.profile;
    }
}

// A missing, empty or non-numeric count gives four threads, while a number below one is raised to
// one. A thread without a ThreadNName key is called "Thread N", so a table may name some of its
// threads and leave the others.
TEST(PlcProfilesTest, ThreadNamesCountAndFallBack) {
    const PlcProfiles profiles = profilesOf("[Braxo-P]\n"
                                            "[Zero]\nThreads=0\n"
                                            "[Negative]\nThreads=-3\n"
                                            "[Text]\nThreads=abc\n"
                                            "[Empty]\nThreads=\n"
                                            "[One]\nThreads=1\nThread1Name=Only\n"
                                            "[Two]\nThreads=2\nThread2Name=Second\n"
                                            "[Child]\nBaseProfile=Two\nThread1Name=First\n");
    struct Case {
        const char* profile;
        std::vector<std::string> names;
    };
    const std::vector<std::string> four = {"Thread 1", "Thread 2", "Thread 3", "Thread 4"};
    const Case cases[] = {
        {"Zero", {"Thread 1"}},
        {"Negative", {"Thread 1"}},
        {"Text", four},
        {"Empty", four},
        {"Braxo-P", four}, // Threads missing
        {"One", {"Only"}},
        {"Two", {"Thread 1", "Second"}},
        {"Child", {"First", "Second"}}, // count and names both inherited
    };
    for (const Case& c : cases) {
        EXPECT_EQ(threadNames(c.profile, profiles), c.names) << c.profile;
    }
    // The overload for a project takes the profile name from the PROFILE attribute of the
    // project's root element and must give the same names as asking for "Child" directly.
    const QvnProject project(XmlNode::make("QVN_PROJ", {{"PROFILE", "Child"}}));
    EXPECT_EQ(threadNames(project, profiles), (std::vector<std::string>{"First", "Second"}));
}

TEST(PlcProfilesTest, Cp1250ConvertsBothWays) {
    // "Žluťoučký kůň" in Windows-1250.
    const std::string bytes = "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2";
    EXPECT_EQ(cp1250ToUtf8(bytes), "Žluťoučký kůň");
    EXPECT_EQ(utf8ToCp1250("Žluťoučký kůň"), bytes);
    // The superscript two takes two bytes in UTF-8 but becomes one question mark, so the
    // replacement works per character. The dash and the euro sign exist in the code page as 0x96
    // and 0x80.
    EXPECT_EQ(utf8ToCp1250("x² – €"), "x? \x96 \x80"); // ² is not in the code page
    // The literal is split because a hex escape takes in as many hex digits as follow it: written
    // in one piece, the letter b would become part of the escape.
    EXPECT_EQ(utf8ToCp1250("a\xFF"
                           "b"),
              "a?b"); // broken UTF-8
    EXPECT_EQ(cp1250ToUtf8(""), "");

    // The profile table reads its section names and values through the code page.
    const PlcProfiles profiles =
        PlcProfiles::fromBytes("[Braxo-P]\n[De\x9Aka]\nAlias=\x8Elut\xE1\n", "Test.ini");
    // The alias byte 0x8E has to be decoded to Ž, and 0x9A in the section name to š. The UTF-8
    // question therefore matches, and the answer is UTF-8 too.
    EXPECT_EQ(profiles.canonicalName("Žlutá"), "Deška");
}

// Covers the forms the reader accepts: CRLF line ends, spaces around names, keys and values,
// indented comments, blank lines and a last line without a line end.
TEST(PlcProfilesTest, IniReaderKeepsOrderMergesAndReadsCrLf) {
    const IniFile file = IniFile::parse("; comment\r\n"
                                        "  [ First ]  \r\n"
                                        "a = 1\r\n"
                                        "  ; indented comment\r\n"
                                        "\r\n"
                                        "[Second]\r\n"
                                        "b=x=y\r\n"
                                        "[First]\r\n"
                                        "a=2\r\n"
                                        "c=\r\n"
                                        "[Third]",
                                        "Test.ini");
    // Four headers give three sections, because the second [First] adds to the one already there.
    // The merged section keeps its first position, ahead of [Second].
    ASSERT_EQ(file.sections().size(), 3u);
    EXPECT_EQ(file.sections()[0].name, "First");
    EXPECT_EQ(file.sections()[1].name, "Second");
    EXPECT_EQ(file.sections()[2].name, "Third");
    EXPECT_EQ(file.value("First", "a"), "2"); // the later line wins
    EXPECT_EQ(file.section("First")->entry("a")->line, 9);
    EXPECT_EQ(file.value("First", "c"), "");
    // Just the first equals sign separates the key from the value; later ones belong to the value.
    EXPECT_EQ(file.value("Second", "b"), "x=y");
    // A key that is missing gives no value at all, unlike "c=" above, which gives an empty one. A
    // missing section is answered in the same way.
    EXPECT_EQ(file.value("Second", "a"), std::nullopt);
    EXPECT_EQ(file.value("Fourth", "a"), std::nullopt);
}

TEST(PlcProfilesTest, DamagedIniNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"key=1\n", "Soubor prostředků Test.ini je poškozený (řádek 1): klíč stojí před první "
                    "sekcí"},
        {"[A]\n\n[B\n", "Soubor prostředků Test.ini je poškozený (řádek 3): chybí „]“ na konci "
                        "sekce"},
        {"[A]\r\nx=1\r\njust text\r\n", "Soubor prostředků Test.ini je poškozený (řádek 3): "
                                        "řádek není „klíč=hodnota“"},
        {"[A]\n =1\n", "Soubor prostředků Test.ini je poškozený (řádek 2): chybí klíč před „=“"},
        {"[ ]\n", "Soubor prostředků Test.ini je poškozený (řádek 1): sekce nemá název"},
        {"[A]x\n", "Soubor prostředků Test.ini je poškozený (řádek 1): chybí „]“ na konci "
                   "sekce"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.text), c.message) << c.text;
    }
}

// The fields are code, title, two parameter labels, a comma-separated profile list and two help
// texts. Fields after the title may be left out or empty, and the labels then become Par1 and
// Par2. Commands are stored under their key, so Tris and Same can share code 770.
TEST(PlcProfilesTest, SystemCommandsReadTheirLineForm) {
    const PlcProfiles profiles =
        profilesOf("[Braxo-P]\n"
                   "[@SystemCommands]\n"
                   "Tris=770|Směr pinů (Tris)|Par1|Par2|Braxo-P, Other|nízké piny|vysoké piny\n"
                   "Hex=$320|Obrázek\n"
                   "Same=770|Jiný název|A||\n");
    ASSERT_EQ(profiles.commands().size(), 3u);
    const SystemCommand& tris = profiles.commands().at("Tris");
    EXPECT_EQ(tris.key, "Tris");
    EXPECT_EQ(tris.code, 770);
    EXPECT_EQ(tris.title, "Směr pinů (Tris)");
    EXPECT_EQ(tris.parameterLabels, (std::vector<std::string>{"Par1", "Par2"}));
    EXPECT_EQ(tris.parameterHelp, (std::vector<std::string>{"nízké piny", "vysoké piny"}));
    EXPECT_EQ(tris.profiles, (std::vector<std::string>{"Braxo-P", "Other"}));
    const SystemCommand& hex = profiles.commands().at("Hex");
    // A dollar sign marks a hexadecimal code: $320 is 3 * 256 + 2 * 16 = 800.
    EXPECT_EQ(hex.code, 800);
    EXPECT_EQ(hex.parameterLabels, (std::vector<std::string>{"Par1", "Par2"}));
    EXPECT_EQ(hex.parameterHelp, (std::vector<std::string>{"", ""}));
    // An empty list means that the command names no particular board.
    EXPECT_TRUE(hex.profiles.empty());
    EXPECT_EQ(profiles.commands().at("Same").parameterLabels,
              (std::vector<std::string>{"A", "Par2"}));
    // The command section must not show up as a selectable profile.
    EXPECT_EQ(profiles.profileNames(), (std::vector<std::string>{"Braxo-P"}));

    // Each line breaks one rule: a code that is no number, too large or negative, a title that is
    // missing or empty, and eight fields where seven are the limit.
    const char* const damaged[] = {"Bad=abc|Název", "Bad=70000|Název", "Bad=-1|Název",
                                   "Bad=5",         "Bad=5|",          "Bad=1|a|b|c|d|e|f|g"};
    for (const char* line : damaged) {
        try {
            profilesOf(std::string("[Braxo-P]\n[@SystemCommands]\n") + line + "\n");
            // This records the failure and goes on with the loop, whereas FAIL would return and
            // leave the remaining lines untested.
            ADD_FAILURE() << line;
        } catch (const ResourceError& e) {
            // The damaged line is the third, after the two section headers. The rest of the
            // message is left open, so its wording may differ between the faults.
            EXPECT_NE(std::string(e.what()).find("Test.ini je poškozený (řádek 3): systémový "
                                                 "příkaz Bad"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(PlcProfilesTest, ShippedResourceHasTheEightBoardsAndTheirAliases) {
    const PlcProfiles& profiles = PlcProfiles::shared();
    // Two calls must give the same object, because callers may hold on to the reference and
    // compare addresses.
    EXPECT_EQ(&profiles, &PlcProfiles::shared());
    EXPECT_EQ(profiles.profileNames(),
              (std::vector<std::string>{"Braxo-P", "Tarvik Uno", "Tarvik ZariZez", "Tarvik R4",
                                        "Tarvik ESP8266", "ESP32-DevKit", "Tarvik micro:bit",
                                        "Siemens LOGO! 8"}));
    struct Case {
        const char* alias;
        const char* section;
    };
    const Case aliases[] = {{"Tarvik Lambda", "Tarvik Uno"}, {"Tarvik Kappa", "Tarvik ZariZez"},
                            {"Tarvik Sigma", "Tarvik R4"},   {"Tarvik Omega", "Tarvik ESP8266"},
                            {"ESP32", "ESP32-DevKit"},       {"micro:bit", "Tarvik micro:bit"},
                            {"LOGO!", "Siemens LOGO! 8"}};
    for (const Case& c : aliases) {
        EXPECT_EQ(profiles.canonicalName(c.alias), c.section) << c.alias;
    }
    EXPECT_EQ(PlcProfiles::defaultProfileName, "Braxo-P");
    EXPECT_EQ(threadNames("Braxo-P", profiles),
              (std::vector<std::string>{"Idle", "Tick", "Timer 1s"}));
    // The explanation of a block's timing depends on this interval, where thread 2 is shown as
    // running each 71 ms.
    EXPECT_EQ(profiles.value("Thread2Interval", "Braxo-P"), "71");

    struct ValueCase {
        const char* key;
        const char* profile;
        std::optional<std::string> value;
    };
    // The starting profile may be given by its alias: "Tarvik Omega" reads the 4096 of Tarvik
    // ESP8266. An expected empty string means that the key is there without a value, while no
    // value means that neither the section nor its bases have the key.
    const ValueCase values[] = {
        {"ProgramDataSize", "Tarvik micro:bit", "8192"},
        {"ProgramDataSize", "Tarvik R4", "2048"},
        {"ProgramDataSize", "Tarvik Omega", "4096"},
        {"ProgramDataSize", "Tarvik ZariZez", "1024"},
        {"ProgramDataSize", "Tarvik Uno", "1024"},
        {"ProgramDataSize", "Braxo-P", std::nullopt},
        {"LedBuiltin", "Tarvik micro:bit", "7"},
        {"LedBuiltin", "Tarvik R4", "5"},
        {"LedBuiltin", "Tarvik ESP8266", "4"},
        {"LedBuiltin", "ESP32-DevKit", ""},
        {"Version", "Tarvik ESP8266", "3"},
        {"Version", "Braxo-P", "2"},
    };
    for (const ValueCase& c : values) {
        EXPECT_EQ(profiles.value(c.key, c.profile), c.value) << c.key << " in " << c.profile;
    }
    // Every chain ends well inside the cap.
    for (const std::string& name : profiles.profileNames()) {
        std::string section = name;
        int steps = 0;
        while (auto base = profiles.value("BaseProfile", section)) {
            // Fails on a loop in the shipped data instead of hanging. With at most 15 steps from
            // the starting section, a chain holds at most 16 sections, which is what the lookup
            // can follow.
            ASSERT_LT(++steps, 16) << name;
            section = *base;
            // A base has to be a real section name. The lookup does not follow an alias there, so
            // inherited values would silently be missing.
            ASSERT_EQ(profiles.canonicalName(section), section) << name;
        }
    }
    const SystemCommand& tris = profiles.commands().at("Tris");
    // 0x302 is 3 * 256 + 2 = 770, the same code that is searched for below.
    EXPECT_EQ(tris.code, 0x302);
    EXPECT_EQ(tris.title, "Směr pinů (Tris)");
    // The map is keyed by command name, so finding a code means going through its entries.
    for (int code : {34, 35, 36, 769, 770, 800}) {
        EXPECT_TRUE(std::any_of(profiles.commands().begin(), profiles.commands().end(),
                                [&](const auto& entry) { return entry.second.code == code; }))
            << code;
    }
}

TEST(PlcProfilesTest, DamagedOrMissingShippedCopyIsAStartUpError) {
    std::string bytes = shippedBytes();
    ASSERT_FALSE(bytes.empty());
    // Break line 5 of the shipped text.
    std::size_t at = 0;
    for (int line = 1; line < 5; ++line) {
        at = bytes.find('\n', at) + 1;
    }
    bytes.insert(at, "not a key value line\n");
    try {
        PlcProfiles::fromBytes(bytes, "Profiles.ini");
        FAIL() << "damaged copy was read";
    } catch (const ResourceError& e) {
        EXPECT_EQ(std::string(e.what()), "Soubor prostředků Profiles.ini je poškozený (řádek 5): "
                                         "řádek není „klíč=hodnota“");
    }
    try {
        // Empty text has no faulty line, so it passes the INI reader and is refused for lacking
        // the required profile. The message therefore carries no line number.
        PlcProfiles::fromBytes("", "Profiles.ini");
        FAIL() << "empty copy was read";
    } catch (const ResourceError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Soubor prostředků Profiles.ini je poškozený: chybí profil Braxo-P");
    }
    try {
        PlcProfiles::load(std::filesystem::path(TARVIK_TEST_DATA_DIR) / "NoSuchProfiles.ini");
        FAIL() << "missing file was read";
    } catch (const ResourceError& e) {
        // The message gives just the file name, not the folder it was looked for in.
        EXPECT_EQ(std::string(e.what()),
                  "Soubor prostředků NoSuchProfiles.ini chybí nebo nejde přečíst.");
    }
}

// The lookup compares block type, pin and profile exactly and resolves no alias, so callers have
// to pass the canonical profile name. Defaults are set for each block type on its own, and several
// types share a pin: Tone and Servo both get 16 on Tarvik ESP8266.
TEST(PlcProfilesTest, BoardPinDefaultsPerProfile) {
    struct Case {
        const char* blockType;
        const char* pin;
        const char* profile;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"Encoder", "PinA", "ESP32-DevKit", 32},
        {"Encoder", "PinB", "ESP32-DevKit", 33},
        {"Servo", "Pin", "ESP32-DevKit", std::nullopt},
        {"DS18B20", "Pin", "Tarvik ESP8266", 14},
        {"TM1637", "Clk", "Tarvik ESP8266", 14},
        {"TM1637", "Dio", "Tarvik ESP8266", 13},
        {"Distance", "Trig", "Tarvik ESP8266", 12},
        {"Distance", "Echo", "Tarvik ESP8266", 13},
        {"Tone", "Pin", "Tarvik ESP8266", 16},
        {"Servo", "Pin", "Tarvik ESP8266", 16},
        {"DHT22", "Pin", "Tarvik ESP8266", 12},
        {"RgbLed", "Pin", "Tarvik ESP8266", 13},
        {"Encoder", "PinB", "Tarvik ESP8266", 12},
        {"Servo", "Pin", "Tarvik Omega", std::nullopt}, // canonical names only
        {"Servo", "Pin", "Braxo-P", std::nullopt},
        {"Servo", "pin", "Tarvik ESP8266", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boardPinDefault(c.blockType, c.pin, c.profile), c.number)
            << c.blockType << "." << c.pin << " on " << c.profile;
    }
}

} // namespace
} // namespace tarvik
