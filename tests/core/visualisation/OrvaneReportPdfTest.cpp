/*
 * Writes reports as PDF and reads them back with the poppler command-line tools, which must be
 * installed. run() collects a tool's output, words() turns the output of pdftotext -bbox into
 * positioned words, and find() picks one by text and page. The tests compare these with the fixed
 * layout: page size, columns, row spacing, page break and embedded fonts. Each row of the sample
 * report has its own value, so a value found on a page tells which row stands there.
 */
#include "visualisation/OrvaneReportResult.h"

#include "core/visualisation/VisualisationTestSupport.h"

#include <cairo/cairo.h>
#include <dlfcn.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

/// What a poppler tool prints for the file; pdftotext is asked to print, not to write a file.
std::string run(const std::string& command, const fs::path& file) {
    std::string output;
    // The dash follows the file name and sends the text to standard output.
    const std::string out = command.rfind("pdftotext", 0) == 0 ? " -" : "";
    // Error output is merged in, so a tool's complaint appears in the message of the failed check.
    // The quotes keep a path with spaces in one piece.
    FILE* pipe = popen((command + " '" + file.string() + "'" + out + " 2>&1").c_str(), "r");
    if (!pipe) {
        return output;
    }
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}

struct Word {
    std::string text;
    int page = 0;
    double x = 0;
    double baseline = 0; ///< counted from the bottom edge, as the report places it
};

