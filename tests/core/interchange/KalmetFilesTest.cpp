/*
 * Takes projects with a page document through the export to its three files, kvp, dbf and csv, and
 * checks them by reading them back. KalmetFiles::build makes the files in memory from a hand-made
 * CompiledProgram, which fixes the outputs that have signals without running the compiler.
 * OrvaneKalmetExport::exportProject compiles a real project and writes to a folder, where file
 * names, a failing write and refusals are checked. The tools iconv, fpc and python3 with dbfread
 * read the files independently of our own readers. The last tests send pages on through the import
 * and compare what returns.
 */
#include "interchange/KalmetFiles.h"
#include "interchange/OrvaneKalmetExport.h"

#include "ToolFolder.h"
#include "core/compiler/RecordFixture.h"
#include "interchange/DfmReader.h"
#include "interchange/KalmetImporter.h"
#include "interchange/KalmetSignals.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using testing::moduleXml;
using testing::pinGroup;
using testing::projectXml;

// The project takes its page document as raw bytes, so the tests can store text that is no JSON at
// all.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string text(const std::vector<std::uint8_t>& data) {
    return {data.begin(), data.end()};
}

/// A project of two integer adders (blocks 7 and 8, one output each) with a visualisation.
QvnProject plant(const std::string& document) {
    QvnProject project = testing::fixtureProject(
        projectXml(moduleXml(7, "IAdd", pinGroup("OUT", {""})) +
                   moduleXml(8, "IAdd", pinGroup("OUT", {"NAME=\"Tlak\""}))));
    project.setOrvaneDocument(bytes(document));
    return project;
}

// Takes the place of the compiler's result: pin 0 of block 7 lies in integer word 3, pin 0 of
// block 8 in word 4. Both outputs become signals, which is why the tests below expect two rows.
CompiledProgram plantProgram() {
    CompiledProgram program;
    program.outputs = {{7, {{0, VarRef::intWord(3)}}}, {8, {{0, VarRef::intWord(4)}}}};
    return program;
}

