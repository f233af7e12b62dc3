/*
 * Checks how an assistant's answer becomes display text: render() fills a QTextDocument, and the
 * tests read plain text, block count and character formats back from it. The address rule of
 * mayOpen() is checked on its own, then again through AIAnswerView, whose callback records the
 * addresses it passes on. The view tests send mouse clicks to positions taken from the laid-out
 * text, so that view has to be exposed first.
 */
#include "ai/AIAnswerText.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace tarvik {
namespace {

// The tests tell a heading from body text by comparing against 20 points, so a different size here
// has to be changed in those comparisons too.
QFont headline() {
    QFont font;
    font.setPointSizeF(20);
    font.setWeight(QFont::DemiBold);
    return font;
}

// A QTextCursor reports the format of the character before it, so the character at position 0 is
// read with the cursor at 1.
QTextCharFormat formatAt(QTextDocument& document, int position) {
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

TEST(AIAnswerTextTest, LineRules) {
    struct Case {
        const char* line;
        const char* shown;
        bool heading;
        /// A character that is bold, -1 for none.
        int bold;
    };
    // A marker becomes a bullet only with a space after it, so "-5 V" keeps its minus. In "Text
    // tučně dál" the first five characters take positions 0 to 4, hence the bold one at 5.
    const Case cases[] = {
        {"### Zapojení", "Zapojení", true, -1},
        {"#Zapojení", "Zapojení", true, -1},
        {"  ## \tNadpis\t ", "Nadpis", true, -1},
        {"  - TL1 spustí", "  • TL1 spustí", false, -1},
        {"* první", "• první", false, -1},
        {"-5 V", "-5 V", false, -1},
        {"Text **tučně** dál", "Text tučně dál", false, 5},
        {"Text **neuzavřeno", "Text **neuzavřeno", false, -1},
        {"*kurzíva* a `kód`", "kurzíva a kód", false, -1},
        {"<b>x</b> a <script>y</script>", "<b>x</b> a <script>y</script>", false, -1},
        {"1. krok", "1. krok", false, -1},
        {"> citace", "> citace", false, -1},
        {"    odsazený text", "    odsazený text", false, -1},
        {"---", "---", false, -1},
        {"mezery  uvnitř", "mezery  uvnitř", false, -1},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        AIAnswerText::render(QString::fromUtf8(c.line), document, headline());
        EXPECT_EQ(document.toPlainText(), QString::fromUtf8(c.shown)) << c.line;
        EXPECT_EQ(document.blockCount(), 1) << c.line;
        const QTextCharFormat first = formatAt(document, 0);
        EXPECT_EQ(first.fontPointSize() == 20, c.heading) << c.line;
        if (c.bold >= 0) {
            EXPECT_GE(formatAt(document, c.bold).fontWeight(), QFont::Bold) << c.line;
            // The start of the line is checked as well, since a line that is bold throughout would
            // pass the check above.
            EXPECT_LT(formatAt(document, 0).fontWeight(), QFont::Bold) << c.line;
        }
    }
}

TEST(AIAnswerTextTest, LinesKeepTheirPlaceEmptyOnesToo) {
    QTextDocument document;
    AIAnswerText::render(QStringLiteral("# Plán\n\n- TL1\n- TL2\nKonec"), document, headline());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Plán\n\n• TL1\n• TL2\nKonec"));
    EXPECT_EQ(document.blockCount(), 5);
    // Blocks count from 0 and the empty line is block 1, so block 2 is the first bullet; the
    // heading's size must not carry over to it.
    EXPECT_NE(document.findBlockByNumber(2).charFormat().fontPointSize(), 20);
}

TEST(AIAnswerTextTest, OnlyWebAddressesAreFollowed) {
    struct Case {
        const char* url;
        bool open;
    };
    // QUrl lowercases the scheme, which lets "HTTPS" pass. "https:" has an allowed scheme but no
    // host and is refused.
    const Case cases[] = {
        {"https://tarvik.cz/napoveda", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b.cz", false},
        {"tarvik://open", false},
        {"https:", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIAnswerText::mayOpen(QUrl(QString::fromUtf8(c.url))), c.open) << c.url;
    }
}

// Clicks the middle of the first character of the text in the view.
void clickOn(AIAnswerView& view, const QString& text) {
    // A missing text gives -1; the assertion then leaves this helper only, and the calling test
    // goes on.
    const int position = static_cast<int>(view.document()->toPlainText().indexOf(text));
    ASSERT_GE(position, 0);
    QTextCursor cursor(view.document());
    cursor.setPosition(position + 1);
    const QRect place = view.cursorRect(cursor);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, place.center() - QPoint(2, 0));
}

TEST(AIAnswerTextTest, AClickedLinkOpensOnlyWhenItIsAWebAddress) {
    std::vector<QUrl> opened;
    AIAnswerView view(
        QStringLiteral("Viz [nápověda](https://tarvik.cz/ai) a [heslo](file:///etc/passwd)."),
        [&](const QUrl& url) { opened.push_back(url); });
    view.resize(400, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Viz nápověda a heslo."));
    EXPECT_TRUE(opened.empty()) << "nothing opens by itself";
    clickOn(view, QStringLiteral("nápověda"));
    clickOn(view, QStringLiteral("heslo"));
    // Both links were clicked, so one entry means that the file address never reached the
    // callback.
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://tarvik.cz/ai")));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Viz nápověda a heslo.")) << "nothing navigated";
}

TEST(AIAnswerTextTest, TheViewGrowsWithItsText) {
    AIAnswerView shortView(QStringLiteral("Jeden řádek"), {});
    AIAnswerView longView(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"), {});
    shortView.resize(300, 10);
    longView.resize(300, 10);
    // Both views were asked for a height of 10, so any difference comes from their text; 8 lines
    // against 1 must more than quadruple the height.
    EXPECT_GT(longView.height(), 4 * shortView.height());
}

} // namespace
} // namespace tarvik
