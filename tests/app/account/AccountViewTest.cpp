/*
 * Tests the account window and the toolbar button as a user meets them: fields are filled, buttons
 * clicked, and the labels and the requests at the test service checked. The window swaps the
 * sign-in form for the signed-in view and back as the account's state changes, so widgets are
 * looked up by object name in whichever view is current. Links to web pages go to a recorder
 * instead of a browser. The last tests check the button's contrast in the dark appearance and save
 * pictures on request.
 */
#include "account/AccountView.h"

#include "AccountFakes.h"
#include "account/AccountToolbarButton.h"
#include "account/SignInView.h"
#include "account/SignedInView.h"
#include "app/TextContrast.h"
#include "shell/WebPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// The account comes from a base class, so it exists before the view that is made from it and
// outlives it. remake() and goOffline() put another account object in its place, so they do not
// fit a test that goes on using this view.
struct AccountViewTest : ::testing::Test, test::AccountFixture {
    AccountView view{*account};
    // The opener is shared by the whole process. It is copied before the constructor replaces it
    // and put back at the end, because the replacement captures this fixture and must not outlive
    // it.
    const std::function<bool(const QUrl&)> desktopOpener = webLinkOpener();
    std::vector<QUrl> opened;
    bool browserOpens = true;

    AccountViewTest() {
        webLinkOpener() = [this](const QUrl& url) {
            opened.push_back(url);
            return browserOpens;
        };
        view.show();
    }
    ~AccountViewTest() override { webLinkOpener() = desktopOpener; }