// A fixed time handed to build, so that the tests do not depend on the clock.
const std::chrono::system_clock::time_point someDay{std::chrono::seconds(1'767'000'000)};

TEST(KalmetFilesTest, NoFilesWithoutAnObjectOrAUsableProgram) {
    // The document must be a JSON object: a list, a bare text, an object cut off in the middle and
    // an empty document give no files.
    for (const char* document : {R"([{"pages": []}])", R"({"pages": )", R"("text")", ""}) {
        QvnProject project = plant(document);
        EXPECT_FALSE(KalmetFiles::build(project, plantProgram(), someDay)) << document;
    }
    // This text is well-formed JSON, 302 levels deep counting the object and the pages list, so
    // its syntax is no ground for the refusal. Deep nesting matters because code that walks a
    // document recursively uses stack for each level.
    std::string deep = R"({"pages": [)";
    for (int i = 0; i < 300; ++i) {
        deep += "[";
    }
    deep += std::string(300, ']') + "]}";
    QvnProject tooDeep = plant(deep);
    EXPECT_FALSE(KalmetFiles::build(tooDeep, plantProgram(), someDay));

    // An empty object is document enough. What is refused next is the program, once for its error
    // and once for having no outputs; the last line builds the same project with a usable program,
    // so neither refusal comes from the document.
    QvnProject project = plant("{}");
    CompiledProgram broken = plantProgram();
    broken.errors = {"Blok B7 nemá vstup."};
    EXPECT_FALSE(KalmetFiles::build(project, broken, someDay));
    EXPECT_FALSE(KalmetFiles::build(project, CompiledProgram{}, someDay));
    EXPECT_TRUE(KalmetFiles::build(project, plantProgram(), someDay));
}

TEST(KalmetFilesTest, RowsTakeTheirTagsAndUnits) {
    // The unit m of module 7 comes from its settings, as its tag has an empty one. Module 8 has
    // three settings entries: the one for station B is passed over, the next has an empty unit and
    // counts, so bar behind it is not used.
    QvnProject project = plant(R"({
        "tags": [{"name": "LT01", "type": "int", "description": "Hladina", "unit": "",
                  "source": {"kind": "plc", "module": 7, "pin": 0}},
                 {"name": "PT01", "type": "int", "source": {"kind": "plc", "module": 8, "pin": 0}}],
        "signals": [{"module": 8, "pin": 0, "station": "B", "unit": "kPa"},
                    {"module": 7, "pin": 0, "unit": "m"}, {"module": 8, "pin": 0, "unit": ""},
                    {"module": 8, "pin": 0, "unit": "bar"}],
        "pages": [{"name": "Čerpadla 😀", "elements": [
            {"type": "value", "id": "v", "binding": {"module": 7, "pin": 0}},
            {"type": "chart", "id": "c"}]}]})");
    // Build changes the project it is given. The missing child is asserted first, as otherwise the
    // check below could pass on a fixture that had it from the start.
    ASSERT_FALSE(project.root()->findChild("COMMUNICATION"));
    const auto files = KalmetFiles::build(project, plantProgram(), someDay);
    ASSERT_TRUE(files);
    EXPECT_TRUE(project.root()->findChild("COMMUNICATION")) << "an empty one is added";

    const auto signals = KalmetSignals::parseDbf(files->dbf);
    ASSERT_EQ(signals.size(), 2U);
    // The csv is in CP1250, where byte 0x96 is the en dash that joins name and description. The
    // tag without a description gives its bare name.
    const std::string csv = text(files->csv);
    EXPECT_NE(csv.find("\"LT01 \x96 Hladina\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"PT01\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"m\""), std::string::npos) << "the first settings entry gives the unit";
    EXPECT_EQ(csv.find("\"bar\""), std::string::npos)
        << "only the first entry counts, empty or not";
    EXPECT_EQ(csv.find("kPa"), std::string::npos) << "another station's settings reach no row";

    const std::string kvp = text(files->kvp);
    EXPECT_TRUE(kvp.starts_with("inline Prj: TKalmetProject\r\n")) << kvp.substr(0, 40);
    // The emoji lies outside the 16-bit range and is written as one code, U+1F600 as #128512, not
    // as two halves. The caption compared below shows that it reads back as the same character.
    EXPECT_NE(kvp.find("#128512"), std::string::npos) << "the emoji is written as its code";
    const DfmObject::Ptr back = DfmReader::parse(kvp);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->children.size(), 3U);
    const DfmObject& sheet = *back->children[0]->children.at(0);
    EXPECT_EQ(*sheet.property("Caption"), DfmValue::string("Čerpadla 😀"));
    // The chart has no component, so the sheet holds just the value element, and the report counts
    // one converted and one skipped.
    ASSERT_EQ(sheet.children.size(), 1U);
    EXPECT_EQ(*sheet.children[0]->property("DataVizItem.Signal"), DfmValue::integer(1701));
    EXPECT_EQ(files->report.converted, 1);
    EXPECT_EQ(files->report.skipped, 1);
    EXPECT_TRUE(files->report.written);
    EXPECT_EQ(files->report.lines,
              (std::vector<std::string>{"Prvek c (chart) Kalmet neumí, ve Kalmetu chybí."}));
}

TEST(KalmetFilesTest, IndependentReadersTakeTheExportedFiles) {
    QvnProject project = plant(R"({"pages": [{"name": "Kotelna – přehled", "elements": [
        {"type": "text", "props": {"text": "Teplota ř 😀"}},
        {"type": "pump", "w": 40, "h": 40, "binding": {"module": 7, "pin": 0}}]}],
        "logs": [{"name": "Archiv", "keys": ["7.0", "8.0"], "period": 5}],
        "alarms": [{"text": "Tlak", "op": ">", "value": 3, "binding": {"module": 8, "pin": 0}}]})");
    const auto files = KalmetFiles::build(project, plantProgram(), someDay);
    ASSERT_TRUE(files);
    const ToolFolder folder("kalmet-export");
    folder.write("plant.kvp", files->kvp);
    folder.write("plant.csv", files->csv);
    folder.write("plant.dbf", files->dbf);
    // iconv ends with an error at a byte that CP1250 does not define. The document holds ř, an en
    // dash and an emoji, of which the last has no place in that code page.
    EXPECT_EQ(folder.run("iconv -f CP1250 -t UTF-8 plant.kvp >/dev/null"), 0);
    EXPECT_EQ(folder.run("iconv -f CP1250 -t UTF-8 plant.csv >/dev/null"), 0);
    // ObjectTextToBinary raises an exception on text it cannot parse, and that ends the program
    // with a non-zero exit code, so converting is the whole check.
    folder.write("check.pas", std::string("program check;\n{$mode objfpc}\nuses Classes;\n"
                                          "var t, b: TStream;\nbegin\n"
                                          "  t := TFileStream.Create('plant.kvp', fmOpenRead);\n"
                                          "  b := TMemoryStream.Create;\n"
                                          "  ObjectTextToBinary(t, b);\n"
                                          "  b.Free; t.Free;\nend.\n"));
    ASSERT_EQ(folder.run("fpc -v0 check.pas >fpc.log 2>&1"), 0) << folder.read("fpc.log");
    EXPECT_EQ(folder.run("./check"), 0);
    folder.write(
        "read.py",
        std::string("import dbfread\n"
                    "t=dbfread.DBF('plant.dbf',encoding='cp1250',char_decode_errors='strict',"
                    "parserclass=type('P',(dbfread.FieldParser,),{'parseI':lambda s,f,d:0,"
                    "'parseO':lambda s,f,d:0}))\n"
                    "open('out.txt','w',encoding='utf-8').write(str(len(list(t))))\n"));
    ASSERT_EQ(folder.run("/usr/bin/python3 read.py"), 0);
    EXPECT_EQ(folder.read("out.txt"), "2");
}