/// The words of the PDF with their pages and positions, from pdftotext -bbox. The box of a
/// word spans the font's ascent and descent (0.729 and 0.271 of its size for Nimbus Sans).
std::vector<Word> words(const fs::path& file) {
    const std::string html = run("pdftotext -bbox", file);
    std::vector<Word> result;
    // Matches either the start of a page or a whole word with its box. Running through both in
    // document order lets the page counter give each word its page.
    const std::regex word(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" )re"
                          R"re(yMax="([0-9.]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        // The counter rises before the words of a page are read, so the first page is 1.
        if (match.str(0) == "<page ") {
            ++page;
            continue;
        }
        const double yMin = std::stod(match.str(2));
        const double yMax = std::stod(match.str(3));
        // pdftotext measures from the top of the 842-point page. A box from 44.71 to 54.71 has its
        // baseline 7.29 below its top, at 52, which is 790 from the bottom.
        result.push_back({match.str(4), page, std::stod(match.str(1)),
                          842 - (yMin + 0.729 * (yMax - yMin))});
    }
    return result;
}

// Returns the first match on the page, or null. The pointer leads into the given vector, which
// must outlive it.
const Word* find(const std::vector<Word>& all, const std::string& text, int page = 1) {
    for (const Word& word : all) {
        if (word.text == text && word.page == page) {
            return &word;
        }
    }
    return nullptr;
}

/// Frees the font caches that cairo and fontconfig keep for the process once every test has
/// run, so that the leak check sees only what our own code keeps.
class FontCachesReset : public ::testing::Environment {
public:
    void TearDown() override {
        // cairo goes first, because its cached fonts still refer to fontconfig data.
        cairo_debug_reset_static_data();
        // fontconfig comes in with cairo; the test links no header of its own.
        if (auto* finish = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini"))) {
            finish();
        }
    }
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the environment; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const fontCachesReset =
    ::testing::AddGlobalTestEnvironment(new FontCachesReset);

class OrvaneReportPdfTest : public testing::VisualisationTest {
protected:
    // Needs at least one row, since the first one's label is replaced below.
    static OrvaneReportResult report(int rows) {
        OrvaneReportResult result;
        result.def = OrvaneReportDef::make("r1", "Směna A – kotelna",
                                           OrvaneReportDef::Schedule::Shift, "00:00", {}, {},
                                           OrvaneReportDef::Format::Pdf, false);
        result.from = 1740978000; // 2025-03-03 06:00 in Prague
        result.to = result.from + 8 * 3600;
        result.created = result.to + 65;
        for (int i = 0; i < rows; ++i) {
            // Row n has the value 11.5 + n and 9 + n samples, so "52,5" belongs to row 41.
            result.rows.push_back({"Řádek " + std::to_string(i + 1), OrvaneReportDef::Agg::Avg,
                                   12.5 + i, 10 + i});
        }
        result.rows[0].label = "Teplota vody [°C] a průtok v m³/h – příliš dlouhý popisek";
        result.alarms = 3;
        result.auditEntries = 7;
        return result;
    }
};

TEST_F(OrvaneReportPdfTest, TenRowsFillOneA4PageWithTheCzechTexts) {
    const fs::path file = m_folder / "r10.pdf";
    ASSERT_TRUE(report(10).writePDF(file, "Europe/Prague"));
    const std::string info = run("pdfinfo", file);
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;

    const std::string text = run("pdftotext -layout -enc UTF-8", file);
    // The overlong label ends after "dl", its 45th character; the space after it shows that no
    // further letter was printed. The creation time of 14:01:05 appears without seconds.
    for (const char* line : {"Směna A – kotelna",
                             "Období: 03.03.2025 06:00 – 03.03.2025 14:00",
                             "Vytvořeno: 03.03.2025 14:01", "Teplota vody [°C] a průtok v m³/h – příliš dl ",
                             "Průměr", "12,5", "Alarmy v období: 3",
                             "Záznamy auditu v období: 7"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("dlouhý"), std::string::npos) << "the label is cut to 45 characters";

    const auto all = words(file);
    const struct {
        const char* word;
        double x;
        double y;
    } placed[] = {
        {"Směna", 50, 790},    {"Období:", 50, 768}, {"Proměnná", 50, 740},
        {"Funkce", 300, 740},  {"Hodnota", 400, 740}, {"Vzorků", 490, 740},
        {"Teplota", 50, 720},  {"13,5", 400, 704},   {"19", 490, 576},
        {"Alarmy", 50, 546},   {"Záznamy", 50, 530},
    };
    for (const auto& p : placed) {
        const Word* word = find(all, p.word);
        ASSERT_TRUE(word) << p.word;
        EXPECT_NEAR(word->x, p.x, 0.01) << p.word;
        EXPECT_NEAR(word->baseline, p.y, 0.05) << p.word;
    }

    // Every font is embedded (as a subset) and maps back to Unicode.
    const std::string fonts = run("pdffonts", file);
    int fontLines = 0;
    std::istringstream lines(fonts);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("NimbusSans") != std::string::npos) {
            ++fontLines;
            // These are the columns emb, sub and uni of pdffonts.
            EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << line;
        }
    }
    // Without this, a report with no such font would pass the loop unchecked.
    EXPECT_GE(fontLines, 2) << fonts;
}

TEST_F(OrvaneReportPdfTest, FiftyRowsContinueBelowARepeatedHeader) {
    const fs::path file = m_folder / "r50.pdf";
    ASSERT_TRUE(report(50).writePDF(file, "Europe/Prague"));
    EXPECT_NE(run("pdfinfo", file).find("Pages:           2\n"), std::string::npos);
    const auto all = words(file);
    const Word* header = find(all, "Proměnná", 2);
    ASSERT_TRUE(header);
    EXPECT_NEAR(header->baseline, 790, 0.05);
    const Word* last = find(all, "52,5", 1);
    ASSERT_TRUE(last) << "row 41 is the last of the first page";
    EXPECT_NEAR(last->baseline, 80, 0.05);
    const Word* first = find(all, "53,5", 2);
    ASSERT_TRUE(first) << "row 42 opens the second page";
    EXPECT_NEAR(first->baseline, 770, 0.05);
    const Word* alarms = find(all, "Alarmy", 2);
    ASSERT_TRUE(alarms);
    EXPECT_NEAR(alarms->baseline, 612, 0.05);
}

TEST_F(OrvaneReportPdfTest, UnwritablePlaceIsReported) {
    // A folder with something inside stands where the file should go, so it can be neither opened
    // for writing nor removed as an empty one.
    fs::create_directories(m_folder / "taken.pdf" / "inside");
    EXPECT_FALSE(report(1).writePDF(m_folder / "taken.pdf"));
    // writePDF does not create a missing parent folder.
    EXPECT_FALSE(report(1).writePDF(m_folder / "missing" / "r.pdf"));
}

} // namespace
} // namespace tarvik
