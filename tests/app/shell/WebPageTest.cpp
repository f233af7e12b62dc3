/*
 * Checks what happens when a web link is followed: nothing extra if the opener accepts it, and a
 * message box under the given parent, with the address and a copy button, if the opener refuses.
 * The opener is a replaceable function shared by all callers, so the fixture keeps the one it
 * found and puts it back after each test.
 */
#include "shell/WebPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

class WebPageTest : public ::testing::Test {
protected:
    void TearDown() override { webLinkOpener() = desktopOpener; }

    const std::function<bool(const QUrl&)> desktopOpener = webLinkOpener();
};

TEST_F(WebPageTest, ALinkNoBrowserOpensIsSaidWithTheAddressToCopy) {
    QWidget parent;
    parent.show();
    const QUrl url = webPage(QStringLiteral("navody/"));
    QList<QUrl> handed;
    webLinkOpener() = [&](const QUrl& link) {
        handed.append(link);
        return true;
    };
    EXPECT_TRUE(openWebLink(url, &parent));
    EXPECT_EQ(handed, QList<QUrl>{url});
    EXPECT_EQ(parent.findChild<QMessageBox*>(), nullptr) << "an opened page needs no word";

    webLinkOpener() = [](const QUrl&) { return false; };
    EXPECT_FALSE(openWebLink(url, &parent));
    auto* message = parent.findChild<QMessageBox*>("unopenedLink");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), unopenedPageMessage(url));
    EXPECT_TRUE(message->text().endsWith("\nhttps://www.tarvik.cz/navody/"));
    EXPECT_TRUE(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    // Emptied first, so the text compared at the end can only come from the button's click.
    QGuiApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    // The button is found by its visible label, so a change of that wording fails the null check
    // below.
    for (QAbstractButton* button : message->buttons()) {
        if (button->text() == QString::fromUtf8("Kopírovat adresu")) {
            copy = qobject_cast<QPushButton*>(button);
        }
    }
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url.toString());
}

} // namespace
} // namespace tarvik