/// A real project for the compiler: one adder, with its two inputs or (broken) with none.
QvnProject compilable(const std::string& document, bool broken = false) {
    // The two inputs stay unconnected and the adder still compiles; it takes missing input pins to
    // get an error.
    QvnProject project = testing::fixtureProject(
        "<QVN_PROJ PROFILE=\"Braxo-P\"><PAGES><PAGE CAPTION=\"List 1\"/></PAGES><MODULES>" +
        moduleXml(7, "IAdd", (broken ? "" : pinGroup("IN", {"", ""})) + pinGroup("OUT", {""})) +
        "</MODULES><CONNECTIONS><IN_CONNECTIONS/></CONNECTIONS><CONSTANTS/></QVN_PROJ>");
    project.setOrvaneDocument(bytes(document));
    return project;
}

// Gives each test an empty folder and removes it afterwards. The process id in the name keeps test
// programs that run at the same time apart, and clearing the folder first removes what an aborted
// run with the same id has left.
class KalmetExportFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("tarvik-kalmet-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(m_folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_folder;
};

TEST_F(KalmetExportFolder, TheThreeFilesStandBesideTheChosenName) {
    // Build adds a COMMUNICATION element to the project it works on, and the caller's project must
    // come out without it. The second export gives a name without an extension; it adds three
    // files and leaves the first three in place.
    const QvnProject project = compilable(R"({"pages": [{"elements": []}]})");
    const auto report = OrvaneKalmetExport::exportProject(project, m_folder / "plant.kvp");
    ASSERT_TRUE(report && report->written);
    EXPECT_EQ(files(), (std::vector<std::string>{"plant.csv", "plant.dbf", "plant.kvp"}));
    EXPECT_FALSE(project.root()->findChild("COMMUNICATION")) << "the project itself is not changed";
    EXPECT_TRUE(OrvaneKalmetExport::exportProject(project, m_folder / "other"));
    EXPECT_EQ(files(), (std::vector<std::string>{"other.csv", "other.dbf", "other.kvp", "plant.csv",
                                                 "plant.dbf", "plant.kvp"}));
}

TEST_F(KalmetExportFolder, AFailingWriteLeavesTheEarlierSetWhole) {
    const QvnProject first = compilable(R"({"pages": [{"name": "Prvni"}]})");
    ASSERT_TRUE(OrvaneKalmetExport::exportProject(first, m_folder / "plant.kvp"));
    const std::vector<std::string> earlier = files();
    ASSERT_EQ(earlier.size(), 3U);
    const std::string kvp = read("plant.kvp");

    const QvnProject second = compilable(R"({"pages": [{"name": "Druha"}]})");
    int calls = 0;
    // Writes the first two files for real and fails on the third call without touching the disk,
    // so the export has temporary files to clear away. The two projects name their pages
    // differently, which is what makes the unchanged plant.kvp a proof that nothing was replaced.
    const auto failingThird = [&calls](const std::filesystem::path& temporary,
                                       std::string_view bytes) {
        return ++calls < 3 && KalmetFileSet::writeNew(temporary, bytes);
    };
    EXPECT_FALSE(OrvaneKalmetExport::exportProject(second, m_folder / "plant.kvp", failingThird));
    // Three calls mean one write for each file and no second try after the failure.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(files(), earlier) << "no temporary file is left";
    EXPECT_EQ(read("plant.kvp"), kvp);
}

