#include "macros/BuiltinMacros.h"

#include "MacroFixture.h"
#include "catalog/BlockCatalog.h"
#include "project/ProjectLoadHooks.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::builtin;

class InstallHooksTest : public ::testing::Test {
protected:
    void TearDown() override { ProjectLoadHooks::reset(); }
};

// The only test of this program that uses the shared catalog: the templates must be
// registered before its first use.
TEST_F(InstallHooksTest, ReadingRestoresWritingTheOlderFormatMaterialises) {
    BuiltinMacros::installHooks();
    const BlockCatalog& catalog = BlockCatalog::shared();
    for (const auto& t : BuiltinMacros::templates()) {
        const BlockDef* def = catalog.block(t.guid);
        ASSERT_NE(def, nullptr) << t.name;
        EXPECT_EQ(def->type, t.name);
    }

    const std::string macro = catalog.blockOfType("Macro")->guid;
    QvnProject project = QvnProject::read(
        "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/><PAGE CAPTION=\"*Kostka\" "
        "TARVIK_MACRO=\"Kostka\"/></PAGES><MODULES><MODULE ID=\"1\" PAGE=\"List 1\" GUID=\"" +
        macro + "\" MACRO_NAME=\"Kostka\"/></MODULES></QVN_PROJ>");
    ASSERT_EQ(project.modules().size(), 1u);
    EXPECT_EQ(project.modules()[0].guid(), builtin("Dice").guid);
    EXPECT_EQ(project.pages().size(), 1u);

    // The native form keeps the instance; the older editor's gets a macro page and a call.
    const std::string native = project.data(QvnProject::FileFormat::tarvikXML);
    EXPECT_EQ(native.find("*Dice"), std::string::npos);
    XmlNodePtr older = XmlReader::parse(project.data(QvnProject::FileFormat::qvn));
    QvnProject written(older);
    ASSERT_EQ(written.pages().size(), 2u);
    EXPECT_EQ(written.pages()[1].caption(), "*Dice");
    EXPECT_EQ(written.pages()[1].node->attribute("TARVIK_MACRO"), "Dice");
    EXPECT_EQ(written.module(1)->guid(), macro);
    EXPECT_EQ(written.module(1)->node->attribute("MACRO_NAME"), "Dice");
    EXPECT_EQ(project.data(QvnProject::FileFormat::tarvikXML), native);

    // And the older form reads back to the instance.
    QvnProject reread = QvnProject::read(project.data(QvnProject::FileFormat::qvn));
    EXPECT_EQ(reread.pages().size(), 1u);
    EXPECT_EQ(reread.module(1)->guid(), builtin("Dice").guid);
}

} // namespace
} // namespace tarvik