    // Gives nullptr when the current view has no such widget. A widget found before the views
    // swapped belongs to the old view, so look it up again afterwards.
    template <class T> T* find(const char* name) const {
        return view.current()->findChild<T*>(QString::fromLatin1(name));
    }
    SignInView* signInView() const { return qobject_cast<SignInView*>(view.current()); }
    void type(const QString& email, const QString& password) {
        find<QLineEdit>("email")->setText(email);
        find<QLineEdit>("password")->setText(password);
    }
    // A form that is gone counts as idle too: a successful sign-in replaces it.
    bool waitIdle() {
        return QTest::qWaitFor([this] { return signInView() == nullptr || !signInView()->busy(); },
                               60'000);
    }
};

TEST_F(AccountViewTest, ViewsFollowTheSnapshot) {
    ASSERT_NE(signInView(), nullptr);
    EXPECT_EQ(view.width(), 420);
    type("zak@skola.cz", "heslo");
    QTest::mouseClick(find<QPushButton>("submit"), Qt::LeftButton);
    // The click only starts the sign-in; the view changes once the answer has come through the
    // event loop.
    ASSERT_TRUE(QTest::qWaitFor([this] { return signInView() == nullptr; }, 60'000));
    EXPECT_EQ(find<QLabel>("displayName")->text(), "Žák");
    EXPECT_EQ(find<QLabel>("email")->text(), "zak@skola.cz");
    EXPECT_EQ(find<QLabel>("badge")->text(), "Ž");

    // A refused check in the background leads back to the form with the account's notice.
    service.scriptNext({.status = 401, .body = R"({"error":"invalid_token","message":"x"})"});
    account->refresh();
    EXPECT_FALSE(find<QPushButton>("check")->isEnabled()); // while the check runs
    ASSERT_TRUE(QTest::qWaitFor([this] { return signInView() != nullptr; }, 60'000));
    EXPECT_TRUE(find<QLabel>("notice")->isVisible());
    EXPECT_EQ(find<QLabel>("notice")->text(), QString::fromUtf8(TarvikAccount::kRefusedRenewal));
}

TEST_F(AccountViewTest, MainButtonNeedsBothRawFields) {
    const struct {
        const char* email;
        const char* password;
        bool enabled;
    } cases[] = {{"", "heslo", false},
                 {"zak@skola.cz", "", false},
                 {"zak@skola.cz", "heslo", true},
                 {"   ", "heslo", true}};
    for (const auto& c : cases) {
        type(c.email, c.password);
        EXPECT_EQ(find<QPushButton>("submit")->isEnabled(), c.enabled) << c.email;
    }
    // An e-mail of spaces goes out empty and the service's answer shows.
    QTest::keyClick(find<QLineEdit>("password"), Qt::Key_Return);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service.lastRequest().json()["email"], "");
    EXPECT_TRUE(find<QLabel>("error")->isVisible());
    EXPECT_FALSE(find<QLabel>("error")->text().isEmpty());
}

TEST_F(AccountViewTest, RunningActionDisablesFormAndLinks) {
    type("zak@skola.cz", "spatne");
    // Held answers keep the sign-in running until the checks on the disabled widgets are done.
    service.holdResponses();
    QTest::mouseClick(find<QPushButton>("submit"), Qt::LeftButton);
    EXPECT_TRUE(signInView()->busy());
    for (const char* name : {"email", "password"}) {
        EXPECT_FALSE(find<QLineEdit>(name)->isEnabled()) << name;
    }
    for (const char* name : {"submit", "create", "forgot"}) {
        EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;
    }
    // Return in the password field while it runs sends nothing more.
    QTest::keyClick(find<QLineEdit>("password"), Qt::Key_Return);
    service.releaseHeld();
    ASSERT_TRUE(waitIdle());
    // One login for the click and none for the Return key.
    EXPECT_EQ(count("/v1/auth/login"), 1u);
    EXPECT_TRUE(find<QPushButton>("forgot")->isEnabled());
    EXPECT_TRUE(find<QLabel>("error")->isVisible());
}

TEST_F(AccountViewTest, ForgottenPasswordNeedsAnAddressAndSendsItAsTyped) {
    // No "@", so the form answers by itself and sends nothing.
    type("zak", "");
    QTest::mouseClick(find<QPushButton>("forgot"), Qt::LeftButton);
    EXPECT_EQ(find<QLabel>("error")->text(),
              "Napiš do pole E-mail adresu svého účtu a klikni znovu.");
    EXPECT_FALSE(signInView()->busy());
    EXPECT_TRUE(service.requests().empty());

    // Unlike for the sign-in, the spaces around the address are kept, both in the request and in
    // the message, which is why it has two spaces on each side.
    type(" zak@skola.cz ", "");
    QTest::mouseClick(find<QPushButton>("forgot"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service.lastRequest().target, "/v1/auth/forgot");
    EXPECT_EQ(service.lastRequest().json()["email"], " zak@skola.cz ");
    EXPECT_FALSE(find<QLabel>("error")->isVisible());
    EXPECT_EQ(find<QLabel>("info")->text(), "Pokud k  zak@skola.cz  existuje účet, přišel na něj "
                                            "e-mail s odkazem na nové heslo.");
}

TEST_F(AccountViewTest, ErrorCodesOfferTheirFollowUp) {
    const struct {
        const char* code;
        const char* link;
        const char* target;
    } cases[] = {{"account_locked", "Nastavit nové heslo", "/v1/auth/forgot"},
                 {"email_not_verified", "Poslat ověřovací e-mail znovu", "/v1/auth/resend"}};
    // Both cases use the same form, so the second also shows that the first one's error and link
    // leave nothing behind.
    for (const auto& c : cases) {
        type("zak@skola.cz", "heslo");
        // Only the sign-in gets the scripted refusal; the follow-up request is answered by the
        // test service itself.
        service.scriptNext(
            {.status = 403,
             .body = nlohmann::json{{"error", c.code}, {"message", "Zpráva."}}.dump()});
        QTest::mouseClick(find<QPushButton>("submit"), Qt::LeftButton);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(find<QLabel>("error")->text(), "Zpráva.");
        auto* followUp = find<QPushButton>("followUp");
        ASSERT_TRUE(followUp->isVisible()) << c.code;
        EXPECT_EQ(followUp->text(), c.link);
        QTest::mouseClick(followUp, Qt::LeftButton);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(service.lastRequest().target, c.target);
        EXPECT_EQ(service.lastRequest().json()["email"], "zak@skola.cz");
        EXPECT_TRUE(find<QLabel>("info")->isVisible());
        EXPECT_FALSE(followUp->isVisible());
    }
}

TEST_F(AccountViewTest, LinksOpenTheAccountPages) {
    QTest::mouseClick(find<QPushButton>("create"), Qt::LeftButton);
    // The link to manage the account is in the signed-in view, so the sign-in has to come between
    // the two clicks.
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    QTest::mouseClick(find<QPushButton>("manage"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://www.tarvik.cz/ucet/#registrace"),
                                         QUrl("https://www.tarvik.cz/ucet/")}));
}

TEST_F(AccountViewTest, WithNoBrowserEachAccountLinkShowsTheAddressToCopy) {
    browserOpens = false;
    // Takes the text of the visible message and closes it; an empty string means that none was
    // shown, which fails the endsWith checks.
    const auto said = [this]() -> QString {
        auto* message = view.findChild<QMessageBox*>("unopenedLink");
        if (message == nullptr || !message->isVisible()) {
            return {};
        }
        const QString text = message->text();
        message->close();
        // A closed message that waits for its deletion goes now, or the next search by name could
        // find it instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    };
    QTest::mouseClick(find<QPushButton>("create"), Qt::LeftButton);
    // The line break in the expected end makes sure the address has the last line to itself.
    EXPECT_TRUE(said().endsWith("\nhttps://www.tarvik.cz/ucet/#registrace"));
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    QTest::mouseClick(find<QPushButton>("manage"), Qt::LeftButton);
    EXPECT_TRUE(said().endsWith("\nhttps://www.tarvik.cz/ucet/"));
}

TEST(AccountToolbarButtonTest, ShowsWhoIsSignedIn) {
    test::AccountFixture f;
    AccountToolbarButton button(*f.account);
    EXPECT_EQ(button.toolTip(), "Přihlásit se k Tarvik ID");
    EXPECT_FALSE(button.icon().isNull());
    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    EXPECT_EQ(button.toolTip(), "Tarvik ID: zak@skola.cz");
    bool requested = false;
    QObject::connect(&button, &AccountToolbarButton::accountWindowRequested,
                     [&] { requested = true; });
    button.click();
    EXPECT_TRUE(requested);
    // An empty name has no first letter to show, so the badge stays empty.
    EXPECT_EQ(SignedInView::badgeText(""), "");
}

// The symbol is drawn in the text colour in the dark appearance too, signed in or out, on a
// button made before the switch and one made after it.
TEST(AccountToolbarButtonTest, TheSymbolReadsInTheDarkAppearance) {
    test::AccountFixture f;
    // Icon only, so that no label counts in the measurement, and auto-raise, so that no frame is
    // drawn around a button the mouse is not on.
    const auto iconOnly = [](AccountToolbarButton& button) {
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        button.setAutoRaise(true);
        button.setIconSize({32, 32});
        button.show();
    };
    AccountToolbarButton before(*f.account);
    iconOnly(before);
    // Gives the first button the chance to be drawn in the light appearance, so the switch has
    // something to change.
    QApplication::processEvents();
    // It has to be a named object: a temporary would switch back to the light appearance at the
    // end of this line.
    const test::DarkAppearance dark;
    AccountToolbarButton after(*f.account);
    iconOnly(after);
    // Signed out first, then signed in on the same two buttons, as the symbol has to follow the
    // account as well.
    for (const bool signedIn : {false, true}) {
        if (signedIn) {
            ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
        }
        QApplication::processEvents();
        for (AccountToolbarButton* button : {&before, &after}) {
            // Coloured pixels are left out, so a badge with good contrast cannot hide a symbol
            // that is hard to read.
            EXPECT_GE(test::plainContrast(*button), 4.5)
                << (button == &before ? "made before" : "made after") << ", signed in " << signedIn;
        }
    }
}

} // namespace
} // namespace tarvik

namespace tarvik {
namespace {

// Photographs of the two views for a look by eye: TARVIK_SCREENSHOT_DIR names the folder (run
// under xvfb-run with QT_QPA_PLATFORM=xcb for the desktop's rendering).
TEST_F(AccountViewTest, Screenshots) {
    // Without the variable the test is skipped, so a normal run writes no pictures.
    const QString folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "no screenshot folder";
    }
    // Puts the notice into the form, so the first picture shows that part too.
    account->setNotice(QString::fromUtf8(TarvikAccount::kRefusedRenewal));
    type("zak@skola.cz", "");
    // Runs the event loop for a moment, so that layout and drawing are done before the picture is
    // taken.
    QTest::qWait(100);
    EXPECT_TRUE(view.grab().save(folder + "/account-sign-in.png"));
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    QTest::qWait(100);
    EXPECT_TRUE(view.grab().save(folder + "/account-signed-in.png"));
}

} // namespace
} // namespace tarvik