TEST_F(KalmetExportFolder, ProgramsWithoutSignalsOrWithErrorsWriteNothing) {
    // A project without blocks gives no report at all, while one that does not compile gives a
    // report with written false and a line for the user.
    QvnProject none(XmlReader::parse("<QVN_PROJ PROFILE=\"Braxo-P\"/>"));
    EXPECT_FALSE(OrvaneKalmetExport::exportProject(none, m_folder / "a.kvp"));

    const QvnProject broken = compilable("{}", true);
    // The same project is compiled here to get the error text that the export has to quote, so the
    // test does not fix the compiler's wording. The compiler works on a copy and leaves the
    // project for the export as it is.
    const CompiledProgram program =
        PlcCompiler(QvnProject(broken.root()->copy()), BlockCatalog::shared()).compile();
    const auto report = OrvaneKalmetExport::exportProject(broken, m_folder / "a.kvp");
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->written);
    ASSERT_FALSE(program.errors.empty());
    EXPECT_EQ(report->lines,
              (std::vector<std::string>{"Program obsahuje chyby (" + program.errors.front() +
                                        "), soubory pro Kalmet nevznikly."}));
    EXPECT_EQ(report->converted + report->skipped, 0);
    EXPECT_TRUE(files().empty());
}

TEST(KalmetFilesTest, FilePathsReplaceOrAddTheExtension) {
    // The paths come in the order kvp, dbf, csv. Just the last extension is replaced, so
    // plant.v2.kvp keeps its .v2, and a name without an extension gets one added.
    const auto paths = OrvaneKalmetExport::filePaths("/data/plant.v2.kvp");
    EXPECT_EQ(paths[0], "/data/plant.v2.kvp");
    EXPECT_EQ(paths[1], "/data/plant.v2.dbf");
    EXPECT_EQ(paths[2], "/data/plant.v2.csv");
    EXPECT_EQ(OrvaneKalmetExport::filePaths("/data/plant")[1], "/data/plant.dbf");
}

// What the export writes, the import reads back: one element of each type both know, bound to
// exported signals, keeps its page, type, frame, binding, colours (letter case aside) and
// picture. What changes on the way: ids become component names ("Label", "VizPanel2"), the
// page loses its id, a gauge returns with the style "arc" and default zones, and select
// options return in value order.
TEST(KalmetFilesTest, AnExportReadsBackThroughTheImport) {
    // Type and position serve as the key by which the loop below finds an element again, so an
    // element added here needs a combination of its own.
    const json elements = json::parse(R"([
        {"type": "text", "x": 10, "y": 10, "w": 100, "h": 20, "props": {"text": "Kotel", "color": "#123456"}},
        {"type": "gauge", "x": 10, "y": 40, "w": 120, "h": 120, "binding": {"module": 7, "pin": 0},
         "props": {"min": 0, "max": 200}},
        {"type": "value", "x": 140, "y": 40, "w": 80, "h": 24, "binding": {"module": 8, "pin": 0},
         "props": {"background": "#FF0000"}},
        {"type": "button", "x": 140, "y": 70, "w": 80, "h": 24, "binding": {"module": 7, "pin": 0}},
        {"type": "bar", "x": 140, "y": 100, "w": 20, "h": 80, "binding": {"module": 8, "pin": 0}},
        {"type": "lamp", "x": 170, "y": 100, "w": 24, "h": 24, "binding": {"module": 7, "pin": 0}},
        {"type": "checkbox", "x": 200, "y": 100, "w": 90, "h": 20, "binding": {"module": 7, "pin": 0},
         "props": {"text": "Ruční"}},
        {"type": "slider", "x": 10, "y": 170, "w": 120, "h": 30, "binding": {"module": 8, "pin": 0},
         "props": {"min": 0, "max": 50}},
        {"type": "select", "x": 140, "y": 190, "w": 90, "h": 24, "binding": {"module": 8, "pin": 0},
         "props": {"options": [{"value": 1, "text": "Jedna"}, {"value": 0, "text": "Nula"}]}},
        {"type": "image", "x": 240, "y": 10, "w": 32, "h": 32, "props": {"src": "iVBORw0KGgo="}},
        {"type": "shape", "x": 240, "y": 50, "w": 32, "h": 32, "props": {"fill": "#00ff00"}},
        {"type": "frame", "x": 0, "y": 0, "w": 300, "h": 220, "props": {"title": "Kotelna"}}])");
    QvnProject project = plant(
        json{{"pages", {{{"id", "p1"}, {"name", "Kotelna"}, {"elements", elements}}}}}.dump());
    const auto files = KalmetFiles::build(project, plantProgram(), someDay);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->report.converted, 12);
    // The kvp holds signal numbers, not modules and pins. The bindings compared below therefore
    // have to be restored with the rows of the dbf and the signals that the project offers.
    const KalmetImporter::Result back =
        KalmetImporter::convert(DfmReader::text(files->kvp), KalmetSignals::parseDbf(files->dbf),
                                KalmetImporter::offeredSignals(project));
    ASSERT_TRUE(back.document);
    const json imported = json::parse(*back.document);
    ASSERT_EQ(imported["pages"].size(), 1U);
    EXPECT_EQ(imported["pages"][0]["name"], "Kotelna");
    const json& got = imported["pages"][0]["elements"];
    ASSERT_EQ(got.size(), elements.size()) << got.dump();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const json& want = elements[i];
        // The import may order the components its own way: find the one of the same type.
        const auto same = std::find_if(got.begin(), got.end(), [&want](const json& e) {
            return e.value("type", "") == want["type"] && e.value("x", -1) == want["x"] &&
                   e.value("y", -1) == want["y"];
        });
        ASSERT_NE(same, got.end()) << want.dump() << "\n" << got.dump();
        for (const char* key : {"w", "h"}) {
            EXPECT_EQ((*same)[key], want[key]) << want.dump();
        }
        if (want.contains("binding")) {
            EXPECT_EQ(same->value("binding", json()), want["binding"]) << want.dump();
        }
        const json wantedProps = want.value("props", json::object());
        // Ranges and select options are not among the compared keys. Both sides are put in lower
        // case because a colour may return in the other case, #FF0000 as #ff0000; texts go through
        // the same step so that one comparison serves them all.
        for (const char* key : {"color", "background", "fill", "src", "text", "title"}) {
            if (wantedProps.contains(key)) {
                const std::string wanted = wantedProps[key];
                std::string gotText = same->value("props", json::object()).value(key, "");
                std::string lowerWanted = wanted;
                std::transform(gotText.begin(), gotText.end(), gotText.begin(), ::tolower);
                std::transform(lowerWanted.begin(), lowerWanted.end(), lowerWanted.begin(),
                               ::tolower);
                EXPECT_EQ(gotText, lowerWanted) << key << " of " << want.dump();
            }
        }
    }
}

