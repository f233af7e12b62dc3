/*
 * Checks reading a project from bytes and writing it back in its native JSON, native XML and older
 * editor forms. Reading picks a parser by content and, if given, the named format, checks the root
 * element and then runs the registered post-read hooks. Writing works on a copy, so the changes a
 * format needs never reach the project in memory. The remaining tests cover the skeleton of a new
 * project and its stored identifier. Hooks are global state, so the fixture clears them around
 * each test.
 */
#include "project/QvnProject.h"

#include "Version.h"
#include "project/ProjectLoadHooks.h"
#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace tarvik {
namespace {

// Binary mode keeps line endings as stored, which the byte comparisons need on platforms that
// translate them. A missing file is reported without stopping, because the fatal assertions cannot
// be used in a function that returns a value; the caller then gets an empty string.
std::string readFixture(const char* name) {
    std::ifstream in(std::string(TARVIK_TEST_DATA_DIR) + "/project/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Strict on purpose: attribute order and duplicates count, and an absent text differs from an
// empty one. The form of std::equal with both end iterators also returns false when the numbers of
// children differ.
bool sameTree(const XmlNode& a, const XmlNode& b) {
    return a.name == b.name && a.attributes == b.attributes && a.text == b.text &&
           std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end(),
                      [](const XmlNodePtr& x, const XmlNodePtr& y) { return sameTree(*x, *y); });
}

// Calls f on a node before its children, so items are collected in document order.
void visit(const XmlNode& node, const std::function<void(const XmlNode&)>& f) {
    f(node);
    for (const auto& c : node.children) {
        visit(*c, f);
    }
}

// The hooks registered by these tests capture local variables by reference. Clearing them in
// TearDown keeps a later read from calling into a test that has ended, and clearing them in SetUp
// protects against hooks left by other tests.
class QvnProjectIOTest : public ::testing::Test {
protected:
    void SetUp() override { ProjectLoadHooks::reset(); }
    void TearDown() override { ProjectLoadHooks::reset(); }
};

enum class Outcome { project, formatError, xmlError };

struct DetectionCase {
    const char* label;
    std::string bytes;
    Outcome outcome;
    // An empty part is found in any message, so such a case checks only the type of the error.
    const char* messagePart;
};

TEST_F(QvnProjectIOTest, ReadChoosesTheReaderByContentAndChecksTheRoot) {
    const std::string json =
        R"({"format":"tarvik-project","version":1,"root":{"name":"QVN_PROJ"}})";
    // A first character "{" after an optional BOM and blanks selects the native JSON reader, and
    // from then on its errors are final. Other content goes to the XML reader when no format is
    // named, which is why "[1]" ends as an XML error here.
    const DetectionCase cases[] = {
        {"native JSON", json, Outcome::project, ""},
        {"native JSON after BOM and blanks", "\xEF\xBB\xBF \r\n\t" + json, Outcome::project, ""},
        {"XML", "<QVN_PROJ NAME=\"a\"/>", Outcome::project, ""},
        {"XML after BOM", "\xEF\xBB\xBF<?xml version=\"1.0\"?><QVN_PROJ/>", Outcome::project, ""},
        // A broken native file must not be retried as XML: its own error says what is wrong.
        {"broken JSON", R"({"format":"tarvik-project","version":1,"root":)", Outcome::formatError,
         ""},
        {"JSON of another program", R"({"hello":1})", Outcome::formatError, ""},
        {"JSON with another root",
         R"({"format":"tarvik-project","version":1,"root":{"name":"TARVIK_CLIPBOARD"}})",
         Outcome::formatError, "(kořen <TARVIK_CLIPBOARD>)"},
        {"XML with another root", "<FENWOR_CLIPBOARD/>", Outcome::xmlError,
         "není projekt .qvn (kořen <FENWOR_CLIPBOARD>)"},
        {"not XML", "hello", Outcome::xmlError, ""},
        {"empty", "", Outcome::xmlError, ""},
        {"JSON array", "[1]", Outcome::xmlError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            QvnProject project = QvnProject::read(c.bytes);
            // Reached only when reading succeeded, so it fails for the cases that expect an error.
            // The handlers below do the opposite check for each error type.
            EXPECT_EQ(c.outcome, Outcome::project);
            EXPECT_EQ(project.root()->name, "QVN_PROJ");
        } catch (const TarvikFileFormat::FormatError& e) {
            EXPECT_EQ(c.outcome, Outcome::formatError) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        } catch (const XMLParseError& e) {
            EXPECT_EQ(c.outcome, Outcome::xmlError) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

// Naming the format changes the error, not what can be read: XML and JSON both load under
// Format::tarvik. Text that is neither gets a plain sentence there, while a file named as .qvn, or
// one that begins as XML, keeps the parser's line and column.
TEST_F(QvnProjectIOTest, ANamedFileThatIsNoProjectSaysWhatItIs) {
    using Format = QvnProject::FileFormat;
    const std::string notMarkup = "Soubor není projekt Tarvik: není to JSON ani XML.";
    const struct {
        const char* label;
        Format named;
        std::string bytes;
        std::string message; // part of the error; empty: read
    } cases[] = {
        {"plain text as .jzt", Format::tarvik, "hello\n", notMarkup},
        {"binary as .jzt", Format::tarvik, std::string("\x89PNG\r\n\0", 7), notMarkup},
        {"text after a BOM as .jzt", Format::tarvik, "\xEF\xBB\xBF  x", notMarkup},
        {"empty .jzt", Format::tarvik, "", "Soubor je prázdný."},
        {"blank .jzt", Format::tarvik, "\xEF\xBB\xBF \r\n", "Soubor je prázdný."},
        {"empty .qvn", Format::qvn, "", "Soubor je prázdný."},
        {"plain text as .qvn keeps the position", Format::qvn, "\n  hello",
         "Chyba v XML na řádku 2, sloupci 3"},
        {"broken XML as .jzt keeps the position too", Format::tarvik, "<QVN_PROJ>\n<A>",
         "na řádku 2"},
        {"a JSON array as .jzt is the native reader's", Format::tarvik, "[1]",
         "dokument JSON není objekt"},
        {"XML as .jzt", Format::tarvik, "<QVN_PROJ/>", ""},
        {"JSON as .jzt", Format::tarvik,
         R"({"format":"tarvik-project","version":1,"root":{"name":"QVN_PROJ"}})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            EXPECT_EQ(QvnProject::read(c.bytes, c.named).root()->name, "QVN_PROJ");
            // Getting this far means the read succeeded, which is right only for cases without an
            // expected message.
            EXPECT_EQ(c.message, "");
        } catch (const Error& e) {
            // An empty message would be found in any error text, so without this check an
            // unexpected failure would pass.
            ASSERT_NE(c.message, "");
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Hooks receive the project itself and may change it. The second one reads the attribute that the
// first has just set, which proves both the order and that they share one tree.
TEST_F(QvnProjectIOTest, PostReadHooksRunInOrderOnEveryProjectRead) {
    std::vector<std::string> calls;
    ProjectLoadHooks::addPostRead([&](QvnProject& p) {
        calls.push_back("first " + p.root()->attribute("NAME").value_or(""));
        // The value comes first and the name second.
        p.root()->setAttribute("1", "NORMALISED");
    });
    ProjectLoadHooks::addPostRead([&](QvnProject& p) {
        calls.push_back("second " + p.root()->attribute("NORMALISED").value_or("-"));
    });
    QvnProject project = QvnProject::read("<QVN_PROJ NAME=\"A\"/>");
    EXPECT_EQ(calls, (std::vector<std::string>{"first A", "second 1"}));
    EXPECT_EQ(project.root()->attribute("NORMALISED"), "1");

    calls.clear();
    // The root is checked before the hooks run, so they can rely on getting a QVN_PROJ.
    EXPECT_THROW(QvnProject::read("<OTHER/>"), XMLParseError);
    EXPECT_TRUE(calls.empty()) << "hooks must not see what is not a project";

    // After a reset the same input no longer reaches the lambdas above.
    ProjectLoadHooks::reset();
    QvnProject::read("<QVN_PROJ/>");
    EXPECT_TRUE(calls.empty());
}

// Goes from the fixture to JSON, from that to XML and back to both. Comparing bytes with the first
// output shows that neither form loses anything the other can hold; the tree comparison with the
// fixture then covers losses that would be the same in both.
TEST_F(QvnProjectIOTest, FixtureSurvivesNativeJsonAndNativeXmlByteForByte) {
    const QvnProject first = QvnProject::read(readFixture("fixture.jzt"));
    const std::string json = first.data(QvnProject::FileFormat::tarvik);
    const std::string xml = QvnProject::read(json).data(QvnProject::FileFormat::tarvikXML);
    const QvnProject fromXml = QvnProject::read(xml);
    EXPECT_EQ(fromXml.data(QvnProject::FileFormat::tarvik), json);
    EXPECT_EQ(fromXml.data(QvnProject::FileFormat::tarvikXML), xml);

    // The tree itself came through whole: the details that readers commonly lose.
    EXPECT_TRUE(sameTree(*fromXml.root(), *first.root()));
    const auto& root = *fromXml.root();
    // XML turns a raw line break or tab inside an attribute value into a space, so these
    // characters survive only if they are written as character references.
    EXPECT_EQ(root.attribute("DESCRIPTION"), "První řádek\r\nDruhý řádek\tse zarážkou");
    EXPECT_EQ(root.attribute("NAME"), "Semafor <&> \"U školy\"");
    const auto future = root.child("FUTURE_SECTION");
    ASSERT_TRUE(future);
    // Two attributes with the same name are not well-formed in standard XML, yet both must be kept
    // here, and in order.
    EXPECT_EQ(future->attributes, (std::vector<XmlAttribute>{{"A", "1"}, {"A", "2"}}));
    // An empty text, no text at all and a text with outer spaces are three different things and
    // must remain so after the round trip.
    EXPECT_EQ(future->child("EMPTY_TEXT")->text, std::optional<std::string>(""));
    EXPECT_EQ(future->child("NO_TEXT")->text, std::nullopt);
    EXPECT_EQ(future->child("SPACED_TEXT")->text, "  okraje  ");
    EXPECT_EQ(root.child("PROJECT_GRAPHICS")->children.at(0)->attributes.back(),
              (XmlAttribute{"GROUP", "2"}));
}

TEST_F(QvnProjectIOTest, OlderEditorFormatKeepsOnlyTemplateMarks) {
    QvnProject project = QvnProject::read(readFixture("fixture.jzt"));
    // Taken before the older form is written, to show at the end that writing it left the project
    // unchanged.
    const std::string before = project.data(QvnProject::FileFormat::tarvik);
    const std::string qvn = project.data(QvnProject::FileFormat::qvn);

    const XmlNodePtr written = XmlReader::parse(qvn);
    std::vector<std::string> productItems;
    // Element names go in angle brackets, so a leftover element cannot be mistaken for an
    // attribute. The list is compared as a whole, which means that each of the two permitted marks
    // occurs exactly once.
    visit(*written, [&](const XmlNode& node) {
        if (node.name.starts_with("TARVIK_")) {
            productItems.push_back("<" + node.name + ">");
        }
        for (const auto& [name, value] : node.attributes) {
            if (name.starts_with("TARVIK_")) {
                productItems.push_back(name);
            }
        }
    });
    EXPECT_EQ(productItems, (std::vector<std::string>{"TARVIK_MACRO", "TARVIK_MACRO_PART"}));
    // Everything else is still there, the writer's name included.
    EXPECT_EQ(written->attribute("APPLICATION_VERSION"), "v0.1");
    EXPECT_TRUE(written->child("FUTURE_SECTION"));
    EXPECT_EQ(written->child("PAGES")->children.at(3)->attributes,
              (std::vector<XmlAttribute>{{"CAPTION", "Kód"}}));
    // The project in memory still holds all of it.
    EXPECT_EQ(project.data(QvnProject::FileFormat::tarvik), before);
    EXPECT_TRUE(project.root()->child("TARVIK_BREADBOARD"));
}

// The transform gets a full copy that still has its TARVIK_ attributes, since it may need them to
// produce ordinary content. Stripping them first would leave seenID empty.
TEST_F(QvnProjectIOTest, QvnTransformRunsOnTheCopyBeforeProductItemsGo) {
    std::optional<std::string> seenID;
    ProjectLoadHooks::addPreQvnWrite([&](QvnProject& copy) {
        seenID = copy.root()->attribute("TARVIK_ID");
        copy.root()->append(XmlNode::make("MATERIALISED"));
    });
    QvnProject project(XmlNode::make("QVN_PROJ", {{"TARVIK_ID", "X"}}));
    const XmlNodePtr written = XmlReader::parse(project.data(QvnProject::FileFormat::qvn));
    EXPECT_EQ(seenID, "X");
    EXPECT_TRUE(written->child("MATERIALISED"));
    // The hook's addition is in the written bytes but not in the project, so repeated saving
    // cannot pile it up.
    EXPECT_FALSE(project.root()->child("MATERIALISED"));

    // The native forms are not the older editor's: the transform stays out of them.
    seenID.reset();
    project.data(QvnProject::FileFormat::tarvik);
    project.data(QvnProject::FileFormat::tarvikXML);
    EXPECT_EQ(seenID, std::nullopt);
}

// The program name and version are replaced where they stand, so the attribute order is kept. They
// are set on the copy being written, and the project still says "Old" afterwards.
TEST_F(QvnProjectIOTest, NativeFormsNameThisProgramOnACopyAndAreDeterministic) {
    QvnProject project(XmlNode::make(
        "QVN_PROJ", {{"NAME", "P"}, {"APPLICATION", "Old"}, {"APPLICATION_VERSION", "7"}}));
    const std::string expectedVersion = std::string("v") + kAppShortVersion;
    for (auto format : {QvnProject::FileFormat::tarvik, QvnProject::FileFormat::tarvikXML}) {
        const std::string bytes = project.data(format);
        // Writing twice must give the same bytes, so nothing such as a time stamp or a random
        // value may enter the output.
        EXPECT_EQ(bytes, project.data(format));
        // The bytes go through the bare parser of each format, so the check sees what was written
        // without the steps QvnProject::read adds.
        const XmlNodePtr root = format == QvnProject::FileFormat::tarvik
                                    ? TarvikFileFormat::read(bytes)
                                    : XmlReader::parse(bytes);
        EXPECT_EQ(root->attributes,
                  (std::vector<XmlAttribute>{{"NAME", "P"},
                                             {"APPLICATION", "Tarvik"},
                                             {"APPLICATION_VERSION", expectedVersion}}));
    }
    EXPECT_EQ(project.root()->attribute("APPLICATION"), "Old");
    // The older editor's form leaves the writer's name as it is.
    EXPECT_EQ(XmlReader::parse(project.data(QvnProject::FileFormat::qvn))->attribute("APPLICATION"),
              "Old");
}

TEST_F(QvnProjectIOTest, NewProjectRootIsTheStandardSkeleton) {
    const std::string version = std::string("v") + kAppShortVersion;
    const XmlNodePtr root = QvnProject::newProjectRoot(QvnProject::creatorName());
    EXPECT_EQ(root->name, "QVN_PROJ");
    EXPECT_EQ(root->attributes, (std::vector<XmlAttribute>{
                                    {"NAME", ""},
                                    {"PROFILE", "Braxo-P"},
                                    {"APPLICATION", "Tarvik"},
                                    {"APPLICATION_VERSION", version},
                                    {"CREATED_BY", std::string("Tarvik ") + kAppShortVersion}}));
    // Section order matters: saved-block hashes are taken over the written bytes.
    const auto expected = XmlNode::make(
        "QVN_PROJ", root->attributes,
        {XmlNode::make("PAGES", {}, {XmlNode::make("PAGE", {{"CAPTION", "List 1"}})}),
         XmlNode::make("MODULES"),
         XmlNode::make("CONNECTIONS", {},
                       {XmlNode::make("IN_CONNECTIONS"), XmlNode::make("PARAM_CONNECTIONS")}),
         XmlNode::make("CONSTANTS"), XmlNode::make("PROJECT_GRAPHICS")});
    // On failure the actual tree is printed as XML, because sameTree only answers yes or no.
    EXPECT_TRUE(sameTree(*root, *expected)) << XmlWriter::write(*root);

    // Without a creator the attribute is left out instead of being written empty.
    EXPECT_EQ(QvnProject::newProjectRoot(std::nullopt)->attribute("CREATED_BY"), std::nullopt);
    EXPECT_EQ(QvnProject::creatorName(), std::string("Tarvik ") + kAppShortVersion);
}

// The first call creates the identifier and stores it in TARVIK_ID, and later calls return the
// stored text. An empty attribute counts as missing, but any other text is kept even if it is no
// UUID.
TEST_F(QvnProjectIOTest, ProjectIDIsStoredOnceAsUpperCaseUuid) {
    struct Case {
        std::vector<XmlAttribute> attributes;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"TARVIK_ID", ""}}, std::nullopt},
        {{{"TARVIK_ID", "any text at all"}}, "any text at all"},
    };
    for (const auto& c : cases) {
        QvnProject project(XmlNode::make("QVN_PROJ", c.attributes));
        const std::string id = project.projectID();
        EXPECT_EQ(project.projectID(), id);
        EXPECT_EQ(project.root()->attribute("TARVIK_ID"), id);
        if (c.kept) {
            EXPECT_EQ(id, *c.kept);
            continue;
        }
        // The length is asserted first because the checks below index fixed positions.
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t i = 0; i < id.size(); ++i) {
            // The dashes of the 8-4-4-4-12 layout fall at 8, 13, 18 and 23. The other places must
            // be hex digits that are not lower case, so 0 to 9 or A to F.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            EXPECT_TRUE(dash ? id[i] == '-'
                             : std::isxdigit(static_cast<unsigned char>(id[i])) &&
                                   !std::islower(static_cast<unsigned char>(id[i])))
                << id;
        }
        // Position 14, just after the second dash, holds the UUID version digit.
        EXPECT_EQ(id[14], '4') << "random UUID";
        // A second new project must get another identifier, which rules out a constant.
        EXPECT_NE(QvnProject(XmlNode::make("QVN_PROJ")).projectID(), id);
    }
}

} // namespace
} // namespace tarvik
