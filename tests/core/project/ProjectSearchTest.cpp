/*
 * Runs the project search over a small block tree built in code and compares complete result rows,
 * order included. One helper turns its arguments into a MODULE element, the other gathers six of
 * them under a QVN_PROJ root, and a table of search texts is then tried on that single constant
 * project. The last test searches a root without blocks and checks that the search leaves it
 * without children.
 */
#include "project/ProjectSearch.h"

#include "TestCatalog.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Row = ProjectSearch::Row;

// A null argument leaves its attribute out, so a block can lack an attribute instead of carrying
// an empty one.
XmlNodePtr block(const char* id, const char* guid, const char* name, const char* page,
                 const char* order) {
    std::vector<XmlAttribute> attributes;
    for (auto [key, value] :
         {std::pair{"ID", id}, {"GUID", guid}, {"NAME", name}, {"PAGE", page}, {"ORDER", order}}) {
        if (value) {
            attributes.emplace_back(key, value);
        }
    }
    return XmlNode::make("MODULE", attributes);
}

QvnProject sample() {
    auto modules = XmlNode::make("MODULES");
    // The blocks are appended out of result order, so the rows match only if the search sorts. IDs
    // 5 and 3 share page and order 10, which leaves the ID to put 3 first.
    modules->append(block("5", TestCatalog::timerGuid, "Časovač", "List 2", "10"));
    modules->append(block("4", TestCatalog::yesGuid, "Světlo", "List 10", "30"));
    modules->append(block("3", TestCatalog::andGuid, "ŠTART", "List 2", "10"));
    modules->append(block("2", "{00000000-0000-0000-0000-00000000DEAD}", "Neznámý", "List 2", "5"));
    modules->append(block(nullptr, nullptr, nullptr, nullptr, nullptr));
    modules->append(block("9", TestCatalog::divGuid, "Dělení", "list 1", "x"));
    return QvnProject(XmlNode::make("QVN_PROJ", {}, {modules}));
}

TEST(ProjectSearchTest, FindsByNameOrTypeIgnoringCaseAndSortsByPageOrderAndID) {
    const Row timer{5, "List 2", "Časovač", "Timer"};
    const Row light{4, "List 10", "Světlo", "Yes"};
    const Row start{3, "List 2", "ŠTART", "And"};
    const Row unknown{2, "List 2", "Neznámý", "?"};
    const Row bare{0, "", "", "?"};
    const Row division{9, "list 1", "Dělení", "Div"};
    struct Case {
        const char* text;
        std::vector<Row> rows;
    };
    // Accents count: "čas" finds "Časovač" but "cas" finds nothing. The "e" case mixes both
    // fields, matching "Neznámý" and "Dělení" by name, "Yes" and "Timer" by type.
    const Case cases[] = {
        // Plain string order of captions: "" < "List 10" < "List 2" < "list 1".
        {"", {bare, light, unknown, start, timer, division}},
        {"čas", {timer}},
        {"ČASOVAČ", {timer}},
        {"štart", {start}},
        {"TIMER", {timer}},
        {"and", {start}},
        {"e", {light, unknown, timer, division}},
        {"?", {bare, unknown}},
        {"cas", {}},
        {"nic takového", {}},
    };
    const TestCatalog catalog;
    const QvnProject project = sample();
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectSearch::find(project, catalog, c.text), c.rows) << c.text;
    }
}

TEST(ProjectSearchTest, AProjectWithoutBlocksStaysUntouched) {
    const QvnProject project(XmlNode::make("QVN_PROJ"));
    EXPECT_TRUE(ProjectSearch::find(project, TestCatalog(), "").empty());
    EXPECT_TRUE(project.root()->children.empty());
}

} // namespace
} // namespace tarvik