// A button keeps what it does on the page and what it says: a button without a mode is pressed
// as a momentary key there, so it must not come back as a latching switch.
TEST(KalmetFilesTest, ButtonsComeBackWithTheModeAndTextThePageShows) {
    struct Case {
        json props;
        const char* mode;
        std::optional<std::string> text;
    };
    // A mode that is no string, here the number 3, counts as no mode and gives momentary. Mode set
    // also carries a value, and the 2 must return with it. A button without a text must come back
    // without the key, not with an empty text.
    const Case cases[] = {
        {{{"text", "Zapnout DO1"}}, "momentary", "Zapnout DO1"},
        {{{"text", "Zapnout DO1"}, {"mode", 3}}, "momentary", "Zapnout DO1"},
        {{{"text", "Start"}, {"mode", "momentary"}}, "momentary", "Start"},
        {{{"text", "Režim"}, {"mode", "toggle"}}, "toggle", "Režim"},
        {{{"text", "Ruční"}, {"mode", "set"}, {"value", 2}}, "set", "Ruční"},
        {json::object(), "momentary", std::nullopt},
    };
    for (const Case& c : cases) {
        const json button = {{"type", "button"},
                             {"x", 10},
                             {"y", 10},
                             {"w", 80},
                             {"h", 24},
                             {"props", c.props},
                             {"binding", {{"module", 7}, {"pin", 0}}}};
        // The list of elements is made with json::array because plain braces around a single
        // object can be taken as a copy of that object instead of a list that holds it.
        QvnProject project =
            plant(json{{"pages", {{{"id", "p1"}, {"elements", json::array({button})}}}}}.dump());
        const auto files = KalmetFiles::build(project, plantProgram(), someDay);
        ASSERT_TRUE(files);
        const KalmetImporter::Result back = KalmetImporter::convert(
            DfmReader::text(files->kvp), KalmetSignals::parseDbf(files->dbf),
            KalmetImporter::offeredSignals(project));
        ASSERT_TRUE(back.document);
        const json element = json::parse(*back.document)["pages"][0]["elements"][0];
        EXPECT_EQ(element["type"], "button") << c.props.dump();
        EXPECT_EQ(element["props"]["mode"], c.mode) << c.props.dump();
        EXPECT_EQ(element["props"].contains("text"), c.text.has_value()) << c.props.dump();
        if (c.text) {
            EXPECT_EQ(element["props"]["text"], *c.text) << c.props.dump();
        }
        if (c.props.contains("value")) {
            EXPECT_EQ(element["props"]["value"], 2) << c.props.dump();
        }
    }
}

} // namespace
} // namespace tarvik
